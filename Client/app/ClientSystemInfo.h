#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {
struct GfxDeviceDesc;
struct OsVersion;
} // namespace plat

// The machine description sent to the zone server as message 431 after the
// zone login. The header's type is set here; the send stamps the rest.
#pragma pack(push, 1)
struct ClientSystemInfo {
    uint16_t wType = 431; // message header: type, reserved, sequence
    uint16_t wReserved = 0;
    uint32_t dwSequence = 0;
    int32_t nPlatformId = 0;
    uint32_t dwDriverVersionLow = 0;
    uint32_t dwDriverVersionHigh = 0;
    char szAdapter[128] = {};
    char szDirectXVersion[32] = {};
};
#pragma pack(pop)
static_assert(sizeof(ClientSystemInfo) == 180);
static_assert(offsetof(ClientSystemInfo, nPlatformId) == 8);
static_assert(offsetof(ClientSystemInfo, dwDriverVersionLow) == 12);
static_assert(offsetof(ClientSystemInfo, dwDriverVersionHigh) == 16);
static_assert(offsetof(ClientSystemInfo, szAdapter) == 20);
static_assert(offsetof(ClientSystemInfo, szDirectXVersion) == 148);

// The drawing interface this client stands in for.
constexpr int kDirectXVersion = 8;

// The operating-system part (platform id), filled while the devices are listed.
void FillSystemInfo(ClientSystemInfo& info, const plat::OsVersion& os);
// The adapter part: description (cut to 127 characters), driver version and
// the interface version text.
void FillAdapterInfo(ClientSystemInfo& info, const plat::GfxDeviceDesc& desc);

extern ClientSystemInfo g_HardwareInfo;
