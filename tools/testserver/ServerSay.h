#pragma once

#include <cstdio>
#include <string>

// One line of the server's log on standard output, flushed at once.
inline void Say(const std::string& text) {
    std::printf("testserver: %s\n", text.c_str());
    std::fflush(stdout);
}
