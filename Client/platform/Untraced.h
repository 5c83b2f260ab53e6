#pragma once

// VERHOLT_UNTRACED leaves a function out of the fuzz build's coverage (its
// edges and traced compares; the address and undefined-behaviour checks
// stay). For loops of plain arithmetic over data checked before them: each
// subscript's checks are compares that the fuzzer traces at a cost many
// times the work, and tell it nothing. Such a function is never inlined
// into a traced one.
#if defined(__clang__)
#define VERHOLT_UNTRACED __attribute__((no_sanitize("coverage"), noinline))
#else
#define VERHOLT_UNTRACED
#endif
