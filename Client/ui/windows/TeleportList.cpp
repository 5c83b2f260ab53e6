#include "ui/windows/TeleportList.h"

#include "app/Placeholder.h"

int CTeleportList::Load(const char* pszFileName) {
    // TODO: the teleport destination sets (not read yet).
    PlaceholderCall("CTeleportList::Load(%s)", pszFileName);
    return 0;
}
