// Keyboard and mouse devices fed by synthetic SDL events through the main
// window's event pump (offscreen video driver).
#include "platform/Input.h"
#include "platform/Ime.h"
#include "platform/ImeEditField.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

// Fixture that feeds the devices through the real event path. Key, Motion, Wheel and Button only
// queue an SDL event; nothing reaches a device until Pump runs, so several events can land between
// two reads. Focus is the exception, as it pumps by itself.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        plat::ResetMessageQueue();
        plat::SetMessageHandler([](const plat::Message&) -> intptr_t { return 0; });
        plat::WindowParams params;
        params.width = 400;
        params.height = 300;
        params.bOpenGl = false;
        ASSERT_TRUE(plat::CreateMainWindow(params));
        // Each test starts from a known state without the focus. Tests that read devices must call
        // Focus(true) before Acquire, and NothingIsReadWithoutTheFocus relies on this start.
        Focus(false);
    }
    void TearDown() override {
        // The cursor space is set through a free function, not on a device, so the 800 x 600 set
        // by one test is put back here before the next one runs.
        plat::SetCursorSpace(0, 0);
        plat::QuitVideo();
        plat::SetMessageHandler(nullptr);
        plat::ResetMessageQueue();
    }

    // SDL_PushEvent copies the event, so the address of this by-value parameter is enough. It
    // returns 1 when the event was queued, 0 when a filter dropped it and a negative number on
    // error. A failed assertion leaves only this helper, not the test that called it.
    static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); }
    // Two steps: the SDL events are taken in first, then the messages waiting in the queue are
    // handed to the handler.
    static void Pump() {
        plat::PumpWindowEvents();
        plat::DispatchMessages();
    }
    // Needs the main window, whose id goes into the event. Because it pumps, events pushed earlier
    // and not yet pumped are handled too, ahead of the focus change.
    static void Focus(bool bGained) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = bGained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
        e.window.windowID = SDL_GetWindowID(plat::NativeMainWindow());
        Push(e);
        Pump();
    }
    // A repeat is a further key-down event with the repeat flag set, not a separate event type.
    // The key symbol follows from the scan code through SDL's current layout.
    static void Key(SDL_Scancode code, bool bDown, bool bRepeat = false) {
        SDL_Event e{};
        e.type = bDown ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = bDown ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = bRepeat ? 1 : 0;
        e.key.keysym.scancode = code;
        e.key.keysym.sym = SDL_GetKeyFromScancode(code);
        Push(e);
    }
    // Position and relative movement are separate values here and need not agree, so a test can
    // place the cursor with no movement at all.
    static void Motion(int x, int y, int dx, int dy) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        e.motion.xrel = dx;
        e.motion.yrel = dy;
        Push(e);
    }
    // SDL marks a reversed wheel by the direction field and leaves the sign of y to the reader, so
    // one notch with bFlipped counts as -1.
    static void Wheel(int notches, bool bFlipped = false) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = notches;
        e.wheel.direction = bFlipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
        Push(e);
    }
    static void Button(int sdlButton, bool bDown, int x = 0, int y = 0) {
        SDL_Event e{};
        e.type = bDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = static_cast<uint8_t>(sdlButton);
        e.button.state = bDown ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        Push(e);
    }
    // The scan codes whose bit 7 is set.
    static std::vector<int> Down(const uint8_t (&keys)[plat::kScanCodeCount]) {
        std::vector<int> down;
        // Codes are collected in ascending order, so an expected list with several keys must be
        // sorted too, as in {0xCB, 0xF2}.
        for (int i = 0; i < plat::kScanCodeCount; ++i)
            if (keys[i] & 0x80)
                down.push_back(i);
        return down;
    }
};

// Every key of the hotkey table, the Enter and Escape cascades and the
// history keys, with the number the table gives it.
struct HotkeyRow {
    SDL_Scancode sdl;
    int game;
};
// Twin keys have codes of their own: left and right Alt are 0x38 and 0xB8, the two Enter keys 0x1C
// and 0x9C. They differ only in bit 7, so a code needs the whole byte.
constexpr HotkeyRow kHotkeys[] = {
    {SDL_SCANCODE_KP_0, 0x52},   {SDL_SCANCODE_LALT, 0x38},    {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_1, 0x02},      {SDL_SCANCODE_2, 0x03},       {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05},      {SDL_SCANCODE_5, 0x06},       {SDL_SCANCODE_GRAVE, 0x29},
    {SDL_SCANCODE_TAB, 0x0F},    {SDL_SCANCODE_M, 0x32},       {SDL_SCANCODE_D, 0x20},
    {SDL_SCANCODE_Y, 0x15},      {SDL_SCANCODE_N, 0x31},       {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_RALT, 0xB8},   {SDL_SCANCODE_LEFT, 0xCB},    {SDL_SCANCODE_RIGHT, 0xCD},
    {SDL_SCANCODE_Z, 0x2C},      {SDL_SCANCODE_X, 0x2D},       {SDL_SCANCODE_DOWN, 0xD0},
    {SDL_SCANCODE_UP, 0xC8},     {SDL_SCANCODE_KP_PLUS, 0x4E}, {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_HOME, 0xC7},   {SDL_SCANCODE_END, 0xCF},     {SDL_SCANCODE_A, 0x1E},
    {SDL_SCANCODE_E, 0x12},      {SDL_SCANCODE_F, 0x21},       {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_C, 0x2E},      {SDL_SCANCODE_Q, 0x10},       {SDL_SCANCODE_W, 0x11},
    {SDL_SCANCODE_O, 0x18},      {SDL_SCANCODE_H, 0x23},       {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_R, 0x13},      {SDL_SCANCODE_S, 0x1F},       {SDL_SCANCODE_G, 0x22},
    {SDL_SCANCODE_T, 0x14},      {SDL_SCANCODE_F1, 0x3B},      {SDL_SCANCODE_F2, 0x3C},
    {SDL_SCANCODE_F3, 0x3D},     {SDL_SCANCODE_F4, 0x3E},      {SDL_SCANCODE_F5, 0x3F},
    {SDL_SCANCODE_F6, 0x40},     {SDL_SCANCODE_F7, 0x41},      {SDL_SCANCODE_F8, 0x42},
    {SDL_SCANCODE_F9, 0x43},     {SDL_SCANCODE_F10, 0x44},     {SDL_SCANCODE_LSHIFT, 0x2A},
    {SDL_SCANCODE_U, 0x16},      {SDL_SCANCODE_RETURN, 0x1C},  {SDL_SCANCODE_KP_ENTER, 0x9C},
    {SDL_SCANCODE_ESCAPE, 0x01},
};

TEST_F(InputTest, EveryHotkeyArrivesUnderItsScanCode) {
    Focus(true);
    plat::KeyboardDevice keyboard;
    ASSERT_EQ(keyboard.Acquire(), plat::kOk);
    uint8_t keys[plat::kScanCodeCount];
    for (const HotkeyRow& row : kHotkeys) {
        SCOPED_TRACE(SDL_GetScancodeName(row.sdl));
        EXPECT_EQ(plat::GameScanCodeFromSdl(row.sdl), row.game);
        EXPECT_EQ(plat::SdlScanCodeFromGame(static_cast<uint8_t>(row.game)), row.sdl);
        Key(row.sdl, true);
        Pump();
        ASSERT_EQ(keyboard.GetState(keys), plat::kOk);
        // The whole list is compared, not just the one key, so a key left down by an earlier row
        // or a press reported under a second code fails here.
        EXPECT_EQ(Down(keys), std::vector<int>{row.game});
        Key(row.sdl, false);
        Pump();
        ASSERT_EQ(keyboard.GetState(keys), plat::kOk);
        EXPECT_TRUE(Down(keys).empty());
    }
}

TEST_F(InputTest, TheMappingIsOneKeyOneCode) {
    // Each game code comes back from its SDL code; the dedicated Insert key
    // is not the keypad's 0 (only that one takes screenshots).
    for (int code = 1; code < plat::kScanCodeCount; ++code) {
        // 0 is SDL_SCANCODE_UNKNOWN, which marks a game code without a key, and such codes are
        // skipped. If two game codes shared one SDL key, the way back could give only one of them
        // and the other would fail.
        const int sdl = plat::SdlScanCodeFromGame(static_cast<uint8_t>(code));
        if (sdl != 0) {
            EXPECT_EQ(plat::GameScanCodeFromSdl(sdl), code) << code;
        }
    }
    EXPECT_EQ(plat::GameScanCodeFromSdl(SDL_SCANCODE_INSERT), 0xD2);
    EXPECT_EQ(plat::GameScanCodeFromSdl(SDL_SCANCODE_DELETE), 0xD3);
    EXPECT_EQ(plat::GameScanCodeFromSdl(SDL_SCANCODE_RCTRL), 0x9D);
    EXPECT_EQ(plat::GameScanCodeFromSdl(SDL_SCANCODE_KP_DIVIDE), 0xB5);
    EXPECT_EQ(plat::GameScanCodeFromSdl(SDL_SCANCODE_UNKNOWN), 0);
    // Values outside SDL's table give 0, like an unknown key: -1 lies below it and
    // SDL_NUM_SCANCODES is one past its last entry.
    EXPECT_EQ(plat::GameScanCodeFromSdl(-1), 0);
    EXPECT_EQ(plat::GameScanCodeFromSdl(SDL_NUM_SCANCODES), 0);
}

TEST_F(InputTest, NothingIsReadWithoutTheFocus) {
    plat::KeyboardDevice keyboard;
    plat::MouseDevice mouse;
    uint8_t keys[plat::kScanCodeCount];
    plat::MouseState state{};
    EXPECT_EQ(keyboard.Acquire(), plat::kOtherAppHasPrio);
    // A failed Acquire leaves the device as if it had never been tried: the read reports not
    // acquired, not lost.
    EXPECT_EQ(keyboard.GetState(keys), plat::kNotAcquired);
    EXPECT_EQ(mouse.GetState(state), plat::kNotAcquired);

    // Keys and movement while in the background are not kept for later.
    Key(SDL_SCANCODE_A, true);
    Motion(10, 10, 5, 5);
    Wheel(1);
    Button(SDL_BUTTON_LEFT, true);
    Pump();
    Focus(true);
    ASSERT_EQ(keyboard.Acquire(), plat::kOk);
    ASSERT_EQ(mouse.Acquire(), plat::kOk);
    // Acquiring a device twice is no failure, but the result differs from kOk, so a caller that
    // compares with kOk alone would misread it.
    EXPECT_EQ(keyboard.Acquire(), plat::kInputFalse);
    ASSERT_EQ(keyboard.GetState(keys), plat::kOk);
    EXPECT_TRUE(Down(keys).empty());
    ASSERT_EQ(mouse.GetState(state), plat::kOk);
    EXPECT_EQ(state.lX, 0);
    EXPECT_EQ(state.lZ, 0);
    EXPECT_EQ(state.rgbButtons[0], 0);

    // A key held when the focus goes is not down afterwards; reads fail as
    // lost until the device is acquired again.
    Key(SDL_SCANCODE_W, true);
    Pump();
    Focus(false);
    // The loss is reported by one read only; after that the device is simply not acquired. The
    // mouse reports its own loss, whatever the keyboard has already told.
    EXPECT_EQ(keyboard.GetState(keys), plat::kInputLost);
    EXPECT_EQ(keyboard.GetState(keys), plat::kNotAcquired);
    EXPECT_EQ(mouse.GetState(state), plat::kInputLost);
    Focus(true);
    EXPECT_EQ(keyboard.GetState(keys), plat::kNotAcquired);
    ASSERT_EQ(keyboard.Acquire(), plat::kOk);
    ASSERT_EQ(mouse.Acquire(), plat::kOk);
    ASSERT_EQ(keyboard.GetState(keys), plat::kOk);
    // No key-up for W was ever sent, so the key can only be up because the change of focus cleared
    // it.
    EXPECT_TRUE(Down(keys).empty());

    // A focus lost and regained between two reads still needs an acquire.
    Focus(false);
    Focus(true);
    EXPECT_EQ(mouse.GetState(state), plat::kInputLost);
    EXPECT_EQ(mouse.Acquire(), plat::kOk);
    EXPECT_EQ(mouse.GetState(state), plat::kOk);
}

TEST_F(InputTest, AShortPressIsSeenOnceAndAHeldKeyOnEveryRead) {
    Focus(true);
    plat::KeyboardDevice keyboard;
    ASSERT_EQ(keyboard.Acquire(), plat::kOk);
    uint8_t keys[plat::kScanCodeCount];
    // Down and up between two reads.
    Key(SDL_SCANCODE_D, true);
    Key(SDL_SCANCODE_D, false);
    Pump();
    ASSERT_EQ(keyboard.GetState(keys), plat::kOk);
    // The press is kept until a read has seen it, although the key is already up by then. That
    // read uses it up, so the next one finds nothing.
    EXPECT_EQ(Down(keys), std::vector<int>{0x20});
    ASSERT_EQ(keyboard.GetState(keys), plat::kOk);
    EXPECT_TRUE(Down(keys).empty());
    // Held, with the system's repeats.
    Key(SDL_SCANCODE_LEFT, true);
    Key(SDL_SCANCODE_LEFT, true, true);
    Pump();
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(keyboard.GetState(keys), plat::kOk);
        EXPECT_EQ(Down(keys), std::vector<int>{0xCB});
    }
    // The Hangul/Latin key may never be released: it counts once.
    Key(SDL_SCANCODE_LANG1, true);
    Pump();
    ASSERT_EQ(keyboard.GetState(keys), plat::kOk);
    // Left is still held from the step above and stays in both lists. Only 0xF2 goes away after
    // one read, without any key-up.
    EXPECT_EQ(Down(keys), (std::vector<int>{0xCB, 0xF2}));
    ASSERT_EQ(keyboard.GetState(keys), plat::kOk);
    EXPECT_EQ(Down(keys), std::vector<int>{0xCB});
}

TEST_F(InputTest, ThePressLatchReportsAPressOnce) {
    Focus(true);
    // Taking a press clears it. These two calls drop presses that an earlier test may have left,
    // since the hotkey test presses Tab and Enter without taking them.
    plat::TakeKeyPress(0x0F);
    plat::TakeKeyPress(0x1C);
    // No keyboard device is needed, and the keyboard's own reads leave it alone.
    Key(SDL_SCANCODE_TAB, true);
    Key(SDL_SCANCODE_TAB, false);
    Pump();
    EXPECT_TRUE(plat::TakeKeyPress(0x0F));
    EXPECT_FALSE(plat::TakeKeyPress(0x0F));
    EXPECT_FALSE(plat::TakeKeyPress(0x1C));
    // A held key's repeats do not set it again; a release alone does not set it.
    Key(SDL_SCANCODE_RETURN, true);
    Pump();
    // Taken while the key is still down, so the repeat and the release that follow are tested
    // against an empty latch.
    EXPECT_TRUE(plat::TakeKeyPress(0x1C));
    Key(SDL_SCANCODE_RETURN, true, true);
    Key(SDL_SCANCODE_RETURN, false);
    Pump();
    EXPECT_FALSE(plat::TakeKeyPress(0x1C));
    // Without the focus no press arrives.
    Focus(false);
    Key(SDL_SCANCODE_TAB, true);
    Pump();
    EXPECT_FALSE(plat::TakeKeyPress(0x0F));
}

TEST_F(InputTest, MovementAndWheelAddUpBetweenReads) {
    Focus(true);
    plat::MouseDevice mouse;
    ASSERT_EQ(mouse.Acquire(), plat::kOk);
    Motion(10, 20, 3, 4);
    Motion(9, 22, -1, 2);
    Motion(15, 22, 6, 0);
    Wheel(1);
    Wheel(2);
    Wheel(-1);
    Wheel(1, true); // a flipped wheel turns the other way
    Button(SDL_BUTTON_RIGHT, true, 15, 22);
    Button(SDL_BUTTON_RIGHT, false, 15, 22);
    Button(SDL_BUTTON_MIDDLE, true, 15, 22);
    Pump();
    plat::MouseState state{};
    ASSERT_EQ(mouse.GetState(state), plat::kOk);
    // The sums are 3 - 1 + 6 = 8 across and 4 + 2 + 0 = 6 down. The wheel gives 1 + 2 - 1 - 1 = 1
    // notch, and a notch counts 120.
    EXPECT_EQ(state.lX, 8);
    EXPECT_EQ(state.lY, 6);
    EXPECT_EQ(state.lZ, 120);
    EXPECT_EQ(state.rgbButtons[0], 0);
    // The button order differs from SDL's: SDL numbers middle 2 and right 3, while here right is
    // index 1 and middle is index 2.
    EXPECT_EQ(state.rgbButtons[1], 0x80); // pressed and released since the last read
    EXPECT_EQ(state.rgbButtons[2], 0x80);
    int x = 0, y = 0;
    mouse.GetCursorPos(x, y);
    EXPECT_EQ(x, 15);
    EXPECT_EQ(y, 22);

    // The next read starts from nothing; the held button stays down.
    ASSERT_EQ(mouse.GetState(state), plat::kOk);
    EXPECT_EQ(state.lX, 0);
    EXPECT_EQ(state.lY, 0);
    EXPECT_EQ(state.lZ, 0);
    EXPECT_EQ(state.rgbButtons[1], 0);
    EXPECT_EQ(state.rgbButtons[2], 0x80);

    // Two devices each get all of it.
    plat::MouseDevice other;
    ASSERT_EQ(other.Acquire(), plat::kOk);
    Wheel(-2);
    Pump();
    plat::MouseState a{}, b{};
    ASSERT_EQ(mouse.GetState(a), plat::kOk);
    // The first device's read must not use up the movement for the second: both report -2 * 120 =
    // -240.
    ASSERT_EQ(other.GetState(b), plat::kOk);
    EXPECT_EQ(a.lZ, -240);
    EXPECT_EQ(b.lZ, -240);
}

TEST_F(InputTest, TheCursorIsGivenInTheBackBuffersPixels) {
    plat::MouseDevice mouse;
    Motion(100, 50, 0, 0); // known without the focus
    Pump();
    int x = 0, y = 0;
    // The cursor position needs neither Acquire nor the focus, unlike GetState.
    mouse.GetCursorPos(x, y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
    // An 800 x 600 picture stretched over the 400 x 300 window.
    plat::SetCursorSpace(800, 600);
    mouse.GetCursorPos(x, y);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 100);
    x = 200;
    y = 100;
    plat::CursorSpaceToWindow(x, y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
}

TEST_F(InputTest, TheInputMethodsNoticesReachTheFocusedField) {
    using M = plat::EditMessage;
    std::vector<std::pair<M, uint32_t>> seen;
    plat::ImeEditField field;
    field.SetLimit(2);
    field.SetHook([&](M m, uint32_t code) {
        // These three kinds are left out of the record, so the list below holds only the notices
        // under test. Returning false leaves every message to the field.
        if (m != M::ImeSetContext && m != M::ImeStartComposition && m != M::ImeComposition)
            seen.push_back({m, code});
        return false;
    });
    Focus(true);
    plat::SetKeyboardFocus(&field);
    auto editing = [](const char* utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTEDITING;
        std::snprintf(e.edit.text, sizeof(e.edit.text), "%s", utf8);
        Push(e);
    };
    Key(SDL_SCANCODE_A, true); // not composing: no notice
    Key(SDL_SCANCODE_A, false);
    // Three bytes in UTF-8 but two in code page 949, and the field's limit counts the latter.
    editing("\xE3\x85\x8E"); // a jamo that fits the limit of 2 bytes
    Key(SDL_SCANCODE_A, true);
    Key(SDL_SCANCODE_A, false);
    editing("\xED\x95\x98\xED\x95\x98"); // two syllables: four bytes
    editing("");
    Key(SDL_SCANCODE_LANG1, true); // the Hangul key switches the conversion mode
    SDL_Event keymap{};
    keymap.type = SDL_KEYMAPCHANGED;
    Push(keymap);
    Pump();
    plat::SetKeyboardFocus(nullptr);
    // In order: the second press and release of A, now with a composition open, the four-byte text
    // that passes the limit of 2, the empty text that ends the composition, the Hangul key and the
    // keymap change. Key notices carry the game's scan code, 0x1E for A.
    EXPECT_EQ(seen, (std::vector<std::pair<M, uint32_t>>{{M::ImeKeyDown, 0x1E},
                                                         {M::ImeKeyUp, 0x1E},
                                                         {M::ImeCompositionFull, 0},
                                                         {M::ImeEndComposition, 0},
                                                         {M::ImeNotify, plat::kImeNotifySetConversionMode},
                                                         {M::ImeSelect, 0}}));
}

} // namespace
