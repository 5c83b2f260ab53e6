#pragma once

#include "platform/Input.h"

#include <cstdint>
#include <memory>

// The keyboard: one snapshot of all keys per update, indexed by the game's
// scan codes, and the state of the hotkey processing.
class CKeyboard {
public:
    // Scan codes the input code itself names.
    static constexpr int kLeftCtrl = 0x1D;
    static constexpr int kLeftAlt = 0x38;
    static constexpr int kEscape = 0x01;
    static constexpr int kInsert = 0x52; // also keypad 0

    CKeyboard();
    ~CKeyboard();

    // Turns the snapshot into game actions; 1 when the mouse processing is
    // to follow, 0 when it must not (no device, or it ran already).
    int ProcessKeys();
    // Takes a new snapshot (the Alt and Ctrl flags cleared); false when the
    // device did not deliver: it was acquired again and this update's key
    // actions are skipped.
    bool ReadState();
    // Ends a pass with no latched key held: the latch is cleared; 1.
    int EndPass();
    bool IsKeyDown(int nScanCode) const {
        return nScanCode >= 0 && nScanCode < plat::kScanCodeCount && (m_byKeyState[nScanCode] & 0x80) != 0;
    }

    std::unique_ptr<plat::KeyboardDevice> m_pDevice;
    uint8_t m_byKeyState[plat::kScanCodeCount] = {}; // bit 7: down
    uint8_t m_bAlt = 0;                              // the left Alt key was seen down in this pass
    uint8_t m_bCtrl = 0;                             // the left Ctrl key was seen down in this pass
    uint8_t m_bLatch = 0;                            // a key action fired and a handled key is still held
};
