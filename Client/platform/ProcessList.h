#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The running processes of the machine: executable file name, owner and
// whether each runs this program's own executable file.
namespace plat {

struct ProcessEntry {
    std::string name;            // executable file name, no folder
    uint32_t uid = 0;            // the owning user
    bool bOwnExecutable = false; // the same executable file as this process
};

class ProcessList {
public:
    virtual ~ProcessList() = default;
    // Fills entries with each running process; false when no snapshot can be
    // taken.
    virtual bool Snapshot(std::vector<ProcessEntry>& entries) = 0;
};

// The real list, read from /proc.
ProcessList& SystemProcessList();

// The list in use; SetProcessList(nullptr) goes back to the system list.
ProcessList& CurrentProcessList();
void SetProcessList(ProcessList* list);

// The running program's own executable file name.
std::string OwnExecutableName();

// The user the running program acts as (the owner its processes have).
uint32_t OwnUserId();

} // namespace plat
