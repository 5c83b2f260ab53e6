#include "platform/DiskPath.h"

#include <dirent.h>
#include <filesystem>
#include <limits.h>
#include <mutex>
#include <string_view>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {
namespace {

std::mutex g_folderMutex;

// Constructed on first use: the game folder is set while the process-wide
// objects are constructed, before this file's own objects may be.
std::string& GameFolderStorage() {
    static std::string folder;
    return folder;
}

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Finds the entry of dir whose name equals name ignoring ASCII case; an exact
// match wins. Returns an empty string when there is none.
std::string FindEntryIgnoringCase(const std::string& dir, const std::string& name) {
    std::string exact = dir.empty() ? name : (dir == "/" ? "/" + name : dir + "/" + name);
    if (Exists(exact))
        return name;
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr)
        return {};
    std::string found;
    while (dirent* e = ::readdir(d)) {
        if (::strcasecmp(e->d_name, name.c_str()) == 0) {
            found = e->d_name;
            break;
        }
    }
    ::closedir(d);
    return found;
}

} // namespace

void SetGameFolder(std::string folder) {
    // Paths of the game folder are formed from its text and then resolved
    // against it, so a relative folder is made absolute once here.
    if (!folder.empty() && folder[0] != '/') {
        std::error_code ec;
        std::filesystem::path absolute = std::filesystem::absolute(folder, ec);
        if (!ec)
            folder = absolute.lexically_normal().string();
    }
    std::lock_guard lock(g_folderMutex);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    GameFolderStorage() = std::move(folder);
}

std::string GameFolder() {
    std::lock_guard lock(g_folderMutex);
    std::string& folder = GameFolderStorage();
    if (folder.empty()) {
        char buf[PATH_MAX];
        folder = ::getcwd(buf, sizeof(buf)) ? buf : ".";
    }
    return folder;
}

std::string ProgramFolder() {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0)
        return GameFolder();
    std::string path(buf, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string ResolveDiskPath(std::string_view input) {
    std::string path(input);
    for (char& c : path)
        if (c == '\\')
            c = '/';
    std::string resolved;
    size_t pos = 0;
    if (!path.empty() && path[0] == '/') {
        resolved = "/";
        pos = 1;
    } else {
        resolved = GameFolder();
    }
    // A path that exists as written resolves to itself: one look instead of
    // one a part (when it has no "." or ".." parts and no empty ones).
    std::string whole = resolved;
    bool bPlain = true;
    for (size_t at = pos; bPlain && at <= path.size();) {
        size_t next = path.find('/', at);
        if (next == std::string::npos)
            next = path.size();
        const std::string_view part = std::string_view(path).substr(at, next - at);
        bPlain = !part.empty() && part != "." && part != "..";
        if (whole.empty() || whole.back() != '/')
            whole += '/';
        whole += part;
        at = next + 1;
    }
    if (bPlain && pos < path.size() && Exists(whole))
        return whole;
    bool missing = false;
    while (pos <= path.size()) {
        size_t next = path.find('/', pos);
        if (next == std::string::npos)
            next = path.size();
        std::string part = path.substr(pos, next - pos);
        pos = next + 1;
        if (part.empty() || part == ".")
            continue;
        if (!missing && part != "..") {
            std::string actual = FindEntryIgnoringCase(resolved, part);
            if (actual.empty())
                missing = true;
            else
                part = actual;
        }
        if (resolved.empty() || resolved.back() != '/')
            resolved += '/';
        resolved += part;
    }
    return resolved;
}

} // namespace plat
