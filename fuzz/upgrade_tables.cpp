// The upgrade table and the charm table over arbitrary files: byte 0 picks
// the reader, the rest is the file. After the upgrade table the recipe list
// is built for a target and materials from the table's own codes, and the
// chosen materials' lines are built.
// Seeds: fuzz/corpus/upgrade_tables/: both samples' shapes, 33 rows.
#include "pack/PackFile.h"
#include "ui/InterfaceManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    // An exact-size copy so that any read past the image is caught.
    CPackFile file;
    file.m_pData = static_cast<uint8_t*>(std::malloc(size > 1 ? size - 1 : 1));
    if (size > 1)
        std::memcpy(file.m_pData, data + 1, size - 1);
    file.m_nSize = static_cast<int32_t>(size - 1);

    CInterfaceManager& ui = g_InterfaceManager;
    if (data[0] % 2 == 0) {
        CItemUpgradeWindow& w = ui.m_UpgradeWindow;
        w.Reset();
        w.ReadTable(file);
        w.Target().m_Item.nItemCode = data[0] & 0x80 ? 0x10010001 : 0x10001001;
        w.Target().m_Item.nUpgradeLevel = data[0] >> 2;
        for (int i = 0; i < CItemUpgradeWindow::kMaterials; ++i)
            w.Material(i).m_Item.nItemCode =
                w.m_Materials[(data[0] + i) % CItemUpgradeWindow::kRows].materialCode;
        w.Prepare(data[0] & 0x40 ? 250 : 0);
        if (w.m_nLineCount < 0 || w.m_nLineCount > CItemUpgradeWindow::kRows)
            __builtin_trap();
        for (int j = 0; j < CItemUpgradeWindow::kRows; ++j)
            if (strnlen(w.m_RecipeLines[j], CItemUpgradeWindow::kLineSize) >= CItemUpgradeWindow::kLineSize)
                __builtin_trap();
        char lines[2][CItemUpgradeWindow::kLineSize];
        w.BuildLevelLines(lines);
        for (const auto& row : w.m_Materials)
            if (strnlen(row.label, CItemUpgradeWindow::kLabelSize) >= CItemUpgradeWindow::kLabelSize)
                __builtin_trap();
        w.Reset();
    } else {
        ui.m_Charm = CharmBlock{};
        ui.m_Charm.ReadTable(file);
        const int row = ui.m_Charm.FindRow(static_cast<int>(size));
        if (row < -1 || row >= CharmBlock::kRows)
            __builtin_trap();
    }
    return 0;
}
