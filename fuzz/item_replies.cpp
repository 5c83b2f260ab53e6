// Fuzzes the item replies on filled containers with an item held: the
// input is a series of replies, each a kind byte (SM_285, SM_380, SM_404,
// SM_283; SM_385 from 0xF0 on; SM_271, SM_413, SM_426 and SM_288 for
// 0xE0..0xEF, four kind bytes each) followed by its message body; before
// each series the containers are filled again and an item is picked up. A
// held item's source position, state and target slot come from the input too.
// Kind bytes 0xD0..0xD7 are the private-shop reply SM_PRIVATESHOP (a 64-byte
// body), 0xD8..0xDF SM__PRIVATESHOPCONNECT (608 bytes); the own id and a
// table player own the shops (shops-*).
// Seeds: fuzz/corpus/item_replies/: a drop undone, a return, a swap onto a
// filled cell, an equip with a previous item returned, an item leaving, a
// trade, warehouse moves, upgrade results and item results.
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ChatManager.h"

#include <cstdint>
#include <cstring>

namespace {

int32_t IntAt(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

ItemRecord Item(int32_t code, int32_t serial, int32_t position) {
    ItemRecord r = {};
    r.nItemCode = code;
    r.nSerial = serial;
    r.nPosition = position;
    r.nDurability = 30;
    return r;
}

void Fill(CInterfaceManager& ui) {
    ui.ClearItemContainers();
    ui.ClearTradeGrids();
    ui.m_BoosterSlots = {};
    ui.m_BoosterState[0] = ui.m_BoosterState[1] = {};
    ui.m_nBoosterCounter[0] = ui.m_nBoosterCounter[1] = 0;
    ui.m_ServiceGrid = {};
    ui.m_PrivateShop = {};
    g_ChatManager.ClearOverheads();
    const int32_t codes[] = {0x10001001, 0x10009D01, 0x10009F23, 0x10009D0A, 0x100D9F2D, 0x1000D001};
    for (int p = 0; p < 144; p += 5)
        ui.PutInventoryItem(Item(codes[p % 6], 1000 + p, p));
    for (int p = 0; p < 384; p += 7)
        ui.PutWarehouseItem(Item(codes[p % 6], 2000 + p, 0), p);
    for (int s = 0; s < 10; s += 2)
        ui.SetEquipItem(Item(codes[s % 6], 3000 + s, 0), s);
    ui.SetEquipItem2(Item(0x10001002, 3100, 0), 7);
    ui.SetEquipItem3(Item(0x10001003, 3200, 0), 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CInterfaceManager& ui = g_InterfaceManager;
    Fill(ui);
    // The own character's id and a trade partner in the player table.
    g_Pc.m_MyEntry.nUnique = 7;
    g_Pc.m_PcTable[3].nUnique = 8;
    if (size < 6)
        return 0;
    // The pick-up: position, state and target slot from the input.
    const int from = IntAt(data) & 0xFF;
    if (from < 144) {
        CInventoryPage& page = ui.m_Inventory[from / 48];
        ui.m_HeldItem = page.slots[from % 48];
        page.cells[from % 48] = {};
    }
    ui.m_bItemHeld = 1;
    ui.m_nHeldFromPosition = static_cast<int8_t>(data[1]) * 3;
    ui.m_HeldItem.m_nState = data[2] % 4;
    ui.m_HeldItem.m_nTargetSlot = static_cast<int8_t>(data[3]);
    size_t at = 4;
    while (at + 1 <= size) {
        // Kind bytes from 0xF0 on are the booster reply, 0xE0..0xEF the
        // trade, warehouse, upgrade and item results; below, the others.
        const uint8_t raw = data[at++];
        if (raw >= 0xD0 && raw < 0xE0) {
            const bool connect = raw >= 0xD8;
            uint8_t shop[616] = {};
            const size_t room = connect ? 608 : 64;
            const size_t n = size - at < room ? size - at : room;
            std::memcpy(shop + 8, data + at, n);
            at += n;
            shop[0] = connect ? 437 & 0xFF : 436 & 0xFF;
            shop[1] = 1;
            if (connect)
                ui.OnSM__PRIVATESHOPCONNECT(shop);
            else
                ui.OnSM_PRIVATESHOP(shop);
            continue;
        }
        const uint8_t kind = raw >= 0xF0 ? 4 : raw >= 0xE0 ? 5 + (raw - 0xE0) / 4 : raw % 4;
        uint8_t body[32] = {};
        const size_t room = kind >= 5 ? 24 : 20;
        const size_t n = size - at < room ? size - at : room;
        std::memcpy(body + 8, data + at, n);
        at += n;
        switch (kind) {
        case 5:
            ui.OnSM_271(body[8], IntAt(body + 12), body + 16, body[28]);
            break;
        case 6:
            ui.OnSM_413(body);
            break;
        case 7:
            ui.OnSM_426(body + 8);
            break;
        case 8:
            ui.OnSM_288(body[16], IntAt(body + 8), IntAt(body + 12), IntAt(body + 20), body[24],
                        IntAt(body + 24));
            break;
        case 0:
            ui.OnSM_285(IntAt(body + 8), IntAt(body + 12));
            break;
        case 1:
            ui.OnSM_380(body[8]);
            break;
        case 2:
            ui.OnSM_404(IntAt(body + 8), IntAt(body + 12), IntAt(body + 16));
            break;
        case 3:
            ui.EquipHeldItem(IntAt(body + 12), IntAt(body + 16), IntAt(body + 20), body[24]);
            break;
        default:
            ui.OnSM_385(body[8], body[9], body[10], body[11]);
            break;
        }
    }
    // One sign an owner at most; the shop texts end within their buffers.
    for (int i = 0; i < g_ChatManager.SignCount(); ++i)
        if (g_ChatManager.FindShopSign(g_ChatManager.Sign(i).nOwner) != i)
            __builtin_trap();
    if (strnlen(ui.m_PrivateShop.m_ShopTitle, sizeof(ui.m_PrivateShop.m_ShopTitle)) >= 27 ||
        strnlen(ui.m_PrivateShop.m_ShopMessage, sizeof(ui.m_PrivateShop.m_ShopMessage)) >= 29)
        __builtin_trap();
    // The booster counters never go below 0 nor above a full booster.
    for (int slot = 0; slot < 2; ++slot)
        if (ui.m_nBoosterCounter[slot] < 0 || ui.m_nBoosterCounter[slot] > 1000000)
            __builtin_trap();
    // Every occupied cell names a slot of its own grid.
    const auto checkCells = [](const auto& grid) {
        for (const GridCell& cell : grid.cells)
            if (cell.occupied == 1 && (cell.ownerSlot < 0 || cell.ownerSlot >= grid.kSlotCount))
                __builtin_trap();
    };
    for (const CInventoryPage& page : ui.m_Inventory)
        checkCells(page);
    for (const CWarehousePage& page : ui.m_Warehouse)
        checkCells(page);
    checkCells(ui.m_TradeOwn);
    checkCells(ui.m_TradePartner);
    // The trade partner goes with the trade window.
    for (int w = 0; w < CInterfaceManager::kWindowCount; ++w)
        if (ui.IsWindowShown(w))
            ui.CloseWindow(w);
    if (ui.m_nTradePartner != -1)
        __builtin_trap();
    return 0;
}
