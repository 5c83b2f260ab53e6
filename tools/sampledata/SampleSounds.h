#pragma once

#include <string>

// The sound numbers that have a wave in the sample data.
constexpr int kSampleSoundNumbers[] = {0, 31, 44, 45, 47, 48, 88, 175, 176};

// "sound\\ATTR.dat": a line for each of the 247 sound numbers; the numbers
// that have a wave load at start-up.
std::string SampleSoundAttributes();

// "sound\\%04d.wav": a short tone (16-bit mono, 22050 Hz) whose pitch
// depends on the sound number.
std::string SampleWave(int nSound);
