#pragma once
// Writing and reading records in memory for the record tests.
#include "model/StreamClasses.h"
#include "support/DamagedRecords.h"
#include "support/TestUtil.h"

#include <QBuffer>
#include <QByteArray>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

// The object record of o.
inline QByteArray StoreObject(TObject* o) {
  return WrittenBytes([&](BinWriter& w) { WriteStreamObject(o, w); });
}

// Reads one object record, which must use up all the bytes.
inline std::unique_ptr<TObject> LoadObject(const QByteArray& data) {
  QBuffer b;
  b.setData(data);
  b.open(QIODevice::ReadOnly);
  BinReader r(&b);
  std::unique_ptr<TObject> o = ReadStreamObject(r);
  EXPECT_TRUE(r.AtEnd());
  return o;
}
