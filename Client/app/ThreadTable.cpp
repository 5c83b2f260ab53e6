#include "app/ThreadTable.h"

#include "app/DebugConsole.h"
#include "net/ClientSession.h"

int KillAllThreads() {
    g_Session.m_NetClient.StopNetThread();
    // No thread of the client may outlive the shutdown: the process's exit
    // destroys what it uses. Its close notice does not wait once the main
    // window's queue is shut down.
    g_Session.m_NetClient.JoinNetThread();
    // Every thread is asked first, so that none waits for another that has
    // not been asked yet.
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
