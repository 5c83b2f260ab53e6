#pragma once

#include "platform/MathTypes.h"
#include "sound/MusicPlayer.h"
#include "sound/SoundAttr.h"
#include "sound/SoundDevice.h"
#include "sound/SoundSlot.h"

#include <atomic>
#include <cstdint>
#include <memory>

// The effect sounds of the game, numbered 0..246: one slot and one attribute
// record per number, the attributes read from "sound\\ATTR.dat", the sounds
// from "sound\\%04d.wav" at start-up or on their first play. Plays get a
// volume that falls with the distance from the camera and a place relative to
// the point the camera looks at. Also holds the music player.
class CSoundSystem : public CSoundDevice {
public:
    static constexpr int kSoundCount = 247;
    static constexpr uint8_t kPreloadAtStart = 2;
    static constexpr int kAttrLineSize = 256;
    // Distance attenuation: hundredths of a decibel per squared unit, and the
    // most it takes off.
    static constexpr double kAttenuationPerSquaredUnit = -0.005;
    static constexpr int32_t kAttenuationMin = -2000;
    static constexpr float kDistanceFactorNoPosition = 100.0f;
    static constexpr float kDistanceFactorPositioned = 1000.0f;

    CSoundSystem();
    ~CSoundSystem() override;

    // Opens the device (2 channels, 22050 Hz, 16 bits), makes the slots and
    // the attribute table, reads the attributes and preloads. Without a
    // device the sound system stays disabled.
    void Init();
    void LoadAttributes();
    void PreloadSounds();
    // Effect sounds play only while the device works, the effect level is not
    // 0, the game is in the world and the program is not closing.
    bool IsEffectSoundOn() const;
    // The one entry for effect sounds: (0, 0, 0) plays without a position.
    // Numbers outside 0..246 are ignored.
    void PlaySound(int nSound, float x, float y, float z);
    void PlaySoundAt(int nSound, const plat::Vec3* pPosition);
    void StopSound(int nSound);
    void StopAllSounds();
    // Sets every sound's last-play time to the frame clock (background loader).
    void StampPlayTimes();
    // Drops the slots and the attribute table; the fields go back to their
    // constructed values.
    void Release();

    // The attenuation of a source at that distance from the eye, in hundredths
    // of a decibel: -0.005 per squared unit, truncated, at most -2000.
    static int32_t DistanceAttenuation(const plat::Vec3& eye, const plat::Vec3& source);

    int GetSlotCount() const { return m_nSlotCount.load(std::memory_order_acquire); }
    // Null outside the slots.
    CSoundSlot* GetSlot(int nSound);
    SoundAttr* GetAttr(int nSound);

    std::unique_ptr<CSoundSlot[]> m_pSlots;
    std::unique_ptr<SoundAttr[]> m_pAttrs;
    uint8_t m_bEnabled = 1;
    std::atomic<int> m_nSlotCount{0};

    // The music volume of the settings (hundredths of a decibel; 0 or more
    // is stored back as 0) on the open track; nothing without one.
    void ApplyMusicVolume();
    // Plays the music of a map (-1: the menus) unless the music level is 0:
    // "main.mp3" on maps 0 and 1, "attack.mp3" on the others in the world or
    // while a map loads, else "loading.mp3". The track that plays already
    // goes on unless forced.
    void PlayMusic(int bForce, int nMap);
    static int MusicTrackOf(int nMap, int nGameMode);
    int GetCurrentTrack();

    CMusicPlayer m_MusicPlayer{*this};
    // Guarded by the music player's lock; -2 so that the first request plays.
    int m_nCurrentTrack = -2;

private:
    // "sound\\%04d.wav" into a buffer of 32 bytes.
    static void WaveFileName(int nSound, char* pszName);
    // Loads the slot's clip with its attribute's buffer count; a failure is
    // logged once per slot.
    plat::HResult LoadSlot(int nSound);
    // Stops and drops every slot and the attribute table.
    void FreeSlots();
};

extern CSoundSystem g_SoundSystem;
