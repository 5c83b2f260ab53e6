#pragma once

#include <cstdint>

// Total size in bytes (header included) of every received message type;
// 0 for a type the client does not know. Indexed by type, 0..511.
constexpr int kMessageTypeCount = 512;

// TODO: CClientSession::InitMessageSizes fills the sizes of the received
// types at start-up; until it exists every entry stays 0.
extern int32_t g_MessageSizeTable[kMessageTypeCount];
