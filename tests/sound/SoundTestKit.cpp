/*
 * Builds sound files as byte strings and sets up the surroundings a sound test runs in.
 * Little-endian integers go into chunks and chunks into a RIFF wave, so PcmWave is FmtPayload and
 * the samples wrapped by Chunk and Riff, and Tone feeds it a sine. SoundFixture replaces
 * process-wide state such as the clock, game folder and game mode in SetUp and undoes it in
 * TearDown. Between the two, UseArchive puts the built files into an archive in the fixture's own
 * temporary directory, and ErrorLines reads the log from there.
 */
#include "SoundTestKit.h"

#include "SampleMusic.h"
#include "fixtures/TestPack.h"

#include "app/ClientApp.h"
#include "app/ErrorLog.h"
#include "pack/FileManager.h"
#include "pack/PackArchive.h"
#include "platform/DiskPath.h"
#include "sound/SoundInputs.h"
#include "sound/SoundSystem.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <numbers>
#include <sstream>
#include <stdexcept>

namespace soundtest {

void PutU16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
}

std::string Chunk(const std::string& id, const std::string& payload, int64_t declaredSize) {
    std::string out = id;
    PutU32(out, static_cast<uint32_t>(declaredSize < 0 ? int64_t(payload.size()) : declaredSize));
    out += payload;
    // The pad byte is not counted in the size: a 3-byte payload declares 3 but takes 4 bytes.
    if (payload.size() % 2 != 0)
        out.push_back('\0');
    return out;
}

std::string Riff(const std::string& body, const std::string& form, int64_t declaredSize) {
    std::string out = "RIFF";
    // The 4 is the form's length; the "RIFF" id and the size field itself are not counted.
    PutU32(out, static_cast<uint32_t>(declaredSize < 0 ? int64_t(4 + body.size()) : declaredSize));
    return out + form + body;
}

std::string FmtPayload(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
    std::string out;
    // Bytes per sample frame: 1 channel of 16 bits gives 2, and at 22050 Hz a byte rate of 44100.
    const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
    PutU16(out, tag);
    PutU16(out, channels);
    PutU32(out, rate);
    PutU32(out, rate * align);
    PutU16(out, align);
    PutU16(out, bits);
    return out;
}

std::string PcmWave(const std::string& samples, uint16_t channels, uint32_t rate, uint16_t bits) {
    return Riff(Chunk("fmt ", FmtPayload(1, channels, rate, bits)) + Chunk("data", samples));
}

std::string Tone(int ms, double frequency, double amplitude) {
    // 300 ms give 6615 samples. The product must fit an int, so ms has to stay below about 97000.
    const int n = 22050 * ms / 1000;
    std::string samples;
    for (int i = 0; i < n; ++i) {
        const double v = amplitude * std::sin(2.0 * std::numbers::pi * frequency * i / 22050.0);
        // Going through int16_t keeps the two's complement bits: -2 is stored as FE FF. An
        // amplitude above 32767 would not fit.
        PutU16(samples, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v))));
    }
    return PcmWave(samples);
}

std::string Mp3Tone(int ms, double frequency, int silenceMs) {
    std::vector<int16_t> samples;
    for (int i = 0; i < kSampleMusicRate * ms / 1000; ++i)
        samples.push_back(static_cast<int16_t>(
            std::lround(12000.0 * std::sin(2.0 * std::numbers::pi * frequency * i / kSampleMusicRate))));
    samples.resize(samples.size() + static_cast<size_t>(kSampleMusicRate * silenceMs / 1000), 0);
    std::string out;
    std::string error;
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value;
    // after a failure the caller still gets whatever out holds.
    EXPECT_TRUE(EncodeMp3(samples, kSampleMusicRate, kSampleMusicKbps, out, error)) << error;
    return out;
}

TempDir::TempDir() {
    // mkdtemp writes the final name over the X's, so this must be a writable array, and m_path
    // copies it before it goes out of scope.
    char tmpl[] = "/tmp/verholt-sound-XXXXXX";
    const char* made = ::mkdtemp(tmpl);
    if (made == nullptr)
        throw std::runtime_error("mkdtemp failed");
    m_path = made;
}

TempDir::~TempDir() {
    // With an error code, a failed removal is ignored instead of throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

void OpenArchive(const std::string& diskPath, const Members& members) {
    fixtures::OpenPackArchive(diskPath, members);
}

std::string AttrLine(int number, int buffers, int loop, int preload) {
    std::ostringstream line;
    line << number << '\t' << buffers << '\t' << loop << "\t0\t0\t0\t" << preload << "\r\n";
    return line.str();
}

std::string AttrTable(const std::vector<std::pair<int, std::string>>& changed) {
    std::string text = "// sound attributes\r\n";
    for (int n = 0; n < CSoundSystem::kSoundCount; ++n) {
        std::string line = AttrLine(n, 3);
        // Replacements go in verbatim, so each needs its own line end. The last one for a number
        // wins, and a number outside the table is ignored.
        for (const auto& [number, replacement] : changed) {
            if (number == n)
                line = replacement;
        }
        text += line;
    }
    return text;
}

// Binary mode keeps "\r\n" as it is; a file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void SoundFixture::SetUp() {
    ::setenv("VERHOLT_SOUND", "record", 1);
    plat::SetClock(&clock);
    // The old folder must be read before the next line replaces it, and the logs open only after
    // the switch.
    savedFolder = plat::GameFolder();
    plat::SetGameFolder(dir.Path().string());
    OpenErrorLogs();
    savedMode = g_App.m_nGameMode;
    g_App.m_nGameMode = 2;
    g_App.m_bQuitting = 0;
    SetEffectSoundLevel(4);
    SetEffectSoundVolume(0);
    SetSoundCamera({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
}

void SoundFixture::TearDown() {
    g_FileManager.CloseAll();
    CloseErrorLogs();
    g_App.m_nGameMode = savedMode;
    g_App.m_bQuitting = 0;
    SetEffectSoundLevel(1);
    SetEffectSoundVolume(-1500);
    SetSoundCamera({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    plat::SetGameFolder(savedFolder);
    // The clock is a member of the fixture, so the global pointer to it has to go before the
    // fixture is destroyed.
    plat::SetClock(nullptr);
    ::unsetenv("VERHOLT_SOUND");
}

void SoundFixture::UseArchive(const Members& members) {
    OpenArchive(dir.File("main.cvf"), members);
}

// Closes the logs before reading and does not reopen them, so call it at the end of a test. A
// missing log also gives no lines.
std::vector<std::string> SoundFixture::ErrorLines() {
    CloseErrorLogs();
    std::istringstream in(ReadFile(dir.File("error.log")));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Null when the system's device is not a recording one, so callers check the result.
plat::RecordingAudioDevice* SoundFixture::Recorder(CSoundSystem& system) {
    return dynamic_cast<plat::RecordingAudioDevice*>(system.GetAudioDevice());
}

std::vector<plat::AudioEvent> SoundFixture::EventsOf(const plat::RecordingAudioDevice& recorder,
                                                     plat::AudioEvent::Kind kind) {
    std::vector<plat::AudioEvent> out;
    for (const plat::AudioEvent& event : recorder.Events()) {
        if (event.kind == kind)
            out.push_back(event);
    }
    return out;
}

} // namespace soundtest
