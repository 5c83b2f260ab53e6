#include "effect/BillboardManager.h"

#include "app/Placeholder.h"

void CBillboardManager::RemoveAllBillboards() {
    // TODO: the billboards.
    PlaceholderCall("CBillboardManager::RemoveAllBillboards()");
}
