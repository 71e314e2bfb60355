#pragma once
// The stream-class registry: class name (case-insensitive) -> factory of a blank
// instance, loader and storer looked up by their names. Persisted objects are
// written as their class name followed by their own record.
#include "platform/core/BinStream.h"
#include "platform/core/Errors.h"

#include <QString>
#include <functional>
#include <memory>
#include <type_traits>

// Selects the constructor that makes a blank instance: every field zero, false,
// empty or null, no owned member created. Loaders create what they own.
struct TBlank {};
inline constexpr TBlank Blank{};

// Root of every persisted class.
class TObject {
public:
  virtual ~TObject() = default;
  virtual QString ClassName() const = 0;
};

// Declares the class name of a persisted class.
#define DWQ_CLASS(Name)                                                       \
public:                                                                       \
  static QString StaticClassName() { return QStringLiteral(#Name); }         \
  QString ClassName() const override { return QStringLiteral(#Name); }       \
                                                                              \
private:

// Registry entry.
struct TMyObjItem {
  QString ClassName;
  QString LoaderName;
  QString StorerName;
  std::function<TObject*()> CreateBlank;
  // Empty when the class publishes no operation of that name.
  std::function<void(TObject*, BinReader&)> Loader;
  std::function<void(TObject*, BinWriter&)> Storer;

  // Creates a blank instance and calls its loader; the caller owns the result.
  TObject* CreateAndLoad(BinReader& S) const;
  // Calls the storer of the object's class.
  void WriteObject(TObject* AObject, BinWriter& S) const;
};

namespace StreamRegistryDetail {
void Add(TMyObjItem item);

template <class T>
std::function<void(TObject*, BinReader&)> BindLoader(const QString& name) {
  if constexpr (requires(T& t, BinReader& r) { t.Read(r); }) {
    if (name == QLatin1String("Read")) return [](TObject* o, BinReader& s) { static_cast<T*>(o)->Read(s); };
  }
  if constexpr (requires(T& t, BinReader& r) { t.ReadData(r); }) {
    if (name == QLatin1String("ReadData"))
      return [](TObject* o, BinReader& s) { static_cast<T*>(o)->ReadData(s); };
  }
  return {};
}

template <class T>
std::function<void(TObject*, BinWriter&)> BindStorer(const QString& name) {
  if constexpr (requires(T& t, BinWriter& w) { t.Write(w); }) {
    if (name == QLatin1String("Write")) return [](TObject* o, BinWriter& s) { static_cast<T*>(o)->Write(s); };
  }
  if constexpr (requires(T& t, BinWriter& w) { t.WriteData(w); }) {
    if (name == QLatin1String("WriteData"))
      return [](TObject* o, BinWriter& s) { static_cast<T*>(o)->WriteData(s); };
  }
  return {};
}
}  // namespace StreamRegistryDetail

// Adds an entry under T's class name; a second registration of a name keeps the first.
template <class T>
void RegisterStreamClass(const QString& LoaderName, const QString& StorerName) {
  static_assert(std::is_base_of_v<TObject, T>);
  TMyObjItem item;
  item.ClassName = T::StaticClassName();
  item.LoaderName = LoaderName;
  item.StorerName = StorerName;
  item.CreateBlank = [] { return static_cast<TObject*>(new T(Blank)); };
  item.Loader = StreamRegistryDetail::BindLoader<T>(LoaderName);
  item.Storer = StreamRegistryDetail::BindStorer<T>(StorerName);
  StreamRegistryDetail::Add(std::move(item));
}

// The entry of a class name (case-insensitive), or null.
const TMyObjItem* FindStreamClass(QStringView ClassName);
inline const TMyObjItem* FindStreamClass(const QString& ClassName) { return FindStreamClass(QStringView(ClassName)); }
// Writes one object record (class name, then the class's own record).
void WriteStreamObject(TObject* Obj, BinWriter& S);
// Reads one object record; the caller owns the new object. More than
// MaxObjectNesting records, each inside the one before, are a read error.
inline constexpr int MaxObjectNesting = 32;
std::unique_ptr<TObject> ReadStreamObject(BinReader& S);
// The read error's text for a list that holds a record of a class it does not take.
QString UnexpectedClassText(const QString& AClassName);
// "Klasse <name> ist nicht registriert" and "Die Store-Methode <name> wurde
// nicht gefunden" in the interface language.
QString ClassNotRegisteredText(const QString& AClassName);
QString StorerNotFoundText(const QString& AStorerName);
// The two halves of ReadStreamObject, for lists that read some classes of
// items in place: the class name (short names kept in the buffer, without an
// allocation), then the object of that name with its record.
struct TStreamClassName {
  static constexpr int32_t ShortName = 64;
  char16_t Short[ShortName];
  QString Long;
};
QStringView ReadStreamClassName(BinReader& S, TStreamClassName& Name);
std::unique_ptr<TObject> ReadStreamObjectBody(BinReader& S, QStringView ClassName);
// Reads one object record and refuses (read error) an object that is not a T.
template <class T>
std::unique_ptr<T> ReadStreamObjectAs(BinReader& S) {
  std::unique_ptr<TObject> o = ReadStreamObject(S);
  T* t = dynamic_cast<T*>(o.get());
  if (!t) throw EStreamError(QStringLiteral("Unerwartete Klasse <%1> in der Datei").arg(o->ClassName()));
  o.release();
  return std::unique_ptr<T>(t);
}
// Removes every registration (tests only).
void ClearStreamClassRegistryForTests();
// Number of registered classes.
int StreamClassCount();

// The clipboard format name the registry announces; used nowhere else.
inline const char* const ClipboardFormatName = "Quenlark Object";
