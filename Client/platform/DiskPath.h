#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Paths on disk. The game's data was made on a case-insensitive system with
// '\\' separators: every disk path the game names goes through
// ResolveDiskPath, which turns '\\' into '/', makes a relative path relative to
// the game folder, and finds existing files and folders whatever the letter
// case of each component.
namespace plat {

// The game folder (by default the current directory at start).
void SetGameFolder(std::string folder);
std::string GameFolder();

// The folder that holds the running program.
std::string ProgramFolder();

// The disk path for a game path. Components that exist in another letter
// case are replaced by the existing name; the first missing component and
// everything after it are kept as written (so a file can be created there).
std::string ResolveDiskPath(std::string_view path);

// Files and folders named by game paths, each resolved as above
// (DiskFile.cpp). Failures are logged once per call with errno.

// Creates the folder when it is missing; true when it exists afterwards.
bool CreateDiskFolder(std::string_view path);
// Names of the regular files of a folder that end in suffix (any letter
// case), unsorted; empty when the folder is missing.
std::vector<std::string> ListDiskFiles(std::string_view folder, std::string_view suffix);
// File search (FileSearch.cpp): the names of the entries (files and
// folders, "." and ".." left out) of the folder of pattern whose name
// matches its last component, a wildcard of '*' (any run) and '?' (any one
// character) compared in any letter case; unsorted, empty when the folder is
// missing. "map\\*.cdm" lists the maps.
std::vector<std::string> FindDiskFiles(std::string_view pattern);
// True when name matches the wildcard in any letter case.
bool MatchesWildcard(std::string_view name, std::string_view wildcard);

// The first maxBytes bytes of a file at most (all of a shorter file); false
// when it does not open or cannot be read.
bool ReadDiskFile(std::string_view path, std::vector<uint8_t>& out, size_t maxBytes);
// Creates or empties the file and writes the bytes in place; false on any
// failure. Only for files nothing is lost in: ReplaceDiskFile otherwise.
bool WriteDiskFile(std::string_view path, std::span<const uint8_t> bytes);
// Writes the bytes to a new file in the same folder, flushes it to the disk
// and renames it over the file, so the file is either the old one or the
// whole new one, even after a kill or a crash; the new file keeps the old
// one's permissions (a new one gets 0644 less the umask). False (the old file
// kept) on any failure.
bool ReplaceDiskFile(std::string_view path, std::span<const uint8_t> bytes);
// The same for a disk path (already resolved).
bool ReplaceFileOnDisk(const std::string& diskPath, std::span<const uint8_t> bytes);
// The same, but only when no file of that name exists yet (false with errno
// EEXIST then): the name holds the whole file or nothing.
bool CreateFileOnDisk(const std::string& diskPath, std::span<const uint8_t> bytes);
// Removes a file; false when it is missing or cannot be removed.
bool DeleteDiskFile(std::string_view path);

} // namespace plat
