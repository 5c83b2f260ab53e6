// Reading the item table "interface\item\Item_Index.dat" of 10,000 records
// (every other line with all 41 columns, Korean names and texts): through
// the pack archive (Open_Item, the member inflated each time) and from the
// member's image in memory. Target: BM_OpenItem under 50 ms.
#include "pack/FileManager.h"
#include "pack/PackArchive.h"
#include "pack/PackFile.h"
#include "platform/TextEncoding.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ItemIndexRecord.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr int kRecords = 10000;

std::string ItemTable() {
    const std::string name = plat::Cp949FromUtf8("단단한 강철 양손검");
    const std::string text =
        plat::Cp949FromUtf8("대장장이가 오랜 시간 두드려 만든 튼튼한 검이다. 무겁지만 강하다.");
    std::string out = "// generated item table\r\n" + std::to_string(kRecords) + "\r\n";
    for (int i = 0; i < kRecords; ++i) {
        out += name + " " + std::to_string(i) + "\t" + std::to_string(0x10000000 + i);
        const int columns = i % 2 == 0 ? 23 : 38;
        for (int column = 3; column <= columns; ++column)
            out += "\t" + std::to_string((i * 31 + column * 7) % 1000 - (column == 5 ? 1000 : 0));
        if (columns == 38)
            out += "\t0\t" + plat::Cp949FromUtf8("전설") + "\t" + text;
        out += "\r\n";
        if (i % 1000 == 0)
            out += "// group " + std::to_string(i / 1000) + "\r\n";
    }
    return out;
}

struct Fixture {
    std::string dir;
    std::string table = ItemTable();

    Fixture() {
        char tmpl[] = "/tmp/verholt-bench-items-XXXXXX";
        dir = ::mkdtemp(tmpl);
        const std::string archivePath = dir + "/main.cvf";
        {
            CPackArchive archive;
            archive.Create(archivePath.c_str());
            archive.Open(archivePath.c_str());
            for (const char* folder : {"interface", "item"}) {
                archive.MakeDir(folder);
                archive.ChangeDir(folder);
            }
            archive.AddData("Item_Index.dat", table.data(), static_cast<int>(table.size()));
        }
        g_FileManager.OpenMainArchive(archivePath.c_str());
        g_FileManager.OpenFolderArchives(archivePath.c_str());
    }
    ~Fixture() {
        g_FileManager.CloseAll();
        std::filesystem::remove_all(dir);
    }
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void BM_OpenItem(benchmark::State& state) {
    Shared();
    for (auto _ : state) {
        const bool ok = g_InterfaceManager.Open_Item("");
        benchmark::DoNotOptimize(ok);
        if (!ok || g_InterfaceManager.m_nItemIndexCount != kRecords)
            state.SkipWithError("the table did not read");
    }
    state.counters["records"] = kRecords;
}
BENCHMARK(BM_OpenItem)->Unit(benchmark::kMillisecond);

void BM_ReadItemIndex(benchmark::State& state) {
    const std::string& table = Shared().table;
    CPackFile file;
    file.m_pData = static_cast<uint8_t*>(std::malloc(table.size()));
    std::memcpy(file.m_pData, table.data(), table.size());
    file.m_nSize = static_cast<int32_t>(table.size());
    for (auto _ : state) {
        file.m_nReadPos = 0;
        benchmark::DoNotOptimize(g_InterfaceManager.ReadItemIndex(file));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(table.size()));
}
BENCHMARK(BM_ReadItemIndex)->Unit(benchmark::kMillisecond);

} // namespace
