#pragma once

#include "platform/AudioRecorder.h"
#include "platform/Clock.h"

#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

class CSoundSystem;

// Wave files, pack archives and a sound system on the recording device.
namespace soundtest {

void PutU16(std::string& out, uint16_t v);
void PutU32(std::string& out, uint32_t v);

// One chunk: id, the size the header claims (the payload's size by
// default) and the payload, with a pad byte after an odd payload.
std::string Chunk(const std::string& id, const std::string& payload, int64_t declaredSize = -1);
// "RIFF", its size (what follows by default), the form and the chunks.
std::string Riff(const std::string& body, const std::string& form = "WAVE", int64_t declaredSize = -1);
// The 16 bytes of a "fmt " chunk.
std::string FmtPayload(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits);
// A whole PCM wave around the samples.
std::string PcmWave(const std::string& samples, uint16_t channels = 1, uint32_t rate = 22050,
                    uint16_t bits = 16);
// A 16-bit mono tone of ms milliseconds at 22050 Hz.
std::string Tone(int ms, double frequency = 440.0, double amplitude = 8000.0);

// An mp3 (the sample tool's encoder: mono, 22050 Hz, 64 kbit/s) of ms
// milliseconds of tone, then silenceMs of silence.
std::string Mp3Tone(int ms, double frequency = 440.0, int silenceMs = 0);

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string File(const std::string& name) const { return (m_path / name).string(); }
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

using Members = std::vector<std::pair<std::string, std::string>>;

// Writes the members into an archive at diskPath and opens it as the game's
// archives (main and folder objects).
void OpenArchive(const std::string& diskPath, const Members& members);

// An ATTR.dat line: number, buffers, loop, three unused, preload kind.
std::string AttrLine(int number, int buffers, int loop = 0, int preload = 1);
// ATTR.dat with a line for each of the 247 sounds (3 buffers, no loop, load
// on first play), changed by the given lines.
std::string AttrTable(const std::vector<std::pair<int, std::string>>& changed = {});

std::string ReadFile(const std::string& path);

// The recording device, a manual clock, the game in the world with effect
// sounds on at full volume, the camera at the origin, error logs in a
// temporary game folder.
class SoundFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the archive and opens it.
    void UseArchive(const Members& members);
    // The lines of "error.log" written so far.
    std::vector<std::string> ErrorLines();

    static plat::RecordingAudioDevice* Recorder(CSoundSystem& system);
    static std::vector<plat::AudioEvent> EventsOf(const plat::RecordingAudioDevice& recorder,
                                                  plat::AudioEvent::Kind kind);

    TempDir dir;
    plat::ManualClock clock;
    std::string savedFolder;
    int savedMode = 0;
};

} // namespace soundtest
