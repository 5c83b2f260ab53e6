#pragma once

#include <cstdint>

// Helpers over code page 949 bytes: a byte 0x81..0xFE followed by a byte
// starts a two-byte character whose second byte is never taken for a
// separator or a match start. A lead byte with nothing after it counts as a
// one-byte character. Lengths are explicit; no helper reads past them.

inline bool IsDbcsLeadByte(uint8_t c) {
    return c >= 0x81 && c <= 0xFE;
}

// Bytes of the character at p (1 or 2); nLeft > 0 bytes remain from p.
inline int DbcsCharLength(const char* p, int nLeft) {
    return nLeft >= 2 && IsDbcsLeadByte(static_cast<uint8_t>(p[0])) ? 2 : 1;
}

// The longest length up to nMax that does not cut a character of p[0..n).
int DbcsCutLength(const char* p, int n, int nMax);

// The end of the character that contains byte nPos - 1, i.e. nPos moved
// forward to the next character boundary (nPos itself when it is one).
int DbcsBoundaryAtOrAfter(const char* p, int n, int nPos);

// The first token of p[0..n) split on any byte of pszSeparators: its start
// and length through the out arguments; false when there is none.
bool DbcsFirstToken(const char* p, int n, const char* pszSeparators, int* pStart, int* pLength);

// True when p[0..n) is non-empty and its first token is the whole text.
bool DbcsIsSingleToken(const char* p, int n, const char* pszSeparators);

// Joins the tokens of p[0..n) with nothing between them into pszOut
// (nOutSize bytes, always terminated; tokens are cut on a character
// boundary when it is full). Returns the joined length; *pTokens gets the
// number of tokens when given.
int DbcsSqueeze(const char* p, int n, const char* pszSeparators, char* pszOut, int nOutSize,
                int* pTokens = nullptr);

// Position of the first occurrence of word[0..nWord) in p[0..n) that starts
// on a character boundary at or after nFrom (a boundary); -1 when none or
// when the word is empty.
int DbcsFind(const char* p, int n, int nFrom, const char* pWord, int nWord);
