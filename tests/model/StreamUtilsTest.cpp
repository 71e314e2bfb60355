/*
 * Tests the low-level stream helpers: length-prefixed strings in the UTF-16 form and two legacy
 * single-byte forms, the file header (a signature followed by major and minor version), and
 * SplitToList. Readers must turn bad counts and truncated input into EStreamError. CheckFileHeader
 * reports a rejection through a prompt only when its last argument asks for one, and TPromptsGuard
 * records those prompts for inspection.
 */
#include "model/StreamUtils.h"
#include "platform/core/Prompts.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

TEST(StreamString, ByteExact) {
  EXPECT_EQ(Hex(WrittenBytes([](BinWriter& w) { WriteStreamString(w, ""); })), "00 00 00 00");
  // A 4-byte little-endian count of UTF-16 units, then each unit as two little-endian bytes.
  EXPECT_EQ(Hex(WrittenBytes([](BinWriter& w) { WriteStreamString(w, "abc"); })), "03 00 00 00 61 00 62 00 63 00");
  QByteArray data = WrittenBytes([](BinWriter& w) {
    // The clef lies outside the basic plane, so it is a surrogate pair and must round-trip as two
    // units.
    WriteStreamString(w, QString::fromUtf8("Höhe € 𝄞"));
    WriteStreamString(w, "");
  });
  QBuffer b(&data);
  b.open(QIODevice::ReadOnly);
  BinReader r(&b);
  EXPECT_EQ(ReadStreamString(r), QString::fromUtf8("Höhe € 𝄞"));
  EXPECT_EQ(ReadStreamString(r), "");
  // The two strings consumed exactly their bytes, leaving nothing unread.
  EXPECT_TRUE(r.AtEnd());
}

TEST(StreamString, HostileCountsAndTruncationAreReadErrors) {
  const char* cases[] = {
      "FF FF FF FF",                // negative count
      "FF FF FF 7F 61 00",          // count far beyond the data
      "02 00 00 00 61 00",          // truncated
      "01 00",                      // truncated count
  };
  for (const char* c : cases) {
    QByteArray data = FromHex(c);
    QBuffer b(&data);
    b.open(QIODevice::ReadOnly);
    BinReader r(&b);
    QString s;
    EXPECT_THROW(ReadStreamString(r, s), EStreamError) << c;
  }
}

TEST(StreamString, LegacyForms) {
  QByteArray ansi = FromHex("03 00 00 00 E4 80 41");
  QBuffer b1(&ansi);
  b1.open(QIODevice::ReadOnly);
  BinReader r1(&b1);
  QString s;
  // The ANSI form is a 4-byte count followed by that many single-byte characters, decoded through
  // a code page.
  ReadStreamAnsiString(r1, s);
  EXPECT_EQ(s, QString::fromUtf8("ä€A"));
  QByteArray shortStr = FromHex("05 41 72 69 61 6C");
  QBuffer b2(&shortStr);
  b2.open(QIODevice::ReadOnly);
  BinReader r2(&b2);
  // The short form has a one-byte length followed by single-byte characters.
  ReadStreamShortString(r2, s);
  EXPECT_EQ(s, "Arial");
  QByteArray bad = FromHex("09 41");
  QBuffer b3(&bad);
  b3.open(QIODevice::ReadOnly);
  BinReader r3(&b3);
  // The length says 9 but only one byte follows, so this is truncation.
  EXPECT_THROW(ReadStreamShortString(r3, s), EStreamError);
}

TEST(FileHeader, WriteLayout) {
  QByteArray d = WrittenBytes([](BinWriter& w) { WriteFileHeader(&w, "Quenlark DWQ", 2, 0); });
  // A 4-byte count of 12, then 12 signature characters of two bytes each, then major and minor as
  // 4-byte integers.
  EXPECT_EQ(d.size(), 4 + 24 + 8);
  EXPECT_EQ(Hex(d.left(4)), "0C 00 00 00");
  EXPECT_EQ(Hex(d.right(8)), "02 00 00 00 00 00 00 00");
  WriteFileHeader(nullptr, "x", 1, 1);  // no stream: nothing happens
}

TEST(FileHeader, AcceptanceTable) {
  struct {
    const char* sig;
    int major, minor;
    bool ok;
    const char* message;
  } cases[] = {
      {"Quenlark DWQ", 1, 0, true, nullptr},
      {"Quenlark DWQ", 1, 2, true, nullptr},
      {"Quenlark DWQ", 1, 9, true, nullptr},
      {"Quenlark DWQ", 2, 0, true, nullptr},
      {"Quenlark DWQ", 2, 1, false,
       "Die Versionen stimmen nicht überein:\n\rProgrammversion: 2.0\n\rDatei wurde erstellt mit V. 2.1"},
      {"Quenlark DWQ", 3, 0, false,
       "Die Versionen stimmen nicht überein:\n\rProgrammversion: 2.0\n\rDatei wurde erstellt mit V. 3.0"},
      {"quenlark dwq", 2, 0, false, "Dies ist keine Datei für Quenlark DWQ"},
  };
  for (auto& c : cases) {
    QByteArray d = WrittenBytes([&](BinWriter& w) { WriteFileHeader(&w, c.sig, c.major, c.minor); });
    QBuffer b(&d);
    b.open(QIODevice::ReadOnly);
    BinReader r(&b);
    TPromptsGuard guard;
    int fmaj = -1, fmin = -1;
    // Against program version 2.0, any lower major is accepted with any minor. An equal major is
    // accepted with minor 0 but not 1, and a higher major is rejected. The signature must match in
    // letter case.
    EXPECT_EQ(CheckFileHeader(&r, "Quenlark DWQ", 2, 0, fmaj, fmin, true), c.ok) << c.major << "." << c.minor;
    if (c.message) {
      ASSERT_EQ(guard.Rec.Entries.size(), 1u);
      EXPECT_EQ(guard.Rec.Entries[0].Text, QString::fromUtf8(c.message));
      // Each rejection yields exactly one prompt, of error type.
      EXPECT_EQ(guard.Rec.Entries[0].Type, mtError);
    } else {
      EXPECT_TRUE(guard.Rec.Entries.empty());
      // An accepted header hands the file's own version back through the out parameters.
      EXPECT_EQ(fmaj, c.major);
      EXPECT_EQ(fmin, c.minor);
    }
  }
}

TEST(FileHeader, QuietRejectionsAndTruncation) {
  QByteArray full = WrittenBytes([](BinWriter& w) { WriteFileHeader(&w, "Quenlark DWQ", 2, 1); });
  TPromptsGuard guard;
  int a = 0, b = 0;
  {
    QBuffer buf(&full);
    buf.open(QIODevice::ReadOnly);
    BinReader r(&buf);
    // With the last argument false, a newer minor is rejected without any prompt.
    EXPECT_FALSE(CheckFileHeader(&r, "Quenlark DWQ", 2, 0, a, b, false));
  }
  for (int cut = 0; cut < full.size(); ++cut) {
    QByteArray part = full.left(cut);
    QBuffer buf(&part);
    buf.open(QIODevice::ReadOnly);
    BinReader r(&buf);
    // Even with prompts asked for, a truncated header gives false and no prompt, as the empty
    // Entries check after the loop confirms.
    EXPECT_FALSE(CheckFileHeader(&r, "Quenlark DWQ", 2, 0, a, b, true)) << cut;
  }
  // A null reader is rejected at once.
  EXPECT_FALSE(CheckFileHeader(nullptr, "Quenlark DWQ", 2, 0, a, b, true));
  EXPECT_TRUE(guard.Rec.Entries.empty());
}

TEST(FileHeader, LongerSignatureIsReadAsVersion) {
  // Only the expected number of characters is compared; what follows is the version.
  QByteArray d = WrittenBytes([](BinWriter& w) {
    WriteStreamString(w, "Quenlark DWQ");
    w.WriteInt32(1);
    w.WriteInt32(5);
  });
  // Only the low byte of the count changes. Fourteen characters would span 28 bytes and reach into
  // the major version, yet the version is read right after the first 12 characters, giving 1.5,
  // which 2.0 accepts.
  d[0] = 14;  // stored count says 14 characters
  QBuffer b(&d);
  b.open(QIODevice::ReadOnly);
  BinReader r(&b);
  int maj = 0, min = 0;
  EXPECT_TRUE(CheckFileHeader(&r, "Quenlark DWQ", 2, 0, maj, min, false));
  EXPECT_EQ(maj, 1);
  EXPECT_EQ(min, 5);
}

TEST(SplitToList, Pieces) {
  struct {
    const char* text;
    const char* delim;
    QStringList expected;
  } cases[] = {
      {"a;b;", ";", {"pre", "a", "b", ""}},
      {"", ";", {"pre", ""}},
      {"a;b", "", {"pre", "a;b"}},
      {"a::b::c", "::", {"pre", "a", "b", "c"}},
      {"aXb", "x", {"pre", "aXb"}},
  };
  for (auto& c : cases) {
    QStringList l{"pre"};
    // SplitToList appends to the given list and returns it. A trailing delimiter or empty text
    // gives an empty last piece, an empty delimiter keeps the text whole, and delimiter matching
    // is case-sensitive.
    EXPECT_EQ(SplitToList(c.text, c.delim, l), c.expected) << c.text;
  }
}
