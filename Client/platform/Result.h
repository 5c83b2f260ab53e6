#pragma once

#include <cstdint>

// Result codes of platform operations, with the values the game's callers
// compare against: 0 is success, failures are negative.
namespace plat {

using HResult = int32_t;

constexpr HResult kOk = 0;
constexpr HResult kFail = static_cast<HResult>(0x80004005u);
constexpr HResult kOutOfMemory = static_cast<HResult>(0x8007000Eu);
constexpr HResult kInvalidArg = static_cast<HResult>(0x80070057u);
constexpr HResult kDeviceLost = static_cast<HResult>(0x88760868u);
constexpr HResult kDeviceNotReset = static_cast<HResult>(0x88760869u);
constexpr HResult kInvalidCall = static_cast<HResult>(0x8876086Cu);

constexpr bool Failed(HResult hr) {
    return hr < 0;
}
constexpr bool Succeeded(HResult hr) {
    return hr >= 0;
}

} // namespace plat
