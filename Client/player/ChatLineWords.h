#pragma once

#include <string>
#include <string_view>
#include <vector>

// The words of a typed chat line (code page 949 bytes), cut at spaces. A
// space is never the second byte of a two-byte character, so a plain cut
// at spaces keeps every character whole.
class ChatLineWords {
public:
    explicit ChatLineWords(const char* pszLine);

    int Count() const { return static_cast<int>(m_Words.size()); }
    // Word n (0 the command word); empty when there is none.
    std::string_view Word(int n) const;
    bool Has(int n) const { return n >= 0 && n < Count(); }
    // Everything after word n (its argument words and their spaces
    // included) without the spaces that lead it; empty when nothing is left.
    std::string Rest(int n) const;

private:
    std::string m_Line;
    struct Span {
        size_t nStart;
        size_t nLength;
    };
    std::vector<Span> m_Words;
};

// True when the texts are equal with single-byte ASCII letters folded; a
// two-byte character compares byte for byte (its second byte may lie in
// the letter ranges).
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

// A decimal number word read like atoi (text that is no number reads as
// 0), clamped to the int range.
int ChatNumber(std::string_view word);

// The word cut to at most nMax bytes at a character boundary.
std::string CutWord(std::string_view word, int nMax);
