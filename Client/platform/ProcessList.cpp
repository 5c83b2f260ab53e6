#include "platform/ProcessList.h"

#include <atomic>
#include <cctype>
#include <dirent.h>
#include <fstream>
#include <limits.h>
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
    ssize_t n = ::readlink((dir + "/exe").c_str(), buf, sizeof(buf) - 1);
    if (n > 0) {
        std::string target(buf, static_cast<size_t>(n));
        const std::string deleted = " (deleted)";
        if (target.size() > deleted.size() && target.ends_with(deleted))
            target.resize(target.size() - deleted.size());
        return BaseName(target);
    }
    std::ifstream cmdline(dir + "/cmdline", std::ios::binary);
    std::string argv0;
    if (std::getline(cmdline, argv0, '\0') && !argv0.empty())
        return BaseName(argv0);
    std::ifstream comm(dir + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

class ProcFsList : public ProcessList {
public:
    bool Snapshot(std::vector<std::string>& names) override {
        names.clear();
        DIR* d = ::opendir("/proc");
        if (d == nullptr)
            return false;
        while (dirent* e = ::readdir(d)) {
            if (!std::isdigit(static_cast<unsigned char>(e->d_name[0])))
                continue;
            std::string name = NameOf(std::string("/proc/") + e->d_name);
            if (!name.empty())
                names.push_back(std::move(name));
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

void SetProcessList(ProcessList* list) {
    g_list.store(list, std::memory_order_release);
}

std::string OwnExecutableName() {
    return NameOf("/proc/self");
}

} // namespace plat
