// Feeds arbitrary byte streams, in arbitrary receive sizes, to the message
// framer. Input: byte 0 picks the mode (bit 0 set: the rest is plain text,
// enciphered here word by word so that real message types turn up; clear:
// the rest is taken as wire bytes) and seeds the receive sizes.
#include "app/ServerSettings.h"
#include "net/MessageFramer.h"
#include "net/StreamCipher.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct Fixture {
    Fixture() : cipher(CServerSettings{}), framer(sizes, cipher) {
        const int32_t known[][2] = {{128, 160}, {129, 2100}, {130, 2664}, {131, 32}, {136, 8},  {257, 20},
                                    {264, 12},  {300, 4096}, {301, 4100}, {302, 4},  {303, -8}, {511, 16}};
        for (const auto& k : known)
            sizes[k[0]] = k[1];
    }
    int32_t sizes[CMessageFramer::kTypeCount] = {};
    CStreamCipher cipher;
    CMessageFramer framer;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture* fx = new Fixture();
    if (size < 1)
        return 0;
    const bool bPlain = (data[0] & 1) != 0;
    uint32_t rng = data[0] * 2654435761u + 1;
    std::vector<uint8_t> plain(data + 1, data + size);
    std::vector<uint8_t> wire = plain;
    if (bPlain)
        fx->cipher.Encode(wire.data(), static_cast<int>(wire.size()));

    CMessageFramer& framer = fx->framer;
    framer.Reset();
    size_t offset = 0;    // next wire byte to receive
    size_t delivered = 0; // stream offset of the next message
    bool ok = true;
    while (ok && offset < wire.size()) {
        int room = framer.ReceiveSpaceSize();
        if (room <= 0 || room > CMessageFramer::kReceiveSize ||
            framer.Pending() + room > CMessageFramer::kBufferSize)
            std::abort();
        rng = rng * 1103515245u + 12345u;
        size_t step = 1 + (rng >> 8) % static_cast<uint32_t>(room);
        if (step > wire.size() - offset)
            step = wire.size() - offset;
        std::memcpy(framer.ReceiveSpace(), wire.data() + offset, step);
        offset += step;
        ok = framer.Append(static_cast<int>(step), [&](const uint8_t* m, int len) {
            uint16_t type = static_cast<uint16_t>(m[0] | m[1] << 8);
            if (len != framer.MessageSize(type) || len < CMessageFramer::kHeaderSize)
                std::abort();
            if (bPlain && (delivered + static_cast<size_t>(len) > plain.size() ||
                           std::memcmp(m, plain.data() + delivered, static_cast<size_t>(len)) != 0))
                std::abort();
            delivered += static_cast<size_t>(len);
        });
        if (framer.Pending() < 0 || framer.Pending() > CMessageFramer::kBufferSize)
            std::abort();
    }
    if (ok && delivered + static_cast<size_t>(framer.Pending()) != wire.size())
        std::abort();
    return 0;
}
