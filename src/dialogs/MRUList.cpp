/*
 * Keeps a most-recently-used list of files with their project names, capped at a maximum count and
 * stored in a settings file as one section per entry. The newest entry is at the back of the list.
 * AddFile moves an existing entry to the back or appends a new one, then trims the oldest entries
 * from the front. Reading skips entries whose file no longer exists and stamps each kept entry
 * with its file's modification time.
 */
#include "dialogs/MRUList.h"

#include "platform/core/SettingsStore.h"
#include "platform/core/StringTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {
const QString kFilename = QStringLiteral("Filename");
const QString kProjectname = QStringLiteral("Projectname");

// Section names are "File" plus an index padded to two digits: index 3 gives "File03", and index
// 100 gives "File100".
QString EntryKey(int Index) { return QStringLiteral("File%1").arg(Index, 2, 10, QLatin1Char('0')); }

bool IsEntryKey(const QString& Name) { return Name.startsWith(QStringLiteral("File")); }
}  // namespace

QString NoProjectNameText() {
  return InterfaceText("Kein Projektname angegeben", "No project name given");
}

TFileInfolist::TFileInfolist() : FRegPath(QStringLiteral("Software\\Quenlark")), FMaxFilesInList(20) {}

TFileInfolist::~TFileInfolist() = default;

// Matching is by exact filename string, so a repeated file moves to the back and takes the new
// project name instead of being listed twice.
TFileListInfo* TFileInfolist::AddFile(const QString& AFilename, const QString& AProjectname) {
  auto it = std::find_if(FItems.begin(), FItems.end(),
                         [&](const auto& e) { return e->Filename() == AFilename; });
  TFileListInfo* entry;
  if (it != FItems.end()) {
    std::unique_ptr<TFileListInfo> moved = std::move(*it);
    FItems.erase(it);
    entry = moved.get();
    FItems.push_back(std::move(moved));
  } else {
    FItems.push_back(std::make_unique<TFileListInfo>());
    entry = FItems.back().get();
  }
  entry->SetFilename(AFilename);
  entry->SetProjectName(AProjectname);
  TrimToMax();
  // The entry itself may have been dropped when the list holds no entries at all.
  return FItems.empty() || FItems.back().get() != entry ? nullptr : entry;
}

void TFileInfolist::TrimToMax() {
  // A negative maximum counts as 0 and empties the list. With a maximum of 20 and 22 items, the
  // first two (the oldest) are erased.
  const size_t max = size_t(std::max(FMaxFilesInList, 0));
  if (FItems.size() > max) FItems.erase(FItems.begin(), FItems.begin() + ptrdiff_t(FItems.size() - max));
}

void TFileInfolist::WriteToRegistry() {
  TSettingsIniFile ini(FRegPath);
  // Entries beyond the new end would otherwise be read again at the next start
  // and bring back files the user has already seen leave the list.
  for (const QString& s : ini.ReadSections(QString()))
    if (IsEntryKey(s)) ini.EraseSection(s);
  for (int i = 0; i < Count(); ++i) {
    ini.WriteString(EntryKey(i), kFilename, FItems[size_t(i)]->Filename());
    ini.WriteString(EntryKey(i), kProjectname, FItems[size_t(i)]->ProjectName());
  }
  ini.UpdateFile();
}

void TFileInfolist::ReadEntries(const TSettingsIniFile& Ini) {
  for (const QString& s : Ini.ReadSections(QString())) {
    const QString name = Ini.ReadString(s, kFilename, QString());
    // An entry without a project name gets the localized placeholder text.
    const QString project = Ini.ReadString(s, kProjectname, NoProjectNameText());
    const QFileInfo fi(name);
    // Files that are gone or no longer regular files are skipped, so they disappear from the
    // settings at the next write.
    if (name.isEmpty() || !fi.isFile()) continue;
    TFileListInfo* e = AddFile(name, project);
    if (e) e->SetDateModified(fi.lastModified());
  }
  TrimToMax();
}

void TFileInfolist::CreateFromRegistry() {
  Clear();
  ReadEntries(TSettingsIniFile(FRegPath));
}

QStringList TExampleFilelist::InstalledExampleFiles() {
  const QDir dir(QCoreApplication::applicationDirPath());
  return {dir.filePath(QStringLiteral("../share/dwq/examples.ini")), dir.filePath(QStringLiteral("examples.ini"))};
}

// Machine-wide entries take precedence. The installed example files are tried in order only when
// those yield nothing, and the first one that yields any entry ends the search.
void TExampleFilelist::CreateFromRegistry() {
  Clear();
  ReadEntries(TSettingsIniFile(RegPath(), TSettingsIniFile::LocalMachine));
  if (Count() > 0) return;
  for (const QString& f : InstalledExampleFiles()) {
    if (!QFileInfo(f).isFile()) continue;
    ReadEntries(TSettingsIniFile(RegPath(), f));
    if (Count() > 0) return;
  }
}
