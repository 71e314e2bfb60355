#pragma once
// The vector state in which the numerical engine starts.
//
// Qt's drawing code returns with the upper halves of the AVX registers in use,
// and a thread started afterwards inherits that state. The engine is baseline
// x86-64 (SSE) code; on many x86 cores every SSE instruction pays while those
// halves are in use, several times over in the engine's loops. So every entry
// into the engine starts clean: the model computations that the windows call
// on their thread and a fit's worker begin with EnterEngine(), and every
// thread of a worker pool cleans once per loop it joins (Parallel.h).
#include <functional>
#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

// Brings the upper halves of the AVX registers back to their initial state
// (one VZEROUPPER) where the processor has AVX and the system keeps its state;
// does nothing elsewhere. The values the engine works with (the lower halves)
// are left as they are, so results stay the same bit for bit.
void CleanVectorState();

// The first statement of an entry into the engine: CleanVectorState(), and
// the entry named to the seam below. An entry called from another one cleans
// again, which costs next to nothing. Where the library has no source
// locations (clang 14 with libstdc++, as the fuzz programs are built), the
// entry is named by the function's plain name.
#if defined(__cpp_lib_source_location)
void EnterEngine(std::source_location AEntry = std::source_location::current());
#else
void EnterEngine(const char* AEntry = __builtin_FUNCTION());
#endif

// Test seam: while set, every EnterEngine calls the hook with the name of the
// function it stands in (as the compiler spells it), after the cleaning and on
// the entering thread, which may be a worker.
void SetEngineEntryHook(std::function<void(const char* AEntry)> AHook);
