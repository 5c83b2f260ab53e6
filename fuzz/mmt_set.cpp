// Fuzzes the ".MMT" reader over the frames of a small archive: at most 256
// frames, each with a finite frame time above 0; the frame lookup stays
// inside the set for any clock value.
// Seeds: fuzz/corpus/mmt_set/ holds a sample set of four frames.
#include "EffectFuzz.h"
#include "FuzzSupport.h"
#include "app/D3DApplication.h"
#include "effect/MMTSet.h"
#include "pack/FileManager.h"
#include "platform/NullDevice.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace {

// A 1 x 1 picture named "mmt0_0.tga" in "fx\\tex\\ani\\".
void OpenFrameArchive() {
    const std::string path = fuzz::ScratchFolder() + "/frames.cvf";
    std::filesystem::remove(path);
    CPackArchive archive;
    if (archive.Create(path.c_str()) != 1 || archive.Open(path.c_str()) != 1)
        return;
    const uint8_t tga[22] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 32, 8, 0xFF, 0x80, 0x40, 0xFF};
    archive.MakeDir("fx");
    archive.ChangeDir("fx");
    archive.MakeDir("tex");
    archive.ChangeDir("tex");
    archive.MakeDir("ani");
    archive.ChangeDir("ani");
    archive.AddData("mmt0_0.tga", tga, sizeof(tga));
    archive.ChangeDir("/");
    g_FileManager.OpenMainArchive(path.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static plat::NullDevice device(plat::GfxCreateParams{16, 16});
    static const bool bOpened = (OpenFrameArchive(), true);
    (void)bOpened;
    g_pDevice = &device;
    if (size > (1u << 18) + 4)
        return 0;
    float fClock = 1.0f;
    if (size >= 4) {
        std::memcpy(&fClock, data + size - 4, 4);
        size -= 4;
    }
    fuzz::MemoryMember member(data, size);
    CMMTSet set;
    set.LoadFrom(member.file, "fx");
    if (set.m_Frames.size() > CMMTSet::kMaxFrames)
        __builtin_trap();
    for (const auto& frame : set.m_Frames)
        if (!(frame->m_fFrameTime > 0.0f) || !std::isfinite(frame->m_fFrameTime))
            __builtin_trap();
    const int nFrame = set.GetFrameIndex(fClock);
    if (nFrame < (set.m_Frames.empty() ? -1 : 0) || nFrame >= static_cast<int>(set.m_Frames.size()))
        __builtin_trap();
    return 0;
}
