#pragma once

// The mp3 music player of the sound system.
class CMusicPlayer {
public:
    // Stops the music and rewinds it.
    void StopAndRewind();
    // Handles the player's events (the music message of the main window).
    void OnGraphEvent();
};
