// Opening members through the file manager next to inflating the same zlib
// streams from memory. 2,000 members of 1 KB to 1 MB (log-uniform sizes,
// compressible text-like data) in eight folders, four of them served by
// folder objects. Target: BM_OpenDataFile <= 1.15 x BM_RawUncompress.
#include "pack/FileManager.h"
#include "pack/PackArchive.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

// The fixture deals members out by stepping the number by eight, so each folder gets 2000 / 8 =
// 250 of them. Both benchmarks report this count as items per pass.
constexpr int kMembers = 2000;

// A member as it lies in the archive: its compressed bytes, and the unpacked size needed to
// allocate the output buffer.
struct Stored {
    std::vector<uint8_t> bytes;
    int unpacked = 0;
};

// Builds the archive once, then hands it to the file manager. paths[i] and stored[i] are pushed
// together and describe the same member, so both benchmarks handle the same data in the same
// order.
struct Fixture {
    std::string dir;
    std::vector<std::string> paths;
    std::vector<Stored> stored;
    int64_t totalUnpacked = 0;

    Fixture() {
        char tmpl[] = "/tmp/verholt-bench-pack-XXXXXX";
        // mkdtemp writes the final name over the X's in place, which is why the template is a
        // writable array and not a string literal.
        dir = ::mkdtemp(tmpl);
        const std::string archivePath = dir + "/main.cvf";
        const char* folders[] = {"interface\\tex", "chr",     "effect", "map", "etc",
                                 "data\\a",        "data\\b", "terrain"};
        CPackArchive archive;
        archive.Create(archivePath.c_str());
        archive.Open(archivePath.c_str());
        unsigned state = 12345;
        // A fixed seed and unsigned wrap-around give the same sizes and contents on every run. The
        // low bits of such a generator repeat quickly, so the users below shift them away.
        auto next = [&state] { return state = state * 1103515245u + 12345u; };
        const char* words[] = {"sword ", "shield ", "potion\t", "\r\n",    "dragon ",
                               "1024\t", "mana ",   "0\t",      "village "};
        for (int f = 0; f < 8; ++f) {
            // The folder path is built up from the root, so without this step each folder would be
            // made inside the one before it.
            archive.ChangeDir("/");
            std::string folder = folders[f];
            // For "interface\tex" (13 characters) the first part ends at 9 and start becomes 10.
            // The second part ends at 13, start becomes 14 and the loop stops.
            for (size_t start = 0; start <= folder.size();) {
                size_t end = folder.find('\\', start);
                if (end == std::string::npos)
                    end = folder.size();
                const std::string part = folder.substr(start, end - start);
                archive.MakeDir(part.c_str());
                archive.ChangeDir(part.c_str());
                start = end + 1;
            }
            for (int i = f; i < kMembers; i += 8) {
                // unit lies in [0, 1), which makes the size log-uniform: 0 gives 1 KB, 0.5 gives
                // 1024 x 32 = 32 KB, and values near 1 stay just under 1 MB.
                const double unit = (next() >> 8) / double(1u << 24);
                const size_t size = static_cast<size_t>(1024.0 * std::pow(1024.0, unit));
                std::string data;
                // The last word may overshoot by up to seven bytes before the resize cuts it off,
                // so the spare 16 avoid a reallocation.
                data.reserve(size + 16);
                while (data.size() < size)
                    data += words[(next() >> 16) % 9];
                data.resize(size);
                const std::string name = "m" + std::to_string(i) + ".bin";
                archive.AddData(name.c_str(), data.data(), static_cast<int>(data.size()));
                CPackFile* raw = archive.OpenFileRaw(name.c_str());
                // The stored bytes are copied while the raw file is still open, so the baseline
                // needs neither the archive nor the file manager later.
                stored.push_back({std::vector<uint8_t>(raw->m_pData, raw->m_pData + raw->m_nSize),
                                  raw->m_Entry.nUnpackedSize});
                archive.CloseFile(raw);
                paths.push_back(folder + "\\" + name);
                totalUnpacked += static_cast<int64_t>(size);
            }
        }
        archive.Close();
        g_FileManager.OpenMainArchive(archivePath.c_str());
        g_FileManager.OpenFolderArchives(archivePath.c_str());
    }
    ~Fixture() {
        // The manager lets go of the archives before their directory is deleted.
        g_FileManager.CloseAll();
        std::filesystem::remove_all(dir);
    }
};

Fixture& Shared() {
    // Built on the first call, which both benchmarks make before their timed loops, and then
    // shared, so the 2,000 members are compressed only once.
    static Fixture fixture;
    return fixture;
}

void BM_OpenDataFile(benchmark::State& state) {
    Fixture& fixture = Shared();
    for (auto _ : state) {
        for (const std::string& path : fixture.paths) {
            CPackFile* file = g_FileManager.OpenDataFile(path.c_str());
            if (file == nullptr) {
                state.SkipWithError("member did not open");
                return;
            }
            benchmark::DoNotOptimize(file->m_pData);
            // Closing is part of the timed work and keeps just one member open at a time.
            g_FileManager.CloseDataFile(file);
        }
    }
    state.SetItemsProcessed(state.iterations() * kMembers);
    state.SetBytesProcessed(state.iterations() * fixture.totalUnpacked);
}

void BM_RawUncompress(benchmark::State& state) {
    Fixture& fixture = Shared();
    for (auto _ : state) {
        for (const Stored& member : fixture.stored) {
            // Allocating and freeing are timed too, so the baseline is inflation plus one heap
            // buffer per member.
            auto* image = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(member.unpacked)));
            // uncompress reads this as the buffer's capacity and overwrites it with the length
            // produced, so it must be set afresh for each member.
            uLongf out = static_cast<uLongf>(member.unpacked);
            if (uncompress(image, &out, member.bytes.data(), member.bytes.size()) != Z_OK) {
                std::free(image);
                state.SkipWithError("member did not inflate");
                return;
            }
            benchmark::DoNotOptimize(image);
            std::free(image);
        }
    }
    state.SetItemsProcessed(state.iterations() * kMembers);
    state.SetBytesProcessed(state.iterations() * fixture.totalUnpacked);
}

BENCHMARK(BM_RawUncompress)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_OpenDataFile)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace
