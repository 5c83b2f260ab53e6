#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <thread>

// A plain-HTTP stand-in for the item mall's site on 127.0.0.1, served by a
// thread of its own, one request at a time:
//   POST /mall/login   user_id and user_pw (the MD5 text of the password)
//                      are checked; "mall login <id> ok" or "refused" is
//                      printed (never the digest)
//   GET /billing, /mall/page0, /mall/page1   small pages
// Anything else is answered 404. Each request is printed as "web <method>
// <path>".
class CWebStandIn {
public:
    ~CWebStandIn();
    // Listens on the port (0: a free one); digests maps account id -> MD5
    // text. False with a message when the port cannot be had.
    bool Open(uint16_t port, std::map<std::string, std::string> digests, std::string& error);
    uint16_t Port() const { return m_wPort; }

private:
    void Serve();
    void Answer(int fd);

    std::map<std::string, std::string> m_Digests;
    int m_nListen = -1;
    int m_nWake = -1;
    uint16_t m_wPort = 0;
    std::thread m_Thread;
};
