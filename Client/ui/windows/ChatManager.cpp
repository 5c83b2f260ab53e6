#include "ui/windows/ChatManager.h"

#include "app/D3DApplication.h"
#include "app/Placeholder.h"
#include "platform/GfxDevice.h"
#include "platform/MathOps.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "world/Camera.h"
#include "world/Map.h"

#include <cmath>

namespace {

// A whole pixel of a projected coordinate: + 0.5, truncated; 0 when it is
// not finite or beyond the int range.
int32_t ChatPixelOf(float v) {
    const float p = v + 0.5f;
    if (!std::isfinite(p) || p <= -2147483648.0f || p >= 2147483648.0f)
        return 0;
    return static_cast<int32_t>(p);
}

// A model point through the world matrix, the camera's view and projection
// and the back buffer's viewport.
ScreenPos ProjectModelPoint(const plat::Vec3& point, const plat::Matrix4& world) {
    if (g_pDevice == nullptr)
        return {};
    const plat::Matrix4 m = plat::Multiply(plat::Multiply(world, g_Camera.m_matView), g_Camera.m_matProj);
    const plat::Vec4 clip = plat::Transform(point, m);
    if (clip.w == 0.0f)
        return {};
    const float w = static_cast<float>(g_pDevice->BackBufferWidth());
    const float h = static_cast<float>(g_pDevice->BackBufferHeight());
    return {ChatPixelOf((1.0f + clip.x / clip.w) * w * 0.5f),
            ChatPixelOf((1.0f - clip.y / clip.w) * h * 0.5f)};
}

} // namespace

void CChatManager::GetActorScreenPos(ScreenPos& out, int nId, int nNpcKind, int nTop) const {
    out = {};
    if (nNpcKind == -1) {
        const bool own = nId == -1 || nId == g_Pc.m_MyEntry.nUnique;
        if (!own && g_Pc.FindPcIndex(nId) >= CPcManager::kMaxPcs)
            return;
        const float y = g_Pc.GetPcBoxPoint(nId, nTop == 1 ? 0 : 1).y;
        out = ProjectModelPoint({0.0f, y, 0.0f}, g_Pc.GetPcMatrix(nId));
        return;
    }
    if (g_Map.FindNpc(nNpcKind, nId) >= CMapBase::kNpcSlots)
        return;
    const float top = g_Map.GetNpcBoundsMax(nNpcKind, nId).y;
    out = ProjectModelPoint({0.0f, top, 0.0f}, g_Map.GetNpcMatrix(nNpcKind, nId));
}

const char* CChatManager::FriendName(int n) const {
    if (n < 0 || n >= InterfaceState::kFriendRows)
        return "";
    return g_InterfaceManager.m_FriendRows[n].szName;
}

const char* CChatManager::WhisperListName(int n) const {
    // TODO: the whisper list's names.
    PlaceholderCall("CChatManager::WhisperListName(%d)", n);
    return "";
}

void CChatManager::AddSpeechBalloon(CCharacter* pCharacter, const char* pszText) {
    PlaceholderCall("CChatManager::AddSpeechBalloon(%s,%s)", pCharacter != nullptr ? "character" : "null",
                    pszText);
}

void CChatManager::AddSpeechBalloonByName(const char* pszText, int nChatType, int nSpeakerId) {
    PlaceholderCall("CChatManager::AddSpeechBalloonByName(%s,%d,%d)", pszText, nChatType, nSpeakerId);
}

void CChatManager::AddNpcSpeechBalloon(int nNpcKind, int nNpcUnique, int nLine) {
    PlaceholderCall("CChatManager::AddNpcSpeechBalloon(%d,%d,%d)", nNpcKind, nNpcUnique, nLine);
}

// TODO: the balloons, signs and name labels; until they are built these
// draw nothing.

void CChatManager::RemoveNpcBalloon(int /*nNpcKind*/, int /*nNpcUnique*/) {}

void CChatManager::RemoveShopSign(int nOwnerId, int nMode) {
    PlaceholderCall("CChatManager::RemoveShopSign(%d,%d)", nOwnerId, nMode);
}

bool CChatManager::ClickShopSign() {
    return false;
}

void CChatManager::LoadTextures() {}

bool IsDbcsCharBoundary(const char* pszText, int nLength) {
    // A lead byte (0x81..0xFE) starts a two-byte character.
    if (pszText == nullptr || nLength <= 0)
        return true;
    int i = 0;
    while (i < nLength && pszText[i] != '\0') {
        const unsigned char c = static_cast<unsigned char>(pszText[i]);
        i += (c >= 0x81 && c <= 0xFE && pszText[i + 1] != '\0') ? 2 : 1;
    }
    return i <= nLength;
}

bool CChatManager::DrawNameLabels() {
    return true;
}

void CChatManager::EndNameTagBatch() {}

void CChatManager::DrawSpeechBalloons(float /*fDelta*/) {}

void CChatManager::DrawShopSigns(float /*fDelta*/) {}
