#pragma once

#include "platform/GfxDevice.h"

#include <string>

// Development switch VERHOLT_DRAW_COUNTS=1: what each pass of the frame sent
// to the device (draws, state changes, bytes uploaded). A mark closes the
// pass that ran since the last mark (or since the frame began) under its
// name; EndFrame closes the frame. Main thread only.
namespace passcounts {

bool Enabled();
void Mark(const plat::GfxDevice& device, const char* name);
void EndFrame(const plat::GfxDevice& device);
// The last closed frame: "name draws/states/bytes, ..." (empty when off).
std::string LastFrameLine();

} // namespace passcounts
