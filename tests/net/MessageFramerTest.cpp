/*
 * Drives CMessageFramer with enciphered messages and compares what it delivers with the plain
 * originals. The fixture fills a size table indexed by message type, which tells the framer where
 * a message ends in the byte stream. Feed copies bytes into the receive space, and Append passes
 * whole messages to a callback that collects them. Bytes of an unfinished message, or of one
 * without room, stay counted in Pending until a later Append completes or delivers it.
 */
#include "net/MessageFramer.h"
#include "NetMessages.h"
#include "app/ServerSettings.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using nettest::Bytes;
using nettest::MakeMessage;

class MessageFramerTest : public ::testing::Test {
protected:
    MessageFramerTest() : cipher(CServerSettings{}) {
        // Entries not set here stay 0, which the framer treats as a type without a size. The table
        // is filled before the framer is built from it.
        sizes[300] = 20;
        sizes[301] = 8;
        sizes[130] = 2664;
        sizes[400] = 4096;
        sizes[401] = 4100; // larger than a slot
        sizes[402] = 4;    // smaller than a header
        sizes[403] = -8;
        framer = std::make_unique<CMessageFramer>(sizes, cipher);
        framer->Reset();
    }

    Bytes Enciphered(const Bytes& plain) const { return nettest::Enciphered(plain, cipher); }

    // Copies bytes into the framer's receive space in pieces it accepts.
    bool Feed(const uint8_t* p, size_t n) {
        while (n > 0) {
            // A pass writes no more than the framer has space for, so the loop needs that space to
            // be above 0 while bytes remain. The first refused Append ends it and leaves the rest
            // unfed.
            size_t step = std::min(n, static_cast<size_t>(framer->ReceiveSpaceSize()));
            std::memcpy(framer->ReceiveSpace(), p, step);
            if (!framer->Append(static_cast<int>(step),
                                [&](const uint8_t* m, int len) { delivered.emplace_back(m, m + len); }))
                return false;
            p += step;
            n -= step;
        }
        return true;
    }
    bool Feed(const Bytes& b) { return Feed(b.data(), b.size()); }

    // Declared before the framer, so the table and the cipher exist before it and are destroyed
    // after it.
    int32_t sizes[512] = {};
    CStreamCipher cipher;
    std::unique_ptr<CMessageFramer> framer;
    std::vector<Bytes> delivered;
};

TEST_F(MessageFramerTest, MessageSplitAtEveryPositionArrivesOnceWhole) {
    for (uint16_t type : {uint16_t(300), uint16_t(130)}) {
        const Bytes plain = MakeMessage(type, sizes[type], 0x10);
        const Bytes wire = Enciphered(plain);
        // Neither part is empty: a 20-byte message is cut at 1 to 19. Reset drops the state of the
        // previous cut, so Pending counts from 0 again.
        for (size_t split = 1; split < wire.size(); ++split) {
            SCOPED_TRACE(split);
            framer->Reset();
            delivered.clear();
            ASSERT_TRUE(Feed(wire.data(), split));
            EXPECT_TRUE(delivered.empty());
            EXPECT_EQ(framer->Pending(), static_cast<int>(split));
            ASSERT_TRUE(Feed(wire.data() + split, wire.size() - split));
            ASSERT_EQ(delivered.size(), 1u);
            EXPECT_EQ(delivered[0], plain);
            EXPECT_EQ(framer->Pending(), 0);
        }
    }
}

TEST_F(MessageFramerTest, SeveralMessagesInOneReceiveInOrderAndShortTailWaits) {
    std::vector<Bytes> plains = {MakeMessage(300, 20, 1), MakeMessage(301, 8, 2), MakeMessage(300, 20, 3)};
    Bytes wire;
    for (const Bytes& p : plains) {
        Bytes e = Enciphered(p);
        wire.insert(wire.end(), e.begin(), e.end());
    }
    const Bytes last = MakeMessage(300, 20, 4);
    const Bytes lastWire = Enciphered(last);
    // 7 of the 20 bytes arrive now, the other 13 in the second Feed.
    wire.insert(wire.end(), lastWire.begin(), lastWire.begin() + 7);

    ASSERT_TRUE(Feed(wire));
    EXPECT_EQ(delivered, plains);
    EXPECT_EQ(framer->Pending(), 7);
    ASSERT_TRUE(Feed(lastWire.data() + 7, lastWire.size() - 7));
    ASSERT_EQ(delivered.size(), 4u);
    EXPECT_EQ(delivered[3], last);
}

TEST_F(MessageFramerTest, MessagesWithoutRoomWaitEncipheredUntilThereIsRoom) {
    std::vector<Bytes> plains;
    Bytes wire;
    for (uint8_t i = 0; i < 5; ++i) {
        plains.push_back(MakeMessage(i % 2 ? 301 : 300, i % 2 ? 8 : 20, i));
        Bytes e = Enciphered(plains.back());
        wire.insert(wire.end(), e.begin(), e.end());
    }
    int room = 2;
    const auto hasRoom = [&] { return room > 0; };
    const auto deliver = [&](const uint8_t* m, int len) {
        --room;
        delivered.emplace_back(m, m + len);
    };
    // Written directly instead of through Feed, which passes no room check. The wire holds 20 + 8
    // + 20 + 8 + 20 = 76 bytes; the first two messages use up the room and 48 bytes stay. Append
    // still returns true, as lack of room is no error.
    std::memcpy(framer->ReceiveSpace(), wire.data(), wire.size());
    ASSERT_TRUE(framer->Append(static_cast<int>(wire.size()), hasRoom, deliver));
    EXPECT_EQ(delivered, std::vector<Bytes>(plains.begin(), plains.begin() + 2));
    EXPECT_TRUE(framer->Waiting());
    EXPECT_EQ(framer->Pending(), 20 + 8 + 20) << "three whole messages wait";

    // No room yet: nothing changes; then room for all.
    ASSERT_TRUE(framer->Append(0, hasRoom, deliver));
    EXPECT_EQ(delivered.size(), 2u);
    room = 10;
    // With 0 new bytes, Append works only on what is already held.
    ASSERT_TRUE(framer->Append(0, hasRoom, deliver));
    EXPECT_EQ(delivered, plains) << "each deciphered once, in order";
    EXPECT_FALSE(framer->Waiting());
    EXPECT_EQ(framer->Pending(), 0);
}

TEST_F(MessageFramerTest, TypesWithoutAUsableSizeStopTheStream) {
    struct Case {
        uint16_t type;
        const char* why;
    } cases[] = {{299, "no size"},
                 {512, "outside the table"},
                 {0xFFFF, "outside the table"},
                 {401, "larger than a slot"},
                 {402, "smaller than a header"},
                 {403, "negative"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        framer->Reset();
        delivered.clear();
        Bytes wire = Enciphered(MakeMessage(300, 20, 1));
        // The valid message ahead of the bad one must still be delivered. Type 512 is one past the
        // last index, 511, and type 299 has the entry 0.
        Bytes bad = Enciphered(MakeMessage(c.type, 64, 2));
        wire.insert(wire.end(), bad.begin(), bad.end());
        EXPECT_FALSE(Feed(wire));
        EXPECT_EQ(delivered.size(), 1u);
        EXPECT_EQ(framer->BadType(), c.type);
        EXPECT_LE(framer->Pending(), CMessageFramer::kBufferSize);
    }
}

TEST_F(MessageFramerTest, LargestMessagesKeepTheBufferInBounds) {
    // Messages of a whole slot, fed in receives of the most the framer allows.
    Bytes wire;
    for (uint8_t i = 0; i < 5; ++i) {
        Bytes e = Enciphered(MakeMessage(400, 4096, i));
        wire.insert(wire.end(), e.begin(), e.end());
    }
    size_t at = 0;
    while (at < wire.size()) {
        // Checked before Feed, whose loop would not end without space.
        ASSERT_GT(framer->ReceiveSpaceSize(), 0);
        size_t step = std::min(wire.size() - at, static_cast<size_t>(framer->ReceiveSpaceSize()));
        ASSERT_LE(framer->Pending() + static_cast<int>(step), CMessageFramer::kBufferSize);
        ASSERT_TRUE(Feed(wire.data() + at, step));
        at += step;
    }
    ASSERT_EQ(delivered.size(), 5u);
    EXPECT_EQ(delivered[4], MakeMessage(400, 4096, 4));
}

} // namespace
