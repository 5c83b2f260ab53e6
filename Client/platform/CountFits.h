#pragma once

#include <cstdint>

namespace plat {

// Whether nCount records of nRecordBytes each fit in nBytesLeft. The count is
// bounded by a division, so no product of outside values can wrap.
constexpr bool CountFits(uint64_t nCount, uint64_t nRecordBytes, uint64_t nBytesLeft) {
    return nRecordBytes == 0 || nCount <= nBytesLeft / nRecordBytes;
}

} // namespace plat
