#pragma once
// Little-endian binary reader and writer over a QIODevice. Every read that
// cannot deliver the requested bytes raises EStreamError; counts and sizes read
// from a file are checked against the bytes left before anything is allocated.
#include "platform/core/Errors.h"

#include <QByteArray>
#include <QIODevice>
#include <cstdint>
#include <cstring>
#include <vector>

// The reason of a read that a stream cannot deliver, or of a count or value
// that does not fit the bytes left: the data end early or are damaged, in the
// interface language.
QString StreamReadErrorText();
// A write that a stream cannot make, in the interface language, with the
// reason AWhy where one is known.
QString StreamWriteErrorText(const QString& AWhy = QString());

class BinReader {
public:
  // A device opened for reading only that is not sequential (a file, a
  // read-only buffer) is read in chunks; when the reader goes, the device is
  // set back to the first byte not consumed.
  explicit BinReader(QIODevice* dev);
  ~BinReader();
  BinReader(const BinReader&) = delete;
  BinReader& operator=(const BinReader&) = delete;
  QIODevice* Device() const { return FDev; }

  void ReadRaw(void* buf, qint64 n) {
    if (n > 0 && n <= FEnd - FPos) {
      std::memcpy(buf, FPos, static_cast<size_t>(n));
      FPos += n;
    } else {
      ReadRawSlow(buf, n);
    }
  }
  QByteArray ReadBytes(qint64 n);
  // The next n bytes (fewer at the end) without consuming them.
  QByteArray Peek(qint64 n);
  uint8_t ReadByte() { return Read<uint8_t>(); }
  bool ReadBool() { return ReadByte() != 0; }
  int32_t ReadInt32() { return Read<int32_t>(); }
  uint32_t ReadUInt32() { return Read<uint32_t>(); }
  int16_t ReadInt16() { return Read<int16_t>(); }
  uint16_t ReadUInt16() { return Read<uint16_t>(); }
  double ReadDouble() { return Read<double>(); }
  // Reads an enumeration byte and refuses ordinals above maxOrdinal.
  int ReadEnum(int maxOrdinal);
  // Reads `count` doubles at once.
  void ReadDoubles(double* dst, qint64 count);

  // Bytes that remain in the stream; -1 when the device cannot tell.
  qint64 BytesLeft() const;
  // Throws EStreamError when count is negative or count*elemSize exceeds the
  // bytes left (when the device can tell).
  void CheckCount(qint64 count, qint64 elemSize) const;
  qint64 Position() const { return FDev ? FDev->pos() - (FEnd - FPos) : 0; }
  bool AtEnd() const;

private:
  template <class T>
  T Read() {
    T v;
    ReadRaw(&v, sizeof v);
    return v;
  }
  void ReadRawSlow(void* buf, qint64 n);
  // Reads more of the device behind the bytes not yet consumed; false at its end.
  bool Refill();

  QIODevice* FDev;
  mutable qint64 FSize = -1;  // size of a read-only device, once known
  bool FBuffered = false;
  QByteArray FBuf;
  const char* FPos = nullptr;  // next unread byte of FBuf
  const char* FEnd = nullptr;  // end of the bytes read into FBuf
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
