#include "platform/core/BinStream.h"

#include "platform/core/StringTable.h"
#include "platform/core/SystemErrors.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

static_assert(std::endian::native == std::endian::little,
              "the stream code assumes a little-endian host");

QString StreamReadErrorText() {
  return InterfaceText("Die Daten enden vorzeitig oder sind beschädigt.", "The data end early or are damaged.");
}

QString StreamWriteErrorText(const QString& AWhy) {
  if (AWhy.isEmpty())
    return InterfaceText("Die Daten konnten nicht geschrieben werden.", "The data could not be written.");
  return InterfaceText("Die Daten konnten nicht geschrieben werden: %1", "The data could not be written: %1").arg(AWhy);
}

namespace {
// Large enough that reading a file costs few device calls, small enough to
// add nothing worth counting to the memory of a load.
constexpr qint64 ReadChunk = 64 * 1024;
}  // namespace

BinReader::BinReader(QIODevice* dev) : FDev(dev) {
  FBuffered = FDev && !FDev->isSequential() && (FDev->openMode() & QIODevice::ReadWrite) == QIODevice::ReadOnly;
}

BinReader::~BinReader() {
  // Bytes read ahead go back, so that the device stands where the reader stopped.
  if (FBuffered && FPos != FEnd) FDev->seek(Position());
}

bool BinReader::Refill() {
  const qint64 kept = FEnd - FPos;
  // A short record read from a small buffer gets a buffer of its size.
  const qint64 want = std::clamp<qint64>(kept + FDev->bytesAvailable(), 64, ReadChunk);
  if (FBuf.size() < want) {
    QByteArray bigger(static_cast<qsizetype>(want), Qt::Uninitialized);
    if (kept > 0) std::memcpy(bigger.data(), FPos, static_cast<size_t>(kept));
    FBuf = std::move(bigger);
  } else if (kept > 0 && FPos != FBuf.constData()) {
    std::memmove(FBuf.data(), FPos, static_cast<size_t>(kept));
  }
  const qint64 got = FDev->read(FBuf.data() + kept, FBuf.size() - kept);
  FPos = FBuf.constData();
  FEnd = FPos + kept + std::max<qint64>(got, 0);
  return got > 0;
}

void BinReader::ReadRawSlow(void* buf, qint64 n) {
  if (n < 0 || !FDev) throw EStreamError(StreamReadErrorText());
  if (n == 0) return;
  if (!FBuffered) {
    if (FDev->read(static_cast<char*>(buf), n) != n) throw EStreamError(StreamReadErrorText());
    return;
  }
  // What the buffer holds, then a large read straight from the device or
  // the rest from a refilled buffer.
  auto* dst = static_cast<char*>(buf);
  const qint64 have = FEnd - FPos;
  if (have > 0) std::memcpy(dst, FPos, static_cast<size_t>(have));
  FPos = FEnd;
  dst += have;
  n -= have;
  if (n >= ReadChunk) {
    if (FDev->read(dst, n) != n) throw EStreamError(StreamReadErrorText());
    return;
  }
  while (FEnd - FPos < n)
    if (!Refill()) throw EStreamError(StreamReadErrorText());
  std::memcpy(dst, FPos, static_cast<size_t>(n));
  FPos += n;
}

QByteArray BinReader::Peek(qint64 n) {
  if (!FDev || n <= 0) return {};
  if (!FBuffered) return FDev->peek(n);
  while (FEnd - FPos < n)
    if (!Refill()) break;
  return QByteArray(FPos, static_cast<qsizetype>(std::min<qint64>(n, FEnd - FPos)));
}

QByteArray BinReader::ReadBytes(qint64 n) {
  CheckCount(n, 1);
  QByteArray b;
  b.resize(n);
  ReadRaw(b.data(), n);
  return b;
}

int BinReader::ReadEnum(int maxOrdinal) {
  int v = ReadByte();
  if (v > maxOrdinal) throw EStreamError(StreamReadErrorText());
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
  if (FDev->openMode() & QIODevice::WriteOnly) return FDev->size() - Position();
  if (FSize < 0) FSize = FDev->size();
  return FSize - Position();
}

void BinReader::CheckCount(qint64 count, qint64 elemSize) const {
  if (count < 0) throw EStreamError(StreamReadErrorText());
  qint64 left = BytesLeft();
  if (left >= 0 && elemSize > 0 && count > left / elemSize) throw EStreamError(StreamReadErrorText());
}

bool BinReader::AtEnd() const { return !FDev || (FPos == FEnd && FDev->atEnd()); }

void BinWriter::WriteRaw(const void* buf, qint64 n) {
  if (n == 0) return;
  if (!FDev) throw EStreamError(StreamWriteErrorText());
  // The device's reason (a full disk, the file-size limit) tells the user what to do.
  // The system's reason (errno) is worded in the interface language; a device
  // that leaves none (a buffer) has only its own words.
  errno = 0;
  if (FDev->write(static_cast<const char*>(buf), n) != n) {
    const int reason = errno;
    QString why = reason != 0 ? SystemErrorText(reason) : FDev->errorString();
    if (why == QLatin1String("Unknown error")) why.clear();
    throw EStreamError(StreamWriteErrorText(why));
  }
}

void BinWriter::WriteInt32(int32_t v) { WriteRaw(&v, 4); }
void BinWriter::WriteUInt32(uint32_t v) { WriteRaw(&v, 4); }
void BinWriter::WriteInt16(int16_t v) { WriteRaw(&v, 2); }
void BinWriter::WriteUInt16(uint16_t v) { WriteRaw(&v, 2); }
void BinWriter::WriteDouble(double v) { WriteRaw(&v, 8); }
void BinWriter::WriteDoubles(const double* src, qint64 count) { WriteRaw(src, count * 8); }
