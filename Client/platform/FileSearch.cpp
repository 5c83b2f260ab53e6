/*
 * Lists the entries of one folder whose names fit a wildcard. FindDiskFiles splits the pattern at
 * its last separator, resolves the folder part to a disk path and tests each entry with
 * MatchesWildcard, which also works alone on two strings.
 */
#include "platform/DiskPath.h"

#include <cctype>
#include <dirent.h>

namespace plat {

namespace {

bool SameLetter(char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

} // namespace

bool MatchesWildcard(std::string_view name, std::string_view wildcard) {
    // Greedy match with one back-track point: the last '*' seen.
    size_t n = 0, w = 0;
    size_t starW = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (w < wildcard.size() &&
            (wildcard[w] == '?' || (wildcard[w] != '*' && SameLetter(wildcard[w], name[n])))) {
            ++n;
            ++w;
        } else if (w < wildcard.size() && wildcard[w] == '*') {
            // The star first stands for nothing; its place and the name position are kept for a
            // retry.
            starW = w++;
            starN = n;
        } else if (starW != std::string_view::npos) {
            // Lets the last star swallow one more character and tries again: "aab" against "*ab"
            // fails at the second 'a', restarts from there and matches.
            w = starW + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left over match an empty run, so "map*" accepts "map".
    while (w < wildcard.size() && wildcard[w] == '*')
        ++w;
    return w == wildcard.size();
}

std::vector<std::string> FindDiskFiles(std::string_view pattern) {
    std::vector<std::string> names;
    const size_t cut = pattern.find_last_of("\\/");
    // Without a separator the current game folder is searched; a separator in first place leaves
    // an empty folder, which means the root.
    const std::string_view folder =
        cut == std::string_view::npos ? std::string_view(".") : pattern.substr(0, cut);
    const std::string_view wildcard = cut == std::string_view::npos ? pattern : pattern.substr(cut + 1);
    const std::string disk = ResolveDiskPath(folder.empty() ? std::string_view("/") : folder);
    DIR* dir = ::opendir(disk.c_str());
    if (dir == nullptr)
        return names;
    while (dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name == "." || name == "..")
            continue;
        if (MatchesWildcard(name, wildcard))
            names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

} // namespace plat
