#pragma once

#include "platform/MathTypes.h"

#include <cstdint>

// What the sound system reads from other subsystems that do not exist yet.

// TODO: the camera (its eye and look-at points) is not built yet; until it
// is, the listener follows the points set here (both at the origin at start).
void GetSoundCamera(plat::Vec3& eye, plat::Vec3& lookAt);
void SetSoundCamera(const plat::Vec3& eye, const plat::Vec3& lookAt);

// The effect level and effect volume of the settings (g_App.m_Settings).
int16_t GetEffectSoundLevel();
void SetEffectSoundLevel(int16_t nLevel);
// Hundredths of a decibel, 0 = full.
int32_t GetEffectSoundVolume();
void SetEffectSoundVolume(int32_t nVolume);
