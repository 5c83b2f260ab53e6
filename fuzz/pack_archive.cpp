// Fuzzes the pack archive reader: the input is written to an in-memory file
// and opened, listed, walked folder by folder and read member by member.
// Seed: fuzz/corpus/pack_archive/tree.cvf, a small archive made by packtool
// (two folders, three small members).
#include "pack/FileManager.h"
#include "pack/PackArchive.h"

#include <cstdint>
#include <cstring>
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

void Explore(CPackArchive& archive, int depth, int& folders) {
    std::vector<PackEntry> entries;
    for (int i = 0; i < archive.GetListCount(); ++i)
        entries.push_back(archive.GetListEntry(i)->m_Entry);
    for (const PackEntry& entry : entries) {
        archive.Exists(entry.szName);
        if (entry.nKind == kPackKindFile) {
            ReadMember(archive, archive.OpenFileHere(entry.szName));
            ReadMember(archive, archive.OpenFileRaw(entry.szName));
        } else if (depth < 4 && folders < kMaxFolders && std::strcmp(entry.szName, ".") != 0 &&
                   std::strcmp(entry.szName, "..") != 0) {
            ++folders;
            if (archive.ChangeDir(entry.szName) == 1) {
                Explore(archive, depth + 1, folders);
                archive.ChangeDir("..");
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int fd = ::memfd_create("pack_archive", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (fd < 0 || ::ftruncate(fd, 0) != 0 ||
        (size > 0 && ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)))
        return 0;

    CPackArchive archive;
    if (archive.Open(path.c_str()) == 1) {
        int folders = 0;
        Explore(archive, 0, folders);
        for (const char* name : {"/", "..", ".", "a\\b", "/a/../a/./b/", "\\\\"})
            archive.ChangeDir(name);
        for (const char* name : {"a.txt", "a\\b.txt", "A\\B\\C.TXT", "..\\x", "/a/b.txt"})
            ReadMember(archive, archive.OpenFile(name));
        archive.Close();
    }

    if (g_FileManager.OpenMainArchive(path.c_str()) == 1) {
        for (const char* name :
             {"LanguageConvert_eng.dat", "Interface\\sysmsg.dat", "etc\\url.dat", "map\\1.mif"}) {
            CPackFile* file = g_FileManager.OpenDataFile(name);
            if (file != nullptr)
                g_FileManager.CloseDataFile(file);
        }
        g_FileManager.CloseAll();
    }
    return 0;
}
