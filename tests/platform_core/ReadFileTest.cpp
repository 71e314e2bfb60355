// Opening a file the user named: regular files only, refused at once
// otherwise; and reading a text file line by line as it streams.
#include "platform/core/ReadFile.h"
#include "platform/core/TextCodec.h"
#include "support/NonRegularFiles.h"
#include "support/TestUtil.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Every file that is no regular file is refused with a message that names it,
// in the interface language, without waiting for a writer or reading a byte;
// a pipe that takes the file's place after its name was looked at too.
TEST(ReadFile, OnlyRegularFilesOpen) {
  for (const auto& [language, text] : {std::pair{LanguageGerman, "„%1“ ist keine gewöhnliche Datei und kann nicht "
                                                                 "gelesen werden."},
                                       std::pair{LanguageEnglish, "\"%1\" is no regular file and cannot be read."}}) {
    TLanguageGuard lg(language);
    for (TNonRegularFile kind : NonRegularFiles()) {
      SCOPED_TRACE(NonRegularFileName(kind));
      QTemporaryDir dir;
      TNonRegularFileGuard odd(dir, kind, QStringLiteral("x.txt"));
      ASSERT_TRUE(odd.Ok());
      TPipeWatchdog watchdog(dir.path());
      QFile f(odd.Path());
      QString error;
      EXPECT_FALSE(TryOpenRegularFile(f, &error));
      EXPECT_FALSE(f.isOpen());
      EXPECT_EQ(error, QString::fromUtf8(text).arg(odd.Path()));
      EXPECT_THROW(OpenRegularFile(f), EStreamError);
      EXPECT_FALSE(watchdog.Fired()) << "the open waited on the pipe";
    }
  }
}

// A regular file, also through a link, opens and reads as through its name;
// a missing one is named with the reason.
TEST(ReadFile, RegularFilesAndLinksToThemOpen) {
  QTemporaryDir dir;
  const QString file = dir.filePath("data.txt"), link = dir.filePath("link.txt");
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("0\t1.5\n1\t2.5\n");
  }
  ASSERT_TRUE(QFile::link(file, link));
  for (const QString& name : {file, link}) {
    QFile f(name);
    OpenRegularFile(f);
    EXPECT_EQ(f.size(), 12);
    uchar* p = f.map(0, f.size());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(p), 3), "0\t1");
    f.unmap(p);
    EXPECT_EQ(f.readAll(), "0\t1.5\n1\t2.5\n");
    // A library that opens by name reaches the same file.
    QFile again(OpenedFilePath(f, name));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), "0\t1.5\n1\t2.5\n");
  }
  TLanguageGuard lg(LanguageEnglish);
  QFile missing(dir.filePath("missing.txt"));
  QString error;
  EXPECT_FALSE(TryOpenRegularFile(missing, &error));
  EXPECT_EQ(error, QStringLiteral("The file \"%1\" cannot be opened: No such file or directory").arg(missing.fileName()));
}

// The lines as the whole file decoded at once and split give them.
QStringList WholeFileLines(const QByteArray& ABytes) {
  QStringList lines;
  const QString text = DecodeTextFile(ABytes);
  qsizetype start = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] != u'\r' && text[i] != u'\n') continue;
    lines << text.mid(start, i - start);
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines << text.mid(start);
  return lines;
}

QStringList StreamedLines(const QByteArray& ABytes, qsizetype AMax = 1 << 22, TTextLinesRead* ARead = nullptr) {
  QByteArray bytes = ABytes;
  QBuffer b(&bytes);
  b.open(QIODevice::ReadOnly);
  QStringList lines;
  const TTextLinesRead r = ReadTextLines(b, AMax, [&](QStringView l) { lines << l.toString(); });
  if (ARead) *ARead = r;
  return lines;
}

QByteArray Utf16(const QString& AText, bool ABigEndian) {
  QByteArray out = ABigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
  for (QChar c : AText) {
    const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
    out += ABigEndian ? QByteArray{&hi, 1} + QByteArray{&lo, 1} : QByteArray{&lo, 1} + QByteArray{&hi, 1};
  }
  return out;
}

// Read in pieces of a megabyte, every line is the line of the whole file
// decoded at once: whatever the encoding, wherever a piece cuts a character or
// a CR LF, and whether a byte that is no UTF-8 comes in the first piece or in
// a later one (it makes the whole file Windows-1252).
TEST(ReadFile, StreamedLinesAreTheLinesOfTheWholeFile) {
  const qsizetype piece = 1 << 20;
  // Lines of varied length with characters of two, three and four bytes.
  QString text;
  for (int i = 0; text.size() < 3 * piece; ++i)
    text += QStringLiteral("%1\t%2,5 \u00B0C \u20AC %3").arg(i).arg(i % 97).arg(QString(i % 13, u'x')) +
            QString::fromUtf8("\xF0\x9F\x98\x80") + (i % 3 == 0 ? QStringLiteral("\r\n") : i % 3 == 1 ? "\n" : "\r");
  const QByteArray utf8 = text.toUtf8();
  // A CR LF and a three-byte character across the first piece's end.
  QByteArray crlfCut = QByteArray(piece - 1, 'a') + "\r\n1\t2\r\n";
  QByteArray charCut = QByteArray(piece - 1, 'b') + "\xE2\x82\xAC\n3\t4";
  QByteArray lateCp1252 = utf8;
  lateCp1252.append("\n5\t6 \xB0" "C\n");  // a degree sign of Windows-1252 after two pieces of UTF-8
  const struct {
    const char* Name;
    QByteArray Bytes;
  } cases[] = {
      {"UTF-8", utf8},
      {"UTF-8 with byte-order mark", "\xEF\xBB\xBF" + utf8},
      {"UTF-8 with two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBF" + utf8.left(5000)},
      {"UTF-8 cut inside its last character", "\xEF\xBB\xBF" + utf8.left(5000) + "\xE2\x82"},
      {"Windows-1252 from its last piece on", lateCp1252},
      {"Windows-1252 from the start", "T [\xB0" "C]\r\n" + utf8},
      {"UTF-16 little endian", Utf16(text, false)},
      {"UTF-16 big endian, odd last byte", Utf16(text.left(700000), true) + "x"},
      {"CR LF across pieces", crlfCut},
      {"character across pieces", charCut},
      {"CR alone at the end", QByteArray("1\t2\r")},
      {"empty", QByteArray()},
      {"only line ends", QByteArray("\n\r\n\r\r")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TTextLinesRead r;
    const QStringList streamed = StreamedLines(c.Bytes, 1 << 22, &r);
    EXPECT_FALSE(r.ReadFailed);
    EXPECT_EQ(r.TooLongLine, 0);
    const QStringList whole = WholeFileLines(c.Bytes);
    ASSERT_EQ(streamed.size(), whole.size());
    for (qsizetype i = 0; i < whole.size(); ++i) ASSERT_EQ(streamed[i], whole[i]) << "line " << i + 1;
  }
}

// A line longer than the limit ends the reading there, with its number (the
// lines before it are handed on only where the look at the encoding did not
// find it first); in a file of one long line that is after a few pieces, not
// after the whole file.
TEST(ReadFile, ALineBeyondTheLimitEndsTheReading) {
  const struct {
    const char* Name;
    QByteArray Bytes;
    int Handed;
    qint64 TooLong;
  } cases[] = {
      {"third line", "1\r\n22\r\n" + QByteArray(101, '3') + "\r\n4\r\n", 0, 3},
      {"last line without its end", "1\n" + QByteArray(101, '2'), 0, 2},
      {"exactly the limit", "1\n" + QByteArray(100, '2') + "\n", 2, 0},
      {"Windows-1252", "\xB0\n" + QByteArray(101, '\xB0'), 1, 2},
      {"UTF-16", Utf16("1\n" + QString(101, u'\u20AC'), false), 1, 2},
      // The first line too long is named, not a later one that is too long
      // already by its bytes.
      {"a long line before a longer one", "1\n" + QByteArray(150, 'a') + "\n" + QByteArray(500, 'b') + "\n", 0, 2},
      {"more bytes than characters before a long line",
       "1\n" + QString(60, u'\u20AC').toUtf8() + "\n" + QByteArray(500, 'b') + "\n", 2, 3},
      {"the same bytes in Windows-1252",
       "1\n" + QString(60, u'\u20AC').toUtf8() + "\xB0\n" + QByteArray(500, 'b') + "\n", 1, 2},
      // Bytes that would begin four-byte sequences of UTF-8 are one character
      // each in Windows-1252.
      {"61 characters of Windows-1252", "1\n" + QByteArray(61, '\xFC') + "\n2\n", 3, 0},
      {"61 characters of Windows-1252 before a long line",
       "1\n" + QByteArray(61, '\xF0') + "\n" + QByteArray(101, 'b') + "\n", 0, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TTextLinesRead r;
    EXPECT_EQ(StreamedLines(c.Bytes, 100, &r).size(), c.Handed);
    EXPECT_EQ(r.TooLongLine, c.TooLong);
  }
  // One line of 64 MB: refused after four times the limit in bytes.
  QByteArray huge(64 << 20, '7');
  QBuffer b(&huge);
  b.open(QIODevice::ReadOnly);
  const TTextLinesRead r = ReadTextLines(b, 1000, [](QStringView) { ADD_FAILURE() << "a line handed on"; });
  EXPECT_EQ(r.TooLongLine, 1);
  EXPECT_LT(b.pos(), 8 << 20);
}

void WriteWhole(const QString& AFile, const QByteArray& ABytes) {
  QFile f(AFile);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(f.write(ABytes), ABytes.size());
}

// A file read in pieces while another program changes it between two pieces:
// what it held when it was opened, however much is appended meanwhile, and a
// refusal naming it when it gets shorter, whether it is read whole or line by
// line as it streams. A file written anew meanwhile (the same size of new
// bytes over the old after a cut to nothing, or cut and grown beyond its old
// size) is read whole once more; read as it streams, the reader tells that it
// changed.
TEST(ReadFile, AFileIsReadAsItWasWhenItWasOpened) {
  QTemporaryDir dir;
  const QString file = dir.filePath("logger.txt");
  QByteArray content, anew;
  for (int i = 0; content.size() < (5 << 19); ++i) {
    content += QByteArray::number(i) + "\t17,5\r\n";
    anew += QByteArray::number(i) + "\t18,5\r\n";
  }
  enum TChange { Grows, GetsShorter, WrittenAnew, CutAndRegrown };
  const struct {
    const char* Name;
    TChange Change;
    bool Streamed;
  } cases[] = {{"grows, read whole", Grows, false},
               {"grows, streamed", Grows, true},
               {"gets shorter, read whole", GetsShorter, false},
               {"gets shorter, streamed", GetsShorter, true},
               {"written anew, read whole", WrittenAnew, false},
               {"written anew, streamed", WrittenAnew, true},
               {"cut and regrown, read whole", CutAndRegrown, false},
               {"cut and regrown, streamed", CutAndRegrown, true}};
  for (int language : {LanguageGerman, LanguageEnglish})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + (language == LanguageGerman ? ", German" : ", English"));
      TLanguageGuard lg(language);
      WriteWhole(file, content);
      TFileReader reader(file);
      reader.Open();
      EXPECT_EQ(reader.size(), content.size());
      // Before the second piece of a megabyte.
      int changes = 0;
      SetReadPieceHook([&](const QString& AName, qint64 APos) {
        if (AName != file || APos < (1 << 20) || changes > 0) return;
        ++changes;
        QFile f(file);
        switch (c.Change) {
          case GetsShorter: ASSERT_TRUE(QFile::resize(file, 1000)); break;
          case Grows:
            ASSERT_TRUE(f.open(QIODevice::Append));
            f.write(QByteArray(8 << 20, '9'));
            break;
          case WrittenAnew: WriteWhole(file, anew); break;
          case CutAndRegrown:
            ASSERT_TRUE(QFile::resize(file, 0));
            ASSERT_TRUE(f.open(QIODevice::Append));
            ASSERT_EQ(f.write(anew + anew), 2 * anew.size());
            break;
        }
      });
      QByteArray read;
      QString error;
      if (c.Streamed) {
        const TTextLinesRead r = ReadTextLines(reader, 1000, [&](QStringView l) { read += l.toLatin1() + "\r\n"; });
        if (r.ReadFailed) error = reader.ReadErrorText();
        EXPECT_EQ(r.TooLongLine, 0);
      } else {
        try {
          read = reader.ReadWhole(2 * anew.size());
        } catch (const EStreamError& e) {
          error = e.Message();
        }
      }
      SetReadPieceHook({});
      EXPECT_EQ(changes, 1) << "the file did not change while it was read";
      switch (c.Change) {
        case GetsShorter:
          EXPECT_EQ(error, QString::fromUtf8(language == LanguageGerman
                                                 ? "Die Datei „%1“ ist beim Lesen kürzer geworden (ein anderes "
                                                   "Programm hat sie verändert) und wird nicht gelesen."
                                                 : "The file \"%1\" got shorter while it was read (another program "
                                                   "changed it) and is not read.")
                               .arg(file));
          break;
        case Grows:
          EXPECT_EQ(error, QString());
          EXPECT_TRUE(read == content) << read.size() << " bytes read of " << content.size();
          EXPECT_FALSE(reader.Changed());
          break;
        case WrittenAnew:
        case CutAndRegrown:
          EXPECT_EQ(error, QString());
          if (c.Streamed) {
            EXPECT_TRUE(reader.Changed()) << "a mix of both was taken for the file";
          } else {
            const QByteArray whole = c.Change == WrittenAnew ? anew : anew + anew;
            EXPECT_TRUE(read == whole) << read.size() << " bytes read of " << whole.size();
          }
          break;
      }
    }
}

// A file written anew while it is read whole, and again while it is read the
// second time, is refused with a message that names it; so is one that grew
// beyond what the reader may hold when it is read again.
TEST(ReadFile, AFileThatKeepsChangingIsRefused) {
  QTemporaryDir dir;
  const QString file = dir.filePath("site.txt");
  const QByteArray first(3 << 20, 'a');
  const struct {
    const char* Name;
    QByteArray Anew;  // what each change writes
    qint64 Most;      // what the reader may hold
  } cases[] = {{"changes twice", QByteArray(3 << 20, 'b'), 8 << 20},
               {"grows beyond the bound", QByteArray(4 << 20, 'c'), (4 << 20) - 1}};
  for (int language : {LanguageGerman, LanguageEnglish})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + (language == LanguageGerman ? ", German" : ", English"));
      TLanguageGuard lg(language);
      WriteWhole(file, first);
      TFileReader reader(file);
      reader.Open();
      int pieces = 0;
      char next = 'b';
      SetReadPieceHook([&](const QString& AName, qint64 APos) {
        if (AName != file || APos == 0) return;
        // Between the pieces of the first reading, and of the second.
        ++pieces;
        QByteArray anew = c.Anew;
        if (c.Anew.size() == first.size()) anew.fill(next++);
        WriteWhole(file, anew);
      });
      QString error;
      try {
        reader.ReadWhole(c.Most);
        ADD_FAILURE() << "read";
      } catch (const EFileChanged& e) {
        error = e.Message();
      }
      SetReadPieceHook({});
      EXPECT_GE(pieces, 1);
      EXPECT_EQ(error, QString::fromUtf8(language == LanguageGerman
                                             ? "Die Datei „%1“ wurde beim Lesen verändert (ein anderes Programm hat "
                                               "sie neu geschrieben) und wird nicht gelesen."
                                             : "The file \"%1\" changed while it was read (another program wrote it "
                                               "anew) and is not read.")
                           .arg(file));
    }
}

}  // namespace
