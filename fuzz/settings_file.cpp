// Fuzzes the settings file: the input is written as "Verholt.ini" and read
// as sections "Ruvo" and "Server" are at start-up, then a value is written
// back into it.
// Seed: fuzz/corpus/settings_file/sample.ini, the sample folder's file.
#include "FuzzSupport.h"
#include "app/GameSettings.h"
#include "app/ServerSettings.h"
#include "platform/Profile.h"

#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz::ScratchFolder() + "/Verholt.ini";
    std::FILE* fp = std::fopen(path.c_str(), "wb");
    if (fp == nullptr)
        return 0;
    std::fwrite(data, 1, size, fp);
    std::fclose(fp);
    CGameSettings settings;
    int muted = 0, language = 0;
    ReadGameSettings(path, settings, muted, language);
    CServerSettings server;
    ReadServerSettings(path, server);
    plat::WriteProfileString(path, "Ruvo", "screen", "3");
    std::remove(path.c_str());
    return 0;
}
