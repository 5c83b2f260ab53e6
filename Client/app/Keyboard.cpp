#include "app/Keyboard.h"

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

int CKeyboard::ProcessKeys() {
    if (!m_pDevice)
        return 0;
    if (!ReadState())
        return 1;
    // TODO: the input log's key record, the hotkeys and the Enter and Escape
    // cascades; with Alt or Ctrl held the mouse processing runs from here
    // (and 0 is returned). Until they exist no key acts.
    m_bLatch = 0;
    return 1;
}
