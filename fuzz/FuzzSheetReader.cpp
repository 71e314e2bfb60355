// libFuzzer target: the readers of the data import on TAB-delimited text (read
// as it streams) and on .xlsx (a zip of XML parts). Input that starts like a
// zip is read as .xlsx, anything else as text. .xls files are read by a child program and are not fuzzed here.
// Every input must end in cells or in the reader's own error; a crash, a
// sanitizer report, a hang or a huge allocation is a finding.
#include "model/ModelStrings.h"
#include "model/SheetReader.h"
#include "platform/core/Errors.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {
QTemporaryDir* Folder = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  RegisterModelStrings();
  Folder = new QTemporaryDir();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const bool zip = size >= 2 && data[0] == 'P' && data[1] == 'K';
  const QString fileName = Folder->filePath(zip ? QStringLiteral("input.xlsx") : QStringLiteral("input.txt"));
  {
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) __builtin_trap();
    f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
  }
  try {
    // The rows of numbers as the import takes them, with one to three columns.
    const int columns = 1 + static_cast<int>(size % 3);
    const TNumberColumns values = ReadNumberColumns(fileName, columns);
    if (values.size() != static_cast<size_t>(columns)) __builtin_trap();
    for (const std::vector<double>& c : values)
      if (c.size() != values[0].size()) __builtin_trap();  // every column has a value for every row
    if (!zip && values[0].size() > size) __builtin_trap();  // a text has no more rows than bytes
    if (zip) {
      const TCellGrid grid = LoadCellGrid(fileName);
      double v;
      for (const TGridRow& row : grid)
        for (size_t c = 0; c < row.size(); ++c) CellToFloat(row, c, v);
    }
  } catch (const EDwqError&) {
    // a damaged file, reported as such
  }
  return 0;
}
