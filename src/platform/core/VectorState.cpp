#include "platform/core/VectorState.h"

#include "platform/core/TestSeam.h"

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>

#include <cstdint>

namespace {

// AVX is usable: the processor has it and the system saves its registers
// (XCR0 holds the SSE and AVX state bits).
bool HasAvx() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  if (!(c & bit_OSXSAVE) || !(c & bit_AVX)) return false;
  uint32_t lo = 0, hi = 0;
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  return (lo & 0x6) == 0x6;
}

// Compiled for AVX on its own, so that nothing else here uses it.
__attribute__((target("avx"), noinline)) void ZeroUpperHalves() { _mm256_zeroupper(); }

}  // namespace

void CleanVectorState() {
  static const bool avx = HasAvx();
  if (avx) ZeroUpperHalves();
}

#else

void CleanVectorState() {}

#endif

namespace {
TTestSeam<void(const char*)> gEntryHook;
}  // namespace

#if defined(__cpp_lib_source_location)
void EnterEngine(std::source_location AEntry) {
  CleanVectorState();
  gEntryHook(AEntry.function_name());
}
#else
void EnterEngine(const char* AEntry) {
  CleanVectorState();
  gEntryHook(AEntry);
}
#endif

void SetEngineEntryHook(std::function<void(const char* AEntry)> AHook) { gEntryHook.Set(std::move(AHook)); }
