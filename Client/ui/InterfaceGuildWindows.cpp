// The guild windows' clicks and contents: founding (64), the mark list (65)
// and editor (66), invite (67), members (71), grades (72), notice editing
// (73), the notice (74) and expel (76).
#include "ui/InterfaceManager.h"

#include "app/InputManager.h"
#include "platform/GfxFont.h"
#include "platform/GfxSprite.h"
#include "platform/GfxTexture.h"
#include "platform/ImeEditField.h"
#include "player/PcManager.h"
#include "ui/windows/GuildManager.h"
#include "ui/windows/GuildUI.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr uint32_t kGuildWhite = 0xFFFFFFFFu;

struct Point {
    int x;
    int y;
};

// The cursor relative to the top-left corner of a control's screen rectangle.
Point CursorIn(const MenuControl& c) {
    // The result may be negative or lie past the control. The functions it is passed to clamp such
    // values or reject them.
    int x = 0, y = 0;
    g_Input.GetCursorPos(x, y);
    return {x - c.m_rcScreen[0], y - c.m_rcScreen[1]};
}

plat::GfxVec2 TopLeft(const MenuControl& c) {
    return {static_cast<float>(c.m_rcScreen[0]), static_cast<float>(c.m_rcScreen[1])};
}

// A source rectangle of a texture stretched over a control's screen rectangle.
void DrawStretched(plat::GfxSprite& sprite, plat::GfxTexture* tex, const plat::GfxRect& source,
                   const MenuControl& c) {
    if (tex == nullptr)
        return;
    // The source must not be empty, as its size is the divisor of the scale. A 1 x 1 source over a
    // 30 x 20 control gives a scale of 30 by 20.
    const float w = static_cast<float>(source.right - source.left),
                h = static_cast<float>(source.bottom - source.top);
    const plat::GfxVec2 scale{static_cast<float>(c.m_rcScreen[2] - c.m_rcScreen[0]) / w,
                              static_cast<float>(c.m_rcScreen[3] - c.m_rcScreen[1]) / h};
    const plat::GfxVec2 at = TopLeft(c);
    sprite.Draw(tex, &source, &scale, nullptr, 0.0f, &at, kGuildWhite);
}

void DrawAt(plat::GfxSprite& sprite, plat::GfxTexture* tex, const plat::GfxRect* source,
            const MenuControl& c) {
    if (tex == nullptr)
        return;
    const plat::GfxVec2 at = TopLeft(c);
    sprite.Draw(tex, source, nullptr, nullptr, 0.0f, &at, kGuildWhite);
}

} // namespace

// Maps a click on a control of a guild window to its action. nWindow indexes the menu array before
// the switch, so it must be a valid window number even if no case handles it. The guild object may
// be null and is tested before each use; most windows still close then.
void CInterfaceManager::OnGuildWindowClick(int nWindow, int nControl) {
    CGuildUI* guild = m_pGuildUI.get();
    CInterfaceMenu& w = m_pInterfaceMenu[nWindow];
    switch (nWindow) {
    case 64:
        if (nControl == 1) {
            const Point p = CursorIn(w.m_Controls[1]);
            m_nChosenColour = GetGradientColour(p.x, p.y);
            UpdateColourSwatch();
        } else if (nControl == 2) {
            // The hue bar changes only the gradient's base; the chosen colour stays until the
            // gradient itself is clicked.
            const Point p = CursorIn(w.m_Controls[2]);
            BuildColourGradient(GetHueStripColour(p.x, p.y));
        } else if (nControl == 6) {
            CloseWindow(30);
            m_EditBox[16].ClearText();
            m_EditBox[16].SetFocus();
            m_nTextInputPurpose = 7;
        } else if (nControl == 7) {
            // The chosen colour is passed as separate red, green and blue bytes; its alpha is
            // dropped.
            if (guild != nullptr)
                guild->SendCreateGuild(static_cast<uint8_t>(m_nChosenColour >> 16),
                                       static_cast<uint8_t>(m_nChosenColour >> 8),
                                       static_cast<uint8_t>(m_nChosenColour));
            CloseWindow(64);
            g_Input.SetFocusWindow(nullptr);
        } else if (nControl == 8) {
            CloseWindow(64);
            g_Input.SetFocusWindow(nullptr);
        }
        break;
    case 65:
        switch (nControl) {
        case 1:
            OpenWindow(66);
            break;
        case 2: {
            // The choice is clamped to the 55 list cells. A blank cell holds -1 and sends nothing,
            // yet the window closes all the same.
            const int g = m_MarkList[std::clamp(m_nMarkListChoice, 0, 54)];
            if (g >= 0)
                SendGuildMarkOfSlot(g);
            CloseWindow(65);
            break;
        }
        case 3:
            CloseWindow(65);
            break;
        case 4:
            FillMarkList(1);
            break;
        case 5:
            FillMarkList(2);
            break;
        case 7: {
            // The pick below uses the cursor at the click.
            const Point p = CursorIn(w.m_Controls[8]);
            // Reset before the pick, which leaves the choice alone on a blank cell. Such a click
            // then ends with cell 0, the empty mark, and not with an older choice.
            m_nMarkListChoice = 0;
            OpenWindow(66);
            PickMarkListCell(p.x, p.y);
            break;
        }
        case 8: {
            const Point p = CursorIn(w.m_Controls[8]);
            PickMarkListCell(p.x, p.y);
            break;
        }
        default:
            break;
        }
        break;
    case 66:
        switch (nControl) {
        case 1: {
            const Point p = CursorIn(w.m_Controls[1]);
            PaintMarkCell(p.x, p.y);
            break;
        }
        case 3: {
            const Point p = CursorIn(w.m_Controls[3]);
            m_nChosenColour = GetGradientColour(p.x, p.y);
            UpdateColourSwatch();
            break;
        }
        case 4: {
            const Point p = CursorIn(w.m_Controls[4]);
            BuildColourGradient(GetHueStripColour(p.x, p.y));
            break;
        }
        case 10:
            SendEditedMark();
            CloseWindow(66);
            break;
        case 11:
            CloseWindow(66);
            break;
        case 12:
            LoadChosenMark();
            break;
        case 13:
            // Chooses opaque white directly, without going through the gradient.
            m_nChosenColour = 0xFFFFFFFFu;
            UpdateColourSwatch();
            break;
        default:
            break;
        }
        break;
    case 67:
        if (nControl == 2 && guild != nullptr)
            guild->SendInvite();
        // Both buttons close the window; only control 2 sends the invitation first. Window 76
        // handles its two buttons the same way.
        if (nControl == 2 || nControl == 3)
            CloseWindow(67);
        break;
    case 71:
        if (nControl >= 6 && nControl <= 15 && guild != nullptr) {
            if (w.m_Controls[nControl].m_bHidden != 0)
                break;
            // Controls 6 to 15 are the visible rows, so with a top row of 5 control 8 stands for
            // member 7. Rows beyond the last member are ignored below.
            const int nMember = guild->m_byTopRow + nControl - 6;
            if (nMember >= guild->GetMemberCount())
                break;
            const bool bOwn = m_GuildMembers[nMember].nUniqueId == g_Pc.GetMyUniqueId();
            // The own grade comes from the member list itself and stays 0 if the player is not in
            // it, which leads to message 312.
            int nOwnGrade = 0;
            for (int i = 0; i < guild->GetMemberCount(); ++i)
                if (m_GuildMembers[i].nUniqueId == g_Pc.GetMyUniqueId())
                    nOwnGrade = m_GuildMembers[i].nGrade;
            int nMessage = 312;
            // Grade 80 and the master may pick any member but themselves. The master's own row
            // gives message 314, while grade 80 on its own row falls through to 312.
            if ((nOwnGrade == 80 || nOwnGrade == CGuildUI::kMaster) && !bOwn) {
                // The member is kept for the expel confirmation.
                m_nGuildTop = 0;
                m_nGuildSelected = static_cast<uint8_t>(nMember);
                nMessage = 313;
            } else if (nOwnGrade == CGuildUI::kMaster) {
                nMessage = 314;
            }
            ShowSystemMessage(nMessage);
        } else if ((nControl == 16 || nControl == 17) && guild != nullptr) {
            // When all members fit in the window this is 0, so the arrows cannot move the list.
            const int nMost = std::max(0, guild->GetMemberCount() - CGuildUI::kRowsShown);
            const int nTop = guild->m_byTopRow + (nControl == 16 ? -1 : 1);
            guild->SetTopLine(std::clamp(nTop, 0, nMost));
            // Called after the top line has changed, so that the scroll bar can follow the new
            // position.
            RefreshListScrollBar(71, guild->GetMemberCount());
        } else if (nControl == 18) {
            CloseWindow(71);
        }
        break;
    case 72:
        if (nControl >= 4 && nControl <= 6 && guild != nullptr) {
            // Controls 4 to 6 are the buttons for the frames in controls 1 to 3; a hidden frame
            // makes its button dead.
            if (w.m_Controls[nControl - 3].m_bHidden != 0)
                break;
            // Controls 4, 5 and 6 stand for grades 70, 80 and 90. When the toggle returns false
            // the member is forgotten, so control 10 then sends no change.
            if (!guild->ToggleGrade(70 + 10 * (nControl - 4)))
                m_byGradeMember = CGuildUI::kNoMember;
        } else if (nControl == 10) {
            if (m_byGradeMember != CGuildUI::kNoMember && guild != nullptr)
                guild->SendGradeChange(m_byGradeMember);
            CloseWindow(72);
        } else if (nControl == 11) {
            m_byGradeMember = CGuildUI::kNoMember;
            CloseWindow(72);
        }
        break;
    case 73:
        if (nControl == 1) {
            if (m_bNoticeEditing != 0) {
                m_NoticeEditBox.SetFocus();
                // The caret is asked for one position past the notice limit, whatever length the
                // text has. The field may not exist, hence the test.
                if (m_NoticeEditBox.m_hWnd)
                    m_NoticeEditBox.m_hWnd->SetCaret(CNoticeEditBox::kNoticeLimit + 1);
            }
        } else if (nControl == 2) {
            // Sent before the window closes; control 3 closes it without sending.
            if (guild != nullptr)
                guild->SendNotice();
            CloseWindow(73);
        } else if (nControl == 3) {
            CloseWindow(73);
        }
        break;
    case 74:
        if (nControl == 2)
            CloseWindow(74);
        break;
    case 76:
        if (nControl == 2 && guild != nullptr)
            guild->SendExpel();
        if (nControl == 2 || nControl == 3)
            CloseWindow(76);
        break;
    default:
        break;
    }
}

// Draws what the window's own controls do not show. For windows 64 and 66 it also polls the mouse,
// so hovering and painting by dragging work only while this is called for each frame.
void CInterfaceManager::DrawGuildWindowContents(int nWindow) {
    CGuildUI* guild = m_pGuildUI.get();
    CInterfaceMenu& w = m_pInterfaceMenu[nWindow];
    // The name boxes and lists show while their window's panel does.
    if ((nWindow == 67 || nWindow == 71 || nWindow == 73 || nWindow == 76) && w.m_Controls[0].m_bHidden != 0)
        return;
    // The contents are placed by the controls' screen rectangles, which the
    // hover keeps only for the windows under the mouse.
    for (int c = 0; c < static_cast<int>(std::min<uint32_t>(w.m_nControlCount, CInterfaceMenu::kMaxControls));
         ++c)
        w.CalcControlRect(c);
    plat::GfxSprite* sprite = m_pSprite.get();
    plat::GfxTexture* canvas = m_pMarkTextures[kMarkCanvas].get();
    plat::GfxTexture* gradient = m_pMarkTextures[kMarkGradient].get();
    // The middle pixel of the 3 x 3 swatch that UpdateColourSwatch paints on the canvas texture.
    const plat::GfxRect swatch{200, 1, 201, 2};
    // Clamped so that the 1 x 1 source rectangle stays inside the 128 x 128 gradient. It is built
    // before HoverGradient runs below, so a new position shows on the next draw.
    const int hx = std::clamp(m_nGradientHoverX, 0, 127), hy = std::clamp(m_nGradientHoverY, 0, 127);
    const plat::GfxRect hovered{hx, hy, hx + 1, hy + 1};
    // The chosen colour's three bytes in three controls.
    auto drawColourBytes = [&](int nFirst) {
        if (!m_pFont)
            return;
        const uint32_t colours[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
        m_pFont->Begin();
        for (int k = 0; k < 3; ++k) {
            char text[8];
            // The shift is 16, 8 and 0 for red, green and blue, so 0xFF336699 prints 51, 102 and
            // 153. A byte needs at most three digits, which fits the buffer.
            std::snprintf(text, sizeof(text), "%d",
                          static_cast<int>((m_nChosenColour >> (16 - 8 * k)) & 0xFF));
            const int32_t* r = w.m_Controls[nFirst + k].m_rcScreen;
            m_pFont->DrawText(text, {r[0], r[1], r[2], r[3]}, plat::kTextLeft, colours[k]);
        }
        m_pFont->End();
    };
    switch (nWindow) {
    case 64:
        HoverGradient();
        if (sprite != nullptr) {
            // Stretching a single pixel fills the whole control with the colour under the cursor;
            // the next call does the same with the chosen colour.
            DrawStretched(*sprite, gradient, hovered, w.m_Controls[9]);
            DrawStretched(*sprite, canvas, swatch, w.m_Controls[10]);
            DrawAt(*sprite, gradient, nullptr, w.m_Controls[1]);
        }
        if (guild != nullptr)
            guild->DrawCreateNameBox(static_cast<uint8_t>(m_nChosenColour >> 16),
                                     static_cast<uint8_t>(m_nChosenColour >> 8),
                                     static_cast<uint8_t>(m_nChosenColour));
        drawColourBytes(3);
        break;
    case 65: {
        if (sprite == nullptr)
            break;
        // Null for blank cells, slots out of range and marks not loaded, so one test covers them
        // all below.
        auto markOf = [](int g) -> plat::GfxTexture* {
            return g >= 0 && g < CGuildManager::kMaxGuilds && g_GuildManager.m_Marks[g].bLoaded
                       ? g_GuildManager.m_Marks[g].pTexture.get()
                       : nullptr;
        };
        if (plat::GfxTexture* chosen = markOf(m_MarkList[std::clamp(m_nMarkListChoice, 0, 54)])) {
            // Enlarges the chosen 16-pixel mark to 40 pixels.
            const plat::GfxVec2 scale{2.5f, 2.5f};
            const plat::GfxVec2 at = TopLeft(w.m_Controls[6]);
            sprite->Draw(chosen, nullptr, &scale, nullptr, 0.0f, &at, kGuildWhite);
        }
        const plat::GfxVec2 list = TopLeft(w.m_Controls[8]);
        for (int i = 0; i < 55; ++i) {
            plat::GfxTexture* mark = markOf(m_MarkList[i]);
            if (mark == nullptr)
                continue;
            // Cells are 26 pixels apart and a 16-pixel mark is inset by 5 to sit in the middle.
            // Cell 13 is column 2 of row 1, at offset (57, 31). PickMarkListCell relies on the
            // same grid, so the two must change together.
            const plat::GfxVec2 at{list.x + 5.0f + 26.0f * static_cast<float>(i % 11),
                                   list.y + 5.0f + 26.0f * static_cast<float>(i / 11)};
            sprite->Draw(mark, nullptr, nullptr, nullptr, 0.0f, &at, kGuildWhite);
        }
        break;
    }
    case 66:
        // Painting comes before drawing so that a stroke is visible in the same frame.
        PaintMarkAtMouse();
        HoverGradient();
        if (sprite != nullptr) {
            // The two parts of the canvas texture: the life-size preview from x 150 and the
            // enlarged mark of 144 x 144. They must match the rectangles PaintMarkCell fills.
            const plat::GfxRect preview{150, 0, 166, 16};
            const plat::GfxRect enlarged{0, 0, 144, 144};
            DrawStretched(*sprite, gradient, hovered, w.m_Controls[5]);
            DrawStretched(*sprite, canvas, swatch, w.m_Controls[6]);
            DrawAt(*sprite, canvas, &preview, w.m_Controls[2]);
            DrawAt(*sprite, canvas, &enlarged, w.m_Controls[1]);
            DrawAt(*sprite, gradient, nullptr, w.m_Controls[3]);
        }
        drawColourBytes(7);
        break;
    case 67:
        if (guild != nullptr)
            guild->DrawInviteNameBox();
        break;
    case 71:
        if (guild != nullptr)
            guild->DrawMemberList();
        break;
    case 72:
        // The grade labels (short texts 285..287) in the grades' frames.
        if (m_pFont) {
            m_pFont->Begin();
            for (int k = 0; k < 3; ++k) {
                // Controls 1 to 3 are the same frames the click handler tests for being hidden, in
                // the order of grades 70, 80 and 90.
                const int32_t* r = w.m_Controls[1 + k].m_rcScreen;
                m_pFont->DrawText(GetInterfaceText(0, 285 + k), {r[0], r[1], r[2], r[3]},
                                  plat::kTextCenter | plat::kTextVCenter | plat::kTextSingleLine,
                                  0xFF000000u);
            }
            m_pFont->End();
        }
        break;
    case 73:
        if (guild != nullptr)
            guild->DrawNoticeBox();
        break;
    case 74: {
        // The own guild's notice.
        const int nSlot = g_GuildManager.FindGuild(g_Pc.m_MyEntry.nGuild);
        // Without a guild entry nothing is drawn. The notice box serves here only to wrap and draw
        // the guild's stored text, which is passed in as an argument.
        if (nSlot != CGuildManager::kNotFound)
            m_NoticeEditBox.DrawWrapped(static_cast<int>(w.m_Controls[1].m_fX),
                                        static_cast<int>(w.m_Controls[1].m_fY), 0xFF000000u,
                                        g_GuildManager.m_Guilds[nSlot].szNotice);
        break;
    }
    case 76:
        if (guild != nullptr)
            guild->DrawExpelNameBox();
        break;
    default:
        break;
    }
}
