#pragma once

#include "platform/MathTypes.h"

#include <cstdint>

// What the sound system reads from other subsystems.

// The camera's eye and look-at points, set by every view rebuild (both at
// the origin at start). Any thread.
void GetSoundCamera(plat::Vec3& eye, plat::Vec3& lookAt);
void SetSoundCamera(const plat::Vec3& eye, const plat::Vec3& lookAt);

// The effect level and effect volume of the settings (g_App.m_Settings).
int16_t GetEffectSoundLevel();
void SetEffectSoundLevel(int16_t nLevel);
// Hundredths of a decibel, 0 = full.
int32_t GetEffectSoundVolume();
void SetEffectSoundVolume(int32_t nVolume);
