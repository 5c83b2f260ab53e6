// Speech balloons over players and NPCs, and the textures of the balloons,
// the shop signs and the labels.
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "platform/GfxDevice.h"
#include "platform/GfxFont.h"
#include "platform/GfxSprite.h"
#include "platform/GfxTexture.h"
#include "platform/TextFont.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/MenuTexture.h"
#include "ui/windows/ChatManager.h"
#include "world/Map.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Also fixed as plain numbers elsewhere: BalloonFrame's last threshold (27) and the second-row
// test in DrawSpeechBalloons (26) must change with it.
constexpr int kBalloonLineBytes = 26;
// BalloonFade has this 8.0 built into its opening phase. The NPC lives below start under 7.8, so
// NPC balloons skip that phase.
constexpr float kPlayerBalloonLife = 8.0f;
constexpr float kNpcBalloonLife = 2.0f;
constexpr float kLongNpcBalloonLife = 5.0f;
constexpr int kSilentNpcKind = 18;
constexpr int kTextRowHeight = 15;
constexpr uint32_t kBalloonTextFlags = plat::kTextCenter | plat::kTextNoPrefix;

// Width and height of balloon frames 0..11.
constexpr int kFrameSizes[12][2] = {{59, 39},  {87, 39},  {169, 39},  {169, 54},  {63, 53},   {99, 67},
                                    {191, 67}, {185, 75}, {245, 100}, {245, 100}, {245, 100}, {245, 105}};

bool IsLeadByte(unsigned char c) {
    return c >= 0x81 && c <= 0xFE;
}

// The bytes of a text up to nMax without cutting a double-byte character.
int CharBoundaryLength(const char* pszText, int nMax) {
    int i = 0;
    while (i < nMax && pszText[i] != '\0') {
        // A lead byte right before the terminator counts as one byte, so the scan can't step over
        // the end of the text.
        const int step = IsLeadByte(static_cast<unsigned char>(pszText[i])) && pszText[i + 1] != '\0' ? 2 : 1;
        // A pair that would cross the limit is left out whole: with nMax 26 and a lead byte at 25
        // the result is 25.
        if (i + step > nMax)
            break;
        i += step;
    }
    return i;
}

// PutPlayerBalloon gives a speaker in mode 1 no balloon.
bool IsTransparentCharacter(const CCharacter& c) {
    return c.GetMode() == 1;
}

// The own character or a present table player of that id; null otherwise.
const CCharacter* SpeakerCharacter(int nId) {
    // Tested before the own id, so that an own entry still holding -1 can't match.
    if (nId == -1)
        return nullptr;
    if (nId == g_Pc.m_MyEntry.nUnique)
        return &g_Pc.m_MyCharacter;
    const int index = g_Pc.FindPcIndex(nId);
    if (index < 0 || index >= CPcManager::kMaxPcs)
        return nullptr;
    return &g_Pc.m_PcCharacter[index];
}

// A balloon text's colour (0x00RRGGBB) by chat type.
uint32_t BalloonTextRgb(int nChatType) {
    // NPC balloons carry type 0 and so get the default black.
    switch (nChatType) {
    case 1:
        return 0x64FAFAu;
    case 2:
        return 0xFA9504u;
    case 3:
        return 0x00FF00u;
    case 4:
        return 0xFAFA64u;
    case 5:
        return 0xEBB4E6u;
    case 6:
        return 0xFFA38Au;
    default:
        return 0x000000u;
    }
}

// The next blank-separated word of a text from position i: its start and
// length; false when there is none.
bool NextWord(const char* pszText, size_t& i, size_t& nStart, size_t& nLength) {
    // Leaves i just behind the word, so repeated calls walk the text. "Bob : hi" gives start 0,
    // length 3, then start 4, length 1.
    while (pszText[i] == ' ')
        ++i;
    if (pszText[i] == '\0')
        return false;
    nStart = i;
    while (pszText[i] != '\0' && pszText[i] != ' ')
        ++i;
    nLength = i - nStart;
    return true;
}

} // namespace

plat::GfxRect CChatManager::BalloonFrameRect(int nFrame) {
    if (nFrame < 0 || nFrame >= kBalloonFrames)
        return {};
    // Frames from 12 on share the sizes of the first twelve: frame 14 uses entry 2, 169 by 39.
    const int n = nFrame >= 12 ? nFrame - 12 : nFrame;
    return {0, 0, kFrameSizes[n][0], kFrameSizes[n][1]};
}

// Stops at the first texture that fails and keeps those already loaded; the next call releases
// them before it starts again. Balloons and signs on display are dropped in either case.
plat::HResult CChatManager::LoadTextures() {
    ReleaseTextures();
    ClearOverheads();
    m_pSelectLifeTexture = LoadPackTexture("interface\\tex\\selectlife.tga", plat::kImageFilterNone, 0);
    if (!m_pSelectLifeTexture)
        return plat::kFail;
    m_pPkMarkTexture = LoadPackTexture("Etc\\pkmark.tex", plat::kImageFilterNone, 0);
    if (!m_pPkMarkTexture)
        return plat::kFail;
    for (int i = 0; i < kBalloonFrames; ++i) {
        char szPath[64];
        std::snprintf(szPath, sizeof(szPath), "interface\\tex\\Balloon%d.tga", i);
        m_pBalloonTextures[i] = LoadPackTexture(szPath, plat::kImageFilterNone, 0);
        if (!m_pBalloonTextures[i])
            return plat::kFail;
    }
    return plat::kOk;
}

void CChatManager::ReleaseTextures() {
    for (auto& texture : m_pBalloonTextures)
        texture.reset();
    m_pSelectLifeTexture.reset();
    m_pPkMarkTexture.reset();
}

void CChatManager::ClearOverheads() {
    std::fill(std::begin(m_Balloons), std::end(m_Balloons), SpeechBalloon{});
    m_nBalloonCount = 0;
    std::fill(std::begin(m_Signs), std::end(m_Signs), ShopSign{});
    m_nSignCount = 0;
}

// Returns the length of the whole text (counted up to 4096), not of what the two lines keep.
// BalloonFrame and the drawing choose by that length. At most 26 bytes go into each line and the
// rest is dropped; a null text gives two empty lines and 0.
int CChatManager::SplitBalloonText(const char* pszText, char (&szLine1)[SpeechBalloon::kLineSize],
                                   char (&szLine2)[SpeechBalloon::kLineSize]) {
    // The zero fill supplies the terminators, as the copies below bring none.
    std::memset(szLine1, 0, sizeof(szLine1));
    std::memset(szLine2, 0, sizeof(szLine2));
    if (pszText == nullptr)
        return 0;
    const int length = static_cast<int>(strnlen(pszText, 4096));
    if (length <= kBalloonLineBytes) {
        std::memcpy(szLine1, pszText, static_cast<size_t>(length));
        return length;
    }
    // By characters until 26 bytes are passed: a double-byte character at
    // byte 25 moves the split before it.
    int i = 0;
    // Runs only for texts of 27 bytes or more, so the bytes it looks at lie inside the text. It
    // ends with i at 26 or 27.
    while (i < kBalloonLineBytes)
        i += IsLeadByte(static_cast<unsigned char>(pszText[i])) ? 2 : 1;
    const int split = i > kBalloonLineBytes ? kBalloonLineBytes - 1 : kBalloonLineBytes;
    std::memcpy(szLine1, pszText, static_cast<size_t>(split));
    const int rest = CharBoundaryLength(pszText + split, kBalloonLineBytes);
    std::memcpy(szLine2, pszText + split, static_cast<size_t>(rest));
    return length;
}

// Frames 0 to 3 are for players and 4 to 7 for NPCs, by text length. An NPC text of 10 bytes has
// size 1 and so frame 5, 99 by 67.
int CChatManager::BalloonFrame(const SpeechBalloon& b) {
    const int size = b.nTextLength < 7 ? 0 : b.nTextLength < 13 ? 1 : b.nTextLength < 27 ? 2 : 3;
    return b.nNpcKind == -1 ? size : size + 4;
}

// Works from the life left. From 8.0 down to 7.8 scale and alpha climb from 0 to full: at 7.9 they
// are 0.5 and about 127. In the last 0.5 alpha falls back to 0, at 0.25 again about 127, while
// scale stays 1.
void CChatManager::BalloonFade(float fLife, float& fScale, int& nAlpha) {
    float alpha = 255.0f;
    fScale = 1.0f;
    if (fLife > 7.8f) {
        fScale = (8.0f - fLife) * 5.0f;
        alpha = (8.0f - fLife) * 1275.0f;
    } else if (fLife <= 0.5f) {
        alpha = fLife * 510.0f;
    }
    fScale = std::clamp(fScale, 0.0f, 1.0f);
    // Held to 0..255 because DrawSpeechBalloons shifts it into the top byte of the colour; a life
    // below 0 gives 0.
    nAlpha = alpha >= 255.0f ? 255 : alpha <= 0.0f ? 0 : static_cast<int>(alpha);
}

// Common end of the player balloon calls. Nothing is added when the table is full or the speaker
// is not present.
void CChatManager::PutPlayerBalloon(int nId, const char* pszText, int nChatType) {
    if (m_nBalloonCount >= kMaxBalloons)
        return;
    const CCharacter* speaker = SpeakerCharacter(nId);
    if (speaker == nullptr || IsTransparentCharacter(*speaker))
        return;
    // Must come before the new slot is taken: the removal moves later entries down and lowers the
    // count, which is the index of the free slot.
    RemovePlayerBalloon(nId);
    SpeechBalloon& b = m_Balloons[m_nBalloonCount];
    b = SpeechBalloon{};
    // -1 marks a player's balloon; removal, frame choice, anchor and drawing all tell the two
    // sorts apart by it.
    b.nNpcKind = -1;
    const PcTableEntry* entry = g_Pc.GetPcName(nId);
    b.nPlayerMark = entry != nullptr ? std::max(0, entry->nIndex) : 0;
    b.nActorId = nId;
    b.fLife = kPlayerBalloonLife;
    b.nTextLength = SplitBalloonText(pszText, b.szLine1, b.szLine2);
    // Clamped before the cast, so that 260 becomes 255 and does not wrap to type 4.
    b.byChatType = static_cast<uint8_t>(std::clamp(nChatType, 0, 255));
    ++m_nBalloonCount;
}

void CChatManager::AddSpeechBalloon(int nId, const char* pszText) {
    PutPlayerBalloon(nId, pszText, kNormal);
}

void CChatManager::AddOwnSpeechBalloon(const char* pszText) {
    PutPlayerBalloon(g_Pc.m_MyEntry.nUnique, pszText, kNormal);
}

// With a speaker id the text is shown as passed. With -1 or 0 the speaker is taken from a line of
// the form "Bob : hello there", and only "hello there" goes into the balloon.
void CChatManager::AddSpeechBalloonByName(const char* pszText, int nChatType, int nSpeakerId) {
    if (pszText == nullptr || m_nBalloonCount >= kMaxBalloons)
        return;
    if (nSpeakerId != -1 && nSpeakerId != 0) {
        PutPlayerBalloon(nSpeakerId, pszText, nChatType);
        return;
    }
    size_t i = 0, start = 0, length = 0;
    if (!NextWord(pszText, i, start, length))
        return;
    // The speaker: the own name or a table player's, compared within the
    // name's 12 bytes.
    char szName[sizeof(PcTableEntry::szName) + 1] = {};
    // The array's extra byte keeps a name of the full 12 bytes terminated. A longer word can't be
    // a name and is given up just below.
    std::memcpy(szName, pszText + start, std::min(length, sizeof(PcTableEntry::szName)));
    if (length > sizeof(PcTableEntry::szName))
        return;
    const PcTableEntry& own = g_Pc.m_MyEntry;
    int id = -1;
    // The lengths are compared first, so "Bob" does not match "Bobby"; strnlen is used because a
    // stored name may fill its field without a terminator.
    if (strnlen(own.szName, sizeof(own.szName)) == length && std::memcmp(own.szName, szName, length) == 0 &&
        own.nUnique != -1)
        id = own.nUnique;
    else
        id = g_Pc.FindPcIdByName(szName);
    if (id == 0 || id == -1)
        return;
    // The text after the second word (the ':').
    size_t second = 0, secondLength = 0;
    if (!NextWord(pszText, i, second, secondLength))
        return;
    while (pszText[i] == ' ')
        ++i;
    PutPlayerBalloon(id, pszText + i, nChatType);
}

void CChatManager::PutNpcBalloon(int nNpcUnique, int nNpcKind, const char* pszText, float fLife) {
    if (m_nBalloonCount >= kMaxBalloons || nNpcKind == kSilentNpcKind)
        return;
    // As with players, the old balloon goes before the slot is chosen, so one NPC holds a single
    // balloon at a time.
    RemoveNpcBalloon(nNpcKind, nNpcUnique);
    SpeechBalloon& b = m_Balloons[m_nBalloonCount];
    b = SpeechBalloon{};
    b.nNpcKind = nNpcKind;
    b.nPlayerMark = -1;
    b.nActorId = nNpcUnique;
    b.fLife = fLife;
    b.nTextLength = SplitBalloonText(pszText, b.szLine1, b.szLine2);
    b.byChatType = 0;
    ++m_nBalloonCount;
}

// Speaks line nLine from the NPC kind's own table. A kind or line out of range, or an empty line,
// changes nothing.
void CChatManager::AddNpcSpeechBalloon(int nNpcUnique, int nNpcKind, int nLine) {
    if (nNpcKind < 0 || nNpcKind >= Player_Manager::kNpcModelCount || nLine < 0 ||
        nLine >= NpcAttr::kSpeechCount)
        return;
    const char* line = g_Player_Manager.m_NpcAttr[nNpcKind].szSpeech[nLine];
    // A line may fill its field without a terminator, hence the bounded length and the copy with
    // one byte more.
    const size_t n = strnlen(line, NpcAttr::kSpeechSize);
    if (n == 0)
        return;
    char text[NpcAttr::kSpeechSize + 1] = {};
    std::memcpy(text, line, n);
    // These three kinds keep their balloon for 5 instead of 2.
    const bool longer = nNpcKind == 361 || nNpcKind == 363 || nNpcKind == 365;
    PutNpcBalloon(nNpcUnique, nNpcKind, text, longer ? kLongNpcBalloonLife : kNpcBalloonLife);
}

void CChatManager::AddNpcSpeechBalloonText(int nNpcUnique, int nNpcKind, const char* pszText) {
    // A FindNpc result of kNpcSlots or more means the NPC is not on the map.
    if (pszText == nullptr || g_Map.FindNpc(nNpcKind, nNpcUnique) >= CMapBase::kNpcSlots)
        return;
    PutNpcBalloon(nNpcUnique, nNpcKind, pszText, kNpcBalloonLife);
}

void CChatManager::RemoveBalloonAt(int nIndex) {
    if (nIndex < 0 || nIndex >= m_nBalloonCount)
        return;
    // Closes the gap and keeps the order, so the live balloons stay packed from 0 to the count.
    for (int i = nIndex; i + 1 < m_nBalloonCount; ++i)
        m_Balloons[i] = m_Balloons[i + 1];
    --m_nBalloonCount;
    m_Balloons[m_nBalloonCount] = SpeechBalloon{};
}

void CChatManager::RemovePlayerBalloon(int nId) {
    for (int i = 0; i < m_nBalloonCount; ++i) {
        // The kind is tested too, because an NPC's balloon may hold the same number as its actor
        // id.
        if (m_Balloons[i].nNpcKind == -1 && m_Balloons[i].nActorId == nId) {
            RemoveBalloonAt(i);
            return;
        }
    }
}

void CChatManager::RemoveNpcBalloon(int nNpcKind, int nNpcUnique) {
    for (int i = 0; i < m_nBalloonCount; ++i) {
        if (m_Balloons[i].nNpcKind == nNpcKind && m_Balloons[i].nActorId == nNpcUnique) {
            RemoveBalloonAt(i);
            return;
        }
    }
}

// Finds the screen point the balloon stands on. False means it is not drawn this time; it stays in
// the table.
bool CChatManager::BalloonAnchor(const SpeechBalloon& b, ScreenPos& out) const {
    if (b.nNpcKind != -1) {
        if (!g_Map.IsNpcInView(b.nNpcKind, b.nActorId))
            return false;
        GetActorScreenPos(out, b.nActorId, b.nNpcKind, 1);
        return true;
    }
    if (!g_Pc.IsPcVisible(b.nActorId))
        return false;
    // An actor id of -1 also counts as the own character.
    const bool own = b.nActorId == -1 || b.nActorId == g_Pc.m_MyEntry.nUnique;
    const CCharacter* c = &g_Pc.m_MyCharacter;
    if (!own) {
        const int index = g_Pc.FindPcIndex(b.nActorId);
        if (index < 0 || index >= CPcManager::kMaxPcs || g_Pc.m_PcCharacter[index].m_bActive == 0)
            return false;
        c = &g_Pc.m_PcCharacter[index];
    }
    if (c->m_LinkInfo.link == 1)
        GetHeadScreenPosRaised(out, b.nActorId);
    else
        GetActorScreenPos(out, b.nActorId, -1, 1);
    return true;
}

// Ages and draws in a first pass and removes in a second, so that no entry moves while the
// balloons are being drawn.
void CChatManager::DrawSpeechBalloons(float fDelta) {
    plat::GfxSprite* sprite = g_InterfaceManager.m_pSprite.get();
    plat::GfxFont* font = m_pFonts[0].get();
    for (int i = 0; i < m_nBalloonCount; ++i) {
        SpeechBalloon& b = m_Balloons[i];
        // Comes before the anchor test, so balloons out of view run out as well.
        b.fLife -= fDelta;
        ScreenPos anchor;
        if (!BalloonAnchor(b, anchor))
            continue;
        const int frame = BalloonFrame(b);
        const plat::GfxRect rect = BalloonFrameRect(frame);
        // Normal player chat uses the second texture set, 12 higher, with the same rectangle:
        // frame 2 draws texture 14.
        const int texture = b.nNpcKind == -1 && b.byChatType == kNormal ? frame + 12 : frame;
        float scale = 1.0f;
        int alpha = 255;
        BalloonFade(b.fLife, scale, alpha);
        const int w = rect.right, h = rect.bottom;
        // Centres the balloon over the anchor with its lower edge on it. For frame 2 at scale 1
        // and anchor (400, 300) the corner is (315, 261).
        const int x = static_cast<int>(static_cast<float>(anchor.x) - static_cast<float>(w) * scale * 0.5f);
        int y = static_cast<int>(static_cast<float>(anchor.y) - static_cast<float>(h) * scale);
        // The balloon of the targeted NPC is raised by 50 pixels. The range test on the target
        // index comes first, so a FindNpc result for an absent NPC can't match.
        if (b.nNpcKind != -1 && g_Pc.m_bTargetIsPc == 0 && g_Pc.m_nTargetIndex >= 0 &&
            g_Pc.m_nTargetIndex < CMapBase::kNpcSlots &&
            g_Pc.m_nTargetIndex == g_Map.FindNpc(b.nNpcKind, b.nActorId))
            y -= 50;
        const uint32_t shade = static_cast<uint32_t>(alpha) << 24;
        if (sprite != nullptr && m_pBalloonTextures[texture]) {
            const plat::GfxVec2 at{static_cast<float>(x), static_cast<float>(y)};
            sprite->Draw(m_pBalloonTextures[texture].get(), &rect, nullptr, nullptr, 0.0f, &at,
                         shade | 0xFFFFFFu);
        }
        // The text waits until the opening phase of a player balloon is over.
        if (b.fLife >= 7.8f || font == nullptr)
            continue;
        const int offset = b.nNpcKind == -1 ? 7 : b.nTextLength < 7 ? 15 : 20;
        const uint32_t colour = shade | BalloonTextRgb(b.byChatType);
        font->DrawText(b.szLine1, {x, y + offset, x + w, y + offset + kTextRowHeight}, kBalloonTextFlags,
                       colour);
        if (b.nTextLength > 26)
            font->DrawText(b.szLine2,
                           {x, y + offset + kTextRowHeight, x + w, y + offset + 2 * kTextRowHeight},
                           kBalloonTextFlags, colour);
    }
    // After a removal the next balloon sits at i, so i advances only when nothing was removed.
    for (int i = 0; i < m_nBalloonCount;) {
        if (m_Balloons[i].fLife < 0.0f)
            RemoveBalloonAt(i);
        else
            ++i;
    }
}
