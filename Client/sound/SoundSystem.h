#pragma once

#include "sound/MusicPlayer.h"

#include <cstdint>

// The sound system: 3D sound slots and the music player.
class CSoundSystem {
public:
    // TODO: the music volume (hundredths of a decibel) reaches the music
    // player once the sound system is built.
    void ApplyMusicVolume(int32_t) {}
    // TODO: plays the music of a map (-1: the menus) once the sound system
    // is built.
    void PlayMusic(int, int) {}

    CMusicPlayer m_MusicPlayer;
};

extern CSoundSystem g_SoundSystem;
