#include "model/StreamClasses.h"

#include "model/ModelStrings.h"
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

QString ClassNotRegisteredText(const QString& AClassName) {
  return InterfaceText("Klasse <%1> ist nicht registriert", "Class <%1> is not registered").arg(AClassName);
}

QString StorerNotFoundText(const QString& AStorerName) {
  return InterfaceText("Die Store-Methode <%1> wurde nicht gefunden", "The store method <%1> was not found")
      .arg(AStorerName);
}

const TMyObjItem* FindStreamClass(QStringView ClassName) {
  auto it = Lower(ClassName);
  if (it != Registry().end() && CompareNames(it->ClassName, ClassName) == 0) return &*it;
  return nullptr;
}

TObject* TMyObjItem::CreateAndLoad(BinReader& S) const {
  if (!Loader) throw EClassNotFound(
        InterfaceText("Die Load-Methode <%1> wurde nicht gefunden", "The load method <%1> was not found").arg(LoaderName));
  std::unique_ptr<TObject> obj(CreateBlank());
  Loader(obj.get(), S);
  return obj.release();
}

void TMyObjItem::WriteObject(TObject* AObject, BinWriter& S) const {
  const TMyObjItem* own = FindStreamClass(AObject->ClassName());
  const TMyObjItem* e = own ? own : this;
  if (!e->Storer)
    throw EClassNotFound(StorerNotFoundText(e->StorerName));
  e->Storer(AObject, S);
}

void WriteStreamObject(TObject* Obj, BinWriter& S) {
  if (!Obj) throw EClassNotFound(QStringLiteral("Nil Source Class!"));
  const QString name = Obj->ClassName();
  const TMyObjItem* e = FindStreamClass(name);
  if (!e) throw EClassNotFound(ClassNotRegisteredText(name));
  WriteStreamString(S, name);
  if (!e->Storer)
    throw EClassNotFound(StorerNotFoundText(e->StorerName));
  e->Storer(Obj, S);
}

QStringView ReadStreamClassName(BinReader& S, TStreamClassName& Name) {
  // A data list holds one record per sample: short class names are read into
  // a buffer of the caller rather than into a string of their own.
  const int32_t n = S.ReadInt32();
  S.CheckCount(n, 2);
  if (n <= TStreamClassName::ShortName) {
    S.ReadRaw(Name.Short, qint64(n) * 2);
    return QStringView(Name.Short, n);
  }
  Name.Long.resize(n);
  S.ReadRaw(Name.Long.data(), qint64(n) * 2);
  return Name.Long;
}

std::unique_ptr<TObject> ReadStreamObjectBody(BinReader& S, QStringView ClassName) {
  // Records nest through their lists (test, analysis, dataset); a damaged file
  // could nest them until the stack ends. Real records stay a few levels deep.
  thread_local int depth = 0;
  struct TDepth {
    TDepth() { ++depth; }
    ~TDepth() { --depth; }
  } level;
  if (depth > MaxObjectNesting)
    throw EStreamError(InterfaceText("Die Objekte der Datei sind zu tief verschachtelt",
                                     "The objects of the file are nested too deeply"));
  const TMyObjItem* e = FindStreamClass(ClassName);
  if (!e) throw EClassNotFound(ClassNotRegisteredText(ClassName.toString()));
  return std::unique_ptr<TObject>(e->CreateAndLoad(S));
}

std::unique_ptr<TObject> ReadStreamObject(BinReader& S) {
  TStreamClassName name;
  return ReadStreamObjectBody(S, ReadStreamClassName(S, name));
}

void ClearStreamClassRegistryForTests() { Registry().clear(); }
int StreamClassCount() { return static_cast<int>(Registry().size()); }

QString UnexpectedClassText(const QString& AClassName) {
  return InterfaceText("Unerwartete Klasse <%1> in der Liste", "Unexpected class <%1> in the list").arg(AClassName);
}
