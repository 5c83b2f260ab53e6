#include "TestServer.h"

#include <algorithm>
#include <cstring>

namespace {

int32_t ItemMsgInt(const uint8_t* pMsg, size_t nAt) {
    int32_t v = 0;
    std::memcpy(&v, pMsg + nAt, sizeof(v));
    return v;
}

} // namespace

void CTestServer::EnterOwnedItems(int nConnection, const CharacterRecord& record) {
    std::vector<std::pair<int32_t, int32_t>>& items = m_OwnedItems[nConnection];
    items.clear();
    for (const PackedItem& item : record.inventory)
        if (item.nItemCode != 0)
            items.emplace_back(item.nItemCode, item.nSerial);
}

bool CTestServer::HandleItemRequest(Connection& c, int nType, const uint8_t* pMsg) {
    switch (nType) {
    case 284: {
        // +8 the code, +12 the serial: an owned item is destroyed (SM_285).
        const int32_t code = ItemMsgInt(pMsg, 8);
        const int32_t serial = ItemMsgInt(pMsg, 12);
        std::vector<std::pair<int32_t, int32_t>>& items = m_OwnedItems[IdOf(c)];
        const auto it = std::find(items.begin(), items.end(), std::pair{code, serial});
        if (it == items.end()) {
            Log(c, "CM_284 refused: item %d serial %d is not owned", code, serial);
            return true;
        }
        items.erase(it);
        Log(c, "CM_284 destroys item %d serial %d", code, serial);
        uint8_t gone[16] = {};
        gone[0] = 285 & 0xFF;
        gone[1] = 285 >> 8;
        std::memcpy(gone + 8, &code, sizeof(code));
        std::memcpy(gone + 12, &serial, sizeof(serial));
        return Send(c, gone, sizeof(gone), "SM_285");
    }
    case 448:
        Log(c, "CM_448 operation %u kind %u amount %u", pMsg[8], pMsg[9], pMsg[10]);
        return true;
    default:
        return true;
    }
}
