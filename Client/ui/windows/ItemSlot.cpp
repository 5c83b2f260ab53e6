#include "ui/windows/ItemSlot.h"

const char* CItemSlot::GetName(int /*nItemCode*/) {
    // TODO: look the name up in the item table once it is loaded.
    return "";
}

int CItemSlot::GetRequiredDex(int /*nItemCode*/) {
    // TODO: the item table's second stat once the item table is loaded.
    return 0;
}
