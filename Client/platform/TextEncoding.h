#pragma once

#include <string>
#include <string_view>

// The client keeps its text in code page 949; the rest of the system speaks
// UTF-8. Bytes that do not convert become '?'.
namespace plat {

std::string Cp949FromUtf8(std::string_view utf8);
std::string Utf8FromCp949(std::string_view cp949);

// The code page 949 bytes of a UTF-8 text that the program itself contains
// (a Korean message, command word or name check). Each distinct text is
// converted once; the returned string stays valid and unchanged for the
// rest of the process. Any thread may call it.
const std::string& Cp949Literal(std::string_view utf8);

} // namespace plat
