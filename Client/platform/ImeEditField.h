#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// A one-line text field without a picture of its own: the text (code page
// 949 bytes), a byte limit on typing, a caret, double-byte-aware editing and
// the input method's composition. The game draws it where it wants. It has
// no clipboard. Main thread only.
namespace plat {

// What a field hands its hook before acting on it.
enum class EditMessage {
    Char,                // a one-byte character or a control code (8 backspace, 9 tab, 13 enter, 27 escape)
    ImeChar,             // a double-byte character, lead byte << 8 | trail byte
    ImeSetContext,       // the field got the keyboard focus
    ImeStartComposition, // a composition begins
    ImeComposition,      // the composition changed or was committed
    ImeEndComposition,   // the composition ended
    ImeCompositionFull,  // the composition does not fit the limit
    ImeSelect,           // the system's input method changed
    ImeKeyDown,          // a key went down while composing (code: the key's scan code)
    ImeKeyUp,            // a key came up while composing
    ImeNotify,           // a notice of the input method (code: its number, 1 to 14)
    ImeControl,          // a request to the input method
};

// Numbers of ImeNotify.
constexpr uint32_t kImeNotifySetConversionMode = 6;

// Editing keys besides the characters.
enum class EditKey { Left, Right, Home, End, Delete };

// True for a byte that starts a double-byte character of code page 949.
constexpr bool IsCp949LeadByte(unsigned char c) {
    return c >= 0x81 && c <= 0xFE;
}
// The length of text cut to at most maxBytes without splitting a character.
size_t Cp949CutLength(std::string_view text, size_t maxBytes);
// Where the character before offset starts (0 at the start). Character
// starts are known only from the beginning of the text: a trail byte may
// look like a letter or like a lead byte.
size_t Cp949PreviousBoundary(std::string_view text, size_t offset);

class ImeEditField {
public:
    static constexpr int kMaxText = 0x7FFE; // the largest text and limit

    // The hook sees every message first; true means it took it and the field
    // does nothing more (a taken character does not enter).
    using Hook = std::function<bool(EditMessage message, uint32_t code)>;

    explicit ImeEditField(bool bDigitsOnly = false);
    ~ImeEditField();
    ImeEditField(const ImeEditField&) = delete;
    ImeEditField& operator=(const ImeEditField&) = delete;

    void SetHook(Hook hook) { m_hook = std::move(hook); }
    bool IsDigitsOnly() const { return m_bDigitsOnly; }

    // The most bytes that typing fills the field with (0 to kMaxText); a
    // double-byte character that would pass it does not enter at all.
    void SetLimit(int bytes);
    int Limit() const { return m_nLimit; }

    // Replaces the text (at most kMaxText bytes, never ending in half a
    // character) and puts the caret after it.
    void SetText(std::string_view text);
    const std::string& Text() const { return m_text; }
    // Copies at most size - 1 bytes of the text, never half a character, and
    // a terminating zero; returns the bytes copied.
    int GetText(char* buffer, int size) const;

    // The caret as a byte offset, always between two characters.
    size_t Caret() const { return m_caret; }
    void SetCaret(size_t offset);

    // The text being composed, empty when none.
    const std::string& Composition() const { return m_composition; }
    bool HasFocus() const;

    // Input as the ime layer delivers it.
    void OnChar(uint32_t code);
    void OnKeyDown(EditKey key);
    // The composition (code page 949); empty ends it.
    void OnComposition(std::string_view text);
    // Committed text (code page 949), entered one character after the other.
    void OnCommit(std::string_view text);
    void OnSetFocus();
    // A notice of the input method that changes nothing in the field (keys
    // while composing, a notify number, another input method).
    void OnImeNotice(EditMessage message, uint32_t code);

private:
    bool Send(EditMessage message, uint32_t code);
    void Insert(std::string_view character);
    size_t NextBoundary(size_t offset) const;

    Hook m_hook;
    bool m_bDigitsOnly;
    int m_nLimit = kMaxText;
    std::string m_text;
    size_t m_caret = 0;
    std::string m_composition;
};

} // namespace plat
