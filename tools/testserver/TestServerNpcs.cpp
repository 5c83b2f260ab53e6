/*
 * Lends the NPC code a message sender bound to one connection, which must not outlive it, and a
 * millisecond clock, stepped or steady.
 */
#include "TestServer.h"

#include <chrono>

CZoneNpcs::Sender CTestServer::NpcSender(Connection& c) {
    return [this, &c](std::vector<uint8_t>& msg, const char* pszName) {
        return Send(c, msg.data(), static_cast<int>(msg.size()), pszName);
    };
}

uint64_t CTestServer::NpcClockMs() const {
    if (m_bSteppedClock)
        return m_qwSteppedMs;
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}
