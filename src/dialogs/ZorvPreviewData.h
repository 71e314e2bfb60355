#pragma once
// The preview of a depth-profile file ("Zorv-Daten importieren"): the file's
// lines, numbered, and three buttons that say how the file runs (a line per
// point in time, or a line per location) or cancel; a box says whether the
// test starts with the first point in time.
#include <QAbstractTableModel>
#include <QDialog>
#include <memory>

class QCheckBox;
class QCommandLinkButton;
class QLabel;
class QTableView;
class TPreviewLines;
class TTextLines;

// Column 0 numbers the rows 1, 2, ...; column 1 shows the file's lines. At
// least 100 rows, more when the file has more lines; rows beyond the file are
// empty. Very long lines show their beginning only.
class TZorvPreviewModel : public QAbstractTableModel {
public:
  static constexpr int MinRows = 100;
  static constexpr int MaxShownChars = 2000;
  using QAbstractTableModel::QAbstractTableModel;
  void SetLines(std::shared_ptr<const TPreviewLines> ALines);
  const TPreviewLines* Lines() const { return FLines.get(); }
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
  std::shared_ptr<const TPreviewLines> FLines;
};

class TFormDataPreview : public QDialog {
public:
  // The results of the three buttons.
  enum TLayout { plCancel = QDialog::Rejected, plInRows = QDialog::Accepted, plInColumns = 2 };

  explicit TFormDataPreview(QWidget* parent = nullptr);
  ~TFormDataPreview() override;

  QLabel* LblPreview;
  QTableView* GridPreview;
  QCommandLinkButton* BtnInRows;
  QCommandLinkButton* BtnInColumns;
  QCommandLinkButton* BtnCancel;
  QCheckBox* CBoxReplaceT0;

  // Shows the first lines of a file: of a large file only its head, which the
  // label then says. Raises EDwqError when it cannot be read or is no regular
  // file.
  void LoadFile(const QString& AFilename);
  void SetPreview(std::shared_ptr<const TPreviewLines> ALines);
  // The lines of a text, cut as the preview of a file is.
  void SetLines(const std::shared_ptr<const TTextLines>& ALines);
  TZorvPreviewModel* Model() const { return FModel; }

protected:
  void changeEvent(QEvent* e) override;
  void showEvent(QShowEvent* e) override;

private:
  void RetranslateUi();
  TZorvPreviewModel* FModel;
};
