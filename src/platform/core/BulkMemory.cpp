#include "platform/core/BulkMemory.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

void AdviseBulkFill(void* AData, size_t ABytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr uintptr_t HugePage = uintptr_t(2) << 20;
  if (!AData || ABytes < 2 * HugePage) return;
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(AData) + HugePage - 1) & ~(HugePage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(AData) + ABytes) & ~(HugePage - 1);
  // Failure (no huge pages configured, memory that is not anonymous) leaves
  // the buffer as it was.
  if (end > begin) (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)AData;
  (void)ABytes;
#endif
}
