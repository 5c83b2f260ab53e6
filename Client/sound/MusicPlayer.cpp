#include "sound/MusicPlayer.h"

// TODO: there is no music yet; nothing plays, so nothing stops.
void CMusicPlayer::StopAndRewind() {}
