// The receive path end to end: a byte stream, in arbitrary receive sizes,
// is cut by the message framer with the client's own size table
// (g_MessageSizeTable) and cipher (g_StreamCipher), each whole message is
// deciphered and put into the connection's receive ring as the network
// thread does, and the session dispatches the ring (HandleMessage), with
// a fresh session and interface for every input.
// Input: byte 0 picks the mode (bit 0 set: the rest is plain messages,
// enciphered here one by one as the server sends them, so that real types
// and sizes turn up; clear: the rest is taken as wire bytes) and seeds the
// receive sizes.
// Seeds: fuzz/corpus/net_framing/ holds plain streams of the login road and
// of the largest messages, and a stream that ends inside a message.
#include "FuzzSupport.h"

#include "app/ThreadTable.h"
#include "app/WorldLock.h"
#include "net/ClientSession.h"
#include "net/MessageFramer.h"
#include "net/MessageSizeTable.h"
#include "net/MsgHeader.h"
#include "net/StreamCipher.h"
#include "platform/MessageQueue.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::AddDefaultFlags(argc, argv, {"-max_len=16384", "-len_control=20"});
    CClientSession::InitMessageSizes();
    g_StreamCipher.SetHeaderSkip(static_cast<int>(sizeof(MsgHeader)));
    plat::SetMessageHandler([](const plat::Message&) -> intptr_t { return 0; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    fuzz::ResetSessionAndInterface();
    fuzz::ClearGameFolder();
    static CMessageFramer* framer = new CMessageFramer(g_MessageSizeTable, g_StreamCipher);
    const bool bPlain = (data[0] & 1) != 0;
    uint32_t rng = data[0] * 2654435761u + 1;
    std::vector<uint8_t> plain(data + 1, data + size);
    std::vector<uint8_t> wire = plain;
    if (bPlain) {
        // Message by message, as the server enciphers; what does not make a
        // whole message of a known type is enciphered as one piece.
        size_t at = 0;
        while (at < wire.size()) {
            const int len = wire.size() - at >= 2 ? framer->MessageSize(wire[at] | wire[at + 1] << 8) : 0;
            const size_t piece = len > 0 && static_cast<size_t>(len) <= wire.size() - at
                                     ? static_cast<size_t>(len)
                                     : wire.size() - at;
            g_StreamCipher.Encode(wire.data() + at, static_cast<int>(piece));
            at += piece;
        }
    }

    framer->Reset();
    size_t offset = 0;    // next wire byte to receive
    size_t delivered = 0; // stream offset of the next message
    bool ok = true;
    std::unique_lock world(g_csWorld);
    while (ok && offset < wire.size()) {
        const int room = framer->ReceiveSpaceSize();
        if (room <= 0 || room > CMessageFramer::kReceiveSize ||
            framer->Pending() + room > CMessageFramer::kBufferSize)
            std::abort();
        rng = rng * 1103515245u + 12345u;
        size_t step = 1 + (rng >> 8) % static_cast<uint32_t>(room);
        if (step > wire.size() - offset)
            step = wire.size() - offset;
        std::memcpy(framer->ReceiveSpace(), wire.data() + offset, step);
        offset += step;
        ok = framer->Append(static_cast<int>(step), [&](const uint8_t* m, int len) {
            const uint16_t type = static_cast<uint16_t>(m[0] | m[1] << 8);
            if (len != framer->MessageSize(type) || len != g_MessageSizeTable[type])
                std::abort();
            if (bPlain && (delivered + static_cast<size_t>(len) > plain.size() ||
                           std::memcmp(m, plain.data() + delivered, static_cast<size_t>(len)) != 0))
                std::abort();
            delivered += static_cast<size_t>(len);
            g_Session.m_NetClient.InjectReceived(m, len);
        });
        if (framer->Pending() < 0 || framer->Pending() > CMessageFramer::kBufferSize)
            std::abort();
        // The main thread's update takes what the network thread delivered.
        g_Session.ProcessMessages();
    }
    world.unlock();
    if (ok && delivered + static_cast<size_t>(framer->Pending()) != wire.size())
        std::abort();
    g_ThreadTable[kThreadObjectLoader].thread.Join();
    g_ThreadTable[kThreadMapLoader].thread.Join();
    static NetSlot slot;
    fuzz::StateDigest digest;
    while (g_Session.m_NetClient.TakeQueuedSend(slot)) {
        if (fuzz::StateDigest::Wanted())
            digest.Add(slot.data, static_cast<size_t>(slot.nLength));
    }
    plat::DispatchMessages();
    if (fuzz::StateDigest::Wanted()) {
        digest.AddInterface();
        digest.Print();
    }
    return 0;
}
