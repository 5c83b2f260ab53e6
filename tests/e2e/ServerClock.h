#pragma once
// The stepped clock of a test server started with --stepped-clock and its
// standard input from the test: the zone's timed steps (scenario steps,
// patrols, bites, respawns, drops that leave) run only when the test moves
// the clock, so a slow client never races the server's time.
#include "ChildProcess.h"

#include <gtest/gtest.h>
#include <string>

namespace e2e {

class ServerClock {
public:
    ServerClock(Child& server, fs::path out) : m_Server(server), m_Out(std::move(out)) {}

    // Moves the clock by ms and waits until the server has run the steps
    // that came due (its "clock <total> ms" line).
    ::testing::AssertionResult Advance(int ms) {
        m_nMs += ms;
        if (!m_Server.Write("advance " + std::to_string(ms) + "\n"))
            return ::testing::AssertionFailure() << "the test server takes no clock steps";
        const std::string line = "testserver: clock " + std::to_string(m_nMs) + " ms";
        if (!WaitForText(m_Out, line, m_Server, kStartTimeoutMs))
            return ::testing::AssertionFailure() << "no \"" << line << "\"\n" << ReadText(m_Out);
        return ::testing::AssertionSuccess();
    }
    // Moves the clock to ms after its start.
    ::testing::AssertionResult AdvanceTo(int ms) { return Advance(ms - m_nMs); }
    int Ms() const { return m_nMs; }

private:
    Child& m_Server;
    fs::path m_Out;
    int m_nMs = 0;
};

} // namespace e2e
