/*
 * Fills the platform and adapter fields of the machine description and leaves its message header
 * alone.
 */
#include "app/ClientSystemInfo.h"

#include "platform/GfxDevice.h"
#include "platform/SystemInfo.h"

#include <cstdio>
#include <cstring>

void FillSystemInfo(ClientSystemInfo& info, const plat::OsVersion& os) {
    info.nPlatformId = os.platformId;
}

void FillAdapterInfo(ClientSystemInfo& info, const plat::GfxDeviceDesc& desc) {
    info.dwDriverVersionLow = desc.driverVersionLow;
    info.dwDriverVersionHigh = desc.driverVersionHigh;
    // Clearing the whole field keeps a cut name terminated, because strncpy adds no NUL when the
    // text fills its limit.
    std::memset(info.szAdapter, 0, sizeof(info.szAdapter));
    std::strncpy(info.szAdapter, desc.adapterDescription.c_str(), sizeof(info.szAdapter) - 1);
    std::snprintf(info.szDirectXVersion, sizeof(info.szDirectXVersion), "%d", kDirectXVersion);
}
