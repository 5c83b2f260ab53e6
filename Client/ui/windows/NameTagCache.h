#pragma once

#include "ui/TextTexture.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace plat {
class GfxTexture;
}

// The 128 x 32 tag over a player's head: the name in the colour of the tag
// flags, the guild line above it in the guild's colour.
class CPcNameTag : public CTextTexture {
public:
    using CTextTexture::CTextTexture;
    ~CPcNameTag() override;
    // kFail (nothing drawn, nothing uploaded) for an id that is neither the
    // own character nor in the player table.
    plat::HResult Draw(int nId, uint8_t byFlags);
};

// The tag over an NPC: its name and, for a kind with a level, "Lv.%d".
class CNpcNameTag : public CTextTexture {
public:
    using CTextTexture::CTextTexture;
    ~CNpcNameTag() override;
    plat::HResult Draw(const char* pszName, uint8_t byKind, int nNpcKind);
};

struct NameTagEntry {
    uint8_t byUsed = 0; // 1 while a present character uses the tag
    uint8_t byFlags = 0;
    std::unique_ptr<CPcNameTag> pTag;
};

struct NpcNameTagEntry {
    uint8_t byUsed = 0;
    uint8_t byKind = 0; // the colour kind it was drawn with
    std::unique_ptr<CNpcNameTag> pTag;
};

// Player name tags by unique id. A full cache drops its first unused tag
// before it makes a new one; when every tag is in use it grows.
class CNameTagCache {
public:
    static constexpr size_t kLimit = 128;
    static constexpr int kOwnIndex = 256;
    // Tag flags.
    static constexpr uint8_t kDrawName = 0x01;
    static constexpr uint8_t kDrawGuild = 0x02;
    static constexpr uint8_t kYellow = 0x10;
    static constexpr uint8_t kOrange = 0x20;
    static constexpr uint8_t kRed = 0x40;
    static constexpr uint8_t kGreen = 0x80;

    CNameTagCache() = default;
    ~CNameTagCache();
    CNameTagCache(const CNameTagCache&) = delete;
    CNameTagCache& operator=(const CNameTagCache&) = delete;

    // The tag's texture, drawn again when its flags changed; null when it
    // cannot be drawn (nothing is cached then).
    plat::GfxTexture* GetTag(int nId, uint8_t byFlags);
    // The flags of table entry nIndex (256: the own character); 0x01 outside.
    static uint8_t GetTagFlags(int nIndex);
    void SetUsed(int nId, uint8_t byValue);
    void ClearUsedFlags();
    // 1 when the id is cached and its tag was drawn again; the entry keeps
    // its stored flags.
    int Redraw(int nId, uint8_t byFlags);
    void Clear();

    size_t Size() const { return m_Tags.size(); }
    const NameTagEntry* Find(int nId) const;

private:
    std::map<int, NameTagEntry> m_Tags;
};

// NPC name tags by name (byte-wise order), one per name and colour kind.
class CNpcNameTagCache {
public:
    static constexpr size_t kLimit = 128;

    CNpcNameTagCache() = default;
    ~CNpcNameTagCache();
    CNpcNameTagCache(const CNpcNameTagCache&) = delete;
    CNpcNameTagCache& operator=(const CNpcNameTagCache&) = delete;

    plat::GfxTexture* GetTag(const char* pszName, uint8_t byKind, int nNpcKind);
    // The used byte of the first entry of that name and kind.
    void SetMark(const char* pszName, uint8_t byKind, uint8_t byValue);
    void ClearUsedFlags();
    void Clear();

    size_t Size() const { return m_Tags.size(); }
    const NpcNameTagEntry* Find(const char* pszName, uint8_t byKind) const;

private:
    std::multimap<std::string, NpcNameTagEntry> m_Tags;
};

// The level of an NPC kind (0 outside 0..649 or when it has none), and its
// tag colour kind: its class (0 yellow, 1 red for monsters, others white).
int NpcKindLevel(int nNpcKind);
uint8_t NpcTagColourKind(int nNpcKind);
