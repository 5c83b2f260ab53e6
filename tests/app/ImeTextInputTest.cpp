// The input object that keeps its own text, fed with composition and result
// events through the main window's event pump, as the text boxes are.
#include "AppFixture.h"

#include "app/ImeTextInput.h"
#include "app/InputManager.h"
#include "platform/Ime.h"
#include "platform/ImeEditField.h"
#include "platform/MessageQueue.h"
#include "platform/NullDevice.h"
#include "platform/TextEncoding.h"
#include "platform/Window.h"

#include <SDL.h>
#include <cstdio>

namespace {

std::string ImeCp(const char* utf8) {
    return plat::Cp949FromUtf8(utf8);
}

class ImeTextInputTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        plat::ResetMessageQueue();
        plat::SetMessageHandler([](const plat::Message&) { return intptr_t{0}; });
        plat::WindowParams params;
        params.title = "ime";
        params.bOpenGl = false;
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ASSERT_TRUE(plat::CreateMainWindow(params));
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
        e.window.windowID = SDL_GetWindowID(plat::NativeMainWindow());
        Push(e);
        Pump();
    }
    void TearDown() override {
        plat::SetImeTextSink(nullptr);
        plat::SetKeyboardFocus(nullptr);
        plat::ResetMessageQueue();
        plat::DestroyMainWindow();
        plat::QuitVideo();
        AppTest::TearDown();
    }
    static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); }
    static void Text(Uint32 type, const char* utf8) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_TEXTINPUT)
            std::snprintf(e.text.text, sizeof(e.text.text), "%s", utf8);
        else
            std::snprintf(e.edit.text, sizeof(e.edit.text), "%s", utf8);
        Push(e);
    }
    static void Key(SDL_Keycode sym) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
        Push(e);
        e.type = SDL_KEYUP;
        e.key.state = SDL_RELEASED;
        Push(e);
    }
    static void Pump() {
        plat::PumpWindowEvents();
        plat::DispatchMessages();
    }
};

TEST_F(ImeTextInputTest, CompositionAndResultGiveTheDisplayText) {
    CImeTextInput input;
    input.Attach();
    ASSERT_TRUE(input.HasFocus());
    struct Step {
        Uint32 type;
        const char* utf8;
        const char* display; // after the event
    } steps[] = {
        {SDL_TEXTINPUT, "ab", "ab"},       {SDL_TEXTEDITING, "ㅎ", "abㅎ"},   {SDL_TEXTEDITING, "하", "ab하"},
        {SDL_TEXTEDITING, "한", "ab한"},   {SDL_TEXTINPUT, "한", "ab한"},     {SDL_TEXTEDITING, "", "ab한"},
        {SDL_TEXTEDITING, "ㄱ", "ab한ㄱ"}, {SDL_TEXTEDITING, "글", "ab한글"}, {SDL_TEXTINPUT, "글", "ab한글"},
        {SDL_TEXTINPUT, "!", "ab한글!"},
    };
    for (const Step& s : steps) {
        Text(s.type, s.utf8);
        Pump();
        EXPECT_EQ(input.GetDisplayText(), ImeCp(s.display)) << s.utf8;
    }
    EXPECT_EQ(input.GetText(), ImeCp("ab한글!"));
    EXPECT_EQ(input.GetDoubleByteCount(), 2);

    // Tab, Enter and the other ignored codes change nothing.
    Key(SDLK_TAB);
    Key(SDLK_RETURN);
    Pump();
    for (uint32_t code : {3u, 7u, 24u, 26u})
        input.OnChar(code);
    EXPECT_EQ(input.GetText(), ImeCp("ab한글!"));

    // Another object or a text box takes the input method away.
    plat::ImeEditField field;
    plat::SetKeyboardFocus(&field);
    EXPECT_FALSE(input.HasFocus());
    Text(SDL_TEXTINPUT, "z");
    Pump();
    EXPECT_EQ(input.GetText(), ImeCp("ab한글!"));
    EXPECT_EQ(field.Text(), "z");
}

TEST_F(ImeTextInputTest, BackspaceRemovesWholeDoubleByteCharacters) {
    CImeTextInput input;
    input.Attach();
    // "똠" is 0x8C 0x63: its trail byte looks like the letter 'c'.
    Text(SDL_TEXTINPUT, "a똠한");
    Pump();
    ASSERT_EQ(input.GetText(), "a" + ImeCp("똠") + ImeCp("한"));
    ASSERT_EQ(input.GetDoubleByteCount(), 2);
    const struct {
        SDL_Keycode key;
        std::string after;
        int doubleBytes;
    } steps[] = {
        {SDLK_BACKSPACE, "a" + ImeCp("똠"), 1},
        {SDLK_ESCAPE, "a", 0}, // both bytes, though the last looks like a letter
        {SDLK_BACKSPACE, "", 0},
        {SDLK_BACKSPACE, "", 0}, // nothing on an empty text
    };
    for (const auto& s : steps) {
        Key(s.key);
        Pump();
        EXPECT_EQ(input.GetText(), s.after);
        EXPECT_EQ(input.GetDoubleByteCount(), s.doubleBytes);
    }
    // The text boxes follow the same rule.
    plat::ImeEditField field;
    field.SetText("a" + ImeCp("똠"));
    field.OnChar(8);
    EXPECT_EQ(field.Text(), "a");
}

TEST_F(ImeTextInputTest, TheLimitRefusesADoubleByteCharacterWhole) {
    CImeTextInput input;
    EXPECT_EQ(input.GetLimit(), 50);
    EXPECT_EQ(input.GetHalfLimit(), 24);
    input.Attach();
    input.SetLimit(5, true);
    EXPECT_EQ(input.GetHalfLimit(), 2);
    EXPECT_EQ(input.m_bCleared, 1);
    Text(SDL_TEXTINPUT, "abcd");
    Pump();
    // The composition is shown only while it fits; it would end one byte past the limit.
    Text(SDL_TEXTEDITING, "한");
    Pump();
    EXPECT_EQ(input.GetDisplayText(), "abcd");
    Text(SDL_TEXTINPUT, "한");
    Pump();
    EXPECT_EQ(input.GetText(), "abcd") << "refused whole";
    Text(SDL_TEXTINPUT, "e");
    Pump();
    EXPECT_EQ(input.GetText(), "abcde");
    Text(SDL_TEXTINPUT, "f");
    Pump();
    EXPECT_EQ(input.GetText(), "abcde");

    // Byte by byte (a lead byte, then its trail byte) a character enters or
    // stays out whole, whatever its trail byte looks like.
    input.SetLimit(4, true);
    const std::string ddom = ImeCp("똠");
    input.AppendText("ab");
    input.OnChar(static_cast<unsigned char>(ddom[0]));
    input.OnChar(static_cast<unsigned char>(ddom[1]));
    EXPECT_EQ(input.GetText(), "ab" + ddom);
    EXPECT_EQ(input.GetDoubleByteCount(), 1);
    input.OnChar(8);
    input.OnChar('x');
    input.OnChar(static_cast<unsigned char>(ddom[0]));
    input.OnChar(static_cast<unsigned char>(ddom[1]));
    EXPECT_EQ(input.GetText(), "abx") << "no room for both bytes: neither enters";

    // The limit never passes the 50 bytes of the text.
    input.SetLimit(80, true);
    EXPECT_EQ(input.GetLimit(), 50);
    input.AppendText(std::string(60, 'k'));
    EXPECT_EQ(input.GetText().size(), 50u);
}

TEST_F(ImeTextInputTest, DrawnAsTheTextBoxesAre) {
    plat::NullDevice device({320, 240});
    CImeTextInput input;
    ASSERT_EQ(input.CreateFont(&device), plat::kOk);
    input.AppendText(ImeCp("ab한"));
    input.OnCompositionString(ImeCp("글"));
    device.BeginScene();
    input.Draw(10, 20, 0xFFFFFFFFu, 0);
    input.Attach();
    input.Draw(10, 40, 0xFFFFFFFFu, CImeTextInput::kModePassword);
    device.EndScene();
    const auto& draws = device.TextDraws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].text, ImeCp("ab한글"));
    EXPECT_EQ(draws[0].rect.right - draws[0].rect.left, 15 * 6);
    EXPECT_EQ(draws[1].text, "******|") << "a star a byte, then the caret";
    EXPECT_EQ(draws[1].rect.right - draws[1].rect.left, 15 * 7);
    input.SetCandidateText(ImeCp("漢字"));
    EXPECT_EQ(input.GetCandidate(), ImeCp("漢"));
}

} // namespace
