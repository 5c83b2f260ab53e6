/*
 * Holds the camera points behind a mutex for the sound code, and passes the effect level and
 * volume straight through to the application's settings without a lock.
 */
#include "sound/SoundInputs.h"

#include "app/ClientApp.h"

#include <mutex>

namespace {

// The map loader rebuilds the view while the main thread plays sounds.
std::mutex s_CameraMutex;
plat::Vec3 s_Eye = {0.0f, 0.0f, 0.0f};
plat::Vec3 s_LookAt = {0.0f, 0.0f, 0.0f};

} // namespace

void GetSoundCamera(plat::Vec3& eye, plat::Vec3& lookAt) {
    // Both points are copied under one lock, so a reader cannot get the eye of one view with the
    // look-at point of another.
    std::lock_guard lock(s_CameraMutex);
    eye = s_Eye;
    lookAt = s_LookAt;
}

void SetSoundCamera(const plat::Vec3& eye, const plat::Vec3& lookAt) {
    std::lock_guard lock(s_CameraMutex);
    s_Eye = eye;
    s_LookAt = lookAt;
}

int16_t GetEffectSoundLevel() {
    return g_App.m_Settings.sEffectLevel;
}

void SetEffectSoundLevel(int16_t nLevel) {
    g_App.m_Settings.sEffectLevel = nLevel;
}

int32_t GetEffectSoundVolume() {
    return g_App.m_Settings.nEffectVolume;
}

void SetEffectSoundVolume(int32_t nVolume) {
    g_App.m_Settings.nEffectVolume = nVolume;
}
