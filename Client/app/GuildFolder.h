#pragma once

#include <string>

// Deletes the folder "Guild" of the game folder with everything in it. Only
// that folder is touched: a "Guild" that is a symbolic link loses the link,
// never what it points to, and links inside it are removed as links.
// False when it existed and could not be removed completely.
bool DeleteGuildFolder(const std::string& gameFolder);
