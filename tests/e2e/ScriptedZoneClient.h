#pragma once
// A scripted connection to the test server: it logs in with an account,
// takes a character into the zone and then sends and waits for single
// messages. Blocking sockets; every wait has a time-out.
#include "app/ServerSettings.h"
#include "net/ClientSession.h"
#include "net/MessageFramer.h"
#include "net/MessageSizeTable.h"
#include "net/MessageTypes.h"
#include "net/SessionMessages.h"
#include "net/StreamCipher.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <iterator>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace e2e {

class ScriptedZoneClient {
public:
    using Msg = std::vector<uint8_t>;

    // The size table is filled only when empty: the client under test may be
    // reading it on its network thread.
    ScriptedZoneClient() : m_Cipher(CServerSettings{}) {
        if (std::all_of(std::begin(g_MessageSizeTable), std::end(g_MessageSizeTable),
                        [](auto n) { return n == 0; }))
            CClientSession::InitMessageSizes();
    }
    ~ScriptedZoneClient() { Close(); }
    ScriptedZoneClient(const ScriptedZoneClient&) = delete;
    ScriptedZoneClient& operator=(const ScriptedZoneClient&) = delete;

    // Account check, server 0, the account's character nSlot, the zone
    // login and the arrival (CM_WARP_READY). The character's id on success.
    int32_t Enter(uint16_t wLoginPort, const char* pszAccount, const char* pszPassword, int nSlot) {
        if (!Connect(wLoginPort))
            return -1;
        AccountCheckMsg check = {};
        check.header.wType = LCP_Account_Check;
        std::strncpy(check.szUserId, pszAccount, sizeof(check.szUserId) - 1);
        std::strncpy(check.szPassword, pszPassword, sizeof(check.szPassword) - 1);
        check.nCheckMark = CServerSettings{}.nAccountCheckFirst;
        if (!SendStruct(check) || WaitFor(LSM_GROUPSERV_INFO).empty())
            return -1;
        GroupServSelectMsg group = {};
        group.header.wType = LCM_GROUPSERV_SELECT;
        if (!SendStruct(group))
            return -1;
        int32_t id = -1;
        for (int k = 0; k <= nSlot; ++k) {
            const Msg info = WaitFor(LSM_CHARACTER_INFO);
            if (info.size() < 20)
                return -1;
            std::memcpy(&id, info.data() + 16, 4);
        }
        CharacterSelectMsg select = {};
        select.header.wType = LCM_CHARACTER_SELECT;
        select.nCharacterId = id;
        if (!SendStruct(select))
            return -1;
        const Msg ok = WaitFor(LSM_LOGIN_OK);
        if (ok.size() < 28)
            return -1;
        int32_t zonePort;
        std::memcpy(&zonePort, ok.data() + 24, 4);
        Close();
        if (!Connect(static_cast<uint16_t>(zonePort)))
            return -1;
        LoginZoneMsg login = {};
        login.header.wType = CM_LOGINZONE;
        login.nCharacterId = id;
        if (!SendStruct(login) || WaitFor(SM_LOGINZONE).empty())
            return -1;
        uint8_t ready[8] = {};
        ready[0] = static_cast<uint8_t>(CM_WARP_READY & 0xFF);
        ready[1] = static_cast<uint8_t>(CM_WARP_READY >> 8);
        return SendBytes(ready, sizeof(ready)) ? id : -1;
    }

    bool SendBytes(void* p, int nLength) {
        MsgHeader header;
        std::memcpy(&header, p, sizeof(header));
        header.dwSeq = m_dwSeq++;
        std::memcpy(p, &header, sizeof(header));
        m_Cipher.Encode(p, nLength);
        const uint8_t* b = static_cast<const uint8_t*>(p);
        while (nLength > 0) {
            const ssize_t n = ::send(m_s, b, static_cast<size_t>(nLength), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            b += n;
            nLength -= static_cast<int>(n);
        }
        return true;
    }
    template <class T> bool SendStruct(T msg) { return SendBytes(&msg, sizeof(msg)); }
    // A message of nSize bytes with ints at the given offsets.
    bool SendInts(uint16_t wType, int nSize, std::initializer_list<std::pair<int, int32_t>> ints) {
        Msg m(static_cast<size_t>(nSize), 0);
        m[0] = static_cast<uint8_t>(wType & 0xFF);
        m[1] = static_cast<uint8_t>(wType >> 8);
        for (const auto& [at, v] : ints)
            std::memcpy(m.data() + at, &v, 4);
        return SendBytes(m.data(), nSize);
    }

    // The first message of the type that satisfies the test, received within
    // the time-out; the messages passed over are kept in Seen(). Empty on
    // time-out or a closed connection.
    Msg WaitFor(uint16_t wType, const std::function<bool(const Msg&)>& test = nullptr,
                int timeoutMs = 120000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            while (!m_Queue.empty()) {
                Msg m = std::move(m_Queue.front());
                m_Queue.pop_front();
                m_Seen.push_back(m);
                if ((m[0] | m[1] << 8) == wType && (!test || test(m)))
                    return m;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !ReceiveSome(static_cast<int>(left.count())))
                return {};
        }
    }
    // Every message received so far (after a WaitFor): type and bytes.
    const std::vector<Msg>& Seen() const { return m_Seen; }

    void Close() {
        if (m_s >= 0)
            ::close(m_s);
        m_s = -1;
        m_Framer.Reset();
    }

    static int32_t IntAt(const Msg& m, size_t at) {
        int32_t v = 0;
        if (m.size() >= at + 4)
            std::memcpy(&v, m.data() + at, 4);
        return v;
    }

private:
    bool Connect(uint16_t wPort) {
        m_s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(wPort);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return m_s >= 0 && ::connect(m_s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    }
    bool ReceiveSome(int timeoutMs) {
        pollfd p = {m_s, POLLIN, 0};
        if (m_s < 0 || ::poll(&p, 1, timeoutMs) <= 0)
            return false;
        const ssize_t n =
            ::recv(m_s, m_Framer.ReceiveSpace(), static_cast<size_t>(m_Framer.ReceiveSpaceSize()), 0);
        if (n <= 0)
            return false;
        return m_Framer.Append(static_cast<int>(n),
                               [this](const uint8_t* b, int len) { m_Queue.emplace_back(b, b + len); });
    }

    CStreamCipher m_Cipher;
    CMessageFramer m_Framer{g_MessageSizeTable, m_Cipher};
    int m_s = -1;
    uint32_t m_dwSeq = 0;
    std::deque<Msg> m_Queue;
    std::vector<Msg> m_Seen;
};

} // namespace e2e
