// The device cursor: the cursor pictures from the pack, the kind the mouse
// is over and its pressed form.
#include "app/ClientApp.h"
#include "app/ErrorLog.h"
#include "pack/FileManager.h"
#include "pack/PackFile.h"
#include "platform/Cursor.h"
#include "ui/InterfaceManager.h"

#include <atomic>
#include <cstdio>

namespace {

// The hot spot of a cursor kind (both coordinates).
int HotSpotOf(int nKind) {
    // Both callers pass the unpressed kind, so kind 7 takes the 5 of kind 6 and does not need a
    // case here.
    return nKind == 6 ? 5 : 2;
}

// LoadCursors runs again from RecreateCursors; this flag keeps the missing pictures to one log
// entry per process.
std::atomic<bool> g_bMissingCursorsLogged{false};

} // namespace

void CClientApp::SetGameCursor(uint8_t nKind) {
    if (!m_pDevice)
        return;
    plat::CursorDevice& device = plat::CurrentCursorDevice();
    // A held item replaces the cursor, and m_nCursorKind stays as it was, so the kind asked for
    // meanwhile is not remembered.
    if (g_InterfaceManager.IsItemOnCursor()) {
        device.SetCursor(g_InterfaceManager.HeldItemCursor(), 1, 1);
        return;
    }
    // Kinds 1, 3 and 7 are the pressed forms of 0, 2 and 6.
    if (nKind == 1 || nKind == 3 || nKind == 7 || nKind >= kSpecialCursor)
        return;
    // What gets here is 0, 2, 4 to 6 or 8 to 10, so the index below stays inside the array.
    const int hot = HotSpotOf(nKind);
    device.SetCursor(m_CursorSurfaces[nKind].get(), hot, hot);
    // Only an unpressed kind is kept; SetPressedCursor derives the pressed picture from it.
    m_nCursorKind = nKind;
}

void CClientApp::SetPressedCursor(bool bPressed) {
    if (!m_pDevice || m_Settings.bySysMouse == 0)
        return;
    plat::CursorDevice& device = plat::CurrentCursorDevice();
    if (g_InterfaceManager.IsItemOnCursor()) {
        device.SetCursor(g_InterfaceManager.HeldItemCursor(), 1, 1);
        return;
    }
    const int kind = m_nCursorKind;
    if (kind != 0 && kind != 2 && kind != 6)
        return;
    // The pressed picture follows its kind: 6 shows 7 while pressed and 6 again on release.
    // m_nCursorKind is not touched.
    const int shown = bPressed ? kind + 1 : kind;
    // Taken from kind, not from shown: 7 would give 2 instead of 5 and the picture would jump on a
    // click.
    const int hot = HotSpotOf(kind);
    device.SetCursor(m_CursorSurfaces[shown].get(), hot, hot);
}

void CClientApp::LoadCursors() {
    int missing = 0, firstMissing = -1;
    for (int i = 0; i < kCursorCount; ++i) {
        char szPath[64];
        std::snprintf(szPath, sizeof(szPath), "etc\\cursor\\%d.tga", i);
        std::unique_ptr<plat::CursorImage> image;
        if (CPackFile* pFile = g_FileManager.OpenDataFile(szPath)) {
            // The picture is decoded before CloseDataFile, while the file's bytes are still held.
            if (pFile->m_pData != nullptr && pFile->m_nSize > 0)
                image = plat::CursorImageFromTga(pFile->m_pData, static_cast<size_t>(pFile->m_nSize));
            g_FileManager.CloseDataFile(pFile);
        }
        if (!image) {
            ++missing;
            if (firstMissing < 0)
                firstMissing = i;
        }
        m_CursorSurfaces[i] = std::move(image);
    }
    // The exchange runs only when a picture is missing, so a complete load does not use up the one
    // log entry.
    if (missing > 0 && !g_bMissingCursorsLogged.exchange(true)) {
        ErrorLogLocation(__FILE__, __LINE__);
        ErrorLogPrintf("etc\\cursor\\%d.tga: missing or damaged; %d of %d cursors are the system's arrow",
                       firstMissing, missing, kCursorCount);
    }
    SetGameCursor(0);
}

void CClientApp::RecreateCursors() {
    m_pSoftCursorTex.reset();
    m_pSprite.reset();
    if (m_Settings.bySysMouse == 1)
        LoadCursors();
    LoadSoftwareCursorSheet();
    if (m_pDevice)
        m_pSprite = m_pDevice->CreateSprite();
    plat::CurrentCursorDevice().ShowCursor(m_Settings.bySysMouse == 1);
}
