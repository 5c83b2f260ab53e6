/*
 * Formats a message into a fixed buffer, cut at 1023 characters, and writes it to stderr.
 */
#include "platform/Log.h"

#include <cstdarg>
#include <cstdio>

namespace plat {

void LogLine(const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    std::fprintf(stderr, "verholt: %s\n", line);
}

} // namespace plat
