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

// The interface's text boxes: 19 single-line boxes, the multi-line box and
// the guild-notice box, and which window has the keyboard.
// TODO: these belong to the interface manager itself (with the boxes'
// placement for the resolution); until it is built, this holder is its base.
class CInterfaceEditBoxes {
public:
    static constexpr int kEditBoxCount = 19;

    // The windows of the 19 boxes (index 0 to 18), the multi-line box and
    // the notice box.
    void CreateEditBoxWindows();
    // The fonts that are missing, and the limits of every box.
    plat::HResult LayoutEditBoxes(plat::GfxDevice* pDevice);
    // The fonts that are missing; kFail when one cannot be made.
    plat::HResult CreateEditBoxFonts(plat::GfxDevice* pDevice);
    void ReleaseEditBoxFonts();
    // No box has the focus flag.
    void ClearEditBoxFocus();

    CEditBox m_EditBox[kEditBoxCount];
    CMultiLineEditBox m_MultiLineEditBox;
    CNoticeEditBox m_NoticeEditBox;
    plat::ImeEditField* m_pFocusWindow = nullptr; // the focused window; null: the main window
    uint8_t m_bShowGuildName = 0;                 // the boxes show the own guild's name
};
