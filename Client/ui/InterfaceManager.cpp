#include "ui/InterfaceManager.h"

#include "app/ClientApp.h"
#include "app/FrameTime.h"
#include "net/ClientSession.h"
#include "platform/GfxSprite.h"
#include "platform/Random.h"
#include "world/Map.h"
#include "world/SceneStartTime.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

bool CInterfaceManager::IsWindowShown(int nWindow) const {
    if (nWindow < 0 || nWindow >= kWindowCount)
        return false;
    // Stale bits are not refreshed for one window: the flag itself is read.
    if (!AreShownBitsCurrent())
        return m_pInterfaceMenu[nWindow].m_bShown != 0;
    return (m_ShownBits[nWindow / 64] >> (nWindow % 64) & 1) != 0;
}

void CInterfaceManager::RefreshShownBits() const {
    // The count is read first: a change during the walk leaves the bits stale.
    const uint64_t nChanges = ShownFlag::Changes();
    m_ShownBits[0] = m_ShownBits[1] = 0;
    for (int n = 0; n < kWindowCount; ++n)
        if (m_pInterfaceMenu[n].m_bShown != 0)
            m_ShownBits[n / 64] |= uint64_t{1} << (n % 64);
    m_nShownChanges = nChanges;
}

int CInterfaceManager::NextShownWindow(int nWindow) const {
    if (nWindow < 0)
        nWindow = 0;
    if (nWindow >= kWindowCount)
        return kWindowCount;
    if (!AreShownBitsCurrent())
        RefreshShownBits();
    int word = nWindow / 64;
    uint64_t bits = m_ShownBits[word] & ~uint64_t{0} << (nWindow % 64);
    while (bits == 0 && ++word < 2)
        bits = m_ShownBits[word];
    return bits != 0 ? word * 64 + std::countr_zero(bits) : kWindowCount;
}

bool CInterfaceManager::IsDialogWindow(int nWindow) {
    switch (nWindow) {
    case 11: // the game menu
    case 16: // an invitation
    case 20: // amounts
    case 46:
    case 22: // the own modes and the actions on a player
    case 23:
    case 25: // a skill's page
    case 27: // the skill learning question
    case 30: // text input
    case 32: // the repair cost
    case 33: // name change
    case 38: // a price
    case 43: // a friend's name
    case 84: // popups about a name
    case 86:
    case 88:
        return true;
    default:
        return false;
    }
}

void CInterfaceManager::RaiseWindow(int nWindow) {
    if (nWindow < 0 || nWindow >= kWindowCount)
        return;
    m_dwWindowRaised[nWindow] = ++m_dwRaiseCount;
    m_DialogsSeen[nWindow / 64] |= uint64_t{1} << (nWindow % 64);
}

int CInterfaceManager::StackedWindows(std::array<int, kWindowCount>& order) {
    // The count is read before the walk: a change during it makes the next
    // call walk again.
    const uint64_t nShownChanges = ShownFlag::Changes();
    if (nShownChanges != m_nStackedShownChanges || m_dwRaiseCount != m_dwStackedRaiseCount) {
        m_nStackedCount = BuildStackedOrder(m_StackedOrder);
        m_nStackedShownChanges = nShownChanges;
        m_dwStackedRaiseCount = m_dwRaiseCount;
    }
    std::copy_n(m_StackedOrder.begin(), m_nStackedCount, order.begin());
    return m_nStackedCount;
}

int CInterfaceManager::BuildStackedOrder(std::array<int, kWindowCount>& order) {
    int nCount = 0, nDialogs = 0;
    std::array<int, kWindowCount> dialogs{};
    for (int n = NextShownWindow(4); n < kWindowCount; n = NextShownWindow(n + 1)) {
        if (n == 12 || n == 15 || n == 18 || n == 47)
            continue;
        if (!IsDialogWindow(n)) {
            order[static_cast<size_t>(nCount++)] = n;
            continue;
        }
        // A dialog shown by its flag alone counts as opened now.
        const uint64_t bit = uint64_t{1} << (n % 64);
        if ((m_DialogsSeen[n / 64] & bit) == 0)
            RaiseWindow(n);
        dialogs[static_cast<size_t>(nDialogs++)] = n;
    }
    for (int n = 0; n < kWindowCount; ++n)
        if (IsDialogWindow(n) && !IsWindowShown(n))
            m_DialogsSeen[n / 64] &= ~(uint64_t{1} << (n % 64));
    std::stable_sort(dialogs.begin(), dialogs.begin() + nDialogs,
                     [this](int a, int b) { return m_dwWindowRaised[a] < m_dwWindowRaised[b]; });
    for (int i = 0; i < nDialogs; ++i)
        order[static_cast<size_t>(nCount++)] = dialogs[static_cast<size_t>(i)];
    return nCount;
}

plat::HResult CInterfaceManager::CreateLoadingTex(const char* /*pszGameDir*/) {
    char szPath[64];
    std::snprintf(szPath, sizeof(szPath), "Interface\\Etc\\maploading%01d.jpg", plat::CrtRand() % 5);
    // Kept in the file's own colours, without a colour key.
    m_pLoadingTex = LoadPackTexture(szPath, plat::kImageFilterTriangle, 0);
    return m_pLoadingTex ? plat::kOk : plat::kFail;
}

void CInterfaceManager::ReleaseLoadingTex() {
    m_pLoadingTex.reset();
}

plat::HResult CInterfaceManager::LoadMapNameTex(const char* /*pszGameDir*/) {
    const int nMap = g_Map.m_nRequestedMap;
    if (nMap < 0)
        return plat::kFail;
    char szPath[64];
    std::snprintf(szPath, sizeof(szPath), "Interface\\Etc\\mapname_%02d.tga", nMap / 10);
    m_pMapNameTex = LoadPackTexture(szPath, plat::kImageFilterTriangle, 0xFF000000u);
    return m_pMapNameTex ? plat::kOk : plat::kFail;
}

void CInterfaceManager::StartMapNameBanner() {
    m_bMapNameBanner = 1;
    g_dwSceneStartTime = g_dwFrameTime;
}

void CInterfaceManager::ReleaseMapNameTex() {
    m_pMapNameTex.reset();
}

bool CInterfaceManager::IsChangedNoticeShown() const {
    return static_cast<int32_t>(m_dwChangedNoticeEnd - g_dwFrameTime) > 0;
}

int CInterfaceManager::DrawChangedNotice() {
    if (!IsChangedNoticeShown() || !m_pSprite || !m_pChangedTex)
        return 0;
    const plat::GfxRect source{0, 0, 256, 128};
    plat::GfxVec2 position{272.0f, 236.0f};
    if (g_App.m_nResolutionIndex > 1) {
        const MenuScreen screen = MenuScreen::ForSize(g_App.m_nResolutionIndex);
        position = {static_cast<float>(screen.nWidth - 800) + 272.0f,
                    static_cast<float>(screen.nHeight - 600) + 236.0f};
    }
    const uint32_t dwLeft = m_dwChangedNoticeEnd - g_dwFrameTime;
    uint32_t dwColour = 0xFFFFFFFFu;
    if (dwLeft < 1000)
        dwColour = (dwLeft * 255 / 1000) << 24 | 0xFFFFFFu;
    m_pSprite->Begin();
    m_pSprite->Draw(m_pChangedTex.get(), &source, nullptr, nullptr, 0.0f, &position, dwColour);
    m_pSprite->End();
    return 0;
}

void CInterfaceManager::SendCM_413() {
    if (m_bWorldEntryNoticeSent != 0)
        return;
    // 20 bytes like the warehouse forms of message 413, whose byte 19 names
    // the form (0..4); the world-entry notice carries 5 there, the rest zero.
    uint8_t msg[20] = {};
    constexpr uint16_t kType = 413;
    std::memcpy(msg, &kType, sizeof(kType));
    msg[19] = 5;
    g_Session.m_NetClient.Send(msg, sizeof(msg));
    m_bWorldEntryNoticeSent = 1;
}
