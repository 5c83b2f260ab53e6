// Drawing a window's controls: the row of a button, gauges and the rules of
// single windows.
#include "ui/InterfaceMenu.h"

#include "EngineLibs/OBJ/HorseList.h"
#include "app/ClientApp.h"
#include "platform/Clock.h"
#include "platform/DrawnFrame.h"
#include "platform/GfxSprite.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/SkillManager.h"
#include "world/Camera.h"

#include <algorithm>

namespace {

// How one control is drawn this frame.
struct ControlDraw {
    // Starts as the control's file rectangle moved to its row; the rules then cut it, which
    // shortens bars without touching the stored control.
    plat::GfxRect source;
    plat::GfxVec2 scale;
    plat::GfxVec2 pos;
    int brightness = 255;
    int alpha = 255;
    // Added to the brightness per channel, and the sum is masked to eight bits, so a rule that
    // adds colour has to lower the brightness first.
    int addR = 0, addG = 0, addB = 0;
    bool bRotate = false;
    plat::GfxVec2 centre;
    float angle = 0.0f;
    bool bSkip = false;
};

bool PointIn(int x, int y, int left, int top, int right, int bottom) {
    return x >= left && x < right && y >= top && y < bottom;
}

// The order of the comparisons also turns a NaN into 0, since both tests fail for it.
float Clamp01(double v) {
    return static_cast<float>(v > 1.0 ? 1.0 : v > 0.0 ? v : 0.0);
}

// The fraction a / b of the halved progress pair, 0..1 (0 when the
// needed value is not positive).
float ExpFraction(const InterfaceState& s) {
    // The test is on the halved value, so a next value of 1 counts as none. Progress 300 of 1000
    // gives 150 / 500 = 0.3.
    const int64_t need = s.m_nProgressNext >> 1;
    return need > 0 ? Clamp01(static_cast<double>(s.m_nProgress >> 1) / static_cast<double>(need)) : 0.0f;
}

int PositiveMod5(int v) {
    // The % operator keeps the sign of v, so -3 gives -3 and the added 5 brings it to 2.
    return ((v % 5) + 5) % 5;
}

int Width(const plat::GfxRect& r) {
    return r.right - r.left;
}

// The gauge rules: the horizontal scale from a game value.
void GaugeScale(int nWindow, int i, const MenuControl& c, ControlDraw& d) {
    // Called only for controls with m_bGauge set to 1, after the file's scale is in d. A control
    // that matches no branch keeps that scale.
    const CInterfaceManager& ui = g_InterfaceManager;
    if (nWindow == 5 && i == 21) {
        d.scale = {ExpFraction(ui), c.m_fScaleY};
    } else if (nWindow == 7 && i >= 8 && i <= 15) {
        // Members are aligned to the end of the controls: with a count of 3, controls 13, 14 and
        // 15 show members 0, 1 and 2, and control 12 gives -1 and zero width.
        const int member = i - 16 + ui.m_nPartyCount;
        const bool bValid = member >= 0 && member < ui.m_nPartyCount && member < InterfaceState::kPartySize;
        d.scale = {bValid ? Clamp01(0.01 * ui.m_PartyList[member].byState) : 0.0f, c.m_fScaleY};
    } else if (nWindow == 14 && i >= 7 && i <= 14) {
        // Here members run from the start, so control 7 shows member 0. The state value counts as
        // a percentage: 75 gives a scale of 0.75.
        const int member = i - 7;
        if (member < ui.m_nPartyCount && member < InterfaceState::kPartySize)
            d.scale = {Clamp01(0.01 * ui.m_PartyList[member].byState), c.m_fScaleY};
        else
            d.scale = {0.0f, 0.0f};
    } else if (ui.m_nScreenMode == 5) {
        d.scale = {0.0f, c.m_fScaleY};
    }
}

// The main bar's rules (window 5).
void MainBarRule(CInterfaceMenu& menu, int i, ControlDraw& d) {
    const CInterfaceManager& ui = g_InterfaceManager;
    const int mx = ui.m_ptMouse.x, my = ui.m_ptMouse.y;
    const int h = d.source.bottom - d.source.top;
    if (i == 4 || i == 68) {
        d.bSkip = !PointIn(mx, my, 13, 8, 171, 91);
    } else if (i >= 5 && i <= 9) {
        // Five stacked segments of 20 units each.
        const int v = ui.m_nSegmentValue[0];
        // Values outside a segment clamp to empty or full: v = 50 fills controls 5 and 6, half of
        // 7 and nothing of 8 and 9. Cutting the bottom keeps the top edge in place.
        const double fraction = Clamp01(std::min(20, v - 20 * (i - 5)) / 20.0);
        d.source.bottom = d.source.top + static_cast<int>(h * fraction);
        // Alpha runs over the segments in steps of 50 from 55 to 255. At step 0 control 5 has 55
        // and control 9 has 255; at step 1 control 5 has 255 and control 6 has 55, so the pattern
        // moves one segment per step.
        if (ui.m_fSegmentFlash[0] != 0.0f)
            d.alpha = 55 + 50 * PositiveMod5(i - 5 - PositiveMod5(ui.m_nSegmentFlashStep[0]));
    } else if (i >= 10 && i <= 14) {
        // Five segments of 88 units that fill from the bottom.
        const int v = ui.m_nSegmentValue[1];
        // With v = 100, control 10 is full and control 11 has 12 of its 88 units, so 76/88 of its
        // height is cut from the top.
        const int filled = std::clamp(v - 88 * (i - 10), 0, 88);
        const int top = d.source.top + h * (88 - filled) / 88;
        // Moves the picture down by the rows cut, so that its lower edge stays put. This needs the
        // old source top, so it must come before the next assignment.
        d.pos.y += static_cast<float>(top - d.source.top);
        d.source.top = top;
        if (ui.m_fSegmentFlash[1] != 0.0f)
            d.alpha = 95 + 40 * PositiveMod5(i - 10 - PositiveMod5(ui.m_nSegmentFlashStep[1]));
    } else if (i == 16 || i == 21) {
        d.bSkip = menu.m_Controls[20].m_nPressed == 0;
    } else if (i == 17 || i == 18) {
        const int cur = i == 17 ? ui.m_nGauge1Cur : ui.m_nGauge2Cur;
        const int max = i == 17 ? ui.m_nGauge1Max : ui.m_nGauge2Max;
        // A maximum below 1 leaves the bar uncut and avoids dividing by zero. Otherwise 30 of 120
        // on a bar 100 wide shows 25.
        if (max >= 1)
            d.source.right =
                d.source.left +
                static_cast<int>(Width(d.source) * static_cast<double>(std::clamp(cur, 0, max)) / max);
    } else if (i == 19) {
        if ((ui.m_nProgressNext >> 1) > 0)
            d.source.right = d.source.left + static_cast<int>(Width(d.source) * ExpFraction(ui));
    } else if (i == 25) {
        d.bRotate = true;
        d.centre = {60.5f, 60.5f};
        d.angle = -g_Camera.m_fYaw;
    } else if (i == 40) {
        if (ui.m_nChatFilter == 0)
            d.brightness = 50;
    } else if (i == 42) {
        if (ui.m_EditBox[3].m_bFocus == 0)
            d.brightness = 50;
    }
    // Stands outside the chain above so that it is tested for these controls whatever branch ran.
    if (i >= 61 && i <= 63 && ui.m_bLowerInterfaceShown)
        d.bSkip = true;
}

// The controls that show only while the mouse is over the shared tab place
// of windows 8, 14, 17 and 19.
bool TabHintHidden(int nWindow, int i) {
    const bool bHint = (nWindow == 8 && i == 10) || (nWindow == 14 && i == 74) ||
                       (nWindow == 17 && i == 17) || (nWindow == 19 && i == 14);
    if (!bHint)
        return false;
    // The place is measured from control 6 of window 8 whichever window is being drawn. With that
    // control at (100, 200) the hint shows for x 100 to 139 and y 200 to 303.
    const MenuControl& anchor = g_InterfaceManager.m_pInterfaceMenu[8].m_Controls[6];
    const int x = static_cast<int>(anchor.m_fX), y = static_cast<int>(anchor.m_fY);
    return !PointIn(g_InterfaceManager.m_ptMouse.x, g_InterfaceManager.m_ptMouse.y, x, y, x + 40, y + 104);
}

// Rules that move or show controls before the window is drawn.
void PrepareWindow(CInterfaceMenu& menu, int nWindow) {
    // These changes are written to the window's own controls, not to a per-frame copy, so they
    // last after the draw and HitTest sees them as well.
    const CInterfaceManager& ui = g_InterfaceManager;
    if (nWindow == 24) {
        const int k = ui.m_nUpgradeChoice;
        // Choices 1 to 5 stand at controls 2 to 6, so choice 3 moves the mark to control 4. Any
        // other value leaves it at its last place.
        if (k >= 1 && k <= 5)
            menu.m_Controls[13].m_fX = menu.m_Controls[k + 1].m_fX;
    } else if (nWindow == 35 || nWindow == 36) {
        const int k = ui.m_nCharmChosenSlot;
        MenuControl& mark = menu.m_Controls[32];
        // Slots 1 to 10 are controls 21 to 30; outside that range the mark is hidden, so no index
        // is formed from the value.
        if (k >= 1 && k <= 10) {
            mark.m_fX = menu.m_Controls[20 + k].m_fX;
            mark.m_fY = menu.m_Controls[20 + k].m_fY;
            mark.m_bHidden = 0;
        } else {
            mark.m_bHidden = 1;
        }
        const int m = ui.m_Charm.m_nCharmCount; // the next material slot
        MenuControl& second = menu.m_Controls[31];
        // Counts 0 to 8 map to controls 12 to 20, the last ones before the slots used above.
        if (ui.m_bCharmSecondMark == 1 && m >= 0 && m <= 8) {
            second.m_fX = menu.m_Controls[12 + m].m_fX;
            second.m_fY = menu.m_Controls[12 + m].m_fY;
            second.m_bHidden = 0;
        } else {
            second.m_bHidden = 1;
        }
    }
}

// Rules of single windows on one control.
void WindowRule(CInterfaceMenu& menu, int nWindow, int i, ControlDraw& d, bool& bCloseAfter) {
    // Runs after the row, scale and position are set, so a rule here overrides them for this
    // control and this frame.
    const CInterfaceManager& ui = g_InterfaceManager;
    switch (nWindow) {
    case 2:
    case 3:
        // 1.28 is 1024 / 800, the width ratio between the two smallest screen sizes; it replaces
        // the file's scale.
        if (MenuScreen::ForSize(g_App.m_nResolutionIndex).nSize >= 2)
            d.scale = {1.28f, 1.28f};
        break;
    case 4:
        // Clamped because the colour keeps only the low eight bits of alpha: 300 would otherwise
        // come out as 44.
        d.alpha = std::clamp(ui.m_nChatOpacity, 0, 255);
        break;
    case 5:
        MainBarRule(menu, i, d);
        break;
    case 24: {
        const int k = ui.m_nUpgradeChoice;
        // Choice 0 marks control 12; choices 1 to 5 mark control 13, which PrepareWindow has
        // already moved to the chosen place.
        if ((k == 0 && i == 12) || (k >= 1 && k <= 5 && i == 13)) {
            // From zero the added values give exactly 255, 255, 100. Left at 255, the red sum
            // would be 510 and wrap to 254.
            d.brightness = 0;
            d.addR = 255;
            d.addG = 255;
            d.addB = 100;
        }
        break;
    }
    case 26:
        if (ui.IsWindowShown(27)) {
            d.brightness = 100;
        } else {
            // The two controls of a row show one skill of the learning page.
            int row = -1;
            // Odd controls 1 to 9 and controls 15 to 19 both map to rows 0 to 4, so controls 7 and
            // 18 share row 3. Other controls keep row -1 and are not dimmed.
            if (i >= 1 && i <= 9 && i % 2 == 1)
                row = (i - 1) / 2;
            else if (i >= 15 && i <= 19)
                row = i - 15;
            const int skill = row >= 0 ? ui.GetLearnRowSkill(row) : -1;
            if (skill >= 0 && !g_SkillManager.CanLearnSkill(skill))
                d.brightness = 100;
        }
        break;
    case 28:
        if (!g_Pc.IsRidingHorse(CPcManager::kOwnIndex)) {
            const int horse = g_HorseList.FindByOwner(g_Pc.m_MyEntry.nUnique);
            // Without a horse the state is -1, which matches neither dimmed state, so the controls
            // stay bright.
            const int state = horse >= 0 ? GetHorseState(horse) : -1;
            if ((state == 2 || state == 3) && (i == 0 || (i >= 2 && i <= 6) || i == 12 || i == 13))
                d.brightness = 90;
        }
        break;
    case 42: {
        const int v = ui.m_byBillingChoice;
        if (v != 0) {
            // Only the last digit counts: a choice of 12 gives 2, which lights control 10 in the
            // first group and controls 14 and 18 in the second. The rest of both groups is dimmed.
            if (i >= 9 && i <= 12)
                d.brightness = i == v % 10 + 8 ? 255 : 90;
            else if (i >= 13 && i <= 20)
                d.brightness = i == v % 10 + 12 || i == v % 10 + 16 ? 255 : 90;
        }
        break;
    }
    case 77:
        if (i == 1) {
            // The bar fills in ten seconds, then the window closes.
            const double fraction = (plat::TickCount() - ui.m_dwTimedBarStart) * 0.0001;
            // After 2500 ticks the fraction is 0.25, so a bar 200 wide shows 50.
            const int width = Width(d.source);
            if (fraction * width >= width) {
                // Only notes the wish to close; the source is left uncut, so the bar is drawn full
                // in this last frame.
                bCloseAfter = true;
            } else {
                d.source.right = d.source.left + static_cast<int>(width * fraction);
            }
        }
        break;
    default:
        break;
    }
}

} // namespace

int CInterfaceMenu::DrawControls(int nWindow) {
    plat::GfxSprite* sprite = g_InterfaceManager.m_pSprite.get();
    if (sprite == nullptr)
        return 0;
    const int nScreen = MenuScreen::ForSize(g_App.m_nResolutionIndex).nSize;
    const int n = static_cast<int>(std::min<uint32_t>(m_nControlCount, kMaxControls));

    // Drawn before the control loop so that the controls come out on top of it.
    if (nWindow == 2 && g_InterfaceManager.m_pBackTexture) {
        // The picture behind the three character slots.
        const float s = nScreen >= 2 ? 1.28f : 1.0f, dy = nScreen >= 2 ? 30.0f : 0.0f;
        const plat::GfxRect source{73, 61, 210, 196};
        for (int i = 0; i < std::min(n, 3); ++i) {
            const plat::GfxVec2 pos{m_Controls[i].m_fX + 7.0f * s, m_Controls[i].m_fY + 316.0f * s + dy};
            sprite->Draw(g_InterfaceManager.m_pBackTexture.get(), &source, nullptr, nullptr, 0.0f, &pos,
                         0xFFFFFFFFu);
        }
    }
    // Must run before the loop, which reads the positions and hidden flags it sets.
    PrepareWindow(*this, nWindow);

    bool bCloseAfter = false;
    for (int i = 0; i < n; ++i) {
        MenuControl& c = m_Controls[i];
        if (!c.IsVisible())
            continue;
        // Made anew for each control, so a dimmed or cut state cannot carry over to the next one.
        ControlDraw d;
        d.source = {c.m_rcSource[0], c.m_rcSource[1], c.m_rcSource[2], c.m_rcSource[3]};
        const int h = d.source.bottom - d.source.top;
        int row = 0;
        // The states of a control are stacked downwards in the texture. A button has three rows
        // (normal, hot, pressed) and pressed wins over hot; other controls have two. A pressed
        // button with source 100 to 120 is drawn from 140 to 160.
        if (c.m_bButton == 1)
            row = c.m_nPressed != 0 ? 2 : i == m_nHotControl ? 1 : 0;
        else
            row = c.m_nPressed != 0 ? 1 : 0;
        d.source.top += row * h;
        d.source.bottom += row * h;
        d.scale = {c.m_fScaleX, c.m_fScaleY};
        if (c.m_bGauge == 1)
            GaugeScale(nWindow, i, c, d);
        // The offsets are added here and in HitTest, not stored in the control, so the two must
        // use them alike for the mouse to match the picture.
        d.pos = {static_cast<float>(m_nOffsetX) + c.m_fX, static_cast<float>(m_nOffsetY) + c.m_fY};
        m_nBrightness = 255;
        WindowRule(*this, nWindow, i, d, bCloseAfter);
        if (TabHintHidden(nWindow, i))
            d.bSkip = true;
        if (d.bSkip)
            continue;
        // A texture index outside 0..1 names no texture: nothing is drawn.
        if (c.m_nTexture < 0 || c.m_nTexture >= kMaxTextures)
            continue;
        m_nBrightness = d.brightness;
        // Packed as alpha, red, green, blue from the high byte down; the masks keep a sum above
        // 255 from spilling into the next channel.
        const uint32_t colour = (static_cast<uint32_t>(d.alpha & 255) << 24) |
                                (static_cast<uint32_t>((d.brightness + d.addR) & 255) << 16) |
                                (static_cast<uint32_t>((d.brightness + d.addG) & 255) << 8) |
                                static_cast<uint32_t>((d.brightness + d.addB) & 255);
        sprite->Draw(m_Textures[c.m_nTexture].m_pTexture.get(), &d.source, &d.scale,
                     d.bRotate ? &d.centre : nullptr, d.angle, &d.pos, colour);
        // Only controls that reached the sprite with some opacity are recorded, with their size
        // after the cuts and scale of the rules.
        if (plat::DrawnFrame::IsOn() && (colour >> 24) != 0) {
            const int left = static_cast<int>(d.pos.x), top = static_cast<int>(d.pos.y);
            plat::DrawnFrame::AddWindowPart(
                nWindow,
                {left, top,
                 left + static_cast<int>(static_cast<float>(d.source.right - d.source.left) * d.scale.x),
                 top + static_cast<int>(static_cast<float>(d.source.bottom - d.source.top) * d.scale.y)});
        }
    }
    m_nBrightness = 255;
    // Closing waits until the loop has ended, so the window is not closed while its controls are
    // still being drawn.
    if (bCloseAfter)
        g_InterfaceManager.CloseWindow(77);
    return 0;
}
