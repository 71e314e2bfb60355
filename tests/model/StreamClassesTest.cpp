/*
 * Tests the stream class registry and the owning object list built on it. Each persisted class is
 * registered with the names of its loader and storer. WriteStreamObject writes a class-name record
 * followed by the storer's output. ReadStreamObject finds the class by that name, builds an
 * instance through its TBlank constructor and runs the loader. TTestList frames its items as an
 * owns-objects byte, an item count and one such record per item. The fixture registers the classes
 * before each test, and TTestUnregistered is never registered.
 */
#include "model/StreamUtils.h"
#include "model/VomkObjectList.h"
#include "support/TestUtil.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Small persisted classes for the registry's tests.
class TTestPoint : public TObject {
  DWQ_CLASS(TTestPoint)
public:
  TTestPoint() : X(7), Name("default") {}
  // Loaded objects are built through this constructor, so X and Name keep their in-class
  // initialisers and not the 7 and "default" of the default constructor.
  explicit TTestPoint(TBlank) {}
  void Read(BinReader& S) { X = S.ReadDouble(); }
  void Write(BinWriter& S) { S.WriteDouble(X); }
  double X = 0;
  QString Name;
};

class TTestNoLoader : public TObject {
  DWQ_CLASS(TTestNoLoader)
public:
  explicit TTestNoLoader(TBlank) {}
  void Write(BinWriter&) {}
};

class TTestOther : public TObject {
  DWQ_CLASS(TTestOther)
public:
  explicit TTestOther(TBlank) {}
  void Read(BinReader&) {}
  void Write(BinWriter&) {}
};

class TTestNoStorer : public TObject {
  DWQ_CLASS(TTestNoStorer)
public:
  explicit TTestNoStorer(TBlank) {}
  void Read(BinReader&) {}
};

class TTestUnregistered : public TObject {
  DWQ_CLASS(TTestUnregistered)
};

class TTestList : public TVomkObjectListOf<TTestPoint> {
  DWQ_CLASS(TTestList)
public:
  TTestList() : TVomkObjectListOf<TTestPoint>(true) {}
  explicit TTestList(TBlank b) : TVomkObjectListOf<TTestPoint>(b) {}
};

class StreamClasses : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterStreamClass<TTestPoint>("Read", "Write");
    // The loader name given here is not a method this class has, so writing works but reading a
    // record of it fails.
    RegisterStreamClass<TTestNoLoader>("Load", "Write");
    RegisterStreamClass<TTestOther>("Read", "Write");
    // The storer name given here is not a method this class has, so reading works but writing
    // fails.
    RegisterStreamClass<TTestNoStorer>("Read", "Store");
    RegisterStreamClass<TTestList>("ReadData", "WriteData");
  }
};
}  // namespace

TEST_F(StreamClasses, LookupIsCaseInsensitiveAndFirstRegistrationWins) {
  ASSERT_NE(FindStreamClass("ttestpoint"), nullptr);
  EXPECT_EQ(FindStreamClass("TTESTPOINT")->ClassName, "TTestPoint");
  // A second registration of a class that is already registered is ignored, so the loader name
  // stays Read.
  RegisterStreamClass<TTestPoint>("Other", "Other");
  EXPECT_EQ(FindStreamClass("TTestPoint")->LoaderName, "Read");
  EXPECT_EQ(FindStreamClass("TNothing"), nullptr);
}

TEST_F(StreamClasses, ObjectRecordAndBlankInstance) {
  TTestPoint p;
  p.X = 2.5;
  QByteArray d = WrittenBytes([&](BinWriter& w) { WriteStreamObject(&p, w); });
  // The 32 bytes are a 4-byte character count, then 10 UTF-16 units of TTestPoint at two bytes
  // each, then the 8-byte double X.
  EXPECT_EQ(d.size(), 4 + 2 * 10 + 8);
  // a class name in other letter case is found when reading
  d[4] = 't';
  QBuffer b(&d);
  b.open(QIODevice::ReadOnly);
  BinReader r(&b);
  auto o = ReadStreamObject(r);
  auto* q = dynamic_cast<TTestPoint*>(o.get());
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->X, 2.5);
  EXPECT_EQ(q->Name, "");  // no constructor default in a loaded object
}

TEST_F(StreamClasses, RegistryErrorsCarryTheirTexts) {
  TTestUnregistered u;
  TTestNoStorer other(Blank);
  struct {
    std::function<void()> f;
    const char* message;
  } cases[] = {
      {[&] { WrittenBytes([&](BinWriter& w) { WriteStreamObject(nullptr, w); }); }, "Nil Source Class!"},
      {[&] { WrittenBytes([&](BinWriter& w) { WriteStreamObject(&u, w); }); }, "Klasse <TTestUnregistered> ist nicht registriert"},
      {[&] { WrittenBytes([&](BinWriter& w) { WriteStreamObject(&other, w); }); }, "Die Store-Methode <Store> wurde nicht gefunden"},
      {[&] {
         QByteArray d = WrittenBytes([](BinWriter& w) { WriteStreamString(w, "TGhost"); });
         QBuffer b(&d);
         b.open(QIODevice::ReadOnly);
         BinReader r(&b);
         ReadStreamObject(r);
       },
       "Klasse <TGhost> ist nicht registriert"},
      {[&] {
         QByteArray d = WrittenBytes([](BinWriter& w) { WriteStreamString(w, "TTestNoLoader"); });
         QBuffer b(&d);
         b.open(QIODevice::ReadOnly);
         BinReader r(&b);
         ReadStreamObject(r);
       },
       "Die Load-Methode <Load> wurde nicht gefunden"},
  };
  // Each case must throw EClassNotFound carrying exactly its text. Any other exception type leaves
  // the loop and fails the test.
  for (auto& c : cases) {
    try {
      c.f();
      ADD_FAILURE() << "no exception for " << c.message;
    } catch (const EClassNotFound& e) {
      EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
    }
  }
}

TEST_F(StreamClasses, ListRecord) {
  TTestList empty;
  // An owns-objects byte of 1 followed by a 4-byte item count of 0.
  EXPECT_EQ(Hex(WrittenBytes([&](BinWriter& w) { empty.WriteData(w); })), "01 00 00 00 00");

  TTestList l;
  for (double x : {1.0, 2.0, 3.0}) {
    auto* p = new TTestPoint;
    p->X = x;
    l.Add(p);
  }
  QByteArray d = WrittenBytes([&](BinWriter& w) { l.WriteData(w); });
  d[0] = 0;  // an owns-objects byte of 0 still gives an owning list
  QBuffer b(&d);
  b.open(QIODevice::ReadOnly);
  BinReader r(&b);
  TTestList back(Blank);
  auto* keep = new TTestPoint;
  back.Add(keep);  // items already in the list stay
  // ReadData appends the 3 read items after keep, giving 4 items, with the last one read at index
  // 3.
  back.ReadData(r);
  EXPECT_TRUE(back.OwnsObjects);
  ASSERT_EQ(back.Count(), 4);
  EXPECT_EQ(back.Item(0), keep);
  EXPECT_EQ(back.Item(3)->X, 3.0);
}

TEST_F(StreamClasses, DamagedListsAreCleanErrors) {
  TTestList l;
  for (int i = 0; i < 3; ++i) l.Add(new TTestPoint);
  QByteArray good = WrittenBytes([&](BinWriter& w) { l.WriteData(w); });
  // a record of an unexpected class inside the list
  TTestOther other(Blank);
  QByteArray wrong = WrittenBytes([&](BinWriter& w) {
    w.WriteBool(true);
    w.WriteInt32(1);
    WriteStreamObject(&other, w);
  });
  struct {
    QByteArray data;
  } cases[] = {{FromHex("01 FF FF FF FF")}, {FromHex("01 FF FF FF 7F")}, {wrong}};
  for (auto& c : cases) {
    QBuffer b(&c.data);
    b.open(QIODevice::ReadOnly);
    BinReader r(&b);
    TTestList back(Blank);
    EXPECT_THROW(back.ReadData(r), EDwqError);
  }
  // truncation at every offset
  for (int cut = 0; cut < good.size(); ++cut) {
    QByteArray part = good.left(cut);
    QBuffer b(&part);
    b.open(QIODevice::ReadOnly);
    BinReader r(&b);
    TTestList back(Blank);
    EXPECT_THROW(back.ReadData(r), EDwqError) << cut;
  }
}

TEST_F(StreamClasses, FilesSaveAtomically) {
  QTemporaryDir dir;
  QString fn = dir.filePath("list.bin");
  TTestList l;
  l.Add(new TTestPoint);
  l.SaveToFile(fn);
  std::unique_ptr<TVomkObjectList> back(TVomkObjectList::CreateFromFile(fn));
  EXPECT_EQ(back->Count(), 1);
  QFile f(fn);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QByteArray before = f.readAll();
  f.close();
  // a failing save (unregistered item) leaves the old file as it was
  l.Add(new TTestUnregistered);
  // The unregistered item makes the save throw partway through. The file on disk must still hold
  // the bytes of the earlier save.
  EXPECT_THROW(l.SaveToFile(fn), EClassNotFound);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), before);
  // A missing file throws EStreamError rather than giving back a list.
  EXPECT_THROW(TVomkObjectList::CreateFromFile(dir.filePath("missing.bin")), EStreamError);
}
