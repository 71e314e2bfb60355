// Every reader of a file the user names reads the file as it was when it was
// opened: what another program appends meanwhile (a logger that goes on
// writing) is left for the next reading, and a file that another program
// shortens meanwhile is refused with a message that names it, the data staying
// as they were. A file that another program writes anew while it is read is
// read again, or refused; never taken as a mix of old and new. None of them
// maps the file: a mapped file that gets shorter kills the reader as soon as
// it touches the lost pages.
#include "import/BaseLoggerImport.h"
#include "import/ImportDataCore.h"
#include "import/PreviewFile.h"
#include "import/ZorvDataLoad.h"
#include "model/DatalistObj.h"
#include "model/GraphicUtils.h"
#include "model/ProjectObj.h"
#include "model/ProjectTestUtil.h"
#include "model/SeriesObj.h"
#include "model/SheetReader.h"
#include "platform/core/Errors.h"
#include "platform/core/Prompts.h"
#include "platform/core/ReadFile.h"
#include "platform/core/SettingsStore.h"
#include "support/TestUtil.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zip.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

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
  // Two versions (0 and 1) of the file's content, of one size and read
  // differently, each more than a piece of reading long; and what a program
  // that goes on writing appends.
  std::function<QByteArray(int AVersion)> Content;
  QByteArray Appended;
  std::function<TReading(const QString&)> Read;
  // The reader refuses without a message of its own (the report logo): its
  // refusal reads "<none>".
  bool Quiet = false;
  // What is appended shows in the next reading (not so behind the end of a
  // picture or a project).
  bool ShowsAppended = true;
};

template <class F>
TReading Catching(F ARead) {
  try {
    return {QString(), ARead()};
  } catch (const EDwqError& e) {
    return {e.Message(), QString()};
  }
}

// A piece of reading is a megabyte: each file takes several.
QByteArray Columns(int AVersion, int AColumns) {
  QByteArray out = "Zeit\tWert\n";
  for (int i = 0; i < 300000; ++i) {
    out += QByteArray::number(60 + i);
    for (int c = 1; c < AColumns; ++c) out += "\t" + QByteArray::number((i + c + AVersion) % 7);
    out += "\n";
  }
  return out;
}

QByteArray Rows(int AVersion) { return Columns(AVersion, 2); }

QByteArray Bitmap(int AVersion) {
  QImage img(800, 800, QImage::Format_RGB32);
  img.fill(AVersion == 0 ? Qt::red : Qt::blue);
  QByteArray bytes;
  QBuffer b(&bytes);
  b.open(QIODevice::WriteOnly);
  img.save(&b, "BMP");
  return bytes;
}

QByteArray DepthProfile(int AVersion) {
  QByteArray out = "Messung\n\nZeit\t\t10\t10.5\t11\n";
  for (int i = 0; i < 30000; ++i)
    out += QByteArray::number(i + 1) + "\t10/17/2024 8:00:00 AM\t1" + QByteArray::number(i % 10) +
           (AVersion == 0 ? ".5" : ".7") + "\t12.25\t12\n";
  return out;
}

QByteArray Project(int AVersion) {
  auto p = SampleProject(2000);
  p->Name = AVersion == 0 ? QStringLiteral("Feld Nord") : QStringLiteral("Feld Süd!");
  // A change near the end too, pieces of reading away from the name.
  p->Test(p->Count() - 1)->Date += AVersion;
  QBuffer b;
  b.open(QIODevice::WriteOnly);
  BinWriter w(&b);
  p->WriteData(w);
  return b.data();
}

// A workbook of one sheet, its parts stored without compression so that the
// versions have one size.
QByteArray Workbook(int AVersion) {
  QTemporaryDir dir;
  const QByteArray path = QFile::encodeName(dir.filePath("w.xlsx"));
  zipFile z = zipOpen64(path.constData(), APPEND_STATUS_CREATE);
  auto add = [z](const char* AName, const QByteArray& AData) {
    const zip_fileinfo info{};
    zipOpenNewFileInZip64(z, AName, &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0);
    zipWriteInFileInZip(z, AData.constData(), unsigned(AData.size()));
    zipCloseFileInZip(z);
  };
  add("xl/workbook.xml", "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                         "<sheets><sheet name=\"a\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
  QByteArray sheet = "<worksheet><sheetData>";
  for (int i = 1; i <= 30000; ++i) {
    const QByteArray row = QByteArray::number(i);
    sheet += "<row r=\"" + row + "\"><c r=\"A" + row + "\"><v>" + QByteArray::number(60 + i) + "</v></c><c r=\"B" + row +
             "\"><v>" + QByteArray::number((i + AVersion) % 7) + "</v></c></row>";
  }
  add("xl/worksheets/sheet1.xml", sheet + "</sheetData></worksheet>");
  zipClose(z, nullptr);
  QFile f(dir.filePath("w.xlsx"));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The .xls fixture, with another text in one cell for the second version, and
// behind it what the library does not read, to make it several pieces long.
QByteArray XlsWorkbook(int AVersion) {
  QFile f(TestDataPath("import_sample.xls"));
  QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  if (AVersion == 1) bytes.replace("Ende", "Anfg");
  return bytes + QByteArray(3 << 19, 'a');
}

TReading ReadSheet(const QString& AFile) {
  return Catching([&] {
    const TCellGrid grid = LoadCellGrid(AFile);
    size_t hash = 0;
    for (const TGridRow& r : grid)
      for (const TGridCell& c : r) hash = qHashMulti(hash, c.IsNumber, c.IsNumber ? c.Number : 0.0, c.Text);
    return QStringLiteral("%1 rows, %2").arg(grid.size()).arg(hash);
  });
}

double Sum(const TMtx& AMtx) {
  double sum = 0;
  for (int r = 0; r < AMtx.Rows(); ++r)
    for (int c = 0; c < AMtx.Cols(); ++c) sum += std::isnan(AMtx(r, c)) ? 0 : AMtx(r, c);
  return sum;
}

// A series imported from the file, over a point that was there before.
template <class TSeries>
TReading ImportSeries(const QString& AFile) {
  TSeries l;
  l.AddDatapoint(99, 98);
  TPromptsGuard prompts;
  TReading r = Catching([&] {
    l.ImportFile(AFile);
    double sum = 0;
    for (int i = 0; i < l.Count(); ++i) sum += l.Y(i);
    return QStringLiteral("%1 points, sum %2").arg(l.Count()).arg(sum, 0, 'g', 17);
  });
  if (!r.Message.isEmpty() && !(l.Count() == 1 && l.Y(0) == 98)) r.Read = QStringLiteral("<points changed>");
  return r;
}

std::vector<TChangingFileReader> Readers() {
  const QByteArray moreRows = "1000\t1\n1001\t2\n1002\t3\n";
  return {
      {"data import, text", "series.txt", Rows, moreRows, ImportSeries<TDatalist>},
      {"data import, .csv", "series.csv", Rows, moreRows, ImportSeries<TDatalist>},
      {"data import, .ASC", "series.ASC", Rows, moreRows, ImportSeries<TDatalist>},
      {"temperature import", "temperature.TXT", [](int AVersion) { return Columns(AVersion, 3); },
       "1000\t1\t2\n1001\t2\t3\n", ImportSeries<TTimeTemperature>},
      {"wizard's loader", "logger.txt", Rows, moreRows,
       [](const QString& f) {
         return Catching([&] {
           const QStringList lines = LoadTextLines(f);
           return QStringLiteral("%1 lines, %2").arg(lines.size()).arg(qHash(lines.join(u'|')));
         });
       }},
      {"logger import", "logger.log", Rows, moreRows,
       [](const QString& f) {
         TMtx m(1, 1, 7.0);
         TReading r = Catching([&] {
           const int n = TBaseLoggerImport::ImportFile(f, true, 2, 0, -1, -1, {1}, QStringLiteral("\t"), &m);
           return QStringLiteral("%1 rows, sum %2").arg(n).arg(Sum(m), 0, 'g', 17);
         });
         if (!r.Message.isEmpty() && !(m.Rows() == 1 && m(0, 0) == 7.0)) r.Read = QStringLiteral("<rows changed>");
         return r;
       }},
      {"preview", "preview.txt", Rows, moreRows,
       [](const QString& f) {
         return Catching([&] {
           // All lines held, so that the last shows what was appended.
           const TPreviewLines lines = ReadPreviewFile(f, TPreviewLimits{400000, 2000, 4 << 20});
           return QStringLiteral("%1 lines, last %2").arg(lines.Count()).arg(lines.Line(lines.Count() - 1));
         });
       }},
      {"depth profile", "zorv.txt", DepthProfile, "30001\t10/17/2024 8:20:00 AM\t1\t2\t3\n",
       [](const QString& f) {
         TMtx t(1, 2, 7.0);
         TVec location{5.0}, time{100.0, 101.0};
         TReading r = Catching([&] {
           TZorvDataToMtx::Import(f, true, &t, &location, &time, EnglishLocale());
           return QStringLiteral("%1 times, sum %2").arg(time.size()).arg(Sum(t), 0, 'g', 17);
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
         if (bytes)
           return TReading{QString(),
                           QString::fromLatin1(QCryptographicHash::hash(*bytes, QCryptographicHash::Md5).toHex())};
         return TReading{prompts.Rec.Entries.size() == 1 ? prompts.Rec.Entries[0].Text : QStringLiteral("<none>"),
                         pic ? QStringLiteral("<picture changed>") : QString()};
       }},
      {"report logo", "logo.bmp", Bitmap, QByteArray(5000, 'x'),
       [](const QString& f) {
         const QImage logo = DecodePictureFile(f);
         if (logo.isNull()) return TReading{QStringLiteral("<none>"), QString()};
         const QByteArray bits(reinterpret_cast<const char*>(logo.constBits()), logo.sizeInBytes());
         return TReading{QString(), QString::fromLatin1(QCryptographicHash::hash(bits, QCryptographicHash::Md5).toHex())};
       },
       true, false},
      {"spreadsheet, .xlsx", "series.xlsx", Workbook, QByteArray(5000, 'x'), ReadSheet, false, false},
      {"spreadsheet, .xls", "series.xls", XlsWorkbook, QByteArray(5000, 'x'), ReadSheet, false, false},
      {"project", "site.DWQ", Project, QByteArray(5000, 'x'),
       [](const QString& f) {
         return Catching([&] {
           const std::unique_ptr<TProject> p = OpenProjectFile(f);
           return QStringLiteral("%1, %2 tests").arg(p->Name).arg(p->Count());
         });
       },
       false, false},
  };
}

QString WriteFile(const QTemporaryDir& ADir, const char* AName, const QByteArray& ABytes) {
  QFile f(ADir.filePath(QString::fromLatin1(AName)));
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  EXPECT_EQ(f.write(ABytes), ABytes.size());
  return f.fileName();
}

// Runs AChange on the file once, after the reader opened it: before it reads
// the piece APiece (1 for the first) of its reading; tells whether it ran.
class TChangeWhileReading {
public:
  TChangeWhileReading(const QString& AFile, std::function<void()> AChange, int APiece = 1) {
    SetReadPieceHook([this, AFile, APiece, change = std::move(AChange)](const QString& AName, qint64) {
      if (FRan || QFileInfo(AName).absoluteFilePath() != QFileInfo(AFile).absoluteFilePath()) return;
      if (++FPieces < APiece) return;
      FRan = true;
      change();
    });
  }
  ~TChangeWhileReading() { SetReadPieceHook({}); }
  TChangeWhileReading(const TChangeWhileReading&) = delete;
  TChangeWhileReading& operator=(const TChangeWhileReading&) = delete;
  bool Ran() const { return FRan; }
  // The pieces read before the change, or in all where it never ran.
  int Pieces() const { return FPieces; }

private:
  bool FRan = false;
  int FPieces = 0;
};

// The file's first version, written in ADir and read while nothing changes
// it: what the reader gives of it.
TReading Undisturbed(const QTemporaryDir& ADir, const TChangingFileReader& AReader, QString& AFile) {
  AFile = WriteFile(ADir, AReader.FileName, AReader.Content(0));
  const TReading read = AReader.Read(AFile);
  EXPECT_TRUE(read.Message.isEmpty()) << read.Message.toStdString();
  return read;
}

// A file that grows while it is read gives what it held when it was opened.
TEST(ChangingFileReaders, AFileThatGrowsIsReadAsItWasOpened) {
  for (const TChangingFileReader& r : Readers()) {
    SCOPED_TRACE(r.Name);
    QTemporaryDir dir;
    QString file;
    const TReading unchanged = Undisturbed(dir, r, file);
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
    if (r.ShowsAppended) {
      EXPECT_NE(r.Read(file).Read, unchanged.Read);
    }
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
      const QByteArray content = r.Content(0);
      const QString file = WriteFile(dir, r.FileName, content);
      TChangeWhileReading shorten(file, [&] { ASSERT_TRUE(QFile::resize(file, content.size() / 2)); });
      const TReading shortened = r.Read(file);
      EXPECT_TRUE(shorten.Ran()) << "the file did not change while it was read";
      EXPECT_EQ(shortened.Message, r.Quiet ? QStringLiteral("<none>") : FileShrankText(file));
      EXPECT_EQ(shortened.Read, QString());
    }
}

// A file that another program writes anew while it is read, before any piece
// of the reading: the same size of new content after a cut to nothing
// (O_TRUNC), or a cut to nothing and a regrowth beyond the old size. Each
// reader gives what the new file holds, read whole, or refuses the file,
// naming it, with the data as they were; never a mix of old and new.
TEST(ChangingFileReaders, AFileWrittenAnewWhileItIsReadIsReadAgainOrRefused) {
  enum TRewrite { SameSize, CutAndRegrown };
  for (TRewrite rewrite : {SameSize, CutAndRegrown})
    for (const TChangingFileReader& r : Readers()) {
      SCOPED_TRACE(std::string(r.Name) + (rewrite == SameSize ? ", the same size anew" : ", cut and regrown"));
      QTemporaryDir dir;
      const QByteArray before = r.Content(0);
      const QByteArray after = rewrite == SameSize ? r.Content(1) : r.Content(1) + r.Appended;
      ASSERT_EQ(r.Content(1).size(), before.size());
      const QString file = WriteFile(dir, r.FileName, after);
      const TReading anew = r.Read(file);
      ASSERT_TRUE(anew.Message.isEmpty()) << anew.Message.toStdString();
      WriteFile(dir, r.FileName, before);
      // How many pieces one reading takes.
      int pieces = 0;
      {
        TChangeWhileReading count(file, [] {}, std::numeric_limits<int>::max());
        const TReading old = r.Read(file);
        ASSERT_NE(old.Read, anew.Read);
        pieces = count.Pieces();
      }
      ASSERT_GE(pieces, 2);
      for (int piece = 1; piece <= pieces; ++piece) {
        SCOPED_TRACE("before piece " + std::to_string(piece) + " of " + std::to_string(pieces));
        WriteFile(dir, r.FileName, before);
        TChangeWhileReading change(
            file,
            [&] {
              QFile f(file);
              if (rewrite == SameSize) {
                ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
              } else {
                ASSERT_TRUE(QFile::resize(file, 0));
                ASSERT_TRUE(f.open(QIODevice::Append));
              }
              ASSERT_EQ(f.write(after), after.size());
            },
            piece);
        const TReading read = r.Read(file);
        EXPECT_TRUE(change.Ran()) << "the file did not change while it was read";
        if (read.Message.isEmpty()) {
          EXPECT_EQ(read.Read, anew.Read) << "a mix of the old and the new file";
        } else {
          const QStringList refusals = r.Quiet ? QStringList{QStringLiteral("<none>")}
                                               : QStringList{FileChangedText(file), FileShrankText(file)};
          EXPECT_TRUE(refusals.contains(read.Message)) << read.Message.toStdString();
          EXPECT_EQ(read.Read, QString());
        }
      }
    }
}

// Another program that saves the file by renaming a new one, larger than
// the old, over its name while it is read leaves the file that was opened as
// it was: every reader takes that file, read whole, and says nothing. The new
// file comes with the next reading.
TEST(ChangingFileReaders, AFileRenamedOverWhileItIsReadIsTakenAsItWasOpened) {
  for (const TChangingFileReader& r : Readers()) {
    SCOPED_TRACE(r.Name);
    QTemporaryDir dir;
    QString file;
    const TReading old = Undisturbed(dir, r, file);
    for (int piece : {1, 2}) {
      SCOPED_TRACE("before piece " + std::to_string(piece));
      WriteFile(dir, r.FileName, r.Content(0));
      TChangeWhileReading save(
          file,
          [&] {
            const QString saved = WriteFile(dir, "saved.tmp", r.Content(1) + r.Appended);
            ASSERT_EQ(::rename(QFile::encodeName(saved).constData(), QFile::encodeName(file).constData()), 0);
          },
          piece);
      const TReading read = r.Read(file);
      EXPECT_TRUE(save.Ran()) << "the file did not change while it was read";
      EXPECT_EQ(read.Message, QString());
      EXPECT_EQ(read.Read, old.Read);
      EXPECT_NE(r.Read(file).Read, old.Read) << "the next reading did not take the new file";
    }
  }
}

// A logger that writes on at its place (without O_APPEND) after another
// program cut its file to nothing leaves NULs up to that place. The wizard's
// loader refuses such a file as the logger import does, whether the cut came
// before the first piece of the reading or between two.
TEST(ChangingFileReaders, AFileCutAndGrownBackWithNulsIsNoLoggerFile) {
  for (int language : {LanguageGerman, LanguageEnglish})
    for (const TChangingFileReader& r : Readers()) {
      if (std::string(r.Name) != "wizard's loader" && std::string(r.Name) != "logger import") continue;
      for (int piece : {1, 2}) {
        SCOPED_TRACE(std::string(r.Name) + ", before piece " + std::to_string(piece) +
                     (language == LanguageGerman ? ", German" : ", English"));
        TLanguageGuard lg(language);
        QTemporaryDir dir;
        const QByteArray content = r.Content(0);
        const QString file = WriteFile(dir, r.FileName, content);
        TChangeWhileReading cut(
            file,
            [&] {
              ASSERT_TRUE(QFile::resize(file, 0));
              ASSERT_TRUE(QFile::resize(file, content.size() + 10));
            },
            piece);
        const TReading read = r.Read(file);
        EXPECT_TRUE(cut.Ran()) << "the file did not change while it was read";
        EXPECT_EQ(read.Message, NoTextFileText());
        EXPECT_EQ(read.Read, QString());
      }
    }
}

// Another program that keeps the file mapped into its memory (MAP_SHARED)
// and writes through the mapping: once its pages are mapped for writing, a
// change of the bytes leaves the file's times as they were (tmpfs always,
// other file systems until the pages are written back).
class TSharedMapping {
public:
  explicit TSharedMapping(const QString& AFile) {
    FFd = ::open(QFile::encodeName(AFile).constData(), O_RDWR | O_CLOEXEC);
    struct stat st {};
    if (FFd < 0 || ::fstat(FFd, &st) != 0) return;
    FSize = size_t(st.st_size);
    void* map = ::mmap(nullptr, FSize, PROT_READ | PROT_WRITE, MAP_SHARED, FFd, 0);
    if (map != MAP_FAILED) FMap = static_cast<char*>(map);
    // Every page written once, as it is: mapped for writing from now on.
    if (FMap)
      for (size_t at = 0; at < FSize; at += 4096) {
        volatile char* page = FMap + at;
        *page = *page;
      }
  }
  ~TSharedMapping() {
    if (FMap) ::munmap(FMap, FSize);
    if (FFd >= 0) ::close(FFd);
  }
  TSharedMapping(const TSharedMapping&) = delete;
  TSharedMapping& operator=(const TSharedMapping&) = delete;
  bool Mapped() const { return FMap != nullptr; }
  // The file's new content, of its size, written over the old.
  void Write(const QByteArray& ABytes) {
    ASSERT_EQ(size_t(ABytes.size()), FSize);
    std::memcpy(FMap, ABytes.constData(), FSize);
  }
  struct stat Stat() const {
    struct stat st {};
    ::fstat(FFd, &st);
    return st;
  }

private:
  int FFd = -1;
  char* FMap = nullptr;
  size_t FSize = 0;
};

QByteArray SettingsText(int AVersion) {
  QByteArray out = "[Report]\nFirst=" + QByteArray::number(AVersion) + "\n";
  for (int k = 0; out.size() < (5 << 19); ++k) out += "Key" + QByteArray::number(1000000 + k) + "=abcdefgh\n";
  return out + "Last=" + QByteArray::number(AVersion) + "\n";
}

// Where the file costs little to read twice (the project, the settings), the
// content of the two readings is compared, whatever the times say: a file
// changed through a shared mapping between two pieces of its reading is read
// again as it then stands, never taken as a mix of the old and the new.
TEST(ChangingFileReaders, AFileChangedThroughASharedMappingIsReadAgain) {
  QTemporaryDir dir;
  const QString oldRoot = SettingsRoot();
  SetSettingsRoot(dir.filePath("settings"));
  ResetSettingsSession();
  const struct {
    const char* Name;
    QString File;
    std::function<QByteArray(int)> Content;
    std::function<QString(const QString&)> Read;  // a few words of what it read
    QString Anew;                                 // what it reads of the new content
  } cases[] = {
      // First: opening a project writes the settings file anew.
      {"settings", UserSettingsFile(), SettingsText,
       [](const QString&) {
         TPromptsGuard prompts;
         const TSettingsIniFile ini;
         return ini.ReadString("Report", "First", "-") + ", " + ini.ReadString("Report", "Last", "-");
       },
       QStringLiteral("1, 1")},
      {"project", dir.filePath("site.DWQ"), Project,
       [](const QString& f) {
         return Catching([&] {
           const std::unique_ptr<TProject> p = OpenProjectFile(f);
           return QStringLiteral("%1, %2").arg(p->Name).arg(p->Test(p->Count() - 1)->Date, 0, 'f', 2);
         }).Read;
       },
       QStringLiteral("Feld Süd!, 45021.25")},
  };
  // Made before any file is written: making a project writes the settings.
  std::vector<std::array<QByteArray, 2>> contents;
  for (const auto& c : cases) contents.push_back({c.Content(0), c.Content(1)});
  std::vector<std::unique_ptr<TSharedMapping>> maps;
  time_t written = 0;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    QDir().mkpath(QFileInfo(c.File).absolutePath());
    QFile f(c.File);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(contents[i][0]), contents[i][0].size());
    f.close();
    maps.push_back(std::make_unique<TSharedMapping>(c.File));
    ASSERT_TRUE(maps.back()->Mapped());
    written = std::max(written, maps.back()->Stat().st_ctim.tv_sec);
  }
  // Until the times of both files lie so far back that a reader trusts them.
  while (std::time(nullptr) <= written + 3) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  int shown = 0;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.Name);
    TSharedMapping& map = *maps[i];
    bool changed = false, timesKept = true;
    SetReadPieceHook([&](const QString& AName, qint64 APos) {
      if (changed || AName != c.File || APos == 0) return;
      changed = true;
      const struct stat before = map.Stat();
      map.Write(contents[i][1]);
      const struct stat after = map.Stat();
      timesKept = before.st_mtim.tv_sec == after.st_mtim.tv_sec && before.st_mtim.tv_nsec == after.st_mtim.tv_nsec &&
                  before.st_ctim.tv_sec == after.st_ctim.tv_sec && before.st_ctim.tv_nsec == after.st_ctim.tv_nsec;
    });
    const QString read = c.Read(c.File);
    SetReadPieceHook({});
    EXPECT_TRUE(changed) << "the file did not change while it was read";
    if (!timesKept) continue;  // this file system notes the write in the times: nothing to show
    ++shown;
    EXPECT_EQ(read, c.Anew) << "a mix of the old and the new file";
  }
  SetSettingsRoot(oldRoot);
  ResetSettingsSession();
  if (shown == 0) GTEST_SKIP() << "this file system changes the times of a file written through a mapping";
}

}  // namespace
