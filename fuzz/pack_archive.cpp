// Fuzzes the pack archive reader: the input is written to an in-memory file
// and opened, listed, walked folder by folder (each folder once, by the
// offset of its chain) and read member by member; then it is opened as the
// game's data: as the main archive with the language-conversion rules of its
// "LanguageConvert_eng.dat" applied to the names opened, and as the folder
// archives (OpenFolderArchives), which the folder paths are served from.
// Seeds: fuzz/corpus/pack_archive/ holds small archives made by packtool:
// tree.cvf (two folders, three small members) and game.cvf (conversion
// rules and members in the folders the folder archives serve).
#include "FuzzSupport.h"

#include "pack/FileManager.h"
#include "pack/PackArchive.h"
#include "platform/MessageBox.h"

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kMaxFolders = 48;

void ReadMember(CPackArchive& archive, CPackFile* file) {
    if (file == nullptr)
        return;
    char line[CPackFile::kMaxLine + 1];
    while (file->ReadLine(line, 256) != nullptr) {
    }
    file->Seek(0, 0);
    char bytes[64];
    file->ReadBytes(bytes, sizeof(bytes));
    file->Seek(-1, 2);
    archive.CloseFile(file);
}

void Explore(CPackArchive& archive, int depth, std::set<int32_t>& seen) {
    std::vector<PackEntry> entries;
    for (int i = 0; i < archive.GetListCount(); ++i)
        entries.push_back(archive.GetListEntry(i)->m_Entry);
    for (const PackEntry& entry : entries) {
        archive.Exists(entry.szName);
        if (entry.nKind == kPackKindFile) {
            ReadMember(archive, archive.OpenFileHere(entry.szName));
            ReadMember(archive, archive.OpenFileRaw(entry.szName));
        } else if (depth < 4 && seen.size() < kMaxFolders && std::strcmp(entry.szName, ".") != 0 &&
                   std::strcmp(entry.szName, "..") != 0 && seen.insert(entry.nChildOffset).second) {
            if (archive.ChangeDir(entry.szName) == 1) {
                Explore(archive, depth + 1, seen);
                archive.ChangeDir("..");
            }
        }
    }
}

void OpenData(const char* pszName) {
    if (CPackFile* file = g_FileManager.OpenDataFile(pszName)) {
        char line[CPackFile::kMaxLine + 1];
        while (file->ReadLine(line, 256) != nullptr) {
        }
        g_FileManager.CloseDataFile(file);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::SetMessageBoxHook([](std::string_view, std::string_view, plat::MessageBoxButtons) { return 1; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int fd = ::memfd_create("pack_archive", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (fd < 0 || ::ftruncate(fd, 0) != 0 ||
        (size > 0 && ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)))
        return 0;

    CPackArchive archive;
    if (archive.Open(path.c_str()) == 1) {
        std::set<int32_t> seen;
        Explore(archive, 0, seen);
        for (const char* name : {"/", "..", ".", "a\\b", "/a/../a/./b/", "\\\\"})
            archive.ChangeDir(name);
        for (const char* name : {"a.txt", "a\\b.txt", "A\\B\\C.TXT", "..\\x", "/a/b.txt"})
            ReadMember(archive, archive.OpenFile(name));
        archive.Close();
    }

    // The rules of one input never apply to the next.
    fuzz::ResetFileManager();
    static const char* const kNames[] = {"Interface\\sysmsg.dat",
                                         "etc\\url.dat",
                                         "map\\1.mif",
                                         "interface\\0.menu",
                                         "interface\\tex\\a.tga",
                                         "interface\\item\\b.dat",
                                         "chr\\ani\\0001.ani",
                                         "chr\\data\\1.msh",
                                         "sound\\ATTR.dat",
                                         "effect\\tex\\ani\\c.tga",
                                         "npc\\ani\\1.ani",
                                         "env\\sky.tga",
                                         "Etc\\ftr.dat",
                                         "INTERFACE\\TEX\\A.TGA",
                                         "obj\\x.qtk",
                                         "chr\\"};
    if (g_FileManager.OpenMainArchive(path.c_str()) == 1) {
        g_FileManager.SetLanguageConvert(1);
        g_FileManager.LoadLanguageConvertFile();
        for (const char* name : kNames)
            OpenData(name);
        if (g_FileManager.OpenFolderArchives(path.c_str()) == 1) {
            for (const char* name : kNames)
                OpenData(name);
        }
        g_FileManager.CloseAll();
    }
    return 0;
}
