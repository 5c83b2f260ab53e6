#pragma once

#include <cstdint>
#include <vector>

// The server list the test login server sends after the account check
// (LSM_GROUPSERV_INFO, 2100 bytes): three groups with Korean names, the
// first with ten servers in mixed states (the first open, the next two
// refusing), the second with one server, the third with none.
std::vector<uint8_t> BuildServerGroupsMessage();
