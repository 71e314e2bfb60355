#pragma once
// The remote data source: where a test rig publishes its logger file (protocol,
// server, file name, FTP login), the download of that file into a local copy,
// and the dialog that sets it up together with the column mapping.
//
// The download goes over http or ftp only, to a URL built from its parts (a
// server name holding "/", "@", "?" or "#" is refused), with a size cap and
// time-outs. The local copy is named by the base name of the file setting
// alone, in a folder of the program's own; it is written under a temporary
// name and replaces an earlier copy only when complete, so a failed or
// cancelled download leaves the earlier copy as it was.
#include "import/BaseLoggerImport.h"
#include "platform/core/Downloader.h"

#include <QDialog>
#include <QString>
#include <QUrl>

#include <array>
#include <functional>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QGroupBox;
class QDialogButtonBox;

// ---------------------------------------------------------------------------
// Download (no widgets)

struct TRemoteSource {
  bool IsHttp = true;
  QString Domain;    // host name or address, optionally with ":port"
  QString Filename;  // path of the file on the server
  QString Username;  // FTP only
  QString Password;  // FTP only
};

struct TRemoteLimits {
  qint64 MaxBytes = 64LL * 1024 * 1024;  // a larger file is refused
  int TotalSeconds = 600;                // the whole transfer
  long ConnectSeconds = 15;
  long StallSeconds = 30;                // no data for this long ends the transfer
};

// The URL of the remote file, or an empty URL with the reason in AError.
QUrl RemoteFileUrl(const TRemoteSource& ASource, QString* AError = nullptr);
// The folder of the local copies (created by the download when missing).
QString RemoteLocalFolder();
// The local copy of a remote file: the folder and the file's base name; empty
// when the name has no usable base name.
QString RemoteLocalFile(const QString& AFilename);

// Runs one transfer: with a progress window in the program, directly in tests.
using TDownloadRunner = std::function<TDownloadResult(const QUrl&, const QString& ATarget, TDownloadOptions)>;
// Fetches the remote file into ATarget within the limits. A refused address,
// a file beyond the size cap or a transfer beyond the time limit fail with
// their reason in Error.
TDownloadResult DownloadRemoteFile(const TRemoteSource& ASource, const QString& ATarget, const TRemoteLimits& ALimits,
                                   const TDownloadRunner& ARunner);
// The runner without a window (the transfer on the calling thread).
TDownloadResult DirectDownload(const QUrl& AUrl, const QString& ATarget, TDownloadOptions AOptions);

// ---------------------------------------------------------------------------
// Checks of the mapping grid (no widgets)

enum TMappingProblem { mpNone, mpBadColumn, mpDuplicate, mpTimeTwice, mpNoTime };
// Reads the eight column cells (1-based column numbers; empty or "-1": none)
// into 0-based columns and checks them in the dialog's order: every cell a
// column of 1 or more or none, no column twice, the time either as timestamp
// or as date and time, not both, and not missing.
TMappingProblem CheckMappingColumns(const std::array<QString, ColumnMappingCount>& ACells,
                                    std::array<int, ColumnMappingCount>& AColumns);
// The error text of a problem (empty for none).
QString MappingProblemText(TMappingProblem AProblem);

// ---------------------------------------------------------------------------
// The setup dialog

class TFormSetupRemote : public QDialog {
  // Without it, a look-up by class would take any dialog of the window for this one.
  Q_OBJECT

public:
  explicit TFormSetupRemote(QWidget* parent = nullptr);
  ~TFormSetupRemote() override;

  // The column mapping: the last accepted one (loaded from the mapping file).
  const TColumnList& Columns() const { return FColumns; }

  // The user name and password edits are enabled exactly with "ftp".
  virtual void UpdateCredentialFields();
  // Fetches the file into its local copy (progress window with cancel); false
  // when the transfer failed or was cancelled (LastDownload says why).
  virtual bool DownloadFile(bool IsHttp, const QString& Domain, const QString& Filename, const QString& Username,
                            const QString& Password);
  const TDownloadResult& LastDownload() const { return FLastDownload; }
  // The local copy of the last DownloadFile.
  const QString& LastLocalFile() const { return FLastLocalFile; }

  // 0 "http", 1 "ftp".
  int ProtocolIndex() const;
  void SetProtocolIndex(int AIndex);
  // Fills the grid from Columns (done at creation).
  void FillGrid();
  // The unit chosen in the grid for a unit entry (row index of the mapping).
  TConvType GridUnit(int AIndex) const;
  void SetGridUnit(int AIndex, TConvType AUnit);

  // Transfers; tests replace the runner (default: progress window).
  TDownloadRunner OnRunDownload;
  TRemoteLimits Limits;
  // Where the mapping is saved on OK (default: the user's mapping file).
  QString MappingFile;

  QButtonGroup* RGProtocol = nullptr;
  QRadioButton *RBHttp = nullptr, *RBFtp = nullptr;
  QLineEdit *EdtDomain = nullptr, *EdtFilename = nullptr, *EdtUsername = nullptr, *EdtPassword = nullptr;
  QPushButton* BtnTest = nullptr;
  QLabel* LblTestResult = nullptr;
  QTableWidget* GridDataCols = nullptr;
  QDialogButtonBox* Buttons = nullptr;
  QPushButton *BtnOK = nullptr, *BtnCancel = nullptr;

  // The checks of closing with OK; true when the dialog may close. Shows the
  // error box of the first problem. The columns and units become Columns and
  // are saved only when every check passes.
  bool CheckAndApply();
  void accept() override;

protected:
  void changeEvent(QEvent* e) override;
  void showEvent(QShowEvent* e) override;

private:
  void Retranslate();
  void BtnTestClick();

  TColumnList FColumns;
  TDownloadResult FLastDownload;
  QString FLastLocalFile;
  QGroupBox* FProtocolBox = nullptr;
  QLabel *FLblDomain = nullptr, *FLblFile = nullptr, *FLblUser = nullptr, *FLblPassword = nullptr;
};
