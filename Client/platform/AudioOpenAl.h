#pragma once

#include "platform/AudioDevice.h"

#include <memory>

namespace plat {

// The default OpenAL Soft device with its one context; null (logged) when it
// cannot be opened.
std::unique_ptr<AudioDevice> OpenOpenAlDevice();

} // namespace plat
