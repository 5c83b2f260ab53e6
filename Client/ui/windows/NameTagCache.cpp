/*
 * Draws name tags into 128 x 32 text textures and keeps them in two caches, players by unique id
 * and NPC or item names by text and colour kind. For a player the caller gets flags from
 * GetTagFlags and passes them to GetTag, which returns the cached texture or draws one from the
 * player and guild tables. The caches own the textures, so a returned pointer is good only until
 * its entry is dropped or the cache cleared. GetTag sets an entry's used byte and ClearUsedFlags
 * resets it; a full cache gives up an entry whose byte is 0.
 */
#include "ui/windows/NameTagCache.h"

#include "EngineLibs/OBJ/Player_Manager.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ChatManager.h"
#include "ui/windows/GuildManager.h"

#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

constexpr int kNameTagWidth = 128;
constexpr int kNameTagHeight = 32;
constexpr uint32_t kNameTagFormat = plat::kTextCenter | plat::kTextVCenter | plat::kTextNoPrefix;
constexpr uint32_t kNameTagShadow = TextRgb(0, 0, 1);
// The rectangles end at 127 and at most 27, so the shadow, one pixel further right and down, still
// fits the texture.
constexpr plat::GfxRect kPcTagNameRect = {1, 15, 127, 27};
constexpr plat::GfxRect kPcTagGuildRect = {1, 1, 127, 13};
constexpr plat::GfxRect kNpcTagNameRect = {1, 1, 127, 13};
constexpr plat::GfxRect kNpcTagLevelRect = {1, 14, 127, 27};

// The shadow must be drawn before the text, which then covers all but its lower right edge.
plat::GfxRect NameTagShadowRect(const plat::GfxRect& r) {
    return {r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
}

// The text of a fixed-size name field, which need not be terminated.
std::string NameTagFieldText(const char* p, size_t n) {
    return std::string(p, strnlen(p, n));
}

// The first matching bit wins. GetTagFlags sets at most one colour bit, so the order matters only
// for flags combined elsewhere.
uint32_t NameTagColour(uint8_t byFlags) {
    if (byFlags & CNameTagCache::kGreen)
        return TextRgb(0, 255, 0);
    if (byFlags & CNameTagCache::kRed)
        return TextRgb(255, 0, 0);
    if (byFlags & CNameTagCache::kOrange)
        return TextRgb(255, 150, 0);
    if (byFlags & CNameTagCache::kYellow)
        return TextRgb(255, 200, 0);
    return TextRgb(255, 255, 255);
}

// The table entry and character of a unique id: the own character, or a
// player of the table; false when neither.
bool FindNameTagPlayer(int nId, const PcTableEntry*& pEntry, const CCharacter*& pCharacter) {
    CPcManager& pc = g_Pc;
    // Tested before -1 is refused, so the own character is found whatever its id is.
    if (nId == pc.m_MyEntry.nUnique) {
        pEntry = &pc.m_MyEntry;
        pCharacter = &pc.m_MyCharacter;
        return true;
    }
    if (nId == -1)
        return false; // free table entries hold -1
    const int i = pc.FindPcIndex(nId);
    if (i < 0 || i >= CPcManager::kMaxPcs)
        return false;
    pEntry = &pc.m_PcTable[i];
    pCharacter = &pc.m_PcCharacter[i];
    return true;
}

} // namespace

CPcNameTag::~CPcNameTag() = default;
CNpcNameTag::~CNpcNameTag() = default;

plat::HResult CPcNameTag::Draw(int nId, uint8_t byFlags) {
    const PcTableEntry* pEntry = nullptr;
    const CCharacter* pCharacter = nullptr;
    // The lookup comes before any drawing, so a player who has left keeps the picture drawn
    // earlier.
    if (!FindNameTagPlayer(nId, pEntry, pCharacter))
        return plat::kFail;
    const plat::HResult hr = EnsureSize(kNameTagWidth, kNameTagHeight);
    if (plat::Failed(hr))
        return hr;
    // A tag is drawn again on the same texture when its flags change, so the old text has to be
    // wiped first.
    Fill(kKeyColour);
    SetFont(g_ChatManager.TextFontAt(1));
    if (byFlags & CNameTagCache::kDrawName) {
        const std::string name = NameTagFieldText(pEntry->szName, sizeof(pEntry->szName));
        DrawBitmapText(NameTagShadowRect(kPcTagNameRect), name.c_str(), kNameTagFormat, kNameTagShadow);
        DrawBitmapText(kPcTagNameRect, name.c_str(), kNameTagFormat, NameTagColour(byFlags));
    }
    if (byFlags & CNameTagCache::kDrawGuild) {
        const int slot = g_GuildManager.FindGuild(pEntry->nGuild);
        // The guild may be gone from the table although the flag is set; the upper row then stays
        // empty.
        if (slot >= 0 && slot < CGuildManager::kMaxGuilds) {
            const GuildRecord& guild = g_GuildManager.m_Guilds[slot];
            // Three more than the field: two brackets and the terminator, so a name that fills its
            // field still fits.
            char line[sizeof(guild.szName) + 3];
            std::snprintf(line, sizeof(line), "<%s>",
                          NameTagFieldText(guild.szName, sizeof(guild.szName)).c_str());
            DrawBitmapText(NameTagShadowRect(kPcTagGuildRect), line, kNameTagFormat, kNameTagShadow);
            DrawBitmapText(kPcTagGuildRect, line, kNameTagFormat,
                           TextRgb(guild.byRed, guild.byGreen, guild.byBlue));
        }
    }
    return Upload();
}

plat::HResult CNpcNameTag::Draw(const char* pszName, uint8_t byKind, int nNpcKind) {
    const plat::HResult hr = EnsureSize(kNameTagWidth, kNameTagHeight);
    if (plat::Failed(hr))
        return hr;
    Fill(kKeyColour);
    SetFont(g_ChatManager.TextFontAt(1));
    const uint32_t colour = byKind == 0   ? TextRgb(255, 255, 0)
                            : byKind == 1 ? TextRgb(255, 0, 0)
                                          : TextRgb(255, 255, 255);
    const char* name = pszName != nullptr ? pszName : "";
    DrawBitmapText(NameTagShadowRect(kNpcTagNameRect), name, kNameTagFormat, kNameTagShadow);
    DrawBitmapText(kNpcTagNameRect, name, kNameTagFormat, colour);
    // Level 0 means no level line. The largest level, 65535, needs nine bytes with its terminator,
    // well within the buffer.
    if (const int level = NpcKindLevel(nNpcKind); level != 0) {
        char text[16];
        std::snprintf(text, sizeof(text), "Lv.%d", level);
        DrawBitmapText(NameTagShadowRect(kNpcTagLevelRect), text, kNameTagFormat, kNameTagShadow);
        DrawBitmapText(kNpcTagLevelRect, text, kNameTagFormat, colour);
    }
    return Upload();
}

int NpcKindLevel(int nNpcKind) {
    if (nNpcKind < 0 || nNpcKind >= Player_Manager::kNpcModelCount)
        return 0;
    // The cast keeps the result in 0..65535, so a tag cannot show a negative level.
    return static_cast<uint16_t>(g_Player_Manager.m_NpcAttr[nNpcKind].level);
}

uint8_t NpcTagColourKind(int nNpcKind) {
    // An unknown kind gets 0, the same value as a yellow name.
    if (nNpcKind < 0 || nNpcKind >= Player_Manager::kNpcModelCount)
        return 0;
    return g_Player_Manager.m_NpcAttr[nNpcKind].monster;
}

// Player tags.

CNameTagCache::~CNameTagCache() {
    Clear();
}

// Picks one colour by rank: the state flag, then the PK value, then party membership. A value of
// 25 gives orange, and a party member with 10 is yellow, not green.
uint8_t CNameTagCache::GetTagFlags(int nIndex) {
    CPcManager& pc = g_Pc;
    const PcTableEntry* pEntry = nullptr;
    const CCharacter* pCharacter = nullptr;
    if (nIndex == kOwnIndex) {
        pEntry = &pc.m_MyEntry;
        pCharacter = &pc.m_MyCharacter;
    } else if (nIndex >= 0 && nIndex < CPcManager::kMaxPcs) {
        pEntry = &pc.m_PcTable[nIndex];
        pCharacter = &pc.m_PcCharacter[nIndex];
    } else {
        return kDrawName;
    }
    uint8_t flags = kDrawName;
    // A character may have no state object, so the pointer is tested before its flags are read.
    if (pCharacter->m_pPcState != nullptr && pCharacter->m_pPcState->flags[0] == 1) {
        flags |= kRed;
    } else if (pEntry->byPkValue >= 30) {
        flags |= kRed;
    } else if (pEntry->byPkValue >= 20) {
        flags |= kOrange;
    } else if (pEntry->byPkValue >= 10) {
        flags |= kYellow;
    } else if (nIndex != kOwnIndex && g_InterfaceManager.IsInMyParty(nIndex)) {
        flags |= kGreen;
    }
    // The guild bit needs a guild the table knows, not just an id, because the tag takes name and
    // colour from that record.
    if (pEntry->nGuild >= 0 && g_GuildManager.FindGuild(pEntry->nGuild) != CGuildManager::kNotFound)
        flags |= kDrawGuild;
    return flags;
}

plat::GfxTexture* CNameTagCache::GetTag(int nId, uint8_t byFlags) {
    auto it = m_Tags.find(nId);
    if (it != m_Tags.end()) {
        NameTagEntry& e = it->second;
        // Only the flags are compared. A new name or guild colour under the same flags does not
        // cause a redraw here; Redraw does that.
        if (e.byFlags != byFlags) {
            e.pTag->Draw(nId, byFlags);
            e.byFlags = byFlags;
        }
        e.byUsed = 1;
        return e.pTag->GetTexture();
    }
    // Walks the ids in ascending order and drops the first unused one. The break is needed, since
    // erase makes the iterator invalid.
    if (m_Tags.size() >= kLimit) {
        for (auto walk = m_Tags.begin(); walk != m_Tags.end(); ++walk) {
            if (walk->second.byUsed == 0) {
                m_Tags.erase(walk);
                break;
            }
        }
    }
    NameTagEntry e;
    e.pTag = std::make_unique<CPcNameTag>();
    // Drawn before it is stored, so a failed tag never enters the map and the next call tries
    // again.
    if (plat::Failed(e.pTag->Draw(nId, byFlags)))
        return nullptr;
    e.byFlags = byFlags;
    e.byUsed = 1;
    return m_Tags.emplace(nId, std::move(e)).first->second.pTag->GetTexture();
}

void CNameTagCache::SetUsed(int nId, uint8_t byValue) {
    auto it = m_Tags.find(nId);
    if (it != m_Tags.end())
        it->second.byUsed = byValue;
}

// After this, a tag counts as in use only once GetTag or SetUsed marks it again.
void CNameTagCache::ClearUsedFlags() {
    for (auto& [id, e] : m_Tags)
        e.byUsed = 0;
}

int CNameTagCache::Redraw(int nId, uint8_t byFlags) {
    auto it = m_Tags.find(nId);
    if (it == m_Tags.end())
        return 0;
    return plat::Succeeded(it->second.pTag->Draw(nId, byFlags)) ? 1 : 0;
}

void CNameTagCache::Clear() {
    m_Tags.clear();
}

const NameTagEntry* CNameTagCache::Find(int nId) const {
    auto it = m_Tags.find(nId);
    return it != m_Tags.end() ? &it->second : nullptr;
}

// NPC tags.

CNpcNameTagCache::~CNpcNameTagCache() {
    Clear();
}

// A null name is treated as an empty one. nNpcKind is used only when a new tag is drawn; it
// supplies the level line and is not part of the lookup.
plat::GfxTexture* CNpcNameTagCache::GetTag(const char* pszName, uint8_t byKind, int nNpcKind) {
    const std::string name = pszName != nullptr ? pszName : "";
    // One name can have several entries with different colour kinds, so the whole range is
    // searched.
    auto [first, last] = m_Tags.equal_range(name);
    for (auto it = first; it != last; ++it) {
        if (it->second.byKind == byKind) {
            it->second.byUsed = 1;
            return it->second.pTag->GetTexture();
        }
    }
    // Same rule as for players, but in name order; with no unused entry the map grows past kLimit.
    if (m_Tags.size() >= kLimit) {
        for (auto walk = m_Tags.begin(); walk != m_Tags.end(); ++walk) {
            if (walk->second.byUsed == 0) {
                m_Tags.erase(walk);
                break;
            }
        }
    }
    NpcNameTagEntry e;
    e.pTag = std::make_unique<CNpcNameTag>();
    if (plat::Failed(e.pTag->Draw(name.c_str(), byKind, nNpcKind)))
        return nullptr;
    e.byKind = byKind;
    e.byUsed = 1;
    // A multimap's emplace returns the iterator itself, without the bool that the player map's
    // emplace adds.
    return m_Tags.emplace(name, std::move(e))->second.pTag->GetTexture();
}

void CNpcNameTagCache::SetMark(const char* pszName, uint8_t byKind, uint8_t byValue) {
    auto [first, last] = m_Tags.equal_range(pszName != nullptr ? pszName : "");
    for (auto it = first; it != last; ++it) {
        if (it->second.byKind == byKind) {
            it->second.byUsed = byValue;
            return;
        }
    }
}

void CNpcNameTagCache::ClearUsedFlags() {
    for (auto& [name, e] : m_Tags)
        e.byUsed = 0;
}

void CNpcNameTagCache::Clear() {
    m_Tags.clear();
}

const NpcNameTagEntry* CNpcNameTagCache::Find(const char* pszName, uint8_t byKind) const {
    auto [first, last] = m_Tags.equal_range(pszName != nullptr ? pszName : "");
    for (auto it = first; it != last; ++it)
        if (it->second.byKind == byKind)
            return &it->second;
    return nullptr;
}
