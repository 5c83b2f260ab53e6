// The item table's queries and the own character's usability tests.
#include "ui/windows/ItemSlot.h"

#include "app/Placeholder.h"

// TODO: answered from the item table and the own status once the item
// windows are built; until then each reports its call and answers the value
// of a code that is not in the table.

int CItemSlot::GetCostLevel(int nItemCode) {
    PlaceholderCall("CItemSlot::GetCostLevel(%d)", nItemCode);
    return 10;
}

int CItemSlot::GetRequiredLevel(int nItemCode) {
    PlaceholderCall("CItemSlot::GetRequiredLevel(%d)", nItemCode);
    return 0;
}

int CItemSlot::GetCodeTier(int nItemCode) {
    PlaceholderCall("CItemSlot::GetCodeTier(%d)", nItemCode);
    return 0;
}

int CItemSlot::GetSpecialCategory(int nItemCode) {
    PlaceholderCall("CItemSlot::GetSpecialCategory(%d)", nItemCode);
    return 0;
}

bool CItemSlot::IsForOwnJob(int nItemCode, const CItemSlot* /*pSlot*/, int nMode) {
    PlaceholderCall("CItemSlot::IsForOwnJob(%d,%d)", nItemCode, nMode);
    return true;
}

bool CItemSlot::MeetsLevel(int nItemCode) {
    PlaceholderCall("CItemSlot::MeetsLevel(%d)", nItemCode);
    return true;
}

bool CItemSlot::MeetsPow(int nItemCode) {
    PlaceholderCall("CItemSlot::MeetsPow(%d)", nItemCode);
    return true;
}

bool CItemSlot::MeetsDex(int nItemCode) {
    PlaceholderCall("CItemSlot::MeetsDex(%d)", nItemCode);
    return true;
}

bool CItemSlot::MeetsWis(int nItemCode) {
    PlaceholderCall("CItemSlot::MeetsWis(%d)", nItemCode);
    return true;
}

bool CItemSlot::MeetsExtraRequirement(int nItemCode) {
    PlaceholderCall("CItemSlot::MeetsExtraRequirement(%d)", nItemCode);
    return true;
}

plat::GfxTexture* CItemSlot::GetIcon(int nItemCode) {
    PlaceholderCall("CItemSlot::GetIcon(%d)", nItemCode);
    return nullptr;
}
