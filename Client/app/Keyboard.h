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
    static constexpr int kInsert = 0x52;    // also keypad 0
    static constexpr int kInsertKey = 0xD2; // Insert beside Home and Delete
    static constexpr int kEnter = 0x1C;
    static constexpr int kPadEnter = 0x9C;
    static constexpr int kTab = 0x0F;
    static constexpr int kUp = 0xC8;
    static constexpr int kDown = 0xD0;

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
    // The first scan code from nFrom on whose key is down, or
    // plat::kScanCodeCount when none is.
    int NextKeyDown(int nFrom) const;

    // The steps of the pass in the world (KeyboardWorld.cpp); each answers
    // the pass's result. Enter and Escape run their cascades; Tab moves the
    // focus between the mail boxes or resets the chat line; with a box
    // focused only the history keys act; then the hotkey table.
    int RunEnterCascade();
    int RunEscapeCascade();
    // Escape's close of the thing on top (RunEscapeCascade); false when
    // nothing Escape closes is open.
    bool CloseTopForEscape();
    // Closes window n as Escape does; false for a window Escape leaves open.
    bool CloseWindowForEscape(int nWindow);
    // Escape gave up the own shop being set up; it waits for the answer.
    uint8_t m_bShopGiveUpSent = 0;
    void RunTabKey();
    int RunBoxKeys(int nBox);
    int RunHotkeys();
    // The hotkey rows' actions: kRowEnd ends the pass, kRowNext goes on
    // with the next scan code.
    enum RowResult { kRowEnd, kRowNext };
    RowResult OnPotionKey(int nCode);
    RowResult OnCameraKey(int nCode);
    RowResult OnHistoryOrPitchKey(int nCode);
    RowResult OnYesNoKey(int nCode);
    RowResult OnLatchedKey(int nCode);
    // F: into or out of the second link mode while riding.
    void OnLinkModeKey();
    // The latch test of a latched action: false (the pass ends) while it is
    // set; else it is set.
    bool TakeLatch();

    std::unique_ptr<plat::KeyboardDevice> m_pDevice;
    uint8_t m_byKeyState[plat::kScanCodeCount] = {}; // bit 7: down
    uint8_t m_bAlt = 0;                              // the left Alt key was seen down in this pass
    uint8_t m_bCtrl = 0;                             // the left Ctrl key was seen down in this pass
    uint8_t m_bLatch = 0;                            // a key action fired and a handled key is still held
};

// The grave-accent key: a pick-up request for the first dropped item within
// 4 cells, or, while automatic play collects, a walk to one within 9. True
// when a request was sent.
bool PickUpNearbyItem();
// Steps the typed-line history of edit box 2 (nWhich 0) or 3 (1) back
// (nStep -1) or forth (1) within its lines, and shows the line in the box.
void StepTypedHistory(int nWhich, int nStep);
