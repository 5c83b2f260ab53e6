// The private-shop replies: the own shop's set-up, opening and closing, the
// signs of other players' shops and the view of a visited shop.
#include "EngineLibs/OBJ/CharPcState.h"
#include "EngineLibs/OBJ/Character.h"
#include "app/DebugConsole.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ChatManager.h"

#include <cstddef>
#include <cstring>

namespace {

#pragma pack(push, 1)
// Turns the two private-shop messages into window, text, sign and money changes. Each handler
// copies the raw bytes into a packed struct and branches on byCommand, while dwOwner tells the own
// shop from another player's. OnSM_PRIVATESHOP follows the own shop through set-up, opening and
// closing and keeps the signs of other shops; OnSM__PRIVATESHOPCONNECT fills and updates the
// visited shop. Both share m_PrivateShop and window 37, which is the owner's set-up or a visitor's
// view depending on m_bShopSetUp and its controls 3 and 4.
struct PrivateShopReply { // SM_PRIVATESHOP, 436
    uint8_t header[8];
    uint8_t byCommand;
    char szTitle[27];
    char szMessage[28];
    uint32_t dwOwner;
    uint8_t bySignKind;
    uint8_t reserved[3];
};
// Cells, prices and packed items are parallel arrays: entry i of each describes the same item. An
// item's serial is the first 4 of its 12 packed bytes, and serial 0 marks an entry without an
// item.
struct PrivateShopConnectReply { // SM__PRIVATESHOPCONNECT, 437
    static constexpr int kEntries = 30;
    static constexpr int kPackedSize = 12;
    uint8_t header[8];
    uint8_t byCommand;
    uint8_t reserved[3];
    uint32_t dwCells[kEntries];
    uint32_t dwPrices[kEntries];
    uint8_t packed[kEntries][kPackedSize]; // serial, code, attribute bytes
    uint32_t dwOwner;
};
#pragma pack(pop)
// The layout must match the message byte for byte: 8 + 1 + 27 + 28 puts dwOwner at 64, and 4 + 1 +
// 3 more bytes make 72.
static_assert(sizeof(PrivateShopReply) == 72 && offsetof(PrivateShopReply, dwOwner) == 64);
// Here 12 bytes of head and two arrays of 120 put packed at 252; its 360 bytes put dwOwner at 612.
static_assert(sizeof(PrivateShopConnectReply) == 616 && offsetof(PrivateShopConnectReply, packed) == 252 &&
              offsetof(PrivateShopConnectReply, dwOwner) == 612);

constexpr int kOwnShopWindow = 37;
constexpr int kShopTradeWindow = 38;
constexpr int kOpenShopWindow = 39;
constexpr int kInventoryWindow = 6;
// Trade, NPC shop, warehouse and charm-making windows, closed whenever window 37 opens for a
// set-up or a visit.
constexpr int kClosedWithShop[] = {10, 9, 21, 35, 36};

// A text field of nField bytes into a buffer of nSize: read up to its
// field, terminated, cut at a character boundary.
template <size_t N> void CopyShopText(char (&out)[N], const char* pField, size_t nField) {
    std::memset(out, 0, N);
    const size_t length = strnlen(pField, nField);
    size_t i = 0;
    while (i < length && i < N - 1) {
        const unsigned char c = static_cast<unsigned char>(pField[i]);
        // A byte from 0x81 to 0xFE leads a two-byte character, so both bytes are taken together;
        // as the last byte of the text it counts alone.
        const size_t step = c >= 0x81 && c <= 0xFE && i + 1 < length ? 2 : 1;
        // With a 27-byte buffer and 25 bytes taken, a two-byte character would need 27 of the 26
        // usable, so the copy stops at 25.
        if (i + step > N - 1)
            break;
        i += step;
    }
    std::memcpy(out, pField, i);
}

// Ids are signed in the player table; 0xFFFFFFFF from the message becomes -1.
int32_t OwnerId(uint32_t dwOwner) {
    return static_cast<int32_t>(dwOwner);
}

bool IsOwnOwner(uint32_t dwOwner) {
    return OwnerId(dwOwner) == g_Pc.m_MyEntry.nUnique;
}

} // namespace

// Brings window 37 back to the owner's form: empties its edit boxes and shows controls 3 and 4
// again, which a visit hides.
void CInterfaceManager::ResetPrivateShopState() {
    m_bShopEditPristine = 1;
    m_bShopOpenFlag = 0;
    for (int box : {2, 3, 7, 8})
        m_EditBox[box].ClearText();
    for (int control : {3, 4}) {
        if (MenuControl* c = m_pInterfaceMenu[kOwnShopWindow].Control(control))
            c->m_bHidden = 0;
    }
}

void CInterfaceManager::SetPrivateShopVisitorView() {
    // Window 37 shows another player's shop: its clicks are a visitor's.
    m_PrivateShop.m_bShopSetUp = 0;
    m_bShopOpenFlag = 0;
    m_bShopEditPristine = 1;
    for (int control : {3, 4}) {
        if (MenuControl* c = m_pInterfaceMenu[kOwnShopWindow].Control(control))
            c->m_bHidden = 1;
    }
}

// pMsg must hold at least the 72 bytes of the struct, since the copy does not check a length.
void CInterfaceManager::OnSM_PRIVATESHOP(const uint8_t* pMsg) {
    PrivateShopReply r;
    std::memcpy(&r, pMsg, sizeof(r));
    PrivateShopBlock& shop = m_PrivateShop;
    switch (r.byCommand) {
    case 0: // the own shop's set-up is granted
        m_bShopWindowSet = 1;
        shop.m_bShopSetUp = 1;
        OpenWindow(kOwnShopWindow);
        ResetPrivateShopState();
        for (int window : kClosedWithShop)
            CloseWindow(window);
        break;
    case 1: { // the own shop is open for business
        CloseWindow(kOwnShopWindow);
        OpenWindow(kOpenShopWindow);
        CloseWindow(kInventoryWindow);
        CopyShopText(shop.m_ShopTitle, r.szTitle, sizeof(r.szTitle));
        CopyShopText(shop.m_ShopMessage, r.szMessage, sizeof(r.szMessage));
        // Copied from the stored texts, not from the message, so the window shows them exactly as
        // they were cut.
        CopyShopText(m_szShopTexts[0], shop.m_ShopTitle, sizeof(shop.m_ShopTitle));
        CopyShopText(m_szShopTexts[1], shop.m_ShopMessage, sizeof(shop.m_ShopMessage));
        for (int box : {7, 8})
            m_EditBox[box].ClearText();
        const int own = g_Pc.m_MyEntry.nUnique;
        // One sign per owner: a repeated reply adds no second one, and the existing sign keeps its
        // text.
        if (g_ChatManager.FindShopSign(own) < 0)
            g_ChatManager.AddShopSign(own, shop.m_ShopTitle, shop.m_ShopMessage, r.bySignKind);
        break;
    }
    case 2: // a shop went back to its set-up
        m_bShopWindowSet = 1;
        // The windows change only for the own shop, but the sign below goes whoever the owner is.
        if (IsOwnOwner(r.dwOwner)) {
            shop.m_bShopSetUp = 1;
            CloseWindow(kOpenShopWindow);
            OpenWindow(kOwnShopWindow);
            ResetPrivateShopState();
            OpenWindow(kInventoryWindow);
        }
        g_ChatManager.RemoveShopSign(OwnerId(r.dwOwner), 1);
        break;
    case 3: // a shop closed
        if (IsOwnOwner(r.dwOwner)) {
            for (int window : {kOwnShopWindow, kOpenShopWindow, kShopTradeWindow})
                CloseWindow(window);
            ClearPrivateShop();
        }
        m_bInventoryUnlocked = 1;
        g_ChatManager.RemoveShopSign(OwnerId(r.dwOwner), 1);
        break;
    case 4: { // another player's shop is open
        const int index = g_Pc.FindPcIndex(OwnerId(r.dwOwner));
        if (index < 0 || index >= CPcManager::kMaxPcs)
            break;
        const PcTableEntry& entry = g_Pc.m_PcTable[index];
        const CharPcState* state = g_Pc.m_PcCharacter[index].m_pPcState.get();
        // A mismatch with the character's shop mode is only logged; the sign is still added. The
        // name is printed with a length limit because it may fill its field without a terminator.
        if (state == nullptr || state->byShopMode == 0)
            g_DebugConsole.Log("\n SendMsg : SM_PRIVATESHOP, User(%.*s) Down false!",
                               static_cast<int>(strnlen(entry.szName, sizeof(entry.szName))), entry.szName);
        if (g_ChatManager.FindShopSign(entry.nUnique) < 0) {
            char title[sizeof(r.szTitle)];
            // One byte more than the field, so a message that uses all 28 bytes is kept whole.
            char message[sizeof(r.szMessage) + 1];
            CopyShopText(title, r.szTitle, sizeof(r.szTitle));
            CopyShopText(message, r.szMessage, sizeof(r.szMessage));
            g_ChatManager.AddShopSign(entry.nUnique, title, message, r.bySignKind);
        }
        break;
    }
    default:
        break;
    }
}

void CInterfaceManager::OnSM__PRIVATESHOPCONNECT(const uint8_t* pMsg) {
    PrivateShopConnectReply r;
    std::memcpy(&r, pMsg, sizeof(r));
    PrivateShopBlock& shop = m_PrivateShop;
    switch (r.byCommand) {
    case 0: { // the contents of a visited shop
        m_bShopWindowSet = 1;
        // Runs before the items are placed, because the second loop reads its target cells from
        // m_ShopSaleCells. All 30 entries are written, so empty ones overwrite the serials of an
        // earlier visit.
        for (int i = 0; i < PrivateShopConnectReply::kEntries; ++i) {
            shop.m_ShopSaleCells[i] = static_cast<int32_t>(r.dwCells[i]);
            shop.m_ShopPrices[i] = static_cast<int32_t>(r.dwPrices[i]);
            int32_t serial;
            std::memcpy(&serial, r.packed[i], sizeof(serial));
            shop.m_ShopSaleList[i].m_Item.nSerial = serial;
        }
        m_nVisitedShopOwner = r.dwOwner;
        // The visited shop's texts come from its sign.
        const int sign = g_ChatManager.FindShopSign(OwnerId(m_nVisitedShopOwner));
        if (sign >= 0) {
            const ShopSign& s = g_ChatManager.Sign(sign);
            CopyShopText(shop.m_ShopTitle, s.szTitle, sizeof(s.szTitle));
            CopyShopText(shop.m_ShopMessage, s.szMessage, sizeof(s.szMessage));
        }
        for (int i = 0; i < PrivateShopConnectReply::kEntries; ++i) {
            int32_t serial;
            std::memcpy(&serial, r.packed[i], sizeof(serial));
            if (serial != 0)
                PutPrivateShopPackedItem(r.packed[i], shop.m_ShopSaleCells[i]);
        }
        OpenWindow(kOwnShopWindow);
        OpenWindow(kInventoryWindow);
        for (int window : kClosedWithShop)
            CloseWindow(window);
        // Window 37 shows the title and message lines of its texts.
        CopyShopText(m_szShopTexts[0], shop.m_ShopTitle, sizeof(shop.m_ShopTitle));
        CopyShopText(m_szShopTexts[1], shop.m_ShopMessage, sizeof(shop.m_ShopMessage));
        // Makes window 37 a visitor's view, undoing what an own set-up may have left in its flags
        // and controls.
        SetPrivateShopVisitorView();
        m_bShopViewDone = 0;
        break;
    }
    case 1:
    case 2: { // an item of the visited shop was sold
        int32_t serial;
        std::memcpy(&serial, r.packed[0], sizeof(serial));
        // The own shop's sale brings its price; the own purchase costs it.
        if (IsOwnOwner(r.dwOwner)) {
            // The price is looked up before the item is removed below. The cast restores large
            // prices: 3000000000 is stored as -1294967296 and would otherwise be taken away
            // instead of added.
            ChangeOwnMoney(static_cast<uint32_t>(GetShopPriceBySerial(serial)));
        } else if (serial != 0 && serial == m_nShopPaySerial) {
            // Widened to 64 bits before the sign changes; negating an unsigned 5000 would give
            // 4294962296. Clearing the serial afterwards keeps a repeated reply from charging
            // twice.
            ChangeOwnMoney(-int64_t{static_cast<uint32_t>(m_nShopPayPrice)});
            m_nShopPaySerial = 0;
        }
        RemovePrivateShopItemBySerial(serial);
        break;
    }
    case 3: // the visited shop closed
        CloseWindow(kOwnShopWindow);
        ClearPrivateShop();
        CloseWindow(kShopTradeWindow);
        m_bShopViewDone = 1;
        // The own sign is left alone here; OnSM_PRIVATESHOP removes it when the shop closes or
        // returns to its set-up.
        if (!IsOwnOwner(r.dwOwner))
            g_ChatManager.RemoveShopSign(OwnerId(r.dwOwner), 1);
        break;
    default:
        break;
    }
    // Reached by every command, unknown ones included.
    g_DebugConsole.Log("\n SM__PRIVATESHOPCONNECT : cmd : %d", r.byCommand);
}
