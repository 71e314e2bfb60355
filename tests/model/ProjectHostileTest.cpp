// Damaged project files: every truncation and a sweep of corrupted counts,
// lengths, class names and numbers must end in a clean EDwqError or a project
// that loads and saves again; never a crash, a hang, a foreign exception or a
// huge allocation. A failed open leaves the caller's project as it was. The
// model's sanitizer run executes these as well.
#include "ProjectTestUtil.h"
#include "RecordTestUtil.h"
#include "platform/core/NumUtils.h"
#include "platform/core/Prompts.h"

#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

namespace {


TOutcome TryOpen(const QByteArray& bytes, QString* why = nullptr) {
  try {
    auto p = ProjectFromBytes(bytes);
    ProjectBytes(*p);  // what loads must save again
    if (p->Count() < 1 || p->IndexOf(p->ActiveTest) < 0) return TOutcome::Foreign;
    return TOutcome::Loaded;
  } catch (const EDwqError& e) {
    if (why) *why = e.Message();
    return TOutcome::Refused;
  } catch (const std::exception& e) {
    if (why) *why = QString::fromUtf8(e.what());
    return TOutcome::Foreign;
  }
}

QByteArray Int32Bytes(int32_t v) {
  QByteArray b(4, 0);
  std::memcpy(b.data(), &v, 4);
  return b;
}

// Replaces every stream string `from` by `to` (same length).
QByteArray RenameClass(QByteArray bytes, const QString& from, const QString& to) {
  const QByteArray f(reinterpret_cast<const char*>(from.utf16()), from.size() * 2);
  const QByteArray t(reinterpret_cast<const char*>(to.utf16()), to.size() * 2);
  return bytes.replace(f, t);
}

class ProjectHostile : public testing::Test {
protected:
  void SetUp() override {
    // Damaged pictures are expected here; the decoder's complaints are noise.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
    auto p = SampleProject(4);
    Recorder.open(QIODevice::WriteOnly);
    BinWriter w(&Recorder);
    p->WriteData(w);
    Bytes = Recorder.data();
  }
  TPromptsGuard Prompts;  // header messages are recorded, not shown
  TFieldRecorder Recorder;
  QByteArray Bytes;
};

}  // namespace

TEST_F(ProjectHostile, EveryTruncationIsRefused) {
  ASSERT_EQ(TryOpen(Bytes), TOutcome::Loaded);
  for (int n = 0; n < Bytes.size(); ++n) {
    QString why;
    ASSERT_EQ(TryOpen(Bytes.left(n), &why), TOutcome::Refused) << "length " << n << ": " << why.toStdString();
  }
}

// Huge, negative and NaN values written over every field: counts, string
// lengths, matrix sizes, enumeration bytes and plain values alike. One value
// per test, so that they run side by side.
class ProjectCorruption : public ProjectHostile, public testing::WithParamInterface<int> {};

QByteArray CorruptionValue(int k) {
  if (k == 4) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QByteArray b(8, 0);
    std::memcpy(b.data(), &nan, 8);
    return b;
  }
  const int32_t values[] = {-1, 0x7FFFFFF0, -2147483647 - 1, 0x00100000};
  return Int32Bytes(values[k]);
}

TEST_P(ProjectCorruption, EveryFieldEndsCleanly) {
  const QByteArray v = CorruptionValue(GetParam());
  int loaded = 0, refused = 0;
  for (const TFieldRecorder::TField& f : Recorder.Fields) {
    const int at = static_cast<int>(f.Pos);
    if (at + v.size() > Bytes.size()) continue;
    QByteArray b = Bytes;
    b.replace(at, v.size(), v);
    QString why;
    const TOutcome o = TryOpen(b, &why);
    ASSERT_NE(o, TOutcome::Foreign) << "at " << at << ": " << why.toStdString();
    (o == TOutcome::Loaded ? loaded : refused)++;
  }
  EXPECT_GT(refused, 0);
}

INSTANTIATE_TEST_SUITE_P(Values, ProjectCorruption, testing::Range(0, 5));

TEST_F(ProjectHostile, RecordsOfTheWrongClassAreRefused) {
  struct TCase {
    const char* From;
    const char* To;
  };
  // Same-length names, so only the class changes: registered classes in the
  // wrong list, and names nobody registered.
  for (const TCase& c : {TCase{"TBorehole", "TDatalist"}, TCase{"TZorv", "TWell"}, TCase{"TDWQ", "TXYZ"},
                         TCase{"TAnalysis", "TBorehole"}, TCase{"THeatDatapoint", "TTimeDischarge"}}) {
    SCOPED_TRACE(c.From);
    const QByteArray b = RenameClass(Bytes, QString::fromLatin1(c.From), QString::fromLatin1(c.To));
    ASSERT_NE(b, Bytes);
    EXPECT_EQ(TryOpen(b), TOutcome::Refused);
  }
}

TEST_F(ProjectHostile, MetafilesClaimingHugeFramesOpenWithoutAPixelBuffer) {
  // Small files whose site-plan picture claims 20,000 × 20,000 pixels: the
  // metafile is kept as it is and drawn as a placeholder, so no pixel buffer
  // of the claimed size (1.6 GB) may be made for it.
  for (const char* name : {"emf-frame-20000px.DWQ", "wmf-placeable-20000px.DWQ"}) {
    SCOPED_TRACE(name);
    const QString file = TestDataPath(QLatin1String(name));
    std::unique_ptr<TProject> p;
    ASSERT_NO_THROW(p = OpenProjectFile(file));
    auto* meta = dynamic_cast<TMyMetafile*>(p->MapImage.get());
    ASSERT_NE(meta, nullptr);
    EXPECT_EQ(meta->Width(), 20000);
    EXPECT_EQ(meta->Height(), 20000);
    EXPECT_TRUE(p->MapBMP.isNull());
    // Kept byte for byte through a save and a second open.
    auto copy = ProjectFromBytes(ProjectBytes(*p));
    auto* kept = dynamic_cast<TMyMetafile*>(copy->MapImage.get());
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->Data(), meta->Data());
    EXPECT_TRUE(copy->MapBMP.isNull());
  }
}

TEST_F(ProjectHostile, FailedOpenLeavesTheOpenProjectAsItWas) {
  QTemporaryDir dir;
  const QString name = dir.filePath("damaged.DWQ");
  auto open = SampleProject(6);
  const QByteArray before = ProjectBytes(*open);
  for (const QByteArray& damaged :
       {Bytes.left(Bytes.size() / 2), RenameClass(Bytes, "TZorv", "TWell"), QByteArray("Quenlark DWQ")}) {
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(damaged);
    f.close();
    std::unique_ptr<TProject> loaded;
    EXPECT_THROW(loaded = OpenProjectFile(name), EDwqError);
    EXPECT_EQ(loaded, nullptr);
    EXPECT_EQ(ProjectBytes(*open), before);
  }
}
