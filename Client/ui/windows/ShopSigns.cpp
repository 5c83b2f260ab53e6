// Private-shop signs over their owners' heads, and the click that visits a shop.
#include "app/FrameTime.h"
#include "app/WorldInputMessages.h"
#include "net/ClientSession.h"
#include "platform/GfxFont.h"
#include "platform/GfxSprite.h"
#include "platform/GfxTexture.h"
#include "platform/TextFont.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ChatManager.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kSignTextBytes = 26;
constexpr int kSignFrame = 8; // frames 8..11 by kind
constexpr uint32_t kSignBlinkMs = 200;
constexpr uint32_t kSignBlinkColours[4] = {0xFF23FF0Au, 0xFFFFFFFFu, 0xFFFF0101u, 0xFFFFFFFFu};
constexpr uint32_t kSignTextFlags = plat::kTextCenter | plat::kTextNoPrefix;
constexpr int kSignRowHeight = 15;

// A text cut to the sign's 26 bytes at a character boundary.
void CopySignText(char (&szOut)[ShopSign::kTextSize], const char* pszText) {
    // Zeroing the whole buffer first leaves the sign empty for a null text and pads a short one
    // with NULs.
    std::memset(szOut, 0, sizeof(szOut));
    if (pszText == nullptr)
        return;
    int i = 0;
    while (i < kSignTextBytes && pszText[i] != '\0') {
        const unsigned char c = static_cast<unsigned char>(pszText[i]);
        // A byte from 0x81 to 0xFE starts a two-byte character unless the text ends right after
        // it, so the scan never steps over the terminator. After 25 single bytes, a two-byte
        // character would reach 27 and is left out whole.
        const int step = c >= 0x81 && c <= 0xFE && pszText[i + 1] != '\0' ? 2 : 1;
        if (i + step > kSignTextBytes)
            break;
        i += step;
    }
    std::memcpy(szOut, pszText, static_cast<size_t>(i));
}

// The owner's head, or false when a table owner is not active (the signs
// after it then wait for the next frame).
bool SignAnchor(const CChatManager& chat, int nOwner, ScreenPos& out) {
    // The test for -1 keeps an owner id of -1 from matching an own id that is also -1.
    const bool own = nOwner != -1 && nOwner == g_Pc.m_MyEntry.nUnique;
    if (!own) {
        const int index = g_Pc.FindPcIndex(nOwner);
        // Only an owner found in the table and inactive is refused; one that is not in the table
        // still gets a position.
        if (index >= 0 && index < CPcManager::kMaxPcs && g_Pc.m_PcCharacter[index].m_bActive == 0)
            return false;
    }
    chat.GetActorScreenPos(out, nOwner, -1, 1);
    return true;
}

// Transparent means mode 1, read from the own character or from the owner's table entry. An owner
// not found in the table counts as visible.
bool IsOwnerTransparent(int nOwner) {
    if (nOwner != -1 && nOwner == g_Pc.m_MyEntry.nUnique)
        return g_Pc.m_MyCharacter.GetMode() == 1;
    const int index = g_Pc.FindPcIndex(nOwner);
    return index >= 0 && index < CPcManager::kMaxPcs && g_Pc.m_PcCharacter[index].GetMode() == 1;
}

} // namespace

// A full list or a transparent owner drops the sign silently. Existing signs are not searched, so
// a second call for the same owner adds a second sign.
void CChatManager::AddShopSign(int nOwnerId, const char* pszTitle, const char* pszMessage, int nKind) {
    if (m_nSignCount >= kMaxSigns || IsOwnerTransparent(nOwnerId))
        return;
    ShopSign& sign = m_Signs[m_nSignCount];
    sign = ShopSign{};
    // Starting the clock now puts the first blink colour at least 200 ms away.
    sign.dwBlinkTime = LoadFrameTime();
    sign.nOwner = nOwnerId;
    CopySignText(sign.szTitle, pszTitle);
    CopySignText(sign.szMessage, pszMessage);
    // Kinds outside 0..3 become 0, which keeps the balloon frame within 8..11 when drawn.
    sign.byKind = static_cast<uint8_t>(nKind >= 0 && nKind <= 3 ? nKind : 0);
    ++m_nSignCount;
}

// Mode 0 clears every sign and ignores the owner, mode 1 removes the owner's first sign, and other
// modes do nothing.
void CChatManager::RemoveShopSign(int nOwnerId, int nMode) {
    if (nMode == 0) {
        std::fill(std::begin(m_Signs), std::end(m_Signs), ShopSign{});
        m_nSignCount = 0;
        return;
    }
    if (nMode != 1)
        return;
    const int i = FindShopSign(nOwnerId);
    if (i < 0)
        return;
    // Closes the gap and keeps the order, because the loops rely on the first m_nSignCount entries
    // being in use. Removing index 1 of 4 moves 2 to 1 and 3 to 2, and slot 3 is then emptied.
    for (int j = i; j + 1 < m_nSignCount; ++j)
        m_Signs[j] = m_Signs[j + 1];
    --m_nSignCount;
    m_Signs[m_nSignCount] = ShopSign{};
}

int CChatManager::FindShopSign(int nOwnerId) const {
    for (int i = 0; i < m_nSignCount; ++i) {
        if (m_Signs[i].nOwner == nOwnerId)
            return i;
    }
    return -1;
}

void CChatManager::DrawShopSigns(float /*fDelta*/) {
    plat::GfxSprite* sprite = g_InterfaceManager.m_pSprite.get();
    const uint32_t now = LoadFrameTime();
    for (int i = 0; i < m_nSignCount; ++i) {
        ShopSign& sign = m_Signs[i];
        if (!g_Pc.IsPcVisible(sign.nOwner))
            continue;
        ScreenPos anchor;
        if (!SignAnchor(*this, sign.nOwner, anchor))
            break;
        const int frame = kSignFrame + sign.byKind;
        const plat::GfxRect rect = BalloonFrameRect(frame);
        // The balloon is centred on the anchor and its bottom edge rests there. ClickShopSign
        // repeats this placement, so a change here belongs there too.
        const int x = anchor.x - rect.right / 2;
        const int y = anchor.y - rect.bottom;
        if (sprite != nullptr && m_pBalloonTextures[frame]) {
            const plat::GfxVec2 at{static_cast<float>(x), static_cast<float>(y)};
            sprite->Draw(m_pBalloonTextures[frame].get(), &rect, nullptr, nullptr, 0.0f, &at, 0xFFFFFFFFu);
        }
        // The unsigned difference stays right when the tick counter wraps. At most one colour step
        // is taken per draw, however long the last frame was.
        if (sign.byKind == 3 && now - sign.dwBlinkTime >= kSignBlinkMs) {
            sign.dwColour = kSignBlinkColours[sign.byBlinkStep & 3];
            sign.byBlinkStep = static_cast<uint8_t>((sign.byBlinkStep + 1) % 4);
            sign.dwBlinkTime = now;
        }
        const bool title = sign.szTitle[0] != '\0';
        const bool message = sign.szMessage[0] != '\0';
        // The balloon is already drawn at this point; a sign without texts simply stays blank.
        if (!title && !message)
            continue;
        const int nFont = sign.byKind <= 1 ? 0 : sign.byKind == 2 ? 2 : 3;
        plat::GfxFont* font = m_pFonts[nFont].get();
        if (font == nullptr)
            continue;
        const uint32_t colour = sign.byKind <= 1   ? 0xFFFFFFFFu
                                : sign.byKind == 2 ? 0xFFFFFF00u
                                                   : sign.dwColour;
        // Kinds 2 and 3 move only the left edge by 7, so their centred text shifts about half as
        // far to the right.
        const int left = sign.byKind <= 1 ? x : x + 7;
        const int right = x + rect.right;
        auto row = [&](const char* text, int top) {
            font->DrawText(text, {left, y + top, right, y + top + kSignRowHeight}, kSignTextFlags, colour);
        };
        if (title && message) {
            row(sign.szTitle, 52);
            row(sign.szMessage, sign.byKind == 3 ? 70 : 69);
        } else {
            // A single text goes at 60, between the two rows used when both are present.
            row(title ? sign.szTitle : sign.szMessage, 60);
        }
    }
}

// Returns true when a sign took the click and the visit request was sent. While a shop visit is
// on, the click is left alone.
bool CChatManager::ClickShopSign() {
    CInterfaceManager& ui = g_InterfaceManager;
    if (ui.m_bShopVisit == 1)
        return false;
    m_nClickX = ui.m_ptMouse.x;
    m_nClickY = ui.m_ptMouse.y;
    // The size of frame 8 serves as the click area for all kinds.
    const plat::GfxRect size = BalloonFrameRect(kSignFrame);
    for (int i = 0; i < m_nSignCount; ++i) {
        const ShopSign& sign = m_Signs[i];
        if (!g_Pc.IsPcVisible(sign.nOwner))
            continue;
        ScreenPos anchor;
        if (!SignAnchor(*this, sign.nOwner, anchor))
            continue;
        const int x = anchor.x - size.right / 2;
        const int y = anchor.y - size.bottom;
        if (m_nClickX < x || m_nClickX >= x + size.right || m_nClickY < y || m_nClickY >= y + size.bottom)
            continue;
        // Cleared first, so an owner without a table entry leaves the name empty; the request is
        // sent all the same.
        std::memset(ui.m_szShopOwnerName, 0, sizeof(ui.m_szShopOwnerName));
        if (const PcTableEntry* owner = g_Pc.GetPcName(sign.nOwner))
            std::memcpy(ui.m_szShopOwnerName, owner->szName,
                        std::min(sizeof(ui.m_szShopOwnerName), sizeof(owner->szName)));
        PrivateShopMsg msg = {};
        msg.header.wType = CM_PRIVATESHOP_437;
        msg.byKind = 0;
        msg.nValue = sign.nOwner;
        g_Session.m_NetClient.Send(&msg, sizeof(msg));
        return true;
    }
    return false;
}
