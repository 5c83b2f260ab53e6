// The new-player guide's notes "Etc\\guide\\ninfo_0000.dat"
// (CGuide::LoadLevelNotes): a title line, then six lines per level. The
// input's first byte picks the level (0..31), the rest is the file; every
// note and the title end within their 2048 bytes.
// Seeds: fuzz/corpus/guide_notes/ holds a file of three levels.
#include "FuzzSupport.h"

#include "ui/windows/Guide.h"

#include <cstdint>
#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const int nLevel = data[0] % 32;
    const std::string_view file(reinterpret_cast<const char*>(data + 1), size - 1);
    if (!fuzz::OpenGameData({{"Etc\\guide\\ninfo_0000.dat", file}}))
        return 0;
    CGuide guide;
    guide.LoadLevelNotes(nLevel, 0);
    g_FileManager.CloseAll();
    for (const char* note : guide.m_szNotes)
        if (::strnlen(note, CGuide::kNoteSize) == CGuide::kNoteSize)
            __builtin_trap();
    if (::strnlen(guide.m_szTitle, CGuide::kNoteSize) == CGuide::kNoteSize)
        __builtin_trap();
    return 0;
}
