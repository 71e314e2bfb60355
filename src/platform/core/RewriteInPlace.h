#pragma once
// A file rewritten in place, as a co-worker's save rewrites a file whose
// owner he cannot give a new file, under a rollback journal as databases
// keep one. The old content is copied into the journal's own temporary name
// (made exclusively, its lock held for the whole rewrite, so that a second
// saver of the file waits and is then refused), brought to the device, and
// only then given the journal's name beside the file and the folder synced.
// Then the file is overwritten, cut to its new length and synced; last the
// journal goes and the folder is synced again. Whenever the program stops on
// the way, the file is whole again once the journal is put back.
//
// The journal's name is derived from the file's (".<name>.<hash>.journal",
// its temporary name with ".new" behind it); it is never followed and never
// taken for a writer's leftover. It holds a header (a magic, the file's device,
// inode and old size, a SHA-256 of the old content) and the old content. It
// is the saver's, open to him alone, and the file's owner may read and write
// it (to put it back, or to mark it finished where he may not remove its
// name); an empty journal is a finished one.
//
// Before anybody opens, imports, backs up or saves a file, the program looks
// for its journal (RecoverInterruptedRewrite). One whose writer is gone means
// that the last rewrite did not finish: the old content is written back and
// synced, the journal removed (or emptied where the user may not remove its
// name), and the user is told so once. Where the user may not write the file,
// or the journal is damaged, incomplete, belongs to another file or was made
// by someone who could not have written the file, the file is neither read
// nor written, and the message names the journal.
#include "platform/core/SafeWrite.h"

#include <QString>

// Why a rewrite in place failed: the system's error number (0 when the reason
// is ours), our own reason (empty: the system's), and whether it failed while
// the journal's name was made (a refusal of the folder then).
struct TRewriteFailure {
  int Errno = 0;
  QString Reason;
  bool MakingJournal = false;
};

// Rewrites the regular file AFd (open for reading and writing, the file
// ATarget names) to hold exactly the content of the file ANewFd, under the
// journal; each step goes through the fault seam. A failure after the file
// was touched writes the old content back, and so does a rewrite whose file
// another save took the name from meanwhile (it is refused as that save's
// being under way); false with AFailure set.
bool RewriteInPlace(int AFd, const QString& ATarget, int ANewFd, TRewriteFailure& AFailure);

// Puts back the journal of the file AFile (a name the user chose: links are
// followed to the file) when its writer is gone, waiting a bounded time for
// one that still runs. Only a regular file of a user who could write the
// file himself counts as a journal: anything else under its names is passed
// over. Empty when the file may be read and written now;
// otherwise why not, a sentence in the interface language that names the
// journal where there is one.
QString RecoverInterruptedRewrite(const QString& AFile);

// The journal's name of the file ATarget (the name at the end of its links).
QString JournalNameOf(const QString& ATarget);

// The part of the safe write (SafeWrite.cpp) that the rewrite uses: the
// seam's answer for a step.
int InjectedWriteFault(TWriteStep AStep, const QString& ATarget);
