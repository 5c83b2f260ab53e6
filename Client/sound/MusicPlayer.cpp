#include "sound/MusicPlayer.h"

// TODO: there is no music yet; nothing plays, so nothing stops.
void CMusicPlayer::StopAndRewind() {}

// TODO: the end of a piece restarts it once the music player exists.
void CMusicPlayer::OnGraphEvent() {}
