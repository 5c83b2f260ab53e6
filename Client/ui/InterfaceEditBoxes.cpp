/*
 * Creates, places, limits and clears the interface's text boxes as one group. A constant table,
 * indexed by box number, holds a place for two screen sizes and a text limit; the layout pass
 * walks it, remakes each font and stores the place. The other passes loop over the array of
 * single-line boxes and then name the two large boxes, so another large box would have to be added
 * to each of them. A font failure is remembered and reported at the end, and the remaining boxes
 * are still handled.
 */
#include "ui/InterfaceEditBoxes.h"

#include "app/ClientApp.h"

namespace {

// A box's place and limit. The places differ below and from 1024 x 768 on
// (narrow, wide); boxes with no width are placed by their windows.
struct BoxLayout {
    int x, y, wideX, wideY;
    // A width of 0 marks a box without a place in this table. The width is shared by both screen
    // sizes; only the height has a wide variant.
    int nWidth, nHeight, nWideHeight;
    int nLimit;
};

// Row order is the box number: rows 0 to 18 match m_EditBox, row 19 is kMultiLinePlace and row 20
// kNoticePlace.
constexpr BoxLayout kBoxLayouts[CInterfaceEditBoxes::kEditBoxCount + 2] = {
    {0, 0, 0, 0, 0, 0, 0, 11},              // 0 login id
    {0, 0, 0, 0, 0, 0, 0, 11},              // 1 password
    {0, 0, 0, 0, 0, 0, 0, 11},              // 2 character name
    {123, 581, 123, 749, 295, 13, 13, 45},  // 3 chat line
    {0, 0, 0, 0, 0, 0, 0, 11},              // 4 text input
    {0, 0, 0, 0, 0, 0, 0, 17},              // 5 name change
    {0, 0, 0, 0, 0, 0, 0, 17},              // 6
    {380, 193, 604, 193, 163, 14, 14, 27},  // 7 private shop
    {380, 207, 604, 207, 163, 14, 14, 27},  // 8
    {19, 36, 19, 36, 79, 14, 14, 11},       // 9 friend name
    {0, 0, 0, 0, 0, 0, 0, 4},               // 10 amount
    {65, 158, 65, 198, 250, 168, 208, 24},  // 11 mail
    {65, 176, 65, 216, 315, 190, 230, 24},  // 12
    {580, 340, 580, 380, 660, 360, 400, 7}, // 13 second-factor code
    {0, 0, 0, 0, 0, 0, 0, 3},               // 14 automatic play
    {0, 0, 0, 0, 0, 0, 0, 3},               // 15
    {0, 0, 0, 0, 0, 0, 0, 11},              // 16 guild name
    {0, 0, 0, 0, 0, 0, 0, 11},              // 17 guild invite
    {0, 0, 0, 0, 0, 0, 0, 11},              // 18 guild expel
    {65, 198, 65, 238, 220, 148, 148, 700}, // multi-line box
    {65, 198, 65, 238, 220, 60, 60, 128},   // guild notice box
};

} // namespace

void CInterfaceEditBoxes::CreateEditBoxWindows() {
    for (int i = 0; i < kEditBoxCount; ++i)
        m_EditBox[i].Create(i);
    m_MultiLineEditBox.Create();
    m_NoticeEditBox.Create();
}

plat::HResult CInterfaceEditBoxes::CreateEditBoxFonts(plat::GfxDevice* pDevice) {
    plat::HResult hr = plat::kOk;
    // Boxes that already have a font are left alone, so this can be repeated to fill gaps.
    auto make = [&](CEditBox& box) {
        if (!box.m_pFont && plat::Failed(box.CreateFont(pDevice)))
            hr = plat::kFail;
    };
    for (CEditBox& box : m_EditBox)
        make(box);
    make(m_MultiLineEditBox);
    make(m_NoticeEditBox);
    return hr;
}

void CInterfaceEditBoxes::ReleaseEditBoxFonts() {
    for (CEditBox& box : m_EditBox)
        box.ReleaseFont();
    m_MultiLineEditBox.ReleaseFont();
    m_NoticeEditBox.ReleaseFont();
}

plat::HResult CInterfaceEditBoxes::LayoutEditBoxes(plat::GfxDevice* pDevice) {
    plat::HResult hr = plat::kOk;
    const bool bWide = g_App.m_nResolutionIndex >= 2;
    for (int i = 0; i < kEditBoxCount + 2; ++i) {
        // The casts give both large boxes the common base type, which the conditional needs to
        // yield one reference.
        CEditBox& box = i < kEditBoxCount      ? m_EditBox[i]
                        : i == kMultiLinePlace ? static_cast<CEditBox&>(m_MultiLineEditBox)
                                               : static_cast<CEditBox&>(m_NoticeEditBox);
        // Released first so that the font is made anew for the given device, unlike in
        // CreateEditBoxFonts.
        box.ReleaseFont();
        if (plat::Failed(box.CreateFont(pDevice)))
            hr = plat::kFail;
        const BoxLayout& l = kBoxLayouts[i];
        // In the wide layout the chat line, row 3, moves from y 581 to 749. A row of zero width is
        // skipped, so a place set earlier by its window survives.
        if (l.nWidth > 0)
            MoveEditBox(i, bWide ? l.wideX : l.x, bWide ? l.wideY : l.y, l.nWidth,
                        bWide ? l.nWideHeight : l.nHeight);
        box.SetLimit(l.nLimit, true);
    }
    return hr;
}

// Clears the flags only; m_pFocusWindow is not touched.
void CInterfaceEditBoxes::ClearEditBoxFocus() {
    for (CEditBox& box : m_EditBox)
        box.m_bFocus = 0;
    m_MultiLineEditBox.m_bFocus = 0;
    m_NoticeEditBox.m_bFocus = 0;
}

// Only records the rectangle; an index outside the table is ignored.
void CInterfaceEditBoxes::MoveEditBox(int nBox, int x, int y, int nWidth, int nHeight) {
    if (nBox >= 0 && nBox < kEditBoxCount + 2)
        m_EditBoxPlace[nBox] = {x, y, nWidth, nHeight};
}

void CInterfaceEditBoxes::ClearEditBox(CEditBox& box) {
    box.ClearText();
    box.m_bFocus = 0;
}
