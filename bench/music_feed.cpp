// The background music's cost: a minute of an mp3 track (the sample tool's
// tunes, mono 22050 Hz 64 kbit/s) decoded in blocks of 100 ms, and the same
// minute played through the feeder thread into an OpenAL stream (OpenAL
// Soft's null driver unless ALSOFT_DRIVERS says otherwise). The counter
// cpu_percent is the processor time of decoding and feeding per minute of
// music, in percent of one core: for the played minute the feeder thread's
// and the calling thread's; process_cpu_percent adds the device's mixer.
#include "SampleMusic.h"

#include "../tests/fixtures/TempFolder.h"
#include "platform/AudioDevice.h"
#include "platform/MessageQueue.h"
#include "platform/MusicDecoder.h"
#include "platform/MusicFeeder.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr double kMinute = 60.0;
constexpr uint32_t kMsgEnd = plat::kMsgApp + 1;

const std::string& MinuteTrack() {
    static const std::string bytes = [] {
        std::vector<int16_t> samples;
        for (int track = 0; samples.size() < static_cast<size_t>(kSampleMusicRate * kMinute); ++track) {
            const std::vector<int16_t> tune = SampleTune(track % kSampleMusicTracks);
            samples.insert(samples.end(), tune.begin(), tune.end());
        }
        samples.resize(static_cast<size_t>(kSampleMusicRate * kMinute));
        std::string out;
        std::string error;
        if (!EncodeMp3(samples, kSampleMusicRate, kSampleMusicKbps, out, error))
            out.clear();
        return out;
    }();
    return bytes;
}

// Processor seconds of this process's thread of that name (0 when none).
double ThreadCpuSeconds(const std::string& name) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/self/task", ec)) {
        std::ifstream comm(task.path() / "comm");
        std::string taskName;
        std::getline(comm, taskName);
        if (taskName != name)
            continue;
        std::ifstream statFile(task.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
        // The fields after the name in parentheses: utime and stime are the
        // 12th and 13th.
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        std::string field;
        double ticks = 0.0;
        for (int i = 1; i <= 13 && fields >> field; ++i) {
            if (i >= 12)
                ticks += std::stod(field);
        }
        return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }
    return 0.0;
}

double CpuSeconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void BM_DecodeMinute(benchmark::State& state) {
    const std::string& bytes = MinuteTrack();
    if (bytes.empty()) {
        state.SkipWithError("no track");
        return;
    }
    std::vector<uint8_t> block(kSampleMusicRate / 10 * 2);
    const double start = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    for (auto _ : state) {
        plat::MusicDecoder decoder;
        std::string error;
        if (!decoder.Open(std::vector<uint8_t>(bytes.begin(), bytes.end()), error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        size_t total = 0;
        while (const size_t n = decoder.Read(block.data(), block.size()))
            total += n;
        benchmark::DoNotOptimize(total);
    }
    const double cpu =
        (CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - start) / static_cast<double>(state.iterations());
    state.counters["cpu_percent"] = 100.0 * cpu / kMinute;
}

void BM_PlayMinute(benchmark::State& state) {
    const std::string& bytes = MinuteTrack();
    ::setenv("ALSOFT_DRIVERS", "null", 0);
    std::unique_ptr<plat::AudioDevice> device = plat::OpenAudioDevice(plat::AudioBackend::OpenAl);
    if (bytes.empty() || device == nullptr) {
        state.SkipWithError("no track or no OpenAL device");
        return;
    }
    const std::filesystem::path dir = fixtures::MakeTempFolder("verholt-music");
    const std::filesystem::path path = dir / "minute.mp3";
    std::ofstream(path, std::ios::binary) << bytes;
    bool bEnded = false;
    plat::SetMessageHandler([&](const plat::Message& m) -> intptr_t {
        bEnded = bEnded || m.msg == kMsgEnd;
        return 0;
    });
    double cpu = 0.0;
    double process = 0.0;
    for (auto _ : state) {
        std::unique_ptr<plat::MusicTrack> track;
        if (plat::Failed(plat::OpenFedMusic(*device, path.string(), kMsgEnd, track))) {
            state.SkipWithError("the track does not open");
            break;
        }
        bEnded = false;
        const double start = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double mainStart = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const double feederStart = ThreadCpuSeconds("music feeder");
        track->Run();
        while (!bEnded) {
            plat::WaitForMessages(1000);
            plat::DispatchMessages();
        }
        cpu +=
            ThreadCpuSeconds("music feeder") - feederStart + CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - mainStart;
        process += CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - start;
    }
    plat::SetMessageHandler(nullptr);
    std::filesystem::remove_all(dir);
    state.counters["cpu_percent"] = 100.0 * cpu / static_cast<double>(state.iterations()) / kMinute;
    state.counters["process_cpu_percent"] =
        100.0 * process / static_cast<double>(state.iterations()) / kMinute;
}

} // namespace

BENCHMARK(BM_DecodeMinute)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayMinute)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
