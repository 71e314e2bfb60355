#pragma once
// What a file is besides its bytes, as a write carries it over to a new file:
// owner, group, mode, the access control list and the attributes its users
// gave it (user.*). The lists are read and written in the system's own form
// (the attribute system.posix_acl_access), so that no library is needed.
#include <QByteArray>

#include <utility>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

struct TRights {
  struct stat Status {};
  bool HasAcl = false;
  QByteArray Acl;  // the system's own form, as it is kept in the attribute
  std::vector<std::pair<QByteArray, QByteArray>> UserAttributes;
};

// Reads the rights of the file ATarget (no link); 0 or the error number
// (ENOENT: there is no such file).
int ReadRights(const QByteArray& ATarget, TRights& ARights);

// Gives the file AFd the access control list and user attributes of ARights
// and takes away those it has of its own (a list inherited from the folder,
// attributes of an earlier look at the file). 0, or the error number: a list
// that cannot be given is a refusal, since the file would be open to more.
int GiveAttributes(int AFd, const TRights& ARights);

// Gives the new file AFd the owner and group of the file it replaces (AOld,
// none for a new file), as far as the user may give them, its access control
// list and user attributes unless AMode is the caller's own, and the mode
// AMode (none: the mode it was made with). The list comes before the mode, so
// that the file is never open to more than the list allows. 0, or the error
// number.
int GiveRights(int AFd, const TRights* AOld, const mode_t* AMode, bool AOwnMode);

// Gives ACopy, a new file that holds a copy of the file AFile (a backup, the
// copy a rewrite keeps), rights that open it to nobody who could not open the
// file. Its entries are the file's effective rights (each one as the mask
// lets it through; the mode's group bits of a file with a list are its mask,
// not its group's rights), moved to the copy's owner: the file's owner
// becomes a named user with the owner's rights, the file's group a named
// group where the copy's group differs, and the copy's own group gets what
// the file gave it. Where the copy needs a list and its file system keeps
// none, it is open to its owner only. 0, or the error number.
int GiveCopyRights(int ACopy, int AFile);

// Whether the user AUser, a member of the groups AGroups, may write the file
// AFile (its status AStatus; no link) by its mode and access control list as
// the system decides: the owner by the owner's rights, a named user by his
// entry, a member of the file's group or of named groups by theirs, each as
// the mask lets it through, everybody else by the rights of the others.
bool ListLetsWrite(const QByteArray& AFile, const struct stat& AStatus, uid_t AUser,
                   const std::vector<gid_t>& AGroups);
