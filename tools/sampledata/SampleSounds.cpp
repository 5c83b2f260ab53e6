/*
 * Builds the sound part of the sample data in memory, the attribute table as text and single tones
 * as complete WAV images. The table takes its preload value from kSampleSoundNumbers through
 * HasWave, while SampleWave makes a tone for whatever number it is given, listed or not. Two
 * helpers write the integers low byte first, as RIFF requires.
 */
#include "SampleSounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <numbers>

namespace {

constexpr int kSoundCount = 247;
constexpr uint32_t kRate = 22050;
constexpr int kToneMs = 120;
constexpr int kFadeMs = 5;
constexpr double kAmplitude = 8000.0;

void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
}

void PutU16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

bool HasWave(int nSound) {
    return std::find(std::begin(kSampleSoundNumbers), std::end(kSampleSoundNumbers), nSound) !=
           std::end(kSampleSoundNumbers);
}

} // namespace

std::string SampleSoundAttributes() {
    std::string text = "// sound attributes: no\tbuffers\tloop\t-\t-\t-\tpreload (2 at start-up)\r\n"
                       "// one line per sound number, in number order\r\n";
    char line[64];
    for (int n = 0; n < kSoundCount; ++n) {
        std::snprintf(line, sizeof(line), "%d\t3\t0\t0\t0\t0\t%d\r\n", n, HasWave(n) ? 2 : 1);
        text += line;
    }
    return text;
}

std::string SampleWave(int nSound) {
    const uint32_t nSamples = kRate * kToneMs / 1000;
    const uint32_t nFade = kRate * kFadeMs / 1000;
    const double frequency = 440.0 + 10.0 * nSound;
    std::string samples;
    for (uint32_t i = 0; i < nSamples; ++i) {
        // With 2646 samples and nFade 110 the gain climbs from 0 over the first 110 samples and is
        // back at 0 on the last, so the tone starts and ends without a click.
        const double envelope = std::min({1.0, double(i) / nFade, double(nSamples - 1 - i) / nFade});
        const double value = kAmplitude * envelope * std::sin(2.0 * std::numbers::pi * frequency * i / kRate);
        PutU16(samples, static_cast<uint16_t>(static_cast<int16_t>(std::lround(value))));
    }
    std::string wave = "RIFF";
    // RIFF counts the bytes after this field: 36 of headers plus 5292 of samples gives 5328.
    PutU32(wave, static_cast<uint32_t>(4 + 8 + 16 + 8 + samples.size()));
    wave += "WAVEfmt ";
    PutU32(wave, 16);
    PutU16(wave, 1); // PCM
    PutU16(wave, 1); // mono
    PutU32(wave, kRate);
    PutU32(wave, kRate * 2);
    PutU16(wave, 2);
    PutU16(wave, 16);
    wave += "data";
    PutU32(wave, static_cast<uint32_t>(samples.size()));
    return wave + samples;
}
