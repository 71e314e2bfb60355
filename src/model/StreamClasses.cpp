#include "model/StreamClasses.h"

#include "model/StreamUtils.h"

#include <algorithm>
#include <vector>

namespace {
// Kept sorted by the class name compared without regard to case. Every object
// record of a project file is looked up here, so names are compared in place
// rather than upper-cased copies being made for each comparison.
std::vector<TMyObjItem>& Registry() {
  static std::vector<TMyObjItem> r;
  return r;
}

int CompareNames(QStringView a, QStringView b) { return a.compare(b, Qt::CaseInsensitive); }

std::vector<TMyObjItem>::iterator Lower(QStringView name) {
  auto& r = Registry();
  return std::lower_bound(r.begin(), r.end(), name,
                          [](const TMyObjItem& e, QStringView k) { return CompareNames(e.ClassName, k) < 0; });
}
}  // namespace

void StreamRegistryDetail::Add(TMyObjItem item) {
  auto it = Lower(item.ClassName);
  if (it != Registry().end() && CompareNames(it->ClassName, item.ClassName) == 0) return;  // duplicates ignored
  Registry().insert(it, std::move(item));
}

const TMyObjItem* FindStreamClass(QStringView ClassName) {
  auto it = Lower(ClassName);
  if (it != Registry().end() && CompareNames(it->ClassName, ClassName) == 0) return &*it;
  return nullptr;
}

TObject* TMyObjItem::CreateAndLoad(BinReader& S) const {
  if (!Loader) throw EClassNotFound(QStringLiteral("Die Load-Methode <%1> wurde nicht gefunden").arg(LoaderName));
  std::unique_ptr<TObject> obj(CreateBlank());
  Loader(obj.get(), S);
  return obj.release();
}

void TMyObjItem::WriteObject(TObject* AObject, BinWriter& S) const {
  const TMyObjItem* own = FindStreamClass(AObject->ClassName());
  const TMyObjItem* e = own ? own : this;
  if (!e->Storer)
    throw EClassNotFound(QStringLiteral("Die Store-Methode <%1> wurde nicht gefunden").arg(e->StorerName));
  e->Storer(AObject, S);
}

void WriteStreamObject(TObject* Obj, BinWriter& S) {
  if (!Obj) throw EClassNotFound(QStringLiteral("Nil Source Class!"));
  const QString name = Obj->ClassName();
  const TMyObjItem* e = FindStreamClass(name);
  if (!e) throw EClassNotFound(QStringLiteral("Klasse <%1> ist nicht registriert").arg(name));
  WriteStreamString(S, name);
  if (!e->Storer)
    throw EClassNotFound(QStringLiteral("Die Store-Methode <%1> wurde nicht gefunden").arg(e->StorerName));
  e->Storer(Obj, S);
}

std::unique_ptr<TObject> ReadStreamObject(BinReader& S) {
  // Records nest through their lists (test, analysis, dataset); a damaged file
  // could nest them until the stack ends. Real records stay a few levels deep.
  thread_local int depth = 0;
  struct TDepth {
    TDepth() { ++depth; }
    ~TDepth() { --depth; }
  } level;
  if (depth > MaxObjectNesting)
    throw EStreamError(QStringLiteral("Die Objekte der Datei sind zu tief verschachtelt"));
  // A data list holds one record per sample: short class names are read into
  // a buffer on the stack rather than into a string of their own.
  const int32_t n = S.ReadInt32();
  S.CheckCount(n, 2);
  constexpr int32_t ShortName = 64;
  char16_t buf[ShortName];
  QString longName;
  QStringView name;
  if (n <= ShortName) {
    S.ReadRaw(buf, qint64(n) * 2);
    name = QStringView(buf, n);
  } else {
    longName.resize(n);
    S.ReadRaw(longName.data(), qint64(n) * 2);
    name = longName;
  }
  const TMyObjItem* e = FindStreamClass(name);
  if (!e) throw EClassNotFound(QStringLiteral("Klasse <%1> ist nicht registriert").arg(name.toString()));
  return std::unique_ptr<TObject>(e->CreateAndLoad(S));
}

void ClearStreamClassRegistryForTests() { Registry().clear(); }
int StreamClassCount() { return static_cast<int>(Registry().size()); }
