#include "ui/InterfaceEditBoxes.h"

namespace {

// The limits of boxes 0 to 18: the chat line (3), the two texts of window
// 33 (5, 6), the fields of windows 37 (7, 8) and 48 (11, 12), the
// digits-only boxes (14, 15) and the amounts and names of the others.
constexpr int kEditBoxLimits[CInterfaceEditBoxes::kEditBoxCount] = {11, 11, 11, 45, 11, 17, 17, 27, 27, 11,
                                                                    4,  24, 24, 7,  3,  3,  11, 11, 11};
constexpr int kMultiLineLimit = 700;
constexpr int kNoticeLimit = 128;

} // namespace

void CInterfaceEditBoxes::CreateEditBoxWindows() {
    for (int i = 0; i < kEditBoxCount; ++i)
        m_EditBox[i].Create(i);
    m_MultiLineEditBox.Create();
    m_NoticeEditBox.Create();
}

plat::HResult CInterfaceEditBoxes::CreateEditBoxFonts(plat::GfxDevice* pDevice) {
    plat::HResult hr = plat::kOk;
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
    const plat::HResult hr = CreateEditBoxFonts(pDevice);
    for (int i = 0; i < kEditBoxCount; ++i)
        m_EditBox[i].SetLimit(kEditBoxLimits[i], false);
    m_MultiLineEditBox.SetLimit(kMultiLineLimit, false);
    m_NoticeEditBox.SetLimit(kNoticeLimit, false);
    return hr;
}

void CInterfaceEditBoxes::ClearEditBoxFocus() {
    for (CEditBox& box : m_EditBox)
        box.m_bFocus = 0;
    m_MultiLineEditBox.m_bFocus = 0;
    m_NoticeEditBox.m_bFocus = 0;
}
