#pragma once

#include "sound/MusicPlayer.h"

// The sound system: 3D sound slots and the music player.
class CSoundSystem {
public:
    CMusicPlayer m_MusicPlayer;
};

extern CSoundSystem g_SoundSystem;
