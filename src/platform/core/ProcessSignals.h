#pragma once
// Signals whose default action would end the program in the middle of its
// work. Called once at start-up, before any file is written.

// A write beyond the process's file-size limit (ulimit -f) then fails with an
// error (EFBIG) that the writer reports, as it reports a full disk, instead of
// ending the program with the unsaved edits.
void IgnoreFileSizeLimitSignal();
