#pragma once

#include "platform/Thread.h"

// The client's worker threads, one entry per role. A thread is never killed:
// its routine polls its stop token and returns.
constexpr int kThreadTableSize = 9;
constexpr int kThreadStartupLoader = 0;
constexpr int kThreadBackgroundWorker = 1;
constexpr int kThreadJobWorker = 2;
constexpr int kThreadObjectLoader = 4;
constexpr int kThreadMapLoader = 5;
constexpr int kThreadNetwork = 6; // the network client keeps its own thread

struct ThreadTableEntry {
    plat::Thread thread;
};

extern ThreadTableEntry g_ThreadTable[kThreadTableSize];

// Stops the network thread and waits for it (call it with the main window's
// queue shut down), asks every thread of the table to stop, then waits for
// each ("\n TerminateThread (Thread No.%d)" for each that ran).
// Returns 1.
int KillAllThreads();
