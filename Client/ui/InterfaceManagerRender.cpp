// The interface's per-frame pass: its timers, the strips over the world, the
// shown windows in their order with their contents, and the overlays that lie
// on top of every window.
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "app/FrameTime.h"
#include "app/InputManager.h"
#include "app/RemainingTime.h"
#include "platform/GfxDevice.h"
#include "platform/GfxFont.h"
#include "platform/GfxSprite.h"
#include "platform/GfxStates.h"
#include "player/PcDataTables.h"
#include "ui/InterfaceManager.h"
#include "ui/ItemTooltip.h"
#include "ui/windows/ChatManager.h"
#include "ui/windows/SkillManager.h"
#include "world/Map.h"
#include "world/SceneStartTime.h"

#include <array>
#include <cstring>
#include <string>

namespace {

// One pass draws the whole interface back to front, so the order of the calls in RenderInterface
// decides what covers what. It first measures the time since the last pass, and the fade, the
// blink and the skill timers advance by that delta. Windows are drawn in two steps, first their
// controls and then, outside the loading screen, the contents that belong to their number. Most
// drawing goes through the shared sprite, whose batch must be open; the helpers here rely on the
// caller for that and for the sprite's existence.
constexpr int kFirstTimedCode = 50;
constexpr int kStripIcons = 32; // slots past these are neither drawn nor hovered
constexpr uint32_t kStripColour = 0xC8FFFFFFu;
constexpr uint32_t kHoverBoxColour = 0xB4000000u;
constexpr uint32_t kTimedHoverText = 0xFFFFFF14u;
// The strip ends at the minimap: window 5's control 25 and its frame.
constexpr int kStripWindow = 5;
constexpr int kStripPlaceControl = 25;
constexpr int kStripFrame = 3;

// Place of the k-th shown timed state: three rows of 11, 11 and 10 from the
// anchor leftwards.
plat::GfxVec2 TimedStatePlace(int k, float fAnchorX, float fAnchorY) {
    // Each row starts again at the anchor: k = 10 ends the first row at 176 pixels to the left, k
    // = 11 is back at 16 pixels and 17 lower, and k = 12 lies at 32.
    const float d = 16.0f * static_cast<float>(k);
    if (k <= 10)
        return {fAnchorX - 16.0f - d, fAnchorY};
    if (k <= 21)
        return {fAnchorX - 16.0f - (d - 176.0f), fAnchorY + 17.0f};
    return {fAnchorX - 16.0f - (d - 352.0f), fAnchorY + 34.0f};
}

bool InBox(int x, int y, float fLeft, float fTop, float fSize) {
    // The edges are cut to whole pixels, and the right and bottom ones do not belong to the box.
    const int left = static_cast<int>(fLeft), top = static_cast<int>(fTop), size = static_cast<int>(fSize);
    return x >= left && x < left + size && y >= top && y < top + size;
}

} // namespace

// Each End here is followed by a Begin until the last one. Combat text, the minimap and the login
// screens run while the batch is closed, so a new drawing step has to be placed on the right side
// of these pairs.
void CInterfaceManager::RenderInterface() {
    // 1. The frame delta.
    const uint32_t dwNow = g_dwFrameTime;
    // Milliseconds become seconds: 16 ms gives 0.016. The first pass has no earlier time and uses
    // 0, so the timers do not jump.
    m_fFrameDelta = m_dwLastFrameTime != 0 ? static_cast<float>(dwNow - m_dwLastFrameTime) * 0.001f : 0.0f;
    // Stored before the sprite is checked, so passes without a sprite still move the time on and
    // the next drawn one gets no long delta.
    m_dwLastFrameTime = dwNow;
    if (!m_pSprite)
        return;
    plat::GfxSprite& sprite = *m_pSprite;
    sprite.Begin();
    g_SkillManager.DrawActiveSkillIcons();

    // 2..6. The timed-state strip, the reminder, the blink, the fade, the mouse.
    g_Input.GetCursorPos(m_ptMouse.x, m_ptMouse.y);
    DrawTimedStateStrip();
    UpdateHourReminder();
    UpdateBlinkingControls();
    UpdateFade();
    UpdateEquipmentWarning();

    // 7..11. What lies over the world: combat text, the skill-name strip, the
    // chat labels, the skill timers and the minimap.
    sprite.End();
    m_CombatText.Render(m_fFrameDelta);
    sprite.Begin();
    if (m_nScreenMode == 6 && m_SkillNameStrip.IsDue())
        m_SkillNameStrip.Render(m_fFrameDelta);
    g_ChatManager.TickSystemLines(m_fFrameDelta);
    if (!g_ChatManager.DrawNameLabels())
        g_ChatManager.EndNameTagBatch();
    if (m_bLowerInterfaceShown != 0) {
        g_ChatManager.DrawSpeechBalloons(m_fFrameDelta);
        g_ChatManager.DrawShopSigns(m_fFrameDelta);
    }
    g_SkillManager.TickDelayTimers(m_fFrameDelta);
    g_SkillManager.TickDurationTimers(m_fFrameDelta);
    g_SkillManager.TickReadyAnimations();
    g_SkillManager.TickCancelAnimations();
    TickCooldowns(m_fFrameDelta);
    sprite.End();
    g_App.m_MiniMap.Render();
    sprite.Begin();

    // 12..17. The windows.
    StartTriggeredProgress();
    // Windows 47 and 18 come after the four login screens and so lie over them. The game windows
    // follow, and window 15 covers them all.
    for (int n = 0; n <= 3; ++n)
        DrawLoginWindow(n);
    DrawLoginWindow(47);
    DrawLoginWindow(18);
    DrawGameWindows();
    DrawModalWindow();

    // 18..23. On top of the windows.
    DrawHeldItemPlacement();
    sprite.End();
    UpdateLoginScreens();
    sprite.Begin();
    if (m_nScreenMode == 6) {
        g_SkillManager.DrawDraggedSkill();
        BuildItemTooltip();
    }
    ShowSkillTooltips();
    if (g_pDevice != nullptr) {
        g_pDevice->SetTextureStageState(0, plat::tss::kMagFilter, plat::kFilterLinear);
        g_pDevice->SetTextureStageState(0, plat::tss::kMinFilter, plat::kFilterLinear);
        g_pDevice->SetTextureStageState(0, plat::tss::kMipFilter, plat::kFilterLinear);
    }
    DrawCooldownCovers();
    DrawProgressWindow(58, 57);
    DrawProgressWindow(61, 60);

    // 24..26. The loading picture, the map-name banner.
    DrawLoadingPicture();
    DrawMapNameBanner();
    sprite.End();
}

void CInterfaceManager::DrawHoverBox(const char* pszText, uint32_t dwTextColour) {
    // The width is reckoned at 7 pixels a byte, so a text of 10 bytes gets 70. The box ends at the
    // cursor's x and grows to the left.
    const int w = 7 * static_cast<int>(std::strlen(pszText));
    const int x = m_ptMouse.x - w;
    if (m_pBackTex) {
        const plat::GfxRect source{0, 0, w, 30};
        const plat::GfxVec2 at{static_cast<float>(x), static_cast<float>(m_ptMouse.y + 16)};
        m_pSprite->Draw(m_pBackTex.get(), &source, nullptr, nullptr, 0.0f, &at, kHoverBoxColour);
    }
    if (m_pFont) {
        m_pFont->Begin();
        m_pFont->DrawText(pszText, {x, m_ptMouse.y + 25, x + w, m_ptMouse.y + 40},
                          plat::kTextCenter | plat::kTextNoPrefix, dwTextColour);
        m_pFont->End();
    }
}

void CInterfaceManager::PlaceTimedStateStrip() {
    // Leftwards from the minimap's frame (3 pixels round the main bar's
    // minimap place), level with its top.
    const CInterfaceMenu& bar = m_pInterfaceMenu[kStripWindow];
    // If the bar has too few controls, the anchor keeps its last value.
    if (bar.m_nControlCount <= static_cast<uint32_t>(kStripPlaceControl))
        return;
    const MenuControl& place = bar.m_Controls[kStripPlaceControl];
    // The place is cut to a whole pixel before the frame is taken off: 900.6 becomes 897, so the
    // icons sit on whole pixels.
    m_fTimedStateAnchorX = static_cast<float>(static_cast<int>(place.m_fX) - kStripFrame);
    m_fTimedStateAnchorY = static_cast<float>(static_cast<int>(place.m_fY) - kStripFrame);
}

void CInterfaceManager::DrawTimedStateStrip() {
    PlaceTimedStateStrip();
    static constexpr uint8_t kNoCodes[kTimedStates] = {};
    if (std::memcmp(m_TimedStateCode, kNoCodes, sizeof(kNoCodes)) == 0)
        return; // no timed state: nothing to draw or hover
    int k = 0;
    // slot walks the stored states while k counts the shown ones, so empty slots leave no gap:
    // states in slots 0 and 5 take places 0 and 1. The loop ends after 32 shown states.
    for (int slot = 0; slot < kTimedStates && k < kStripIcons; ++slot) {
        const int nCode = m_TimedStateCode[slot];
        if (nCode == 0)
            continue;
        const plat::GfxVec2 at = TimedStatePlace(k++, m_fTimedStateAnchorX, m_fTimedStateAnchorY);
        // A code without an item (112, or one outside the table) keeps its
        // place but shows no icon and no name.
        const int32_t nItem = ItemCodeOfListChar(nCode);
        if (nItem != 0) {
            const plat::GfxVec2 scale{0.5f, 0.5f};
            if (plat::GfxTexture* pIcon = CItemSlot::GetIcon(nItem))
                m_pSprite->Draw(pIcon, nullptr, &scale, nullptr, 0.0f, &at, kStripColour);
        }
        // The box is 15 pixels wide and the icons 16 apart, so at most one state in a row is
        // hovered.
        if (m_TimedStateShowTime[slot] != 1 || !InBox(m_ptMouse.x, m_ptMouse.y, at.x, at.y, 15.0f))
            continue;
        // The table starts at code 50, so code 53 reads entry 3. It is indexed only when the code
        // has an item; otherwise the box shows the time alone.
        const char* pszName = nItem != 0 ? g_ItemBuffTable[nCode - kFirstTimedCode].szName : "";
        std::string text = pszName;
        text += " (";
        text += FormatRemainingTime(static_cast<uint32_t>(m_TimedStateTime[slot]));
        text += ')';
        DrawHoverBox(text.c_str(), kTimedHoverText);
    }
}

void CInterfaceManager::UpdateHourReminder() {
    // The flag remembers that the reminder opened window 75, so the window is closed once, when
    // the timer no longer reports being within its three seconds.
    if (m_HourTimer.CheckHourElapsed(g_dwFrameTime)) {
        m_bHourReminder = 1;
        OpenWindow(75);
    }
    if (m_bHourReminder != 0 && !m_HourTimer.CheckWithinThreeSeconds(g_dwFrameTime)) {
        m_bHourReminder = 0;
        CloseWindow(75);
    }
}

void CInterfaceManager::UpdateBlinkingControls() {
    // The timer stands still while the lower interface is shown and goes on from the same value
    // afterwards.
    if (m_bLowerInterfaceShown != 0)
        return;
    m_fBlinkTimer += m_fFrameDelta;
    if (m_fBlinkTimer < 1.0f)
        return;
    // Controls 61 and 62 of the quick bar show in turn, a second each.
    MenuControl* c = m_pInterfaceMenu[5].m_Controls;
    // Control 61 takes the old state of 62 before 62 flips. The two therefore end up opposite,
    // even if they started out equal; swapping these lines would make them the same.
    c[61].m_bHidden = c[62].m_bHidden;
    c[62].m_bHidden = c[62].m_bHidden == 0 ? 1 : 0;
    m_fBlinkTimer = 0.0f;
}

void CInterfaceManager::UpdateFade() {
    // A full fade takes one second either way. The clamp keeps the alpha within 0 to 255 and lets
    // a change of direction act at once; a fade of 0.25 gives alpha 63.
    m_fFade += m_bFadeIn == 1 ? m_fFrameDelta : -m_fFrameDelta;
    m_fFade = m_fFade > 1.0f ? 1.0f : m_fFade < 0.0f ? 0.0f : m_fFade;
    m_nFadeAlpha = static_cast<int>(255.0f * m_fFade);
}

void CInterfaceManager::StartTriggeredProgress() {
    // Clearing the trigger makes each one open its window and start its cooldown once. Another
    // value is left in place.
    if (m_byProgressTrigger[0] == 201) {
        OpenWindow(58);
        StartCooldown(2);
        m_byProgressTrigger[0] = 0;
    }
    if (m_byProgressTrigger[1] == 250) {
        OpenWindow(61);
        StartCooldown(3);
        m_byProgressTrigger[1] = 0;
    }
}

void CInterfaceManager::DrawLoginWindow(int nWindow) {
    if (!IsWindowShown(nWindow))
        return;
    // The controls are drawn during loading too; only the contents wait until it is over.
    m_pInterfaceMenu[nWindow].DrawControls(nWindow);
    if (m_bLoadingScreen != 0)
        return;
    switch (nWindow) {
    case 1:
        DrawServerGroupContents();
        break;
    case 2:
        DrawCharacterSlotContents();
        break;
    case 47:
        DrawServerListContents();
        break;
    case 18:
        DrawPasswordBoxContents();
        break;
    default:
        break;
    }
}

void CInterfaceManager::DrawGameWindows() {
    std::array<int, kWindowCount> order{};
    // The order is fixed before drawing starts, and later entries cover earlier ones. A window
    // closed during the loop is still drawn in this pass if its turn is yet to come.
    const int nCount = StackedWindows(order);
    for (int i = 0; i < nCount; ++i) {
        const int n = order[static_cast<size_t>(i)];
        m_pInterfaceMenu[n].DrawControls(n);
        if (m_nScreenMode == 6 && m_bLoadingScreen == 0)
            DrawWindowContents(n);
    }
}

// Called only in screen mode 6 and outside loading. After the window's own contents
// DrawWindowExtras runs for each number, including those the switch does not list.
void CInterfaceManager::DrawWindowContents(int nWindow) {
    switch (nWindow) {
    case 4:
        // The chat log, or the system lines while it is collapsed.
        if (m_pInterfaceMenu[4].m_Controls[0].m_bHidden == 0)
            g_ChatManager.DrawChatWindow();
        else
            g_ChatManager.DrawSystemLines();
        break;
    case 5:
        DrawQuickBarContents();
        break;
    case 6:
        DrawInventoryContents();
        break;
    case 7:
        DrawPartyNames();
        break;
    case 8:
        DrawCharacterStatus();
        break;
    case 9:
        DrawNpcShopContents();
        break;
    case 10:
        DrawTradeContents();
        break;
    case 13:
        // Drawing window 13 closes window 90, so the two do not stay open together.
        CloseWindow(90);
        break;
    case 17:
        g_SkillManager.RenderSkillWindow();
        break;
    case 19:
        DrawQuestWindowContents();
        break;
    case 20:
        DrawAmountWindow();
        break;
    case 30:
        DrawTextInputWindow();
        break;
    case 32:
        DrawRepairCostContents();
        break;
    case 38:
        DrawPriceAmountWindow();
        break;
    case 40:
        DrawOptionsContents();
        break;
    case 46:
        DrawPointAmountWindow();
        break;
    case 48:
        DrawMailWriteContents();
        break;
    case 49:
        DrawMailboxContents();
        break;
    case 51:
        DrawLetterContents();
        break;
    case 86:
        DrawStatSplitContents();
        break;
    case 21:
        DrawWarehouseContents();
        break;
    case 25:
        DrawSkillDetailContents();
        break;
    case 26:
        DrawLearnPageContents();
        break;
    case 27:
        DrawLearnConfirmContents();
        break;
    case 28:
        DrawHorseDetailContents();
        break;
    case 29:
        DrawHorseListContents();
        break;
    case 24:
    case 54:
    case 55:
    case 56:
        DrawUpgradeContents(nWindow);
        break;
    case 37:
        DrawOwnShopContents();
        break;
    case 39:
        DrawVisitedShopContents();
        break;
    case 45:
        DrawServiceContents();
        break;
    case 62:
        DrawAutoPlayContents();
        break;
    case 90:
        DrawStripContents();
        break;
    case 14:
        DrawCommunityLists();
        break;
    case 16:
        DrawInvitationContents();
        break;
    case 50:
    case 52:
        DrawNameListContents(nWindow);
        break;
    case 43:
        DrawFriendNameBox();
        break;
    case 64:
    case 65:
    case 66:
    case 67:
    case 71:
    case 72:
    case 73:
    case 74:
    case 76:
        DrawGuildWindowContents(nWindow);
        break;
    case 35:
        DrawCharmServiceContents();
        break;
    case 36:
        DrawRecipeServiceContents();
        break;
    case 42:
        DrawBillingListContents();
        break;
    case 63:
        DrawItemMallLoading();
        break;
    case 81:
        DrawCatalogueContents();
        break;
    case 82:
        DrawChosenGoodsContents();
        break;
    case 83:
        DrawGiftFriendContents();
        break;
    case 84:
        DrawRewardBoardContents();
        break;
    default:
        break;
    }
    DrawWindowExtras(nWindow);
}

void CInterfaceManager::DrawModalWindow() {
    if (!IsWindowShown(15))
        return;
    // The backdrop must cover the whole screen. This size serves the resolution indexes below 2,
    // the next one serves 2 and 3, and larger indexes ask MenuScreen.
    plat::GfxVec2 size{800.0f, 600.0f};
    const int nSize = g_App.m_nResolutionIndex;
    if (nSize == 2 || nSize == 3) {
        size = {1024.8f, 768.6f};
    } else if (nSize > 3) {
        const MenuScreen screen = MenuScreen::ForSize(nSize);
        size = {static_cast<float>(screen.nWidth), static_cast<float>(screen.nHeight)};
    }
    if (m_pBackTex) {
        // One texel is stretched over the screen, and window 15's controls are drawn on top of it.
        const plat::GfxRect source{0, 0, 1, 1};
        const plat::GfxVec2 origin{0.0f, 0.0f};
        m_pSprite->Draw(m_pBackTex.get(), &source, &size, nullptr, 0.0f, &origin, 0xFFFFFFFFu);
    }
    m_pInterfaceMenu[15].DrawControls(15);
}

void CInterfaceManager::ShowSkillTooltips() {
    if (m_nTooltipKind != 13)
        return;
    const int c = m_nHoverControl;
    if (m_nHoverWindow == 17 && c >= 13 && c <= 16) {
        // Control 13 is the first visible row: with the list scrolled to 5, control 15 shows entry
        // 7. A negative skill means there is nothing to show.
        const int nSkill = g_SkillManager.GetListEntry(g_SkillManager.m_nSkillWindowTop + c - 13);
        if (nSkill >= 0)
            g_SkillManager.ShowSkillTooltip(nSkill);
    } else if (m_nHoverWindow == 26 && c >= 1 && c <= 9 && c % 2 == 1) {
        // Only the odd controls stand for rows: 1, 3, 5, 7 and 9 give rows 0 to 4.
        const int nSkill = GetLearnRowSkill((c - 1) / 2);
        if (nSkill >= 0)
            g_SkillManager.ShowLearnTooltip(nSkill);
    }
}

void CInterfaceManager::DrawCooldownCovers() {
    const float fMax = static_cast<float>(m_byCooldownLimit);
    if (!m_pBackTex || m_byCooldownLimit == 0)
        return; // a limit of 0 covers nothing
    const MenuControl& gauge = m_pInterfaceMenu[5].m_Controls[69];
    const plat::GfxRect source{0, 0, 1, 1};
    for (int t = 0; t < 2; ++t) {
        float fValue = GetCooldown(t);
        if (fValue == 0.0f)
            continue;
        // Keeps the cover between 6 and 60 pixels wide, whatever the timer holds.
        fValue = fValue < 0.0f ? 0.0f : fValue > fMax ? fMax : fValue;
        // The cover grows as the cooldown runs down: with a limit of 100 and 25 left it is 6 + 54
        // * 75 / 100 = 46.5 wide. At exactly 0 it is gone, since the loop skips that value.
        const plat::GfxVec2 scale{6.0f + 54.0f * (fMax - fValue) / fMax, 11.0f};
        const plat::GfxVec2 at{gauge.m_fX + 27.0f, gauge.m_fY + (t == 0 ? 4.0f : 19.0f)};
        m_pSprite->Draw(m_pBackTex.get(), &source, &scale, nullptr, 0.0f, &at, 0xFF000000u);
    }
}

// nWindow tells whether to draw and which timer counts, 2 for window 58 and 3 otherwise; these are
// the cooldowns that StartTriggeredProgress starts. The controls and the texture come from
// nPictureWindow.
void CInterfaceManager::DrawProgressWindow(int nWindow, int nPictureWindow) {
    if (!IsWindowShown(nWindow))
        return;
    CInterfaceMenu& pictures = m_pInterfaceMenu[nPictureWindow];
    const int nTimer = nWindow == 58 ? 2 : 3;
    const bool bRunning = GetCooldown(nTimer) != 0.0f && m_nGauge1Max >= 1;
    const MenuControl& bar = pictures.m_Controls[1];
    // A copy of the control's source rectangle. Its right edge is moved below, so the bar is
    // cropped to its progress and not squeezed.
    plat::GfxRect source{bar.m_rcSource[0], bar.m_rcSource[1], bar.m_rcSource[2], bar.m_rcSource[3]};
    if (nWindow == 58) {
        const MenuControl& c0 = pictures.m_Controls[0];
        const int x = static_cast<int>(c0.m_fX), y = static_cast<int>(c0.m_fY);
        if (m_pFont) {
            // strnlen keeps the read inside the array when the caption fills it without a
            // terminator.
            const std::string caption(m_szProgressCaption,
                                      strnlen(m_szProgressCaption, sizeof(m_szProgressCaption)));
            m_pFont->Begin();
            m_pFont->DrawText(caption, {x + 45, y - 5, x + 365, y + 13},
                              plat::kTextLeft | plat::kTextNoPrefix, 0xFFFFFF00u);
            m_pFont->End();
        }
        if (bRunning) {
            // An amount of 1080000 gives 900 steps, hence 100 - 1 = 99 pixels for the full bar.
            // The integer division drops what is left over: below 1200 the result is -1, which the
            // clamp further down turns into an empty bar.
            const float fSteps = static_cast<float>(m_dwProgressAmount / 1200u) / 900.0f * 100.0f - 1.0f;
            const int k = static_cast<int>(fSteps);
            const float fLeft = static_cast<float>(source.left);
            // The timer counts down from 900, so the bar grows with the time gone: with 450 left
            // and k at 99 it is 49 pixels wide.
            source.right =
                static_cast<int>(fLeft + (900.0f - GetCooldown(2)) * static_cast<float>(k) / 900.0f);
        }
    } else {
        // Window 61 draws no bar without a running timer, whereas window 58 then keeps its whole
        // source rectangle.
        if (!bRunning)
            return;
        // A count of 18000 fills 162 pixels, so 9000 gives 81. The fraction lets the bar move
        // between two counts.
        const float fDone = (static_cast<float>(m_nProgressCount) + m_fProgressFraction) / 18000.0f * 162.0f;
        source.right = source.left + static_cast<int>(fDone);
    }
    // The bar never passes its control's own right edge, nor turns back.
    source.right = source.right > bar.m_rcSource[2] ? bar.m_rcSource[2] : source.right;
    source.right = source.right < source.left ? source.left : source.right;
    plat::GfxTexture* pTexture = pictures.m_Textures[0].m_pTexture.get();
    // A bar without width is not drawn.
    if (pTexture != nullptr && source.right > source.left) {
        const plat::GfxVec2 at{bar.m_fX, bar.m_fY};
        m_pSprite->Draw(pTexture, &source, nullptr, nullptr, 0.0f, &at, 0xFFFFFFFFu);
    }
}

void CInterfaceManager::DrawLoadingPicture() {
    if (m_bLoadingScreen == 0)
        return;
    // Loading ends a banner that is still running. DrawMapNameBanner comes next in the pass and
    // then returns at once.
    if (m_bMapNameBanner != 0) {
        m_bMapNameBanner = 0;
        ReleaseMapNameTex();
    }
    if (m_pLoadingTex) {
        // Layout metrics 4 and 5 give the size of the source, 0 and 1 its scale and 2 and 3 its
        // place.
        const plat::GfxRect source{0, 0, static_cast<int>(g_App.GetLayoutMetric(4)),
                                   static_cast<int>(g_App.GetLayoutMetric(5))};
        const plat::GfxVec2 scale{g_App.GetLayoutMetric(0), g_App.GetLayoutMetric(1)};
        const plat::GfxVec2 at{g_App.GetLayoutMetric(2), g_App.GetLayoutMetric(3)};
        m_pSprite->Draw(m_pLoadingTex.get(), &source, &scale, nullptr, 0.0f, &at, 0xFFFFFFFFu);
    }
    // Called during loading even when there is no picture to draw.
    g_App.RenderLoadingScreen(false);
}

void CInterfaceManager::DrawMapNameBanner() {
    if (m_bMapNameBanner == 0)
        return;
    // One unit of t is 2000 ms, so the banner lasts four seconds: two to appear and two to fade.
    const float t = static_cast<float>(g_dwFrameTime - g_dwSceneStartTime) * 0.0005f;
    m_fMapNameBannerTime = t;
    // The flag and the texture go together, so later passes leave at the first test.
    if (t > 2.0f) {
        m_bMapNameBanner = 0;
        ReleaseMapNameTex();
        return;
    }
    if (!m_pMapNameTex)
        return;
    const int nSize = g_App.m_nResolutionIndex;
    plat::GfxVec2 at{144.0f, 120.0f};
    if (nSize == 2 || nSize == 3) {
        at = {256.0f, 213.0f};
    } else if (nSize > 3) {
        const MenuScreen screen = MenuScreen::ForSize(nSize);
        // Larger screens keep the 1024 by 768 layout centred: at 1920 by 1080 the banner lies at x
        // 448 + 256 = 704 and y 213 + 156 = 369. A height of 768 or less keeps y at 213.
        at = {static_cast<float>((screen.nWidth - 1024) / 2 + 256),
              static_cast<float>(screen.nHeight > 768 ? 213 + (screen.nHeight - 768) / 2 : 213)};
    }
    // The texture holds bands 100 pixels high, chosen by the map's last digit: map 23 takes rows
    // 300 to 400. Adding 10 keeps a negative map number in range, so -3 gives band 7.
    const int nBand = (g_Map.m_nRequestedMap % 10 + 10) % 10;
    const plat::GfxRect source{0, nBand * 100, 512, nBand * 100 + 100};
    // The alpha rises to 255 at t = 1 and falls back to 0 at t = 2; both 0.5 and 1.5 give 127. The
    // end test above keeps t at 2 or less, so the value never turns negative before the cast to
    // unsigned.
    const float fAlpha = t <= 1.0f ? 255.0f * t : 255.0f * (1.0f - (t - 1.0f));
    const uint32_t dwColour = static_cast<uint32_t>(fAlpha) << 24 | 0xFFFFFFu;
    m_pSprite->Draw(m_pMapNameTex.get(), &source, nullptr, nullptr, 0.0f, &at, dwColour);
}
