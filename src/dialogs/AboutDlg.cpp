/*
 * Builds the about box: a borderless dialog whose picture label fills it and whose three
 * plain-text labels sit stacked at the bottom edge, with the version on top, then the publisher,
 * then the web line. TImageApplicationInfo fills such a form from its picture, texts and label
 * colour, gives it the picture's size when the picture has one, and shows it centred on the
 * parent's window. TVomkAppInfo supplies the fallback version and the picture drawn by
 * DefaultAboutPicture. A press anywhere accepts the dialog, because the picture and the labels let
 * mouse events through to the form.
 */
#include "dialogs/AboutDlg.h"

#include "dialogs/ApplicationVersionHelper.h"

#include <QFont>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QResizeEvent>

#include <memory>

namespace {
// The form keeps this size unless CreateAboutForm gives it the size of a non-empty picture; the
// default picture is drawn at the same size.
constexpr int kDesignWidth = 342;
constexpr int kDesignHeight = 216;
constexpr int kEdge = 8;

// One font serves both for the labels and for measuring their line height in PlaceLabels, so the
// rows fit the text shown.
QFont LabelFont() {
  QFont f(QStringLiteral("Segoe UI"));
  f.setPointSize(8);
  return f;
}
}  // namespace

TBmpAboutForm::TBmpAboutForm(QWidget* parent) : QDialog(parent) {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setFixedSize(kDesignWidth, kDesignHeight);
  Image1 = new QLabel(this);
  Image1->setScaledContents(false);
  Image1->setGeometry(rect());
  LblVersion = new QLabel(this);
  Label1 = new QLabel(this);
  Label3 = new QLabel(this);
  LblVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  for (QLabel* l : {LblVersion, Label1, Label3}) {
    l->setFont(LabelFont());
    l->setAttribute(Qt::WA_TranslucentBackground);
    l->setTextFormat(Qt::PlainText);  // the texts are never markup
    // Clicks go through to the form, which closes.
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  Image1->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Must come after all four labels exist, since PlaceLabels sets the geometry of each; a hidden
  // widget is not sent its resize event yet, so the labels are placed here directly.
  PlaceLabels();
}

void TBmpAboutForm::mousePressEvent(QMouseEvent* e) {
  e->accept();
  accept();
}

void TBmpAboutForm::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  // Keeps the picture and the labels following the size, as when CreateAboutForm fixes the form to
  // the picture's size.
  PlaceLabels();
}

void TBmpAboutForm::PlaceLabels() {
  Image1->setGeometry(rect());
  // Rows are stacked upwards from the bottom margin: if the font is 13 px high, lh is 15, so on a
  // 216 px form Label3 starts at 193, Label1 at 178 and LblVersion at 163, each 326 px wide.
  const int lh = QFontMetrics(LabelFont()).height() + 2;
  const int w = width() - 2 * kEdge;
  Label1->setGeometry(kEdge, height() - kEdge - 2 * lh, w, lh);
  Label3->setGeometry(kEdge, height() - kEdge - lh, w, lh);
  LblVersion->setGeometry(kEdge, height() - kEdge - 3 * lh, w, lh);
}

TImageApplicationInfo::TImageApplicationInfo(QObject* AOwner) : TApplicationInfo(AOwner) {
  Publisher = QStringLiteral("Quenlark GmbH");
  Website = QStringLiteral("www.quenlark.example · support@quenlark.example");
}

QString TImageApplicationInfo::VersionText(const TVersionInfo& AInfo) const {
  if (AInfo.Valid()) return QStringLiteral("V. ") + TVersionInfo::VersionToString(AInfo.FileVersion());
  // Without valid version information the plain Version string is used, e.g. "2.0" gives "V. 2.0".
  return QStringLiteral("V. %1").arg(Version);
}

QString TImageApplicationInfo::VersionText() const { return VersionText(ApplicationVersionInfo()); }

TBmpAboutForm* TImageApplicationInfo::CreateAboutForm(QWidget* AParent) const {
  auto* f = new TBmpAboutForm(AParent);
  f->Image1->setPixmap(QPixmap::fromImage(FScreenBitmap));
  // A picture that is null or zero in either size leaves the design size in place.
  if (FScreenBitmap.width() > 0 && FScreenBitmap.height() > 0) f->setFixedSize(FScreenBitmap.size());
  f->Label1->setText(Publisher);
  f->Label3->setText(Website);
  f->LblVersion->setText(VersionText());
  for (QLabel* l : {f->Label1, f->Label3, f->LblVersion}) {
    QPalette p = l->palette();
    // WindowText is the palette role a QLabel draws its text in.
    p.setColor(QPalette::WindowText, LabelsColor);
    l->setPalette(p);
  }
  return f;
}

void TImageApplicationInfo::AboutDlg(QWidget* AParent, const std::function<int(QDialog&)>& ARun) {
  // The form is owned here and deleted when the modal run ends; the result of ARun is not used.
  std::unique_ptr<TBmpAboutForm> f(CreateAboutForm(AParent));
  if (AParent) {
    const QRect pr = AParent->window()->frameGeometry();
    // Centred on the parent's top-level frame: a frame centred at (500, 400) puts a 342 × 216 form
    // at (329, 292).
    f->move(pr.center() - QPoint(f->width() / 2, f->height() / 2));
  }
  if (ARun)
    ARun(*f);
  else
    f->exec();
}

TVomkAppInfo::TVomkAppInfo(QObject* AOwner) : TImageApplicationInfo(AOwner) {
  Version = QStringLiteral("2.0");
  SetScreenBitmap(DefaultAboutPicture());
}

QImage DefaultAboutPicture() {
  // Drawn at the design size, so the about box opens at that size.
  QImage img(kDesignWidth, kDesignHeight, QImage::Format_RGB32);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, kDesignWidth, kDesignHeight);
  g.setColorAt(0, QColor(0x12, 0x3a, 0x5c));
  g.setColorAt(1, QColor(0x8a, 0x2b, 0x12));
  p.fillRect(img.rect(), g);
  // A borehole with its U-tube, warm below.
  p.setPen(QPen(QColor(255, 255, 255, 70), 2));
  p.drawLine(300, 16, 300, 122);
  p.drawLine(320, 16, 320, 122);
  // Angles count in sixteenths of a degree: the half-ellipse from 180° through 180° is the lower
  // half of the 20 × 28 box, and its ends at height 122 join the two vertical lines at x 300 and
  // 320.
  p.drawArc(300, 108, 20, 28, 180 * 16, 180 * 16);
  QFont title(QStringLiteral("Liberation Sans"));
  title.setPixelSize(32);
  title.setBold(true);
  p.setFont(title);
  p.setPen(Qt::white);
  p.drawText(QRect(16, 30, 260, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quenlark DWQ"));
  QFont sub(QStringLiteral("Liberation Sans"));
  sub.setPixelSize(13);
  p.setFont(sub);
  p.setPen(QColor(255, 255, 255, 210));
  p.drawText(QRect(18, 82, 260, 40), Qt::AlignLeft | Qt::TextWordWrap,
             QStringLiteral("Thermal Response Test"));
  return img;
}
