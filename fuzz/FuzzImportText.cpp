// libFuzzer target over the parsing behind the logger import: decoding of the
// file, the checks of the text, the separated table, the conversion of block
// logger files, the import of the series from the table, and the reader of
// timestamped logger files.
//
// The first byte chooses the locale and the separators; the rest is the file.
// Besides crashes and sanitizer reports it traps on broken invariants: every
// converted row has the header's number of fields, and every imported point
// has a finite value at a time after the start.
#include "import/BaseLoggerImport.h"
#include "import/ImportDataCore.h"
#include "platform/core/Errors.h"
#include "model/Units.h"
#include "platform/core/TextCodec.h"

#include <QByteArray>
#include <QLocale>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {
const QLocale& FuzzLocale(bool english) {
  static const QLocale german(QLocale::German, QLocale::Germany);
  static const QLocale us(QLocale::English, QLocale::UnitedStates);
  return english ? us : german;
}

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void CheckResults(const TImportResults& R) {
  for (int i = 0; i < ImportSeriesCount; ++i) {
    const TImportSeriesResult& r = R[static_cast<size_t>(i)];
    Check(r.Y.size() == r.X.size());
    Check(i == isTemperature ? r.YR.size() == r.X.size() : r.YR.empty());
    for (size_t k = 0; k < r.X.size(); ++k) {
      Check(r.X[k] > 0 && std::isfinite(r.X[k]) && std::isfinite(r.Y[k]));
      if (i == isTemperature) Check(std::isfinite(r.YR[k]));
    }
  }
}

// Every series from the given columns, the flow with a time filter and the
// power with a value filter, so that both filters run.
TImportSettings Settings(const QLocale& ALocale, TDateTime AStart, int AFirstValueCol) {
  TImportSettings s;
  s.DateCol = 0;
  s.TimeCol = 1;
  s.DateFormat = LocaleDateFormat(ALocale);
  s.Locale = ALocale;
  s.TimeUnit = ctMinute;
  const TConvType units[ImportSeriesCount] = {ctCubicMeterPerSecond, ctKilowatt, ctCelsius, ctKelvin};
  const TConvType targets[ImportSeriesCount] = {ctLiterPerSecond, ctWatt, ctFahrenheit, ctCelsius};
  for (int i = 0; i < ImportSeriesCount; ++i) {
    TImportSeriesChoice& sp = s.Series[static_cast<size_t>(i)];
    sp.Active = true;
    sp.Col = AFirstValueCol + i;
    sp.Col2 = i == isTemperature ? AFirstValueCol + ImportSeriesCount : -1;
    sp.Start = AStart;
    sp.FileUnit = units[i];
    sp.TargetUnit = targets[i];
  }
  s.Series[isFlow].Filter = ifTimeChange;
  s.Series[isFlow].DeltaTime = 0.5;
  s.Series[isPower].Filter = ifDataChange;
  s.Series[isPower].DeltaData = 0.1;
  return s;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitUnits();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  const QLocale& locale = FuzzLocale(mode & 1);
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  const QString text = DecodeTextFile(bytes);

  // The delimited text as the wizard reads it.
  auto lines = std::make_shared<const TTextLines>(text);
  (void)CheckImportText(*lines);
  TSeparatorSettings seps;
  seps.Tab = mode & 2;
  seps.Semicolon = mode & 4;
  seps.Comma = mode & 8;
  seps.Space = mode & 16;
  seps.Other = mode & 32;
  seps.OtherText = QStringLiteral("|");
  seps.Merge = mode & 64;
  TImportTable table;
  table.Assign(lines, 1 + (mode >> 7), seps);
  Check(table.RowCount() >= 0 && table.RowCount() <= lines->Count());
  CheckResults(ImportSeries(table, Settings(locale, 0, 2)));

  // The same bytes as a timestamped logger file: a clear error or rows that
  // agree with each other, never more rows than lines.
  try {
    TMtx m;
    std::vector<int64_t> utc;
    const int rows = TBaseLoggerImport::ImportBytes(bytes, mode & 2, 1 + ((mode >> 2) & 3), 0, 0, 1, {1, 2, 7},
                                                    QStringLiteral("\t;"), &m, &utc);
    Check(rows > 0 && rows <= lines->Count() && m.Rows() == rows && m.Cols() == 4 &&
          static_cast<int>(utc.size()) == rows);
  } catch (const EDwqError&) {
  }

  // The same bytes as a block logger file.
  TBlockConversion c;
  if (!ConvertBlockLines(SplitTextLines(text), locale, c)) return 0;
  Check(!c.Lines.isEmpty() && c.SkippedBlocks >= 0);
  const qsizetype fields = c.Lines[0].count(u'\t') + 1;
  for (const QString& row : c.Lines) Check(row.count(u'\t') + 1 == fields);
  auto converted = std::make_shared<const TTextLines>(c.Lines);
  TSeparatorSettings tabs;
  tabs.Merge = false;
  TImportTable blocks;
  blocks.Assign(converted, 1, tabs);
  TImportTimeNotes notes;
  CheckResults(ImportSeries(blocks, Settings(locale, c.Start, 2), {}, &notes));
  Check(notes.BackwardsLine >= 0 && notes.BackwardsLine <= c.Lines.size());
  return 0;
}
