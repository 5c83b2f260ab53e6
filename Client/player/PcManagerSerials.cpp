// The item-serial check of the account's characters and the player-table
// dump "PCLOG.txt".
#include "EngineLibs/OBJ/HorseList.h"
#include "app/ClientApp.h"
#include "net/ClientSession.h"
#include "platform/DiskPath.h"
#include "platform/TextEncoding.h"
#include "player/CharacterRecord.h"
#include "player/ItemChangeMessages.h"
#include "player/PcManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace {

// An item code read as 0 on the looked-for side counts as this code.
constexpr int32_t kEmptyLookedFor = 101;
// Room for 20 different pairs; Record drops further ones.
constexpr int kRepeatEntries = 20;
constexpr int kHeldFirst = 2; // equipment positions 2 and 3 are the held items
constexpr int kHeldLast = 3;

// Two places repeat each other only when both the code and the serial are equal.
struct ItemPair {
    int32_t nItemCode;
    int32_t nSerial;
};

// A place of the walk: its pair and, for a record's held item, the select
// slot and hand whose item model goes when the pair repeats.
struct ItemPlace {
    // Slot and hand stay -1 for anything that is not a held item, and DropHeld then does nothing.
    ItemPair pair;
    int nSelectSlot = -1;
    int nHand = -1;
};

// A count of 0 marks a free entry, so no separate flag is needed.
struct RepeatEntry {
    int32_t nCount = 0;
    int32_t nItemCode = 0;
    int32_t nSerial = 0;
};

// Collects the repeats found by successive Compare calls and clears the held models on the way. It
// keeps a reference to the manager, which must outlive it.
class SerialCheck {
public:
    explicit SerialCheck(CPcManager& pc) : m_Pc(pc) {}

    // Compares the looked-for place with every place of the list; each match
    // drops the held items of both sides and is recorded.
    void Compare(const ItemPlace& sought, const ItemPlace* pPlaces, size_t nCount) {
        // Keeps empty places from matching each other: a sought code 0 becomes 101 while a listed
        // 0 stays 0, so two places of code 0 and serial 0 are no repeat.
        const int32_t code = sought.pair.nItemCode == 0 ? kEmptyLookedFor : sought.pair.nItemCode;
        for (size_t i = 0; i < nCount; ++i) {
            const ItemPlace& place = pPlaces[i];
            if (place.pair.nItemCode != code || place.pair.nSerial != sought.pair.nSerial)
                continue;
            DropHeld(sought);
            DropHeld(place);
            Record(code, sought.pair.nSerial);
        }
    }

    // Sums matches plus one for each pair, not copies. An item found in two places counts 2; one
    // found in three places gives three matches and counts 4.
    int32_t Total() const {
        int32_t total = 0;
        for (const RepeatEntry& e : m_Repeats)
            total += e.nCount;
        return total;
    }
    int UsedEntries() const {
        return static_cast<int>(std::count_if(std::begin(m_Repeats), std::end(m_Repeats),
                                              [](const RepeatEntry& e) { return e.nCount != 0; }));
    }

private:
    void DropHeld(const ItemPlace& place) {
        if (place.nSelectSlot < 0 || place.nSelectSlot >= CPcManager::kSelectSlots)
            return;
        // The state pointer can be null, in which case there is no model to drop.
        CharPcState* state = m_Pc.m_SelectCharacter[place.nSelectSlot].m_pPcState.get();
        if (state != nullptr && place.nHand >= 0 && place.nHand < 2)
            state->held[place.nHand] = -1;
    }

    void Record(int32_t nItemCode, int32_t nSerial) {
        for (RepeatEntry& e : m_Repeats) {
            // Looked for before a free entry is taken, so a pair never fills two entries.
            if (e.nCount != 0 && e.nItemCode == nItemCode && e.nSerial == nSerial) {
                ++e.nCount;
                return;
            }
        }
        // When no entry is free the pair is left out of the total, though its held items have
        // already been dropped.
        for (RepeatEntry& e : m_Repeats) {
            if (e.nCount == 0) {
                // Starts at 2 because the first match involves two places.
                e = {2, nItemCode, nSerial};
                return;
            }
        }
    }

    CPcManager& m_Pc;
    RepeatEntry m_Repeats[kRepeatEntries];
};

ItemPlace PlaceOf(const PackedItem& item) {
    return {{item.nItemCode, item.nSerial}};
}

// The places of one record: equipment, the second list, the inventory.
std::vector<ItemPlace> RecordPlaces(const uint8_t* pRecord, int nSlot) {
    // Copied into a local record for alignment; pRecord must hold at least sizeof(CharacterRecord)
    // bytes.
    CharacterRecord record;
    std::memcpy(&record, pRecord, sizeof(record));
    std::vector<ItemPlace> places;
    places.reserve(CharacterRecord::kEquipment + CharacterRecord::kSecondList + CharacterRecord::kInventory);
    for (int i = 0; i < CharacterRecord::kEquipment; ++i) {
        ItemPlace p = PlaceOf(record.equipment[i]);
        if (i >= kHeldFirst && i <= kHeldLast) {
            p.nSelectSlot = nSlot;
            // Equipment position 2 becomes hand 0 and position 3 hand 1.
            p.nHand = i - kHeldFirst;
        }
        places.push_back(p);
    }
    for (const PackedItem& item : record.secondList)
        places.push_back(PlaceOf(item));
    for (const PackedItem& item : record.inventory)
        places.push_back(PlaceOf(item));
    return places;
}

} // namespace

// Gathers the places of the records, the storage and the horses into lists, then compares every
// place with those after it. Each two places meet once, so a repeat is not counted from both
// sides. A report is sent only when something repeats; the result is 1 either way.
int CPcManager::CheckItemSerials() {
    // The record index r is also used as the select slot of held items, so the two limits have to
    // agree.
    static_assert(kSelectSlots == CClientSession::kMaxCharacters);
    // A negative count gives no records, and one too large stops at the end of m_CharInfo.
    const int records = std::clamp(g_Session.m_nCharCount, 0, CClientSession::kMaxCharacters);
    std::vector<std::vector<ItemPlace>> recordPlaces;
    for (int r = 0; r < records; ++r)
        recordPlaces.push_back(RecordPlaces(g_Session.m_CharInfo[r], r));

    std::vector<ItemPlace> storage;
    for (const auto& page : g_Session.m_Storage) {
        // The reference keeps the page's array type, so sizeof(page) is its full byte size. Only
        // whole items are read; a shorter rest at the end is skipped.
        for (size_t at = 0; at + sizeof(PackedItem) <= sizeof(page); at += sizeof(PackedItem)) {
            PackedItem item;
            std::memcpy(&item, page + at, sizeof(item));
            storage.push_back(PlaceOf(item));
        }
    }

    std::vector<ItemPlace> horses;
    // The count is capped so that the loop stays inside m_Horse.
    const int horseCount = std::min<int>(g_HorseList.m_byCount, CHorseList::kEntryCount);
    for (int h = 0; h < horseCount; ++h)
        for (const CItemSlot& gear : g_HorseList.m_Horse[h].gear)
            horses.push_back({{gear.m_Item.nItemCode, gear.m_Item.nSerial}});

    SerialCheck check(*this);
    for (int r = 0; r < records; ++r) {
        const std::vector<ItemPlace>& own = recordPlaces[r];
        for (size_t p = 0; p < own.size(); ++p) {
            // Starting at p + 1 keeps a place from matching itself and from meeting earlier places
            // again.
            check.Compare(own[p], own.data() + p + 1, own.size() - p - 1);
            for (int later = r + 1; later < records; ++later)
                check.Compare(own[p], recordPlaces[later].data(), recordPlaces[later].size());
            check.Compare(own[p], storage.data(), storage.size());
            check.Compare(own[p], horses.data(), horses.size());
        }
    }
    // The records were already compared with the storage above, so only later storage places and
    // the horses remain.
    for (size_t s = 0; s < storage.size(); ++s) {
        check.Compare(storage[s], storage.data() + s + 1, storage.size() - s - 1);
        check.Compare(storage[s], horses.data(), horses.size());
    }
    for (size_t h = 0; h < horses.size(); ++h)
        check.Compare(horses[h], horses.data() + h + 1, horses.size() - h - 1);

    const int32_t total = check.Total();
    if (total != 0) {
        ItemSerialReportMsg msg = {};
        msg.header.wType = CM_ITEM_SERIALS;
        msg.nTotal = total;
        // One more than the entries in use: two different repeated pairs send 3. The most possible
        // is 21, which fits the byte.
        msg.byEntries = static_cast<uint8_t>(check.UsedEntries() + 1);
        msg.byKind = ItemSerialReportMsg::kItemSerialKind;
        g_Session.m_NetClient.Send(&msg, sizeof(msg));
    }
    return 1;
}

// Writes two tables, first the player entries with name and ids, then the link fields of the
// player characters. If the memory stream cannot be opened, no file is touched.
void CPcManager::WritePcLog() {
    // An unset game folder is the current one.
    std::string path = "PCLOG.txt";
    if (g_App.m_szGameDir[0] != '\0')
        path = std::string(g_App.m_szGameDir, strnlen(g_App.m_szGameDir, sizeof(g_App.m_szGameDir))) +
               "\\PCLOG.txt";
    // Written whole in memory, then put in place whole.
    char* text = nullptr;
    size_t size = 0;
    // The stream allocates and grows the buffer itself; text and size can be relied on only after
    // a flush or close, and the buffer is ours to free.
    std::FILE* f = ::open_memstream(&text, &size);
    if (f == nullptr)
        return;
    // The field width counts bytes, not letters: two Hangul syllables take four bytes in CP949, so
    // ten blanks precede them.
    std::fprintf(f, "%14s %6s %11s %6s\n", plat::Cp949Literal("이름").c_str(), "Idx", "Uniq", "Map");
    for (const PcTableEntry& entry : m_PcTable) {
        // The length is bounded by the field, so a name that fills it without a closing zero is
        // still read correctly.
        const std::string name(entry.szName, strnlen(entry.szName, sizeof(entry.szName)));
        std::fprintf(f, "%14s %6d %11d %6d\n", name.c_str(), entry.nIndex, entry.nUnique, entry.nMap);
    }
    const std::string rule(75, '-');
    for (int line = 0; line < 2; ++line)
        std::fprintf(f, "%s\n", rule.c_str());
    std::fprintf(f, "\n%6s %6s %6s %6s %6s %11s %11s\n", "bPC", "tbIdx", "link", "lkIdx", "unite",
                 "uniteUniq", "uniteReq");
    for (const CCharacter& chr : m_PcCharacter) {
        const CharLinkInfo& link = chr.m_LinkInfo;
        std::fprintf(f, "%6d %6d %6d %6d %6d %11d %11d\n", chr.m_bPC, chr.m_nTableIndex, link.link,
                     link.lkIdx, link.unite, link.uniteUniq, link.uniteReq);
    }
    // Closing comes first because it completes text and size. If it fails, the file on disk stays
    // as it was.
    if (std::fclose(f) == 0)
        plat::ReplaceFileOnDisk(plat::ResolveDiskPath(path),
                                std::span(reinterpret_cast<const uint8_t*>(text), size));
    std::free(text);
}
