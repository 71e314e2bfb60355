#include "platform/core/BinStream.h"

#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little,
              "the stream code assumes a little-endian host");

void BinReader::ReadRaw(void* buf, qint64 n) {
  if (n < 0 || !FDev) throw EStreamError(SReadError);
  if (n == 0) return;
  qint64 got = FDev->read(static_cast<char*>(buf), n);
  if (got != n) throw EStreamError(SReadError);
}

QByteArray BinReader::ReadBytes(qint64 n) {
  CheckCount(n, 1);
  QByteArray b;
  b.resize(n);
  ReadRaw(b.data(), n);
  return b;
}

uint8_t BinReader::ReadByte() {
  uint8_t v;
  ReadRaw(&v, 1);
  return v;
}

int32_t BinReader::ReadInt32() {
  int32_t v;
  ReadRaw(&v, 4);
  return v;
}

uint32_t BinReader::ReadUInt32() {
  uint32_t v;
  ReadRaw(&v, 4);
  return v;
}

int16_t BinReader::ReadInt16() {
  int16_t v;
  ReadRaw(&v, 2);
  return v;
}

uint16_t BinReader::ReadUInt16() {
  uint16_t v;
  ReadRaw(&v, 2);
  return v;
}

double BinReader::ReadDouble() {
  double v;
  ReadRaw(&v, 8);
  return v;
}

int BinReader::ReadEnum(int maxOrdinal) {
  int v = ReadByte();
  if (v > maxOrdinal) throw EStreamError(SReadError);
  return v;
}

void BinReader::ReadDoubles(double* dst, qint64 count) {
  CheckCount(count, 8);
  ReadRaw(dst, count * 8);
}

qint64 BinReader::BytesLeft() const {
  if (!FDev || FDev->isSequential()) return -1;
  // A device opened for reading only cannot grow while it is read: its size
  // is asked once (for a file that is a system call, and records of many
  // small items check their counts often).
  if (FDev->openMode() & QIODevice::WriteOnly) return FDev->size() - FDev->pos();
  if (FSize < 0) FSize = FDev->size();
  return FSize - FDev->pos();
}

void BinReader::CheckCount(qint64 count, qint64 elemSize) const {
  if (count < 0) throw EStreamError(SReadError);
  qint64 left = BytesLeft();
  if (left >= 0 && elemSize > 0 && count > left / elemSize) throw EStreamError(SReadError);
}

bool BinReader::AtEnd() const { return !FDev || FDev->atEnd(); }

void BinWriter::WriteRaw(const void* buf, qint64 n) {
  if (n == 0) return;
  if (!FDev || FDev->write(static_cast<const char*>(buf), n) != n) throw EStreamError(SWriteError);
}

void BinWriter::WriteInt32(int32_t v) { WriteRaw(&v, 4); }
void BinWriter::WriteUInt32(uint32_t v) { WriteRaw(&v, 4); }
void BinWriter::WriteInt16(int16_t v) { WriteRaw(&v, 2); }
void BinWriter::WriteUInt16(uint16_t v) { WriteRaw(&v, 2); }
void BinWriter::WriteDouble(double v) { WriteRaw(&v, 8); }
void BinWriter::WriteDoubles(const double* src, qint64 count) { WriteRaw(src, count * 8); }
