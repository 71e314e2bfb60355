// Dates and times in the window are written in the system's formats, as
// numbers are, whatever the interface language (only the C locale gives way to
// the interface language's): the test start and analysis date pickers, the
// measuring times of the depth-profile grid and the dates of the recent-files
// list, each in German and English under an American, a German and the C
// locale, and again after a language switch. The pickers' calendars name their
// months in the interface language.
#include "mainwindow/PageAnalysis.h"
#include "mainwindow/PageTest.h"
#include "mainwindow/PageZorvTemperature.h"
#include "mainwindow/mainscreen.h"
#include "model/AnalysisObj.h"
#include "model/ProjectObj.h"
#include "platform/core/DateUtils.h"
#include "platform/core/StringTable.h"
#include "support/DepthProfileProject.h"
#include "support/SettingsGuard.h"
#include "support/TestWindow.h"

#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QFile>
#include <QHeaderView>
#include <QListWidget>
#include <QTemporaryDir>

namespace {

QString ExampleFile() { return QStringLiteral(DWQ_EXAMPLES_DIR "/Sandbox_Beier_2011.DWQ"); }

struct TDateCase {
  int Language;
  QLocale System;     // what the system's locale would give
  const char* Start;  // the test start picker
  const char* Analysis;
  const char* Month;  // December in the pop-up calendar
  const char* Header; // a measuring time of the depth-profile grid
  const char* Recent; // the recent-files list's date
};

const QLocale kUs(QLocale::English, QLocale::UnitedStates);
const QLocale kGerman(QLocale::German, QLocale::Germany);

const TDateCase kCases[] = {
    {LanguageGerman, kUs, "12/15/2026 6:30 AM", "11/3/2026", "Dezember", "5/14/2024 10:30:00 AM",
     "(Bearbeitet am 12/15/2026)"},
    {LanguageGerman, kGerman, "15.12.2026 06:30", "03.11.2026", "Dezember", "14.05.2024 10:30:00",
     "(Bearbeitet am 15.12.2026)"},
    {LanguageGerman, QLocale::c(), "15.12.2026 06:30", "03.11.2026", "Dezember", "14.05.2024 10:30:00",
     "(Bearbeitet am 15.12.2026)"},
    {LanguageEnglish, kGerman, "15.12.2026 06:30", "03.11.2026", "December", "14.05.2024 10:30:00",
     "(Modified on 15.12.2026)"},
    {LanguageEnglish, kUs, "12/15/2026 6:30 AM", "11/3/2026", "December", "5/14/2024 10:30:00 AM",
     "(Modified on 12/15/2026)"},
    {LanguageEnglish, QLocale::c(), "15/12/2026 06:30", "03/11/2026", "December", "14/05/2024 10:30:00",
     "(Modified on 15/12/2026)"},
};

std::string Name(const TDateCase& c) {
  return (c.Language == LanguageEnglish ? "English" : "German") + std::string(" on ") + c.System.name().toStdString();
}

class InterfaceDates : public testing::Test {
protected:
  void TearDown() override {
    if (W) W->IsChanged = false;
    W.reset();
    SetLanguage(LanguageGerman);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  }
  // A window started in ALanguage on a system whose locale is ASystem.
  void Start(int ALanguage, const QLocale& ASystem) {
    W.reset();
    SetLanguage(ALanguage);
    QLocale::setDefault(ASystem);
    W = TestWindow(Dir);
  }
  // The run-time switch of the interface language, as Extras › Sprache makes it.
  static void Switch(int ALanguage) {
    SwitchLanguage(ALanguage);
    QCoreApplication::processEvents();
  }
  // The example project with its test started on 15 December 2026, 06:30 and
  // its first analysis dated 3 November 2026.
  void OpenExample() {
    ASSERT_TRUE(W->Open(ExampleFile()));
    TTest* t = W->Project()->ActiveTest;
    ASSERT_NE(t, nullptr);
    t->Date = EncodeDateTime(2026, 12, 15, 6, 30);
    ASSERT_GT(t->AnalysisCount(), 0);
    t->Analysis(0)->Date = EncodeDateTime(2026, 11, 3);
    W->PageTest()->SetTestControls();
    W->PageAnalysis()->SelectAnalysis(t->Analysis(0));
    W->PageAnalysis()->SetGUIAnalysis();
  }
  // The pickers as the user reads them.
  void ExpectPickers(const TDateCase& c) {
    QDateTimeEdit* start = W->PageTest()->DateTimeStart;
    EXPECT_EQ(start->text().toStdString(), c.Start) << Name(c);
    EXPECT_EQ(W->PageAnalysis()->DTAna->text().toStdString(), c.Analysis) << Name(c);
    for (QDateTimeEdit* e : {start, static_cast<QDateTimeEdit*>(W->PageAnalysis()->DTAna)}) {
      ASSERT_NE(e->calendarWidget(), nullptr);
      EXPECT_EQ(e->calendarWidget()->locale().standaloneMonthName(12).toStdString(), c.Month) << Name(c);
    }
    // Showing the date in another format changes neither the test nor the analysis.
    EXPECT_EQ(start->dateTime(), QDateTime(QDate(2026, 12, 15), QTime(6, 30)));
    EXPECT_EQ(W->PageAnalysis()->DTAna->date(), QDate(2026, 11, 3));
    EXPECT_FALSE(W->IsChanged) << Name(c);
  }

  TSettingsGuard Settings;
  QTemporaryDir Dir;
  std::unique_ptr<TFormMain> W;
};

}  // namespace

TEST_F(InterfaceDates, DatePickersShowTheSystemsDates) {
  for (const TDateCase& c : kCases) {
    Start(c.Language, c.System);
    OpenExample();
    W->IsChanged = false;
    ExpectPickers(c);
  }
}

TEST_F(InterfaceDates, DatePickersFollowALanguageSwitch) {
  for (const TDateCase& c : kCases) {
    // Started in the other language, then switched.
    Start(c.Language == LanguageEnglish ? LanguageGerman : LanguageEnglish, c.System);
    OpenExample();
    W->IsChanged = false;
    Switch(c.Language);
    ExpectPickers(c);
  }
}

TEST_F(InterfaceDates, DepthProfileGridWritesItsTimesInTheSystemsFormat) {
  for (const TDateCase& c : kCases) {
    Start(c.Language == LanguageEnglish ? LanguageGerman : LanguageEnglish, c.System);
    const QString file = Dir.filePath("depth.DWQ");
    SaveProjectFile(*BuildDepthProfileProject({}), file, false);
    ASSERT_TRUE(W->Open(file));
    ASSERT_TRUE(W->RequestPage(pgZorvTemperature));
    auto* page = dynamic_cast<TPageZorvTemperature*>(W->Page(pgZorvTemperature));
    ASSERT_NE(page, nullptr);
    const QAbstractItemModel* m = page->GridZorvTemp->model();
    // The 16th time of the record: 14 May 2024, 08:00 + 15 × 10 min.
    Switch(c.Language);
    EXPECT_EQ(m->headerData(15, Qt::Horizontal).toString().toStdString(), c.Header) << Name(c);
    // The switch sizes the columns anew for the longer or shorter times.
    EXPECT_GE(page->GridZorvTemp->columnWidth(15),
              page->GridZorvTemp->horizontalHeader()->fontMetrics().horizontalAdvance(c.Header))
        << Name(c);
    W->IsChanged = false;
  }
}

TEST_F(InterfaceDates, RecentFilesShowTheirDateInTheSystemsFormat) {
  for (const TDateCase& c : kCases) {
    Start(c.Language == LanguageEnglish ? LanguageGerman : LanguageEnglish, c.System);
    const QString file = Dir.filePath("recent.DWQ");
    QFile::remove(file);
    ASSERT_TRUE(QFile::copy(ExampleFile(), file));
    W->AddToRecentFiles(file);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2026, 12, 15), QTime(12, 0)), QFileDevice::FileModificationTime));
    f.close();
    Switch(c.Language);
    bool found = false;
    for (int i = 0; i < W->RecentList->count(); ++i)
      found = found || W->RecentList->item(i)->text().contains(QString::fromUtf8(c.Recent));
    EXPECT_TRUE(found) << Name(c) << ": "
                       << (W->RecentList->count() ? W->RecentList->item(0)->text().toStdString() : "(empty)");
  }
}
