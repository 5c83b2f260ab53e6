// Window utilities of the interface manager: the remembered login id, the
// equipment-slot hint, the choose-an-item windows 31/32 with the repair cost,
// small requests, the durability warning and the granted item.
#include "ui/InterfaceManager.h"

#include "EngineLibs/OBJ/HorseList.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/FrameTime.h"
#include "app/GameRules.h"
#include "net/ClientSession.h"
#include "platform/DiskPath.h"
#include "platform/GfxSprite.h"
#include "platform/GfxTexture.h"
#include "player/PcManager.h"
#include "ui/InterfaceRequests.h"
#include "ui/RememberedId.h"
#include "ui/windows/ChatManager.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <span>
#include <vector>

namespace {

// Holds small helpers that link window controls, item records and requests. RememberAccountId
// moves the id and its check mark between window 0 and a file. Window 32 has no mode variable:
// SetChooseItemMode shows one control, and CalcRepairCost and SendChooseItemRequest read the mode
// back from which control is visible. The durability level is computed from the worn items, kept
// in m_nDurabilityWarning and then drawn as a blinking picture. DrawWindowExtras runs such steps
// for windows 5 and 6. OnItemGranted unpacks a packed value into an item record before storing it.
bool IsHorseCode(int nItemCode) {
    return std::find(std::begin(kHorseItemCodes), std::end(kHorseItemCodes), nItemCode) !=
           std::end(kHorseItemCodes);
}

bool IsShown(const CInterfaceMenu& w, int nControl) {
    return w.m_Controls[nControl].m_bHidden == 0;
}

} // namespace

// The value 1 writes the file from the login window; other values read it back into the window.
void CInterfaceManager::RememberAccountId(int nWrite) {
    const std::string path = RememberedIdPath(g_App.m_szGameDir);
    MenuControl& check = m_pInterfaceMenu[0].m_Controls[4];
    if (nWrite == 1) {
        RememberedIdFile file = {};
        file.nFlag = check.m_nPressed;
        const char* pszId = m_EditBox[0].GetText();
        // The copy stops one byte short of the field and the record starts zeroed, so the stored
        // id is terminated even at full length.
        std::memcpy(file.szId, pszId, strnlen(pszId, sizeof(file.szId) - 1));
        // The old file stays whole until the new one is.
        plat::ReplaceFileOnDisk(path, std::span(reinterpret_cast<const uint8_t*>(&file), sizeof(file)));
        return;
    }
    std::error_code ec;
    // The folder is made on reading too. The error code is not looked at: if the folder or file is
    // absent, the open below fails and the window stays as it is.
    std::filesystem::create_directory(std::filesystem::path(path).parent_path(), ec);
    std::FILE* fp = std::fopen(path.c_str(), "rb");
    if (fp == nullptr)
        return;
    uint8_t image[sizeof(RememberedIdFile)] = {};
    // The real byte count goes to the parser together with the buffer, so it can tell a short file
    // from a full one.
    const size_t nRead = std::fread(image, 1, sizeof(image), fp);
    std::fclose(fp);
    int32_t nFlag = 0;
    std::string id;
    // The box keeps at most its limit less one byte.
    const size_t nMax = static_cast<size_t>(std::max(m_EditBox[0].m_nLimit - 1, 0));
    if (!ParseRememberedId(image, nRead, nFlag, id, nMax))
        return;
    // Reached only when the parser accepts the data; a refused file leaves the check mark, the
    // text and the focus untouched.
    check.m_nPressed = nFlag != 0 ? 1 : 0;
    m_EditBox[0].SetFocus();
    // With the flag at 0 the focus stays in box 0 and the id is not filled in. Otherwise box 0 is
    // filled and the focus moves on to box 1.
    if (nFlag != 0) {
        m_EditBox[0].SetText(id.c_str());
        m_EditBox[1].SetFocus();
    }
}

// For 0x00350A64 this gives durability 0x64 = 100, upgrade level 0x0A = 10, high nibble 3 and low
// nibble 5. The top eight bits are ignored.
void UnpackItemBytes(uint32_t dwBytes, ItemRecord& item) {
    item.nDurability = static_cast<int32_t>(dwBytes & 0xFF);
    item.nUpgradeLevel = static_cast<int32_t>(dwBytes >> 8 & 0xFF);
    item.nNibbleHigh = static_cast<int32_t>(dwBytes >> 20 & 0x0F);
    item.nNibbleLow = static_cast<int32_t>(dwBytes >> 16 & 0x0F);
}

bool IsItemKind12To15(int nItemCode) {
    // The test is a lower bound only, so a type above 15 would also give true.
    return Player_Manager::GetItemType(static_cast<uint32_t>(nItemCode)) >= 12;
}

void CInterfaceManager::DrawEquipSlotHint() {
    const int code = m_HeldItem.m_Item.nItemCode;
    if (m_bItemHeld != 1 || code == 0 || IsItemKind12To15(code))
        return;
    // An item whose job, level or other requirements are not met gets no hint.
    if (!CItemSlot::IsForOwnJob(code, &m_HeldItem, 0) || !CItemSlot::MeetsLevel(code) ||
        !CItemSlot::MeetsPow(code) || !CItemSlot::MeetsDex(code) || !CItemSlot::MeetsWis(code) ||
        !CItemSlot::MeetsExtraRequirement(code))
        return;
    const uint32_t dwCode = static_cast<uint32_t>(code);
    const int t = Player_Manager::GetItemType(dwCode);
    int control = -1;
    if (t == 3 && Player_Manager::GetItemSubType(dwCode) == 14) {
        return;
    } else if (t == 11) {
        // Two ring slots: the first free one.
        const CEquipGroup& worn = m_Equipment[0];
        // Control 12 belongs to slot 8 and control 13 to slot 9. With both slots taken the hint
        // falls back to 12.
        control = worn.slots[8].m_Item.nItemCode == 0 ? 12 : (worn.slots[9].m_Item.nItemCode == 0 ? 13 : 12);
    } else if (t == 9) {
        const int kind = GetPotionKind(code);
        control = kind == 1 ? 2 : (kind == 2 ? 3 : -1);
    } else {
        const int g = GetItemTypeGroup(t);
        // Groups 0 to 7 map to controls 4 to 11, so group 3 gives control 7. A negative group
        // passes through unchanged and ends in the return below.
        control = g >= 0 && g <= 7 ? g + 4 : g;
    }
    if (control < 0 || control >= CInterfaceMenu::kMaxControls || !m_pSprite || !m_pBackTexture)
        return;
    float w = 31.0f, h = 31.0f;
    if (control == 4 || (control >= 7 && control <= 9))
        w = h = 61.0f;
    else if (control == 5 || control == 6)
        w = 61.0f, h = 92.0f;
    const MenuControl& c = m_pInterfaceMenu[6].m_Controls[control];
    // One texel is stretched, so the scale is also the drawn size: 61 by 92 for controls 5 and 6.
    const plat::GfxRect source{0, 0, 1, 1};
    const plat::GfxVec2 scale{w, h};
    const plat::GfxVec2 pos{c.m_fX, c.m_fY};
    m_pSprite->Draw(m_pBackTexture.get(), &source, &scale, nullptr, 0.0f, &pos, 0xFF00FF00u);
}

void CInterfaceManager::SetChooseItemMode(int nMode) {
    CInterfaceMenu& w = m_pInterfaceMenu[32];
    for (int i = 0; i <= 3; ++i)
        w.m_Controls[i].m_bHidden = 1;
    // A mode outside 1 to 3 leaves the four controls hidden, and then the cost is 0 and no request
    // is sent.
    if (nMode >= 1 && nMode <= 3)
        w.m_Controls[nMode].m_bHidden = 0;
}

int64_t RepairCostOf(int nCostLevel, int nDurability, int nUpgradeLevel, int nRequiredLevel) {
    // Durability and upgrade level are bytes of the record; with them so
    // bounded a term stays below 2^33 * 519 * 250, far inside 64 bits.
    const int64_t wear = static_cast<int64_t>(std::max(10, nCostLevel)) - std::clamp(nDurability, 0, 255);
    // Cost level 40, durability 30, upgrade level 2 and required level 20 give (40 - 30) * (2 * 2
    // + 9) * 20 = 2600. Cost levels below 10 count as 10, and required levels above 250 as 250.
    return wear * (2 * static_cast<int64_t>(std::clamp(nUpgradeLevel, 0, 255)) + 9) *
           std::max(std::min(nRequiredLevel, 250), -250);
}

int ClampRepairTotal(int64_t llTotal) {
    // A negative total becomes 0. The upper limit is applied before the cast, so a large sum
    // cannot turn into a wrong int.
    return llTotal < 0 ? 0 : static_cast<int>(std::min<int64_t>(llTotal, INT_MAX));
}

int CInterfaceManager::CalcRepairCost() {
    const CInterfaceMenu& w = m_pInterfaceMenu[32];
    // The cost of one item; special category 15 costs nothing. The sum of
    // six terms stays in 64 bits and is then clamped to an int.
    const auto cost = [this](int code, int serial) -> int64_t {
        if (code == 0 || CItemSlot::GetSpecialCategory(code) == 15)
            return 0;
        return RepairCostOf(CItemSlot::GetCostLevel(code), GetItemDurability(code, serial),
                            GetItemUpgradeLevel(code, serial), CItemSlot::GetRequiredLevel(code));
    };
    int64_t total = 0;
    if (IsShown(w, 1)) {
        total = cost(m_nWindow32Values[0], m_nWindow32Values[1]);
    } else if (IsShown(w, 2)) {
        for (int slot = 0; slot <= 5; ++slot) {
            const ItemRecord& item = m_Equipment[0].slots[slot].m_Item;
            // Slot 3 is left out when its item has a special grade. DurabilityWarningOver makes
            // the same exception, so change the two together.
            if (slot == 3 && GetSpecialItemGrade(item.nItemCode) != -1)
                continue;
            total += cost(item.nItemCode, item.nSerial);
        }
    }
    return ClampRepairTotal(total);
}

void CInterfaceManager::SendChooseItemRequest() {
    const CInterfaceMenu& w = m_pInterfaceMenu[32];
    Cm337Msg msg = {};
    msg.header.wType = CM_337;
    if (IsShown(w, 1))
        msg.nSerial = m_nWindow32Values[1];
    else if (IsShown(w, 2))
        msg.nSerial = -1;
    else
        return;
    g_Session.m_NetClient.Send(&msg, sizeof(msg));
}

void CInterfaceManager::SendCM_150(const char* pszText, const char* /*pszSecond*/) {
    const char* text = pszText != nullptr ? pszText : "";
    // Just 16 bytes are accepted. Any other length, or a null text, shows message 164 and releases
    // the button so that it can be pressed again.
    if (std::strlen(text) != 16) {
        ShowSystemMessage(164);
        m_pInterfaceMenu[33].m_Controls[1].m_nPressed = 0;
        return;
    }
    Cm150Msg msg = {};
    msg.header.wType = CM_150;
    std::memcpy(msg.szText, text, 16);
    g_Session.m_NetClient.Send(&msg, sizeof(msg));
    m_bWaiting150 = 1;
}

void CInterfaceManager::SendCM_359(uint8_t byChoice) {
    // Only 0 and 1 are sent. Choice 0 skips the state checks, and a character without a state
    // record passes them.
    if (byChoice > 1)
        return;
    if (byChoice == 1) {
        // The own character's first two state flags refuse the request.
        const CharPcState* state = g_Pc.m_MyCharacter.m_pPcState.get();
        if (state != nullptr && state->flags[0] != 0) {
            ShowSystemMessage(174);
            return;
        }
        if (state != nullptr && state->flags[1] != 0) {
            ShowSystemMessage(175);
            return;
        }
    }
    Cm359Msg msg = {};
    msg.header.wType = CM_359;
    msg.byChoice = byChoice;
    g_Session.m_NetClient.Send(&msg, sizeof(msg));
}

int CInterfaceManager::DurabilityWarningOver(int nSlots) const {
    int level = 0;
    // The slot count is capped here, so a caller may pass a larger number without reading past the
    // array.
    for (int slot = 0; slot < std::min(nSlots, CEquipGroup::kSlotCount); ++slot) {
        const ItemRecord& item = m_Equipment[0].slots[slot].m_Item;
        if (item.nItemCode == 0 || (slot == 3 && GetSpecialItemGrade(item.nItemCode) != -1))
            continue;
        const int state = GetItemDurability(item.nItemCode, item.nSerial);
        // Durability 0 or 1 gives level 3, 2 gives 2, 3 gives 1, and the rest 0. The highest level
        // wins: worn items at 3, 50 and 1 give levels 1, 0 and 3, so the result is 3.
        const int slotLevel = state == 0 || state == 1 ? 3 : (state == 2 ? 2 : (state == 3 ? 1 : 0));
        level = std::max(level, slotLevel);
    }
    return level;
}

void CInterfaceManager::UpdateDurabilityWarning() {
    // UpdateEquipmentWarning writes the same field from six slots only, so the later of the two
    // calls decides what is drawn.
    m_nDurabilityWarning = static_cast<uint8_t>(DurabilityWarningOver(CEquipGroup::kSlotCount));
}

void CInterfaceManager::DrawDurabilityWarning() {
    static constexpr uint32_t kPeriods[4] = {0, 500, 300, 100};
    const int level = m_nDurabilityWarning;
    if (level < 1 || level > 3)
        return;
    const uint32_t dwNow = g_dwFrameTime;
    // The unsigned difference stays right when the clock wraps: from 0xFFFFFF00 to 0x00000100 it
    // is 512, which is over 500 and flips the picture at level 1. Higher levels flip sooner.
    if (dwNow - m_dwDurabilityBlink > kPeriods[level]) {
        m_byDurabilityPhase ^= 1;
        m_dwDurabilityBlink = dwNow;
    }
    if (!m_pSprite || !m_pHammerTex)
        return;
    const int row = level - 1;
    // The phase picks the column and the level the row, in cells of 64: phase 1 at level 3 reads
    // from (64, 128) to (128, 192).
    const plat::GfxRect source{m_byDurabilityPhase * 64, row * 64, m_byDurabilityPhase * 64 + 64,
                               row * 64 + 64};
    const MenuControl& c = m_pInterfaceMenu[5].m_Controls[27];
    const plat::GfxVec2 pos{static_cast<float>(static_cast<int>(c.m_fX) - 66),
                            static_cast<float>(static_cast<int>(c.m_fY) - 66)};
    m_pSprite->Draw(m_pHammerTex.get(), &source, nullptr, nullptr, 0.0f, &pos, 0xFFFFFFFFu);
}

void CInterfaceManager::OnItemGranted(int nItemCode, int nSerial, int nPosition, int nPacked) {
    ItemRecord item = {};
    item.nItemCode = nItemCode;
    item.nSerial = nSerial;
    const uint32_t packed = static_cast<uint32_t>(nPacked);
    // For a horse, 0x05001234 gives position 5, and the nibble field takes the whole value. The
    // nPosition argument is used only for other items.
    if (IsHorseCode(nItemCode)) {
        // A horse carries its data in the whole packed value.
        item.nPosition = static_cast<int32_t>(packed >> 24);
        item.nNibbleHigh = nPacked;
    } else {
        item.nPosition = nPosition;
        UnpackItemBytes(packed, item);
    }
    PutInventoryItem(item);
    char line[160];
    std::snprintf(line, sizeof(line), "%s %s", CItemSlot::GetName(nItemCode), GetInterfaceText(1, 48));
    g_ChatManager.AddChatLine(line, CChatManager::kSystem);
}

void CInterfaceManager::DrawWindowExtras(int nWindow) {
    switch (nWindow) {
    case 5:
        // The level is refreshed before it is drawn, so a change of equipment shows in the same
        // frame.
        UpdateDurabilityWarning();
        DrawDurabilityWarning();
        UpdateBoosterTimers();
        TickBoosterTimers(m_fFrameDelta);
        break;
    case 6:
        DrawEquipSlotHint();
        break;
    default:
        break;
    }
}
