#include "sound/SoundInputs.h"

namespace {

plat::Vec3 s_Eye = {0.0f, 0.0f, 0.0f};
plat::Vec3 s_LookAt = {0.0f, 0.0f, 0.0f};
int16_t s_nEffectLevel = 1;
int32_t s_nEffectVolume = -1500;

} // namespace

void GetSoundCamera(plat::Vec3& eye, plat::Vec3& lookAt) {
    eye = s_Eye;
    lookAt = s_LookAt;
}

void SetSoundCamera(const plat::Vec3& eye, const plat::Vec3& lookAt) {
    s_Eye = eye;
    s_LookAt = lookAt;
}

int16_t GetEffectSoundLevel() {
    return s_nEffectLevel;
}

void SetEffectSoundLevel(int16_t nLevel) {
    s_nEffectLevel = nLevel;
}

int32_t GetEffectSoundVolume() {
    return s_nEffectVolume;
}

void SetEffectSoundVolume(int32_t nVolume) {
    s_nEffectVolume = nVolume;
}
