/*
 * Builds the disk path of the remembered-id file and decodes its bytes into the flag and the id;
 * opening and reading the file is left to the caller.
 */
#include "ui/RememberedId.h"

#include "platform/DiskPath.h"
#include "platform/ImeEditField.h"

#include <cstring>
#include <string_view>

std::string RememberedIdPath(const char* pszGameDir) {
    // Without a game folder name the file is in the current game folder.
    if (pszGameDir == nullptr || pszGameDir[0] == '\0')
        return plat::ResolveDiskPath("User\\Init.chr");
    return plat::ResolveDiskPath(std::string(pszGameDir) + "\\User\\Init.chr");
}

bool ParseRememberedId(const uint8_t* pData, size_t nSize, int32_t& nFlag, std::string& id,
                       size_t nMaxBytes) {
    // On failure nFlag and id keep their old values; bytes beyond the record are ignored.
    if (pData == nullptr || nSize < sizeof(RememberedIdFile))
        return false;
    RememberedIdFile file;
    // Copying instead of casting lets pData have any alignment.
    std::memcpy(&file, pData, sizeof(file));
    nFlag = file.nFlag;
    const std::string_view text(file.szId, strnlen(file.szId, sizeof(file.szId)));
    id.assign(text.data(), plat::Cp949CutLength(text, nMaxBytes));
    return true;
}
