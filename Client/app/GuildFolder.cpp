#include "app/GuildFolder.h"

#include <filesystem>
#include <strings.h>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

bool DeleteGuildFolder(const std::string& gameFolder) {
    std::error_code ec;
    const fs::path base(gameFolder.empty() ? "." : gameFolder);
    // The folder may exist in any letter case; only the game folder's own
    // entries are looked at, so no path from outside is followed.
    std::vector<fs::path> found;
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec))
        if (::strcasecmp(it->path().filename().c_str(), "Guild") == 0)
            found.push_back(it->path());
    bool ok = true;
    for (const fs::path& path : found) {
        const fs::file_status status = fs::symlink_status(path, ec);
        if (ec) {
            ok = false;
            continue;
        }
        if (fs::is_symlink(status))
            fs::remove(path, ec); // the link, not what it points to
        else if (fs::is_directory(status))
            fs::remove_all(path, ec); // links inside are removed as links
        else
            continue; // a file of that name is not the folder
        if (ec)
            ok = false;
    }
    return ok;
}
