#pragma once

#include "platform/Thread.h"

// The client's worker threads, one entry per role (0 start-up loader,
// 1 background worker, 2 job worker, 4 object loader, 5 map loader,
// 6 connect and network thread).
constexpr int kThreadTableSize = 9;

struct ThreadTableEntry {
    plat::Thread thread;
};

extern ThreadTableEntry g_ThreadTable[kThreadTableSize];

// Asks every thread of the table to stop, then waits for each. Returns 1.
int KillAllThreads();
