#pragma once
// The owning object list on which every persisted list rests. Its record is the
// owns-objects byte, the Int32 count and one object record per item.
#include "model/StreamClasses.h"

#include <QString>
#include <vector>

class TSafeFile;

class TVomkObjectList : public TObject {
public:
  explicit TVomkObjectList(bool AOwnsObjects = true) : OwnsObjects(AOwnsObjects) {}
  // A blank list still owns its items: every streamed list of the program does.
  explicit TVomkObjectList(TBlank) : OwnsObjects(true) {}
  ~TVomkObjectList() override;
  TVomkObjectList(const TVomkObjectList&) = delete;
  TVomkObjectList& operator=(const TVomkObjectList&) = delete;

  QString ClassName() const override { return QStringLiteral("TVomkObjectList"); }

  bool OwnsObjects;

  int Count() const { return static_cast<int>(FItems.size()); }
  TObject* Items(int i) const { return FItems.at(static_cast<size_t>(i)); }
  TObject* operator[](int i) const { return Items(i); }
  int Add(TObject* obj);
  void Insert(int index, TObject* obj);
  // Removes (and frees, when owning) the item at index.
  void Delete(int index);
  // Removes the item without freeing it and returns it.
  TObject* Extract(TObject* obj);
  int Remove(TObject* obj);
  int IndexOf(const TObject* obj) const;
  void Move(int from, int to);
  void Exchange(int a, int b);
  void Clear();
  void Reserve(int n) { FItems.reserve(static_cast<size_t>(n)); }
  const std::vector<TObject*>& Items() const { return FItems; }

  // Whether an item of this kind may be put into the list (reading refuses others).
  virtual bool AcceptsItem(const TObject* obj) const { return obj != nullptr; }

  virtual void LoadFromFile(const QString& FileName);
  // Written through a temporary file: a failed save leaves the old file untouched.
  virtual void SaveToFile(const QString& FileName);
  // Writes the list's record into an open safe file, which the caller then
  // commits; a write the system refused is raised with the file's name.
  void WriteTo(TSafeFile& AFile);
  virtual void ReadData(BinReader& S);
  virtual void WriteData(BinWriter& S);

  static TVomkObjectList* CreateFromFile(const QString& FileName);

protected:
  std::vector<TObject*> FItems;
};

// A list whose items must be T (or derived from it).
template <class T>
class TVomkObjectListOf : public TVomkObjectList {
public:
  using TVomkObjectList::TVomkObjectList;
  bool AcceptsItem(const TObject* obj) const override { return dynamic_cast<const T*>(obj) != nullptr; }
  T* Item(int i) const { return static_cast<T*>(Items(i)); }
};

// Opens a regular file for reading or raises EFileOpenError (an EStreamError)
// that names the file and the system's reason in the interface language.
class QFile;
void OpenFileForReading(QFile& f);
