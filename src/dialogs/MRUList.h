#pragma once
// The recently used project files and the example projects of the welcome
// panel: ordered lists of file entries kept in the settings, one subkey per
// entry ("File00" is the oldest). The recent files belong to the user and are
// written back after every change; the examples are installed with the program
// and only read.
#include <QDateTime>
#include <QString>

#include <memory>
#include <vector>

// One entry: the file (its identity, compared with case), its project name and
// the file's modification time when the list was read (invalid for an entry
// added by AddFile).
class TFileListInfo {
public:
  const QString& Filename() const { return FFilename; }
  void SetFilename(const QString& Value) { FFilename = Value; }
  const QString& ProjectName() const { return FProjectName; }
  void SetProjectName(const QString& Value) { FProjectName = Value; }
  const QDateTime& DateModified() const { return FDateModified; }
  void SetDateModified(const QDateTime& Value) { FDateModified = Value; }

private:
  QString FFilename;
  QDateTime FDateModified;
  QString FProjectName;
};

class TFileInfolist {
public:
  TFileInfolist();
  virtual ~TFileInfolist();
  TFileInfolist(const TFileInfolist&) = delete;
  TFileInfolist& operator=(const TFileInfolist&) = delete;

  // Settings key of the list (a key below the program's settings key).
  const QString& RegPath() const { return FRegPath; }
  void SetRegPath(const QString& Value) { FRegPath = Value; }
  int MaxFilesInList() const { return FMaxFilesInList; }
  void SetMaxFilesInList(int Value) { FMaxFilesInList = Value; }

  int Count() const { return int(FItems.size()); }
  TFileListInfo* Items(int Index) const { return FItems.at(size_t(Index)).get(); }
  void Clear() { FItems.clear(); }

  // Writes all entries. The key's old entries are removed first, so an entry
  // that left the list never comes back at the next start.
  virtual void WriteToRegistry();
  // Replaces the entries by those stored in the settings whose files exist.
  virtual void CreateFromRegistry();
  // Adds the file as the newest entry, or makes an existing entry of the same
  // name the newest; drops the oldest beyond MaxFilesInList.
  virtual TFileListInfo* AddFile(const QString& AFilename, const QString& AProjectname);

protected:
  // Reads the entries from an opened settings key.
  void ReadEntries(const class TSettingsIniFile& Ini);
  void TrimToMax();

private:
  std::vector<std::unique_ptr<TFileListInfo>> FItems;
  QString FRegPath;
  int FMaxFilesInList;
};

// The example projects: read from the machine's settings, or, when those hold
// no examples, from the list installed beside the program; never written.
class TExampleFilelist : public TFileInfolist {
public:
  void CreateFromRegistry() override;
  void WriteToRegistry() override {}
  // The settings file that the installation puts beside the program
  // ("<program folder>/../share/dwq/examples.ini" or "<program folder>/examples.ini").
  static QStringList InstalledExampleFiles();
};

// The project name of an entry that has none.
QString NoProjectNameText();
