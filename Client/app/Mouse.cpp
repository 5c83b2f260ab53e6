#include "app/Mouse.h"

#include <cstring>

namespace {

// As for the keyboard: "input lost" ends once the device is taken again.
constexpr int kMaxAcquireTries = 16;

} // namespace

CMouse::CMouse() = default;
CMouse::~CMouse() = default;

bool CMouse::ReadState() {
    std::memset(&m_State, 0, sizeof(m_State));
    if (plat::Succeeded(m_pDevice->GetState(m_State))) {
        int x = 0, y = 0;
        m_pDevice->GetCursorPos(x, y);
        m_nCursorX = x;
        m_nCursorY = y;
        return true;
    }
    plat::HResult hr = m_pDevice->Acquire();
    for (int n = 0; hr == plat::kInputLost && n < kMaxAcquireTries; ++n)
        hr = m_pDevice->Acquire();
    return false;
}

int CMouse::ProcessButtons() {
    if (!m_pDevice)
        return 0;
    if (!ReadState())
        return 1;
    // TODO: the interface hover, the input log's button records, the clicks
    // on windows, NPCs and the world, the camera buttons and the wheel.
    // Until they exist no button acts.
    return 1;
}
