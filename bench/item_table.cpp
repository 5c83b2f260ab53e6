// Reading the item table "interface\item\Item_Index.dat" of 10,000 records
// (every other line with all 41 columns, Korean names and texts): through
// the pack archive (Open_Item, the member inflated each time) and from the
// member's image in memory. Target: BM_OpenItem under 50 ms.
// BM_InventoryFrame: the per-frame item work of the inventory window on that
// table (the slot background and the item of 48 inventory, 10 equipment and
// 2 booster slots, null device), with the code lookup index (1) and without
// it (0). Target: under 0.2 ms a frame.
#include "app/D3DApplication.h"
#include "pack/FileManager.h"
#include "pack/PackArchive.h"
#include "pack/PackFile.h"
#include "platform/NullDevice.h"
#include "platform/TextEncoding.h"
#include "ui/InterfaceManager.h"
#include "ui/ItemCodeLookup.h"
#include "ui/windows/ItemIndexRecord.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRecords = 10000;

// Each record starts with its name and code, columns 1 and 2. Even records go on to column 23; odd
// ones go on to 38 and then add three more, which makes 41.
std::string ItemTable() {
    const std::string name = plat::Cp949FromUtf8("단단한 강철 양손검");
    const std::string text =
        plat::Cp949FromUtf8("대장장이가 오랜 시간 두드려 만든 튼튼한 검이다. 무겁지만 강하다.");
    std::string out = "// generated item table\r\n" + std::to_string(kRecords) + "\r\n";
    for (int i = 0; i < kRecords; ++i) {
        out += name + " " + std::to_string(i) + "\t" + std::to_string(0x10000000 + i);
        const int columns = i % 2 == 0 ? 23 : 38;
        // Values lie from 0 to 999, except column 5, which is shifted down to -1000 to -1 so that
        // negative numbers are parsed too. Record 1 has 52 in column 3 and -934 in column 5.
        for (int column = 3; column <= columns; ++column)
            out += "\t" + std::to_string((i * 31 + column * 7) % 1000 - (column == 5 ? 1000 : 0));
        if (columns == 38)
            out += "\t0\t" + plat::Cp949FromUtf8("전설") + "\t" + text;
        out += "\r\n";
        // Adds a comment line after records 0, 1000, up to 9000. These ten lines are not part of
        // the count written at the top.
        if (i % 1000 == 0)
            out += "// group " + std::to_string(i / 1000) + "\r\n";
    }
    return out;
}

// Packs the generated table into an archive on disk and keeps the text as well, so both ways of
// reading work on the same bytes.
struct Fixture {
    std::string dir;
    std::string table = ItemTable();

    Fixture() {
        char tmpl[] = "/tmp/verholt-bench-items-XXXXXX";
        dir = ::mkdtemp(tmpl);
        const std::string archivePath = dir + "/main.cvf";
        {
            // The inner block destroys the archive object before the file manager opens the same
            // file.
            CPackArchive archive;
            archive.Create(archivePath.c_str());
            archive.Open(archivePath.c_str());
            // Each folder is entered right after it is made, so the second lands inside the first
            // and the member ends up under interface\item.
            for (const char* folder : {"interface", "item"}) {
                archive.MakeDir(folder);
                archive.ChangeDir(folder);
            }
            archive.AddData("Item_Index.dat", table.data(), static_cast<int>(table.size()));
        }
        g_FileManager.OpenMainArchive(archivePath.c_str());
        g_FileManager.OpenFolderArchives(archivePath.c_str());
    }
    // The archives are closed before their folder is deleted.
    ~Fixture() {
        g_FileManager.CloseAll();
        std::filesystem::remove_all(dir);
    }
};

// Built on the first call and kept until the program exits. The library may call a benchmark
// function several times to settle the iteration count, and this spares it a new archive each
// time.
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
        // Rewinds the file; without this, the next pass would start where the last one stopped
        // reading.
        file.m_nReadPos = 0;
        benchmark::DoNotOptimize(g_InterfaceManager.ReadItemIndex(file));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(table.size()));
}
BENCHMARK(BM_ReadItemIndex)->Unit(benchmark::kMillisecond);

void BM_InventoryFrame(benchmark::State& state) {
    Shared();
    CInterfaceManager& ui = g_InterfaceManager;
    if (!ui.Open_Item("")) {
        state.SkipWithError("the table did not read");
        return;
    }
    plat::NullDevice::KeepCallLogs(false);
    plat::NullDevice device(plat::GfxCreateParams{800, 600});
    // The device is a local object, so the old pointer is put back before returning; otherwise the
    // global would point at a dead device.
    plat::GfxDevice* const pSaved = g_pDevice;
    g_pDevice = &device;
    ui.m_pSprite = device.CreateSprite();
    for (auto& t : ui.m_pInvenTex)
        t = device.CreateTexture(32, 32, plat::GfxFormat::A8R8G8B8);
    // Items from the far end of the table: the longest walks.
    std::vector<CItemSlot*> slots;
    for (CItemSlot& slot : ui.m_Inventory[0].slots)
        slots.push_back(&slot);
    for (CItemSlot& slot : ui.m_Equipment[0].slots)
        slots.push_back(&slot);
    for (CItemSlot& slot : ui.m_BoosterSlots.slots)
        slots.push_back(&slot);
    for (size_t i = 0; i < slots.size(); ++i) {
        // Slot i asks for record 9999 - 7i: slot 0 gets 9999, slot 1 gets 9992, slot 59 gets 9586.
        // No two slots share a code.
        slots[i]->m_Item = {
            0x10000000 + kRecords - 1 - static_cast<int>(i) * 7, static_cast<int>(i) + 1, 0, 40, 0, 0, 0};
        slots[i]->m_nX = static_cast<int>(i % 8) * 28;
        slots[i]->m_nY = static_cast<int>(i / 8) * 28;
    }
    ui.m_Status.nLevel = 500;
    // The switch is static and outlasts this run, so it is turned on again after the loop for
    // whatever runs next.
    ItemCodeLookup::SetEnabled(state.range(0) != 0);
    const auto frame = [&] {
        device.BeginScene();
        for (CItemSlot* slot : slots) {
            // The result is dropped, as only the cost of the call matters here.
            slot->GetSlotColor(0);
            slot->DrawHeld(1.0f, 0, 0);
        }
        device.EndScene();
    };
    frame(); // the icons are looked for once
    for (auto _ : state)
        frame();
    ItemCodeLookup::SetEnabled(true);
    // The slots are global, so they are emptied before the item table their codes refer to is
    // released.
    for (CItemSlot* slot : slots)
        *slot = {};
    ui.m_pSprite.reset();
    for (auto& t : ui.m_pInvenTex)
        t.reset();
    ui.ReleaseItemTable();
    g_pDevice = pSaved;
    state.counters["slots"] = static_cast<double>(slots.size());
}
BENCHMARK(BM_InventoryFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
