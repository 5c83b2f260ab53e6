/*
 * Applies the server's letter, name-table, value-record and window-84 messages to the interface's
 * shared ListWindows state, and opens or closes the windows that show it. Message 460 appends one
 * list entry at a time, 461 keeps the opened letter in detail, and 457 answers an action on a
 * letter by its id. The results of 457 therefore build on what 460 and 461 left behind.
 */
#include "net/ClientSession.h"

#include "net/MessageRoutes.h"
#include "ui/InterfaceManager.h"

#include <cstring>

// The 16-bit type at offset 0 picks the case. Unknown types return true as well; the one false
// result is 457 with result 10, which first clears bWaitFlag.
bool CClientSession::OnListMessage(const MessageReader& m) {
    CInterfaceManager& ui = g_InterfaceManager;
    ListWindows& lists = ui.m_ListWindows;
    switch (m.U16(0)) {
    case 457: {
        const int id = m.Int(12);
        switch (m.Int(8)) {
        case 0:
            // The cost is charged when the server confirms, then zeroed so that a second
            // confirmation charges nothing.
            ui.ChangeOwnMoney(-ui.m_llMailCost);
            ui.m_llMailCost = 0;
            ui.ShowSystemMessage(272);
            ui.CloseWindow(48);
            ui.CloseWindow(50);
            ui.CloseWindow(52);
            break;
        case 1:
            ui.ShowSystemMessage(273);
            break;
        case 2:
            ui.ShowSystemMessage(98);
            break;
        case 3: {
            ui.CloseWindow(51);
            int count = lists.nEntryCount;
            // A count outside the array is reset to an empty list, so the search and the memmove
            // below stay within entries.
            if (count < 0 || count > ListWindows::kMaxEntries)
                count = lists.nEntryCount = 0;
            for (int i = 0; i < count; ++i) {
                if (lists.entries[i].nId != id)
                    continue;
                // Closes the gap and keeps the order. With count 5 and a match at 1, entries 2 to
                // 4 move to 1 to 3, entry 4 is zeroed and the count becomes 4. For the last entry
                // the moved size is 0.
                std::memmove(&lists.entries[i], &lists.entries[i + 1],
                             sizeof(ListWindowEntry) * static_cast<size_t>(count - i - 1));
                std::memset(&lists.entries[count - 1], 0, sizeof(ListWindowEntry));
                lists.nEntryCount = count - 1;
                break;
            }
            if (lists.nEntryCount > 0)
                ui.OpenWindow(49);
            ui.ShowSystemMessage(274);
            break;
        }
        case 4: {
            if (lists.nEntryCount > 0 && lists.entries[0].nId == id && lists.entries[0].bDone == 0)
                lists.entries[0].bDone = 1;
            // The letter's money is taken with its contents, once.
            int32_t detailId = 0;
            // detail is a byte copy of message 461 from its start, so offset 8 is the same id that
            // case 461 reads with Int(8).
            std::memcpy(&detailId, lists.detail + 8, sizeof(detailId));
            // The ids differ when another letter's detail is held; its money must not be credited
            // for this one.
            if (detailId == id && lists.nDetail448 > 0) {
                ui.ChangeOwnMoney(lists.nDetail448);
                lists.nDetail448 = 0;
            }
            ui.ShowSystemMessage(277);
            break;
        }
        case 5:
            ui.ShowSystemMessage(8);
            break;
        case 6:
            ui.ShowSystemMessage(275);
            break;
        case 7:
            ui.ShowSystemMessage(9);
            break;
        case 8:
            ui.ShowSystemMessage(100);
            break;
        case 9:
            ui.ShowSystemMessage(276);
            break;
        case 10:
            lists.bWaitFlag = 0;
            return false;
        default:
            break;
        }
        break;
    }
    case 459: {
        if (lists.byNameCount >= ListWindows::kNameSlots)
            break;
        for (NameTableSlot& slot : lists.names) {
            // The first unused slot is taken, so slots need not be filled in one unbroken run.
            if (slot.bUsed != 0)
                continue;
            m.Text(8, 12, slot.szName);
            slot.byValue = m.Byte(20);
            slot.bUsed = 1;
            ++lists.byNameCount;
            break;
        }
        break;
    }
    case 460: {
        if (lists.nEntryCount < 0 || lists.nEntryCount >= ListWindows::kMaxEntries)
            break;
        ListWindowEntry& e = lists.entries[lists.nEntryCount++];
        // Resets the slot, which may still hold a removed or older entry, before the fields are
        // filled.
        e = {};
        e.nId = m.Int(8);
        m.Text(12, 12, e.szText1);
        m.Text(24, 24, e.szText2);
        e.nValue = m.Int(48);
        e.byValue1 = m.Byte(52);
        e.byValue2 = m.Byte(53);
        break;
    }
    case 461: {
        // Copied with its header, so offsets in detail equal the offsets in the message.
        std::memcpy(lists.detail, m.Msg(), ListWindows::kDetailSize);
        lists.byDetail452 = m.Byte(452);
        lists.byDetail453 = m.Byte(453);
        // Byte 454 packs two values: 0x5A gives 5 in byDetailHigh and 10 in byDetailLow.
        lists.byDetailHigh = static_cast<uint8_t>(m.Byte(454) >> 4);
        lists.byDetailLow = static_cast<uint8_t>(m.Byte(454) & 0x0F);
        lists.nDetail444 = m.Int(444);
        lists.nDetail448 = m.Int(448);
        const int id = m.Int(8);
        for (int i = 0; i < lists.nEntryCount && i < ListWindows::kMaxEntries; ++i) {
            ListWindowEntry& e = lists.entries[i];
            // The letter is read: it keeps the days left the server listed.
            if (e.nId == id && e.bDone == 0) {
                e.nValue = 1;
                e.bDone = 1;
                break;
            }
        }
        ui.CloseWindow(49);
        ui.OpenWindow(51);
        break;
    }
    case 462:
        if (m.Int(8) == 0)
            ui.ShowSystemMessage(272);
        break;
    case 463:
        lists.nValue463 = m.Int(8);
        break;
    case 464:
        // A first value of -1 starts a new set of records; other messages append one record each,
        // and those beyond kMaxValueRecords are neither stored nor summed.
        if (m.Int(8) == -1) {
            lists.nRecordCount = 0;
            lists.nRecordSum = 0;
        } else if (lists.nRecordCount >= 0 && lists.nRecordCount < ListWindows::kMaxValueRecords) {
            ValueRecord& r = lists.records[lists.nRecordCount++];
            for (int i = 0; i < 6; ++i)
                r.nValues[i] = m.Int(8 + 4 * i);
            // Offset 20 is also nValues[3]. Adding as unsigned makes a large sum wrap instead of
            // overflowing a signed integer.
            lists.nRecordSum = static_cast<int32_t>(static_cast<uint32_t>(lists.nRecordSum) + m.UInt(20));
        }
        break;
    case 479:
        if (m.Int(8) == 1) {
            Window84Record& w = lists.window84;
            w.bShown = 1;
            // The integers lie back to back: nValues at 12 to 52, nFirst at 56 to 92, nSecond at
            // 96 to 132.
            w.nValues[0] = m.Int(12);
            for (int i = 0; i < 10; ++i)
                w.nValues[1 + i] = m.Int(16 + 4 * i);
            for (int i = 0; i < 10; ++i) {
                w.nFirst[i] = m.Int(56 + 4 * i);
                w.nSecond[i] = m.Int(96 + 4 * i);
            }
            ui.OpenWindow(84);
        }
        break;
    default:
        break;
    }
    return true;
}
