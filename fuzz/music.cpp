// Fuzzes the music decoder: the input is opened as an mp3 track held in
// memory; when it opens, its samples are decoded in pieces of whole frames,
// then the track is rewound and decoded again. (A damaged track need not give
// the same samples twice: the decoder resynchronises differently after a
// seek.)
// Seeds: fuzz/corpus/music/ holds two short tracks written by the sample
// tool's encoder (tone-22050.mp3: 0.15 s of tone, mono 22050 Hz 64 kbit/s
// with its information frame; tune-11025.mp3: 0.25 s of a tune at 11025 Hz,
// 32 kbit/s).
#include "platform/MusicDecoder.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Every sample of the track from where it stands, decoded in odd pieces.
size_t DecodeAll(plat::MusicDecoder& decoder) {
    size_t total = 0;
    uint8_t piece[1002];
    for (;;) {
        const size_t n = decoder.Read(piece, sizeof(piece));
        if (n % decoder.Format().blockAlign != 0 || n > sizeof(piece))
            __builtin_trap();
        if (n == 0)
            break;
        total += n;
    }
    return total;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16))
        return 0;
    plat::MusicDecoder decoder;
    std::string error;
    if (!decoder.Open(std::vector<uint8_t>(data, data + size), error))
        return 0;
    const plat::AudioFormat& format = decoder.Format();
    if (format.channels < 1 || format.channels > 2 || format.samplesPerSec == 0 ||
        format.bitsPerSample != 16 || format.blockAlign != 2 * format.channels)
        __builtin_trap();
    DecodeAll(decoder);
    if (decoder.Rewind())
        DecodeAll(decoder);
    return 0;
}
