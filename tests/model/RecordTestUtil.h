#pragma once
// Writing and reading records in memory for the record tests.
#include "model/StreamClasses.h"

#include <QBuffer>
#include <QByteArray>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// The bytes that f writes.
inline QByteArray RecordBytes(const std::function<void(BinWriter&)>& f) {
  QBuffer b;
  b.open(QIODevice::WriteOnly);
  BinWriter w(&b);
  f(w);
  return b.data();
}

// The object record of o.
inline QByteArray StoreObject(TObject* o) {
  return RecordBytes([&](BinWriter& w) { WriteStreamObject(o, w); });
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
