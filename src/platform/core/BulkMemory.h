#pragma once
// Large buffers that are filled once, front to back (a decoded text file, the
// line index of a million-line file, the columns of an imported series).
//
// A fresh buffer of tens of megabytes costs a page fault per 4 KiB page on its
// first write, and on virtual machines these faults cost more than the filling
// itself. Asking the kernel for huge pages on such a buffer before it is
// written turns thousands of faults into a few dozen. It is only advice: where
// the system has no huge pages, nothing changes, and the contents never do.
#include <cstddef>
#include <vector>

// Advises the kernel to back the whole 2 MiB pages inside [AData, AData +
// ABytes) with huge pages. Does nothing for buffers below a few megabytes,
// which gain nothing from it.
void AdviseBulkFill(void* AData, size_t ABytes);

// Reserves room for n elements and advises the kernel as above on the part
// that is still to be written.
template <class T>
void ReserveBulk(std::vector<T>& v, size_t n) {
  v.reserve(n);
  if (v.capacity() > v.size())
    AdviseBulkFill(v.data() + v.size(), (v.capacity() - v.size()) * sizeof(T));
}
