/*
 * Tests the game folder in steps, each needing the one before: the directory opens, "main.cvf"
 * opens, its first bytes match the pack magic, and CPackArchive opens it. The first step that
 * fails writes its own sentence into the caller's string and ends the test. The outer function
 * then adds the same advice to whichever sentence that was, so the inner one only has to name the
 * cause.
 */
#include "app/GameFolderCheck.h"

#include "pack/PackArchive.h"
#include "pack/PackEntry.h"
#include "platform/DiskPath.h"
#include "platform/TextEncoding.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <memory>

namespace {

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// What the player can do about a game folder without readable data.
constexpr const char* kWhatToDo =
    ". Put the game's data (\"main.cvf\") into the game folder, or name the game "
    "folder in VERHOLT_GAME_DIR, and start the client again.";

bool CheckGameFolderProblem(const char* pszGameDir, std::string& strProblem) {
    strProblem.clear();
    const std::string folderPath = plat::ResolveDiskPath(pszGameDir != nullptr ? pszGameDir : ".");
    // Converted for the message only; the file calls use the unconverted folderPath.
    const std::string folder = Quoted(plat::Cp949FromUtf8(folderPath));

    if (DIR* pDir = ::opendir(folderPath.c_str())) {
        ::closedir(pDir);
    } else {
        strProblem = "Can not read the game folder " + folder + " (" + std::strerror(errno) + ")";
        return false;
    }

    const std::string archivePath =
        plat::ResolveDiskPath(std::string(pszGameDir ? pszGameDir : ".") + "\\main.cvf");
    std::FILE* fp = std::fopen(archivePath.c_str(), "rb");
    if (fp == nullptr) {
        // Saved at once, because building the strings below may change errno.
        const int nError = errno;
        if (nError == ENOENT)
            strProblem = "The game folder " + folder + " has no \"main.cvf\"";
        else
            strProblem =
                "Can not read \"main.cvf\" in the game folder " + folder + " (" + std::strerror(nError) + ")";
        return false;
    }
    char magic[kPackMagicSize];
    const size_t nRead = std::fread(magic, 1, sizeof(magic), fp);
    // Read before fclose, which may set errno itself. A file that is merely short is no read
    // error: it gives 0 here and fails the size test below.
    const int nError = std::ferror(fp) ? errno : 0;
    std::fclose(fp);
    if (nError != 0) {
        strProblem =
            "Can not read \"main.cvf\" in the game folder " + folder + " (" + std::strerror(nError) + ")";
        return false;
    }
    // The size is tested first, so memcmp never sees bytes that fread did not fill.
    if (nRead != sizeof(magic) || std::memcmp(magic, kPackMagic, sizeof(magic)) != 0) {
        strProblem = "\"main.cvf\" in the game folder " + folder + " is not a pack archive";
        return false;
    }
    auto archive = std::make_unique<CPackArchive>();
    if (archive->Open(archivePath.c_str()) != 1) {
        strProblem = "The root folder of \"main.cvf\" in the game folder " + folder + " can not be read";
        return false;
    }
    return true;
}

} // namespace

bool CheckGameFolder(const char* pszGameDir, std::string& strProblem) {
    if (CheckGameFolderProblem(pszGameDir, strProblem))
        return true;
    strProblem += kWhatToDo;
    return false;
}
