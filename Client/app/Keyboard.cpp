/*
 * Takes the keyboard snapshot and decides who gets its keys. ProcessKeys offers them in a fixed
 * order: automatic play, blocking windows, the Enter, Escape and Tab handling of the world, a
 * focused text box, and last the hotkeys. Its result tells the caller whether the mouse still has
 * to run. The latch carries over from pass to pass and makes a held key act once, until EndPass
 * clears it.
 */
#include "app/Keyboard.h"

#include "app/ClientApp.h"
#include "net/ClientSession.h"
#include "platform/Clock.h"
#include "ui/InterfaceManager.h"

#include <cstring>

namespace {

// The device answers "input lost" only until it is taken again; the bound
// keeps a device that never stops saying so from holding up the update.
constexpr int kMaxAcquireTries = 16;

} // namespace

CKeyboard::CKeyboard() = default;
CKeyboard::~CKeyboard() = default;

bool CKeyboard::ReadState() {
    std::memset(m_byKeyState, 0, sizeof(m_byKeyState));
    m_bAlt = 0;
    m_bCtrl = 0;
    if (plat::Succeeded(m_pDevice->GetState(m_byKeyState)))
        return true;
    plat::HResult hr = m_pDevice->Acquire();
    for (int n = 0; hr == plat::kInputLost && n < kMaxAcquireTries; ++n)
        hr = m_pDevice->Acquire();
    return false;
}

int CKeyboard::NextKeyDown(int nFrom) const {
    static_assert(plat::kScanCodeCount % 8 == 0);
    constexpr uint64_t kDownBits = 0x8080808080808080u;
    if (nFrom < 0)
        nFrom = 0;
    // Up to the next word boundary key by key, then eight keys a step.
    for (; nFrom < plat::kScanCodeCount && nFrom % 8 != 0; ++nFrom)
        if ((m_byKeyState[nFrom] & 0x80) != 0)
            return nFrom;
    // From 29 the loop above tests 29 to 31 and this one goes on at 32. The mask picks bit 7 of
    // all eight bytes at once, so byte order does not matter.
    for (; nFrom < plat::kScanCodeCount; nFrom += 8) {
        uint64_t word;
        std::memcpy(&word, &m_byKeyState[nFrom], sizeof(word));
        if ((word & kDownBits) == 0)
            continue;
        for (int n = nFrom; n < nFrom + 8; ++n)
            if ((m_byKeyState[n] & 0x80) != 0)
                return n;
    }
    return plat::kScanCodeCount;
}

int CKeyboard::ProcessKeys() {
    if (!m_pDevice)
        return 0;
    // The latch is left as it is, so a failed read does not let a held key act again.
    if (!ReadState())
        return 1;
    if (const int code = NextKeyDown(0); code < plat::kScanCodeCount)
        g_Session.AddInputLog(0, 0, code, plat::TickCount());

    CInterfaceManager& ui = g_InterfaceManager;
    const bool bEnter = IsKeyDown(kEnter) || IsKeyDown(kPadEnter);
    if (ui.m_AutoPlay.m_bActive != 0) {
        if (IsKeyDown(kEscape)) {
            // There is no return here: the same Escape goes on to the tests below.
            ui.m_AutoPlay.Reset();
            ui.m_NoticePanel.ClearChannel(5);
        } else if (!bEnter) {
            return EndPass();
        }
    }
    if (ui.IsWindowShown(63) && !IsKeyDown(kEscape))
        return EndPass();
    for (int n : {64, 65, 66, 67, 71, 72, 73, 74, 76})
        if (ui.IsWindowShown(n))
            return EndPass();
    if (g_App.m_nGameMode == CClientApp::kModeWorld) {
        if (bEnter)
            return RunEnterCascade();
        if (IsKeyDown(kEscape))
            return RunEscapeCascade();
        if (plat::TakeKeyPress(kTab) && !ui.IsWindowShown(33))
            RunTabKey();
    }

    // Typing into a box: the box takes the keys.
    if (ui.m_MultiLineEditBox.m_bFocus != 0)
        return EndPass();
    // The lowest-numbered focused box gets the keys, and the hotkeys stay silent.
    for (int box = 0; box < CInterfaceManager::kEditBoxCount; ++box)
        if (ui.m_EditBox[box].m_bFocus != 0)
            return RunBoxKeys(box);
    return RunHotkeys();
}

int CKeyboard::EndPass() {
    m_bLatch = 0;
    return 1;
}
