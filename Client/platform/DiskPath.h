#pragma once

#include <string>
#include <string_view>

// Paths on disk. The game's data was made on a case-insensitive system with
// '\\' separators: every disk path the game names goes through
// ResolveDiskPath, which turns '\\' into '/', makes a relative path relative to
// the game folder, and finds existing files and folders whatever the letter
// case of each component.
namespace plat {

// The game folder (by default the current directory at start).
void SetGameFolder(std::string folder);
const std::string& GameFolder();

// The folder that holds the running program.
std::string ProgramFolder();

// The disk path for a game path. Components that exist in another letter
// case are replaced by the existing name; the first missing component and
// everything after it are kept as written (so a file can be created there).
std::string ResolveDiskPath(std::string_view path);

} // namespace plat
