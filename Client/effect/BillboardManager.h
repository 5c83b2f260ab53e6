#pragma once

// The running billboard effects.
// TODO: the billboards; until then there are none.
class CBillboardManager {
public:
    // Removes every billboard (a map load).
    void RemoveAllBillboards();
};

extern CBillboardManager g_BillboardManager;
