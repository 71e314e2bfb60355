#include "platform/core/BinStream.h"
#include "platform/core/TextCodec.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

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

TEST(TextCodec, Cp1252AndUtf8Detection) {
  QByteArray cp("\x80 \xe4\xf6\xfc\xdf \x9c", 8);
  EXPECT_EQ(Cp1252ToString(cp), QString::fromUtf8("€ äöüß œ"));
  EXPECT_EQ(StringToCp1252(QString::fromUtf8("€ äöüß œ")), cp);
  EXPECT_EQ(DecodeTextFile(cp), QString::fromUtf8("€ äöüß œ"));
  EXPECT_EQ(DecodeTextFile(QByteArray("\xEF\xBB\xBF\xC3\xA4")), QString::fromUtf8("ä"));
  EXPECT_EQ(DecodeTextFile(QByteArray("\xC3\xA4")), QString::fromUtf8("ä"));
}
