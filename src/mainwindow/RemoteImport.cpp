/*
 * Sets up the remote data source and fetches its logger file into a thermal response test.
 * FileRemoteSetupExecute copies the remote settings into the dialog and copies them back and
 * writes them only on OK. FileReadRemoteDataExecute checks the test and the time mapping,
 * downloads through the dialog, and reads the file into a matrix and a UTC list. BuildRemoteSeries
 * then turns these into unit-converted series, and only after all of this succeeds does the test
 * take them. kRemoteSeries fixes which mapping entries feed which series, both when building and
 * when naming series left empty.
 */
#include "mainwindow/RemoteImport.h"

#include "dialogs/DlgRemoteSetup.h"
#include "model/DWQObj.h"
#include "model/ModelStrings.h"
#include "model/Settings.h"
#include "model/ZorvObj.h"
#include "platform/core/Errors.h"
#include "platform/core/NumUtils.h"
#include "platform/core/Prompts.h"
#include "platform/core/StringTable.h"

#include <QLabel>
#include <QLineEdit>

#include <cmath>

TDWQ* ThermalResponseTest(TTest* ATest) {
  // A TZorv gives null before the second cast is tried; any other test that does not cast to TDWQ
  // gives null from that cast.
  return dynamic_cast<TZorv*>(ATest) ? nullptr : dynamic_cast<TDWQ*>(ATest);
}

TFormSetupRemote* RemoteSetupDialog(QWidget* AWindow) {
  // Only direct children are searched; the new dialog has AWindow as parent, so the next call
  // finds and reuses it.
  auto* d = AWindow->findChild<TFormSetupRemote*>(QString(), Qt::FindDirectChildrenOnly);
  return d ? d : new TFormSetupRemote(AWindow);
}

bool FileRemoteSetupExecute(TFormSetupRemote& ADialog, const TDialogRunner& ARun) {
  ADialog.EdtDomain->setText(RTDDomain);
  ADialog.EdtFilename->setText(RTDFile);
  ADialog.EdtUsername->setText(RTDUsername);
  ADialog.EdtPassword->setText(RTDPassword);
  // Index 0 stands for http; any other stored protocol text shows as index 1.
  ADialog.SetProtocolIndex(RTDProtocol == QLatin1String("http") ? 0 : 1);
  ADialog.LblTestResult->clear();
  // The grid shows the mapping in use: what was typed and then cancelled is gone.
  ADialog.FillGrid();
  // When ARun is given it replaces the modal exec, with the same result codes.
  const int result = ARun ? ARun(ADialog) : ADialog.exec();
  // The password is not kept in the dialog between showings.
  const QString password = ADialog.EdtPassword->text();
  ADialog.EdtPassword->clear();
  if (result != QDialog::Accepted) return false;
  RTDDomain = ADialog.EdtDomain->text();
  RTDFile = ADialog.EdtFilename->text();
  RTDUsername = ADialog.EdtUsername->text();
  RTDPassword = password;
  RTDProtocol = ADialog.ProtocolIndex() == 1 ? QStringLiteral("ftp") : QStringLiteral("http");
  WriteRemoteSettings();
  return true;
}

namespace {

struct TSeriesSource {
  TImportSeries Series;
  int Entry;        // mapping entry of the value (the inlet for the temperatures)
  int ReturnEntry;  // mapping entry of the return temperature, or -1
};

// The series of a remote import in the order they are read.
const TSeriesSource kRemoteSeries[] = {
    {isRef1, mcReference, -1},
    {isTemperature, mcInlet, mcReturn},
    {isFlow, mcFlow, -1},
    {isPower, mcPower, -1},
};

// The names (as the mapping shows them) of the mapped series for which the
// file held no value.
QStringList EmptySeriesNames(const TImportResults& ASeries, const TColumnList& AColumns) {
  QStringList names;
  for (const TSeriesSource& s : kRemoteSeries) {
    const TImportSeriesResult& r = ASeries[static_cast<size_t>(s.Series)];
    // Imported is set only for a series whose entries were mapped, so a name appears only when it
    // was mapped but every row was NaN.
    if (r.Imported && r.Count() == 0) names << AColumns.Item(s.Entry)->Name();
  }
  return names;
}

}  // namespace

TImportResults BuildRemoteSeries(const TMtx& AData, const std::vector<int64_t>& AUtc, const TColumnList& AColumns,
                                 const TImportTargets& ATargets, TConvType ATimeUnit, double& ADate) {
  TImportResults out;
  // A matrix and UTC list of different lengths are both cut to the shorter one.
  const int rows = std::min(AData.Rows(), static_cast<int>(AUtc.size()));
  ADate = rows > 0 ? AData(0, 0) : NaN;
  // ADate is already set here, so an early empty return still reports the first row's date or NaN.
  if (rows == 0 || AColumns.Count() != ColumnMappingCount) return out;
  // Matrix column of each mapped value entry: its place among the mapped
  // entries from the reference on, plus one.
  int matrixCol[ColumnMappingCount];
  int next = 1;
  for (int i = 0; i < ColumnMappingCount; ++i)
    matrixCol[i] = (i >= mcReference && AColumns.Item(i)->Column() >= 0) ? next++ : -1;
  // next ends one past the last assigned column, so a matrix with fewer columns lacks a mapped
  // entry.
  if (next > AData.Cols()) throw EDwqError(QStringLiteral("The logger data lack mapped columns"));

  std::vector<double> times(static_cast<size_t>(rows));
  const double factor = Convert(1.0, ctSecond, ATimeUnit);
  // UTC values are milliseconds; the first row gives time 0, and with minutes as ATimeUnit a row
  // 60000 ms later gives 60 s times a factor of 1/60, that is 1.
  for (int r = 0; r < rows; ++r) times[static_cast<size_t>(r)] = (AUtc[static_cast<size_t>(r)] - AUtc[0]) / 1000.0 * factor;

  for (const TSeriesSource& s : kRemoteSeries) {
    const int col = matrixCol[s.Entry];
    const int col2 = s.ReturnEntry >= 0 ? matrixCol[s.ReturnEntry] : -1;
    // The temperature series needs both inlet and return mapped; otherwise it is skipped and stays
    // not imported.
    if (col < 0 || (s.ReturnEntry >= 0 && col2 < 0)) continue;
    const TConvType target = ImportTargetUnit(ATargets, s.Series);
    const TConvType from = ColumnUnit(AColumns, s.Entry);
    const TConvType from2 = s.ReturnEntry >= 0 ? ColumnUnit(AColumns, s.ReturnEntry) : from;
    // Raise the conversion error once, before any row, when the units do not match.
    Convert(0.0, from, target);
    Convert(0.0, from2, target);
    TImportSeriesResult& res = out[static_cast<size_t>(s.Series)];
    res.Imported = true;
    for (int r = 0; r < rows; ++r) {
      const double v = AData(r, col);
      // Only the value column is tested for NaN; a skipped row drops its return value too, keeping
      // YR in step with Y.
      if (std::isnan(v)) continue;
      res.X.push_back(times[static_cast<size_t>(r)]);
      res.Y.push_back(Convert(v, from, target));
      if (col2 >= 0) res.YR.push_back(Convert(AData(r, col2), from2, target));
    }
  }
  return out;
}

bool FileReadRemoteDataExecute(TDWQ* ATest, TFormSetupRemote& ADialog) {
  // All four target series must exist, since the import targets are built from them below.
  if (!ThermalResponseTest(ATest) || !ATest->Temperature || !ATest->Flow || !ATest->HeatPower || !ATest->Ref1) return false;
  const TColumnList& columns = ADialog.Columns();
  const bool useTimestamp = columns.Item(mcTimestamp)->Column() >= 0;
  // Times need either a timestamp column or both a date and a time column.
  if (!useTimestamp && (columns.Item(mcDate)->Column() < 0 || columns.Item(mcTime)->Column() < 0)) {
    Prompts().MessageDlg(InterfaceText("Für die Internet Datenabfrage ist keine Zeitspalte eingerichtet. Richten Sie "
                                       "die Spalten unter \"Internetabfrage konfigurieren...\" ein.",
                                       "No time column is set up for the internet data query. Set up the columns "
                                       "with \"Configure internet query...\"."),
                         mtError, mbOK);
    return false;
  }
  if (!ADialog.DownloadFile(RTDProtocol == QLatin1String("http"), RTDDomain, RTDFile, RTDUsername, RTDPassword)) {
    // A cancelled download returns quietly, without an error message.
    if (!ADialog.LastDownload().Cancelled)
      Prompts().MessageDlg(InterfaceText("Fehler beim Laden der Loggerdatei", "Error loading the logger file") +
                               QStringLiteral("\n") + ADialog.LastDownload().Error,
                           mtError, mbOK);
    return false;
  }

  std::vector<int> dataCols;
  // Walks the entries from mcReference on in the same order as BuildRemoteSeries numbers them, so
  // matrix column k is the k-th mapped entry.
  for (int i = mcReference; i < ColumnMappingCount; ++i)
    if (columns.Item(i)->Column() >= 0) dataCols.push_back(columns.Item(i)->Column());
  const TImportTargets targets{ATest->Flow.get(), ATest->HeatPower.get(), ATest->Temperature.get(), ATest->Ref1.get()};
  TMtx m;
  std::vector<int64_t> utc;
  TImportResults series;
  double date = NaN;
  try {
    TBaseLoggerImport::ImportFile(ADialog.LastLocalFile(), useTimestamp, 3, columns.Item(mcTimestamp)->Column(),
                                  columns.Item(mcDate)->Column(), columns.Item(mcTime)->Column(), dataCols,
                                  QStringLiteral("\t"), &m, &utc);
    series = BuildRemoteSeries(m, utc, columns, targets, ATest->Unit_T, date);
  } catch (const EDwqError& e) {
    Prompts().MessageDlg(InterfaceText("Die Loggerdatei kann nicht importiert werden.",
                                       "The logger file cannot be imported.") +
                             QStringLiteral("\n") + e.Message(),
                         mtError, mbOK);
    return false;
  }
  bool any = false;
  // At least one series must have a point; otherwise the test is left untouched.
  for (const TImportSeriesResult& r : series) any = any || r.Count() > 0;
  if (!any) {
    Prompts().MessageDlg(Msg(2939), mtError, mbOK);
    return false;
  }
  // Everything was read: now the test takes it as a whole. Every mapped series
  // is replaced, one for which the file held no value by an empty list: points
  // of an earlier file would be read against the new start.
  WriteImportedSeries(series, targets, false);
  ATest->Date = date;
  // The series matrices are rebuilt after the series and the start date have been replaced.
  ATest->RefreshAllSeriesMtx();
  const QStringList empty = EmptySeriesNames(series, columns);
  if (!empty.isEmpty())
    Prompts().MessageDlg(
        (empty.size() == 1 ? InterfaceText("Die Loggerdatei enthält keinen Wert für %1. Diese Messreihe ist jetzt leer.",
                                           "The logger file holds no value for %1. This series is now empty.")
                           : InterfaceText("Die Loggerdatei enthält keine Werte für %1. Diese Messreihen sind jetzt "
                                           "leer.",
                                           "The logger file holds no values for %1. These series are now empty."))
            .arg(empty.join(QStringLiteral(", "))),
        mtWarning, mbOK);
  return true;
}
