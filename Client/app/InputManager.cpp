#include "app/InputManager.h"

// TODO: the keyboard and mouse devices arrive with the input layer; there
// is nothing to take again yet.
void CInputManager::Acquire() {}
