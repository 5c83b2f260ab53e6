#pragma once

#include <string>
#include <string_view>

// The client keeps its text in code page 949; the rest of the system speaks
// UTF-8. Bytes that do not convert become '?'.
namespace plat {

std::string Cp949FromUtf8(std::string_view utf8);
std::string Utf8FromCp949(std::string_view cp949);

} // namespace plat
