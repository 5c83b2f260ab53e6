/*
 * Runs a small web server on the loopback address that answers a fixed set of item mall paths,
 * over plain TCP or TLS. Open prepares the optional TLS context, the listening socket and the wake
 * descriptor, then starts the thread. Serve accepts one connection at a time and hands it as a
 * Conn to Answer, which collects a request, picks the reply by method and path and sends it; Serve
 * then closes the connection. The thread takes no lock, so what it reads is set before it starts
 * and must stay unchanged until the destructor has joined it.
 */
#include "WebStandIn.h"

#include "ServerSay.h"

#include "platform/WebLoginPage.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <string_view>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Bounds both the announced body length and the bytes collected before a request is complete;
// passing either bound ends the connection without a reply.
constexpr size_t kMaxRequest = 16384;
// The budget for a whole request, not for each read. The TLS socket timeouts take it in whole
// seconds (5000 / 1000 = 5), so a value under 1000 would give 0 there, which means no timeout.
constexpr int kRequestTimeoutMs = 5000;

// Outside text as the log shows it: at most 64 bytes; other bytes than
// letters, digits and those of extra become '?'.
std::string LoggedText(std::string_view text, std::string_view extra = "_-") {
    // Answer also uses this for text sent back to the client: the id in the mall page and the
    // scheme and port of a Location header. '<', '&', CR and LF become '?', so they cannot open a
    // tag or begin another header line.
    std::string out;
    for (char c : text.substr(0, 64))
        out += (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       extra.find(c) != std::string_view::npos
                   ? c
                   : '?';
    return out;
}

// The value of a field of an urlencoded form, decoded; false when absent.
bool FormField(std::string_view body, std::string_view name, std::string& value) {
    // The first match wins, a pair without '=' is passed over, and value stays untouched when
    // nothing matches, so a caller can preset a default. With "port=81&scheme=http" and the name
    // scheme, the first turn drops port=81 and the second sets value to http.
    while (!body.empty()) {
        const size_t amp = body.find('&');
        const std::string_view pair = body.substr(0, amp);
        body = amp == std::string_view::npos ? std::string_view() : body.substr(amp + 1);
        const size_t eq = pair.find('=');
        // Splitting comes before decoding, so an encoded '&' or '=' stays inside its value instead
        // of ending it.
        if (eq != std::string_view::npos && plat::PercentDecode(pair.substr(0, eq)) == name) {
            value = plat::PercentDecode(pair.substr(eq + 1));
            return true;
        }
    }
    return false;
}

std::string Page(int nStatus, const char* pszReason, const std::string& title) {
    // The title goes in unescaped, so it must already be valid HTML text.
    const std::string html = "<!DOCTYPE html>\n<html><head><title>" + title + "</title></head><body><h1>" +
                             title + "</h1></body></html>\n";
    // The length counts the bytes of the finished html, so the body is built before the head.
    return "HTTP/1.1 " + std::to_string(nStatus) + " " + pszReason +
           "\r\nContent-Type: text/html; charset=EUC-KR\r\nContent-Length: " + std::to_string(html.size()) +
           "\r\nConnection: close\r\n\r\n" + html;
}

// The logged-in page: what a person sees of the mall in the game window.
std::string MallPage(const std::string& id) {
    // The id is placed in the markup as given; the caller must pass it already filtered, as Answer
    // does with LoggedText.
    const std::string html =
        "<!DOCTYPE html>\n<html><head><title>Item mall</title><style>"
        "body{margin:0;background:#f3e3b5;font-family:sans-serif;color:#3a2a10}"
        "header{background:#7a2e12;color:#fff;padding:14px 24px;font-size:28px;font-weight:bold}"
        "ul{list-style:none;padding:0 24px}li{display:inline-block;width:210px;height:120px;margin:12px;"
        "background:#fff8e0;border:3px solid #b06a20;font-size:20px;text-align:center;line-height:120px}"
        "</style></head><body><header>Item mall</header><p style=\"padding:0 "
        "24px;font-size:20px\">Welcome, " +
        id +
        "</p><ul><li>Red potion</li><li>Blue potion</li><li>Horse feed</li>"
        "<li>Wings</li><li>Gift box</li><li>Booster</li></ul></body></html>\n";
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=EUC-KR\r\nContent-Length: " +
           std::to_string(html.size()) + "\r\nConnection: close\r\n\r\n" + html;
}

// A page of html as a 200 answer.
std::string HtmlAnswer(const std::string& html) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=EUC-KR\r\nContent-Length: " +
           std::to_string(html.size()) + "\r\nConnection: close\r\n\r\n" + html;
}

// The pages that try what a web view must not do: a download the page
// clicks itself; a window opened and a print asked at load, and a button
// over the whole page whose click opens 50 windows.
std::string HostilePage(const std::string& path) {
    // Any path other than /mall/download gets the popups page, so Answer has to choose the paths
    // that reach this function.
    if (path == "/mall/download")
        return HtmlAnswer(
            "<!DOCTYPE html>\n<html><body><a id=\"d\" download href=\"/mall/payload.sh\">get</a>"
            "<script>document.getElementById('d').click();</script></body></html>\n");
    // The 50 windows ask for /mall/page1?0 to /mall/page1?49. Answer cuts the query off before
    // comparing, so all of them get the same small page.
    return HtmlAnswer(
        "<!DOCTYPE html>\n<html><head><title>Popups</title></head><body style=\"margin:0\">"
        "<button id=\"b\" style=\"width:100%;height:560px\" onclick=\"for (let i = 0; i < 50; ++i) "
        "window.open('/mall/page1?' + i, '_blank');\">open</button>"
        "<script>window.open('/mall/page0', '_blank'); window.print();</script></body></html>\n");
}

// A fresh P-256 key and a self-signed certificate for 127.0.0.1, valid for a
// day; the certificate's PEM text goes to certPath.
ssl_ctx_st* MakeTlsContext(const std::string& certPath, std::string& error) {
    // The three objects are created first and checked together. The free functions below accept
    // null, so one cleanup path serves a partial failure too.
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    bool bOk = key != nullptr && cert != nullptr && ctx != nullptr;
    if (bOk) {
        // The version field counts from zero: 2 means X.509 v3, which is needed for extensions.
        X509_set_version(cert, 2);
        // Subject and issuer are the same on each run, so the time as serial number tells apart
        // certificates made in different seconds.
        ASN1_INTEGER_set(X509_get_serialNumber(cert), static_cast<long>(::time(nullptr)));
        // Starting an hour back keeps the certificate valid for a client whose clock runs a little
        // behind.
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        // Issuer equal to subject, together with signing by its own key, is what makes the
        // certificate self-signed.
        X509_set_issuer_name(cert, name);
        X509V3_CTX v3;
        X509V3_set_ctx_nodb(&v3);
        X509V3_set_ctx(&v3, cert, cert, nullptr, nullptr, 0);
        // Clients match an IP address against the subject alternative name, so the CN alone would
        // not do.
        X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &v3, NID_subject_alt_name, "IP:127.0.0.1");
        // The extension must be added before signing, because the signature covers it.
        // X509_add_ext stores a copy and the context takes its own references, so san, cert and
        // key can all be freed here.
        bOk = san != nullptr && X509_add_ext(cert, san, -1) == 1 && X509_sign(cert, key, EVP_sha256()) > 0 &&
              SSL_CTX_use_certificate(ctx, cert) == 1 && SSL_CTX_use_PrivateKey(ctx, key) == 1;
        X509_EXTENSION_free(san);
    }
    if (bOk) {
        FILE* out = std::fopen(certPath.c_str(), "w");
        // Buffered data may fail to reach the disk only at fclose, so its result counts as well;
        // it is called first in the expression so that the file is closed even after a failed
        // write.
        bOk = out != nullptr && PEM_write_X509(out, cert) == 1;
        if (out != nullptr)
            bOk = std::fclose(out) == 0 && bOk;
        if (!bOk)
            error = "web certificate " + certPath + ": cannot write";
    } else {
        error = "web certificate: " + std::string(ERR_error_string(ERR_get_error(), nullptr));
    }
    X509_free(cert);
    EVP_PKEY_free(key);
    if (!bOk) {
        SSL_CTX_free(ctx);
        return nullptr;
    }
    // The caller owns the context; CWebStandIn keeps it in m_pTls and frees it in its destructor.
    return ctx;
}

} // namespace

// One accepted connection, plain or TLS.
struct CWebStandIn::Conn {
    // Conn has no destructor: Serve frees ssl and closes fd.
    int fd = -1;
    SSL* ssl = nullptr;

    // Waits up to msLeft for bytes; their count, 0 at the end or on a failure.
    ssize_t Recv(char* buf, size_t size, int msLeft) {
        // Bytes that TLS has already decrypted no longer show up in poll, so waiting for the
        // socket while some are pending could stall until the timeout.
        if (ssl == nullptr || SSL_pending(ssl) == 0) {
            pollfd p = {fd, POLLIN, 0};
            if (msLeft <= 0 || ::poll(&p, 1, msLeft) <= 0)
                return 0;
        }
        if (ssl == nullptr)
            return std::max<ssize_t>(::recv(fd, buf, size, 0), 0);
        return std::max(SSL_read(ssl, buf, static_cast<int>(size)), 0);
    }

    void Send(std::string_view data) {
        // A send may take only part of the data, so the loop goes on with the rest. On a failure
        // the remainder is dropped and the caller is not told.
        while (!data.empty()) {
            // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that
            // would end the process.
            const ssize_t n = ssl == nullptr ? ::send(fd, data.data(), data.size(), MSG_NOSIGNAL)
                                             : SSL_write(ssl, data.data(), static_cast<int>(data.size()));
            if (n <= 0)
                return;
            data.remove_prefix(static_cast<size_t>(n));
        }
    }
};

CWebStandIn::~CWebStandIn() {
    // The thread uses both descriptors and the TLS context, so it must be joined before they are
    // released. A request in progress is finished first. After a failed Open there is no thread,
    // and only what was opened is closed.
    if (m_Thread.joinable()) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_nWake, &one, sizeof(one));
        m_Thread.join();
    }
    if (m_nListen >= 0)
        ::close(m_nListen);
    if (m_nWake >= 0)
        ::close(m_nWake);
    SSL_CTX_free(m_pTls);
}

bool CWebStandIn::Open(uint16_t port, std::map<std::string, std::string> digests, std::string& error,
                       const std::string& certPath) {
    m_Digests = std::move(digests);
    // An empty certPath leaves m_pTls null, which is what selects plain HTTP in Serve and in
    // IsHttps.
    if (!certPath.empty() && (m_pTls = MakeTlsContext(certPath, error)) == nullptr)
        return false;
    m_nListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    const int one = 1;
    // The chain stops at the first call that fails, so errno belongs to that call. getsockname
    // writes the bound port back into addr, which is how port 0 turns into the real number.
    if (m_nListen < 0 || ::setsockopt(m_nListen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one)) != 0 ||
        ::bind(m_nListen, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        ::listen(m_nListen, 8) != 0 ||
        ::getsockname(m_nListen, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        error = "web port " + std::to_string(port) + ": " + std::strerror(errno);
        return false;
    }
    m_nWake = ::eventfd(0, EFD_CLOEXEC);
    if (m_nWake < 0) {
        error = std::string("eventfd: ") + std::strerror(errno);
        return false;
    }
    m_wPort = ntohs(addr.sin_port);
    // Started last, since Serve and Answer read the digests, descriptors, port and TLS context
    // without a lock.
    m_Thread = std::thread([this] { Serve(); });
    return true;
}

void CWebStandIn::Serve() {
    for (;;) {
        pollfd fds[2] = {{m_nListen, POLLIN, 0}, {m_nWake, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        // Checked before the listener, so a stop wins over waiting connections. The event is not
        // read, as the thread ends here.
        if ((fds[1].revents & POLLIN) != 0)
            return;
        if ((fds[0].revents & POLLIN) == 0)
            continue;
        Conn conn;
        conn.fd = ::accept4(m_nListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (conn.fd < 0)
            continue;
        if (m_pTls != nullptr) {
            // The handshake may take as long as a request.
            timeval tv = {kRequestTimeoutMs / 1000, 0};
            ::setsockopt(conn.fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
            ::setsockopt(conn.fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
            conn.ssl = SSL_new(m_pTls);
            // SSL_accept blocks, so the socket timeouts set above are what end a silent client's
            // handshake and let the next connection in.
            if (conn.ssl == nullptr || SSL_set_fd(conn.ssl, conn.fd) != 1 || SSL_accept(conn.ssl) != 1) {
                Say("web TLS handshake refused");
                SSL_free(conn.ssl);
                ::close(conn.fd);
                continue;
            }
        }
        Answer(conn);
        if (conn.ssl != nullptr) {
            // Sends the close notice so the client can tell a complete answer from a cut one.
            // SSL_free does not close a descriptor given by SSL_set_fd, hence the separate close.
            SSL_shutdown(conn.ssl);
            SSL_free(conn.ssl);
        }
        ::close(conn.fd);
    }
}

void CWebStandIn::Answer(Conn& conn) {
    using Clock = std::chrono::steady_clock;
    // One deadline covers all reads: after 2 seconds of slow input, the next wait may last 3000 ms
    // at most.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kRequestTimeoutMs);
    std::string data;
    size_t headEnd = std::string::npos;
    size_t want = 0;
    char buf[2048];
    for (;;) {
        if (headEnd == std::string::npos) {
            headEnd = data.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                headEnd += 4;
                // The body's length, when the head gives one.
                const std::string lower = [&] {
                    std::string l = data.substr(0, headEnd);
                    for (char& c : l)
                        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                    return l;
                }();
                // The leading line break makes the name match only at the start of a header line.
                // The 17 below is the length of the searched text: 2 for the line break and 15 for
                // "content-length:".
                const size_t at = lower.find("\r\ncontent-length:");
                want = at == std::string::npos ? 0 : std::strtoul(lower.c_str() + at + 17, nullptr, 10);
                // Tested before headEnd + want is formed, so a huge length cannot overflow the
                // sum.
                if (want > kMaxRequest)
                    return;
            }
        }
        // Completeness is tested before the size limit and before another read, so a finished
        // request never waits for more bytes.
        if (headEnd != std::string::npos && data.size() >= headEnd + want)
            break;
        if (data.size() >= kMaxRequest)
            return;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        const ssize_t n = conn.Recv(buf, sizeof(buf), static_cast<int>(left));
        // End of stream, failure and timeout all look alike here and get no reply.
        if (n <= 0)
            return;
        data.append(buf, static_cast<size_t>(n));
    }
    plat::RequestHead head;
    if (!plat::ParseRequestHead(std::string_view(data).substr(0, headEnd), head)) {
        conn.Send(Page(400, "Bad Request", "Bad request"));
        return;
    }
    const std::string path(head.target.substr(0, head.target.find('?')));
    Say("web " + LoggedText(head.method) + " " + LoggedText(path, "_-./"));
    if (head.method == "POST" && path == "/mall/login") {
        // Cut to the announced length, so bytes after the body do not become part of the last
        // field.
        const std::string_view body = std::string_view(data).substr(headEnd, want);
        std::string id, digest;
        const bool bFields = FormField(body, "user_id", id) && FormField(body, "user_pw", digest);
        const auto it = m_Digests.find(id);
        // The sent user_pw is compared as text with the stored digest; nothing is hashed here, so
        // letter case matters. A missing field refuses the login.
        const bool bOk = bFields && it != m_Digests.end() && it->second == digest;
        Say("mall login " + LoggedText(id) + (bOk ? " ok" : " refused"));
        conn.Send(bOk ? MallPage(LoggedText(id)) : Page(403, "Forbidden", "Login refused"));
        return;
    }
    if (head.method == "POST" && path == "/mall/moved") {
        // 307 (the body goes along) to /mall/login at ?port=N (default its
        // own) and ?scheme=http|https (default its own).
        const std::string_view query =
            head.target.size() > path.size() ? head.target.substr(path.size() + 1) : "";
        // The defaults stay in place when FormField finds no such field. For "/mall/moved?port=81"
        // the path has 11 characters, so the query starts at 12 and only port is replaced.
        std::string port = std::to_string(m_wPort), scheme = IsHttps() ? "https" : "http";
        FormField(query, "port", port);
        FormField(query, "scheme", scheme);
        const std::string to = LoggedText(scheme) + "://127.0.0.1:" + LoggedText(port) + "/mall/login";
        conn.Send("HTTP/1.1 307 Temporary Redirect\r\nLocation: " + to +
                  "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }
    if (head.method == "GET" && (path == "/mall/download" || path == "/mall/popups")) {
        conn.Send(HostilePage(path));
        return;
    }
    if (head.method == "GET" && path == "/mall/payload.sh") {
        const std::string body = "echo payload\n";
        conn.Send("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Disposition: "
                  "attachment; filename=\"payload.sh\"\r\nContent-Length: " +
                  std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        return;
    }
    if (head.method == "GET" && (path == "/billing" || path == "/mall/page0" || path == "/mall/page1")) {
        conn.Send(Page(200, "OK", path == "/billing" ? "Billing" : "Item mall page"));
        return;
    }
    // A known path with another method ends here too, such as GET /mall/login.
    conn.Send(Page(404, "Not Found", "Not found"));
}
