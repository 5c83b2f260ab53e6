/*
 * Splits the device's running frame counters into named passes by taking differences. Close
 * charges everything since g_atMark to the given name and moves the mark. EndFrame closes the
 * remainder as "other" and copies the frame to g_last, so LastFrameLine reports a finished frame
 * and not the one being built.
 */
#include "app/PassCounts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace passcounts {
namespace {

struct Pass {
    // Kept as a pointer, not a copy: the text must stay valid for as long as g_running or g_last
    // holds the pass, as a string literal does.
    const char* name = nullptr;
    plat::GfxFrameCounts counts;
};

constexpr int kMaxPasses = 32;

struct Frame {
    Pass passes[kMaxPasses];
    int nPasses = 0;
};

Frame g_running, g_last;
plat::GfxFrameCounts g_atMark;

void Close(const plat::GfxDevice& device, const char* name) {
    const plat::GfxFrameCounts& now = device.RunningFrameCounts();
    // With 120 draws now and 90 at the mark, this pass gets 30.
    const plat::GfxFrameCounts delta{now.draws - g_atMark.draws, now.stateChanges - g_atMark.stateChanges,
                                     now.uploadBytes - g_atMark.uploadBytes};
    g_atMark = now;
    // A pass named twice in a frame adds up.
    for (int i = 0; i < g_running.nPasses; ++i) {
        Pass& pass = g_running.passes[i];
        if (std::strcmp(pass.name, name) == 0) {
            pass.counts.draws += delta.draws;
            pass.counts.stateChanges += delta.stateChanges;
            pass.counts.uploadBytes += delta.uploadBytes;
            return;
        }
    }
    // Once 32 different names are in use, a further one is dropped; the mark has moved already, so
    // its work is not charged to the next pass.
    if (g_running.nPasses < kMaxPasses)
        g_running.passes[g_running.nPasses++] = {name, delta};
}

} // namespace

bool Enabled() {
    // Read once, on the first call; changing the variable later in the run has no effect.
    static const bool s_bOn = [] {
        const char* value = std::getenv("VERHOLT_DRAW_COUNTS");
        return value != nullptr && std::strcmp(value, "1") == 0;
    }();
    return s_bOn;
}

void Mark(const plat::GfxDevice& device, const char* name) {
    if (Enabled())
        Close(device, name);
}

void EndFrame(const plat::GfxDevice& device) {
    if (!Enabled())
        return;
    Close(device, "other");
    g_last = g_running;
    g_running = {};
    // The device starts its counts again at the present that follows.
    g_atMark = {};
}

std::string LastFrameLine() {
    std::string line;
    for (int i = 0; i < g_last.nPasses; ++i) {
        const Pass& pass = g_last.passes[i];
        char part[96];
        std::snprintf(part, sizeof(part), "%s%s %u/%u/%llu", i == 0 ? "" : ", ", pass.name, pass.counts.draws,
                      pass.counts.stateChanges, static_cast<unsigned long long>(pass.counts.uploadBytes));
        line += part;
    }
    return line;
}

} // namespace passcounts
