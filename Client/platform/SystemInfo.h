#pragma once

// The operating system as the game reports it to its server.
namespace plat {

struct OsVersion {
    int platformId = 2; // the NT-family value that the server knows
    int major = 0;      // kernel release, e.g. 6.1
    int minor = 0;
};

OsVersion GetOsVersion();

} // namespace plat
