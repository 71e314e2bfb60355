#include "model/StreamClasses.h"

#include "model/StreamUtils.h"

#include <algorithm>
#include <vector>

namespace {
// Kept sorted by the upper-cased class name.
std::vector<TMyObjItem>& Registry() {
  static std::vector<TMyObjItem> r;
  return r;
}

QString Key(const QString& name) { return name.toUpper(); }

std::vector<TMyObjItem>::iterator Lower(const QString& key) {
  auto& r = Registry();
  return std::lower_bound(r.begin(), r.end(), key,
                          [](const TMyObjItem& e, const QString& k) { return Key(e.ClassName) < k; });
}
}  // namespace

void StreamRegistryDetail::Add(TMyObjItem item) {
  QString key = Key(item.ClassName);
  auto it = Lower(key);
  if (it != Registry().end() && Key(it->ClassName) == key) return;  // duplicates ignored
  Registry().insert(it, std::move(item));
}

const TMyObjItem* FindStreamClass(const QString& ClassName) {
  QString key = Key(ClassName);
  auto it = Lower(key);
  if (it != Registry().end() && Key(it->ClassName) == key) return &*it;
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
  QString name = ReadStreamString(S);
  const TMyObjItem* e = FindStreamClass(name);
  if (!e) throw EClassNotFound(QStringLiteral("Klasse <%1> ist nicht registriert").arg(name));
  return std::unique_ptr<TObject>(e->CreateAndLoad(S));
}

void ClearStreamClassRegistryForTests() { Registry().clear(); }
int StreamClassCount() { return static_cast<int>(Registry().size()); }
