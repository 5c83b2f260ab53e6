/*
 * Edits a line of code page 949 text held as bytes, in which a character takes one or two.
 * Character starts are found by walking from the beginning of the text, and the caret moves
 * between such starts, so insertions and deletions keep characters whole. Committed text is split
 * into characters that go through OnChar, where the hook can take them before the digit filter and
 * the byte limit apply. A composition is kept apart from the text and blocks the editing keys
 * until it ends.
 */
#include "platform/ImeEditField.h"

#include "platform/Ime.h"

#include <algorithm>
#include <cstring>

namespace plat {
namespace {

constexpr uint32_t kBackspace = 8;

// Bytes of the character that starts at offset.
size_t CharLength(std::string_view text, size_t offset) {
    // A lead byte with nothing after it counts as one byte, so a walk does not step past the end.
    // The offset must lie inside the text.
    return IsCp949LeadByte(static_cast<unsigned char>(text[offset])) && offset + 1 < text.size() ? 2 : 1;
}

bool IsDigit(uint32_t code) {
    return code >= '0' && code <= '9';
}

} // namespace

size_t Cp949CutLength(std::string_view text, size_t maxBytes) {
    size_t i = 0;
    while (i < text.size()) {
        const size_t n = CharLength(text, i);
        // For the bytes B0 A1 41, a maximum of 1 gives 0, 2 gives 2 and 3 gives 3.
        if (i + n > maxBytes)
            break;
        i += n;
    }
    return i;
}

ImeEditField::ImeEditField(bool bDigitsOnly) : m_bDigitsOnly(bDigitsOnly) {}

ImeEditField::~ImeEditField() {
    // Leaves no dangling focus pointer behind. An open composition ends here, so the hook may
    // still be called during destruction.
    if (KeyboardFocus() == this)
        SetKeyboardFocus(nullptr);
}

void ImeEditField::SetLimit(int bytes) {
    // Text already longer than a new limit stays; only further typing is refused.
    m_nLimit = std::clamp(bytes, 0, kMaxText);
}

void ImeEditField::SetText(std::string_view text) {
    text = text.substr(0, std::min(text.find('\0'), text.size()));
    // The cut is at kMaxText, not m_nLimit: the limit and the digit filter hold for typing only.
    text = text.substr(0, Cp949CutLength(text, kMaxText));
    // A lead byte at the very end has lost its trail byte.
    if (!text.empty() && IsCp949LeadByte(static_cast<unsigned char>(text.back())) &&
        Cp949PreviousBoundary(text, text.size()) == text.size() - 1)
        text.remove_suffix(1);
    // For 41 B0 the last character starts at 1, so B0 was removed; for B0 A1 it starts at 0, so A1
    // stays although it is in the lead byte range too.
    m_text.assign(text);
    m_caret = m_text.size();
}

int ImeEditField::GetText(char* buffer, int size) const {
    if (buffer == nullptr || size <= 0)
        return 0;
    // One byte is kept for the zero. With size 4 and two double-byte characters at most 3 bytes
    // fit, so one character is copied.
    const size_t n = Cp949CutLength(m_text, static_cast<size_t>(size) - 1);
    std::memcpy(buffer, m_text.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

void ImeEditField::SetCaret(size_t offset) {
    offset = std::min(offset, m_text.size());
    // An offset inside a double-byte character falls back to its start.
    m_caret = Cp949CutLength(m_text, offset);
}

bool ImeEditField::HasFocus() const {
    return KeyboardFocus() == this;
}

bool ImeEditField::Send(EditMessage message, uint32_t code) {
    return m_hook && m_hook(message, code);
}

size_t Cp949PreviousBoundary(std::string_view text, size_t offset) {
    size_t i = 0, last = 0;
    while (i < offset) {
        last = i;
        i += CharLength(text, i);
    }
    return last;
}

size_t ImeEditField::NextBoundary(size_t offset) const {
    return offset < m_text.size() ? offset + CharLength(m_text, offset) : m_text.size();
}

void ImeEditField::Insert(std::string_view character) {
    // With a limit of 5 and 4 bytes of text, a double-byte character is refused while a one-byte
    // one enters.
    if (m_text.size() + character.size() > static_cast<size_t>(m_nLimit))
        return;
    m_text.insert(m_caret, character);
    m_caret += character.size();
}

void ImeEditField::OnChar(uint32_t code) {
    if (code > 0xFF) {
        const char pair[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
        // The hook is asked first, so it sees double-byte characters even in a digits-only field.
        if (Send(EditMessage::ImeChar, code) || m_bDigitsOnly)
            return;
        if (IsCp949LeadByte(static_cast<unsigned char>(pair[0])) && pair[1] != '\0' && code <= 0xFFFF)
            Insert(std::string_view(pair, 2));
        return;
    }
    if (Send(EditMessage::Char, code))
        return;
    if (code == kBackspace) {
        // With 41 B0 A1 and the caret at 3, start is 1 and both bytes of the last character go.
        if (m_caret > 0 && m_composition.empty()) {
            const size_t start = Cp949PreviousBoundary(m_text, m_caret);
            m_text.erase(start, m_caret - start);
            m_caret = start;
        }
        return;
    }
    // Other control codes (tab, enter, escape, ...) do nothing here, and a
    // lead byte alone is no character.
    if (code < 0x20 || code == 0x7F || IsCp949LeadByte(static_cast<unsigned char>(code)))
        return;
    if (m_bDigitsOnly && !IsDigit(code))
        return;
    const char c = static_cast<char>(code);
    Insert(std::string_view(&c, 1));
}

void ImeEditField::OnKeyDown(EditKey key) {
    // While composing, the input method has the keys.
    if (!m_composition.empty())
        return;
    switch (key) {
    case EditKey::Left:
        m_caret = Cp949PreviousBoundary(m_text, m_caret);
        break;
    case EditKey::Right:
        m_caret = NextBoundary(m_caret);
        break;
    case EditKey::Home:
        m_caret = 0;
        break;
    case EditKey::End:
        m_caret = m_text.size();
        break;
    case EditKey::Delete:
        m_text.erase(m_caret, NextBoundary(m_caret) - m_caret);
        break;
    }
}

void ImeEditField::OnComposition(std::string_view text) {
    // Digits-only fields take no composed characters, so none is shown.
    if (m_bDigitsOnly)
        return;
    if (text.empty()) {
        if (!m_composition.empty()) {
            m_composition.clear();
            Send(EditMessage::ImeEndComposition, 0);
        }
        return;
    }
    if (m_composition.empty())
        Send(EditMessage::ImeStartComposition, 0);
    // Only a notice: the composition is kept anyway, and Insert enforces the limit at the commit.
    if (m_text.size() + text.size() > static_cast<size_t>(m_nLimit))
        Send(EditMessage::ImeCompositionFull, 0);
    // Sent before the assignment, so during this message Composition() still holds the previous
    // text.
    Send(EditMessage::ImeComposition, 0);
    m_composition.assign(text.substr(0, Cp949CutLength(text, kMaxText)));
}

void ImeEditField::OnCommit(std::string_view text) {
    if (!m_composition.empty()) {
        Send(EditMessage::ImeComposition, 0);
        m_composition.clear();
        Send(EditMessage::ImeEndComposition, 0);
    }
    for (size_t i = 0; i < text.size();) {
        const size_t n = CharLength(text, i);
        const auto lead = static_cast<unsigned char>(text[i]);
        // B0 A1 arrives as code 0xB0A1. A lead byte left alone at the end is dropped.
        if (n == 2)
            OnChar(static_cast<uint32_t>(lead) << 8 | static_cast<unsigned char>(text[i + 1]));
        else if (!IsCp949LeadByte(lead))
            OnChar(lead);
        i += n;
    }
}

void ImeEditField::OnSetFocus() {
    Send(EditMessage::ImeSetContext, 0);
}

void ImeEditField::OnImeNotice(EditMessage message, uint32_t code) {
    Send(message, code);
}

} // namespace plat
