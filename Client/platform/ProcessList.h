#pragma once

#include <string>
#include <vector>

// The running processes of the machine, by executable file name.
namespace plat {

class ProcessList {
public:
    virtual ~ProcessList() = default;
    // Fills names with the executable file name (no folder) of each running
    // process; false when no snapshot can be taken.
    virtual bool Snapshot(std::vector<std::string>& names) = 0;
};

// The real list, read from /proc.
ProcessList& SystemProcessList();

// The list in use; SetProcessList(nullptr) goes back to the system list.
ProcessList& CurrentProcessList();
void SetProcessList(ProcessList* list);

// The running program's own executable file name.
std::string OwnExecutableName();

} // namespace plat
