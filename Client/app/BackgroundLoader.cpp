/*
 * Keeps a one-entry request slot that callers fill and one worker empties. PostRequest stores a
 * kind and key and wakes ThreadProc, which calls RunOnce: ServeRequest passes the request to the
 * player or object manager, then PurgeStep offers one character texture. m_csRequest guards the
 * slot together with the purge position and time, while the world flag is an atomic that the waits
 * test. Start keeps only the address of its thread object, so that object must outlive the worker.
 */
#include "app/BackgroundLoader.h"

#include <algorithm>
#include <chrono>

#include "EngineLibs/OBJ/ObjManager.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "app/DebugConsole.h"
#include "app/FrameTime.h"
#include "platform/Clock.h"
#include "platform/GfxDevice.h"
#include "sound/SoundSystem.h"

CBackgroundLoader g_BackgroundLoader;

CBackgroundLoader::CBackgroundLoader() {
    std::lock_guard<std::mutex> lock(m_csRequest);
    ResetLocked();
}

CBackgroundLoader::~CBackgroundLoader() {
    // A worker still running here has not been stopped by the shutdown; its
    // thread object still exists then (destroying it would have joined it).
    if (m_bRunning.load() && m_pThread != nullptr) {
        m_pThread->RequestStop();
        m_pThread->Join();
    }
}

// The caller holds m_csRequest. m_csSecond is taken inside it, so code that needs both must lock
// in this order or risk a deadlock.
void CBackgroundLoader::ResetLocked() {
    m_nPurgeIndex = 0;
    m_dwLastPurgeTime = 0;
    m_nRequestKey = -1;
    m_nRequestKind = kNoKind;
    std::lock_guard<std::mutex> lock(m_csSecond);
    m_nSecondKey = -1;
    m_nSecondKind = kNoKind;
}

bool CBackgroundLoader::PostRequest(int nKind, int nKey) {
    if (std::atomic_ref<uint8_t>(g_App.m_bQuitting).load(std::memory_order_relaxed))
        return false;
    const uint8_t kind = static_cast<uint8_t>(nKind);
    std::lock_guard<std::mutex> lock(m_csRequest);
    if (!HasRequestLocked()) {
        m_nRequestKind = kind;
        m_nRequestKey = nKey;
        m_cvWake.notify_one();
    }
    // The same request stays; another one is dropped.
    return true;
}

void CBackgroundLoader::SetWorldActive(bool bWorld) {
    if (m_bWorldActive.exchange(bWorld, std::memory_order_relaxed) == bWorld)
        return;
    // Taken and left so that the worker is either before its test or waiting.
    { std::lock_guard<std::mutex> lock(m_csRequest); }
    m_cvWake.notify_one();
}

bool CBackgroundLoader::PostSecondRequest(int nKey) {
    std::lock_guard<std::mutex> lock(m_csSecond);
    if (m_nSecondKey == -1)
        m_nSecondKey = nKey;
    return true;
}

void CBackgroundLoader::GetRequest(int& nKind, int& nKey) {
    std::lock_guard<std::mutex> lock(m_csRequest);
    nKind = m_nRequestKind;
    nKey = m_nRequestKey;
}

int CBackgroundLoader::GetPurgeIndex() {
    std::lock_guard<std::mutex> lock(m_csRequest);
    return m_nPurgeIndex;
}

uint32_t CBackgroundLoader::GetLastPurgeTime() {
    std::lock_guard<std::mutex> lock(m_csRequest);
    return m_dwLastPurgeTime;
}

void CBackgroundLoader::OnWorldStart() {
    if (g_App.m_bQuitting)
        return;
    {
        std::lock_guard<std::mutex> lock(m_csRequest);
        ResetLocked();
    }
    // The reset set the last purge time to 0, so a step may be due at once; fresh stamps keep
    // textures from counting as long unused.
    g_Player_Manager.TouchAllTextures();
    g_ObjManager.TouchTextures();
    g_SoundSystem.StampPlayTimes();
}

void CBackgroundLoader::QueryVideoMemory() {
    if (m_bVideoMemoryQueried)
        return;
    // Set before the query, so a failed one is not repeated and the assumed sizes stay.
    m_bVideoMemoryQueried = true;
    uint32_t total = 0, free = 0;
    if (g_pDevice != nullptr && g_pDevice->QueryVideoMemory(total, free)) {
        m_dwVideoMemoryTotal = total;
        m_dwVideoMemoryFree = free;
        m_bVideoMemoryFromDriver = true;
    }
    g_DebugConsole.Log("\n Video memory : %u KB free of %u KB%s", m_dwVideoMemoryFree, m_dwVideoMemoryTotal,
                       m_bVideoMemoryFromDriver ? "" : " (assumed)");
}

bool CBackgroundLoader::Start(plat::Thread& thread) {
    QueryVideoMemory();
    m_pThread = &thread;
    // Set before the thread starts, because ThreadProc clears it on leaving; set afterwards, it
    // could overwrite the clear of a worker that had already ended.
    m_bRunning.store(true);
    if (!thread.Start([this](std::stop_token stop) { ThreadProc(stop); }, "background",
                      plat::ThreadPriority::BelowNormal)) {
        m_bRunning.store(false);
        return false;
    }
    return true;
}

uint32_t CBackgroundLoader::PurgeWaitMsLocked() const {
    // The unsigned difference stays right when the clock wraps. 1200 ms after a step 3800 ms are
    // left; an overdue step gives 0, raised to 10 so that a standing frame clock does not make the
    // worker spin.
    const uint32_t dwSince = LoadFrameTime() - m_dwLastPurgeTime;
    const uint32_t dwLeft = dwSince >= kPurgeStepMs ? 0 : kPurgeStepMs - dwSince;
    return std::max(dwLeft, kMinPurgeWaitMs);
}

void CBackgroundLoader::ThreadProc(std::stop_token stop) {
    const auto world = [this] { return m_bWorldActive.load(std::memory_order_relaxed); };
    std::unique_lock<std::mutex> lock(m_csRequest);
    while (!stop.stop_requested()) {
        if (!world()) {
            // Also returns on a stop request, so the loop condition is tested again before any
            // work.
            m_cvWake.wait(lock, stop, world);
            continue;
        }
        // RunOnce locks this non-recursive mutex itself, and a slow load must not block
        // PostRequest.
        lock.unlock();
        RunOnce();
        lock.lock();
        // The waits are real time: a test's clock does not run the loop.
        const auto wait = std::chrono::milliseconds(PurgeWaitMsLocked());
        m_cvWake.wait_for(lock, stop, wait, [&] { return HasRequestLocked() || !world(); });
    }
    m_bRunning.store(false);
}

void CBackgroundLoader::RunOnce() {
    if (!m_bWorldActive.load(std::memory_order_relaxed))
        return;
    ServeRequest();
    PurgeStep();
}

void CBackgroundLoader::ServeRequest() {
    {
        std::lock_guard<std::mutex> lock(m_csRequest);
        if (!HasRequestLocked())
            return;
    }
    plat::SleepMs(kServeDelayMs);
    int nKey;
    uint8_t kind;
    {
        std::lock_guard<std::mutex> lock(m_csRequest);
        // Read again after the pause, since a world start may have emptied the slot meanwhile;
        // kNoKind then matches neither branch. Emptying it before the load lets the next request
        // be posted while this one loads.
        kind = m_nRequestKind;
        nKey = m_nRequestKey;
        m_nRequestKind = kNoKind;
        m_nRequestKey = -1;
    }
    if (kind == 0 || kind == 1)
        g_Player_Manager.LoadTexture(kind, nKey);
    else if (kind == kKindObject)
        g_ObjManager.WorkerLoadTexture(kKindObject, nKey);
}

void CBackgroundLoader::PurgeStep() {
    const uint32_t dwNow = LoadFrameTime();
    int nIndex;
    {
        std::lock_guard<std::mutex> lock(m_csRequest);
        if (dwNow - m_dwLastPurgeTime < kPurgeStepMs)
            return;
        // Set to now, not moved on by 5000, so a long stall is followed by one step and not a
        // burst.
        m_dwLastPurgeTime = dwNow;
        nIndex = m_nPurgeIndex;
        // Positions 0 to 1000 make 1001 steps, so a full round takes at least 5005 seconds of
        // frame time.
        m_nPurgeIndex = m_nPurgeIndex >= kPurgeIndexWrap ? 0 : m_nPurgeIndex + 1;
    }
    g_Player_Manager.PurgeTexture(nIndex);
}
