/*
 * Lists the running processes by walking the numbered folders of /proc, and lets callers put
 * another list in its place. Each entry gets its name from NameOf, its owner from the folder, and
 * a flag found by comparing the executable's device and inode with our own. Processes may end
 * during the walk, so failed reads skip an entry or leave its flag false instead of ending the
 * snapshot.
 */
#include "platform/ProcessList.h"

#include <atomic>
#include <cctype>
#include <dirent.h>
#include <fstream>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {
namespace {

std::string BaseName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The executable name of one process: the target of /proc/<pid>/exe when we
// may read it, else the first word of its command line, else its short name.
std::string NameOf(const std::string& dir) {
    char buf[PATH_MAX];
    // readlink writes no terminating zero, so the returned length sets the size of the string.
    ssize_t n = ::readlink((dir + "/exe").c_str(), buf, sizeof(buf) - 1);
    if (n > 0) {
        std::string target(buf, static_cast<size_t>(n));
        const std::string deleted = " (deleted)";
        // Linux adds this suffix when the file was removed or replaced while running; with it left
        // on, the name would no longer match.
        if (target.size() > deleted.size() && target.ends_with(deleted))
            target.resize(target.size() - deleted.size());
        return BaseName(target);
    }
    std::ifstream cmdline(dir + "/cmdline", std::ios::binary);
    std::string argv0;
    // Arguments are separated by zero bytes, so this reads the first one. Kernel threads have an
    // empty command line and fall through to comm.
    if (std::getline(cmdline, argv0, '\0') && !argv0.empty())
        return BaseName(argv0);
    std::ifstream comm(dir + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

class ProcFsList : public ProcessList {
public:
    bool Snapshot(std::vector<ProcessEntry>& entries) override {
        entries.clear();
        // The executable file by device and inode: a copy elsewhere or a
        // program of the same name is another file.
        struct stat self = {};
        // When this fails, no entry is marked as our own executable.
        const bool bSelf = ::stat("/proc/self/exe", &self) == 0;
        DIR* d = ::opendir("/proc");
        if (d == nullptr)
            return false;
        while (dirent* e = ::readdir(d)) {
            if (!std::isdigit(static_cast<unsigned char>(e->d_name[0])))
                continue;
            const std::string dir = std::string("/proc/") + e->d_name;
            ProcessEntry entry;
            entry.name = NameOf(dir);
            struct stat st = {};
            if (entry.name.empty() || ::stat(dir.c_str(), &st) != 0)
                continue; // ended meanwhile
            entry.uid = st.st_uid;
            struct stat exe = {};
            entry.bOwnExecutable = bSelf && ::stat((dir + "/exe").c_str(), &exe) == 0 &&
                                   exe.st_dev == self.st_dev && exe.st_ino == self.st_ino;
            entries.push_back(std::move(entry));
        }
        ::closedir(d);
        return true;
    }
};

std::atomic<ProcessList*> g_list{nullptr};

} // namespace

ProcessList& SystemProcessList() {
    static ProcFsList list;
    return list;
}

ProcessList& CurrentProcessList() {
    ProcessList* list = g_list.load(std::memory_order_acquire);
    return list != nullptr ? *list : SystemProcessList();
}

// The pointer is not owned: the list must stay alive while callers may still use it.
void SetProcessList(ProcessList* list) {
    g_list.store(list, std::memory_order_release);
}

std::string OwnExecutableName() {
    return NameOf("/proc/self");
}

uint32_t OwnUserId() {
    return ::geteuid();
}

} // namespace plat
