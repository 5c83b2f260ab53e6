// Framing and deciphering of a received stream of mixed messages, next to a
// plain copy of the same bytes in the same receive sizes.
#include "app/ServerSettings.h"
#include "net/MessageFramer.h"
#include "net/MsgHeader.h"
#include "net/StreamCipher.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Types and sizes of a mix like a zone's traffic: many small updates, some
// chat and lists, now and then a large one.
constexpr int32_t kMix[][2] = {{257, 20}, {294, 32}, {266, 76},  {260, 164}, {286, 32}, {289, 24},
                               {257, 20}, {264, 12}, {259, 928}, {304, 12},  {352, 8},  {130, 2664}};

// The enciphered bytes together with the size table and cipher that a framer needs to take them
// apart again. The framer is built from these same members, so sizes and wire must come from the
// same mix.
struct Stream {
    int32_t sizes[CMessageFramer::kTypeCount] = {};
    CStreamCipher cipher{CServerSettings{}};
    std::vector<uint8_t> wire;
    int nMessages = 0;

    Stream() {
        // The table is indexed by message type. Type 257 occurs twice in the mix, which works
        // because both entries have the same size; types outside the mix stay at 0.
        for (const auto& m : kMix)
            sizes[m[0]] = m[1];
        uint32_t seq = 0;
        // The length is tested only between whole passes, so the stream ends on a message boundary
        // just above 1 MiB. A pass is 3992 bytes, which makes 263 passes, 1,049,896 bytes and 3156
        // messages.
        while (wire.size() < (1u << 20)) {
            for (const auto& m : kMix) {
                std::vector<uint8_t> msg(static_cast<size_t>(m[1]));
                MsgHeader h{static_cast<uint16_t>(m[0]), 0, seq++};
                std::memcpy(msg.data(), &h, sizeof(h));
                // The payload starts after the 8 header bytes; type 352, with a size of 8, is a
                // header alone and skips this loop. The sequence number has already moved on, so
                // byte 8 of the first message is 248 + 1 = 249.
                for (size_t i = 8; i < msg.size(); ++i)
                    msg[i] = static_cast<uint8_t>(i * 31 + seq);
                cipher.Encode(msg.data(), static_cast<int>(msg.size()));
                wire.insert(wire.end(), msg.begin(), msg.end());
                ++nMessages;
            }
        }
    }
};

// Built on the first call, before the timed loops, and shared by both benchmarks so that they
// handle identical bytes.
const Stream& TheStream() {
    static const Stream stream;
    return stream;
}

void BM_FrameAndDecipher(benchmark::State& state) {
    const Stream& s = TheStream();
    auto framer = std::make_unique<CMessageFramer>(s.sizes, s.cipher);
    for (auto _ : state) {
        framer->Reset();
        size_t at = 0;
        int count = 0;
        while (at < s.wire.size()) {
            // The space is asked for again before each receive, as the bytes kept by the framer
            // can change it. The copy must not exceed it.
            size_t step = std::min(s.wire.size() - at, static_cast<size_t>(framer->ReceiveSpaceSize()));
            std::memcpy(framer->ReceiveSpace(), s.wire.data() + at, step); // the receive
            at += step;
            framer->Append(static_cast<int>(step), [&](const uint8_t* m, int) {
                benchmark::DoNotOptimize(m);
                ++count;
            });
        }
        // Steps may cut messages anywhere, so a matching count shows that the pieces were joined
        // again.
        if (count != s.nMessages)
            state.SkipWithError("not every message was framed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.wire.size()));
    state.counters["messages"] = s.nMessages;
}
BENCHMARK(BM_FrameAndDecipher);

void BM_MemcpySameBytes(benchmark::State& state) {
    const Stream& s = TheStream();
    std::vector<uint8_t> buffer(CMessageFramer::kBufferSize);
    for (auto _ : state) {
        size_t at = 0;
        while (at < s.wire.size()) {
            // Each copy starts at the front of the buffer, so no framing state is carried between
            // steps.
            size_t step = std::min(s.wire.size() - at, static_cast<size_t>(CMessageFramer::kReceiveSize));
            std::memcpy(buffer.data(), s.wire.data() + at, step);
            benchmark::ClobberMemory();
            at += step;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.wire.size()));
}
BENCHMARK(BM_MemcpySameBytes);

} // namespace
