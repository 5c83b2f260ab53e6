/*
 * Synthesises four short tunes and encodes them as mp3 files. SampleTune turns a row of the tune
 * table into 16-bit mono samples, EncodeMp3 passes them through LAME in chunks into a byte string,
 * and WriteSampleMusic runs both for each track and writes the bytes under the name from
 * SampleMusicFile. The track number is the index into the table throughout, so the order of the
 * rows decides which tune a number means.
 */
#include "SampleMusic.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <lame/lame.h>
#include <numbers>

namespace {

struct Tune {
    const char* file;
    double beatSeconds;
    double wave;   // 0 pure, up to 1 with more overtones
    int notes[16]; // semitones from A 220 Hz; -100 a rest
};

constexpr int kRest = -100;

// loading: a slow rising arpeggio; main: a bright major tune; attack: a fast
// minor figure; indoor: a low, quiet line.
constexpr Tune kTunes[kSampleMusicTracks] = {
    {"loading.mp3", 0.25, 0.2, {0, 4, 7, 12, 7, 4, 0, kRest, 0, 4, 7, 12, 16, 12, 7, kRest}},
    {"main.mp3", 0.2, 0.4, {12, 14, 16, 17, 19, 17, 16, 14, 12, 16, 19, 24, 19, 16, 12, kRest}},
    {"attack.mp3", 0.125, 0.8, {0, 3, 7, 3, 0, 3, 7, 10, 12, 10, 7, 3, 0, kRest, 0, kRest}},
    {"indoor.mp3", 0.3, 0.1, {-12, -9, -5, -9, -12, -7, -5, -7, -12, -9, -5, 0, -5, -9, -12, kRest}},
};

// Peak of a note. The division by 1 + 0.75 * wave in SampleTune cancels the largest possible sum
// of the overtones, so no sample goes beyond 9000.
constexpr double kAmplitude = 9000.0;

} // namespace

const char* SampleMusicFile(int track) {
    return track >= 0 && track < kSampleMusicTracks ? kTunes[track].file : "";
}

// An unknown track gives no samples. Each of the 16 notes lasts one beat cut to whole samples:
// "loading" has 0.25 * 22050 = 5512 per note, 88192 in all, about 4 seconds.
std::vector<int16_t> SampleTune(int track) {
    std::vector<int16_t> out;
    if (track < 0 || track >= kSampleMusicTracks)
        return out;
    const Tune& tune = kTunes[track];
    const int noteSamples = static_cast<int>(tune.beatSeconds * kSampleMusicRate);
    // 110 samples, about 5 ms. The ramps of this length at both ends of a note bring the wave
    // close to zero, so that notes join without a click.
    const int fade = kSampleMusicRate / 200;
    for (int note : tune.notes) {
        // Twelve semitones double the frequency: note 12 is 440 Hz, note -12 is 110 Hz. The value
        // computed for a rest goes unused.
        const double frequency = 220.0 * std::pow(2.0, note / 12.0);
        for (int i = 0; i < noteSamples; ++i) {
            double value = 0.0;
            if (note != kRest) {
                const double t = static_cast<double>(i) / kSampleMusicRate;
                const double phase = 2.0 * std::numbers::pi * frequency * t;
                value = std::sin(phase) + tune.wave * 0.5 * std::sin(2.0 * phase) +
                        tune.wave * 0.25 * std::sin(3.0 * phase);
                // A soft attack and a decay to the next note.
                const double envelope = std::min(1.0, static_cast<double>(i) / fade) *
                                        std::exp(-2.0 * t / tune.beatSeconds) *
                                        std::min(1.0, static_cast<double>(noteSamples - i) / fade);
                value *= kAmplitude * envelope / (1.0 + 0.75 * tune.wave);
            }
            out.push_back(static_cast<int16_t>(std::lround(std::clamp(value, -32767.0, 32767.0))));
        }
    }
    return out;
}

// After a failure midway, out may hold the first part of a stream, so it counts only when the
// result is true.
bool EncodeMp3(const std::vector<int16_t>& samples, int rate, int kbps, std::string& out,
               std::string& error) {
    out.clear();
    lame_global_flags* gf = lame_init();
    if (gf == nullptr) {
        error = "the mp3 encoder does not start";
        return false;
    }
    lame_set_in_samplerate(gf, rate);
    lame_set_out_samplerate(gf, rate);
    lame_set_num_channels(gf, 1);
    lame_set_mode(gf, MONO);
    lame_set_brate(gf, kbps);
    lame_set_VBR(gf, vbr_off);
    lame_set_bWriteVbrTag(gf, 1); // the information frame ("Info") first
    lame_set_write_id3tag_automatic(gf, 0);
    if (lame_init_params(gf) < 0) {
        lame_close(gf);
        error = "the mp3 encoder refuses the settings";
        return false;
    }
    const size_t chunk = 4096;
    // LAME's worst case for one call, 1.25 bytes per sample plus 7200, here 12320 bytes. The flush
    // below reuses the buffer.
    std::vector<unsigned char> buffer(chunk * 5 / 4 + 7200);
    std::vector<short> pcm(chunk);
    for (size_t at = 0; at < samples.size(); at += chunk) {
        const size_t n = std::min(chunk, samples.size() - at);
        std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(at), n, pcm.begin());
        // The call takes a left and a right channel, so the mono samples go in twice. A result of
        // 0 is normal, as the encoder holds samples back until a frame is full.
        const int written = lame_encode_buffer(gf, pcm.data(), pcm.data(), static_cast<int>(n), buffer.data(),
                                               static_cast<int>(buffer.size()));
        if (written < 0) {
            lame_close(gf);
            error = "the mp3 encoder failed";
            return false;
        }
        out.append(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(written));
    }
    const int flushed = lame_encode_flush(gf, buffer.data(), static_cast<int>(buffer.size()));
    if (flushed > 0)
        out.append(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(flushed));
    // The information frame, complete now, replaces the placeholder at the start.
    const size_t tag = lame_get_lametag_frame(gf, buffer.data(), buffer.size());
    // The tag is fetched after the flush, when the totals are final, and before lame_close frees
    // the encoder. It overwrites as many bytes as it has, so the frames behind it do not move.
    if (tag > 0 && tag <= out.size())
        std::copy_n(buffer.data(), tag, out.begin());
    lame_close(gf);
    if (out.empty()) {
        error = "the mp3 encoder gave nothing";
        return false;
    }
    return true;
}

// Stops at the first failure and leaves the tracks already written. The folder must exist, since
// opening a file does not create it.
bool WriteSampleMusic(const std::filesystem::path& folder, std::string& error) {
    for (int track = 0; track < kSampleMusicTracks; ++track) {
        std::string bytes;
        if (!EncodeMp3(SampleTune(track), kSampleMusicRate, kSampleMusicKbps, bytes, error))
            return false;
        const std::filesystem::path path = folder / SampleMusicFile(track);
        std::ofstream file(path, std::ios::binary);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!file) {
            error = "cannot write " + path.string();
            return false;
        }
    }
    return true;
}
