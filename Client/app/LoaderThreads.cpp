/*
 * Runs the loading stages on entries of the thread table and keeps overlapping starts apart. The
 * stage routines first store their stop token per thread, where IsLoadingStopped and
 * LockWorldForLoader read it, so stage code needs no token passed in. Map loads are counted
 * requests served by one loop: StartMapLoader raises the count, the loader takes it, and
 * FinishMapLoad ends the loop or sends it round again. A loading job is refused, not queued, while
 * another is busy.
 */
#include "app/LoaderThreads.h"

#include "app/ClientApp.h"
#include "app/ThreadTable.h"
#include "app/WorldLock.h"

#include <cstdint>

namespace {

thread_local std::stop_token t_stop;
// Set by FinishMapLoad and read by MapLoaderThreadProc on the same thread, so it needs no lock.
thread_local bool t_bMapLoadFinished = false;

// Map load requests: how many were asked for, which one the running loader
// took, whether a loader runs.
struct MapRequests {
    std::mutex lock;
    uint32_t nRequested = 0;
    uint32_t nTaken = 0;
    bool bBusy = false;
};

MapRequests& Requests() {
    static MapRequests s_requests;
    return s_requests;
}

// The loading job's busy flag under its own lock.
struct LoadingJobState {
    std::mutex lock;
    bool bBusy = false;
};

LoadingJobState& JobState() {
    static LoadingJobState s_job;
    return s_job;
}

void ClearJobBusy() {
    LoadingJobState& job = JobState();
    std::lock_guard guard(job.lock);
    job.bBusy = false;
}

void RunNoStage(CClientApp&) {}

} // namespace

std::stop_token CurrentLoaderStopToken() {
    return t_stop;
}

bool CClientApp::IsLoadingStopped() const {
    // On a thread without a loader token stop_requested() is false, so the quit flag alone
    // decides.
    return t_stop.stop_requested() || std::atomic_ref<uint8_t>(const_cast<uint8_t&>(m_bQuitting)).load() != 0;
}

std::unique_lock<plat::StoppableSection> LockWorldForLoader(const CClientApp& app) {
    std::unique_lock<plat::StoppableSection> lock(g_csWorld, std::defer_lock);
    // EnterUnlessStopped has already taken the section, so the lock adopts it instead of entering
    // twice. Callers must test the returned lock for ownership.
    if (g_csWorld.EnterUnlessStopped(t_stop, [&app] { return app.IsLoadingStopped(); }))
        lock = std::unique_lock<plat::StoppableSection>(g_csWorld, std::adopt_lock);
    return lock;
}

int StartupLoaderThreadProc(CClientApp& app, std::stop_token stop) {
    t_stop = stop;
    app.LoadMenus();
    if (!app.IsLoadingStopped())
        app.LoadResources();
    return 1;
}

int ObjectLoaderThreadProc(CClientApp& app, std::stop_token stop) {
    t_stop = stop;
    app.LoadWorldObjects();
    return 1;
}

int MapLoaderThreadProc(CClientApp& app, std::stop_token stop) {
    t_stop = stop;
    MapRequests& requests = Requests();
    for (;;) {
        {
            std::lock_guard guard(requests.lock);
            // Taken before the load, so a request made during it shows as a difference. With 1
            // taken and two more requests arriving, FinishMapLoad sees 1 against 3, and the next
            // pass takes 3, skipping 2.
            requests.nTaken = requests.nRequested;
        }
        t_bMapLoadFinished = false;
        app.LoadWorldMap();
        // The busy flag is already clear here. Clearing it again could wipe the flag of a loader
        // started since.
        if (t_bMapLoadFinished)
            return 1;
        if (app.IsLoadingStopped()) {
            std::lock_guard guard(requests.lock);
            requests.bBusy = false;
            return 1;
        }
    }
}

bool FinishMapLoad(CClientApp& app) {
    MapRequests& requests = Requests();
    std::lock_guard guard(requests.lock);
    // Without a busy map loader the counts are not compared, so a map load run as a loading job
    // can still finish.
    if (requests.bBusy && requests.nTaken != requests.nRequested)
        return false;
    // Step and flag change under the lock, so a new request either is seen above or sets step 0
    // after this 20.
    app.SetLoadingStep(20);
    requests.bBusy = false;
    t_bMapLoadFinished = true;
    return true;
}

void StartStartupLoader(CClientApp& app) {
    g_ThreadTable[kThreadStartupLoader].thread.Start(
        [&app](std::stop_token stop) { StartupLoaderThreadProc(app, stop); }, "startup loader",
        plat::ThreadPriority::AboveNormal);
}

void StartObjectLoader(CClientApp& app) {
    g_ThreadTable[kThreadObjectLoader].thread.Start(
        [&app](std::stop_token stop) { ObjectLoaderThreadProc(app, stop); }, "object loader");
}

void StartObjectLoader() {
    StartObjectLoader(g_App);
}

void StartMapLoader(CClientApp& app) {
    MapRequests& requests = Requests();
    bool bStart = false;
    {
        std::lock_guard guard(requests.lock);
        ++requests.nRequested;
        app.SetLoadingStep(0);
        bStart = !requests.bBusy;
        requests.bBusy = true;
    }
    // The previous loader, if any, has finished: starting joins it.
    if (bStart && !g_ThreadTable[kThreadMapLoader].thread.Start(
                      [&app](std::stop_token stop) { MapLoaderThreadProc(app, stop); }, "map loader")) {
        // No loader will run to clear the flag; left set, it would keep later requests from
        // starting one.
        std::lock_guard guard(requests.lock);
        requests.bBusy = false;
    }
}

void StartMapLoader() {
    StartMapLoader(g_App);
}

int LoadingJobThreadProc(CClientApp& app, int nKind, std::stop_token stop) {
    t_stop = stop;
    switch (nKind) {
    case kJobWorldMap:
        app.LoadWorldMap();
        break;
    case kJobResources:
        app.LoadResources();
        break;
    case kJobMenus:
        app.LoadMenus();
        break;
    case kJobWorldObjects:
        app.LoadWorldObjects();
        break;
    default:
        break;
    }
    ClearJobBusy();
    return 1;
}

bool IsLoadingJobBusy() {
    LoadingJobState& job = JobState();
    std::lock_guard guard(job.lock);
    return job.bBusy;
}

bool StartLoadingJob(CClientApp& app, int nKind) {
    if (nKind < kJobWorldMap || nKind > kJobWorldObjects)
        return false;
    LoadingJobState& job = JobState();
    {
        std::lock_guard guard(job.lock);
        if (job.bBusy)
            return false;
        // Test and claim share one lock, so two callers cannot both start a job.
        job.bBusy = true;
    }
    // The entry's previous job has ended (the flag was clear): starting joins it.
    if (!g_ThreadTable[kThreadJobWorker].thread.Start(
            [&app, nKind](std::stop_token stop) { LoadingJobThreadProc(app, nKind, stop); }, "loading job")) {
        ClearJobBusy();
        return false;
    }
    return true;
}

int EmptyStageThreadProc(CClientApp& app, std::stop_token stop) {
    t_stop = stop;
    RunNoStage(app);
    return 1;
}

int IdleThreadProc(CClientApp&, std::stop_token) {
    return 1;
}
