#pragma once
// Report page objects: blocks of a printed page laid out in 0.1 mm on any canvas
// (printer, preview, recording canvas). The caller sets the texts and the
// rectangle before each Draw; the blocks never look at the project. Every text
// is drawn as plain text, whole and inside its cell: one too wide for it is set
// smaller or on a second line.
#include "model/Streamft.h"
#include "platform/core/Canvas.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <array>

class TUserField;

class TAbstractHeader {
public:
  TAbstractHeader();
  virtual ~TAbstractHeader() = default;
  TAbstractHeader(const TAbstractHeader&) = delete;
  TAbstractHeader& operator=(const TAbstractHeader&) = delete;

  // Draws the block in its rectangle and returns the height it used.
  virtual int Draw(TCanvas* ACanvas);

  bool Visible = true;
  int Top = 0;
  int Height = 250;
  int Left = 0;
  int Width = 1800;
  TStreamFont DefaultFont;
  int tx = 15;  // text inset from a column's left edge
  int ty = 10;  // text inset from a row's upper edge

protected:
  // The row grid of the text headers: n rows, three text columns.
  int RowY(int k, int n) const { return Top + (k * Height) / n; }
  int ColX0() const { return Left + tx; }
  int ColX1() const { return Left + tx + Width / 3; }
  int ColX2() const { return Left + tx + (2 * Width) / 3; }
  // Selects DefaultFont and centres the text vertically in rows of Height div n.
  void SelectFontForRows(TCanvas* ACanvas, int n);
  // Writes AText into the cell of row `row` (of n) that begins at text column
  // `col` (0 to 2) and spans `span` columns; a text too wide for that cell
  // is set smaller, or on two lines where the row is high enough for them.
  void CellOut(TCanvas* ACanvas, int row, int n, int col, int span, const QString& AText);
  static void SetLinePen(TCanvas* ACanvas);
  static void HLine(TCanvas* ACanvas, int x1, int x2, int y);
  static void VLine(TCanvas* ACanvas, int x, int y1, int y2);
  // A row of user fields (in the order given, null entries skipped): each
  // visible field draws Caption + ": " + its text at its default position, or at
  // its own; separators between them from y1 to y2. Returns how many were visible.
  struct TUserFieldText {
    const TUserField* Field;
    QString Text;
  };
  int DrawUserFieldRow(TCanvas* ACanvas, const TUserFieldText* fields, int count, int y1, int y2);
  static int VisibleCount(const TUserFieldText* fields, int count);
};

// A picture rectangle of Source's aspect ratio, as large as fits into Target,
// centred in it; the empty rectangle when either has no width or height.
TRect FitRectKeepAspect(const TRect& Target, const TRect& Source);

enum THeaderLayout { hlTavron, hlQuenlark };

// The title block: company lines and logo on the left, title, enclosure and the
// project rows on the right.
class TPageHeader : public TAbstractHeader {
public:
  TPageHeader();
  int Draw(TCanvas* ACanvas) override;
  virtual void DrawTitleBlock(TCanvas* ACanvas);

  QString Client;
  QString ProjectNo;
  QString Project;
  QString Title;
  TStreamFont TitleFont;
  THeaderLayout Layout = hlTavron;
  QString LblClient, LblProjectNo, LblProject;
  QStringList CompanyName;
  bool UseLogo = false;
  bool SmallLogo = true;
  QImage Logo;
  QString Enclosure;
  QString PageText;

  const QString& LogoFilename() const { return FLogoFilename; }
  // Loads the logo from the file; an unreadable file leaves the logo empty.
  void SetLogoFilename(const QString& Value);

private:
  void LoadLabels();
  QString FLogoFilename;
};

// Header of the measured-data pages.
class TDataHeader : public TAbstractHeader {
public:
  TDataHeader();
  int Draw(TCanvas* ACanvas) override;
  // The user fields the header draws, in their order.
  static std::array<TUserField*, 3> UserFields();

  QString Location, PerformedBy, DistancePW, WellName, Date, PumpwellName, StaticWaterlevel, Testname,
      LengthMapStr, LengthStr, Discharge, UserStrTest, UserStrDischarge, UserStrWaterlevel, TimeFrame, HeatPeriod,
      HearPower;
};

// Header of an analysis page.
class TAnalysisHeader : public TAbstractHeader {
public:
  TAnalysisHeader();
  int Draw(TCanvas* ACanvas) override;
  // The user fields the header draws, in their order.
  static std::array<TUserField*, 3> UserFields();

  QString Testname, AnalysisCreatedBy, Date, AnalysisDate, Location, PumpwellName, LengthMapStr, DistancePW,
      AnalysisName, PerformedBy, LengthStr, Thickness, Discharge, UserStrDischarge, UserStrTest, UserStrAnalysis,
      PowerAverage, Fluid, TimeFrame;
};

// Header of the analysis summary.
class TAnalysisSumHeader : public TAnalysisHeader {
public:
  int Draw(TCanvas* ACanvas) override;
};

// One-row header above the site plan.
class TMapHeader : public TAbstractHeader {
public:
  TMapHeader();
  int Draw(TCanvas* ACanvas) override;

  QString Scale, Location, LengthMapStr, Y1, X1;
  bool DrawLocationOnly = false;
};
