// The item billing list of an account (CP_Item_Billing) and the item
// service of a zone connection (CM_449).
#include "TestServer.h"

#include "ZoneMessage.h"

#include <algorithm>
#include <cstring>

namespace {

// Valid cells run from 0 to 95.
constexpr int kServiceCells = 96;

// Builds the one reply form used for listing, taking out and refusing. byCmd tells them apart: 0 a
// list entry, 1 taken out, 2 refused, 3 not in the list.
std::vector<uint8_t> BillingReply(uint8_t byCmd, uint8_t byAccCnt, int32_t nAcc, int32_t nCode) {
    std::vector<uint8_t> m = ZoneMessage(445, 24);
    m[8] = byCmd;
    m[9] = byAccCnt;
    PutZoneInt(m, 12, nAcc);
    PutZoneInt(m, 16, nCode);
    return m;
}

} // namespace

// A connection without an account gets no reply, and neither does a command other than 0, 1 or 2;
// both still return true.
bool CTestServer::HandleBilling(Connection& c, const uint8_t* pMsg) {
    TestAccount* account = AccountOf(c);
    if (account == nullptr)
        return true;
    int32_t acc = 0;
    std::memcpy(&acc, pMsg + 12, sizeof(acc));
    const uint8_t cmd = pMsg[8];
    // A reference, not a copy: the erase below removes the entry from the account itself.
    std::vector<TestAccount::BillingEntry>& list = account->billing;
    Log(c, "CP_Item_Billing cmd %u acc %d", cmd, acc);
    if (cmd == 0) {
        // One reply per entry with the count; an empty list is one reply of 0.
        if (list.empty()) {
            std::vector<uint8_t> m = BillingReply(0, 0, 0, 0);
            return Send(c, m.data(), static_cast<int>(m.size()), "SP_Item_Billing");
        }
        for (const TestAccount::BillingEntry& e : list) {
            // Each reply repeats the full count, so the receiver can tell from any of them how
            // many belong to the list. The count travels in one byte, so the list has to stay
            // below 256 entries.
            std::vector<uint8_t> m = BillingReply(0, static_cast<uint8_t>(list.size()), e.nAcc, e.nItemCode);
            if (!Send(c, m.data(), static_cast<int>(m.size()), "SP_Item_Billing"))
                return false;
        }
        return true;
    }
    if (cmd != 1 && cmd != 2)
        return true;
    const auto it = std::find_if(list.begin(), list.end(),
                                 [&](const TestAccount::BillingEntry& e) { return e.nAcc == acc; });
    if (it == list.end()) {
        Log(c, "billing entry %d refused: not in the list", acc);
        std::vector<uint8_t> m = BillingReply(3, 0, acc, 0);
        return Send(c, m.data(), static_cast<int>(m.size()), "SP_Item_Billing");
    }
    // Taking an item out into the inventory (1) succeeds; the other way
    // (2) is refused.
    const int32_t code = it->nItemCode;
    if (cmd == 2) {
        Log(c, "billing entry %d refused", acc);
        std::vector<uint8_t> m = BillingReply(2, 0, acc, code);
        return Send(c, m.data(), static_cast<int>(m.size()), "SP_Item_Billing");
    }
    // The iterator is dead after this, which is why the item code was copied beforehand for the
    // log and the reply.
    list.erase(it);
    Log(c, "billing entry %d (item %d) taken out", acc, code);
    std::vector<uint8_t> m = BillingReply(1, 0, acc, code);
    return Send(c, m.data(), static_cast<int>(m.size()), "SP_Item_Billing");
}

// Kind 2 puts an item in, 3 takes one out, and both answer with the whole list after the change. A
// refused request is only logged.
bool CTestServer::HandleItemService(Connection& c, const uint8_t* pMsg) {
    const uint8_t kind = pMsg[8];
    const uint8_t cell = pMsg[10];
    int32_t code = 0, serial = 0;
    std::memcpy(&code, pMsg + 12, sizeof(code));
    std::memcpy(&serial, pMsg + 16, sizeof(serial));
    Log(c, "CM_449 kind %u slot %u cell %u item %d serial %d", kind, pMsg[9], cell, code, serial);
    // The first request of a connection creates its empty list here.
    std::vector<ServiceItem>& items = m_ServiceItems[IdOf(c)];
    uint8_t reply = 0;
    if (kind == 2) {
        // Neither a cell nor a serial may occur twice. Taking out searches by serial alone and
        // relies on this.
        const bool bTaken = std::any_of(items.begin(), items.end(), [&](const ServiceItem& p) {
            return p.byCell == cell || p.nSerial == serial;
        });
        if (cell >= kServiceCells || code == 0 || bTaken || items.size() >= 97) {
            Log(c, "CM_449 put refused");
            return true;
        }
        items.push_back(ServiceItem{serial, code, cell});
        reply = 7;
    } else if (kind == 3) {
        const auto it = std::find_if(items.begin(), items.end(),
                                     [&](const ServiceItem& p) { return p.nSerial == serial; });
        if (it == items.end()) {
            Log(c, "CM_449 take refused: no item %d in the service", serial);
            return true;
        }
        items.erase(it);
        reply = 8;
    } else if (kind == 5) {
        // Kind 5 is answered with code 10 and returns before the item records are written.
        std::vector<uint8_t> m = ZoneMessage(449, 1180);
        m[8] = 10;
        return Send(c, m.data(), static_cast<int>(m.size()), "SM_449");
    } else {
        return true;
    }
    std::vector<uint8_t> m = ZoneMessage(449, 1180);
    m[8] = reply;
    // All 97 records are written, the unused ones marked with the empty position. At 12 bytes each
    // from offset 12 they end at 1176, inside the 1180 of the message.
    for (size_t k = 0; k < 97; ++k) {
        PackedItem p = {};
        p.byPosition = PackedItem::kEmptyPosition;
        if (k < items.size()) {
            p.nSerial = items[k].nSerial;
            p.nItemCode = items[k].nItemCode;
            p.byAttr0 = 100;
            // The record's index is not the cell: after an erase the later items move up, but each
            // still carries its own cell here.
            p.byPosition = items[k].byCell;
        }
        std::memcpy(m.data() + 12 + 12 * k, &p, sizeof(p));
    }
    return Send(c, m.data(), static_cast<int>(m.size()), "SM_449");
}

// Accepts a code of exactly 16 ASCII letters and digits, once for the whole server, since
// m_TakenCodes is not kept per connection.
bool CTestServer::OnCodeRequest(Connection& c, const uint8_t* pMsg) {
    const char* text = reinterpret_cast<const char*>(pMsg + 8);
    // Looks at 17 bytes, one more than a code has, so a longer text gives 17 and is refused
    // instead of being cut to a valid 16.
    const std::string code(text, strnlen(text, 17));
    const bool bWellFormed =
        code.size() == 16 && std::all_of(code.begin(), code.end(), [](char ch) {
            return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
        });
    // The insert runs only for a well-formed code, and its second value is false when the code was
    // already there, so a repeat is refused.
    const bool bTaken = bWellFormed && m_TakenCodes.insert(code).second;
    // A malformed text is logged as "?", which keeps arbitrary bytes from the message out of the
    // log.
    Log(c, "code \"%s\" %s", bWellFormed ? code.c_str() : "?", bTaken ? "taken" : "refused");
    auto serverMessage = [&](int32_t nId) {
        std::vector<uint8_t> m = ZoneMessage(415, 12);
        PutZoneInt(m, 8, nId);
        return Send(c, m.data(), static_cast<int>(m.size()), "SM_415");
    };
    // Malformed and repeated codes get the same answer, 90. An accepted one gets 94 and then 160,
    // the second only if the first was sent.
    if (!bTaken)
        return serverMessage(90);
    return serverMessage(94) && serverMessage(160);
}
