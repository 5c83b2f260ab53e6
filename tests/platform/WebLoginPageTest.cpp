// The one-time login page: its text, its target rules and its listener.
#include "platform/WebLoginPage.h"
#include "fixtures/LocalHttp.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Sent as the user_pw field, so that the tests can search the browser's address and the log for
// it.
constexpr const char* kDigest = "0123456789abcdef0123456789abcdef";

// A listener of the own user on 127.0.0.1 (a stand-in for a local mall).
struct OwnListener {
    // Stays -1 until the constructor has a socket. The destructor closes whatever number it holds
    // at that time, and one test below swaps it.
    int fd = -1;
    uint16_t port = 0;
    OwnListener() {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port is left at 0, so bind takes a free one. getsockname then writes the chosen port
        // back into the same structure.
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // getsockname reads this as the room available and overwrites it with the length used.
        socklen_t len = sizeof(addr);
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
        ::listen(fd, 1);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        // The kernel gives the port in network byte order, while the URLs below need it in host
        // order.
        port = ntohs(addr.sin_port);
    }
    ~OwnListener() { ::close(fd); }
};

// Opens a page whose fake browser only notes the address.
struct OpenedPage {
    plat::OneTimePage page;
    std::string url;
    uint16_t port = 0;
    std::string path;
    // The opener has to run before page.Open returns, because url is split straight afterwards.
    // The lambda holds this object's address, so an OpenedPage is used where it was made.
    bool Open(const std::string& target, const std::string& body, plat::OneTimePageLimits limits = {}) {
        const bool ok = page.Open(
            target, body,
            [this](const std::string& u) {
                url = u;
                return true;
            },
            limits);
        // After a failed open, port stays 0 and path stays empty.
        if (ok)
            SplitLocalUrl(url, port, path);
        return ok;
    }
};

bool IsNotFound(const std::string& answer) {
    // Searching backwards from position 0 makes this a test of the prefix. An empty answer is not
    // a 404, which keeps a refused request apart from one that got no reply.
    return answer.rfind("HTTP/1.1 404 ", 0) == 0;
}

TEST(WebLoginPage, PageTextPostsTheDecodedFieldsToTheTargetOnly) {
    plat::PostTarget target;
    ASSERT_TRUE(plat::ParsePostTarget("https://mall.example:8443/login?a=1&b=\"2\"", target));
    // The body is decoded first and then escaped for HTML: he%26r%3Co+x becomes he&r<o x and is
    // written as he&amp;r&lt;o x. %B0%A1 becomes two raw bytes, while %zz is no hex pair and stays
    // as it is. The empty piece between the two ampersands makes no input, and flag, which has no
    // equals sign, gets an empty value.
    const std::string page =
        plat::BuildLoginPageResponse(target, "https://mall.example:8443/login?a=1&b=\"2\"",
                                     "user_id=he%26r%3Co+x&user_pw=%B0%A1%zz&&flag", "N0");
    // The hex escape before %zz ends at the percent sign because that is no hex digit. A letter
    // from a to f placed there would be read as part of the escape.
    const std::string html = "<!DOCTYPE html>\n<html><head><meta charset=\"EUC-KR\">"
                             "<meta name=\"referrer\" content=\"no-referrer\"><title>Login</title></head>\n"
                             "<body><form id=\"login\" method=\"post\" "
                             "action=\"https://mall.example:8443/login?a=1&amp;b=&quot;2&quot;\" "
                             "accept-charset=\"EUC-KR\">\n"
                             "<input type=\"hidden\" name=\"user_id\" value=\"he&amp;r&lt;o x\">\n"
                             "<input type=\"hidden\" name=\"user_pw\" value=\"\xB0\xA1%zz\">\n"
                             "<input type=\"hidden\" name=\"flag\" value=\"\">\n"
                             "<button type=\"submit\">Continue</button></form>\n"
                             "<script nonce=\"N0\">document.getElementById(\"login\").submit();</script>\n"
                             "</body></html>\n";
    // The length counts bytes, so each of the two raw bytes of user_pw counts as one. The nonce N0
    // has to be the same here and in the script tag, or the browser would block the submit.
    // form-action names the origin without the path or query.
    const std::string expected =
        "HTTP/1.1 200 OK\r\n"
        "Content-Type: text/html; charset=EUC-KR\r\n"
        "Content-Length: " +
        std::to_string(html.size()) +
        "\r\n"
        "Cache-Control: no-store\r\n"
        "Pragma: no-cache\r\n"
        "Referrer-Policy: no-referrer\r\n"
        "X-Content-Type-Options: nosniff\r\n"
        "Content-Security-Policy: default-src 'none'; script-src 'nonce-N0'; "
        "form-action https://mall.example:8443; base-uri 'none'; frame-ancestors 'none'\r\n"
        "Connection: close\r\n\r\n" +
        html;
    // The whole response is compared, so a changed header order or line end fails here too.
    EXPECT_EQ(page, expected);
}

TEST(WebLoginPage, TargetsAndRequestHeads) {
    const struct {
        const char* pszUrl;
        bool bOk;
        const char* pszOrigin;
    } kTargets[] = {
        {"https://mall.example/login", true, "https://mall.example"},
        {"HTTPS://Mall.Example:8443/x", true, "HTTPS://Mall.Example:8443"},
        {"http://127.0.0.1:8080/mall/login", true, "http://127.0.0.1:8080"},
        {"http://127.0.0.2:8080/", false, ""},
        {"http://localhost:8080/", false, ""},
        {"http://mall.example/", false, ""},
        {"https://user@mall.example/", false, ""},
        {"https://mall.example;x/", false, ""},
        {"https://mall.example:0/", false, ""},
        {"https://mall.example:65536/", false, ""},
        {"https://mall.example:/", false, ""},
        {"https:///path", false, ""},
        {"ftp://mall.example/", false, ""},
    };
    for (const auto& t : kTargets) {
        plat::PostTarget target;
        EXPECT_EQ(plat::ParsePostTarget(t.pszUrl, target), t.bOk) << t.pszUrl;
        if (t.bOk) {
            // A refused target has no origin to compare.
            EXPECT_EQ(target.origin, t.pszOrigin);
        }
    }

    // The name Host matches in any letter case, and the tab and blank around its value are
    // dropped. A missing or repeated Host, an empty target between two spaces, a bracket in the
    // method and a header without a colon each make the head invalid.
    const struct {
        const char* pszHead;
        bool bOk;
        const char* pszTarget;
        const char* pszHost;
    } kHeads[] = {
        {"GET /abc HTTP/1.1\r\nHost: 127.0.0.1:5\r\nAccept: */*\r\n\r\n", true, "/abc", "127.0.0.1:5"},
        {"GET /abc HTTP/1.0\r\nhOsT:\t127.0.0.1:5 \r\n\r\n", true, "/abc", "127.0.0.1:5"},
        {"GET /abc HTTP/1.1\r\nAccept: */*\r\n\r\n", false, "", ""},
        {"GET /abc HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", false, "", ""},
        {"GET /abc HTTP/2\r\nHost: a\r\n\r\n", false, "", ""},
        {"GET  HTTP/1.1\r\nHost: a\r\n\r\n", false, "", ""},
        {"G(T /abc HTTP/1.1\r\nHost: a\r\n\r\n", false, "", ""},
        {"GET /abc HTTP/1.1\r\nno colon\r\n\r\n", false, "", ""},
        {"", false, "", ""},
    };
    for (const auto& h : kHeads) {
        plat::RequestHead head;
        EXPECT_EQ(plat::ParseRequestHead(h.pszHead, head), h.bOk) << h.pszHead;
        if (h.bOk) {
            EXPECT_EQ(head.method, "GET");
            EXPECT_EQ(head.target, h.pszTarget);
            EXPECT_EQ(head.host, h.pszHost);
        }
    }
}

TEST(WebLoginPage, TcpOwnersOfListenersAndPeers) {
    const std::string table =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 1\n"
        "   1: 00000000:0050 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 2\n"
        "   2: 0100007F:C350 0100007F:1F90 01 00000000:00000000 00:00000000 00000000  1001        0 3\n"
        "   3: 0200007F:0051 00000000:0000 0A 00000000:00000000 00:00000000 00000000    33        0 4\n"
        "   4: 0100007F:0052 00000000:0000 0A 00000000:00000000 00:00000000 00000000    33        0 5\n"
        "   5: 00000000:0052 00000000:0000 0A 00000000:00000000 00:00000000 00000000    34        0 6\n"
        "   6: 0100007F:0053 00000000:0000 01 00000000:00000000 00:00000000 00000000    35        0 7\n"
        "   7: 0100007F:ZZZZ 00000000:0000 0A 00000000:00000000 00:00000000 00000000    36        0 8\n";
    // With true the lookup wants a listener on the local port. The answer is its uid, and -1
    // stands for no clear owner. Since 0 is the uid of root, a caller has to compare with -1 and
    // not test for zero.
    EXPECT_EQ(plat::FindTcpOwner(table, true, 0x1F90, 0), 1000);
    EXPECT_EQ(plat::FindTcpOwner(table, true, 0x50, 0), 0);  // any address
    EXPECT_EQ(plat::FindTcpOwner(table, true, 0x51, 0), -1); // 127.0.0.2 only
    EXPECT_EQ(plat::FindTcpOwner(table, true, 0x52, 0), -1); // two owners
    EXPECT_EQ(plat::FindTcpOwner(table, true, 0x53, 0), -1); // not listening
    // With false both ports have to match: row 2 runs from C350 to 1F90 and belongs to 1001. The
    // next call changes just the remote port and finds nothing.
    EXPECT_EQ(plat::FindTcpOwner(table, false, 0xC350, 0x1F90), 1001);
    EXPECT_EQ(plat::FindTcpOwner(table, false, 0xC350, 0x1F91), -1);
    EXPECT_EQ(plat::FindTcpOwner("", true, 0x1F90, 0), -1);
}

TEST(WebLoginPage, ServesOneGetOfItsPathAndHostThenStops) {
    OpenedPage p;
    // The capture starts before Open and is read after the page has ended, so it holds what was
    // logged on the way.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(p.Open("https://mall.example/login", std::string("user_id=hero&user_pw=") + kDigest));
    // The browser is handed only the local page.
    EXPECT_EQ(p.url.find(kDigest), std::string::npos);
    EXPECT_EQ(p.url.find("hero"), std::string::npos);
    // A slash and 64 hex digits make 65 characters. The search for other characters starts at 1 to
    // pass over the slash.
    ASSERT_EQ(p.path.size(), 65u);
    EXPECT_EQ(p.path.find_first_not_of("0123456789abcdef", 1), std::string::npos);

    // These three requests are each wrong in one point: the host name, the path (of the right
    // length) or the method. They must not use the page up, since the correct request follows.
    const std::string wrongHost = LocalHttpGet(p.port, p.path, "localhost:" + std::to_string(p.port));
    const std::string wrongPath = LocalHttpGet(p.port, "/" + std::string(64, '0'));
    const std::string post = LocalHttpExchange(
        p.port, "POST " + p.path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(p.port) +
                    "\r\nContent-Length: 0\r\n\r\n");
    EXPECT_TRUE(IsNotFound(wrongHost)) << wrongHost;
    EXPECT_TRUE(IsNotFound(wrongPath)) << wrongPath;
    EXPECT_TRUE(IsNotFound(post)) << post;

    const std::string page = LocalHttpGet(p.port, p.path);
    ASSERT_EQ(page.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << page;
    const size_t at = page.find("script-src 'nonce-");
    ASSERT_NE(at, std::string::npos);
    // The text searched for is 18 characters long, so the nonce starts right behind it and runs
    // for 32 hex digits.
    const std::string nonce = page.substr(at + 18, 32);
    EXPECT_EQ(nonce.find_first_not_of("0123456789abcdef"), std::string::npos);
    plat::PostTarget target;
    ASSERT_TRUE(plat::ParsePostTarget("https://mall.example/login", target));
    // The nonce is new to the test, so the expected page is built with the one just read. The rest
    // then has to match byte for byte.
    EXPECT_EQ(page, plat::BuildLoginPageResponse(target, "https://mall.example/login",
                                                 std::string("user_id=hero&user_pw=") + kDigest, nonce));

    // Served once: the listener is gone.
    EXPECT_TRUE(p.page.WaitEnded(10000));
    // The wait above has to come first: the answer can arrive before the listener has closed.
    EXPECT_EQ(LocalHttpGet(p.port, p.path), "");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find(kDigest), std::string::npos) << log;
    // The path without its slash is what lets a request reach the form, so it is kept out of the
    // log like the password.
    EXPECT_EQ(log.find(p.path.substr(1)), std::string::npos) << log;
}

TEST(WebLoginPage, EndsAfterSixteenRequestsItsLifetimeOrAFailedOpener) {
    {
        OpenedPage p;
        ASSERT_TRUE(p.Open("https://mall.example/", "a=b"));
        // Refused requests count as well: after sixteen of them the page ends, although its form
        // was not fetched.
        for (int i = 0; i < 16; ++i)
            EXPECT_TRUE(IsNotFound(LocalHttpGet(p.port, "/nothing"))) << i;
        EXPECT_TRUE(p.page.WaitEnded(10000));
        EXPECT_EQ(LocalHttpGet(p.port, p.path), "");
    }
    {
        plat::OneTimePageLimits limits;
        // No request is made here, so time alone has to end the page. The ten seconds allowed
        // below are just an upper bound for the wait.
        limits.nLifetimeMs = 200;
        OpenedPage p;
        ASSERT_TRUE(p.Open("https://mall.example/", "a=b", limits));
        EXPECT_TRUE(p.page.WaitEnded(10000));
        EXPECT_EQ(LocalHttpGet(p.port, p.path), "");
    }
    {
        // A head that does not end in time gets no answer; the page stays.
        plat::OneTimePageLimits limits;
        limits.nHeadTimeoutMs = 200;
        OpenedPage p;
        ASSERT_TRUE(p.Open("https://mall.example/", "a=b", limits));
        // The blank line that ends a head is missing here. The next request is longer than 9000
        // bytes and does not even end its first line. Both get silence instead of a 404, and
        // neither counts as the one serving.
        EXPECT_EQ(LocalHttpExchange(p.port, "GET " + p.path + " HTTP/1.1\r\n"), "");
        EXPECT_EQ(LocalHttpExchange(p.port, "GET " + p.path + std::string(9000, 'x')), "");
        EXPECT_EQ(LocalHttpGet(p.port, p.path).rfind("HTTP/1.1 200 OK", 0), 0u);
    }
    {
        plat::OneTimePage page;
        uint16_t port = 0;
        std::string path;
        // The address is noted before the opener reports failure; otherwise the test would not
        // know which port to ask afterwards.
        EXPECT_FALSE(page.Open("https://mall.example/", "a=b", [&](const std::string& url) {
            SplitLocalUrl(url, port, path);
            return false;
        }));
        EXPECT_TRUE(page.WaitEnded(10000));
        // With port 0 the empty answer below would prove nothing.
        ASSERT_NE(port, 0);
        EXPECT_EQ(LocalHttpGet(port, path), "");
    }
}

TEST(WebLoginPage, RefusesTargetsThatAreNotHttpsOrAnOwnLocalListener) {
    OwnListener own;
    OwnListener closed;
    // Binding and then closing gives a port number on which nothing listens any more.
    const uint16_t nFree = closed.port;
    ::close(closed.fd);
    // The destructor will close fd again. A fresh socket gives it a descriptor of its own, as the
    // old number may by then belong to something else.
    closed.fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const std::string kBody = std::string("user_id=hero&user_pw=") + kDigest;
    const struct {
        std::string url;
        bool bOpens;
    } kCases[] = {
        {"http://127.0.0.1:" + std::to_string(own.port) + "/mall/login", true},
        {"http://127.0.0.1:" + std::to_string(nFree) + "/mall/login", false},
        {"http://mall.example/login", false},
        {"http://127.0.0.1@mall.example/", false},
        {"javascript:alert(1)", false},
    };
    for (const auto& c : kCases) {
        int nOpened = 0;
        plat::OneTimePage page;
        testing::internal::CaptureStderr();
        // The comma counts the call and then returns true, so a false result cannot come from the
        // opener.
        const bool ok = page.Open(c.url, kBody, [&](const std::string&) { return ++nOpened, true; });
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(ok, c.bOpens) << c.url;
        // A refused target must not reach the browser at all.
        EXPECT_EQ(nOpened, c.bOpens ? 1 : 0) << c.url;
        EXPECT_EQ(log.find(kDigest), std::string::npos) << log;
        EXPECT_EQ(log.find("hero"), std::string::npos) << log;
    }
}

// Another user's requests get no answer and do not use up the page's
// requests: more of them than its budget leave the page to the own user.
TEST(WebLoginPage, AnotherUsersProcessGetsNoAnswer) {
    OpenedPage p;
    ASSERT_TRUE(p.Open("https://mall.example/", "a=b"));
    // Changing to another user needs root. Without it this part is skipped and the last check
    // alone runs.
    if (::geteuid() == 0) {
        // The child makes no allocation: only system calls on what the
        // parent prepared.
        const std::string request = "GET " + p.path +
                                    " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(p.port) +
                                    "\r\nConnection: close\r\n\r\n";
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(p.port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The child has just the thread that called fork. A lock that another thread held at that
        // moment, such as the allocator's, would stay locked in it for good.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The group goes first: once the user is no longer root, the process may not change
            // its group.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(2);
            // Twenty is more than the sixteen requests after which the page ends in the test
            // above.
            for (int i = 0; i < 20; ++i) {
                const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
                if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0)
                    ::_exit(3);
                // MSG_NOSIGNAL turns a closed connection into an error, so the child ends with
                // code 4 and not by SIGPIPE.
                if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
                    static_cast<ssize_t>(request.size()))
                    ::_exit(4);
                char buf[64];
                // A close and an error both count as no answer. Any byte received makes the child
                // end with 1, which the parent tells apart from the setup failures 2 to 4.
                if (::recv(fd, buf, sizeof(buf), 0) > 0)
                    ::_exit(1);
                ::close(fd);
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // The exit code has a meaning only if the child was not ended by a signal.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    // The own user still gets the page.
    EXPECT_EQ(LocalHttpGet(p.port, p.path).rfind("HTTP/1.1 200 OK", 0), 0u);
}

} // namespace
