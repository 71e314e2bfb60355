#pragma once
// Table blocks of the report pages: the paged table of measured values, the
// table of fitted results, and the column tables of wells and of the analysis
// summary. Like the headers they draw in 0.1 mm and keep no project reference;
// the matrices belong to the caller and are never changed by drawing.
#include "graphics/ReportHeader.h"
#include "platform/core/Matrix.h"

#include <QStringList>
#include <vector>

// Measured values, rows spread over up to DataColumns side-by-side blocks.
class TDataTable : public TAbstractHeader {
public:
  TDataTable();
  // Draws the rows RangeStart ... RangeEnd; returns 0 (callers page with GetRows).
  int Draw(TCanvas* ACanvas) override;
  // Selects DefaultFont; 40, with ty centring "X" in it.
  virtual int GetRowHeight(TCanvas* ACanvas);
  // Rows of one block that fit into Height; at least 1, so that paging always
  // advances.
  virtual int GetRows(TCanvas* ACanvas);

  int RangeStart = 0;
  int RangeEnd = 0;
  QStringList Data;
  QStringList Header;
  const TMtx* DataMtx = nullptr;
  int DataColumns = 1;
};

// Fitted results: labels, captions over HeaderRows lines and values in
// scientific form.
class TResultsTable : public TAbstractHeader {
public:
  TResultsTable();
  // Returns the height used.
  int Draw(TCanvas* ACanvas) override;
  virtual int GetRowHeight(TCanvas* ACanvas);

  QStringList Data;
  QStringList Header;
  int HeaderRows = 2;
  const TMtx* DataMtx = nullptr;
  QString MethodDescription;
  bool LastColIsDistance = false;
  bool LastRowIsAverage = false;
  bool AutosizeColWidth = false;
};

// Columns of texts; entry r of a column is the text of row r.
class TWellsTable : public TAbstractHeader {
public:
  TWellsTable();
  int Draw(TCanvas* ACanvas) override;
  virtual int GetRowHeight(TCanvas* ACanvas);

  int HeaderRows = 1;
  int RangeEnd = 0;
  int RangeStart = 0;
  bool FirstColNumbers = true;
  std::vector<QStringList> ColStrings;
};

// The analysis summary: text columns followed by value columns (the last
// DataMtx-column-count columns of ColStrings, whose entry 0 is the caption).
class TAnalysisSumTable : public TWellsTable {
public:
  int Draw(TCanvas* ACanvas) override;
  int GetRowHeight(TCanvas* ACanvas) override;

  const TMtx* DataMtx = nullptr;
  int DateCol = -1;
};
