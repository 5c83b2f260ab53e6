#include "app/ThreadTable.h"

#include "app/DebugConsole.h"

ThreadTableEntry g_ThreadTable[kThreadTableSize];

int KillAllThreads() {
    // TODO: stop the network thread first (the network client does not exist yet).
    for (ThreadTableEntry& entry : g_ThreadTable)
        entry.thread.RequestStop();
    for (int i = 0; i < kThreadTableSize; ++i) {
        if (!g_ThreadTable[i].thread.IsRunning())
            continue;
        g_ThreadTable[i].thread.Join();
        g_DebugConsole.Log("\n TerminateThread (Thread No.%d)", i);
    }
    return 1;
}
