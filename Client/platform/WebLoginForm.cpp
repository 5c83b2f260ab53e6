// The pieces of the one-time login page that read or write text only.
#include "platform/WebLoginPage.h"

#include "platform/Launch.h"

#include <charconv>
#include <strings.h>

namespace plat {
namespace {

// Letters are ASCII only, whatever the locale. Quotes, blanks and semicolons are left out, which
// matters because the host ends up in a response header through PostTarget's origin.
bool IsHostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

// The characters HTTP permits in a method or header name. A blank is not one, so "Host :" fails
// the whole head.
bool IsTokenChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// One line of head without its end (CRLF or LF); false at the end.
bool NextLine(std::string_view& head, std::string_view& line) {
    if (head.empty())
        return false;
    const size_t lf = head.find('\n');
    // Without a line feed, find gives npos and the rest of the text is the line, so an
    // unterminated last line is still returned. A blank line returns true with an empty line.
    line = head.substr(0, lf);
    head = lf == std::string_view::npos ? std::string_view() : head.substr(lf + 1);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return true;
}

// "0100007F:1F90" of a /proc/net/tcp line: 127.0.0.1 port 8080. The address
// is the host's 32-bit value in hex, so 127.0.0.1 reads 0100007F on a
// little-endian machine.
bool ParseTcpAddress(std::string_view field, uint32_t& addr, uint16_t& port) {
    // Eight hex digits, a colon and four more make 13; the longer IPv6 form fails here.
    if (field.size() != 13 || field[8] != ':')
        return false;
    const auto a = std::from_chars(field.data(), field.data() + 8, addr, 16);
    const auto p = std::from_chars(field.data() + 9, field.data() + 13, port, 16);
    // from_chars stops quietly at the first character that is no hex digit, so the end pointers
    // are compared to prove that each field was read whole.
    return a.ec == std::errc() && a.ptr == field.data() + 8 && p.ec == std::errc() &&
           p.ptr == field.data() + 13;
}

constexpr uint32_t kLoopbackHex = 0x0100007F;

} // namespace

bool ParsePostTarget(std::string_view url, PostTarget& out) {
    out = {};
    if (!IsWebAddress(url))
        return false;
    size_t start = 0;
    if (::strncasecmp(url.data(), "https://", 8) == 0) {
        out.bHttps = true;
        start = 8;
    } else {
        start = 7;
    }
    const std::string_view rest = url.substr(start);
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    std::string_view host = authority;
    // Splits at the first colon. User names and bracketed IPv6 addresses do not get through, since
    // '@' and '[' are not host characters.
    const size_t colon = authority.find(':');
    uint16_t port = out.bHttps ? 443 : 80;
    if (colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        const std::string_view digits = authority.substr(colon + 1);
        const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), port);
        // The whole text after the colon must be a number from 1 to 65535 in at most five digits:
        // "70000" overflows the 16-bit port, and "80x" leaves a character unread.
        if (digits.empty() || digits.size() > 5 || r.ec != std::errc() ||
            r.ptr != digits.data() + digits.size() || port == 0)
            return false;
    }
    if (host.empty())
        return false;
    for (char c : host)
        if (!IsHostChar(c))
            return false;
    // Plain http is accepted only for this exact text, so even "localhost" needs https.
    if (!out.bHttps && host != "127.0.0.1")
        return false;
    out.host = host;
    out.port = port;
    // Scheme and authority are kept as written, so an explicit port stays in the origin while a
    // default one is not added.
    out.origin = std::string(url.substr(0, start)) + std::string(authority);
    return true;
}

bool ParseRequestHead(std::string_view head, RequestHead& out) {
    out = {};
    std::string_view line;
    if (!NextLine(head, line))
        return false;
    // For "GET /a HTTP/1.1" the blanks are at 3 and 6, so the target is the two characters from 4.
    // A further blank lands in the version and fails its comparison.
    const size_t sp1 = line.find(' ');
    if (sp1 == std::string_view::npos || sp1 == 0)
        return false;
    const size_t sp2 = line.find(' ', sp1 + 1);
    if (sp2 == std::string_view::npos || sp2 == sp1 + 1)
        return false;
    const std::string_view method = line.substr(0, sp1);
    const std::string_view version = line.substr(sp2 + 1);
    for (char c : method)
        if (!IsTokenChar(c))
            return false;
    if (version != "HTTP/1.1" && version != "HTTP/1.0")
        return false;
    out.method = method;
    out.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    int nHosts = 0;
    while (NextLine(head, line)) {
        if (line.empty())
            break; // the blank line ends the head
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0)
            return false;
        const std::string_view name = line.substr(0, colon);
        for (char c : name)
            if (!IsTokenChar(c))
                return false;
        // Header names ignore case. The size is compared first, so that longer names beginning
        // with "host" do not match.
        if (name.size() == 4 && ::strncasecmp(name.data(), "host", 4) == 0) {
            ++nHosts;
            out.host = TrimBlanks(line.substr(colon + 1));
        }
    }
    // A missing or repeated Host header fails the head, so on success out.host has one meaning.
    // out may be partly filled when the result is false.
    return nHosts == 1;
}

std::string BuildLoginPageResponse(const PostTarget& target, std::string_view url, std::string_view body,
                                   std::string_view nonce) {
    std::string page = "<!DOCTYPE html>\n<html><head><meta charset=\"EUC-KR\">"
                       "<meta name=\"referrer\" content=\"no-referrer\"><title>Login</title></head>\n"
                       "<body><form id=\"login\" method=\"post\" action=\"";
    // The url stands inside a quoted attribute, where a raw quote would end it.
    page += HtmlEscape(url);
    page += "\" accept-charset=\"EUC-KR\">\n";
    std::string_view rest = body;
    while (!rest.empty()) {
        const size_t amp = rest.find('&');
        // Pairs are split before decoding, so an encoded "%26" in a value stays part of that
        // value. "a=1&b=x%26y" gives two fields, the second with the value "x&y".
        const std::string_view pair = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        if (pair.empty())
            continue;
        // Only the first '=' separates, so "a=b=c" has the value "b=c". A pair without one becomes
        // a name with an empty value.
        const size_t eq = pair.find('=');
        const std::string name = PercentDecode(pair.substr(0, eq));
        const std::string value =
            eq == std::string_view::npos ? std::string() : PercentDecode(pair.substr(eq + 1));
        page +=
            "<input type=\"hidden\" name=\"" + HtmlEscape(name) + "\" value=\"" + HtmlEscape(value) + "\">\n";
    }
    page += "<button type=\"submit\">Continue</button></form>\n<script nonce=\"";
    // The nonce is inserted unescaped and must equal the one in the policy header below, or the
    // browser will not run the submitting script.
    page += nonce;
    page += "\">document.getElementById(\"login\").submit();</script>\n</body></html>\n";

    // The page must be complete by now, because Content-Length is its size in bytes.
    std::string response = "HTTP/1.1 200 OK\r\n"
                           "Content-Type: text/html; charset=EUC-KR\r\n"
                           "Content-Length: " +
                           std::to_string(page.size()) +
                           "\r\n"
                           "Cache-Control: no-store\r\n"
                           "Pragma: no-cache\r\n"
                           "Referrer-Policy: no-referrer\r\n"
                           "X-Content-Type-Options: nosniff\r\n"
                           "Content-Security-Policy: default-src 'none'; script-src 'nonce-";
    response += nonce;
    // form-action limits where the form may be submitted, so the origin must match the url in the
    // form's action.
    response += "'; form-action " + target.origin + "; base-uri 'none'; frame-ancestors 'none'\r\n";
    response += "Connection: close\r\n\r\n";
    response += page;
    return response;
}

// Returns the user id that owns a socket in a /proc/net/tcp table, or -1. With bListen it looks
// for a listener on localPort and ignores remotePort; otherwise both ports must match a loopback
// connection.
long FindTcpOwner(std::string_view table, bool bListen, uint16_t localPort, uint16_t remotePort) {
    long owner = -1;
    std::string_view line;
    bool bFirst = true;
    while (NextLine(table, line)) {
        if (bFirst) { // the column names
            bFirst = false;
            continue;
        }
        // Eight fields are enough: 1 and 2 are the local and remote address, 3 the state, 7 the
        // user id. Shorter lines are skipped.
        std::string_view fields[8];
        size_t n = 0;
        std::string_view rest = line;
        while (n < std::size(fields)) {
            rest = TrimBlanks(rest);
            if (rest.empty())
                break;
            const size_t end = rest.find_first_of(" \t");
            fields[n++] = rest.substr(0, end);
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
        }
        if (n < std::size(fields))
            continue;
        uint32_t localAddr = 0, remoteAddr = 0;
        uint16_t lp = 0, rp = 0;
        if (!ParseTcpAddress(fields[1], localAddr, lp) || !ParseTcpAddress(fields[2], remoteAddr, rp))
            continue;
        long uid = 0;
        const auto r = std::from_chars(fields[7].data(), fields[7].data() + fields[7].size(), uid);
        if (r.ec != std::errc() || r.ptr != fields[7].data() + fields[7].size())
            continue;
        if (bListen) {
            // "0A" is the listening state. Address 0 means every interface, which takes loopback
            // connections too.
            if (fields[3] != "0A" || lp != localPort || (localAddr != kLoopbackHex && localAddr != 0))
                continue;
            // Several listeners of one user are fine, but with different users the owner is
            // ambiguous.
            if (owner != -1 && owner != uid)
                return -1; // two owners share the port
            owner = uid;
        } else if (localAddr == kLoopbackHex && lp == localPort && remoteAddr == kLoopbackHex &&
                   rp == remotePort) {
            // A connection within the machine is listed once for each end with the ports swapped,
            // so the local port selects whose owner is returned.
            return uid;
        }
    }
    return owner;
}

} // namespace plat
