// libFuzzer target over the column mapping file ("dwq_columns.cos") of the
// logger and remote imports.
//
// The whole input is the file. Besides crashes, sanitizer reports and hangs it
// traps on broken invariants: after reading, the list holds a valid mapping of
// the eight entries (the file's, or the defaults when the file is refused), and
// a mapping that was read is written and read back to the same columns and
// units.
#include "import/BaseLoggerImport.h"
#include "platform/core/BinStream.h"
#include "platform/core/Errors.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

namespace {
void Check(bool ok) {
  if (!ok) __builtin_trap();
}

QString* FileName = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static QTemporaryDir dir;
  FileName = new QString(dir.filePath(QStringLiteral("dwq_columns.cos")));
  RegisterLoggerImportClasses();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    QFile f(*FileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
  }
  TColumnList list;
  bool read = true;
  try {
    LoadColumnMappingFile(*FileName, list);
  } catch (const EDwqError&) {
    read = false;
  }
  Check(list.Count() == ColumnMappingCount);
  Check(IsValidColumnList(list));
  if (!read) return 0;

  QByteArray bytes;
  {
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    BinWriter w(&out);
    list.WriteData(w);
  }
  TColumnList back;
  QBuffer in(&bytes);
  in.open(QIODevice::ReadOnly);
  BinReader r(&in);
  back.ReadData(r);
  Check(back.Count() == ColumnMappingCount);
  for (int i = 0; i < ColumnMappingCount; ++i) {
    Check(back.Item(i)->Column() == list.Item(i)->Column());
    Check(ColumnUnit(back, i) == ColumnUnit(list, i));
  }
  return 0;
}
