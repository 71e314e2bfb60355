// The remote data setup dialog, offscreen: the grid filled from the mapping
// file, the credential fields, the checks on OK and the download test button.
#include "dialogs/DlgRemoteSetup.h"
#include "platform/core/Prompts.h"
#include "platform/core/StringTable.h"
#include "support/TestUtil.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class RemoteSetupDialog : public ::testing::Test {
protected:
  void SetUp() override {
    // Removing the mapping file first makes every dialog in a test start from the default mapping
    // unless the test saves one itself.
    QFile::remove(ColumnMappingFile());
    // The expected texts throughout are German, so each test starts in German even if an earlier
    // test switched languages.
    SetLanguage(LanguageGerman);
  }
  // Removing the file again keeps a mapping accepted in one test from reaching the next.
  void TearDown() override { QFile::remove(ColumnMappingFile()); }
  // Returns an empty string for a cell without an item, so tests can check unassigned cells
  // without a null check.
  static QString Cell(const TFormSetupRemote& d, int row, int col) {
    const QTableWidgetItem* it = d.GridDataCols->item(row, col);
    return it ? it->text() : QString();
  }
  // Writes the given texts into column 1 of rows 0, 1, 2 and so on, in mapping order. It
  // dereferences the item directly, so every targeted row must already have an item.
  static void SetCells(TFormSetupRemote& d, std::initializer_list<const char*> cells) {
    int row = 0;
    for (const char* c : cells) d.GridDataCols->item(row++, 1)->setText(QString::fromUtf8(c));
  }
  // Yields an empty array when the file is missing or unreadable, so tests can compare the file's
  // bytes before and after an action.
  static QByteArray MappingBytes() {
    QFile f(ColumnMappingFile());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // Records each message the dialog raises (text, type, buttons) and supplies the answer, so no
  // real message box opens.
  TPromptsGuard Prompt;
};

}  // namespace

TEST_F(RemoteSetupDialog, GridShowsTheSavedMappingWithNamesColumnsAndUnits) {
  TColumnList saved;
  FillDefaultColumns(saved);
  // Saved columns are zero-based, while the grid shows them one-based: column 0 appears as "1" and
  // column 2 as "3", as checked below.
  saved.Item(mcTimestamp)->SetColumn(0);
  saved.Item(mcInlet)->SetColumn(2);
  // The cast is needed because only unit entries carry a data unit. Saving Kelvin here makes the
  // return combo show "K" instead of its default.
  static_cast<TUnitColumn*>(saved.Item(mcReturn))->SetDataUnit(ctKelvin);
  static_cast<TUnitColumn*>(saved.Item(mcFlow))->SetDataUnit(ctLiterPerSecond);
  static_cast<TUnitColumn*>(saved.Item(mcPower))->SetDataUnit(ctKilowatt);
  ASSERT_TRUE(SaveColumnMapping(saved));

  TFormSetupRemote d;
  EXPECT_EQ(d.windowTitle(), QString::fromUtf8("Datenübertragung über das Internet einrichten"));
  ASSERT_EQ(d.GridDataCols->rowCount(), ColumnMappingCount);
  ASSERT_EQ(d.GridDataCols->columnCount(), 3);
  EXPECT_EQ(d.GridDataCols->horizontalHeaderItem(0)->text(), "Daten");
  EXPECT_EQ(d.GridDataCols->horizontalHeaderItem(1)->text(), "Spalte");
  EXPECT_EQ(d.GridDataCols->horizontalHeaderItem(2)->text(), QString::fromUtf8("Maßeinheit"));
  EXPECT_EQ(Cell(d, mcTimestamp, 0), "Zeitstempel (UTC)");
  EXPECT_EQ(Cell(d, mcPower, 0), "Heizleistung");
  EXPECT_EQ(Cell(d, mcTimestamp, 1), "1");
  EXPECT_EQ(Cell(d, mcInlet, 1), "3");
  EXPECT_EQ(Cell(d, mcDate, 1), "");
  // Names and the units of the plain entries cannot be edited; unit entries
  // offer their family's units.
  EXPECT_FALSE(d.GridDataCols->item(mcTimestamp, 0)->flags() & Qt::ItemIsEditable);
  EXPECT_FALSE(d.GridDataCols->item(mcTime, 2)->flags() & Qt::ItemIsEditable);
  // Plain entries get no combo box in the unit column, only a locked item.
  EXPECT_EQ(d.GridDataCols->cellWidget(mcTime, 2), nullptr);
  auto* ret = qobject_cast<QComboBox*>(d.GridDataCols->cellWidget(mcReturn, 2));
  ASSERT_NE(ret, nullptr);
  EXPECT_EQ(ret->count(), 2);
  EXPECT_EQ(ret->currentText(), "K");
  EXPECT_EQ(qobject_cast<QComboBox*>(d.GridDataCols->cellWidget(mcInlet, 2))->currentText(), QString::fromUtf8("°C"));
  // GridUnit reads the unit back from the row's combo box, so it mirrors what the user would pick.
  EXPECT_EQ(d.GridUnit(mcFlow), ctLiterPerSecond);
  EXPECT_EQ(d.GridUnit(mcPower), ctKilowatt);
  auto* flow = qobject_cast<QComboBox*>(d.GridDataCols->cellWidget(mcFlow, 2));
  EXPECT_EQ(flow->count(), GetConvTypes(cfFlow).size());

  // Sending LanguageChange by hand makes the dialog retranslate its headers and row names in
  // place, without being rebuilt.
  SetLanguage(LanguageEnglish);
  QEvent change(QEvent::LanguageChange);
  QCoreApplication::sendEvent(&d, &change);
  EXPECT_EQ(d.GridDataCols->horizontalHeaderItem(1)->text(), "Column");
  EXPECT_EQ(Cell(d, mcFlow, 0), "Flow");
  // German is restored so the rest of this test body runs under the language the fixture expects.
  SetLanguage(LanguageGerman);
}

TEST_F(RemoteSetupDialog, TheButtonsSpeakTheInterfaceLanguage) {
  TFormSetupRemote d;
  const struct {
    int Language;
    const char* Ok;
    const char* Cancel;
  } cases[] = {{LanguageEnglish, "OK", "Cancel"}, {LanguageGerman, "OK", "Abbrechen"}};
  for (const auto& c : cases) {
    SetLanguage(c.Language);
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&d, &change);
    EXPECT_EQ(d.BtnOK->text(), c.Ok);
    EXPECT_EQ(d.BtnCancel->text(), c.Cancel);
  }
  // A dialog made while German is on starts with German buttons.
  TFormSetupRemote fresh;
  EXPECT_EQ(fresh.BtnCancel->text(), "Abbrechen");
  // open() shows the dialog without blocking, so the Cancel click closes it and the result can be
  // read at once.
  fresh.open();
  fresh.BtnCancel->click();
  EXPECT_EQ(fresh.result(), QDialog::Rejected);
  EXPECT_FALSE(fresh.isVisible());
}

// Tab runs down the dialog as it is laid out, leaves the grid and ends on the buttons.
TEST_F(RemoteSetupDialog, TabFollowsTheFieldsAsTheyStand) {
  TFormSetupRemote d;
  d.SetProtocolIndex(1);  // with ftp the login fields take part
  d.show();
  // Keyboard focus and Tab only move inside the active window, so the test waits until the window
  // is really active.
  QApplication::setActiveWindow(&d);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
  d.EdtDomain->setFocus();
  const QList<QWidget*> expected{d.EdtDomain,   d.EdtFilename,  d.BtnTest, d.EdtUsername,
                                 d.EdtPassword, d.GridDataCols, d.BtnOK,   d.BtnCancel};
  // The start widget counts as the first visit, and each Tab adds one more, so visited ends up the
  // same length as expected.
  QList<QWidget*> visited{QApplication::focusWidget()};
  for (int i = 1; i < expected.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    visited << QApplication::focusWidget();
  }
  EXPECT_EQ(visited, expected);
}

TEST_F(RemoteSetupDialog, UserAndPasswordAreEditableOnlyWithFtpAndKeepTheirTexts) {
  TFormSetupRemote d;
  d.EdtUsername->setText("tester");
  d.EdtPassword->setText("s3cret");
  // Index 0 is the http choice; the credential fields turn off there but keep their text.
  d.SetProtocolIndex(0);
  EXPECT_FALSE(d.EdtUsername->isEnabled());
  EXPECT_FALSE(d.EdtPassword->isEnabled());
  EXPECT_EQ(d.EdtUsername->text(), "tester");
  d.RBFtp->click();
  EXPECT_EQ(d.ProtocolIndex(), 1);
  EXPECT_TRUE(d.EdtUsername->isEnabled());
  EXPECT_TRUE(d.EdtPassword->isEnabled());
  EXPECT_EQ(d.EdtPassword->echoMode(), QLineEdit::Password);
  d.RBHttp->click();
  EXPECT_FALSE(d.EdtPassword->isEnabled());
  EXPECT_EQ(d.EdtPassword->text(), "s3cret");
}

TEST_F(RemoteSetupDialog, ARefusedOkShowsTheErrorAndChangesNeitherMappingNorFile) {
  TFormSetupRemote d;
  // This first, valid accept sets the baseline mapping and writes the file. Cell "1" becomes
  // column 0 and cell "2" becomes column 1, as checked inside the loop.
  SetCells(d, {"1", "", "", "", "2", "3", "", ""});
  d.accept();
  ASSERT_EQ(d.result(), QDialog::Accepted);
  const QByteArray before = MappingBytes();
  ASSERT_FALSE(before.isEmpty());

  struct TCase {
    const char* Name;
    std::initializer_list<const char*> Cells;
    const char* Message;
  };
  const TCase cases[] = {
      {"zero", {"1", "", "", "0", "2", "3", "", ""}, "Ungültige Spaltenangabe"},
      {"twice", {"1", "", "", "2", "2", "3", "", ""}, "mehrfach zugeteilt"},
      {"time twice", {"1", "2", "", "", "3", "4", "", ""}, "nur einmal"},
      {"no time", {"", "2", "", "", "3", "4", "", ""}, "muss importiert werden"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A refused accept leaves the result untouched, so it is reset to Rejected before each attempt
    // to tell refusal apart from the earlier Accepted.
    d.setResult(QDialog::Rejected);
    Prompt.Rec.Clear();
    SetCells(d, c.Cells);
    // The inlet unit is changed as well, to show that a refused OK does not take units either:
    // inlet stays Celsius below.
    qobject_cast<QComboBox*>(d.GridDataCols->cellWidget(mcInlet, 2))->setCurrentText("K");
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    // Exactly one error message per refused attempt.
    ASSERT_EQ(Prompt.Rec.Entries.size(), 1u);
    EXPECT_TRUE(Prompt.Rec.Entries[0].Text.contains(QString::fromUtf8(c.Message)))
        << Prompt.Rec.Entries[0].Text.toStdString();
    EXPECT_EQ(Prompt.Rec.Entries[0].Type, mtError);
    // The mapping in use and its file stay as last accepted.
    EXPECT_EQ(d.Columns().Item(mcTimestamp)->Column(), 0);
    EXPECT_EQ(d.Columns().Item(mcInlet)->Column(), 1);
    EXPECT_EQ(ColumnUnit(d.Columns(), mcInlet), ctCelsius);
    EXPECT_EQ(MappingBytes(), before);
  }
}

TEST_F(RemoteSetupDialog, AnAcceptedOkTakesColumnsAndUnitsAndSavesThem) {
  TFormSetupRemote d;
  // Empty cells and "-1" both end up as -1, meaning unassigned; the others drop by one ("1"
  // becomes 0, "6" becomes 5), as the expected array shows.
  SetCells(d, {"", "1", "2", "-1", "3", "4", "5", "6"});
  qobject_cast<QComboBox*>(d.GridDataCols->cellWidget(mcInlet, 2))->setCurrentText("K");
  // SetGridUnit sets the row's combo box, just like choosing a unit by hand.
  d.SetGridUnit(mcFlow, ctLiterPerSecond);
  d.SetGridUnit(mcPower, ctKilowatt);
  d.accept();
  ASSERT_EQ(d.result(), QDialog::Accepted);
  EXPECT_TRUE(Prompt.Rec.Entries.empty());
  const int expected[] = {-1, 0, 1, -1, 2, 3, 4, 5};
  for (int i = 0; i < ColumnMappingCount; ++i) EXPECT_EQ(d.Columns().Item(i)->Column(), expected[i]) << i;
  EXPECT_EQ(ColumnUnit(d.Columns(), mcInlet), ctKelvin);
  // Return was not touched and keeps its Celsius default.
  EXPECT_EQ(ColumnUnit(d.Columns(), mcReturn), ctCelsius);
  EXPECT_EQ(ColumnUnit(d.Columns(), mcFlow), ctLiterPerSecond);
  EXPECT_EQ(ColumnUnit(d.Columns(), mcPower), ctKilowatt);
  // Reading the file back shows that OK saved the same columns and units that it put into use.
  TColumnList back;
  ASSERT_TRUE(LoadColumnMapping(back));
  for (int i = 0; i < ColumnMappingCount; ++i) {
    EXPECT_EQ(back.Item(i)->Column(), expected[i]) << i;
    EXPECT_EQ(ColumnUnit(back, i), ColumnUnit(d.Columns(), i)) << i;
  }
  // A dialog made afterwards shows what was accepted.
  TFormSetupRemote again;
  EXPECT_EQ(Cell(again, mcDate, 1), "1");
  EXPECT_EQ(again.GridUnit(mcInlet), ctKelvin);
}

TEST_F(RemoteSetupDialog, TheTestButtonDownloadsWithTheEditsAndSaysHowItWent) {
  TFormSetupRemote d;
  QUrl asked;
  QString target;
  TDownloadOptions options;
  bool succeed = true;
  // OnRunDownload takes the place of the transfer. It captures the URL, local target and options,
  // and returns success or a scripted error.
  d.OnRunDownload = [&](const QUrl& url, const QString& t, TDownloadOptions o) {
    asked = url;
    target = t;
    options = o;
    TDownloadResult r;
    r.Ok = succeed;
    // The error carries markup, to check below that the label shows it literally.
    r.Error = succeed ? QString() : QStringLiteral("<b>refused</b>");
    return r;
  };
  d.SetProtocolIndex(1);
  d.EdtDomain->setText("127.0.0.1:2121");
  d.EdtFilename->setText("../logs/daten.log");
  d.EdtUsername->setText("tester");
  d.EdtPassword->setText("s3cret");
  d.BtnTest->click();
  // A path that climbs out of its folder is refused before any transfer, and
  // the label says so.
  EXPECT_EQ(d.LblTestResult->text(), QString::fromUtf8("Fehler! Der Dateiname \"../logs/daten.log\" ist ungültig."));
  EXPECT_TRUE(asked.isEmpty()) << asked.toString().toStdString();

  d.EdtFilename->setText("logs/daten.log");
  d.BtnTest->click();
  // The URL is built as scheme, then "://", then the domain edit, then "/", then the file name.
  // ftp is used because protocol index 1 is set.
  EXPECT_EQ(asked.toString(), "ftp://127.0.0.1:2121/logs/daten.log");
  // The download goes to a local file named after the last path part only.
  EXPECT_EQ(target, RemoteLocalFile("daten.log"));
  EXPECT_EQ(options.UserName, "tester");
  EXPECT_EQ(options.Password, "s3cret");
  EXPECT_EQ(d.LblTestResult->text(), "Test erfolgreich!");

  succeed = false;
  d.BtnTest->click();
  // The server's reason follows, as plain text.
  EXPECT_EQ(d.LblTestResult->text(), "Fehler! <b>refused</b>");
  EXPECT_EQ(d.LblTestResult->textFormat(), Qt::PlainText);
  // The tooltip holds the same reason with its markup escaped.
  EXPECT_EQ(d.LblTestResult->toolTip(), "&lt;b&gt;refused&lt;/b&gt;");

  // Over http no login is sent.
  succeed = true;
  d.SetProtocolIndex(0);
  d.BtnTest->click();
  // Switching to index 0 gives an http URL, and the options come through with empty credentials
  // even though the edits still hold text.
  EXPECT_EQ(asked.scheme(), "http");
  EXPECT_TRUE(options.UserName.isEmpty());
  EXPECT_TRUE(options.Password.isEmpty());
}

// A mapping file that the dialog itself would refuse (here a timestamp
// together with a date) is damaged: the dialog says so once, when it is made,
// shows the defaults and leaves the file as it was.
TEST_F(RemoteSetupDialog, ADamagedMappingFileIsReportedAndLeftAsItWas) {
  TColumnList saved;
  FillDefaultColumns(saved);
  saved.Item(mcTimestamp)->SetColumn(0);
  saved.Item(mcDate)->SetColumn(1);
  // The mapping saver itself accepts this list, so the file exists and is readable; it is only the
  // dialog's own checks that find it damaged.
  ASSERT_TRUE(SaveColumnMapping(saved));
  const QByteArray bytes = MappingBytes();

  TFormSetupRemote d;
  ASSERT_EQ(Prompt.Rec.Entries.size(), 1u);
  EXPECT_EQ(Prompt.Rec.Entries[0].Type, mtWarning);
  EXPECT_TRUE(Prompt.Rec.Entries[0].Text.startsWith(QString::fromUtf8("Die Spaltenzuordnung „")));
  EXPECT_TRUE(Prompt.Rec.Entries[0].Text.contains(QString::fromUtf8("ist beschädigt; es gelten die Voreinstellungen")));
  // Every column cell is empty, which is what the defaults show.
  for (int row = 0; row < ColumnMappingCount; ++row) EXPECT_EQ(Cell(d, row, 1), QString()) << row;
  // The damaged file is not overwritten by the defaults.
  EXPECT_EQ(MappingBytes(), bytes);
}
