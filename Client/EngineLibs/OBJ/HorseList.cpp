#include "EngineLibs/OBJ/HorseList.h"

#include "app/DebugConsole.h"
#include "app/Placeholder.h"
#include "world/Map.h"

// TODO: placeholders until the subsystem is built; each reports its call with
// its arguments (a message or field by its first byte).

void CHorseList::OnSM_313(int nA, int nB) {
    PlaceholderCall("CHorseList::OnSM_313(%d,%d)", nA, nB);
}

void CHorseList::SetCurrentValue(int nValue) {
    PlaceholderCall("CHorseList::SetCurrentValue(%d)", nValue);
}

void CHorseList::OnSM_338(const uint8_t* pMsg) {
    PlaceholderCall("CHorseList::OnSM_338(@%u)", pMsg[0]);
}

void CHorseList::OnSM_368(int nA) {
    PlaceholderCall("CHorseList::OnSM_368(%d)", nA);
}

void CHorseList::OnSM_370(const uint8_t* pMsg) {
    PlaceholderCall("CHorseList::OnSM_370(@%u)", pMsg[0]);
}

void CHorseList::OnSM_428(const uint8_t* pMsg) {
    PlaceholderCall("CHorseList::OnSM_428(@%u)", pMsg[0]);
}

void CHorseList::OnSM_429(int nA) {
    PlaceholderCall("CHorseList::OnSM_429(%d)", nA);
}

void CHorseList::UpdateEntry(const uint8_t* pRecord) {
    PlaceholderCall("CHorseList::UpdateEntry(@%u)", pRecord[0]);
}

int CHorseList::CollectOwnHorses() {
    PlaceholderCall("CHorseList::CollectOwnHorses()");
    return 0;
}

void CHorseList::LoadEntry(const uint8_t* pRecord, int nPos) {
    PlaceholderCall("CHorseList::LoadEntry(@%u,%d)", pRecord[0], nPos);
}

void CHorseList::OnSM_427(HorseRecord record) {
    PlaceholderCall("CHorseList::OnSM_427(@%u)", record.bytes[0]);
}

void CHorseList::RenameCurrent(const char* pszName) {
    PlaceholderCall("CHorseList::RenameCurrent(%s)", pszName);
}

int GetLinkNpcIdx(int nSlot) {
    if (nSlot == -1) {
        g_DebugConsole.Log("\n GameMsg : GetLinkNpcIdx(), nIdx == -1");
        return -1;
    }
    if (nSlot < 0 || nSlot >= CMapBase::kNpcSlots)
        return -1;
    const int nKind = g_Map.m_NpcInfo[nSlot].idx;
    return nKind == 6 || nKind == 182 || nKind == 295 ? nKind : -1;
}

int CHorseList::FindByOwner(int nOwnerId) const {
    for (int i = 0; i < kEntryCount; ++i)
        if (nOwnerId != -1 && m_Entries[i].nOwnerId == nOwnerId && m_Entries[i].byState <= 5)
            return i;
    return -1;
}

int GetHorseState(int nIndex) {
    if (nIndex < 0 || nIndex >= CHorseList::kEntryCount)
        return 0;
    const int state = g_HorseList.m_Entries[nIndex].byState;
    return state >= 20 && state <= 254 ? state % 20 : state;
}

int GetLinkChrIdx(int /*nTableIndex*/) {
    return 6; // TODO: the kind from the character's horse block; until then the plain horse
}

int CHorseList::GetCurrentKind() const {
    return -1; // TODO: the kind byte of the current entry; until then none
}

int CHorseList::GetRideState() const {
    PlaceholderCall("CHorseList::GetRideState()");
    return -2; // TODO: the riding state of the current horse
}

void CHorseList::RequestSetName(const char* pszName) {
    PlaceholderCall("CHorseList::RequestSetName(%s)", pszName != nullptr ? pszName : "");
}

int GetHorseStateRaw(int nIndex) {
    if (nIndex < 0 || nIndex >= CHorseList::kEntryCount)
        return 0;
    return g_HorseList.m_Entries[nIndex].byState;
}
