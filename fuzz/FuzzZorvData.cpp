// libFuzzer target over the reading of depth-profile files.
//
// The first byte chooses the locale (bit 0) and the layout (bit 1: in rows);
// the rest is the file. Besides crashes and sanitizer reports it traps on
// broken invariants: the matrix has a row per location and a column per point
// in time, never more cells than the file allows, and every point in time is a
// finite day number.
#include "import/ZorvDataLoad.h"
#include "platform/core/Errors.h"

#include <QByteArray>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {
void Check(bool ok) {
  if (!ok) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const QLocale german(QLocale::German, QLocale::Germany);
  static const QLocale us(QLocale::English, QLocale::UnitedStates);
  const uint8_t mode = data[0];
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  try {
    const TZorvFileData d = TZorvDataToMtx::Parse(bytes, mode & 2, mode & 1 ? us : german);
    Check(static_cast<size_t>(d.Temperatures.Rows()) == d.Location.size());
    Check(static_cast<size_t>(d.Temperatures.Cols()) == d.TimePoint.size());
    Check(!d.Temperatures.IsEmpty());
    // UTF-16 input is read as UTF-8, which takes at most one and a half times its bytes.
    const qint64 cells = static_cast<qint64>(d.Temperatures.Rows()) * d.Temperatures.Cols();
    Check(cells <= std::max<qint64>(2 * bytes.size(), 1 << 20));
    for (double t : d.TimePoint) Check(std::isfinite(t));
  } catch (const EDwqError&) {
    // A refused file is a result, not a fault.
  }
  return 0;
}
