#include "platform/core/FileRights.h"

#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/xattr.h>
#include <unistd.h>

namespace {

constexpr char AclAttribute[] = "system.posix_acl_access";

bool IsUserAttribute(const char* AName) { return std::strncmp(AName, "user.", 5) == 0; }

// The names of the attributes of a file (AFd, or the name AName when AFd < 0);
// -1 with errno set.
int AttributeNames(int AFd, const QByteArray& AName, QByteArray& ANames) {
  for (;;) {
    const ssize_t need = AFd >= 0 ? ::flistxattr(AFd, nullptr, 0) : ::llistxattr(AName.constData(), nullptr, 0);
    if (need < 0) return errno == ENOTSUP ? (ANames.clear(), 0) : -1;
    ANames.resize(need);
    const ssize_t n = AFd >= 0 ? ::flistxattr(AFd, ANames.data(), size_t(need))
                               : ::llistxattr(AName.constData(), ANames.data(), size_t(need));
    if (n >= 0) {
      ANames.truncate(n);
      return 0;
    }
    if (errno != ERANGE) return -1;  // else it grew meanwhile
  }
}

// The value of the attribute AAttribute of a file (AFd, or the name AName
// when AFd < 0); false with errno set (ENODATA: the file has none).
bool AttributeValue(int AFd, const QByteArray& AName, const char* AAttribute, QByteArray& AValue) {
  const auto get = [&](void* AInto, size_t ASize) {
    return AFd >= 0 ? ::fgetxattr(AFd, AAttribute, AInto, ASize) : ::lgetxattr(AName.constData(), AAttribute, AInto, ASize);
  };
  for (;;) {
    const ssize_t need = get(nullptr, 0);
    if (need < 0) return false;
    AValue.resize(need);
    const ssize_t n = get(AValue.data(), size_t(need));
    if (n >= 0) {
      AValue.truncate(n);
      return true;
    }
    if (errno != ERANGE) return false;
  }
}

// An access control list in the system's form: a version (2), then one
// record per entry of tag, rights (4 read, 2 write, 1 execute) and id, in the
// order of tag and id.
enum : quint16 { UserObj = 0x01, User = 0x02, GroupObj = 0x04, Group = 0x08, Mask = 0x10, Other = 0x20 };
struct TAclEntry {
  quint16 Tag, Perm;
  quint32 Id;
};
constexpr quint32 NoId = 0xffffffff;
constexpr qsizetype AclHeader = 4, AclRecord = 8;

bool InGroupClass(const TAclEntry& AEntry) {
  return AEntry.Tag == User || AEntry.Tag == GroupObj || AEntry.Tag == Group;
}

// The list that the mode AMode stands for.
std::vector<TAclEntry> ListOfMode(mode_t AMode) {
  return {{UserObj, quint16((AMode >> 6) & 7), NoId},
          {GroupObj, quint16((AMode >> 3) & 7), NoId},
          {Other, quint16(AMode & 7), NoId}};
}

// The entries of a list in the system's form.
std::vector<TAclEntry> ParseList(const QByteArray& AList) {
  std::vector<TAclEntry> entries;
  for (qsizetype at = AclHeader; at + AclRecord <= AList.size(); at += AclRecord)
    entries.push_back({qFromLittleEndian<quint16>(AList.constData() + at),
                       qFromLittleEndian<quint16>(AList.constData() + at + 2),
                       qFromLittleEndian<quint32>(AList.constData() + at + 4)});
  return entries;
}

// The list of the file AFd, or the one its mode stands for where it has none
// (or its file system keeps none). 0, or the error number.
int ReadList(int AFd, std::vector<TAclEntry>& AEntries) {
  QByteArray list;
  if (!AttributeValue(AFd, {}, AclAttribute, list)) {
    if (errno != ENODATA && errno != ENOTSUP) return errno;
    struct stat st {};
    if (::fstat(AFd, &st) != 0) return errno;
    AEntries = ListOfMode(st.st_mode);
    return 0;
  }
  AEntries = ParseList(list);
  return 0;
}

// Gives the file AFd the list AEntries, with a mask that is the union of its
// group class (the rights of every named entry and of the group). 0, or the
// error number.
int WriteList(int AFd, std::vector<TAclEntry> AEntries) {
  AEntries.erase(std::remove_if(AEntries.begin(), AEntries.end(), [](const TAclEntry& e) { return e.Tag == Mask; }),
                 AEntries.end());
  quint16 mask = 0;
  for (const TAclEntry& e : AEntries)
    if (InGroupClass(e)) mask |= e.Perm;
  AEntries.push_back({Mask, mask, NoId});
  std::sort(AEntries.begin(), AEntries.end(),
            [](const TAclEntry& a, const TAclEntry& b) { return a.Tag != b.Tag ? a.Tag < b.Tag : a.Id < b.Id; });
  QByteArray out(AclHeader + AclRecord * qsizetype(AEntries.size()), '\0');
  qToLittleEndian(quint32(2), out.data());
  for (size_t i = 0; i < AEntries.size(); ++i) {
    char* record = out.data() + AclHeader + AclRecord * qsizetype(i);
    qToLittleEndian(AEntries[i].Tag, record);
    qToLittleEndian(AEntries[i].Perm, record + 2);
    qToLittleEndian(AEntries[i].Id, record + 4);
  }
  return ::fsetxattr(AFd, AclAttribute, out.constData(), size_t(out.size()), 0) == 0 ? 0 : errno;
}

// What each entry lets through: the group class as the mask allows.
void ApplyMask(std::vector<TAclEntry>& AEntries) {
  const auto mask = std::find_if(AEntries.begin(), AEntries.end(), [](const TAclEntry& e) { return e.Tag == Mask; });
  if (mask == AEntries.end()) return;
  const quint16 allowed = mask->Perm;
  for (TAclEntry& e : AEntries)
    if (InGroupClass(e)) e.Perm &= allowed;
  AEntries.erase(mask);
}

// Gives AEntries the named entry ATag:AId:APerm, joined with one that is there.
void AddNamed(std::vector<TAclEntry>& AEntries, quint16 ATag, quint32 AId, quint16 APerm) {
  const auto named =
      std::find_if(AEntries.begin(), AEntries.end(), [&](const TAclEntry& e) { return e.Tag == ATag && e.Id == AId; });
  if (named != AEntries.end())
    named->Perm |= APerm;
  else
    AEntries.push_back({ATag, APerm, AId});
}

quint16 PermOf(const std::vector<TAclEntry>& AEntries, quint16 ATag) {
  const auto e = std::find_if(AEntries.begin(), AEntries.end(), [&](const TAclEntry& x) { return x.Tag == ATag; });
  return e == AEntries.end() ? 0 : e->Perm;
}

// GiveCopyRights for a file whose status is AFile and whose list is AWas
// (as it is kept, its mask still in it).
int GiveCopyRightsOf(int ACopy, const struct stat& AFile, std::vector<TAclEntry> AWas) {
  struct stat copy {};
  if (::fstat(ACopy, &copy) != 0) return errno;
  ApplyMask(AWas);
  const quint16 owner = PermOf(AWas, UserObj), group = PermOf(AWas, GroupObj), other = PermOf(AWas, Other);
  std::vector<TAclEntry> now{{UserObj, owner, NoId}, {GroupObj, 0, NoId}, {Other, other, NoId}};
  const auto give = [&](quint16 ATag, quint32 AId, quint16 APerm) {
    if (APerm == 0) return;
    if (ATag == User && AId == copy.st_uid) return;  // the copy's owner has it as its owner
    if (ATag == Group && AId == copy.st_gid)
      now[1].Perm |= APerm;
    else
      AddNamed(now, ATag, AId, APerm);
  };
  give(User, AFile.st_uid, owner);
  give(Group, AFile.st_gid, group);
  for (const TAclEntry& e : AWas)
    if (e.Tag == User || e.Tag == Group) give(e.Tag, e.Id, e.Perm);
  const auto modeOf = [](quint16 AOwner, quint16 AGroup, quint16 AOther) {
    return mode_t(AOwner << 6 | AGroup << 3 | AOther);
  };
  if (now.size() == 3) {  // no named entry: the mode says it all
    if (::fremovexattr(ACopy, AclAttribute) != 0 && errno != ENODATA && errno != ENOTSUP) return errno;
    return ::fchmod(ACopy, modeOf(owner, now[1].Perm, other)) == 0 ? 0 : errno;
  }
  const int why = WriteList(ACopy, now);
  if (why != ENOTSUP) return why;
  return ::fchmod(ACopy, modeOf(owner, 0, 0)) == 0 ? 0 : errno;
}

}  // namespace

int ReadRights(const QByteArray& ATarget, TRights& ARights) {
  ARights = TRights{};
  if (::lstat(ATarget.constData(), &ARights.Status) != 0) return errno;
  ARights.HasAcl = AttributeValue(-1, ATarget, AclAttribute, ARights.Acl);
  if (!ARights.HasAcl && errno != ENODATA && errno != ENOTSUP) return errno;
  QByteArray names;
  if (AttributeNames(-1, ATarget, names) != 0) return errno;
  for (const char* n = names.constData(); n < names.constData() + names.size(); n += std::strlen(n) + 1) {
    if (!IsUserAttribute(n)) continue;
    QByteArray value;
    if (!AttributeValue(-1, ATarget, n, value)) {
      if (errno == ENODATA) continue;  // removed meanwhile
      return errno;
    }
    ARights.UserAttributes.emplace_back(n, value);
  }
  return 0;
}

int GiveAttributes(int AFd, const TRights& ARights) {
  if (ARights.HasAcl) {
    if (::fsetxattr(AFd, AclAttribute, ARights.Acl.constData(), size_t(ARights.Acl.size()), 0) != 0) return errno;
  } else if (::fremovexattr(AFd, AclAttribute) != 0 && errno != ENODATA && errno != ENOTSUP) {
    return errno;
  }
  QByteArray names;
  if (AttributeNames(AFd, {}, names) != 0) return errno;
  for (const char* n = names.constData(); n < names.constData() + names.size(); n += std::strlen(n) + 1) {
    const bool kept = std::any_of(ARights.UserAttributes.begin(), ARights.UserAttributes.end(),
                                  [n](const auto& a) { return a.first == n; });
    if (IsUserAttribute(n) && !kept && ::fremovexattr(AFd, n) != 0 && errno != ENODATA) return errno;
  }
  for (const auto& [name, value] : ARights.UserAttributes)
    if (::fsetxattr(AFd, name.constData(), value.constData(), size_t(value.size()), 0) != 0) return errno;
  return 0;
}

int GiveRights(int AFd, const TRights* AOld, const mode_t* AMode, bool AOwnMode) {
  // Only root may give a file away; a group of his own the user may give.
  if (AOld && ::fchown(AFd, AOld->Status.st_uid, AOld->Status.st_gid) != 0) ::fchown(AFd, uid_t(-1), AOld->Status.st_gid);
  if (AOld && !AOwnMode) {
    if (const int why = GiveAttributes(AFd, *AOld)) return why;
    // Where the new file could not be given the old one's owner or group, the
    // old list and mode would open it to the new file's group (or owner) as
    // they opened the old one to its own: it gets the rights of a copy.
    struct stat made {};
    if (::fstat(AFd, &made) != 0) return errno;
    if (made.st_uid != AOld->Status.st_uid || made.st_gid != AOld->Status.st_gid)
      return GiveCopyRightsOf(AFd, AOld->Status,
                              AOld->HasAcl ? ParseList(AOld->Acl) : ListOfMode(AOld->Status.st_mode));
  }
  if (!AMode || ::fchmod(AFd, *AMode) == 0) return 0;
  const int why = errno;
  // A file system without modes of its own (FAT) may refuse them: what it
  // gives is fine as long as nobody may do more than the mode allows.
  struct stat now {};
  if (::fstat(AFd, &now) == 0 && (now.st_mode & 0777 & ~*AMode) == 0) return 0;
  return why;
}

int GiveCopyRights(int ACopy, int AFile) {
  struct stat file {};
  if (::fstat(AFile, &file) != 0) return errno;
  std::vector<TAclEntry> was;
  if (const int why = ReadList(AFile, was)) return why;
  return GiveCopyRightsOf(ACopy, file, std::move(was));
}

bool ListLetsWrite(const QByteArray& AFile, const struct stat& AStatus, uid_t AUser,
                   const std::vector<gid_t>& AGroups) {
  if (AUser == AStatus.st_uid) return (AStatus.st_mode & S_IWUSR) != 0;
  const auto member = [&](gid_t AGroup) { return std::find(AGroups.begin(), AGroups.end(), AGroup) != AGroups.end(); };
  QByteArray list;
  std::vector<TAclEntry> entries =
      AttributeValue(-1, AFile, AclAttribute, list) ? ParseList(list) : ListOfMode(AStatus.st_mode);
  ApplyMask(entries);
  bool inGroup = false, groupWrites = false;
  quint16 other = 0;
  for (const TAclEntry& e : entries) {
    if (e.Tag == User && e.Id == AUser) return (e.Perm & 2) != 0;
    if ((e.Tag == GroupObj && member(AStatus.st_gid)) || (e.Tag == Group && member(gid_t(e.Id)))) {
      inGroup = true;
      groupWrites = groupWrites || (e.Perm & 2) != 0;
    }
    if (e.Tag == Other) other = e.Perm;
  }
  return inGroup ? groupWrites : (other & 2) != 0;
}
