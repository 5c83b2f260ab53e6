/*
 * Picks and opens the sound backend and holds the volume and handedness conversions that a backend
 * needs. The environment gives a backend value, and OpenAudioDevice turns it into a device that
 * the caller owns. Callers must accept null, which is also the normal result for the backend
 * without sound.
 */
#include "platform/AudioDevice.h"

#include "platform/AudioOpenAl.h"
#include "platform/AudioRecorder.h"
#include "platform/Log.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace plat {

AudioBackend AudioBackendFromEnvironment() {
    const char* name = std::getenv("VERHOLT_SOUND");
    if (name != nullptr && std::strcmp(name, "record") == 0)
        return AudioBackend::Record;
    if (name != nullptr && std::strcmp(name, "none") == 0)
        return AudioBackend::None;
    return AudioBackend::OpenAl;
}

const char* AudioBackendName(AudioBackend backend) {
    switch (backend) {
    case AudioBackend::OpenAl:
        return "openal";
    case AudioBackend::Record:
        return "record";
    case AudioBackend::None:
        break;
    }
    return "none";
}

float AudioGainFromVolume(int32_t volume) {
    if (volume <= kVolumeMin)
        return 0.0f;
    if (volume >= kVolumeMax)
        return 1.0f;
    // -2000 gives 10^-1 = 0.1 and -600 gives about 0.5. The early returns keep the gain within 0
    // to 1.
    return static_cast<float>(std::pow(10.0, volume / 2000.0));
}

// Mirroring z is its own inverse: (1, 2, 3) becomes (1, 2, -3) and back.
Vec3 AudioRightHanded(const Vec3& v) {
    return {v.x, v.y, -v.z};
}

std::unique_ptr<AudioDevice> OpenAudioDevice(AudioBackend backend) {
    std::unique_ptr<AudioDevice> device;
    switch (backend) {
    case AudioBackend::OpenAl:
        device = OpenOpenAlDevice();
        break;
    case AudioBackend::Record:
        device = std::make_unique<RecordingAudioDevice>();
        break;
    case AudioBackend::None:
        LogLine("sound: no device (VERHOLT_SOUND=none)");
        return nullptr;
    }
    if (device != nullptr)
        LogLine("sound: %s device \"%s\"", AudioBackendName(backend), device->Name());
    return device;
}

} // namespace plat
