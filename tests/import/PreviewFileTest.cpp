// The head of a file as the depth-profile preview reads it, and the readers'
// refusal of files that are no regular files.
#include "import/BaseLoggerImport.h"
#include "import/ImportDataCore.h"
#include "import/PreviewFile.h"
#include "import/ZorvDataLoad.h"
#include "platform/core/Errors.h"
#include "support/NonRegularFiles.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <vector>
#include <sys/stat.h>

namespace {

QString WriteTemp(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  EXPECT_EQ(f.write(bytes), bytes.size());
  return path;
}

QByteArray NumberedLines(int n) {
  QByteArray b;
  for (int i = 1; i <= n; ++i) b += QByteArray::number(i) + "\tline\n";
  return b;
}

TEST(PreviewFile, HoldsTheHeadOfAFileAndSaysWhenItGoesOn) {
  TPreviewLimits small;
  small.MaxLines = 50;
  small.MaxLineChars = 10;
  small.MaxBytes = 1000;
  const struct {
    const char* Name;
    QByteArray File;
    int Lines;
    bool Complete;
    const char* First;
  } cases[] = {
      {"a short file whole", NumberedLines(20), 20, true, "1\tline"},
      {"no more lines than the limit", NumberedLines(120), 50, false, "1\tline"},
      {"no more bytes than the limit", QByteArray(2000, 'x') + "\n", 1, false, "xxxxxxxxxx"},
      {"long lines cut", "0123456789abcdef\r\nshort\r\n", 2, true, "0123456789"},
      // A head cut inside a two-byte character keeps the text UTF-8.
      {"one line of UTF-8 cut in a character", "x" + QString(700, QChar(0xE4)).toUtf8(), 1, false,
       "x\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4"},
      {"a line cut by the head is left out", QByteArray("a\tb\n") + QByteArray(2000, 'y'), 1, false, "a\tb"},
  };
  QTemporaryDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TPreviewLines p = ReadPreviewFile(WriteTemp(dir, QStringLiteral("f.txt"), c.File), small);
    ASSERT_EQ(p.Count(), c.Lines);
    EXPECT_EQ(p.Complete(), c.Complete);
    EXPECT_EQ(p.Line(0), QString::fromUtf8(c.First));
    EXPECT_LE(p.HeldChars(), qint64(c.Lines) * small.MaxLineChars);
  }
}

// A UTF-16 file whose head ends inside a line: that line is left out, as from
// a UTF-8 file, and every line held is whole.
TEST(PreviewFile, AUtf16HeadLeavesOutTheLineItCuts) {
  TPreviewLimits limits;
  limits.MaxLines = 100;
  limits.MaxBytes = 1000;  // the cut falls inside line 64
  QByteArray utf16("\xFF\xFE", 2);
  for (const QChar c : QString::fromUtf8(NumberedLines(200)))
    utf16 += QByteArray(1, char(c.unicode() & 0xFF)) + QByteArray(1, char(c.unicode() >> 8));
  QTemporaryDir dir;
  const TPreviewLines p = ReadPreviewFile(WriteTemp(dir, QStringLiteral("utf16.txt"), utf16), limits);
  EXPECT_FALSE(p.Complete());
  ASSERT_EQ(p.Count(), 63);
  for (int i = 0; i < p.Count(); ++i) EXPECT_EQ(p.Line(i), QStringLiteral("%1\tline").arg(i + 1));
}

// A one-line file far larger than the preview: what is held is one line's
// shown part, not the file.
TEST(PreviewFile, AHugeOneLineFileHoldsOnlyWhatIsShown) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("one-line.txt"));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QByteArray chunk = QByteArray("\t12.5").repeated(200000);  // 1 MB
    for (int i = 0; i < 64; ++i) ASSERT_EQ(f.write(chunk), chunk.size());
  }
  const TPreviewLimits limits;
  const TPreviewLines p = ReadPreviewFile(path, limits);
  ASSERT_EQ(p.Count(), 1);
  EXPECT_FALSE(p.Complete());
  EXPECT_EQ(p.HeldChars(), limits.MaxLineChars);
  EXPECT_TRUE(p.Line(0).startsWith(QStringLiteral("\t12.5\t12.5")));
}

// The readers of a file the user chooses: the preview, the wizard and the
// logger import.
struct TChosenFileReader {
  const char* Name;
  std::function<void(const QString&)> Read;
};
std::vector<TChosenFileReader> ChosenFileReaders() {
  return {
      {"preview", [](const QString& f) { ReadPreviewFile(f); }},
      {"wizard", [](const QString& f) { LoadTextFile(f); }},
      {"logger", [](const QString& f) {
         TMtx m;
         TBaseLoggerImport::ImportFile(f, true, 1, 0, -1, -1, {1}, QStringLiteral("\t"), &m);
       }},
  };
}

// The same with the readers of the column mapping and of depth profiles.
std::vector<TChosenFileReader> AllChosenFileReaders() {
  auto readers = ChosenFileReaders();
  readers.push_back({"column mapping", [](const QString& f) {
                       TColumnList l;
                       LoadColumnMappingFile(f, l);
                     }});
  // The depth-profile reader leaves a file that is no regular file to the
  // preview before it, and says so by its result.
  readers.push_back({"depth profile", [](const QString& f) {
                       TMtx t;
                       TVec l, p;
                       if (!TZorvDataToMtx::Import(f, false, &t, &l, &p, QLocale::c()))
                         throw EDwqError(NotRegularFileText(f));
                     }});
  return readers;
}

// Every reader of a chosen file refuses what is no regular file before it
// reads from it: /dev/zero never ends, and a named pipe waits for a writer,
// also one that takes a regular file's place after the reader looked at it.
TEST(PreviewFile, ReadersRefuseDevicesPipesAndFolders) {
  const auto readers = AllChosenFileReaders();
  TLanguageGuard g(LanguageEnglish);
  for (const auto& r : readers)
    for (TNonRegularFile kind : NonRegularFiles()) {
      SCOPED_TRACE(std::string(r.Name) + ", " + NonRegularFileName(kind));
      QTemporaryDir dir;
      TNonRegularFileGuard odd(dir, kind, QStringLiteral("x.txt"));
      ASSERT_TRUE(odd.Ok());
      TPipeWatchdog watchdog(dir.path());
      try {
        r.Read(odd.Path());
        ADD_FAILURE() << "read";
      } catch (const EDwqError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("\"%1\" is no regular file and cannot be read.")
                                   .arg(QDir::toNativeSeparators(odd.Path())));
      }
      EXPECT_FALSE(watchdog.Fired()) << "the reader waited on the pipe";
    }
}

// A name beginning with ":" is a file of the current folder for every reader,
// not one of the program's built-in resources.
TEST(PreviewFile, ReadersTakeANameBeginningWithAColonFromTheCurrentFolder) {
  QTemporaryDir dir;
  TCurrentFolderGuard folder(dir.path());
  {
    // QDir::filePath would take the name for a resource as well.
    QFile f(dir.path() + QStringLiteral("/:data.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("60\t12.5\r\n120\t12.6\r\n");
  }
  for (const auto& r : ChosenFileReaders()) {
    SCOPED_TRACE(r.Name);
    try {
      r.Read(QStringLiteral(":data.txt"));
    } catch (const EDwqError& e) {
      ADD_FAILURE() << e.Message().toStdString();
    }
  }
}

// A file that is not there is named with the system's reason in the interface
// language, by every reader.
TEST(PreviewFile, ReadersNameAMissingFileInTheInterfaceLanguage) {
  QTemporaryDir dir;
  const QString missing = dir.filePath(QStringLiteral("missing.txt"));
  for (const auto& [language, text] :
       {std::pair{LanguageGerman, "Die Datei „%1“ kann nicht geöffnet werden: Datei oder Verzeichnis nicht gefunden"},
        std::pair{LanguageEnglish, "The file \"%1\" cannot be opened: No such file or directory"}}) {
    TLanguageGuard g(language);
    for (const auto& r : ChosenFileReaders()) {
      SCOPED_TRACE(r.Name);
      try {
        r.Read(missing);
        ADD_FAILURE() << "read";
      } catch (const EDwqError& e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8(text).arg(missing));
      }
    }
  }
}

// A regular file whose reading the system refuses (a link to the memory file
// of the process: regular by its look, an input/output error when read) is
// named with the system's reason in the interface language, by every reader.
TEST(PreviewFile, ReadersNameAFileThatCannotBeReadInTheInterfaceLanguage) {
  QFile probe(QStringLiteral("/proc/self/mem"));
  if (!probe.open(QIODevice::ReadOnly) || probe.read(1).size() == 1 || probe.error() == QFileDevice::NoError)
    GTEST_SKIP() << "the system lets the memory file be read or not opened";
  QTemporaryDir dir;
  const QString unreadable = dir.filePath(QStringLiteral("mem.txt"));
  ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), unreadable));
  const auto readers = AllChosenFileReaders();
  for (const auto& [language, text] :
       {std::pair{LanguageGerman, "Die Datei „%1“ kann nicht gelesen werden: Ein-/Ausgabefehler"},
        std::pair{LanguageEnglish, "The file \"%1\" cannot be read: Input/output error"}}) {
    TLanguageGuard g(language);
    for (const auto& r : readers) {
      SCOPED_TRACE(std::string(r.Name) + (language == LanguageGerman ? ", German" : ", English"));
      try {
        r.Read(unreadable);
        ADD_FAILURE() << "read";
      } catch (const EDwqError& e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8(text).arg(unreadable));
      }
    }
  }
}

}  // namespace
