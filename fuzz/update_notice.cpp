// The update notice file "0000.dat" in the game folder
// (CClientApp::LoadUpdateNotice): lines of a number, the caption and the
// text, separated by tabs; ';' lines are comments. The input is the file;
// what is taken fits the caption and text fields.
// Seeds: fuzz/corpus/update_notice/ holds notices with comments and long lines.
#include "FuzzSupport.h"

#include "app/ClientApp.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::snprintf(g_App.m_szGameDir, sizeof(g_App.m_szGameDir), "%s", fuzz::ScratchFolder().c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz::ScratchFolder() + "/0000.dat";
    std::FILE* fp = std::fopen(path.c_str(), "wb");
    if (fp == nullptr)
        return 0;
    const bool written = size == 0 || std::fwrite(data, 1, size, fp) == size;
    std::fclose(fp);
    if (!written)
        return 0;
    if (g_App.LoadUpdateNotice() != 1)
        __builtin_trap();
    if (strnlen(g_App.m_szUpdateCaption, sizeof(g_App.m_szUpdateCaption)) ==
            sizeof(g_App.m_szUpdateCaption) ||
        strnlen(g_App.m_szUpdateText, sizeof(g_App.m_szUpdateText)) == sizeof(g_App.m_szUpdateText))
        __builtin_trap();
    return 0;
}
