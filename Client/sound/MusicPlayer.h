#pragma once

// The mp3 music player of the sound system.
class CMusicPlayer {
public:
    // Stops the music and rewinds it.
    void StopAndRewind();
};
