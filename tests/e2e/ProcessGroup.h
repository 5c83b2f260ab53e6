#pragma once
// The members of a process group (a helper program and the processes it
// started), and waiting for all of them to end.
#include "ChildProcess.h"

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace e2e {

// The processes of a process group, by their /proc entries.
inline std::vector<pid_t> GroupMembers(pid_t group) {
    std::vector<pid_t> members;
    DIR* proc = ::opendir("/proc");
    while (dirent* entry = proc != nullptr ? ::readdir(proc) : nullptr) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9')
            continue;
        const std::string stat = ReadText(fs::path("/proc") / entry->d_name / "stat");
        const size_t paren = stat.rfind(')');
        if (paren == std::string::npos)
            continue;
        // After the name: state, ppid, pgrp.
        char state = 0;
        int ppid = 0, pgrp = 0;
        if (std::sscanf(stat.c_str() + paren + 1, " %c %d %d", &state, &ppid, &pgrp) == 3 && pgrp == group &&
            state != 'Z')
            members.push_back(std::atoi(entry->d_name));
    }
    if (proc != nullptr)
        ::closedir(proc);
    return members;
}

// Waits for each member of the group to end (on its process descriptor).
inline bool GroupEnds(pid_t group, int timeoutMs) {
    for (const pid_t pid : GroupMembers(group)) {
        const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        if (fd < 0)
            continue; // already gone
        pollfd p = {fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, timeoutMs);
        ::close(fd);
        if (ready <= 0)
            return false;
    }
    return GroupMembers(group).empty();
}

} // namespace e2e
