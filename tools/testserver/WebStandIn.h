#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <thread>

struct ssl_ctx_st;

// A stand-in for the item mall's site on 127.0.0.1, plain HTTP or HTTPS with
// a certificate of its own made at start, served by a thread of its own, one
// request at a time:
//   POST /mall/login   user_id and user_pw (the MD5 text of the password)
//                      are checked; "mall login <id> ok" or "refused" is
//                      printed (never the digest)
//   GET /billing, /mall/page0, /mall/page1   small pages
//   POST /mall/moved   307 to /mall/login at ?port=N, ?scheme=http|https
//                      (default: its own)
//   GET /mall/download, /mall/popups   pages that download a file by
//                      themselves / open windows and print (a click on
//                      the popups page opens 50 windows); /mall/payload.sh
// The login answer is a small styled page. Anything else is answered 404. Each request is printed as "web
// <method> <path>".
class CWebStandIn {
public:
    ~CWebStandIn();
    // Listens on the port (0: a free one); digests maps account id -> MD5
    // text. With certPath, speaks HTTPS with a fresh self-signed certificate
    // for 127.0.0.1 whose PEM text it writes there (for a test to trust).
    // False with a message when the port cannot be had.
    bool Open(uint16_t port, std::map<std::string, std::string> digests, std::string& error,
              const std::string& certPath = {});
    uint16_t Port() const { return m_wPort; }
    bool IsHttps() const { return m_pTls != nullptr; }

private:
    struct Conn;
    void Serve();
    void Answer(Conn& conn);

    std::map<std::string, std::string> m_Digests;
    int m_nListen = -1;
    int m_nWake = -1;
    uint16_t m_wPort = 0;
    ssl_ctx_st* m_pTls = nullptr;
    std::thread m_Thread;
};
