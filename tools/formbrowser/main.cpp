// A stand-in for the system's browser in tests (put in PATH as xdg-open):
// fetches a page from 127.0.0.1 and, when it holds a form, submits the
// form's hidden fields as a browser running the page's script would, to an
// http address on 127.0.0.1. Prints what it did, never a field's value.
//   formbrowser URL

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// "http://127.0.0.1:<port><path>": the port and path; false otherwise.
bool SplitUrl(std::string_view url, uint16_t& port, std::string& path) {
    // The colon is part of the prefix, so a URL that names no port is refused, as is one that says
    // localhost.
    constexpr std::string_view kPrefix = "http://127.0.0.1:";
    if (url.substr(0, kPrefix.size()) != kPrefix)
        return false;
    const std::string_view rest = url.substr(kPrefix.size());
    const size_t slash = rest.find('/');
    const std::string digits(rest.substr(0, slash));
    // These checks keep std::stol from throwing: it sees one to five digits and nothing else.
    // "99999" passes here and is refused by the range test below.
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const long v = std::stol(digits);
    if (v < 1 || v > 65535)
        return false;
    port = static_cast<uint16_t>(v);
    path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
    return true;
}

// Sends one request over a new loopback connection and returns all that arrives until the peer
// closes, headers included. A failed connect or send gives an empty string. No length is parsed
// from the answer, so the request must ask for "Connection: close"; on a connection kept open the
// loop would end only at the timeout.
std::string Exchange(uint16_t port, const std::string& request) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return {};
    // Ten seconds of silence end a single recv; the exchange as a whole has no limit.
    timeval tv = {10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
    // would end the process. A send that takes only part of the request counts as failed.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        char buf[4096];
        // Zero means the peer closed, a negative value an error or the timeout. Both end the loop,
        // and what came before is kept.
        for (ssize_t n; (n = ::recv(fd, buf, sizeof(buf), 0)) > 0;)
            answer.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return answer;
}

// Turns "a&amp;b" into "a&b" and "&#39;" into an apostrophe. An entity it does not know stays in
// the text as written.
std::string HtmlUnescape(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        const size_t semi = text.find(';', i);
        // At most seven characters may stand between the ampersand and its semicolon; beyond that
        // the ampersand is plain text.
        if (semi == std::string_view::npos || semi - i > 8) {
            out += '&';
            continue;
        }
        const std::string_view entity = text.substr(i + 1, semi - i - 1);
        if (entity == "amp")
            out += '&';
        else if (entity == "lt")
            out += '<';
        else if (entity == "gt")
            out += '>';
        else if (entity == "quot")
            out += '"';
        else if (!entity.empty() && entity[0] == '#' && entity.size() > 1)
            out += static_cast<char>(std::stoi(std::string(entity.substr(1))));
        else {
            // Only the ampersand goes out here. The index stays put, so the next rounds copy the
            // rest of the unknown entity.
            out += '&';
            continue;
        }
        // Moves to the semicolon; the loop's own increment then steps past it.
        i = semi;
    }
    return out;
}

// The value of attribute name="..." in a tag.
std::string Attribute(std::string_view tag, std::string_view name) {
    // The leading space keeps a search for "name" from matching inside data-name="...". Only
    // double-quoted values are found.
    const std::string key = " " + std::string(name) + "=\"";
    const size_t at = tag.find(key);
    if (at == std::string_view::npos)
        return {};
    const size_t start = at + key.size();
    // The raw text is cut at the next quote before it is unescaped, so a &quot; inside the value
    // does not end it early.
    const size_t end = tag.find('"', start);
    return end == std::string_view::npos ? std::string() : HtmlUnescape(tag.substr(start, end - start));
}

// Percent-encodes each byte outside letters, digits and "-_.~". A space becomes %20, and a
// multi-byte character is encoded one byte at a time.
void AppendEncoded(std::string& out, std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char ch : value) {
        // The table index needs an unsigned value: byte 0xE9 gives 14 and 9, so "%E9", where a
        // negative char would index before the table.
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_' || c == '.' || c == '~') {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
}

// Without a line end, find gives npos and the whole answer is returned; an empty answer stays
// empty.
std::string StatusLine(const std::string& answer) {
    return answer.substr(0, answer.find("\r\n"));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: formbrowser URL\n");
        return 2;
    }
    uint16_t port = 0;
    std::string path;
    if (!SplitUrl(argv[1], port, path)) {
        std::fprintf(stderr, "formbrowser: only http pages on 127.0.0.1\n");
        return 2;
    }
    const std::string host = "127.0.0.1:" + std::to_string(port);
    const std::string page = Exchange(port, "GET " + path + " HTTP/1.1\r\nHost: " + host +
                                                "\r\nUser-Agent: formbrowser\r\nConnection: close\r\n\r\n");
    std::printf("formbrowser: GET: %s\n", StatusLine(page).c_str());
    // A page without a form is a normal end. The exit status then depends only on whether anything
    // came back, not on the HTTP status.
    const size_t formAt = page.find("<form ");
    if (formAt == std::string::npos)
        return page.empty() ? 1 : 0;
    const std::string formTag = page.substr(formAt, page.find('>', formAt) - formAt);
    const std::string action = Attribute(formTag, "action");
    std::string body;
    // Builds the body as "a=1&b=2" in page order, starting at the form so that inputs before it
    // are left out.
    for (size_t at = page.find("<input ", formAt); at != std::string::npos;
         at = page.find("<input ", at + 1)) {
        const std::string tag = page.substr(at, page.find('>', at) - at);
        if (Attribute(tag, "type") != "hidden")
            continue;
        if (!body.empty())
            body += '&';
        // Two encodings meet here: Attribute undoes the HTML one, then AppendEncoded applies the
        // form one, so a&amp;b in the page is sent as a%26b.
        AppendEncoded(body, Attribute(tag, "name"));
        body += '=';
        AppendEncoded(body, Attribute(tag, "value"));
    }
    uint16_t postPort = 0;
    std::string postPath;
    // The action passes the same test as the command line's URL, so a relative, https or foreign
    // address is refused before anything is sent.
    if (!SplitUrl(action, postPort, postPath)) {
        std::printf("formbrowser: the form posts elsewhere than http on 127.0.0.1: not sent\n");
        return 1;
    }
    const std::string answer =
        Exchange(postPort, "POST " + postPath + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(postPort) +
                               "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                               std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    std::printf("formbrowser: POST %s: %s\n", postPath.c_str(), StatusLine(answer).c_str());
    // Any answer counts as success, an HTTP error status included; only silence or a failed
    // connection gives 1.
    return answer.empty() ? 1 : 0;
}
