#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Walks every chain of an archive file and inflates every member, without
// trusting anything in it. Problems name the offset of the entry concerned.
struct PackCheckResult {
    std::vector<std::string> problems;
    int nFolders = 0;
    int nFiles = 0;
    int64_t nUnpackedBytes = 0;
};

// False when the file cannot be read at all (the reason is in problems).
bool CheckPackArchive(const std::string& diskPath, PackCheckResult& result);
