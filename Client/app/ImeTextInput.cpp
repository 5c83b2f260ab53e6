/*
 * Keeps a byte-limited line of code page 949 text for the input method. While attached as the text
 * sink it receives composition strings, result strings and typed codes. Results and typed codes
 * both end in OnChar, which enforces the limit and tracks whether the next byte completes a
 * double-byte character. The composition is held apart from the text and joined to it only for
 * display. Draw shows nothing until CreateFont has succeeded.
 */
#include "app/ImeTextInput.h"

#include "app/EditBox.h"
#include "platform/GfxDevice.h"
#include "platform/ImeEditField.h"

#include <algorithm>

namespace {

constexpr int kImeCharWidth = 15;
constexpr int kImeLineHeight = 15;

bool IsIgnoredImeCode(uint32_t code) {
    return code == 3 || code == 7 || code == 9 || code == 13 || code == 24 || code == 26;
}

} // namespace

CImeTextInput::CImeTextInput() = default;

CImeTextInput::~CImeTextInput() {
    // Without this the platform would keep a sink pointer to a destroyed object.
    Detach();
}

void CImeTextInput::Attach() {
    m_GdiFont = CEditBox::BoxFont();
    plat::SetImeTextSink(this);
}

void CImeTextInput::Detach() {
    // Another input may have taken the sink since; clearing it then would cut that one off.
    if (plat::ImeTextSinkFocus() == this)
        plat::SetImeTextSink(nullptr);
}

bool CImeTextInput::HasFocus() const {
    return plat::ImeTextSinkFocus() == this;
}

void CImeTextInput::Append(std::string_view bytes) {
    m_strText.append(bytes);
    m_bCleared = 0;
}

void CImeTextInput::OnChar(uint32_t code) {
    if (IsIgnoredImeCode(code))
        return;
    const size_t len = m_strText.size();
    const auto limit = static_cast<size_t>(m_nLimit);
    if (code == 8 || code == 27) {
        if (len == 0)
            return;
        const size_t start = plat::Cp949PreviousBoundary(m_strText, len);
        // Only a two-byte removal lowers the count; a lead byte still waiting for its trail was
        // never counted.
        if (len - start == 2)
            --m_nDoubleByteCount;
        m_strText.resize(start);
        m_ByteState = ByteState::Lead;
        return;
    }
    if (code > 0xFF) {
        // A whole double-byte character.
        const char pair[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
        // 0xB0A1 splits into lead 0xB0 and trail 0xA1. A code over 16 bits, one without a valid
        // lead or one with a zero trail is dropped.
        if (code > 0xFFFF || !plat::IsCp949LeadByte(static_cast<unsigned char>(pair[0])) || pair[1] == '\0')
            return;
        if (len + 2 <= limit) {
            Append(std::string_view(pair, 2));
            ++m_nDoubleByteCount;
        }
        m_ByteState = ByteState::Lead;
        return;
    }
    const char c = static_cast<char>(code);
    switch (m_ByteState) {
    case ByteState::Trail:
        // Whatever the trail byte looks like, it completes its lead byte.
        Append(std::string_view(&c, 1));
        ++m_nDoubleByteCount;
        m_ByteState = ByteState::Lead;
        return;
    case ByteState::DroppedTrail:
        m_ByteState = ByteState::Lead;
        return;
    case ByteState::Lead:
        break;
    }
    if (code == 0)
        return;
    if ((code & 0x80) != 0) {
        // A lead byte enters only with room for its trail byte.
        if (len + 2 <= limit) {
            Append(std::string_view(&c, 1));
            m_ByteState = ByteState::Trail;
        } else {
            // The trail byte is still to come and must be swallowed, or it would enter as a
            // character of its own. With a limit of 5 and 4 bytes held, a double-byte character is
            // refused while a single byte still fits.
            m_ByteState = ByteState::DroppedTrail;
        }
        return;
    }
    if (len + 1 <= limit)
        Append(std::string_view(&c, 1));
}

void CImeTextInput::AppendText(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (plat::IsCp949LeadByte(lead) && i + 1 < text.size()) {
            OnChar(static_cast<uint32_t>(lead) << 8 | static_cast<unsigned char>(text[i + 1]));
            i += 2;
        } else {
            // A lead byte at the very end has no trail and is skipped, so it cannot pair with the
            // next typed byte.
            if (!plat::IsCp949LeadByte(lead))
                OnChar(lead);
            ++i;
        }
    }
}

void CImeTextInput::OnResultString(std::string_view text) {
    m_strComposition.clear();
    AppendText(text);
}

void CImeTextInput::OnCompositionString(std::string_view text) {
    if (text.empty()) {
        m_strComposition.clear();
        return;
    }
    // Measured before the cut to 30 bytes; a refused string leaves the previous composition in
    // place.
    if (m_strText.size() + text.size() > static_cast<size_t>(m_nLimit))
        return;
    m_strComposition.assign(text.substr(0, plat::Cp949CutLength(text, kCompositionSize)));
}

void CImeTextInput::SetCandidateText(std::string_view text) {
    m_strCandidate.assign(text.substr(0, plat::Cp949CutLength(text, 2)));
}

const std::string& CImeTextInput::GetDisplayText() {
    m_strDisplay = m_strText;
    // Checked again because typing or a lower limit may have used up the room since the
    // composition was accepted.
    if (!m_strComposition.empty() &&
        m_strText.size() + m_strComposition.size() <= static_cast<size_t>(m_nLimit))
        m_strDisplay += m_strComposition;
    return m_strDisplay;
}

void CImeTextInput::SetLimit(int nLimit, bool bClear) {
    m_nLimit = std::clamp(nLimit, 0, kTextSize);
    // A limit of 80 becomes 50 and gives 24; a limit of 0 gives -1 / 2, which is 0.
    m_nHalfLimit = (m_nLimit - 1) / 2;
    if (bClear)
        Clear();
}

void CImeTextInput::Clear() {
    m_strText.clear();
    m_strComposition.clear();
    m_strDisplay.clear();
    m_nDoubleByteCount = 0;
    m_ByteState = ByteState::Lead;
    m_bCleared = 1;
}

plat::HResult CImeTextInput::CreateFont(plat::GfxDevice* pDevice) {
    if (pDevice == nullptr)
        return plat::kFail;
    if (m_GdiFont.face.empty())
        m_GdiFont = CEditBox::BoxFont();
    m_pFont = pDevice->CreateFont(m_GdiFont);
    return m_pFont ? plat::kOk : plat::kFail;
}

void CImeTextInput::ReleaseFont() {
    m_pFont.reset();
}

int CImeTextInput::Draw(int x, int y, uint32_t colour, int nMode) {
    std::string shown = GetDisplayText();
    if (nMode == kModePassword)
        std::fill(shown.begin(), shown.end(), '*');
    if (HasFocus())
        shown += '|';
    if (!m_pFont)
        return 0;
    // Three bytes and the caret make 4 * 15 = 60 pixels.
    const int nWidth = kImeCharWidth * static_cast<int>(shown.size());
    if (HasFocus())
        plat::SetTextInputRect({x, y, x + nWidth, y + kImeLineHeight});
    m_pFont->Begin();
    m_pFont->DrawText(shown, {x, y, x + nWidth, y + kImeLineHeight}, plat::kTextLeft | plat::kTextNoPrefix,
                      colour);
    m_pFont->End();
    return 0;
}
