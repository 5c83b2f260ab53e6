/*
 * Reads and edits ini files as a list of lines, so that whatever is not edited goes back byte for
 * byte. Each call loads the file anew; nothing is cached between calls. Readers go through Lookup,
 * which finds the section header, then the key within that section, then cleans the value. Writers
 * change the same list and hand the joined text to ReplaceFileOnDisk. There is no locking here
 * between the read and the write, so callers that write one file at the same time can lose each
 * other's changes.
 */
#include "platform/Profile.h"

#include "platform/DiskPath.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <strings.h>
#include <vector>

namespace plat {
namespace {

struct Line {
    std::string text;   // without its line end
    std::string ending; // "\r\n", "\n" or "" (last line)
};

std::string_view Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r'))
        --e;
    return s.substr(b, e - b);
}

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Nullopt means that the file could not be opened; an empty file gives an empty list. "a=1\r\nb=2"
// becomes "a=1" with ending CR LF and "b=2" with no ending.
std::optional<std::vector<Line>> ReadLines(const std::string& diskPath) {
    std::ifstream in(diskPath, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<Line> lines;
    size_t pos = 0;
    while (pos < data.size()) {
        size_t nl = data.find('\n', pos);
        Line line;
        if (nl == std::string::npos) {
            line.text = data.substr(pos);
            pos = data.size();
        } else {
            size_t end = nl;
            line.ending = "\n";
            // The test against pos keeps the look back within this line, so an empty line never
            // takes a character of the one before.
            if (end > pos && data[end - 1] == '\r') {
                --end;
                line.ending = "\r\n";
            }
            line.text = data.substr(pos, end - pos);
            pos = nl + 1;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// The section name of a "[name]" line.
std::optional<std::string_view> SectionOf(std::string_view text) {
    std::string_view t = Trim(text);
    if (t.empty() || t[0] != '[')
        return std::nullopt;
    size_t close = t.find(']');
    // Text after the bracket is ignored, and without a closing bracket the rest of the line is the
    // name: "[ Video ] x" and "[Video" both give "Video". The view points into the line's text and
    // lives no longer than it.
    return Trim(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
}

// The key name of a "key=value" line (none for comments and other lines).
std::optional<std::string_view> KeyOf(std::string_view text) {
    std::string_view t = Trim(text);
    if (t.empty() || t[0] == ';' || t[0] == '[')
        return std::nullopt;
    size_t eq = t.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    return Trim(t.substr(0, eq));
}

// Index of the section header line, or npos.
size_t FindSection(const std::vector<Line>& lines, std::string_view section) {
    // The first matching header wins; a later section of the same name is not looked at.
    for (size_t i = 0; i < lines.size(); ++i)
        if (auto name = SectionOf(lines[i].text); name && SameName(*name, section))
            return i;
    return std::string::npos;
}

// One past the section's last line (the next header or the end).
size_t SectionEnd(const std::vector<Line>& lines, size_t header) {
    size_t i = header + 1;
    // A line starting with "[" ends the section even if its bracket is never closed.
    while (i < lines.size() && !SectionOf(lines[i].text))
        ++i;
    return i;
}

size_t FindKey(const std::vector<Line>& lines, size_t header, std::string_view key) {
    size_t end = SectionEnd(lines, header);
    // With a key given twice, the first one is found, for reading as for writing.
    for (size_t i = header + 1; i < end; ++i)
        if (auto name = KeyOf(lines[i].text); name && SameName(*name, key))
            return i;
    return std::string::npos;
}

std::optional<std::string> Lookup(std::string_view path, std::string_view section, std::string_view key) {
    auto lines = ReadLines(ResolveDiskPath(path));
    if (!lines)
        return std::nullopt;
    size_t header = FindSection(*lines, section);
    if (header == std::string::npos)
        return std::nullopt;
    size_t at = FindKey(*lines, header, key);
    if (at == std::string::npos)
        return std::nullopt;
    std::string_view text = (*lines)[at].text;
    // KeyOf has made sure there is an equals sign. Only the first one splits, so "a=b=c" gives
    // "b=c".
    std::string_view value = Trim(text.substr(text.find('=') + 1));
    // The size test keeps a lone quote from counting as a pair. Blanks inside the quotes survive
    // because trimming came first.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

bool WriteLines(const std::string& diskPath, const std::vector<Line>& lines) {
    std::string text;
    for (const Line& line : lines) {
        text += line.text;
        text += line.ending;
    }
    return ReplaceFileOnDisk(diskPath, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// New lines follow the file's first line, so a file with plain LF stays that way. An empty file,
// or a single line without an end, gives CR LF.
std::string DefaultEnding(const std::vector<Line>& lines) {
    return lines.empty() || lines.front().ending.empty() ? "\r\n" : lines.front().ending;
}

} // namespace

std::string ReadProfileString(std::string_view path, std::string_view section, std::string_view key,
                              std::string_view defaultValue) {
    if (auto value = Lookup(path, section, key))
        return *value;
    return std::string(defaultValue);
}

int ReadProfileInt(std::string_view path, std::string_view section, std::string_view key, int defaultValue) {
    auto value = Lookup(path, section, key);
    if (!value || value->empty())
        return defaultValue;
    // "12abc" gives 12 and "abc" gives 0. The clamp keeps a number beyond int at the nearest
    // limit: 99999999999 becomes INT_MAX instead of wrapping.
    long n = std::strtol(value->c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(n, INT_MIN, INT_MAX));
}

bool WriteProfileString(std::string_view path, std::string_view section, std::string_view key,
                        const char* value) {
    std::string diskPath = ResolveDiskPath(path);
    // A file that is not there counts as having no lines, so writing a value creates it.
    std::vector<Line> lines = ReadLines(diskPath).value_or(std::vector<Line>{});
    const std::string eol = DefaultEnding(lines);
    std::string entry = std::string(key) + "=" + (value ? value : "");
    size_t header = FindSection(lines, section);
    if (header == std::string::npos) {
        // Removing a key from a section that does not exist is already done; the file is not
        // written.
        if (value == nullptr)
            return true;
        // Without an end on the old last line, the new header would be glued to it, as in
        // "a=1[Video]".
        if (!lines.empty() && lines.back().ending.empty())
            lines.back().ending = eol;
        lines.push_back({"[" + std::string(section) + "]", eol});
        lines.push_back({entry, eol});
        return WriteLines(diskPath, lines);
    }
    size_t at = FindKey(lines, header, key);
    if (at != std::string::npos) {
        // The whole line goes or is replaced, including old spacing and quotes, while the line's
        // own ending stays.
        if (value == nullptr)
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
        else
            lines[at].text = entry;
        return WriteLines(diskPath, lines);
    }
    if (value == nullptr)
        return true;
    // After the section's last non-blank line.
    size_t insert = SectionEnd(lines, header);
    // Blank lines before the next header stay below the new key. For "[s]", "a=1", "", "[t]" the
    // section ends at 3 and the key goes in at 2. The bound stops the search right after the
    // header, so insert - 1 is a valid index.
    while (insert > header + 1 && Trim(lines[insert - 1].text).empty())
        --insert;
    if (lines[insert - 1].ending.empty())
        lines[insert - 1].ending = eol;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insert), Line{entry, eol});
    return WriteLines(diskPath, lines);
}

bool RemoveProfileSection(std::string_view path, std::string_view section) {
    std::string diskPath = ResolveDiskPath(path);
    auto lines = ReadLines(diskPath);
    // No file, or no such section below, counts as success, since nothing is left to remove.
    if (!lines)
        return true;
    size_t header = FindSection(*lines, section);
    if (header == std::string::npos)
        return true;
    // Comments and blank lines up to the next header are removed along with the entries. Only the
    // first section of that name goes.
    size_t end = SectionEnd(*lines, header);
    lines->erase(lines->begin() + static_cast<std::ptrdiff_t>(header),
                 lines->begin() + static_cast<std::ptrdiff_t>(end));
    return WriteLines(diskPath, *lines);
}

} // namespace plat
