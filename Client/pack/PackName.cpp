/*
 * Compares and lower-cases zero-terminated names byte by byte. Both functions step over a
 * double-byte character as a pair, because its second byte can equal an ASCII capital and folding
 * it would change the character.
 */
#include "pack/PackName.h"

namespace {

bool IsLeadByte(unsigned char c) {
    return c >= 0x81 && c <= 0xFE;
}

unsigned char Lower(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

} // namespace

bool PackNameEqual(const char* pszA, const char* pszB) {
    const auto* a = reinterpret_cast<const unsigned char*>(pszA);
    const auto* b = reinterpret_cast<const unsigned char*>(pszB);
    while (*a != 0 && *b != 0) {
        if (IsLeadByte(*a)) {
            if (*a != *b)
                return false;
            ++a, ++b;
            // A name cut off after a lead byte must stop here, or the next step would pass its
            // terminator.
            if (*a == 0 || *b == 0)
                break;
            if (*a != *b)
                return false;
        } else if (Lower(*a) != Lower(*b)) {
            return false;
        }
        ++a, ++b;
    }
    return *a == *b;
}

void PackLowerCase(char* pszText) {
    auto* p = reinterpret_cast<unsigned char*>(pszText);
    while (*p != 0) {
        if (IsLeadByte(*p)) {
            if (*++p == 0)
                break;
        } else {
            *p = Lower(*p);
        }
        ++p;
    }
}
