/*
 * Keeps the mode in one relaxed atomic: threads may share it, but it orders no other data.
 */
#include "app/GameMode.h"

#include <atomic>

namespace {
std::atomic<int> g_nGameModePlaceholder{0};
} // namespace

int GetGameMode() {
    return g_nGameModePlaceholder.load(std::memory_order_relaxed);
}

void SetGameMode(int nMode) {
    g_nGameModePlaceholder.store(nMode, std::memory_order_relaxed);
}
