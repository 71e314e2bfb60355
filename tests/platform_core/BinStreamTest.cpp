#include "platform/core/BinStream.h"
#include "platform/core/TextCodec.h"
#include "support/TestUtil.h"

#include <QFile>
#include <QTemporaryFile>
#include <gtest/gtest.h>
#include <vector>

TEST(BinStream, LittleEndianScalars) {
  QBuffer buf;
  buf.open(QIODevice::WriteOnly);
  BinWriter w(&buf);
  w.WriteInt32(-2);
  w.WriteBool(true);
  w.WriteDouble(1.0);
  w.WriteUInt16(0x1234);
  EXPECT_EQ(Hex(buf.data()), "FE FF FF FF 01 00 00 00 00 00 00 F0 3F 34 12");
  buf.close();
  buf.open(QIODevice::ReadOnly);
  BinReader r(&buf);
  EXPECT_EQ(r.ReadInt32(), -2);
  EXPECT_TRUE(r.ReadBool());
  EXPECT_EQ(r.ReadDouble(), 1.0);
  EXPECT_EQ(r.ReadUInt16(), 0x1234);
  EXPECT_THROW(r.ReadByte(), EStreamError);
}

TEST(BinStream, CountsAreCheckedAgainstBytesLeft) {
  QByteArray data(16, '\0');
  QBuffer buf(&data);
  buf.open(QIODevice::ReadOnly);
  BinReader r(&buf);
  EXPECT_NO_THROW(r.CheckCount(2, 8));
  EXPECT_THROW(r.CheckCount(3, 8), EStreamError);
  EXPECT_THROW(r.CheckCount(-1, 1), EStreamError);
  EXPECT_THROW(r.CheckCount(0x7fffffff, 8), EStreamError);
  EXPECT_THROW(r.ReadEnum(-1), EStreamError);  // byte 0 above a max of -1
}

// A file is read in chunks: values that straddle a chunk's end, a large block,
// a peek and the device's position once the reader is gone all come out as if
// every byte had been read from the device one value at a time.
TEST(BinStream, ReadingInChunksKeepsValuesAndPosition) {
  QByteArray data;
  {
    QBuffer out(&data);
    out.open(QIODevice::WriteOnly);
    BinWriter w(&out);
    w.WriteByte(7);  // every later double stands across 8-byte boundaries
    for (int i = 0; i < 20000; ++i) w.WriteDouble(i + 0.5);
    std::vector<double> block(30000);
    for (size_t i = 0; i < block.size(); ++i) block[i] = -double(i);
    w.WriteDoubles(block.data(), qint64(block.size()));
    w.WriteInt32(0x424D);
    w.WriteInt32(99);
  }
  QTemporaryFile f;
  ASSERT_TRUE(f.open());
  f.write(data);
  f.close();
  QFile in(f.fileName());
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  {
    BinReader r(&in);
    EXPECT_EQ(r.ReadByte(), 7);
    for (int i = 0; i < 20000; ++i) ASSERT_EQ(r.ReadDouble(), i + 0.5) << i;
    std::vector<double> block(30000);
    r.ReadDoubles(block.data(), qint64(block.size()));
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(block[29999], -29999.0);
    EXPECT_EQ(r.Position(), data.size() - 8);
    EXPECT_EQ(r.BytesLeft(), 8);
    EXPECT_EQ(r.Peek(2), QByteArray("\x4D\x42", 2));
    EXPECT_EQ(r.ReadInt32(), 0x424D);
    EXPECT_FALSE(r.AtEnd());
  }
  // The bytes read ahead went back to the device.
  EXPECT_EQ(in.pos(), data.size() - 4);
  BinReader again(&in);
  EXPECT_EQ(again.ReadInt32(), 99);
  EXPECT_TRUE(again.AtEnd());
  EXPECT_THROW(again.ReadDouble(), EStreamError);
}

// A write that fails says so in the interface language, with the system's
// reason (a full device) where there is one.
TEST(BinStream, AFailedWriteIsSaidInTheInterfaceLanguage) {
  QFile full(QStringLiteral("/dev/full"));
  if (!full.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) GTEST_SKIP() << "no /dev/full";
  struct TCase {
    int Language;
    bool Device;
    const char* Message;
  };
  const TCase cases[] = {
      {LanguageGerman, true, "Die Daten konnten nicht geschrieben werden: Kein Platz auf dem Gerät"},
      {LanguageEnglish, true, "The data could not be written: No space left on device"},
      {LanguageGerman, false, "Die Daten konnten nicht geschrieben werden."},
  };
  for (const TCase& c : cases) {
    TLanguageGuard lg(c.Language);
    BinWriter w(c.Device ? &full : nullptr);
    try {
      w.WriteInt32(1);
      ADD_FAILURE() << c.Message << ": nothing thrown";
    } catch (const EStreamError& e) {
      EXPECT_EQ(e.Message(), QString::fromUtf8(c.Message));
    }
  }
}

TEST(TextCodec, Cp1252AndUtf8Detection) {
  QByteArray cp("\x80 \xe4\xf6\xfc\xdf \x9c", 8);
  EXPECT_EQ(Cp1252ToString(cp), QString::fromUtf8("€ äöüß œ"));
  EXPECT_EQ(StringToCp1252(QString::fromUtf8("€ äöüß œ")), cp);
  EXPECT_EQ(DecodeTextFile(cp), QString::fromUtf8("€ äöüß œ"));
  EXPECT_EQ(DecodeTextFile(QByteArray("\xEF\xBB\xBF\xC3\xA4")), QString::fromUtf8("ä"));
  EXPECT_EQ(DecodeTextFile(QByteArray("\xC3\xA4")), QString::fromUtf8("ä"));
}
