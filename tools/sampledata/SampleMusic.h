#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The four music tracks of the game folder ("loading.mp3", "main.mp3",
// "attack.mp3", "indoor.mp3"): a few seconds each of a tune of its own, so
// that a listener hears which track plays and where it starts again.

constexpr int kSampleMusicRate = 22050;
constexpr int kSampleMusicKbps = 64;
constexpr int kSampleMusicTracks = 4;

// 16-bit mono samples as an mp3 (libmp3lame, constant bit rate, with an
// information frame first); false with the reason on failure.
bool EncodeMp3(const std::vector<int16_t>& samples, int rate, int kbps, std::string& out, std::string& error);

// The samples of a track's tune (0..3) at kSampleMusicRate.
std::vector<int16_t> SampleTune(int track);

// The file name of a track (0..3).
const char* SampleMusicFile(int track);

// Writes the four tracks into the folder.
bool WriteSampleMusic(const std::filesystem::path& folder, std::string& error);
