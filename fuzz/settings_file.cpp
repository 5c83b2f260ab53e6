// Fuzzes the settings file: the input is written as "Verholt.ini" and read
// as sections "Ruvo" and "Server" are at start-up, then a value is written
// back into it.
// Seed: fuzz/corpus/settings_file/sample.ini, the sample folder's file.
#include "../tests/fixtures/TempFolder.h"
#include "app/GameSettings.h"
#include "app/ServerSettings.h"
#include "platform/Profile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// A folder of the run's own, removed at exit.
const std::filesystem::path& RunFolder() {
    static const std::filesystem::path s_dir = fixtures::MakeTempFolder("fuzz-settings");
    static const bool s_bRemoved = std::atexit([] {
                                       std::error_code ec;
                                       std::filesystem::remove_all(s_dir, ec);
                                   }) == 0;
    (void)s_bRemoved;
    return s_dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = (RunFolder() / "Verholt.ini").string();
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
