#pragma once

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

// A whole number in lo..hi, nothing after it (base 0: also 0x... and 0...).
inline bool ParseZoneInt(const std::string& text, long lo, long hi, int& out, int base = 10) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, base);
    if (text.empty() || *end != '\0' || v < lo || v > hi)
        return false;
    out = static_cast<int>(v);
    return true;
}

// Hands the words of every non-empty line of a zone file ('#' starts a
// comment) to fn with the "path:line: " prefix for its errors. False when
// the file cannot be read or fn refuses a line (fn sets the error).
inline bool ForEachZoneLine(
    const std::string& path, std::string& error,
    const std::function<bool(const std::string& where, const std::vector<std::string>& words)>& fn) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read zone file " + path;
        return false;
    }
    int lineNumber = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNumber;
        if (const size_t hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (!w.empty() && !fn(path + ":" + std::to_string(lineNumber) + ": ", w))
            return false;
    }
    return true;
}
