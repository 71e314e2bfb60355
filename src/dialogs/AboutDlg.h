#pragma once
// The about box: a borderless picture with the program's version at the lower
// right and the publisher and web lines at the lower left; a click anywhere on
// it closes it.
#include "dialogs/VersionInfo.h"

#include <QColor>
#include <QDialog>
#include <QImage>
#include <QObject>
#include <QString>

#include <functional>

class QLabel;

class TApplicationInfo : public QObject {
public:
  explicit TApplicationInfo(QObject* AOwner = nullptr) : QObject(AOwner) {}
  // The version the program names when it has no version information.
  QString Version;
};

class TBmpAboutForm : public QDialog {
public:
  explicit TBmpAboutForm(QWidget* parent = nullptr);
  QLabel* Image1;
  QLabel* LblVersion;
  QLabel* Label1;  // publisher
  QLabel* Label3;  // web and mail

protected:
  void mousePressEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

private:
  void PlaceLabels();
};

class TImageApplicationInfo : public TApplicationInfo {
public:
  explicit TImageApplicationInfo(QObject* AOwner = nullptr);

  const QImage& ScreenBitmap() const { return FScreenBitmap; }
  void SetScreenBitmap(const QImage& AImage) { FScreenBitmap = AImage.copy(); }
  QString Publisher;
  QString Website;
  QColor LabelsColor = Qt::white;

  // "V. " and the running program's version, or "V. " and Version without one.
  virtual QString VersionText() const;
  QString VersionText(const TVersionInfo& AInfo) const;
  // The about box filled as AboutDlg shows it (the caller owns it).
  TBmpAboutForm* CreateAboutForm(QWidget* AParent) const;
  // Shows the about box modally centred on AParent (through ARun when given,
  // which returns the modal result; tests answer it).
  virtual void AboutDlg(QWidget* AParent, const std::function<int(QDialog&)>& ARun = {});

private:
  QImage FScreenBitmap;
};

// The main window's about box: the program's own picture.
class TVomkAppInfo : public TImageApplicationInfo {
public:
  explicit TVomkAppInfo(QObject* AOwner = nullptr);
};

// The picture of the about box, drawn rather than shipped: 342 × 216 pixels.
QImage DefaultAboutPicture();
