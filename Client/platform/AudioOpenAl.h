#pragma once

#include "platform/AudioDevice.h"

#include <memory>

namespace plat {

// The default OpenAL Soft device with its one context; null (logged) when it
// cannot be opened.
// OpenAL Soft's null output is replaced by the silent one below.
std::unique_ptr<AudioDevice> OpenOpenAlDevice();

// A loopback device mixed on the real clock by a thread of its own for no
// listener, paused while nothing plays; null when OpenAL Soft has no
// loopback devices.
std::unique_ptr<AudioDevice> OpenSilentOpenAlDevice();

} // namespace plat
