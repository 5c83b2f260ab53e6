#include "app/InputManager.h"

bool CInputManager::Update() {
    // TODO: keyboard hotkeys, then mouse clicks.
    return true;
}

void CInputManager::GetCursorPos(int& x, int& y) const {
    x = m_nCursorX;
    y = m_nCursorY;
}

// TODO: the keyboard and mouse devices arrive with the input layer; there
// is nothing to take again yet.
void CInputManager::Acquire() {}
