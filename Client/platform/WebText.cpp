/*
 * Checks web addresses, decodes percent-escaped text and escapes text for HTML. The functions keep
 * no state and work byte by byte, so UTF-8 bytes above 0x7F are let through unchanged. Only the
 * decoding uses the hex digit helper, whose -1 marks a character that is no digit.
 */
#include "platform/WebText.h"

#include <strings.h>

namespace plat {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool IsWebAddress(std::string_view url) {
    size_t prefix = 0;
    if (url.size() > 7 && ::strncasecmp(url.data(), "http://", 7) == 0)
        prefix = 7;
    else if (url.size() > 8 && ::strncasecmp(url.data(), "https://", 8) == 0)
        prefix = 8;
    else
        return false;
    if (url[prefix] == '/')
        return false;
    for (char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F)
            return false;
    return true;
}

// Decodes in one pass, so "%2541" gives "%41". An incomplete or non-hex escape such as "%4" or
// "%zz" is kept as it stands.
std::string PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
                   HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::string HtmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            // Without the cast, a UTF-8 byte such as 0xC3 would be negative where char is signed,
            // and pass for a control character. A line feed becomes "&#10;".
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                out += "&#" + std::to_string(static_cast<unsigned char>(c)) + ";";
            else
                out += c;
            break;
        }
    }
    return out;
}

} // namespace plat
