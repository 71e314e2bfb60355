#pragma once
// Little-endian binary reader and writer over a QIODevice. Every read that
// cannot deliver the requested bytes raises EStreamError; counts and sizes read
// from a file are checked against the bytes left before anything is allocated.
#include "platform/core/Errors.h"

#include <QByteArray>
#include <QIODevice>
#include <cstdint>
#include <vector>

class BinReader {
public:
  explicit BinReader(QIODevice* dev) : FDev(dev) {}
  QIODevice* Device() const { return FDev; }

  void ReadRaw(void* buf, qint64 n);
  QByteArray ReadBytes(qint64 n);
  uint8_t ReadByte();
  bool ReadBool() { return ReadByte() != 0; }
  int32_t ReadInt32();
  uint32_t ReadUInt32();
  int16_t ReadInt16();
  uint16_t ReadUInt16();
  double ReadDouble();
  // Reads an enumeration byte and refuses ordinals above maxOrdinal.
  int ReadEnum(int maxOrdinal);
  // Reads `count` doubles at once.
  void ReadDoubles(double* dst, qint64 count);

  // Bytes that remain in the stream; -1 when the device cannot tell.
  qint64 BytesLeft() const;
  // Throws EStreamError when count is negative or count*elemSize exceeds the
  // bytes left (when the device can tell).
  void CheckCount(qint64 count, qint64 elemSize) const;
  qint64 Position() const { return FDev ? FDev->pos() : 0; }
  bool AtEnd() const;

private:
  QIODevice* FDev;
  mutable qint64 FSize = -1;  // size of a read-only device, once known
};

class BinWriter {
public:
  explicit BinWriter(QIODevice* dev) : FDev(dev) {}
  QIODevice* Device() const { return FDev; }

  void WriteRaw(const void* buf, qint64 n);
  void WriteBytes(const QByteArray& b) { WriteRaw(b.constData(), b.size()); }
  void WriteByte(uint8_t v) { WriteRaw(&v, 1); }
  void WriteBool(bool v) { WriteByte(v ? 1 : 0); }
  void WriteEnum(int ordinal) { WriteByte(static_cast<uint8_t>(ordinal)); }
  void WriteInt32(int32_t v);
  void WriteUInt32(uint32_t v);
  void WriteInt16(int16_t v);
  void WriteUInt16(uint16_t v);
  void WriteDouble(double v);
  void WriteDoubles(const double* src, qint64 count);

private:
  QIODevice* FDev;
};
