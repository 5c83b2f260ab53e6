#pragma once

// Names and paths inside the pack are code page 949 bytes. Letter case is
// ignored for ASCII letters only; a double-byte character (lead byte 0x81 to
// 0xFE and the byte after it) is compared and kept exactly.

// 1 when the two names are equal ignoring ASCII letter case.
bool PackNameEqual(const char* pszA, const char* pszB);

// Turns the ASCII capitals of a text to lower case in place.
void PackLowerCase(char* pszText);
