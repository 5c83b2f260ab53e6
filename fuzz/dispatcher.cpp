// Arbitrary message bodies of every received type, in valid framing (each
// message has its type's size), through the dispatcher with the null
// device. Input: byte 0 picks the type (a known one, or bytes 1-2 as the
// type), bytes 3-7 set the session's and the lists' counters within their
// ranges, the rest fills the message bodies (several messages per input).
#include "app/ClientApp.h"
#include "app/ThreadTable.h"
#include "app/WorldLock.h"
#include "net/ClientSession.h"
#include "net/MessageSizeTable.h"
#include "platform/MessageQueue.h"
#include "ui/InterfaceManager.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

struct Setup {
    Setup() {
        CClientSession::InitMessageSizes();
        for (int type = 0; type < kMessageTypeCount; ++type)
            if (g_MessageSizeTable[type] > 0)
                types.push_back(static_cast<uint16_t>(type));
        plat::SetMessageHandler([](const plat::Message&) -> intptr_t { return 0; });
    }
    std::vector<uint16_t> types;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    if (size < 8)
        return 0;
    g_Session.m_nConnectState = data[3] % 13;
    g_Session.m_nCharCount = data[4] % 4;
    g_Session.m_nStorageCount = data[5] % 5;
    g_Session.m_nHorseLoadPos = data[6] % 12;
    ListWindows& lists = g_InterfaceManager.m_ListWindows;
    lists.nEntryCount = data[7] % (ListWindows::kMaxEntries + 1);
    g_InterfaceManager.m_nPlaySlot = static_cast<int>(data[7] % 5) - 1;

    // The main thread dispatches under the world lock; the loaders that a
    // message starts are waited for before the next input.
    std::unique_lock world(g_csWorld);
    size_t pos = 8;
    for (int round = 0; round < 4 && pos < size; ++round) {
        const uint8_t pick = data[(round * 3) % 8];
        uint16_t type = setup.types[pick % setup.types.size()];
        if (pick == 255)
            type = static_cast<uint16_t>(data[1] | data[2] << 8);
        const int32_t known = type < kMessageTypeCount ? g_MessageSizeTable[type] : 0;
        const size_t len = known > 0 ? static_cast<size_t>(known) : 8 + data[2] % 64;
        std::vector<uint8_t> msg(len, 0);
        const size_t take = std::min(len - 8, size - pos);
        std::memcpy(msg.data() + 8, data + pos, take);
        pos += take;
        msg[0] = static_cast<uint8_t>(type);
        msg[1] = static_cast<uint8_t>(type >> 8);
        g_Session.HandleMessage(msg.data(), static_cast<int>(msg.size()));
    }
    world.unlock();
    g_ThreadTable[kThreadObjectLoader].thread.Join();
    g_ThreadTable[kThreadMapLoader].thread.Join();

    // What the handlers queued does not pile up between inputs.
    static NetSlot slot;
    while (g_Session.m_NetClient.TakeQueuedSend(slot)) {
    }
    plat::DispatchMessages();
    if (lists.nEntryCount > ListWindows::kMaxEntries || lists.byNameCount > ListWindows::kNameSlots ||
        lists.nRecordCount > ListWindows::kMaxValueRecords || g_Session.m_nCharCount > 3 ||
        g_Session.m_nStorageCount > 4)
        __builtin_trap();
    return 0;
}
