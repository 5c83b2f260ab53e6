#include "app/InputManager.h"

CInputManager g_Input;

bool CInputManager::Update() {
    // TODO: keyboard hotkeys, then mouse clicks.
    return true;
}

void CInputManager::GetCursorPos(int& x, int& y) const {
    x = m_nCursorX;
    y = m_nCursorY;
}
