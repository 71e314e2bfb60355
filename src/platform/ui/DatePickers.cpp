#include "platform/ui/DatePickers.h"

#include "platform/core/DateUtils.h"

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QSignalBlocker>

void ShowInInterfaceLocale(QDateTimeEdit* AEdit, bool AWithTime, bool ASeconds) {
  if (!AEdit) return;
  const QLocale locale = DateLocale();
  const QDateTime value = AEdit->dateTime();
  const QSignalBlocker block(AEdit);
  AEdit->setLocale(locale);
  AEdit->setDisplayFormat(DateEditFormat(locale, AWithTime, ASeconds));
  // A format without seconds must not cut them off a value that has them.
  AEdit->setDateTime(value);
  // The pop-up is a window of its own and does not take its owner's locale;
  // its months and days are named in the interface language.
  if (AEdit->calendarPopup())
    if (QCalendarWidget* calendar = AEdit->calendarWidget()) calendar->setLocale(InterfaceLocale());
}
