// The per-frame step of the screen modes: the input boxes, texts and keys of
// the login, creation, game and countdown screens.
#include "app/ClientApp.h"
#include "app/InputManager.h"
#include "net/ClientSession.h"
#include "platform/Clock.h"
#include "platform/GfxFont.h"
#include "platform/GfxSprite.h"
#include "platform/Input.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ChatManager.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// The game's scan codes of the keys the screens read.
constexpr uint8_t kScanReturn = 0x1C;
constexpr uint8_t kScanTab = 0x0F;

constexpr int kNoticeFirst = 63; // login notice: entries 63..67 of section 2
constexpr int kNoticeLines = 5;

// A text of a single question mark stands for a notice line that is not in use.
bool IsUnusedNotice(const char* pszText) {
    return strcasecmp(pszText, "?") == 0;
}

int ControlX(const CInterfaceMenu& w, int c) {
    return static_cast<int>(w.m_Controls[c].m_fX);
}

int ControlY(const CInterfaceMenu& w, int c) {
    return static_cast<int>(w.m_Controls[c].m_fY);
}

void DrawLine(plat::GfxFont* pFont, const char* pszText, const plat::GfxRect& rect, uint32_t flags,
              uint32_t colour) {
    if (pFont != nullptr)
        pFont->DrawText(pszText, rect, flags | plat::kTextNoPrefix, colour);
}

// The text of the box that loses the focus into its own buffer, the text of
// the one that takes it from its buffer.
void SwapBoxText(CEditBox& from, CEditBox& to) {
    from.GetText(); // reads the field into the box's buffer
    // The kept text goes through a local copy so that SetText is not given a pointer into the very
    // box it is changing.
    char szKept[CEditBox::kTextSize];
    std::memcpy(szKept, to.m_szText, sizeof(szKept));
    szKept[sizeof(szKept) - 1] = '\0';
    to.SetText(szKept);
}

// Where the second-factor window shows the time left: its time-left area
// (control 4); a window without one gets a box under the code box.
plat::GfxRect CountdownRect(const CInterfaceMenu& w, int nWidth, int nHeight) {
    constexpr uint32_t kTimeArea = 4;
    const int32_t* rc = w.m_Controls[kTimeArea].m_rcScreen;
    // The count must exceed 4 before the rectangle is read, since control 4 is the fifth. An area
    // without width or height is treated as missing too.
    if (w.m_nControlCount > kTimeArea && rc[2] > rc[0] && rc[3] > rc[1])
        return {rc[0], rc[1], rc[2], rc[3]};
    // The fallback is laid out for 1024 by 768 and moves by half of the extra size: at 1280 by
    // 1024 it starts at 616, 504.
    const int x = 488 + (nWidth - 1024) / 2, y = 376 + (nHeight - 768) / 2;
    return {x, y, x + 100, y + 15};
}

// The login window's Tab: each box keeps its text in its own buffer while
// the other has the focus.
void StepLoginTab(CEditBox& id, CEditBox& password) {
    // With no focus yet, Tab only enters the id box and there is no text to swap. Otherwise the
    // focus changes sides and the texts are swapped after it.
    if (!id.m_bFocus && !password.m_bFocus) {
        id.SetFocus();
    } else if (id.m_bFocus && !password.m_bFocus) {
        password.SetFocus();
        SwapBoxText(id, password);
    } else {
        id.SetFocus();
        SwapBoxText(password, id);
    }
}

// Window 33's Tab between its two boxes.
void StepRequestTab(CEditBox& first, CEditBox& second) {
    // Unlike the login boxes, these two change focus without any exchange of text.
    if (!first.m_bFocus && !second.m_bFocus)
        first.SetFocus();
    else if (first.m_bFocus)
        second.SetFocus();
    else
        first.SetFocus();
}

} // namespace

bool CInterfaceManager::OnEditBoxTab() {
    bool bTaken = false;
    // Takes the Tab only when one of the screen's boxes has the focus. Otherwise the press is left
    // for UpdateLoginScreens or UpdateGameScreen to find.
    if (m_nScreenMode == 0 && (m_EditBox[0].m_bFocus || m_EditBox[1].m_bFocus)) {
        StepLoginTab(m_EditBox[0], m_EditBox[1]);
        bTaken = true;
    } else if (m_nScreenMode == 6 && m_pInterfaceMenu[33].m_bShown &&
               (m_EditBox[5].m_bFocus || m_EditBox[6].m_bFocus)) {
        StepRequestTab(m_EditBox[5], m_EditBox[6]);
        bTaken = true;
    }
    // The press is spent: the frame's step must not take it a second time.
    if (bTaken)
        plat::TakeKeyPress(kScanTab);
    return bTaken;
}

void CInterfaceManager::UpdateLoginScreens() {
    plat::GfxFont* pFont = m_pFont.get();
    switch (m_nScreenMode) {
    case 0: {
        const CInterfaceMenu& w = m_pInterfaceMenu[0];
        // Counts the notice lines in use, because the backdrop is sized by them: three lines make
        // it 66 pixels high.
        int n = 0;
        for (int k = 0; k < kNoticeLines; ++k)
            if (!IsUnusedNotice(GetInterfaceText(2, kNoticeFirst + k)))
                ++n;
        const plat::GfxVec2 at{w.m_Controls[0].m_fX - 55.0f, w.m_Controls[0].m_fY - 135.0f};
        if (m_pSprite && m_pExplanTexture) {
            const plat::GfxRect source{0, 0, 1, 1};
            const plat::GfxVec2 scale{330.0f, 22.0f * static_cast<float>(n)};
            m_pSprite->Begin();
            m_pSprite->Draw(m_pExplanTexture.get(), &source, &scale, nullptr, 0.0f, &at, 0xB4000000u);
            m_pSprite->End();
        }
        const int bx = static_cast<int>(at.x);
        const int by = static_cast<int>(at.y);
        for (int k = 0; k < kNoticeLines; ++k) {
            // A line keeps the place of its entry even when an earlier one is unused: the third
            // entry is drawn at by + 46 in any case.
            const char* pszLine = GetInterfaceText(2, kNoticeFirst + k);
            if (!IsUnusedNotice(pszLine))
                DrawLine(pFont, pszLine, {bx + 10, by + 10 + 18 * k, bx + 320, by + 25 + 18 * k},
                         plat::kTextCenter, 0xFFFFFF32u);
        }
        m_EditBox[0].Draw(ControlX(w, 5), ControlY(w, 5) + 3, 0xFFFFFFFFu, 0);
        m_EditBox[1].Draw(ControlX(w, 6), ControlY(w, 6) + 3, 0xFFFFFFFFu, 1);

        CEditBox& id = m_EditBox[0];
        CEditBox& password = m_EditBox[1];
        // The order of the tests matters: the Enter press is taken first, so it is used up even
        // when the password box lacks the focus, and the connection is tried only when it has it.
        // Success leaves the window as a click on Login does.
        if (plat::TakeKeyPress(kScanReturn) && password.m_bFocus && g_Session.ConnectLoginServer()) {
            id.m_bFocus = 0;
            password.m_bFocus = 0;
            g_Input.SetFocusWindow(nullptr);
            m_pInterfaceMenu[0].m_Controls[1].m_nPressed = 1;
        }
        // A Tab typed into a box was taken in the order of the typing
        // (OnEditBoxTab); this one came while neither box had the keyboard.
        if (plat::TakeKeyPress(kScanTab))
            StepLoginTab(id, password);
        break;
    }
    case 3: {
        const float s = g_App.m_nResolutionIndex >= 2 ? 1.28f : 1.0f;
        const CInterfaceMenu& w = m_pInterfaceMenu[3];
        m_EditBox[2].Draw(ControlX(w, 12) + 5, ControlY(w, 12) + 5, 0xFF000000u, 2);
        const auto pressed = [&w](int c) { return w.m_Controls[c].m_nPressed != 0; };
        // Class and body buttons together pick one of five preview figures: control 9 gives 0 or
        // 1, control 10 gives 2 whatever the body, control 11 gives 3 or 4. Without a body button
        // down the kind stays -1 and the figure is left alone, but the class text still appears.
        int nKind = -1;
        int nMessage = -1;
        if (pressed(9)) {
            nKind = pressed(13) ? 0 : pressed(22) ? 1 : -1;
            nMessage = 259;
        } else if (pressed(10)) {
            nKind = 2;
            nMessage = 260;
        } else if (pressed(11)) {
            nKind = pressed(13) ? 3 : pressed(22) ? 4 : -1;
            nMessage = 261;
        }
        if (nKind >= 0)
            g_Pc.SetPreviewCharacter(nKind);
        if (nMessage >= 0) {
            // Leaves the wrapped text in m_szWrapLines, where the first empty line ends it; the
            // loop also stops at the array's size.
            WrapDbcsText(46, m_SysMsgTable[nMessage].szText);
            const int left = ControlX(w, 0) + static_cast<int>(400.0f * s);
            const int top = ControlY(w, 0) + 1 + static_cast<int>(177.0f * s);
            for (int j = 0; j < kWrapLineCount && m_szWrapLines[j][0] != '\0'; ++j)
                DrawLine(pFont, m_szWrapLines[j], {left, top + 14 * j, left + 350, top + 14 * j + 14},
                         plat::kTextLeft, 0xFFFFFFFFu);
        }
        break;
    }
    case 6:
        UpdateGameScreen();
        break;
    case 7:
        // Set on each frame of this mode and cleared again by UpdateGameScreen.
        m_bLoadingScreen = 1;
        break;
    case 8: {
        const MenuScreen screen = MenuScreen::ForSize(g_App.m_nResolutionIndex);
        const int w = screen.nWidth, h = screen.nHeight;
        // The same shift from the 1024 by 768 layout as in CountdownRect, whose fallback lies 30
        // pixels lower.
        m_EditBox[13].Draw(488 + (w - 1024) / 2, 346 + (h - 768) / 2, 0xFFFFFFFFu, 13);
        // Enter in the code box sends the code, as the OK button does.
        if (plat::TakeKeyPress(kScanReturn) && m_EditBox[13].m_bFocus)
            OnSecondFactorClick(1);
        // Zero means that no time limit is running, and then no countdown is drawn.
        const uint32_t dwEnd = g_App.m_dwWaitDeadline;
        if (dwEnd == 0)
            break;
        const uint32_t dwNow = plat::TickCount();
        // The signed difference stays right when the tick counter wraps between now and the
        // deadline. At the exact deadline it is 0, so that frame still shows 0:0.
        if (static_cast<int32_t>(dwNow - dwEnd) > 0) {
            // Cleared first, so the return to the login window happens once per deadline.
            g_App.m_dwWaitDeadline = 0;
            CloseWindow(59);
            OpenWindow(0);
            RememberAccountId(0);
            m_nScreenMode = 0;
            break;
        }
        // Whole seconds, cut down: 125400 ms left gives 125, shown as 2:5, since the seconds are
        // not padded.
        const uint32_t dwLeft = (dwEnd - dwNow) / 1000;
        char szTime[32];
        std::snprintf(szTime, sizeof(szTime), "%ld:%ld", static_cast<long>(dwLeft / 60),
                      static_cast<long>(dwLeft % 60));
        DrawLine(pFont, szTime, CountdownRect(m_pInterfaceMenu[59], w, h), plat::kTextCenter, 0xFFFFFFFFu);
        break;
    }
    default:
        break;
    }
    // Every case leaves by break, so this is reached in each mode, also after the early return
    // inside UpdateGameScreen.
    if (pFont != nullptr)
        pFont->End();
}

void CInterfaceManager::UpdateGameScreen() {
    plat::GfxFont* pFont = m_pFont.get();
    const CInterfaceMenu& w33 = m_pInterfaceMenu[33];
    // While window 33 is open its two boxes are all that is handled: the chat bar, chat mode,
    // target check and window 7 wait until it closes.
    if (w33.m_bShown) {
        const int x = ControlX(w33, 0), y = ControlY(w33, 0);
        m_EditBox[5].Draw(x + 40, y + 7, 0xFF000000u, 5);
        m_EditBox[6].Draw(x + 40, y + 27, 0xFF000000u, 6);
        if (plat::TakeKeyPress(kScanTab))
            StepRequestTab(m_EditBox[5], m_EditBox[6]);
        return;
    }

    CInterfaceMenu& bar = m_pInterfaceMenu[5];
    const CChatManager& chat = g_ChatManager;
    const int cx = ControlX(bar, 28), cy = ControlY(bar, 28);
    m_EditBox[3].Draw(cx + 125, cy + 7, 0xFF000000u, 3);
    // The whisper target has three sources in a fixed order: the chosen friend, then the name
    // typed earlier, and failing both the edit box where one can be typed.
    if (chat.m_bWhisper) {
        const plat::GfxRect target{cx + 26, cy + 7, cx + 100, cy + 30};
        if (chat.m_bFriendTarget == 1) {
            DrawLine(pFont, chat.FriendName(chat.m_nFriendTarget), target, plat::kTextLeft, 0xFF000000u);
        } else if (chat.m_bTypedTarget == 1) {
            // The name field may lack a terminator, so a bounded copy supplies the one DrawLine
            // needs.
            const std::string typed(chat.m_szTypedTarget,
                                    strnlen(chat.m_szTypedTarget, sizeof(chat.m_szTypedTarget)));
            DrawLine(pFont, typed.c_str(), target, plat::kTextLeft, 0xFF000000u);
        } else {
            // Box 2 serves here as the target field; the creation screen uses the same box.
            m_EditBox[2].Draw(cx + 26, cy + 7, 0xFF000000u, 3);
        }
    }

    bar.m_bShown = 1;
    m_bLoadingScreen = 0;
    // Controls 30 to 34 are visible only while control 29 is down.
    const int32_t bHideChatButtons = bar.m_Controls[29].m_nPressed == 0 ? 1 : 0;
    for (int c = 30; c <= 34; ++c)
        bar.m_Controls[c].m_bHidden = bHideChatButtons;

    // The chat mode (the player manager's; the interface's filter bits stay)
    // follows the first visible chat-tab mark.
    static constexpr struct {
        int nControl;
        uint8_t byFilter;
    } kMarks[] = {{35, 0}, {36, 1}, {38, 2}, {37, 4}, {39, 3}};
    // The first visible mark in table order wins, so the order of kMarks counts if several are
    // visible. When all are hidden the mode stays as it was.
    for (const auto& mark : kMarks) {
        if (bar.m_Controls[mark.nControl].m_bHidden == 0) {
            g_Pc.m_nChatFilter = mark.byFilter;
            break;
        }
    }

    if (m_pInterfaceMenu[23].m_bShown) {
        // The first value is an index into the player table and the second the unique number
        // expected there. If the entry has since gone to another player the numbers differ and the
        // window closes. The range is tested before the table is read.
        const int nEntry = m_nTargetValues[0];
        if (nEntry < 0 || nEntry >= CPcManager::kMaxPcs ||
            g_Pc.m_PcTable[nEntry].nUnique != m_nTargetValues[1])
            CloseWindow(23);
    } else {
        // With the window closed, both values are reset on every frame so that no old target
        // remains.
        m_nTargetValues[0] = m_nTargetValues[1] = -1;
    }

    CInterfaceMenu& w7 = m_pInterfaceMenu[7];
    // Windows 15 and 17 push window 7 aside. It returns by itself once both are closed, provided
    // m_bShowWindow7 is set; with the flag clear its state is not touched.
    if (m_pInterfaceMenu[17].m_bShown || m_pInterfaceMenu[15].m_bShown)
        w7.m_bShown = 0;
    else if (m_bShowWindow7)
        w7.m_bShown = 1;
}
