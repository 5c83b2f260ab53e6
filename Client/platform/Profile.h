#pragma once

#include <string>
#include <string_view>

// Profile (.ini) files as the Windows profile functions treat them:
// "[section]" lines and "key=value" lines; section and key names compare
// without letter case; blanks around names and values are dropped and a
// value wholly in double quotes loses them; a missing file, section or key
// gives the default. Writing keeps every other line as it was and ends new
// lines with CR LF. Paths are game paths (see ResolveDiskPath).
namespace plat {

std::string ReadProfileString(std::string_view path, std::string_view section, std::string_view key,
                              std::string_view defaultValue);

// The value's leading decimal number (an optional sign, then digits; 0 when
// there are none); the default when the key is missing or its value empty.
int ReadProfileInt(std::string_view path, std::string_view section, std::string_view key, int defaultValue);

// Sets key to value in section, adding the section (at the end) or the key
// (after the section's last entry) when missing and creating the file.
// value == nullptr removes the key. False when the file cannot be written.
bool WriteProfileString(std::string_view path, std::string_view section, std::string_view key,
                        const char* value);

// Removes a whole section with its entries.
bool RemoveProfileSection(std::string_view path, std::string_view section);

} // namespace plat
