// sampledata: writes a small game folder the client starts on: "main.cvf"
// with the members the client reads, "Verholt.ini", and the folders the
// client writes to.
#include "SampleArchive.h"
#include "SampleGuilds.h"
#include "SampleMusic.h"

#include "app/DebugConsole.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    // The client's debug console (VERHOLT_CONSOLE) is the client's, not this tool's.
    g_DebugConsole.SetEnabled(false);
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: sampledata FOLDER\n"
                             "Writes a sample game folder: main.cvf, Verholt.ini, the music tracks, "
                             "Capture/, User/, NGuild/.\n");
        return 2;
    }
    const fs::path folder = fs::absolute(argv[1]);
    std::error_code ec;
    fs::create_directories(folder, ec);
    for (const char* sub : {"Capture", "User", "NGuild"})
        fs::create_directories(folder / sub, ec);
    if (ec) {
        std::fprintf(stderr, "sampledata: cannot make folders in %s: %s\n", folder.c_str(),
                     ec.message().c_str());
        return 1;
    }
    std::string error;
    if (!WriteSampleArchive((folder / "main.cvf").string(), error)) {
        std::fprintf(stderr, "sampledata: %s\n", error.c_str());
        return 1;
    }
    if (!WriteSampleGuilds(folder, error)) {
        std::fprintf(stderr, "sampledata: %s\n", error.c_str());
        return 1;
    }
    if (!WriteSampleMusic(folder, error)) {
        std::fprintf(stderr, "sampledata: %s\n", error.c_str());
        return 1;
    }
    const fs::path ini = folder / "Verholt.ini";
    if (!fs::exists(ini)) { // keep settings a person already changed
        std::ofstream out(ini, std::ios::binary);
        out << SampleSettingsText();
        if (!out) {
            std::fprintf(stderr, "sampledata: cannot write %s\n", ini.c_str());
            return 1;
        }
    }
    std::printf("sample game folder written to %s\n", folder.c_str());
    return 0;
}
