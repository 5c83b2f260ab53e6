/*
 * Reads the kernel release through uname; fields that cannot be parsed stay 0.
 */
#include "platform/SystemInfo.h"

#include <cstdio>
#include <sys/utsname.h>

namespace plat {

OsVersion GetOsVersion() {
    OsVersion v;
    struct utsname u;
    if (::uname(&u) == 0)
        std::sscanf(u.release, "%d.%d", &v.major, &v.minor);
    return v;
}

} // namespace plat
