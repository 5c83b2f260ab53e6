#pragma once

#include <string>
#include <string_view>

// Text helpers of the web pages, shared by the client and its web helper.
namespace plat {

// True for an address this client may hand to a browser: http:// or
// https:// (any letter case) followed by a host, with no blanks or control
// characters.
bool IsWebAddress(std::string_view url);

// "a=b&c=d" with %XX and '+' decoded.
std::string PercentDecode(std::string_view text);
// The text safe inside an HTML attribute or element.
std::string HtmlEscape(std::string_view text);

} // namespace plat
