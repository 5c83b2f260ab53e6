#pragma once

#include <cstdint>

// One byte per body part: the answer of the part's texture request at the
// last pose; 0 after construction.
class CPartFlag {
public:
    uint8_t m_byValue = 0;
};
static_assert(sizeof(CPartFlag) == 1);
