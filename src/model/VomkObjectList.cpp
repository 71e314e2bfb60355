#include "model/VomkObjectList.h"

#include "model/StreamUtils.h"
#include "platform/core/ReadFile.h"
#include "platform/core/SafeWrite.h"

#include <QFile>
#include <algorithm>

TVomkObjectList::~TVomkObjectList() { Clear(); }

int TVomkObjectList::Add(TObject* obj) {
  FItems.push_back(obj);
  return Count() - 1;
}

void TVomkObjectList::Insert(int index, TObject* obj) {
  index = std::clamp(index, 0, Count());
  FItems.insert(FItems.begin() + index, obj);
}

void TVomkObjectList::Delete(int index) {
  TObject* o = FItems.at(static_cast<size_t>(index));
  FItems.erase(FItems.begin() + index);
  if (OwnsObjects) delete o;
}

TObject* TVomkObjectList::Extract(TObject* obj) {
  int i = IndexOf(obj);
  if (i < 0) return nullptr;
  FItems.erase(FItems.begin() + i);
  return obj;
}

int TVomkObjectList::Remove(TObject* obj) {
  int i = IndexOf(obj);
  if (i >= 0) Delete(i);
  return i;
}

int TVomkObjectList::IndexOf(const TObject* obj) const {
  auto it = std::find(FItems.begin(), FItems.end(), obj);
  return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

void TVomkObjectList::Move(int from, int to) {
  if (from == to) return;
  TObject* o = FItems.at(static_cast<size_t>(from));
  FItems.erase(FItems.begin() + from);
  FItems.insert(FItems.begin() + std::clamp(to, 0, Count()), o);
}

void TVomkObjectList::Exchange(int a, int b) { std::swap(FItems.at(a), FItems.at(b)); }

void TVomkObjectList::Clear() {
  std::vector<TObject*> items;
  items.swap(FItems);
  if (OwnsObjects)
    for (TObject* o : items) delete o;
}

void TVomkObjectList::WriteData(BinWriter& S) {
  S.WriteBool(OwnsObjects);
  S.WriteInt32(Count());
  for (TObject* o : FItems) WriteStreamObject(o, S);
}

void TVomkObjectList::ReadData(BinReader& S) {
  S.ReadByte();  // the list keeps the ownership it was made with
  int32_t n = S.ReadInt32();
  // An object record is at least a stream-string count and one character.
  S.CheckCount(n, 6);
  Reserve(Count() + n);
  for (int32_t i = 0; i < n; ++i) {
    std::unique_ptr<TObject> o = ReadStreamObject(S);
    if (!AcceptsItem(o.get()))
      throw EStreamError(UnexpectedClassText(o->ClassName()));
    Add(o.release());
  }
}

void OpenFileForReading(QFile& f) { OpenRegularFile(f); }

void TVomkObjectList::LoadFromFile(const QString& FileName) {
  QFile f(FileName);
  OpenFileForReading(f);
  BinReader r(&f);
  // Only a project file has a header with its version; a list file of its own
  // is read as one of the running version, whatever project was read before.
  TLoadedFileVersionGuard version(ProjectFileMajor, ProjectFileMinor);
  ReadData(r);
}

void TVomkObjectList::SaveToFile(const QString& FileName) {
  TSafeFile f(FileName);
  if (!f.open(QIODevice::WriteOnly)) f.ThrowError();
  WriteTo(f);
  f.Commit();
}

void TVomkObjectList::WriteTo(TSafeFile& AFile) {
  BinWriter w(&AFile);
  try {
    WriteData(w);  // an exception discards the temporary file; the old file stays
  } catch (const EStreamError&) {
    // A write the system refused: its reason and the file's name say more
    // than the stream's own message.
    if (AFile.Failed()) AFile.ThrowError();
    throw;
  }
}

TVomkObjectList* TVomkObjectList::CreateFromFile(const QString& FileName) {
  auto l = std::make_unique<TVomkObjectList>(true);
  l->LoadFromFile(FileName);
  return l.release();
}
