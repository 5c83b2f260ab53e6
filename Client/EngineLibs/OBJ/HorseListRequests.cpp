// The requests of the horse window: the horse actions, naming, sending a
// horse away and the horse items.
#include "EngineLibs/OBJ/HorseList.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "net/ClientSession.h"
#include "net/DbcsText.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/SkillManager.h"

#include <cstring>

namespace {

constexpr uint16_t kHorseActionRequest = 369;
constexpr uint16_t kHorseSkillRequest = 376;
constexpr uint16_t kHorseNameRequest = 427;
constexpr uint16_t kHorseDismissRequest = 429;
constexpr uint16_t kHorseItemUseRequest = 319;
constexpr uint16_t kHorseItemEquipRequest = 338;
constexpr int kHorseWhistleItem = 0x10009D0A;
constexpr int kHorseNameWindow = 30;

// Copies the value byte by byte because fields sit at arbitrary offsets in a byte buffer; the
// caller must leave four bytes free at p.
void PutHorseInt(uint8_t* p, int32_t v) {
    std::memcpy(p, &v, sizeof(v));
}

// The skill that ends the own character's riding pose before a horse
// action: by the state byte and the model; 0 none.
int HorseActionSkill() {
    // State 8 gives 54 for every model. In state 1 the model decides, and models 3 and 4 also need
    // job 33 or 34, so model 3 with job 34 gives 411 and with another job 0.
    const PcTableEntry& me = g_Pc.m_MyEntry;
    if (me.byState == 8)
        return 54;
    if (me.byState != 1)
        return 0;
    switch (me.nIndex) {
    case 0:
    case 1:
        return 52;
    case 3:
    case 4:
        return me.nJob == 33 ? 353 : me.nJob == 34 ? 411 : 0;
    default:
        return 0;
    }
}

// Code and serial must match in the same slot, since the equip request sends only the serial and
// the code is checked nowhere else on this path.
bool InventoryHoldsHorseItem(int nItemCode, int nSerial) {
    for (const CInventoryPage& page : g_InterfaceManager.m_Inventory)
        for (const CItemSlot& slot : page.slots)
            if (slot.m_Item.nItemCode == nItemCode && slot.m_Item.nSerial == nSerial)
                return true;
    return false;
}

} // namespace

// Sends the action only when its kind fits the current ride state: 0 needs state 0 or 1, 1 needs 4
// or 5, 2 needs 2 or 3. The results -2 and -1 of GetRideState fit no kind, so nothing is sent
// then. Refusals are silent.
void CHorseList::RequestHorseAction(int nKind, int nIndex) {
    const uint8_t mode = g_Pc.m_MyEntry.byState;
    if (mode == 24 || mode == 25 || nIndex < 0 || nIndex >= kEntryCount)
        return;
    const int ride = GetRideState();
    const bool bAllowed = (nKind == 0 && (ride == 0 || ride == 1)) ||
                          (nKind == 1 && (ride == 4 || ride == 5)) ||
                          (nKind == 2 && (ride == 2 || ride == 3));
    if (!bAllowed)
        return;
    // The ride state above may come from another entry, so the chosen one is checked by itself: it
    // must be occupied and already filled from the server.
    const HorseInfo& h = m_Horse[nIndex];
    if (h.state == 255 || h.loaded != 1)
        return;
    // Kinds 1 and 2 first send a request to end the current pose, so that it goes out ahead of the
    // action request. At most one is sent: the state flags are tried in order, and the skill is
    // the fallback.
    if (nKind == 1 || nKind == 2) {
        const CCharacter& me = g_Pc.m_MyCharacter;
        if (me.HasStateFlag(1)) {
            g_Session.SendModeChange(5);
        } else if (me.HasStateFlag(5)) {
            g_Session.SendModeChange(1);
        } else if (me.HasStateFlag(6)) {
            g_Session.SendModeChange(15);
        } else if (const int skill = HorseActionSkill(); skill != 0) {
            uint8_t msg[24] = {};
            msg[9] = g_SkillManager.IsActiveSkill(skill) ? 1 : 0;
            PutHorseInt(msg + 12, skill);
            PutHorseInt(msg + 16, -1);
            // Skill 54 carries the own unique id here; the other skills carry -1, as the field
            // before it does for all of them.
            PutHorseInt(msg + 20, skill == 54 ? g_Pc.GetMyUniqueId() : -1);
            g_Session.SendRequest(kHorseSkillRequest, msg, sizeof(msg));
        }
    }
    uint8_t msg[24] = {};
    msg[8] = static_cast<uint8_t>(nKind);
    std::memcpy(msg + 9, h.name, sizeof(h.name)); // terminated within its 12 bytes
    g_Session.SendRequest(kHorseActionRequest, msg, sizeof(msg));
}

// Kinds 0 and 1 send the typed name, kind 2 the name the current entry already has, so pszName may
// be null for kind 2. Each refusal shows a message and returns early, which leaves the window
// open; every other path closes it, even when nothing was sent.
void CHorseList::RequestSetName(const char* pszName, int nKind) {
    const int ride = GetRideState();
    char name[13] = {};
    bool bName = false;
    if (nKind == 0 || nKind == 1) {
        if (ride == 2 || ride == 3) {
            g_InterfaceManager.ShowSystemMessage(140);
            return;
        }
        const int n = pszName != nullptr ? static_cast<int>(std::strlen(pszName)) : 0;
        if (n == 0) {
            g_InterfaceManager.ShowSystemMessage(107);
            return;
        }
        int start = 0;
        int length = 0;
        // A first word longer than the message holds is refused as well.
        if (!DbcsFirstToken(pszName, n, kNameSeparators, &start, &length) || start != 0 || length > 11 ||
            !g_Session.FilterWords(pszName, 1, nullptr, 0)) {
            g_InterfaceManager.ShowSystemMessage(143);
            return;
        }
        // At most 11 bytes go into the zeroed buffer, so the 12 bytes sent always end in a NUL: an
        // 11-byte name fills message bytes 8..18 and byte 19 stays zero.
        std::memcpy(name, pszName, static_cast<size_t>(length));
        bName = true;
    } else if (nKind == 2) {
        if (g_Pc.m_MyCharacter.m_LinkInfo.link != 1) {
            g_InterfaceManager.ShowSystemMessage(214);
            return;
        }
        if (const HorseInfo* h = Current()) {
            std::memcpy(name, h->name, sizeof(h->name));
            bName = true;
        }
    }
    // A pending reply holds back all kinds, but only kinds 0 and 1 set the flag, so a kind 2
    // request never blocks a later one.
    if (bName && g_InterfaceManager.m_bWaitingReply == 0) {
        uint8_t msg[24] = {};
        std::memcpy(msg + 8, name, 12);
        msg[20] = static_cast<uint8_t>(nKind);
        g_Session.SendRequest(kHorseNameRequest, msg, sizeof(msg));
        if (nKind != 2)
            g_InterfaceManager.m_bWaitingReply = 1;
    }
    g_InterfaceManager.CloseWindow(kHorseNameWindow);
}

void CHorseList::RequestDismiss() {
    const int ride = GetRideState();
    if (ride == 4 || ride == 5) {
        g_InterfaceManager.ShowSystemMessage(158);
        return;
    }
    const HorseInfo* h = Current();
    // The linked horse must belong to the own character; otherwise nothing is sent and no message
    // appears. The request names no horse, as its buffer is all zero.
    if (g_Pc.m_MyCharacter.m_LinkInfo.link == 1 && h != nullptr &&
        h->ownerId == static_cast<uint32_t>(g_Pc.GetMyUniqueId())) {
        uint8_t msg[8] = {};
        g_Session.SendRequest(kHorseDismissRequest, msg, sizeof(msg));
    }
}

// True means the item was dealt with here, even if only by showing a refusal; false means it is
// neither the whistle nor horse gear for the own model. The whistle is sent at once, without the
// link and inventory checks that gear goes through.
bool CHorseList::UseHorseItem(int nItemCode, int nSerial) {
    if (nItemCode == kHorseWhistleItem) {
        uint8_t msg[16] = {};
        PutHorseInt(msg + 8, 4);
        PutHorseInt(msg + 12, nSerial);
        g_Session.SendRequest(kHorseItemUseRequest, msg, sizeof(msg));
        return true;
    }
    const uint32_t code = static_cast<uint32_t>(nItemCode);
    const int type = Player_Manager::GetItemType(code);
    const int group = Player_Manager::GetItemGroup(code);
    const int model = g_Pc.m_MyEntry.nIndex;
    // Group and type together pick the models that can use the gear: a group 2 item of type 12
    // fits model 3, while for model 0 the same item returns false.
    bool bFits = false;
    if (group == 0 && (type == 12 || type == 13))
        bFits = model == 0 || model == 1;
    else if (group == 0 && (type == 14 || type == 15))
        bFits = model == 2;
    else if (group == 2 && (type == 12 || type == 13))
        bFits = model == 3 || model == 4;
    if (!bFits)
        return false;
    if (g_Pc.m_MyCharacter.m_LinkInfo.link >= 1) {
        g_InterfaceManager.ShowSystemMessage(212);
        return true;
    }
    if (InventoryHoldsHorseItem(nItemCode, nSerial)) {
        uint8_t msg[12] = {};
        PutHorseInt(msg + 8, nSerial);
        g_Session.SendRequest(kHorseItemEquipRequest, msg, sizeof(msg));
    } else {
        g_InterfaceManager.ShowSystemMessage(139);
    }
    return true;
}
