// The logger import of a depth-profile test: preview, reading and the test
// start, and that a cancelled or failed import leaves the test as it was.
#include "dialogs/ZorvPreviewData.h"
#include "mainwindow/ZorvLoggerImport.h"
#include "platform/core/DateUtils.h"
#include "platform/core/Prompts.h"
#include "support/PreviewAnswer.h"
#include "support/TestUtil.h"
#include "support/ZorvTestUtil.h"

#include <QApplication>
#include <QCheckBox>
#include <QCommandLinkButton>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Three locations at two points in time, in rows and in columns.
const char* const kInRows =
    "DTS\n\n"
    "\t\t10\t20\t30\n"
    "1\t17.10.2024 08:00:00\t11\t12\t13\n"
    "2\t17.10.2024 08:10:00\t21\t22\t23\n";
const char* const kInColumns =
    "DTS\n\n"
    "\t\t17.10.2024 08:00:00\t17.10.2024 08:10:00\n"
    "1\t10\t11\t21\n"
    "2\t20\t12\t22\n"
    "3\t30\t13\t23\n";

// Each case builds a fresh fixture, so the old one-by-one temperature matrix, location, time point
// and date are the baseline that ExpectUnchanged compares against.
struct TImportFixture {
  QTemporaryDir Dir;
  TZorvFixture Zorv;
  // Prompts records each message shown, so a case can check that no message appeared or that
  // exactly one did.
  TPromptsGuard Prompts;
  TMtx OldT{1, 1, 5.0};
  TVec OldL{1.0}, OldP{44000.0};
  double OldDate = 45000;

  // Seeding the test with values that are not empty means a failed import that cleared or partly
  // overwrote them shows up in ExpectUnchanged.
  TImportFixture() {
    Zorv.Test->Temperatures = OldT;
    Zorv.Test->Location = OldL;
    Zorv.Test->TimePoint = OldP;
    Zorv.Test->Date = OldDate;
  }
  // Writes to the same file name each time, replacing any earlier content. A failed open is
  // recorded as a test failure, but the path is still returned.
  QString Write(const QByteArray& bytes) {
    const QString path = Dir.filePath("dts.txt");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  void ExpectUnchanged() const {
    EXPECT_EQ(Zorv.Test->Temperatures, OldT);
    EXPECT_EQ(Zorv.Test->Location, OldL);
    EXPECT_EQ(Zorv.Test->TimePoint, OldP);
    EXPECT_EQ(Zorv.Test->Date, OldDate);
  }
};

TEST(ZorvLoggerImport, ReadsTheChosenLayoutAndTakesTheStartWhenTicked) {
  TLocaleGuard lg(GermanLocale());
  const struct {
    const char* File;
    // A pointer to a member picks which preview button the answer presses.
    QCommandLinkButton* TFormDataPreview::*Button;
    bool ReplaceT0;
  } cases[] = {{kInRows, &TFormDataPreview::BtnInRows, true},
               {kInColumns, &TFormDataPreview::BtnInColumns, true},
               {kInRows, &TFormDataPreview::BtnInRows, false}};
  for (const auto& c : cases) {
    TImportFixture f;
    // Answers the preview dialog by pressing that button, with the start-replacing tick set as
    // given; Shown and Rows record what the dialog got.
    TPreviewAnswer answer(c.Button, c.ReplaceT0);
    ASSERT_TRUE(ImportZorvLoggerFile(nullptr, *f.Zorv.Test, f.Write(c.File)));
    EXPECT_TRUE(answer.Shown);
    EXPECT_EQ(answer.Rows, 100);
    TZorv& z = *f.Zorv.Test;
    EXPECT_EQ(z.Location, (TVec{10, 20, 30}));
    EXPECT_EQ(z.TimePoint, (TVec{EncodeDateTime(2024, 10, 17, 8, 0), EncodeDateTime(2024, 10, 17, 8, 10)}));
    // Locations are rows and time points are columns, so both layouts give the same matrix:
    // location 10 holds 11 and 21.
    EXPECT_EQ(z.Temperatures, TMtx(3, 2, {11, 21, 12, 22, 13, 23}));
    // The test date becomes the first time point only when the tick is set; otherwise the old date
    // stays.
    EXPECT_EQ(z.Date, c.ReplaceT0 ? EncodeDateTime(2024, 10, 17, 8, 0) : f.OldDate);
    EXPECT_TRUE(f.Prompts.Rec.Entries.empty());
  }
}

TEST(ZorvLoggerImport, CancelledOrFailedImportLeavesTheTest) {
  TLocaleGuard lg(GermanLocale());
  // The German language fixes the wording of the message compared below.
  TLanguageGuard g(LanguageGerman);
  {
    SCOPED_TRACE("cancelled");
    TImportFixture f;
    TPreviewAnswer answer(&TFormDataPreview::BtnCancel, true);
    EXPECT_FALSE(ImportZorvLoggerFile(nullptr, *f.Zorv.Test, f.Write(kInRows)));
    EXPECT_TRUE(answer.Shown);
    f.ExpectUnchanged();
    EXPECT_TRUE(f.Prompts.Rec.Entries.empty());
  }
  {
    SCOPED_TRACE("wrong layout");
    TImportFixture f;
    TPreviewAnswer answer(&TFormDataPreview::BtnInColumns, true);
    EXPECT_FALSE(ImportZorvLoggerFile(nullptr, *f.Zorv.Test, f.Write(kInRows)));
    f.ExpectUnchanged();
    ASSERT_EQ(f.Prompts.Rec.Entries.size(), 1u);
    EXPECT_EQ(f.Prompts.Rec.Entries[0].Type, mtError);
    // The message says what was wrong and what to choose instead.
    EXPECT_EQ(f.Prompts.Rec.Entries[0].Text,
              QString::fromUtf8("'10' ist keine gültige Datums- und Uhrzeitangabe (Zeile 3)\n\nSpaltenweise gelesen "
                                "stehen die Zeitpunkte in Zeile 3 ab der dritten Spalte. Ist die Datei zeilenweise "
                                "aufgebaut, wählen Sie \"Zeilenweise\"."));
  }
  {
    SCOPED_TRACE("wrong layout, English");
    TLanguageGuard english(LanguageEnglish);
    TImportFixture f;
    TPreviewAnswer answer(&TFormDataPreview::BtnInRows, true);
    EXPECT_FALSE(ImportZorvLoggerFile(nullptr, *f.Zorv.Test, f.Write(kInColumns)));
    f.ExpectUnchanged();
    ASSERT_EQ(f.Prompts.Rec.Entries.size(), 1u);
    EXPECT_TRUE(f.Prompts.Rec.Entries[0].Text.endsWith(
        "Read in rows, the second column of each line from line 4 on holds the point in time. If the file is laid out "
        "in columns, choose \"In columns\"."))
        << f.Prompts.Rec.Entries[0].Text.toStdString();
  }
  {
    SCOPED_TRACE("missing file");
    TImportFixture f;
    // No preview answer is set up here, and the missing file still leaves exactly one message.
    EXPECT_FALSE(ImportZorvLoggerFile(nullptr, *f.Zorv.Test, f.Dir.filePath("none.txt")));
    f.ExpectUnchanged();
    EXPECT_EQ(f.Prompts.Rec.Entries.size(), 1u);
  }
}

}  // namespace
