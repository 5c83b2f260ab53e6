#pragma once

#include "platform/AudioDevice.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// An mp3 track held in memory and decoded to 16-bit samples at the file's
// rate and channels (mpg123).
namespace plat {

class MusicDecoder {
public:
    MusicDecoder();
    ~MusicDecoder();
    MusicDecoder(const MusicDecoder&) = delete;
    MusicDecoder& operator=(const MusicDecoder&) = delete;

    // Takes the bytes of a track; false (with the reason) when no frame of
    // them decodes.
    bool Open(std::vector<uint8_t> bytes, std::string& error);
    // The samples' layout (valid after Open).
    const AudioFormat& Format() const { return m_format; }
    // Decodes up to size bytes (whole frames) into out; fewer only at the
    // end of the track, 0 once it is over. A track that cannot be decoded
    // further ends there: Broken() tells it apart from a complete one.
    size_t Read(uint8_t* out, size_t size);
    // The next Read starts at the first sample again.
    bool Rewind();
    bool Broken() const { return m_bBroken; }
    const std::string& BrokenReason() const { return m_broken; }

    struct Source;

private:
    void Close();
    void Break(const char* reason);

    void* m_handle = nullptr;
    Source* m_pSource = nullptr;
    AudioFormat m_format;
    bool m_bEnded = false;
    bool m_bBroken = false;
    std::string m_broken;
};

} // namespace plat

namespace plat {

// Reads the track at a game path (resolved on disk) into the decoder; false,
// with the reason logged, when it is missing or does not decode.
bool OpenMusicFile(const std::string& path, MusicDecoder& decoder);

} // namespace plat
