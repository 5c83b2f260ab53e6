// Fuzzes the wave reader: the input is opened as a wave file held in memory;
// when it opens, its format is read and its samples are read in pieces,
// rewound and read again whole.
// Seeds: fuzz/corpus/riff_wave/ holds a 16-bit PCM wave with a chunk before
// its "fmt " (pcm16.wav) and a non-PCM wave with extra format bytes
// (adpcm.wav), each a few dozen bytes: the RIFF header, the chunks and
// 24 or 16 bytes of samples.
#include "sound/RiffWave.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    CRiffWave wave;
    if (plat::Failed(wave.OpenFromMemory(data, static_cast<uint32_t>(size))))
        return 0;
    const WaveFormatEx* format = wave.GetFormat();
    if (format == nullptr || wave.GetFormatExtra().size() != format->cbSize)
        __builtin_trap();
    uint8_t piece[7];
    uint32_t n = 0;
    uint64_t total = 0;
    do {
        if (plat::Failed(wave.Read(piece, sizeof(piece), &n)))
            __builtin_trap();
        total += n;
    } while (n > 0);
    if (total != wave.GetSize() || total > size)
        __builtin_trap();
    if (plat::Succeeded(wave.ResetFile())) {
        std::vector<uint8_t> all(wave.GetSize() + 1);
        wave.Read(all.data(), static_cast<uint32_t>(all.size()), &n);
        if (n != wave.GetSize())
            __builtin_trap();
    }
    return 0;
}
