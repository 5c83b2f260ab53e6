// The six start-up text readers of the player manager and the interface over
// arbitrary files, then the lookups over what was read: byte 0 picks the
// reader (and a map, row and shop number), the rest is the file.
#include "app/RmwTable.h"
#include "pack/PackFile.h"
#include "player/PcDataTables.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/ItemCodeLookup.h"
#include "ui/windows/ItemIndexRecord.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>

namespace {

bool Terminated(const char* p, size_t n) {
    // memchr stops after n bytes, so a field with no zero byte gives false instead of a read past
    // its end, as strlen would do.
    return std::memchr(p, 0, n) != nullptr;
}

// Every item query over the codes read (and a code next to each), each code
// once: the lookup answers what a walk through the table answers (checked
// for the first codes; a walk is as long as the table).
void RunItemQueries(CInterfaceManager& ui) {
    // Holds the codes already queried, whether they came from a row or as a neighbour. With rows
    // 100 and 101, code 101 is queried while row 100 is handled and skipped when its own row comes
    // up.
    std::set<int> done;
    for (int i = 0; i < ui.m_nItemIndexCount; ++i) {
        const ItemIndexRecord& r = ui.m_pItemIndex[i];
        // The increment is done unsigned because a file may hold the code 2147483647, where a
        // signed + 1 would overflow; here it wraps to -2147483648.
        for (const int code : {r.code, static_cast<int>(static_cast<uint32_t>(r.code) + 1u)}) {
            if (!done.insert(code).second)
                continue;
            const int found = CItemSlot::FindIndex(code);
            // A row's own code must be found, and at its first row: were it in rows 3 and 9, it is
            // queried at i = 3, so an answer of 9 fails. The neighbour code may be in no row, so
            // only the walk below judges its answer.
            if (code == r.code && (found < 0 || found > i || ui.m_pItemIndex[found].code != code))
                __builtin_trap();
            if (done.size() <= 64) {
                // Turning the lookup off makes the same FindIndex walk the table. It must be
                // turned on again before the next query, or the remaining queries would no longer
                // exercise the lookup.
                ItemCodeLookup::SetEnabled(false);
                const int walked = CItemSlot::FindIndex(code);
                ItemCodeLookup::SetEnabled(true);
                if (found != walked)
                    __builtin_trap();
            }
            // Folded without arithmetic that could overflow.
            uint32_t sum = static_cast<uint32_t>(CItemSlot::GetSizeKind(code)) ^
                           static_cast<uint32_t>(CItemSlot::GetRequiredLevel(code)) ^
                           static_cast<uint32_t>(CItemSlot::GetJobClass(code));
            for (auto query :
                 {CItemSlot::GetStatValue1,   CItemSlot::GetStatValue2,  CItemSlot::GetStatValue3,
                  CItemSlot::GetStatValue4,   CItemSlot::GetStatValue5,  CItemSlot::GetStatValue6,
                  CItemSlot::GetStatValue7,   CItemSlot::GetStatValue8,  CItemSlot::GetStatValue9,
                  CItemSlot::GetStatValue10,  CItemSlot::GetPowBonus,    CItemSlot::GetDexBonus,
                  CItemSlot::GetWisBonus,     CItemSlot::GetRequiredPow, CItemSlot::GetRequiredDex,
                  CItemSlot::GetRequiredWis,  CItemSlot::GetItemClass,   CItemSlot::GetUpgradeTargetKind,
                  CItemSlot::GetOptional2,    CItemSlot::GetBoostSkill,  CItemSlot::GetExtraRequired,
                  CItemSlot::GetUpgradeClass, CItemSlot::GetCodeTier,    CItemSlot::GetSpecialCategory,
                  CItemSlot::GetSubKind11,    CItemSlot::GetCostLevel,   CItemSlot::GetSkillWindowNumber})
                sum ^= static_cast<uint32_t>(query(code));
            for (int n = 4; n <= 14; ++n)
                sum ^= static_cast<uint32_t>(CItemSlot::GetOptional(n, code));
            uint8_t bits[5];
            // The folded sum serves as an arbitrary bit pattern here, and again below as an
            // upgrade argument that no table row had to supply.
            CItemSlot::SplitOptionBits(static_cast<int>(sum), bits);
            sum ^= static_cast<uint32_t>(CItemSlot::GetUpgradeBonus(code, r.value1, r.value2)) ^
                   static_cast<uint32_t>(CItemSlot::GetUpgradeBonus(code, static_cast<int>(sum), 255));
            // The answers are not judged; the array only gives the calls a place to put their
            // results.
            const bool tests[] = {CItemSlot::IsForOwnJob(code, nullptr, 0),
                                  CItemSlot::MeetsLevel(code),
                                  CItemSlot::MeetsHorseLevel(code),
                                  CItemSlot::MeetsPow(code),
                                  CItemSlot::MeetsDex(code),
                                  CItemSlot::MeetsWis(code),
                                  CItemSlot::MeetsExtraRequirement(code),
                                  CItemSlot::HasOptionalLines(code, 0),
                                  CItemSlot::HasOptionalLines(0, i),
                                  CItemSlot::IsCategory1Code(code)};
            // This holds for codes without a row too: a text query must still answer with a
            // terminated string, not null.
            for (const char* text : {CItemSlot::GetName(code), CItemSlot::GetText1(code),
                                     CItemSlot::GetText2(code), CItemSlot::GetText3(code)})
                if (text == nullptr || std::strlen(text) >= 512)
                    __builtin_trap();
            // All other fields stay zero, so the line count is taken for an item known by its code
            // alone.
            CItemSlot slot = {};
            slot.m_Item.nItemCode = code;
            const int lines = slot.CountTooltipLines();
            if (lines < 1 || lines > 64)
                __builtin_trap();
            (void)tests;
            (void)bits;
        }
    }
}

} // namespace

// The first byte packs two choices: the remainder by 6 is the reader, the quotient less 1 the
// number for the lookups. A byte of 45 gives reader 3, number 6 and map argument 24.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    CPackFile file;
    // A one-byte input is an empty file, yet the allocation still asks for one byte, so malloc is
    // never given zero.
    file.m_pData = static_cast<uint8_t*>(std::malloc(size));
    std::memcpy(file.m_pData, data + 1, size - 1);
    file.m_nSize = static_cast<int32_t>(size - 1);

    CInterfaceManager& ui = g_InterfaceManager;
    const int pick = data[0];
    switch (pick % 6) {
    case 0:
        g_Pc.ReadMapTable(file);
        for (const auto& name : g_Pc.m_MapName)
            if (!Terminated(name, sizeof(name)))
                __builtin_trap();
        for (const auto& row : g_MapEntryText)
            if (!Terminated(row, sizeof(row)))
                __builtin_trap();
        break;
    case 1:
        CPcManager::ReadItemBuffTable(file);
        for (const ItemBuffEntry& e : g_ItemBuffTable)
            if (!Terminated(e.szName, sizeof(e.szName)))
                __builtin_trap();
        break;
    case 2:
        CPcManager::ReadLevelTips(file);
        break;
    case 3:
        ui.ReadItemIndex(file);
        // The row pointer must be set exactly when there are rows; the loop below and
        // RunItemQueries index it on the strength of the count.
        if (ui.m_nItemIndexCount < 0 || ui.m_nItemIndexCount > 32767 ||
            (ui.m_nItemIndexCount > 0) != (ui.m_pItemIndex != nullptr))
            __builtin_trap();
        for (int i = 0; i < ui.m_nItemIndexCount; ++i) {
            const ItemIndexRecord& r = ui.m_pItemIndex[i];
            if (!Terminated(r.name, sizeof(r.name)) || !Terminated(r.text1, sizeof(r.text1)) ||
                !Terminated(r.text2, sizeof(r.text2)) || !Terminated(r.text3, sizeof(r.text3)))
                __builtin_trap();
        }
        // Runs only after every row's texts proved terminated, since the queries measure texts
        // with strlen.
        RunItemQueries(ui);
        break;
    case 4:
        ui.ReadLevelTable(file);
        break;
    default:
        ReadRmwTable(file);
        if (g_RmwTable.nRows < 0 || g_RmwTable.nRows > RmwTable::kRows)
            __builtin_trap();
        break;
    }

    // The lookups over the tables as read.
    const int number = pick / 6 - 1; // -1 .. 41
    // These run after every reader, whichever table it filled. The argument goes from -4 to 164 in
    // steps of 4, so a negative map number is tried as well.
    g_Pc.GetMapName(number * 4);
    g_Pc.OnSM_425(number * 4, pick & 1);
    ui.ClearNpcShopPages();
    ui.FillNpcShopGrid(number);
    // The input's length doubles as the row number; it has no tie to the row count, so it can lie
    // past the table or meet an empty one.
    ui.GetItemIndexName(static_cast<int>(size));
    return 0;
}
