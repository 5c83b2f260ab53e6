// The contents of the windows built around a text box or a value: the
// price (38), the point amount (46), the text input (30), the repair cost
// (32), the options (40) and the stat points (86). The amount windows keep
// their box and their value in step every frame.
#include "ui/InterfaceManager.h"

#include "app/GameOptions.h"
#include "app/Utilities.h"
#include "platform/GfxFont.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr uint32_t kInputBlack = 0xFF000000u;
constexpr uint32_t kInputCentred = plat::kTextCenter | plat::kTextVCenter | plat::kTextSingleLine;
constexpr int kPointBox = 10;
constexpr int kMaxPointCount = 255;

// The box's number, written back as "%d" unless the box is empty; a
// negative number clears the box and counts as 0.
int KeepBoxNumber(CEditBox& box, int nLow, int nHigh) {
    int value = ParseAmountText(box.GetText());
    if (value < 0) {
        box.ClearText();
        value = 0;
    }
    // The limit is applied while the user types: with a limit of 255, an entered 300 becomes 255
    // in the box on the same frame.
    value = std::clamp(value, nLow, nHigh);
    // An empty box stays empty instead of turning into "0", so the user can delete the number and
    // type a new one. The box cleared above for a negative number takes this path too.
    if (box.GetText()[0] != '\0') {
        char text[16];
        std::snprintf(text, sizeof(text), "%d", value);
        box.SetText(text);
    }
    return value;
}

int ControlX(const CInterfaceMenu& w, int n) {
    return static_cast<int>(w.m_Controls[n].m_fX);
}

int ControlY(const CInterfaceMenu& w, int n) {
    return static_cast<int>(w.m_Controls[n].m_fY);
}

} // namespace

void CInterfaceManager::DrawPriceAmountWindow() {
    CEditBox& box = m_EditBox[0];
    m_nSecondAmount = KeepBoxNumber(box, 0, INT32_MAX);
    const CInterfaceMenu& w = m_pInterfaceMenu[38];
    box.Draw(ControlX(w, 0) + 11, ControlY(w, 0) + 31, GetMoneyColor(m_nSecondAmount, 0), 0);
}

void CInterfaceManager::DrawPointAmountWindow() {
    CEditBox& box = m_EditBox[kPointBox];
    m_nPointAmount = KeepBoxNumber(box, 0, kMaxPointCount);
    const CInterfaceMenu& w = m_pInterfaceMenu[46];
    box.Draw(ControlX(w, 0) + 15, ControlY(w, 0) + 28, GetMoneyColor(m_nPointAmount, 0), kPointBox);
}

void CInterfaceManager::DrawTextInputWindow() {
    const CInterfaceMenu& w = m_pInterfaceMenu[30];
    m_EditBox[4].Draw(ControlX(w, 0) + 14, ControlY(w, 0) + 32, kInputBlack, 0);
}

void CInterfaceManager::DrawRepairCostContents() {
    // CalcRepairCost runs on each draw, so the amount follows the current state without being
    // stored here.
    if (!m_pFont)
        return;
    const CInterfaceMenu& w = m_pInterfaceMenu[32];
    const int x = ControlX(w, 0), y = ControlY(w, 0);
    const int cost = CalcRepairCost();
    char text[16];
    std::snprintf(text, sizeof(text), "%d", cost);
    m_pFont->Begin();
    m_pFont->DrawText(text, {x + 11, y + 32, x + 106, y + 46}, plat::kTextLeft | plat::kTextNoPrefix,
                      GetMoneyColor(cost, 0));
    m_pFont->End();
}

void CInterfaceManager::DrawOptionsContents() {
    if (m_pGameOptions)
        m_pGameOptions->UpdateButtons();
}

void CInterfaceManager::DrawStatSplitContents() {
    const CInterfaceMenu& w = m_pInterfaceMenu[86];
    // Element 0 names the stat being edited, 1 to 3, and the elements 1 to 3 hold the values. With
    // another number in element 0 no box is drawn and the three values appear as plain text.
    const int edited = m_nStatSplit[0];
    if (edited >= 1 && edited <= 3) {
        CEditBox& box = m_EditBox[kPointBox];
        // The call only keeps the box's text in range; its result is not stored in m_nStatSplit
        // here.
        KeepBoxNumber(box, 0, INT32_MAX);
        box.Draw(ControlX(w, edited) + 3, ControlY(w, edited) + 3, kInputBlack, kPointBox);
    }
    if (!m_pFont)
        return;
    char text[16];
    const auto inControl = [&](int n, int value) {
        const int x = ControlX(w, n), y = ControlY(w, n);
        std::snprintf(text, sizeof(text), "%d", value);
        m_pFont->DrawText(text, {x, y + 2, x + 50, y + 30}, kInputCentred, kInputBlack);
    };
    m_pFont->Begin();
    // The edited stat is left out because its box already stands in that control.
    for (int stat = 1; stat <= 3; ++stat)
        if (stat != edited)
            inControl(stat, m_nStatSplit[stat]);
    // The points left are worked out in 64 bits, as three large values could overflow an int: 10
    // points with 3, 2 and 0 assigned leave 5. Assigning more than there are gives a negative
    // number, which is shown as such.
    const int64_t left =
        static_cast<int64_t>(m_StatusValues[4]) - m_nStatSplit[1] - m_nStatSplit[2] - m_nStatSplit[3];
    inControl(4, static_cast<int>(std::clamp<int64_t>(left, INT32_MIN, INT32_MAX)));
    m_pFont->End();
}
