#pragma once
// The examples of depth-profile files that the help shows, as the user copies
// them out of the page: first the one in rows, then the one in columns.
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <vector>

// The help's languages, each with the locale its examples are written in.
struct THelpLanguage {
  const char* Language;
  QLocale Locale;
};
inline std::vector<THelpLanguage> HelpLanguages() {
  return {{"de", QLocale(QLocale::German, QLocale::Germany)}, {"en", QLocale(QLocale::English, QLocale::UnitedStates)}};
}

// The <pre> blocks of the depth-profile section of the help page in
// ALanguage ("de", "en"); empty when the page cannot be read.
inline QStringList DepthProfileHelpExamples(const QString& ALanguage) {
  QFile f(QStringLiteral(DWQ_TEST_DATA_DIR "/../../src/mainwindow/help/%1/loggerfile.html").arg(ALanguage));
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QString page = QString::fromUtf8(f.readAll());
  const qsizetype from = page.indexOf(QStringLiteral("<h2 id=\"zorv\">"));
  if (from < 0) return {};
  const QString section = page.mid(from, page.indexOf(QStringLiteral("<h2"), from + 1) - from);
  QStringList out;
  static const QRegularExpression pre(QStringLiteral("<pre>\\n(.*?)</pre>"),
                                      QRegularExpression::DotMatchesEverythingOption);
  for (auto it = pre.globalMatch(section); it.hasNext();) out << it.next().captured(1);
  return out;
}
