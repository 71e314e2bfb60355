// Every reader of a file the user names reads the file as it was when it was
// opened: what another program appends meanwhile (a logger that goes on
// writing) is left for the next reading, and a file that another program
// shortens meanwhile is refused with a message that names it, the data staying
// as they were. None of them maps the file: a mapped file that gets shorter
// kills the reader as soon as it touches the lost pages.
#include "import/BaseLoggerImport.h"
#include "import/ImportDataCore.h"
#include "import/PreviewFile.h"
#include "import/ZorvDataLoad.h"
#include "model/DatalistObj.h"
#include "model/GraphicUtils.h"
#include "platform/core/Errors.h"
#include "platform/core/Prompts.h"
#include "platform/core/ReadFile.h"
#include "support/TestUtil.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

// What a reader made of a file: its message when it refused the file, else
// a summary of what it read, and whether the data that were there before
// stayed as they were.
struct TReading {
  QString Message;  // empty when the file was read
  QString Read;     // what was read, in a few words
};

struct TChangingFileReader {
  const char* Name;
  const char* FileName;
  // The file's first content and what a program that goes on writing appends.
  std::function<QByteArray()> Content;
  QByteArray Appended;
  std::function<TReading(const QString&)> Read;
};

template <class F>
TReading Catching(F ARead) {
  try {
    return {QString(), ARead()};
  } catch (const EDwqError& e) {
    return {e.Message(), QString()};
  }
}

QByteArray Rows(int n) {
  QByteArray out = "Zeit\tWert\n";
  for (int i = 0; i < n; ++i) out += QByteArray::number(60 + i) + "\t" + QByteArray::number(i % 7) + "\n";
  return out;
}

QByteArray Bitmap() {
  QImage img(40, 30, QImage::Format_RGB32);
  img.fill(Qt::red);
  QByteArray bytes;
  QBuffer b(&bytes);
  b.open(QIODevice::WriteOnly);
  img.save(&b, "BMP");
  return bytes;
}

QByteArray DepthProfile() {
  return "Messung\n\n"
         "Zeit\t\t10\t10.5\t11\n"
         "1\t10/17/2024 8:00:00 AM\t12.5\t12.25\t12\n"
         "2\t10/17/2024 8:10:00 AM\t13.5\t13.25\t13\n";
}

std::vector<TChangingFileReader> Readers() {
  const QByteArray moreRows = "1000\t1\n1001\t2\n1002\t3\n";
  return {
      {"data import", "series.txt", [] { return Rows(50); }, moreRows,
       [](const QString& f) {
         TDatalist l;
         l.AddDatapoint(99, 98);
         TPromptsGuard prompts;
         TReading r = Catching([&] {
           l.ImportFile(f);
           return QStringLiteral("%1 points").arg(l.Count());
         });
         if (!r.Message.isEmpty() && !(l.Count() == 1 && l.Y(0) == 98)) r.Read = QStringLiteral("<points changed>");
         return r;
       }},
      {"logger file read whole", "logger.txt", [] { return Rows(50); }, moreRows,
       [](const QString& f) {
         return Catching([&] { return QStringLiteral("%1 lines").arg(LoadTextLines(f).size()); });
       }},
      {"logger import", "logger.log", [] { return Rows(50); }, moreRows,
       [](const QString& f) {
         TMtx m(1, 1, 7.0);
         TReading r = Catching([&] {
           const int n = TBaseLoggerImport::ImportFile(f, true, 2, 0, -1, -1, {1}, QStringLiteral("\t"), &m);
           return QStringLiteral("%1 rows").arg(n);
         });
         if (!r.Message.isEmpty() && !(m.Rows() == 1 && m(0, 0) == 7.0)) r.Read = QStringLiteral("<rows changed>");
         return r;
       }},
      {"preview", "preview.txt", [] { return Rows(50); }, moreRows,
       [](const QString& f) {
         return Catching([&] { return QStringLiteral("%1 lines").arg(ReadPreviewFile(f).Count()); });
       }},
      {"depth profile", "zorv.txt", DepthProfile, "3\t10/17/2024 8:20:00 AM\t1\t2\t3\n",
       [](const QString& f) {
         TMtx t(1, 2, 7.0);
         TVec location{5.0}, time{100.0, 101.0};
         TReading r = Catching([&] {
           TZorvDataToMtx::Import(f, true, &t, &location, &time, EnglishLocale());
           return QStringLiteral("%1 times").arg(time.size());
         });
         if (!r.Message.isEmpty() && !(t == TMtx(1, 2, 7.0) && location == TVec{5.0}))
           r.Read = QStringLiteral("<data changed>");
         return r;
       }},
      {"site plan picture", "plan.bmp", Bitmap, QByteArray(5000, 'x'),
       [](const QString& f) {
         TPromptsGuard prompts;
         std::unique_ptr<TGraphic> pic;
         int code = -1;
         double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
         const std::optional<QByteArray> bytes = LoadGraphicFile(f, pic, code, x0, x1, y0, y1, nullptr);
         if (bytes) return TReading{QString(), QStringLiteral("%1 bytes").arg(bytes->size())};
         return TReading{prompts.Rec.Entries.size() == 1 ? prompts.Rec.Entries[0].Text : QStringLiteral("<none>"),
                         pic ? QStringLiteral("<picture changed>") : QString()};
       }},
  };
}

QString WriteFile(const QTemporaryDir& ADir, const char* AName, const QByteArray& ABytes) {
  QFile f(ADir.filePath(QString::fromLatin1(AName)));
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  EXPECT_EQ(f.write(ABytes), ABytes.size());
  return f.fileName();
}

// Runs AChange on the file once, after the reader opened it and before it
// reads the first piece; tells whether it ran.
class TChangeWhileReading {
public:
  TChangeWhileReading(const QString& AFile, std::function<void()> AChange) {
    SetReadPieceHook([this, AFile, change = std::move(AChange)](const QString& AName, qint64) {
      if (FRan || QFileInfo(AName).absoluteFilePath() != QFileInfo(AFile).absoluteFilePath()) return;
      FRan = true;
      change();
    });
  }
  ~TChangeWhileReading() { SetReadPieceHook({}); }
  TChangeWhileReading(const TChangeWhileReading&) = delete;
  TChangeWhileReading& operator=(const TChangeWhileReading&) = delete;
  bool Ran() const { return FRan; }

private:
  bool FRan = false;
};

// A file that grows while it is read gives what it held when it was opened.
TEST(ChangingFileReaders, AFileThatGrowsIsReadAsItWasOpened) {
  for (const TChangingFileReader& r : Readers()) {
    SCOPED_TRACE(r.Name);
    QTemporaryDir dir;
    const QString file = WriteFile(dir, r.FileName, r.Content());
    const TReading unchanged = r.Read(file);
    ASSERT_TRUE(unchanged.Message.isEmpty()) << unchanged.Message.toStdString();
    TChangeWhileReading grow(file, [&] {
      QFile f(file);
      ASSERT_TRUE(f.open(QIODevice::Append));
      ASSERT_EQ(f.write(r.Appended), r.Appended.size());
    });
    const TReading grown = r.Read(file);
    EXPECT_TRUE(grow.Ran()) << "the file did not change while it was read";
    EXPECT_EQ(grown.Message, QString());
    EXPECT_EQ(grown.Read, unchanged.Read);
    // The next reading sees what was appended.
    EXPECT_NE(r.Read(file).Read, unchanged.Read);
  }
}

// A file that gets shorter while it is read is refused with a message that
// names it, in the interface language; the data stay as they were.
TEST(ChangingFileReaders, AFileThatGetsShorterIsRefused) {
  for (int language : {LanguageGerman, LanguageEnglish})
    for (const TChangingFileReader& r : Readers()) {
      SCOPED_TRACE(std::string(r.Name) + (language == LanguageGerman ? ", German" : ", English"));
      TLanguageGuard lg(language);
      QTemporaryDir dir;
      const QByteArray content = r.Content();
      const QString file = WriteFile(dir, r.FileName, content);
      TChangeWhileReading shorten(file, [&] { ASSERT_TRUE(QFile::resize(file, content.size() / 2)); });
      const TReading shortened = r.Read(file);
      EXPECT_TRUE(shorten.Ran()) << "the file did not change while it was read";
      EXPECT_EQ(shortened.Message, FileShrankText(file));
      EXPECT_EQ(shortened.Read, QString());
    }
}

// The report logo gives no message of its own: a file that gets shorter
// gives no picture rather than part of one.
TEST(ChangingFileReaders, AReportLogoThatGetsShorterGivesNoPicture) {
  QTemporaryDir dir;
  const QByteArray content = Bitmap();
  const QString file = WriteFile(dir, "logo.bmp", content);
  EXPECT_FALSE(DecodePictureFile(file).isNull());
  TChangeWhileReading shorten(file, [&] { ASSERT_TRUE(QFile::resize(file, content.size() - 100)); });
  EXPECT_TRUE(DecodePictureFile(file).isNull());
  EXPECT_TRUE(shorten.Ran());
}

}  // namespace
