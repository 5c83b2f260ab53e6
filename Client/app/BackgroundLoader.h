#pragma once

#include "platform/Thread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// The background resource worker: in the world it loads one requested
// texture at a time off the main thread and offers the character textures,
// one every 5 seconds in turn, to the purge. It runs on its own thread at
// below-normal priority and is stopped cooperatively.
class CBackgroundLoader {
public:
    // Request kinds: 0 and 1 a character texture of that kind, 2 an object
    // texture.
    static constexpr uint8_t kKindObject = 2;
    static constexpr uint8_t kNoKind = 255;
    static constexpr uint32_t kPurgeStepMs = 5000;
    static constexpr int kPurgeIndexWrap = 1000; // 0 .. 1000 are visited
    static constexpr uint32_t kServeDelayMs = 10;
    // The shortest wait for the next purge step while the frame clock stands.
    static constexpr uint32_t kMinPurgeWaitMs = 10;
    // Video memory assumed when the driver does not tell it (KiB).
    // TODO: a setting of the settings record once it has one.
    static constexpr uint32_t kDefaultVideoMemoryKiB = 256 * 1024;

    CBackgroundLoader();
    ~CBackgroundLoader();
    CBackgroundLoader(const CBackgroundLoader&) = delete;
    CBackgroundLoader& operator=(const CBackgroundLoader&) = delete;

    // Asks for a texture to be loaded. False (nothing stored) once the client
    // is quitting. The one slot keeps the request when it is empty or holds
    // the same one; another request is dropped and must be asked again.
    bool PostRequest(int nKind, int nKey);
    // The world has started (mode 1 became mode 2): forget the requests and
    // the purge position, and stamp every texture and sound as used now.
    void OnWorldStart();
    // Whether the last update ran in the world; the per-frame update tells it.
    // Entering the world wakes the worker.
    void SetWorldActive(bool bWorld);

    // Starts the worker on the thread (entry 1 of the thread table); asks the
    // drawing device once for its video memory first. False when the thread
    // does not start.
    bool Start(plat::Thread& thread);
    // The thread routine, until asked to stop: outside the world it waits
    // for the world; in it, it serves a request as soon as one is posted and
    // takes a purge step when one is due, waiting in between.
    void ThreadProc(std::stop_token stop);
    // One pass of the routine: in the world serves the request and takes a
    // purge step.
    void RunOnce();
    // Takes the request out of the slot and loads it (after a 10 ms pause).
    void ServeRequest();
    // When 5000 ms of frame time have passed since the last step: offer the
    // character texture at the purge position, move the position on.
    void PurgeStep();

    // A second one-entry slot and an empty step; nothing uses them.
    bool PostSecondRequest(int nKey);
    void IdleStep() {}

    // The request slot (kind kNoKind and key -1 when empty).
    void GetRequest(int& nKind, int& nKey);
    int GetPurgeIndex();
    uint32_t GetLastPurgeTime();
    // The video memory found by Start (KiB) and whether the driver told it.
    uint32_t GetVideoMemoryTotal() const { return m_dwVideoMemoryTotal; }
    uint32_t GetVideoMemoryFree() const { return m_dwVideoMemoryFree; }
    bool IsVideoMemoryFromDriver() const { return m_bVideoMemoryFromDriver; }

private:
    void ResetLocked();
    void QueryVideoMemory();
    bool HasRequestLocked() const { return m_nRequestKind != kNoKind || m_nRequestKey != -1; }
    // Real time until the next purge step is due by the frame clock.
    uint32_t PurgeWaitMsLocked() const;

    std::mutex m_csRequest;               // the request slot, the purge position and time
    std::condition_variable_any m_cvWake; // a request, the world, a stop
    int m_nPurgeIndex = 0;
    uint32_t m_dwLastPurgeTime = 0;
    int m_nRequestKey = -1;
    uint8_t m_nRequestKind = kNoKind;
    std::mutex m_csSecond; // the second slot
    int m_nSecondKey = -1;
    uint8_t m_nSecondKind = kNoKind;

    std::atomic<bool> m_bWorldActive{false};
    std::atomic<bool> m_bRunning{false};
    plat::Thread* m_pThread = nullptr;
    bool m_bVideoMemoryQueried = false;
    bool m_bVideoMemoryFromDriver = false;
    uint32_t m_dwVideoMemoryTotal = kDefaultVideoMemoryKiB;
    uint32_t m_dwVideoMemoryFree = kDefaultVideoMemoryKiB;
};

extern CBackgroundLoader g_BackgroundLoader;
