#pragma once

#include "app/EditBox.h"
#include "app/MultiLineEditBox.h"
#include "app/NoticeEditBox.h"
#include "platform/Result.h"

#include <cstdint>

namespace plat {
class GfxDevice;
class ImeEditField;
} // namespace plat

// Where a text box's field stands on the screen (its edit window).
struct EditBoxPlace {
    int x = 0;
    int y = 0;
    int nWidth = 0;
    int nHeight = 0;
};

// The interface's text boxes: 19 single-line boxes, the multi-line box and
// the guild-notice box, where each stands and which window has the keyboard.
class CInterfaceEditBoxes {
public:
    static constexpr int kEditBoxCount = 19;
    // Place indexes of the two large boxes.
    static constexpr int kMultiLinePlace = kEditBoxCount;
    static constexpr int kNoticePlace = kEditBoxCount + 1;

    // The windows of the 19 boxes (index 0 to 18), the multi-line box and
    // the notice box.
    void CreateEditBoxWindows();
    // For every box: its font made for the device, its place for the
    // screen size and its limit (the text cleared). kFail when a font cannot
    // be made.
    plat::HResult LayoutEditBoxes(plat::GfxDevice* pDevice);
    // The fonts that are missing; kFail when one cannot be made.
    plat::HResult CreateEditBoxFonts(plat::GfxDevice* pDevice);
    void ReleaseEditBoxFonts();
    // No box has the focus flag.
    void ClearEditBoxFocus();
    // Moves a box's field: 0..18, kMultiLinePlace or kNoticePlace.
    void MoveEditBox(int nBox, int x, int y, int nWidth, int nHeight);
    // Empties a box and clears its focus flag.
    void ClearEditBox(CEditBox& box);

    CEditBox m_EditBox[kEditBoxCount];
    CMultiLineEditBox m_MultiLineEditBox;
    CNoticeEditBox m_NoticeEditBox;
    EditBoxPlace m_EditBoxPlace[kEditBoxCount + 2];
    plat::ImeEditField* m_pFocusWindow = nullptr; // the focused window; null: the main window
    uint8_t m_bShowGuildName = 0;                 // the boxes show the own guild's name
};
