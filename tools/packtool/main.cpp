// packtool: build, inspect and change pack archives with the game's own
// reader and writer.
#include "Check.h"

#include "pack/PackArchive.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char kUsage[] =
    "usage: packtool COMMAND ARCHIVE [ARGUMENTS]\n"
    "  create  ARCHIVE PATH...               make a new archive holding the given files and folder trees\n"
    "  add     ARCHIVE [-d FOLDER] PATH...   add files and folder trees (into FOLDER, made when missing)\n"
    "  list    ARCHIVE [FOLDER] [-r]         kind, stored size, unpacked size and name of each entry\n"
    "                                        (-r: the whole tree below FOLDER)\n"
    "  extract ARCHIVE PATH [DEST]           write a folder with its tree, or a member, into the folder "
    "DEST\n"
    "                                        (default .); a member to a DEST that is no folder becomes DEST\n"
    "  rename  ARCHIVE PATH NEW-NAME         rename a file or folder\n"
    "  delete  ARCHIVE PATH                  unlink a file or folder (the archive never shrinks)\n"
    "  check   ARCHIVE                       walk every chain, inflate every member, report problems\n"
    "Paths inside the archive use '\\' or '/' between folders; letter case does not matter.\n";

// A command that could not be carried out: main prints the message alone and exits with 1.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// A wrongly written command line: main adds the usage text and exits with 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Works on the text of the path alone, apart from the current directory: in /tmp, "a/../b" becomes
// "/tmp/b". The file need not exist, and symbolic links are not resolved.
std::string Absolute(const std::string& path) {
    return fs::absolute(path).lexically_normal().string();
}

// "a\b/c.txt" -> folder "a\b/" and name "c.txt".
void SplitInner(const std::string& path, std::string& folder, std::string& name) {
    // The folder part keeps its separator. A path that ends in one, such as "a/b/", gives folder
    // "a/b/" and an empty name.
    const size_t sep = path.find_last_of("\\/");
    folder = sep == std::string::npos ? "" : path.substr(0, sep + 1);
    name = sep == std::string::npos ? path : path.substr(sep + 1);
}

// Makes the folder the archive's current one by going to the root and entering one component at a
// time. The other helpers work in the current folder, so this call comes before them. With make
// set, missing folders are created on the way.
void EnterFolder(CPackArchive& archive, const std::string& folder, bool make) {
    if (archive.ChangeDir("/") != 1)
        throw Failure("cannot read the root folder");
    size_t start = 0;
    while (start < folder.size()) {
        size_t end = folder.find_first_of("\\/", start);
        if (end == std::string::npos)
            end = folder.size();
        const std::string part = folder.substr(start, end - start);
        start = end + 1;
        // Leading, doubled and trailing separators produce empty parts: "/a//b/" enters "a", then
        // "b".
        if (part.empty())
            continue;
        // Also called for folders that are there already, for instance on the second path AddAll
        // handles, so this relies on MakeDir answering 1 for an existing folder.
        if (make && archive.MakeDir(part.c_str()) != 1)
            throw Failure("cannot make folder " + part + " (a file has that name, or the name is not valid)");
        if (archive.ChangeDir(part.c_str()) != 1)
            throw Failure("no folder " + folder + " in the archive");
    }
}

void OpenArchive(CPackArchive& archive, const std::string& path) {
    if (archive.Open(Absolute(path).c_str()) != 1)
        throw Failure("cannot open " + path + " as a pack archive");
}

// Adds a file, or a folder with its tree, to the archive's current folder. When it returns
// normally the current folder is the same as before, which the recursion depends on; after an
// exception it may be deeper.
void AddPath(CPackArchive& archive, const fs::path& disk) {
    if (fs::is_regular_file(disk)) {
        // An empty file is left out with a note, so one of them in a tree does not stop the rest
        // from being added.
        if (fs::file_size(disk) == 0) {
            std::fprintf(stderr, "packtool: skipped empty file %s\n", disk.c_str());
            return;
        }
        if (archive.AddFile(Absolute(disk).c_str()) != 1)
            throw Failure("cannot add " + disk.string() +
                          " (the name is taken in its folder, or it cannot be read)");
        return;
    }
    if (!fs::is_directory(disk))
        throw Failure("no file or folder " + disk.string());
    std::vector<fs::path> children;
    for (const auto& child : fs::directory_iterator(disk))
        children.push_back(child.path());
    // Directory iteration has no defined order; sorting makes the same tree give the same order of
    // entries each time.
    std::sort(children.begin(), children.end());
    // "maps/" has an empty last component after normalising, so the parent path is taken to get
    // "maps".
    fs::path normal = disk.lexically_normal();
    if (!normal.has_filename())
        normal = normal.parent_path();
    const std::string name = normal.filename().string();
    // For ".", ".." or "/" there is no usable folder name, so the contents go straight into the
    // current folder.
    const bool own = !name.empty() && name != "." && name != "..";
    if (own && (archive.MakeDir(name.c_str()) != 1 || archive.ChangeDir(name.c_str()) != 1))
        throw Failure("cannot make folder " + name + " (a file has that name, or the name is not valid)");
    for (const fs::path& child : children)
        AddPath(archive, child);
    // Steps back up so that the next sibling lands beside this folder and not inside it.
    if (own)
        archive.ChangeDir("..");
}

void AddAll(CPackArchive& archive, const std::string& folder, const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        // Starts again from the root for each path, so all of them go into the same folder
        // wherever the previous one ended.
        EnterFolder(archive, folder, true);
        AddPath(archive, path);
    }
}

int Create(const std::string& archivePath, const std::vector<std::string>& paths) {
    // Build beside the target and rename at the end: a failure leaves no archive behind.
    const fs::path target = fs::absolute(archivePath);
    // mkstemp writes the unique letters over the X's in this string. The temporary file lies in
    // the target's own folder, so the final rename stays on one file system and replaces the
    // target in one step.
    std::string temp = (target.parent_path() / (target.filename().string() + ".tmp-XXXXXX")).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        throw Failure("cannot write in " + target.parent_path().string());
    ::close(fd);
    try {
        CPackArchive archive;
        // Create lays out the new archive in the file that mkstemp made; it is then opened by name
        // like any other archive before members are added.
        if (archive.Create(temp.c_str()) != 1)
            throw Failure("cannot create " + archivePath);
        OpenArchive(archive, temp);
        AddAll(archive, "", paths);
        // The archive is closed before the file gets its final name, so nothing is still using it
        // when it becomes visible there.
        archive.Close();
        // mkstemp gives access to the owner alone; this widens it to reading by everyone before
        // the rename.
        fs::permissions(temp, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                  fs::perms::others_read);
        fs::rename(temp, target);
    } catch (...) {
        // The error_code form keeps a failed removal from throwing and taking the place of the
        // exception passed on below. The archive object is already destroyed here, since it lived
        // inside the try block.
        std::error_code ec;
        fs::remove(temp, ec);
        throw;
    }
    return 0;
}

// The reader's path of a folder ("/a/b/") must stay below its path size.
bool FitsReaderPath(const std::string& folderPath) {
    // The 2 stands for the separators at both ends: "a\b" has 3 characters, the reader's "/a/b/"
    // has 5. The strict comparison leaves room for the terminator.
    return folderPath.size() + 2 < static_cast<size_t>(CPackArchive::kPathSize);
}

// Lists the folder; with recursive, the folders below it too. False when a
// folder below could not be entered (reported on standard error).
bool ListFolder(CPackArchive& archive, const std::string& prefix, bool recursive) {
    bool bComplete = true;
    // The entries are copied first because the archive's list is that of the current folder, and
    // the recursion below changes that folder while the loop still runs.
    std::vector<PackEntry> entries;
    for (int i = 0; i < archive.GetListCount(); ++i)
        entries.push_back(archive.GetListEntry(i)->m_Entry);
    for (const PackEntry& entry : entries) {
        if (std::strcmp(entry.szName, ".") == 0 || std::strcmp(entry.szName, "..") == 0)
            continue;
        const bool dir = entry.nKind == kPackKindDir;
        std::printf("%s %10d %10d  %s%s%s\n", dir ? "dir " : "file", entry.nStoredSize, entry.nUnpackedSize,
                    prefix.c_str(), entry.szName, dir ? "\\" : "");
        if (!dir || !recursive)
            continue;
        const std::string path = prefix + entry.szName;
        // Tested before ChangeDir so that a path too long for the reader gets its own message,
        // apart from a folder that is damaged.
        if (!FitsReaderPath(path)) {
            std::fprintf(stderr, "packtool: folder %s\\ not listed: its path passes %d bytes\n", path.c_str(),
                         CPackArchive::kPathSize - 1);
            bComplete = false;
        } else if (archive.ChangeDir(entry.szName) != 1) {
            std::fprintf(stderr, "packtool: folder %s\\ not listed: it cannot be entered (run check)\n",
                         path.c_str());
            bComplete = false;
        } else {
            // The call stands to the left of &&, so the folder is listed even when an earlier one
            // has already failed.
            bComplete = ListFolder(archive, path + "\\", true) && bComplete;
            archive.ChangeDir("..");
        }
    }
    return bComplete;
}

int List(const std::string& archivePath, const std::string& folder, bool recursive) {
    CPackArchive archive;
    OpenArchive(archive, archivePath);
    EnterFolder(archive, folder, false);
    std::printf("kind     stored   unpacked  name\n");
    const bool bComplete = ListFolder(archive, "", recursive);
    std::fflush(stdout);
    // A partial listing is still printed, but the exit status tells a script that folders are
    // missing from it.
    return bComplete ? 0 : 1;
}

// Replaces a file that already exists. The one test after the write also covers a failed open,
// because writing to a stream that never opened leaves it in the failed state.
void WriteMember(CPackFile* file, const fs::path& disk) {
    std::ofstream out(disk, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file->m_pData), file->m_nSize);
    if (!out)
        throw Failure("cannot write " + disk.string());
}

// Writes the archive's current folder into the given disk folder and calls itself for each child.
// The first failure throws, and files written before it stay on disk.
void ExtractFolder(CPackArchive& archive, const fs::path& disk) {
    fs::create_directories(disk);
    // Copied for the same reason as in ListFolder: entering a child folder changes the list being
    // read.
    std::vector<PackEntry> entries;
    for (int i = 0; i < archive.GetListCount(); ++i)
        entries.push_back(archive.GetListEntry(i)->m_Entry);
    for (const PackEntry& entry : entries) {
        const std::string name = entry.szName;
        // "." and ".." are links of the chain and would make the recursion circle. A name with a
        // slash would be taken as a path on disk instead of a single file name.
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
            continue;
        if (entry.nKind == kPackKindDir) {
            if (archive.ChangeDir(name.c_str()) != 1)
                throw Failure("cannot enter folder " + name + " at " + archive.GetCurrentPath());
            ExtractFolder(archive, disk / name);
            archive.ChangeDir("..");
        } else if (entry.nKind == kPackKindFile) {
            CPackFile* file = archive.OpenFileHere(name.c_str());
            if (file == nullptr)
                throw Failure("member " + std::string(archive.GetCurrentPath()) + name + " does not inflate");
            WriteMember(file, disk / name);
            archive.CloseFile(file);
        }
    }
}

// Tries the inner path as a folder first and treats it as a member only when it cannot be entered.
int Extract(const std::string& archivePath, const std::string& inner, const std::string& dest) {
    CPackArchive archive;
    OpenArchive(archive, archivePath);
    if (archive.ChangeDir(("/" + inner).c_str()) == 1) {
        // The folder keeps its name as stored: the last component of the current path.
        std::string current = archive.GetCurrentPath(), folder, name;
        // The current path ends in a separator, which has to go before the split: "/a/b/" becomes
        // "/a/b" and gives "b". For the root the name comes out empty, and the tree goes directly
        // into DEST.
        current.pop_back();
        SplitInner(current, folder, name);
        ExtractFolder(archive, fs::path(dest) / name);
        return 0;
    }
    std::string folder, name;
    SplitInner(inner, folder, name);
    EnterFolder(archive, folder, false);
    CPackFile* file = archive.OpenFileHere(name.c_str());
    // Exists tells a member that is there but cannot be unpacked from one that is not there at
    // all.
    if (file == nullptr)
        throw Failure(archive.Exists(name.c_str()) ? inner + " does not inflate" : "no member " + inner);
    // Into an existing folder (or one named with a trailing separator) under
    // the name as stored; otherwise as the file DEST.
    const fs::path destPath(dest);
    std::error_code ec;
    fs::path target = destPath;
    // "out/" has no file name and counts as a folder even before it exists, giving "out/" plus the
    // member's name. Plain "out" is a folder only if it is one already; otherwise the member is
    // written as the file "out".
    if (fs::is_directory(destPath, ec) || !destPath.has_filename()) {
        target = destPath / file->GetName();
    }
    // A bare name such as "x.txt" has no parent to make. An error here is not reported itself;
    // WriteMember then fails to open the file and throws.
    if (target.has_parent_path())
        fs::create_directories(target.parent_path(), ec);
    WriteMember(file, target);
    return 0;
}

// A null newName means delete; otherwise the entry gets that name. The parent folder is entered
// first, because both operations take a plain name in the current folder.
int RenameOrDelete(const std::string& archivePath, const std::string& inner, const std::string* newName) {
    CPackArchive archive;
    OpenArchive(archive, archivePath);
    std::string folder, name;
    SplitInner(inner, folder, name);
    EnterFolder(archive, folder, false);
    // The "." and ".." entries hold a chain together, so they can be neither renamed nor deleted.
    // An empty name comes from a path ending in a separator.
    if (name.empty() || name == "." || name == ".." || archive.Exists(name.c_str()) != 1)
        throw Failure("no entry " + inner + " in the archive");
    if (newName != nullptr && archive.RenameEntry(name.c_str(), newName->c_str()) != 1)
        throw Failure("cannot rename " + inner + " to " + *newName + " (taken, or not a valid name)");
    if (newName == nullptr && archive.DeleteEntry(name.c_str()) != 1)
        throw Failure("cannot delete " + inner);
    return 0;
}

int Check(const std::string& archivePath) {
    PackCheckResult result;
    // On false, CheckPackArchive has just added its reason, so the list is not empty and front is
    // valid.
    if (!CheckPackArchive(Absolute(archivePath), result))
        throw Failure(result.problems.front());
    for (const std::string& problem : result.problems)
        std::printf("%s\n", problem.c_str());
    std::printf("%d folders, %d files, %lld bytes unpacked: %s\n", result.nFolders, result.nFiles,
                static_cast<long long>(result.nUnpackedBytes),
                result.problems.empty() ? "no problems"
                                        : (std::to_string(result.problems.size()) + " problems").c_str());
    return result.problems.empty() ? 0 : 1;
}

// Takes the arguments without the program name and returns the exit status. A command with the
// wrong number of arguments matches none of the branches and reaches the throw at the end.
int Run(const std::vector<std::string>& args) {
    if (args.size() < 2)
        throw UsageError(args.empty() ? "no command" : "no archive");
    const std::string& command = args[0];
    const std::string& archive = args[1];
    std::vector<std::string> rest(args.begin() + 2, args.end());
    if (command == "create") {
        // An archive with nothing in it would replace an existing one.
        if (rest.empty())
            throw UsageError("create needs a file or folder");
        return Create(archive, rest);
    }
    if (command == "add") {
        std::string folder;
        // "-d" counts only directly after the archive. The test for an empty list comes after the
        // erase, so a folder given without any path to add is still refused.
        if (rest.size() >= 2 && rest[0] == "-d") {
            folder = rest[1];
            rest.erase(rest.begin(), rest.begin() + 2);
        }
        if (rest.empty())
            throw UsageError("add needs a file or folder");
        CPackArchive pack;
        OpenArchive(pack, archive);
        AddAll(pack, folder, rest);
        return 0;
    }
    if (command == "list") {
        // "-r" may stand before or after the folder. It is removed from the list so that the count
        // below sees only folders.
        const bool recursive = std::find(rest.begin(), rest.end(), "-r") != rest.end();
        rest.erase(std::remove(rest.begin(), rest.end(), "-r"), rest.end());
        if (rest.size() > 1)
            throw UsageError("list takes one folder");
        return List(archive, rest.empty() ? "" : rest[0], recursive);
    }
    if (command == "extract" && (rest.size() == 1 || rest.size() == 2))
        return Extract(archive, rest[0], rest.size() == 2 ? rest[1] : ".");
    if (command == "rename" && rest.size() == 2)
        return RenameOrDelete(archive, rest[0], &rest[1]);
    if (command == "delete" && rest.size() == 1)
        return RenameOrDelete(archive, rest[0], nullptr);
    if (command == "check" && rest.empty())
        return Check(archive);
    throw UsageError("unknown command or wrong arguments: " + command);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Handled before Run, which would refuse a lone "help" for lacking an archive.
    if (!args.empty() && (args[0] == "-h" || args[0] == "--help" || args[0] == "help")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    try {
        // UsageError also derives from std::exception, so its handler has to come first; the other
        // way round, the usage text would never be printed.
        return Run(args);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "packtool: %s\n%s", e.what(), kUsage);
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "packtool: %s\n", e.what());
        return 1;
    }
}
