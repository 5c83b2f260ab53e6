/*
 * Splits a chat line once into start and length spans over its own copy of the text, and answers
 * the word queries from those spans. The free functions compare, read and cut single words.
 */
#include "player/ChatLineWords.h"

#include "net/DbcsText.h"
#include "pack/TextTable.h"

#include <cstdint>

ChatLineWords::ChatLineWords(const char* pszLine) : m_Line(pszLine != nullptr ? pszLine : "") {
    size_t i = 0;
    while (i < m_Line.size()) {
        while (i < m_Line.size() && m_Line[i] == ' ')
            ++i;
        const size_t start = i;
        while (i < m_Line.size() && m_Line[i] != ' ')
            ++i;
        // Trailing spaces bring start to the end of the line, and no empty word is stored for
        // them. The line "  /a  bc " gives the spans {2, 2} and {6, 2}.
        if (i > start)
            m_Words.push_back({start, i - start});
    }
}

std::string_view ChatLineWords::Word(int n) const {
    if (!Has(n))
        return {};
    const Span& w = m_Words[static_cast<size_t>(n)];
    // The view points into m_Line, so it must not outlive this object.
    return std::string_view(m_Line).substr(w.nStart, w.nLength);
}

std::string ChatLineWords::Rest(int n) const {
    if (!Has(n))
        return {};
    const Span& w = m_Words[static_cast<size_t>(n)];
    size_t i = w.nStart + w.nLength;
    while (i < m_Line.size() && m_Line[i] == ' ')
        ++i;
    return m_Line.substr(i);
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (size_t i = 0; i < a.size();) {
        // A lead byte at the very end has no partner and is compared as a single byte, which keeps
        // i + 1 inside both texts.
        if (IsDbcsLeadByte(static_cast<uint8_t>(a[i])) && i + 1 < a.size()) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1])
                return false;
            i += 2;
            continue;
        }
        if (fold(a[i]) != fold(b[i]))
            return false;
        ++i;
    }
    return true;
}

int ChatNumber(std::string_view word) {
    return TextTableNumber(std::string(word).c_str());
}

std::string CutWord(std::string_view word, int nMax) {
    const int nTake = DbcsCutLength(word.data(), static_cast<int>(word.size()), nMax);
    return std::string(word.substr(0, static_cast<size_t>(nTake)));
}
