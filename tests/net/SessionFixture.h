#pragma once

#include "NetMessages.h"

#include "net/ClientSession.h"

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

// g_Session and the interface's login state back to their start, nothing
// queued or received, the placeholder calls forgotten.
void ResetSession();

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override { ResetSession(); }
    void TearDown() override { ResetSession(); }
};

// A little-endian int at byte nOffset of a message.
int32_t IntAt(const Bytes& msg, size_t nOffset);

} // namespace sessiontest
