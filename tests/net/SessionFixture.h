#pragma once

#include "NetMessages.h"

#include "net/ClientSession.h"

#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>

namespace sessiontest {

using nettest::Bytes;

// Every message that g_Session queued, deciphered, oldest first.
std::vector<Bytes> TakeSent();

// A UTF-8 text as the client keeps it (code page 949 bytes).
std::string Cp(const char* utf8);

// The filter's word list, given as the client keeps the words.
void SetWords(const std::vector<std::string>& words);

// The select slots, the preview, the map's NPC records and the horse list
// back to their start.
void ResetSelectScreen();

// g_Session and the interface's login state back to their start, nothing
// queued or received, the placeholder calls forgotten; the game folder name
// is a temporary folder of the test program.
void ResetSession();

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override { ResetSession(); }
    void TearDown() override { ResetSession(); }
};

// A received message of the type's size whose byte i holds i & 0xFF (the
// type in bytes 0-1), so that every field shows where it was read.
Bytes PatternMessage(uint16_t type);
// Field values of a pattern message, as the placeholders print them.
std::string PI(int offset);  // int
std::string PB(int offset);  // byte
std::string PU(int offset);  // u16
std::string PAt(int offset); // bytes from the offset: their first byte

// Waits for the object and map loaders that a dispatched message started.
void JoinLoaders();

// Hands a message to the dispatcher as the ring would.
bool Dispatch(const Bytes& msg);

// The main thread's side of the connection notices, as the application's
// message procedure does it (connected: on-connect step; closed: counted,
// then the connect-failed messages or the on-disconnect step); close
// requests are counted.
void InstallNoticeHandler();
// Close requests (the window's close message) the handler saw since it was installed.
int CloseRequestCount();
// Pumps until the connected notice of the current attempt was handled by
// the main thread (the connection's thread then goes on to its loop).
bool WaitConnected(int timeoutMs = 5000);
// Dispatches window messages and received messages until the condition
// holds or timeoutMs passed.
bool PumpUntil(const std::function<bool()>& condition, int timeoutMs = 5000);
// Ends g_Session's connection and its thread (fixture tear-down).
void StopSessionConnection();

// A little-endian int at byte nOffset of a message.
int32_t IntAt(const Bytes& msg, size_t nOffset);

} // namespace sessiontest
