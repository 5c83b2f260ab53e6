#pragma once

// Cutting code page 949 text into lines of a fixed byte width for the
// interface's description boxes. A line never ends between a lead byte and
// its trail byte.

constexpr int kWrapLineCount = 8;   // lines of one wrap
constexpr int kWrapLineSize = 256;  // bytes of one line, terminator included
constexpr int kWrapTextLimit = 511; // bytes of the text that are wrapped

// Cuts the text into szLines at nWidth bytes per line (clamped to 1..255):
// every line is emptied first; text after the eighth line is dropped. A text
// longer than 511 bytes is first cut at a character boundary. A null text
// is empty. Returns the number of the last non-empty line plus one (0 when
// all are empty). Uses no heap memory.
int WrapDbcsLines(int nWidth, const char* pszText, char szLines[kWrapLineCount][kWrapLineSize]);

// The number of lines the text needs at nWidth bytes per line: the number of
// the last non-empty line plus one (0 for an empty text, at most 8).
int WrapDbcsTextCopy(int nWidth, const char* pszText);
