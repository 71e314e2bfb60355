// The remote data commands: setup through the settings, and the import of a
// downloaded logger file into a thermal response test (TZ=Europe/Berlin).
#include "dialogs/DlgRemoteSetup.h"
#include "dialogs/ImportDataDlg.h"
#include "mainwindow/MainImport.h"
#include "mainwindow/RemoteImport.h"
#include "model/AnalysisFit.h"
#include "model/AnalysisObj.h"
#include "model/DWQObj.h"
#include "model/TrtTestUtil.h"
#include "model/ProjectObj.h"
#include "model/Settings.h"
#include "platform/core/DateUtils.h"
#include "platform/core/Prompts.h"
#include "platform/core/SecretStore.h"
#include "platform/core/SettingsStore.h"
#include "platform/core/StringTable.h"
#include "support/SettingsGuard.h"
#include "support/TestUtil.h"
#include "support/TestWindow.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSaveFile>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <typeinfo>

namespace {

// Hourly lines across the spring clock change (31 March 2024, 01:00 UTC):
// timestamp, reference, inlet, return, flow [l/s], power [kW].
QByteArray SpringFile() {
  const qint64 t0 = QDateTime(QDate(2024, 3, 30), QTime(23, 0), Qt::UTC).toSecsSinceEpoch();
  QByteArray out = "Station 7\nts\tref\tin\tout\tV\tQ\n";
  // The third row leaves the inlet empty and the fourth leaves the flow empty. This is why the
  // first test expects three temperature points and three flow points out of four lines.
  const char* rows[] = {"11.0\t15.0\t12.0\t1.5\t20", "11.1\t16.0\t13.0\t1.6\t21", "11.2\t\t13.5\t1.7\t22",
                        "11.3\t17.0\t14.0\t\t23"};
  // Each line is the epoch seconds of t0 plus 3600 s per row, then a tab and that row's five
  // fields. With t0 at 30 March 23:00 UTC the lines are 00:00, 01:00, 03:00 and 04:00 Berlin time,
  // yet exactly one hour apart.
  for (int i = 0; i < 4; ++i) out += QByteArray::number(t0 + 3600 * i) + '\t' + rows[i] + '\n';
  return out;
}

// Lines every ten minutes from 1 April 2024, 00:00 UTC: timestamp, reference,
// inlet, return, flow [l/s] and power [kW] as given (an empty text leaves the
// column empty on every line).
QByteArray HeatingFile(int ARows, const char* AFlow, const char* APower) {
  // 1 April 00:00 UTC is 02:00 in Berlin under summer time, the start the second-import test
  // expects.
  const qint64 t0 = QDateTime(QDate(2024, 4, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
  QByteArray out = "Station 7\nts\tref\tin\tout\tV\tQ\n";
  for (int i = 0; i < ARows; ++i) {
    // rise is 2 on the first line and about 2.69 on the second (2 + ln 2). It keeps growing
    // slowly, while the inlet (11.5 + rise) stays 1.5 K above the return (10 + rise) on every
    // line.
    const double rise = 2 + std::log1p(i);
    // AFlow and APower are pasted in as they are, so an empty text leaves two adjacent tabs, an
    // empty column.
    out += QByteArray::number(t0 + 600 * i) + "\t11.0\t" + QByteArray::number(11.5 + rise) + '\t' +
           QByteArray::number(10 + rise) + '\t' + AFlow + '\t' + APower + '\n';
  }
  return out;
}

class RemoteImport : public ::testing::Test {
protected:
  void SetUp() override {
    // The stored column mapping is removed before and after each test so that a mapping accepted
    // in one test is not found by the next.
    QFile::remove(ColumnMappingFile());
    SetDefaultPreferences();
    // German is set because the messages compared below are the German texts.
    SetLanguage(LanguageGerman);
    RTDDomain = QStringLiteral("127.0.0.1:8080");
    RTDFile = QStringLiteral("daten.log");
    RTDProtocol = QStringLiteral("http");
    Test.InitDatalists();
    // Imported values are converted into these units: minutes since the start, m³/s and W. So 1.7
    // l/s becomes 0.0017 m³/s and 20 kW becomes 20000 W.
    Test.Unit_T = ctMinute;
    Test.Unit_Temperature = ctCelsius;
    Test.Unit_Dis = ctCubicMeterPerSecond;
    Test.Unit_Power = ctWatt;
    // This date and the single point in each series are the state ExpectUnchanged looks for after
    // an import that fails.
    Test.Date = 45000.5;
    Test.Temperature->AddHeatDatapoint(0, 1, 2);
    Test.Flow->AddDatapoint(0, 3);
    Test.HeatPower->AddDatapoint(0, 4);
    Test.Ref1->AddDatapoint(0, 5);
    Dialog = std::make_unique<TFormSetupRemote>();
    // The handler records the URL and target it is asked for. It then returns an error (Fail 1) or
    // a cancellation (Fail 2), or writes Served into the target.
    Dialog->OnRunDownload = [this](const QUrl& url, const QString& target, TDownloadOptions) {
      Asked = url;
      Target = target;
      TDownloadResult r;
      if (Fail) {
        // Both non-zero cases carry the 404 text, but only Fail 2 is marked cancelled, and for
        // that case the tests expect no message at all.
        r.Cancelled = Fail == 2;
        r.Error = QStringLiteral("Der Server meldet den Fehler 404.");
        return r;
      }
      QSaveFile f(target);
      // QSaveFile makes the file appear only on commit; Ok needs the open, the full write and the
      // commit to succeed.
      r.Ok = f.open(QIODevice::WriteOnly) && f.write(Served) == Served.size() && f.commit();
      return r;
    };
  }
  void TearDown() override {
    QFile::remove(ColumnMappingFile());
    SetDefaultPreferences();
  }
  // The mapping as accepted in the dialog.
  void Map(std::initializer_list<const char*> cells) {
    int row = 0;
    for (const char* c : cells) Dialog->GridDataCols->item(row++, 1)->setText(QString::fromUtf8(c));
    // The served files give flow in l/s and power in kW, so these two grid units are set on every
    // mapping.
    Dialog->SetGridUnit(mcFlow, ctLiterPerSecond);
    Dialog->SetGridUnit(mcPower, ctKilowatt);
    // An ASSERT inside a helper only ends the helper; a rejected mapping still fails the test.
    ASSERT_TRUE(Dialog->CheckAndApply());
  }
  void ExpectUnchanged() {
    EXPECT_EQ(Test.Date, 45000.5);
    ASSERT_EQ(Test.Temperature->Count(), 1);
    EXPECT_EQ(Test.Temperature->Y(0), 1);
    ASSERT_EQ(Test.Flow->Count(), 1);
    EXPECT_EQ(Test.Flow->Y(0), 3);
    ASSERT_EQ(Test.HeatPower->Count(), 1);
    ASSERT_EQ(Test.Ref1->Count(), 1);
    EXPECT_EQ(Test.Ref1->Y(0), 5);
  }
  // Prompt.Rec collects the messages the commands raise; tests read its Entries and Clear it
  // between cases.
  TSettingsGuard Settings;
  TPromptsGuard Prompt;
  TDWQ Test;
  std::unique_ptr<TFormSetupRemote> Dialog;
  // Served is the body the download handler writes; a test sets it before each import.
  QByteArray Served = SpringFile();
  int Fail = 0;  // 1 fails, 2 is cancelled
  QUrl Asked;
  QString Target;
};

}  // namespace

TEST_F(RemoteImport, ImportsEveryMappedSeriesInTheTestsUnitsAcrossTheClockChange) {
  // Maps the timestamp to file column 1 and reference, inlet, return, flow and power to columns 2
  // to 6, one to one with SpringFile's columns.
  Map({"1", "", "", "2", "3", "4", "5", "6"});
  ASSERT_TRUE(FileReadRemoteDataExecute(&Test, *Dialog));
  EXPECT_TRUE(Prompt.Rec.Entries.empty());
  EXPECT_EQ(Asked.toString(), "http://127.0.0.1:8080/daten.log");
  EXPECT_EQ(Target, RemoteLocalFile("daten.log"));
  // The test starts at the first line's local time; the clock change does
  // not stretch the hour between the second and third line.
  EXPECT_EQ(OleToDateTime(Test.Date), QDateTime(QDate(2024, 3, 31), QTime(0, 0)));
  ASSERT_EQ(Test.Ref1->Count(), 4);
  ASSERT_EQ(Test.Temperature->Count(), 3);  // the third line has no inlet
  ASSERT_EQ(Test.Flow->Count(), 3);         // the fourth has no flow
  ASSERT_EQ(Test.HeatPower->Count(), 4);
  for (int i = 0; i < 4; ++i) {
    // Lines are 3600 s apart, so the x values run 0, 60, 120, 180 minutes, the step across the
    // clock change included.
    EXPECT_DOUBLE_EQ(Test.Ref1->X(i), 60.0 * i) << i;
    EXPECT_DOUBLE_EQ(Test.HeatPower->X(i), 60.0 * i) << i;
    // The power column holds 20 to 23 kW; converted to watts this is 20000 + 1000·i.
    EXPECT_DOUBLE_EQ(Test.HeatPower->Y(i), 20000.0 + 1000.0 * i) << i;
  }
  // The temperature series skips the third line, so its third point is the fourth line: 180 min,
  // inlet 17, return 14.
  EXPECT_DOUBLE_EQ(Test.Temperature->X(2), 180);
  EXPECT_DOUBLE_EQ(Test.Temperature->Y(2), 17);
  EXPECT_DOUBLE_EQ(Test.Temperature->YR(2), 14);
  // The flow series keeps the third line: 120 min, 1.7 l/s, that is 0.0017 m³/s.
  EXPECT_DOUBLE_EQ(Test.Flow->X(2), 120);
  EXPECT_NEAR(Test.Flow->Y(2), 0.0017, 1e-15);
  EXPECT_FALSE(Test.Flow->Constant);
  // The reference and temperature matrices are built from the new points.
  EXPECT_EQ(Test.Ref1->MTX().Rows(), 4);
}

// A second import replaces every mapped series, also one whose column is
// empty on every line of the new file: the old points would be read against
// the new start. The user is told which series came out empty.
TEST_F(RemoteImport, ASecondImportReplacesEveryMappedSeriesAndNamesThoseLeftEmpty) {
  Map({"1", "", "", "2", "3", "4", "5", "6"});
  struct TCase {
    const char* Name;
    const char* Flow;
    const char* Power;
    const char* Message;
  };
  const TCase cases[] = {
      {"flow empty", "", "20", "Die Loggerdatei enthält keinen Wert für Durchfluss. Diese Messreihe ist jetzt leer."},
      {"flow and power empty", "", "",
       "Die Loggerdatei enthält keine Werte für Durchfluss, Heizleistung. Diese Messreihen sind jetzt leer."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The first import gives the flow three points, so the second import must visibly clear them.
    Served = SpringFile();
    ASSERT_TRUE(FileReadRemoteDataExecute(&Test, *Dialog));
    ASSERT_EQ(Test.Flow->Count(), 3);
    Prompt.Rec.Clear();
    Served = HeatingFile(5, c.Flow, c.Power);
    ASSERT_TRUE(FileReadRemoteDataExecute(&Test, *Dialog));
    // The new start is the first line of HeatingFile, 00:00 UTC, which is 02:00 local.
    EXPECT_EQ(OleToDateTime(Test.Date), QDateTime(QDate(2024, 4, 1), QTime(2, 0)));
    EXPECT_EQ(Test.Ref1->Count(), 5);
    EXPECT_EQ(Test.Temperature->Count(), 5);
    EXPECT_EQ(Test.Flow->Count(), 0);
    EXPECT_EQ(Test.Flow->MTX().Rows(), 0);
    // The power keeps five points when its column has values and none when it is empty.
    EXPECT_EQ(Test.HeatPower->Count(), *c.Power ? 5 : 0);
    // One warning covers every emptied series, singular for one and plural, comma-separated, for
    // two.
    ASSERT_EQ(Prompt.Rec.Entries.size(), 1u);
    EXPECT_EQ(Prompt.Rec.Entries[0].Text, QString::fromUtf8(c.Message));
    EXPECT_EQ(Prompt.Rec.Entries[0].Type, mtWarning);
  }
  // In English as well.
  TLanguageGuard english(LanguageEnglish);
  // The new dialog is built under English, and it is given a handler that only writes Served.
  Dialog = std::make_unique<TFormSetupRemote>();
  Dialog->OnRunDownload = [this](const QUrl&, const QString& target, TDownloadOptions) {
    TDownloadResult r;
    QSaveFile f(target);
    r.Ok = f.open(QIODevice::WriteOnly) && f.write(Served) == Served.size() && f.commit();
    return r;
  };
  Prompt.Rec.Clear();
  // Flow has values here and power does not, so the warning names Heat Power alone.
  Served = HeatingFile(5, "1.5", "");
  ASSERT_TRUE(FileReadRemoteDataExecute(&Test, *Dialog));
  ASSERT_EQ(Prompt.Rec.Entries.size(), 1u);
  EXPECT_EQ(Prompt.Rec.Entries[0].Text, "The logger file holds no value for Heat Power. This series is now empty.");
}

// The power matrix is rebuilt with the others: a fit started right after the
// import, before any page has shown the power, reads the new power.
TEST_F(RemoteImport, AFitStartedRightAfterTheImportUsesTheNewPower) {
  Map({"1", "", "", "2", "3", "4", "5", "6"});
  TTrtFixture f(ctMinute);
  TDWQ& t = *f.Test;
  // The fixture's test is filled with 60 points of 4000 W before the import, so a fit reading
  // stale data would see 40 W/m instead of 200.
  t.HeatPower->Constant = false;
  t.HeatPower->StartTime = 0;
  t.HeatPower->EndTime = 590;
  t.Temperature->TempU = 10;
  for (int i = 0; i < 60; ++i) {
    t.HeatPower->AddDatapoint(10.0 * i, 4000);
    t.Temperature->AddHeatDatapoint(10.0 * i, 14, 12);
  }
  f.Refresh();
  TAnalysis* a = t.CreateAnalysis(atParams, QStringLiteral("Fit"));
  a->PowerType = ptDirectMean;
  a->RadiusType = rtBorehole;
  a->UseRBUser = true;
  a->RBUser = 0.1;
  Served = HeatingFile(60, "0.3", "20");  // 20 kW over 100 m
  ASSERT_TRUE(FileReadRemoteDataExecute(&t, *Dialog));
  // Sixty lines of HeatingFile replace the sixty old power points one for one.
  ASSERT_EQ(t.HeatPower->Count(), 60);
  a->RefreshMtx();  // as the analysis page does when the import has shown the data afresh
  TParamFitInput in;
  ASSERT_TRUE(a->PrepareFitData(in));
  // in.q of 200 is the new 20000 W over the fixture's 100 m.
  EXPECT_NEAR(in.q, 200.0, 1e-9);
  // Row 0, column 1 of the power matrix holds the first imported power in watts.
  EXPECT_NEAR(a->MtxPower()(0, 1), 20000.0, 1e-9);
}

TEST_F(RemoteImport, OnlyTheInletMappedImportsNoTemperatures) {
  // Only the timestamp, the inlet (column 3) and the flow (column 5) are mapped; the return and
  // the reference are not.
  Map({"1", "", "", "", "3", "", "5", ""});
  ASSERT_TRUE(FileReadRemoteDataExecute(&Test, *Dialog));
  ASSERT_EQ(Test.Temperature->Count(), 1);  // as it was
  EXPECT_EQ(Test.Temperature->Y(0), 1);
  EXPECT_EQ(Test.Flow->Count(), 3);
  EXPECT_EQ(Test.Ref1->Count(), 1);  // not mapped
  EXPECT_EQ(Test.HeatPower->Count(), 1);
}

TEST_F(RemoteImport, DateAndTimeColumnsAreLocalTimes) {
  // Two header lines, then date, time and power in kW. 01:30 is winter time and 03:30 summer time,
  // one real hour apart.
  Served = "h\nh\n31.03.2024\t01:30:00\t20\n31.03.2024\t03:30:00\t21\n";
  Map({"", "1", "2", "", "", "", "", "3"});
  ASSERT_TRUE(FileReadRemoteDataExecute(&Test, *Dialog));
  EXPECT_EQ(OleToDateTime(Test.Date), QDateTime(QDate(2024, 3, 31), QTime(1, 30)));
  ASSERT_EQ(Test.HeatPower->Count(), 2);
  // 01:30 winter time is 00:30 UTC and 03:30 summer time is 01:30 UTC, so the second point is at
  // 60 minutes.
  EXPECT_DOUBLE_EQ(Test.HeatPower->X(1), 60);
}

TEST_F(RemoteImport, AFailedCancelledOrUnreadableImportLeavesTheTestAsItWas) {
  Map({"1", "", "", "2", "3", "4", "5", "6"});
  struct TCase {
    const char* Name;
    int Fail;
    QByteArray File;
    const char* Message;  // empty: no message
  };
  const TCase cases[] = {
      {"download failed", 1, SpringFile(), "Fehler beim Laden der Loggerdatei\nDer Server meldet den Fehler 404."},
      {"download cancelled", 2, SpringFile(), ""},
      {"empty file", 0, "", "Die Datei ist leer."},
      {"header only", 0, "Station 7\nts\tref\n", "keine Daten"},
      {"cut last line", 0, SpringFile() + "1711854000\t11", "unvollständig"},
      {"bad timestamp", 0, "h\nh\n1711854000\t1\t2\t3\t4\t5\nmorgen\t1\t2\t3\t4\t5\n", "Zeile 4"},
      {"no value", 0, "h\nh\n1711854000\t\t\t\t\t\n", "kein Wert"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Prompt.Rec.Clear();
    Fail = c.Fail;
    Served = c.File;
    EXPECT_FALSE(FileReadRemoteDataExecute(&Test, *Dialog));
    // An empty Message marks the cancelled download, which must raise nothing.
    if (*c.Message) {
      ASSERT_EQ(Prompt.Rec.Entries.size(), 1u);
      EXPECT_TRUE(Prompt.Rec.Entries[0].Text.contains(QString::fromUtf8(c.Message)))
          << Prompt.Rec.Entries[0].Text.toStdString();
      // Failed imports report errors, while emptied series after a good import are warnings.
      EXPECT_EQ(Prompt.Rec.Entries[0].Type, mtError);
    } else {
      EXPECT_TRUE(Prompt.Rec.Entries.empty());
    }
    ExpectUnchanged();
  }
}

TEST_F(RemoteImport, TheFileSettingNamesTheLocalCopyByItsBaseNameOnly) {
  Map({"1", "", "", "2", "", "", "", ""});
  // A name climbing out with ".." is refused before the download handler runs, so Asked is never
  // set.
  RTDFile = QStringLiteral("../../.profile");
  EXPECT_FALSE(FileReadRemoteDataExecute(&Test, *Dialog));  // refused before any transfer
  EXPECT_TRUE(Asked.isEmpty());
  // A subfolder is kept in the URL path, but the local copy goes straight into RemoteLocalFolder
  // under the base name.
  RTDFile = QStringLiteral("logs/2024/daten.log");
  EXPECT_TRUE(FileReadRemoteDataExecute(&Test, *Dialog));
  EXPECT_EQ(Asked.path(), "/logs/2024/daten.log");
  EXPECT_EQ(QFileInfo(Target).absolutePath(), QFileInfo(RemoteLocalFolder()).absoluteFilePath());
  EXPECT_EQ(QFileInfo(Target).fileName(), "daten.log");
}

TEST_F(RemoteImport, SetupFillsFromTheSettingsAndWritesThemBackOnOk) {
  RTDDomain = QStringLiteral("daten.example");
  RTDFile = QStringLiteral("a.log");
  RTDUsername = QStringLiteral("tester");
  RTDPassword = QStringLiteral("s3cret");
  RTDProtocol = QStringLiteral("HTTP");  // not exactly "http": ftp
  int shown = 0;
  // The callback is given the dialog and its return value is taken as the dialog's result;
  // Accepted makes the setup return true and write the settings.
  ASSERT_TRUE(FileRemoteSetupExecute(*Dialog, [&](QDialog&) {
    ++shown;
    EXPECT_EQ(Dialog->EdtDomain->text(), "daten.example");
    EXPECT_EQ(Dialog->EdtPassword->text(), "s3cret");
    // Index 1 is ftp: the stored "HTTP" does not match "http" exactly.
    EXPECT_EQ(Dialog->ProtocolIndex(), 1);
    EXPECT_TRUE(Dialog->LblTestResult->text().isEmpty());
    Dialog->EdtFilename->setText("b.log");
    Dialog->EdtPassword->setText("n3u");
    return int(QDialog::Accepted);
  }));
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(RTDFile, "b.log");
  EXPECT_EQ(RTDProtocol, "ftp");
  EXPECT_EQ(RTDPassword, "n3u");
  // After the write-back the password field is emptied.
  EXPECT_TRUE(Dialog->EdtPassword->text().isEmpty());
  // The settings file holds no password; the secret store does.
  QFile ini(UserSettingsFile());
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  const QByteArray text = ini.readAll();
  EXPECT_TRUE(text.contains("b.log"));
  EXPECT_FALSE(text.contains("n3u"));
  QString secret;
  // The password is read back from the secret store under the key RTD/Password.
  EXPECT_TRUE(SecretStore().ReadSecret(QStringLiteral("RTD/Password"), secret));
  EXPECT_EQ(secret, "n3u");

  // Cancelled: the settings stay.
  EXPECT_FALSE(FileRemoteSetupExecute(*Dialog, [&](QDialog&) {
    Dialog->EdtFilename->setText("c.log");
    return int(QDialog::Rejected);
  }));
  EXPECT_EQ(RTDFile, "b.log");
}

TEST_F(RemoteImport, TheGridShowsTheMappingInUseAtEveryShowing) {
  Map({"1", "", "", "2", "", "", "", ""});
  ASSERT_FALSE(FileRemoteSetupExecute(*Dialog, [&](QDialog&) {
    // These edits are made in a showing that is then rejected.
    Dialog->GridDataCols->item(mcReference, 1)->setText("7");
    Dialog->SetGridUnit(mcReference, ctKelvin);
    return int(QDialog::Rejected);
  }));
  // The mapping keeps column 1, which the grid shows as "2", so grid text is one higher than
  // Column().
  EXPECT_EQ(Dialog->Columns().Item(mcReference)->Column(), 1);
  FileRemoteSetupExecute(*Dialog, [&](QDialog&) {
    // The next showing shows the mapping in use again, not the rejected "7" and Kelvin.
    EXPECT_EQ(Dialog->GridDataCols->item(mcReference, 1)->text(), "2");
    EXPECT_EQ(Dialog->GridUnit(mcReference), ctCelsius);
    return int(QDialog::Rejected);
  });
}

TEST(RemoteImportCommands, TheSetupDialogIsFoundAmongTheWindowsOtherDialogs) {
  // The logger import's wizard and any other dialog of the window come first;
  // the setup command must still get its own dialog, not one of them.
  TSettingsGuard settings;
  TPromptsGuard prompt;
  QTemporaryDir dir;
  auto w = GermanTestWindow(dir);
  w->ResetToNewProject();
  QDialog* wizard = &w->Import()->Wizard();
  // The extra dialog is a child of the window, so a lookup among the window's dialogs also meets
  // it.
  auto* other = new QDialog(w.get());
  TFormSetupRemote* d = RemoteSetupDialog(w.get());
  ASSERT_NE(d, nullptr);
  EXPECT_NE(static_cast<QDialog*>(d), wizard);
  EXPECT_NE(static_cast<QDialog*>(d), other);
  // typeid checks the exact dynamic type, not just a type derived from TFormSetupRemote.
  EXPECT_EQ(typeid(*d), typeid(TFormSetupRemote));
  EXPECT_EQ(RemoteSetupDialog(w.get()), d);
  bool shown = false;
  EXPECT_FALSE(FileRemoteSetupExecute(*d, [&](QDialog& shownDialog) {
    shown = &shownDialog == d;
    return int(QDialog::Rejected);
  }));
  EXPECT_TRUE(shown);
  w->IsChanged = false;
}

TEST(RemoteImportCommands, MainWindowOffersThemForAThermalResponseTestOnly) {
  TSettingsGuard settings;
  TPromptsGuard prompt;
  QTemporaryDir dir;
  auto w = GermanTestWindow(dir);
  ASSERT_NE(w->FileReadRemoteData, nullptr);
  ASSERT_NE(w->FileRemoteSetup, nullptr);
  EXPECT_EQ(w->FileReadRemoteData->text(), "Internet Datenabfrage");
  EXPECT_EQ(w->FileRemoteSetup->text(), "Internetabfrage konfigurieren...");
  EXPECT_TRUE(w->Import()->Import1->actions().contains(w->FileReadRemoteData));
  EXPECT_TRUE(w->MenuExtras->actions().contains(w->FileRemoteSetup));
  // Both commands are disabled until a project exists.
  EXPECT_FALSE(w->FileReadRemoteData->isEnabled());
  EXPECT_FALSE(w->FileRemoteSetup->isEnabled());
  w->ResetToNewProject();
  // A new project's active test is a TDWQ, which enables both commands.
  ASSERT_NE(dynamic_cast<TDWQ*>(w->Project()->ActiveTest), nullptr);
  EXPECT_TRUE(w->FileReadRemoteData->isEnabled());
  EXPECT_TRUE(w->FileRemoteSetup->isEnabled());
  w->Project()->ActiveTest = w->Project()->CreateZorv();
  // Emitting aboutToShow makes the menu recheck the active test, now a depth profile, and disable
  // the data command.
  emit w->MenuFile->aboutToShow();
  EXPECT_FALSE(w->FileReadRemoteData->isEnabled());
  // A depth-profile test is no target, even when asked directly.
  EXPECT_FALSE(FileReadRemoteDataExecute(w->Project()->ActiveZorv(), *RemoteSetupDialog(w.get())));
  // Refusing the depth-profile test raises no message.
  EXPECT_TRUE(prompt.Rec.Entries.empty());
  // One setup dialog per window, kept between uses.
  EXPECT_EQ(RemoteSetupDialog(w.get()), RemoteSetupDialog(w.get()));
  w->IsChanged = false;
}
