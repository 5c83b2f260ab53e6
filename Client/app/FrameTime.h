#pragma once

#include <atomic>
#include <cstdint>

// The frame clock g_dwFrameTime as code beside the main thread reads it (the
// background worker, the loaders): one atomic step each way. The main thread
// stores it with StoreFrameTime and may read it plainly.
extern uint32_t g_dwFrameTime;

inline uint32_t LoadFrameTime() {
    return std::atomic_ref<uint32_t>(g_dwFrameTime).load(std::memory_order_relaxed);
}

inline void StoreFrameTime(uint32_t dwNow) {
    std::atomic_ref<uint32_t>(g_dwFrameTime).store(dwNow, std::memory_order_relaxed);
}
