#pragma once
// The vector state in which the numerical engine starts.
//
// Qt's drawing code returns with the upper halves of the AVX registers in use,
// and a thread started afterwards inherits that state. The engine is baseline
// x86-64 (SSE) code; on many x86 cores every SSE instruction pays while those
// halves are in use, several times over in the engine's loops. So every entry
// into the engine (a fit's worker, each job of a worker pool, a model
// computation on the GUI thread) starts with CleanVectorState().

// Brings the upper halves of the AVX registers back to their initial state
// (one VZEROUPPER) where the processor has AVX and the system keeps its state;
// does nothing elsewhere. The values the engine works with (the lower halves)
// are left as they are, so results stay the same bit for bit.
void CleanVectorState();
