#pragma once
// Damaged records: a record cut short at every byte and with every value
// corrupted must end in a clean EDwqError (or, for a corrupted value that is
// no count, a record that loads); never a crash, a hang, a foreign exception
// or a huge allocation.
#include "platform/core/BinStream.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

// A buffer that remembers where each primitive value was written.
class TFieldRecorder : public QBuffer {
public:
  struct TField {
    qint64 Pos, Size;
  };
  std::vector<TField> Fields;

protected:
  qint64 writeData(const char* data, qint64 len) override {
    Fields.push_back({pos(), len});
    return QBuffer::writeData(data, len);
  }
};

enum class TOutcome { Loaded, Refused, Foreign };

// Writes a record with write, then loads it whole, cut short at every byte and
// with every value corrupted; returns how many corruptions were refused.
inline int CheckDamagedRecords(const std::function<void(BinWriter&)>& write,
                        const std::function<TOutcome(const QByteArray&, QString*)>& tryLoad) {
  TFieldRecorder rec;
  rec.open(QIODevice::WriteOnly);
  BinWriter w(&rec);
  write(w);
  const QByteArray bytes = rec.data();
  QString why;
  EXPECT_EQ(tryLoad(bytes, &why), TOutcome::Loaded) << why.toStdString();

  for (qsizetype n = 0; n < bytes.size(); ++n)
    EXPECT_EQ(tryLoad(bytes.left(n), &why), TOutcome::Refused) << "cut at " << n << " " << why.toStdString();

  // Every four-byte value as an absurd and as a negative count, every byte as
  // an enumeration value no type has, every double as NaN or huge. A count must
  // be refused; a value that is no count may load.
  static const char absurd[] = "\xFF\xFF\xFF\x7F", negative[] = "\xFF\xFF\xFF\xFF", least[] = "\x00\x00\x00\x80";
  static const char nan[] = "\x00\x00\x00\x00\x00\x00\xF8\x7F", huge[] = "\x00\x00\x00\x00\x00\x00\xE0\xFF";
  int refused = 0;
  for (size_t k = 0; k < rec.Fields.size(); ++k) {
    const TFieldRecorder::TField& f = rec.Fields[k];
    // A text's count is followed by its characters.
    int32_t value = 0;
    if (f.Size == 4) std::memcpy(&value, bytes.constData() + f.Pos, 4);
    const bool textCount = f.Size == 4 && value > 0 && k + 1 < rec.Fields.size() &&
                           rec.Fields[k + 1].Size == qint64(value) * 2;
    std::vector<const char*> patterns;
    if (f.Size == 4) patterns = {absurd, negative, least};
    if (f.Size == 1) patterns = {"\xFF"};
    if (f.Size == 8) patterns = {nan, huge};
    for (const char* p : patterns) {
      QByteArray bad = bytes;
      std::memcpy(bad.data() + f.Pos, p, static_cast<size_t>(f.Size));
      const TOutcome r = tryLoad(bad, &why);
      EXPECT_NE(r, TOutcome::Foreign) << "at " << f.Pos << " " << why.toStdString();
      if (textCount) {
        EXPECT_EQ(r, TOutcome::Refused) << "text count at " << f.Pos;
      }
      if (r == TOutcome::Refused) ++refused;
    }
  }
  return refused;
}
