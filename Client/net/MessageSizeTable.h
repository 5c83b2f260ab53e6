#pragma once

#include <cstdint>

// Total size in bytes (header included) of every received message type;
// 0 for a type the client does not know. Indexed by type, 0..511.
constexpr int kMessageTypeCount = 512;

// Filled once at start-up by CClientSession::InitMessageSizes, before any
// connection.
extern int32_t g_MessageSizeTable[kMessageTypeCount];
