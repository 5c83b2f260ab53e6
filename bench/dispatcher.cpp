// The dispatcher over a ring of received messages: a zone-like mix routed to
// its handlers (placeholders for the subsystems not built yet), per message.
#include "net/ClientSession.h"
#include "net/MessageSizeTable.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace {

void BM_Dispatch(benchmark::State& state) {
    CClientSession::InitMessageSizes();
    const int kTypes[] = {257, 294, 266, 260, 286, 289, 257, 304, 352, 459, 464, 313};
    std::vector<std::vector<uint8_t>> messages;
    for (int type : kTypes) {
        std::vector<uint8_t> m(static_cast<size_t>(g_MessageSizeTable[type]), 0);
        m[0] = static_cast<uint8_t>(type);
        m[1] = static_cast<uint8_t>(type >> 8);
        messages.push_back(m);
    }
    int64_t count = 0;
    for (auto _ : state) {
        for (const auto& m : messages)
            g_Session.m_NetClient.InjectReceived(m.data(), static_cast<int>(m.size()));
        g_Session.ProcessMessages();
        count += static_cast<int64_t>(messages.size());
        state.PauseTiming();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(count);
}

} // namespace

BENCHMARK(BM_Dispatch);
