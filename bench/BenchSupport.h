#pragma once
#include <cstdlib>

// True in the short smoke run of CI: benchmarks shrink their inputs.
inline bool BenchSmoke() {
  const char* s = std::getenv("DWQ_BENCH_SMOKE");
  return s && *s && *s != '0';
}
