/*
 * Builds the download URL of a logger file from a server and file name, downloads it into a fixed
 * local folder under size and time limits, and checks the column mapping that says which file
 * column holds each kind of data. The dialog edits the protocol, server, file, login and mapping.
 * "Download testen" runs the same download as real use through the replaceable OnRunDownload, and
 * OK accepts only a mapping that passes CheckMappingColumns. The grid rows follow the order of
 * FColumns, so FillGrid, GridUnit, SetGridUnit and CheckAndApply all address a row by its mapping
 * index.
 */
#include "dialogs/DlgRemoteSetup.h"

#include "dialogs/DialogStrings.h"
#include "model/ModelStrings.h"
#include "model/Settings.h"
#include "platform/core/Prompts.h"
#include "platform/core/StringTable.h"
#include "platform/ui/DownloadProgress.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include <atomic>
#include <iterator>
#include <memory>

// ---------------------------------------------------------------------------
// Download

QUrl RemoteFileUrl(const TRemoteSource& ASource, QString* AError) {
  // Every refusal goes through here: it stores the reason when the caller asked for one and
  // returns an empty URL, which callers test with isEmpty.
  const auto fail = [&](const QString& why) {
    if (AError) *AError = why;
    return QUrl();
  };
  const QString domain = ASource.Domain.trimmed();
  if (domain.isEmpty()) return fail(InterfaceText("Es ist kein Server angegeben.", "No server is given."));
  for (QChar c : domain)
    if (c == u'/' || c == u'@' || c == u'?' || c == u'#' || c == u'\\' || c.isSpace() || c.unicode() < 0x20)
      return fail(InterfaceText("Der Servername \"%1\" ist ungültig.", "The server name \"%1\" is invalid.")
                       .arg(domain));
  // "host", "host:port", "[v6]" or "[v6]:port".
  QString host = domain;
  int port = -1;
  const qsizetype colon = domain.lastIndexOf(u':');
  const bool bracketed = domain.startsWith(u'[');
  // A colon counts as a port separator only after a closing bracket, or when it is the only colon.
  // For "[::1]:8080" the port is 8080 and the host "[::1]". An unbracketed "fe80::1" has two
  // colons, so it is all host.
  if (colon > 0 && (bracketed ? domain.at(colon - 1) == u']' : domain.indexOf(u':') == colon)) {
    bool ok = false;
    port = domain.mid(colon + 1).toInt(&ok);
    if (!ok || port < 1 || port > 65535)
      return fail(InterfaceText("Der Servername \"%1\" ist ungültig.", "The server name \"%1\" is invalid.")
                      .arg(domain));
    // For "example.org:21", host becomes "example.org" and port 21; a port of 0, 65536 or
    // non-digits is refused.
    host = domain.left(colon);
  }
  if (bracketed) {
    if (!host.endsWith(u']'))
      return fail(InterfaceText("Der Servername \"%1\" ist ungültig.", "The server name \"%1\" is invalid.")
                      .arg(domain));
    // Strips the brackets: "[::1]" becomes "::1", which setHost takes as an IPv6 address.
    host = host.mid(1, host.size() - 2);
  }
  QString path = ASource.Filename.trimmed();
  path.replace(u'\\', u'/');
  while (path.startsWith(u'/')) path.remove(0, 1);
  // Leading slashes are removed so the path is always relative to the server root. Any ".."
  // segment, as in "logs/../x.csv", is refused.
  if (path.isEmpty() || path.split(u'/').contains(QStringLiteral("..")))
    return fail(InterfaceText("Der Dateiname \"%1\" ist ungültig.", "The file name \"%1\" is invalid.")
                    .arg(ASource.Filename));
  QUrl url;
  url.setScheme(ASource.IsHttp ? QStringLiteral("http") : QStringLiteral("ftp"));
  url.setHost(host, QUrl::StrictMode);
  if (port > 0) url.setPort(port);
  // DecodedMode takes the path text as it is, so a "%" or space in the file name is encoded by
  // QUrl, not read as an escape.
  url.setPath(QLatin1Char('/') + path, QUrl::DecodedMode);
  // StrictMode setHost rejects a malformed host, which leaves the URL invalid or its host empty;
  // both cases end here.
  if (!url.isValid() || url.host().isEmpty())
    return fail(InterfaceText("Der Servername \"%1\" ist ungültig.", "The server name \"%1\" is invalid.")
                    .arg(domain));
  return url;
}

QString RemoteLocalFolder() {
  return QDir(GetSpecialFolderPath(CSIDL_LOCAL_APPDATA)).filePath(QStringLiteral("Quenlark/DWQ/Remote"));
}

QString RemoteLocalFile(const QString& AFilename) {
  QString name = AFilename.trimmed();
  name.replace(u'\\', u'/');
  // Only the last segment is kept: "data\\sub\\log.csv" becomes "log.csv", so the file always
  // lands directly in the remote folder.
  name = name.section(u'/', -1);
  // Returns an empty path for a name that would not denote a file, and DownloadRemoteFile refuses
  // an empty target.
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return QString();
  // Joined as text: QDir::filePath keeps a name that begins with ":" as it
  // is (a resource path of its own), which would leave the folder.
  return RemoteLocalFolder() + QLatin1Char('/') + name;
}

TDownloadResult DownloadRemoteFile(const TRemoteSource& ASource, const QString& ATarget, const TRemoteLimits& ALimits,
                                   const TDownloadRunner& ARunner) {
  TDownloadResult r;
  QString why;
  const QUrl url = RemoteFileUrl(ASource, &why);
  if (url.isEmpty()) {
    r.Error = why;
    return r;
  }
  if (ATarget.isEmpty()) {
    r.Error = InterfaceText("Der Dateiname \"%1\" ist ungültig.", "The file name \"%1\" is invalid.")
                  .arg(ASource.Filename);
    return r;
  }
  // The target's folder is made on every download, because the remote folder may not exist yet.
  if (!QDir().mkpath(QFileInfo(ATarget).absolutePath())) {
    r.Error = InterfaceText("Der Ordner %1 kann nicht angelegt werden.", "The folder %1 cannot be made.")
                  .arg(QDir::toNativeSeparators(QFileInfo(ATarget).absolutePath()));
    return r;
  }
  // Shared with the worker thread that reports the progress.
  struct TGuard {
    std::atomic<bool> TooLarge{false}, TooLong{false};
    QElapsedTimer Clock;
  };
  // Shared ownership keeps the flags and clock alive as long as any copy of the progress callback
  // exists, whichever thread runs it.
  auto guard = std::make_shared<TGuard>();
  guard->Clock.start();
  TDownloadOptions o;
  o.ConnectTimeout = ALimits.ConnectSeconds;
  o.StallTimeout = ALimits.StallSeconds;
  // Login data is passed only for ftp; an http download never sends the user name or password.
  if (!ASource.IsHttp) {
    o.UserName = ASource.Username;
    o.Password = ASource.Password;
  }
  const qint64 maxBytes = ALimits.MaxBytes;
  // Widened before multiplying, so a large second count does not overflow int.
  const qint64 maxMSecs = qint64(ALimits.TotalSeconds) * 1000;
  o.Progress = [guard, maxBytes, maxMSecs](qint64 done, qint64 total) {
    // A declared total over the limit stops the download before that many bytes arrive.
    if (done > maxBytes || total > maxBytes) guard->TooLarge = true;
    if (guard->Clock.elapsed() > maxMSecs) guard->TooLong = true;
    // Returns false once either limit is passed, and keeps returning false from then on, because
    // the flags are never reset.
    return !guard->TooLarge && !guard->TooLong;
  };
  r = ARunner(url, ATarget, o);
  // The limit's message replaces the runner's own error, and the result is not marked cancelled,
  // so it reads as a failure. The size is given in whole MB from 1 MB up: 5 242 880 bytes gives "5
  // MB", 1 572 864 gives "1 MB", 524 288 gives "512 KB".
  if (!r.Ok && (guard->TooLarge || guard->TooLong)) {
    r.Cancelled = false;
    r.Error = guard->TooLarge
                  ? InterfaceText("Die Datei ist größer als %1.", "The file is larger than %1.")
                        .arg(maxBytes >= 1024 * 1024 ? QStringLiteral("%1 MB").arg(maxBytes / (1024 * 1024))
                                                     : QStringLiteral("%1 KB").arg(maxBytes / 1024))
                  : InterfaceText("Der Download dauert länger als %1 Sekunden.",
                                  "The download takes longer than %1 seconds.")
                        .arg(ALimits.TotalSeconds);
  }
  return r;
}

TDownloadResult DirectDownload(const QUrl& AUrl, const QString& ATarget, TDownloadOptions AOptions) {
  // Passes the options straight to DownloadFile; this function has the TDownloadRunner shape, so
  // it can stand in for OnRunDownload.
  return DownloadFile(AUrl, ATarget, AOptions);
}

// ---------------------------------------------------------------------------
// Mapping checks

TMappingProblem CheckMappingColumns(const std::array<QString, ColumnMappingCount>& ACells,
                                    std::array<int, ColumnMappingCount>& AColumns) {
  std::array<int, ColumnMappingCount> cols{};
  for (int i = 0; i < ColumnMappingCount; ++i) {
    const QString t = ACells[static_cast<size_t>(i)].trimmed();
    // An empty cell means "no column" and becomes -1.
    int v = -1;
    if (!t.isEmpty()) {
      bool ok = false;
      v = t.toInt(&ok);
      // Text that is no whole number is refused like 0: it names no column.
      if (!ok || v == 0 || v < -1) return mpBadColumn;
    }
    // Turns the 1-based numbers the user types into 0-based indexes: "3" becomes 2, while an empty
    // cell or "-1" both become -1.
    cols[static_cast<size_t>(i)] = v < 0 ? -1 : v - 1;
  }
  // The same checks as the reading of the mapping file.
  if (const TMappingProblem p = CheckMappingColumnNumbers(cols, true); p != mpNone) return p;
  // The caller's array is written only when every check passed; on any problem it keeps its old
  // values.
  AColumns = cols;
  return mpNone;
}

QString MappingProblemText(TMappingProblem AProblem) {
  switch (AProblem) {
    case mpBadColumn:
      return InterfaceText(
          "Ungültige Spaltenangabe. Die Spaltennumerierung beginnt mit 1. Bitte überprüfen Sie die Angaben.",
          "Invalid column. Columns are numbered from 1. Please check the entries.");
    case mpDuplicate:
      return InterfaceText("Einige Spalten wurden mehrfach zugeteilt. Bitte überprüfen Sie die Angaben",
                           "Some columns were assigned more than once. Please check the entries");
    case mpTimeTwice:
      return InterfaceText("Die Zeitangabe kann nur einmal importiert werden!\nEntfernen Sie die Spaltenangabe "
                           "entweder bei Zeitstempel (UTC) oder bei Datum und Uhrzeit",
                           "The time can be imported only once!\nRemove the column either of Timestamp (UTC) or "
                           "of Date and Time");
    case mpNoTime:
      return InterfaceText("Eine Zeitangabe muss importiert werden!\nGeben Sie eine Spalte für Zeitstempel (UTC) "
                           "oder Spalten für Datum und Uhrzeit an.",
                           "A time must be imported!\nGive a column for Timestamp (UTC) or columns for Date and "
                           "Time.");
    case mpNone: break;
  }
  // mpNone, and any value the switch does not name, gives an empty text.
  return QString();
}

// ---------------------------------------------------------------------------
// Dialog

namespace {
enum TGridColumn { gcName, gcColumn, gcUnit };

// The text of a unit in the grid: "°C", "K", else the unit's own text.
QString UnitText(TConvType AUnit) {
  if (AUnit == ctCelsius) return QStringLiteral("°C");
  if (AUnit == ctKelvin) return QStringLiteral("K");
  return ConvTypeToDisplayText(AUnit);
}
}  // namespace

TFormSetupRemote::TFormSetupRemote(QWidget* parent) : QDialog(parent) {
  RegisterDialogStrings();
  setObjectName(QStringLiteral("FormSetupRemote"));
  MappingFile = ColumnMappingFile();
  // Downloads run through RunDownload with this dialog as the parent. Replacing OnRunDownload
  // changes how both the test button and DownloadFile fetch a file.
  OnRunDownload = [this](const QUrl& url, const QString& target, TDownloadOptions o) {
    return RunDownload(this, url, target, true, std::move(o));
  };

  FProtocolBox = new QGroupBox(this);
  RBHttp = new QRadioButton(QStringLiteral("http"), FProtocolBox);
  RBFtp = new QRadioButton(QStringLiteral("ftp"), FProtocolBox);
  RGProtocol = new QButtonGroup(this);
  RGProtocol->addButton(RBHttp, 0);
  RGProtocol->addButton(RBFtp, 1);
  RBHttp->setChecked(true);
  auto* protocolLayout = new QHBoxLayout(FProtocolBox);
  protocolLayout->addWidget(RBHttp);
  protocolLayout->addWidget(RBFtp);
  protocolLayout->addStretch();

  EdtDomain = new QLineEdit(this);
  EdtFilename = new QLineEdit(this);
  EdtUsername = new QLineEdit(this);
  EdtPassword = new QLineEdit(this);
  EdtPassword->setEchoMode(QLineEdit::Password);
  BtnTest = new QPushButton(this);
  LblTestResult = new QLabel(this);
  // Server texts are shown as they are, never as markup.
  LblTestResult->setTextFormat(Qt::PlainText);
  LblTestResult->setWordWrap(true);
  FLblDomain = new QLabel(this);
  FLblFile = new QLabel(this);
  FLblUser = new QLabel(this);
  FLblPassword = new QLabel(this);

  auto* form = new QFormLayout();
  form->addRow(FLblDomain, EdtDomain);
  form->addRow(FLblFile, EdtFilename);
  auto* test = new QHBoxLayout();
  test->addWidget(BtnTest);
  test->addWidget(LblTestResult, 1);
  form->addRow(QString(), test);
  form->addRow(FLblUser, EdtUsername);
  form->addRow(FLblPassword, EdtPassword);

  GridDataCols = new QTableWidget(ColumnMappingCount, 3, this);
  GridDataCols->verticalHeader()->hide();
  GridDataCols->horizontalHeader()->setStretchLastSection(true);
  GridDataCols->setSelectionMode(QAbstractItemView::SingleSelection);
  // Any edit trigger opens a cell editor. Only the column cells stay editable, because the name
  // and empty unit cells drop the editable flag in FillGrid.
  GridDataCols->setEditTriggers(QAbstractItemView::AllEditTriggers);

  // Buttons of our own captions: a standard button box puts Qt's English
  // captions back on every language change.
  Buttons = new QDialogButtonBox(this);
  BtnOK = Buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
  BtnOK->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
  BtnOK->setDefault(true);
  BtnCancel = Buttons->addButton(QString(), QDialogButtonBox::RejectRole);
  BtnCancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
  connect(Buttons, &QDialogButtonBox::accepted, this, &TFormSetupRemote::accept);
  connect(Buttons, &QDialogButtonBox::rejected, this, &TFormSetupRemote::reject);

  // Tab follows the fields as they stand: the test button sits under the file,
  // above the login; the grid is left with Tab like the other fields.
  GridDataCols->setTabKeyNavigation(false);
  QWidget* order[] = {RBHttp, RBFtp, EdtDomain, EdtFilename, BtnTest, EdtUsername, EdtPassword,
                      GridDataCols, BtnOK, BtnCancel};
  // Each pair links one widget to the next, so Tab walks the array from the protocol buttons to
  // Cancel.
  for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

  auto* main = new QVBoxLayout(this);
  main->addWidget(FProtocolBox);
  main->addLayout(form);
  main->addWidget(GridDataCols, 1);
  main->addWidget(Buttons);

  connect(RGProtocol, &QButtonGroup::idClicked, this, [this] { UpdateCredentialFields(); });
  connect(BtnTest, &QPushButton::clicked, this, [this] { BtnTestClick(); });

  QString damaged;
  // A damaged mapping file is reported, and the mapping that was loaded is still shown.
  LoadColumnMapping(FColumns, &damaged);
  if (!damaged.isEmpty()) Prompts().MessageDlg(damaged, mtWarning, mbOK);
  // The grid is filled before Retranslate, which renames the grid's name cells and unit entries
  // and so needs them to exist.
  FillGrid();
  Retranslate();
  UpdateCredentialFields();
  resize(520, 560);
}

TFormSetupRemote::~TFormSetupRemote() = default;

int TFormSetupRemote::ProtocolIndex() const { return RBFtp->isChecked() ? 1 : 0; }

void TFormSetupRemote::SetProtocolIndex(int AIndex) {
  (AIndex == 1 ? RBFtp : RBHttp)->setChecked(true);
  UpdateCredentialFields();
}

void TFormSetupRemote::UpdateCredentialFields() {
  const bool ftp = ProtocolIndex() == 1;
  EdtUsername->setEnabled(ftp);
  EdtPassword->setEnabled(ftp);
}

bool TFormSetupRemote::DownloadFile(bool IsHttp, const QString& Domain, const QString& Filename,
                                    const QString& Username, const QString& Password) {
  const TRemoteSource source{IsHttp, Domain, Filename, Username, Password};
  // FLastLocalFile and FLastDownload keep the last try, so the caller and the test button can read
  // where the file went and why it failed.
  FLastLocalFile = RemoteLocalFile(Filename);
  FLastDownload = DownloadRemoteFile(source, FLastLocalFile, Limits, OnRunDownload);
  return FLastDownload.Ok;
}

void TFormSetupRemote::BtnTestClick() {
  const bool ok = DownloadFile(ProtocolIndex() == 0, EdtDomain->text(), EdtFilename->text(), EdtUsername->text(),
                               EdtPassword->text());
  // A failure says why, so that the user knows what to mend (server, file, login).
  QString text = ok ? InterfaceText("Test erfolgreich!", "Test successful!") : InterfaceText("Fehler!", "Error!");
  // A failure without a reason shows "Fehler!" alone.
  if (!ok && !FLastDownload.Error.isEmpty()) text += QLatin1Char(' ') + FLastDownload.Error;
  LblTestResult->setText(text);
  // Escaped because a tooltip may be shown as rich text, unlike the label, which is plain text.
  LblTestResult->setToolTip(ok ? QString() : FLastDownload.Error.toHtmlEscaped());
}

void TFormSetupRemote::FillGrid() {
  GridDataCols->clearContents();
  // Fills at most ColumnMappingCount rows even if FColumns holds more, and leaves rows empty if it
  // holds fewer.
  for (int i = 0; i < ColumnMappingCount && i < FColumns.Count(); ++i) {
    const TImportColumn* c = FColumns.Item(i);
    auto* name = new QTableWidgetItem(c->Name());
    name->setFlags(Qt::ItemIsEnabled);
    GridDataCols->setItem(i, gcName, name);
    GridDataCols->setItem(i, gcColumn,
                          new QTableWidgetItem(c->Column() >= 0 ? QString::number(c->Column() + 1) : QString()));
    // Rows before mcReference carry no unit: they get an empty, read-only unit cell instead of a
    // combo.
    if (i < mcReference) {
      auto* none = new QTableWidgetItem();
      none->setFlags(Qt::ItemIsEnabled);
      GridDataCols->setItem(i, gcUnit, none);
      continue;
    }
    auto* combo = new QComboBox(GridDataCols);
    QList<TConvType> units;
    // Rows up to mcReturn take temperature units; from there, the mcFlow row takes flow units and
    // every other row power units.
    if (i <= mcReturn)
      units = {ctCelsius, ctKelvin};
    else
      units = GetConvTypes(i == mcFlow ? cfFlow : cfPower);
    // Each entry stores its TConvType as int, which GridUnit and SetGridUnit read back and
    // Retranslate uses to rebuild the texts.
    for (TConvType u : units) combo->addItem(UnitText(u), QVariant::fromValue<int>(u));
    GridDataCols->setCellWidget(i, gcUnit, combo);
    SetGridUnit(i, ColumnUnit(FColumns, i));
  }
  GridDataCols->resizeColumnsToContents();
}

TConvType TFormSetupRemote::GridUnit(int AIndex) const {
  const auto* combo = qobject_cast<QComboBox*>(GridDataCols->cellWidget(AIndex, gcUnit));
  // A row without a combo, or one with nothing chosen, gives CIllegalConvType, and CheckAndApply
  // then keeps the column's unit.
  if (!combo || combo->currentIndex() < 0) return CIllegalConvType;
  return static_cast<TConvType>(combo->currentData().toInt());
}

void TFormSetupRemote::SetGridUnit(int AIndex, TConvType AUnit) {
  auto* combo = qobject_cast<QComboBox*>(GridDataCols->cellWidget(AIndex, gcUnit));
  if (!combo) return;
  const int at = combo->findData(QVariant::fromValue<int>(AUnit));
  // A unit that is not offered, such as one read from an older mapping file, falls back to the
  // first entry.
  combo->setCurrentIndex(at >= 0 ? at : 0);
}

bool TFormSetupRemote::CheckAndApply() {
  // Ends the editing of a cell so that its text counts.
  if (QWidget* editor = GridDataCols->focusWidget(); editor && editor != GridDataCols) GridDataCols->setFocus();
  GridDataCols->setCurrentItem(nullptr);
  std::array<QString, ColumnMappingCount> cells;
  for (int i = 0; i < ColumnMappingCount; ++i)
    if (const QTableWidgetItem* it = GridDataCols->item(i, gcColumn)) cells[static_cast<size_t>(i)] = it->text();
  std::array<int, ColumnMappingCount> cols{};
  const TMappingProblem problem = CheckMappingColumns(cells, cols);
  if (problem != mpNone) {
    Prompts().MessageDlg(MappingProblemText(problem), mtError, mbOK);
    return false;
  }
  // Only a mapping that passed every check replaces the one in use.
  TColumnList accepted;
  // The changes go into a copy first, and FColumns is replaced from it in one step.
  CopyColumns(FColumns, accepted);
  for (int i = 0; i < ColumnMappingCount; ++i) {
    accepted.Item(i)->SetColumn(cols[static_cast<size_t>(i)]);
    // Only columns that carry a unit take the unit from the grid; the others get just their column
    // number.
    if (auto* u = dynamic_cast<TUnitColumn*>(accepted.Item(i))) {
      const TConvType unit = GridUnit(i);
      if (unit != CIllegalConvType) u->SetDataUnit(unit);
    }
  }
  CopyColumns(accepted, FColumns);
  // A mapping that cannot be saved is still used; the user hears why it is
  // not kept.
  QString error;
  if (!SaveColumnMapping(FColumns, MappingFile, &error)) Prompts().MessageDlg(error, mtWarning, mbOK);
  return true;
}

void TFormSetupRemote::accept() {
  if (CheckAndApply()) QDialog::accept();
}

void TFormSetupRemote::showEvent(QShowEvent* e) {
  UpdateCredentialFields();
  QDialog::showEvent(e);
}

void TFormSetupRemote::changeEvent(QEvent* e) {
  // The new language is applied before the base class handles the event.
  if (e->type() == QEvent::LanguageChange) Retranslate();
  QDialog::changeEvent(e);
}

void TFormSetupRemote::Retranslate() {
  setWindowTitle(InterfaceText("Datenübertragung über das Internet einrichten", "Set up the data transfer over the "
                                                                                  "internet"));
  FProtocolBox->setTitle(InterfaceText("Protokoll", "Protocol"));
  FLblDomain->setText(QStringLiteral("Domain"));
  EdtDomain->setToolTip(InterfaceText("IP oder Domain", "IP address or domain"));
  FLblFile->setText(InterfaceText("Datei", "File"));
  EdtFilename->setToolTip(InterfaceText("Dateiname der Loggerdatei", "File name of the logger file"));
  BtnTest->setText(InterfaceText("Download testen", "Test the download"));
  FLblUser->setText(InterfaceText("Benutzername", "User name"));
  EdtUsername->setToolTip(InterfaceText("FTP Benutzername", "FTP user name"));
  FLblPassword->setText(InterfaceText("Passwort", "Password"));
  BtnOK->setText(Msg(3));
  BtnCancel->setText(Msg(2));
  GridDataCols->setHorizontalHeaderLabels({InterfaceText("Daten", "Data"), Msg(142), Msg(143)});
  // The column names come from SetColumnNames, so the name cells are copied from FColumns again
  // after it.
  SetColumnNames(FColumns);
  for (int i = 0; i < ColumnMappingCount && i < FColumns.Count(); ++i)
    if (QTableWidgetItem* it = GridDataCols->item(i, gcName)) it->setText(FColumns.Item(i)->Name());
  // Only rows from mcReference have unit combos. Each entry's text is rebuilt from its stored
  // unit, so the chosen unit stays selected.
  for (int i = mcReference; i < ColumnMappingCount; ++i)
    if (auto* combo = qobject_cast<QComboBox*>(GridDataCols->cellWidget(i, gcUnit)))
      for (int k = 0; k < combo->count(); ++k)
        combo->setItemText(k, UnitText(static_cast<TConvType>(combo->itemData(k).toInt())));
  GridDataCols->resizeColumnsToContents();
}
