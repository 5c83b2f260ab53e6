#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// "User\\Init.chr" in the game folder: whether the login window remembers
// the account id, and the id (code page 949). The password is never kept.
struct RememberedIdFile {
    int32_t nFlag;  // 0 do not remember, anything else remember
    char szId[256]; // zero-terminated, the rest zero
};
static_assert(sizeof(RememberedIdFile) == 260);

// The file's disk path for a game folder.
std::string RememberedIdPath(const char* pszGameDir);

// Reads a file image: the flag and the id, which ends at its first zero
// byte or after 256 bytes and is then cut at a character boundary to at
// most nMaxBytes. False when the image is shorter than the record.
bool ParseRememberedId(const uint8_t* pData, size_t nSize, int32_t& nFlag, std::string& id, size_t nMaxBytes);
