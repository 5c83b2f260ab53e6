#pragma once

#include "net/NetSlot.h"
#include "net/StreamCipher.h"

#include <cstdint>
#include <cstring>

// Cuts the received byte stream into messages. Bytes are received into
// ReceiveSpace() and handed over with Append, which deciphers every whole
// message in place and delivers it; the bytes of an unfinished message wait
// at the front of the buffer for the next receive. The size of each message
// comes from the size table by its type (deciphered from its first word).
// A receiver without room leaves whole messages waiting in the buffer, still
// enciphered (Waiting()); a later Append, with or without new bytes, hands
// them over once there is room.
class CMessageFramer {
public:
    static constexpr int kBufferSize = 8176;
    static constexpr int kReceiveSize = 4096; // at most this much per receive
    static constexpr int kHeaderSize = 8;

    // pSizeTable holds kTypeCount entries.
    static constexpr int kTypeCount = 512;
    CMessageFramer(const int32_t* pSizeTable, const CStreamCipher& cipher)
        : m_pSizeTable(pSizeTable), m_Cipher(cipher) {}

    void Reset() {
        m_nPending = 0;
        m_nBadType = -1;
        m_bWaiting = false;
    }

    // Where the next receive writes, and how many bytes it may write there.
    uint8_t* ReceiveSpace() { return m_Buffer + m_nPending; }
    int ReceiveSpaceSize() const {
        int room = kBufferSize - m_nPending;
        return room < kReceiveSize ? room : kReceiveSize;
    }

    // Received bytes not handed over yet: an unfinished message, or whole
    // messages that wait for room.
    int Pending() const { return m_nPending; }
    // True when the last Append stopped at a whole message for want of room.
    bool Waiting() const { return m_bWaiting; }
    // The type that stopped the framing, or -1.
    int BadType() const { return m_nBadType; }

    // The size of a type's messages, or 0 when the type cannot be framed
    // (outside the table, no size, or a size that does not fit a slot).
    int MessageSize(uint32_t type) const {
        if (type >= static_cast<uint32_t>(kTypeCount))
            return 0;
        int32_t size = m_pSizeTable[type];
        return size >= kHeaderSize && size <= NetSlot::kCapacity ? size : 0;
    }

    // Takes nReceived new bytes (written to ReceiveSpace(), at most
    // ReceiveSpaceSize(); 0 only retries waiting messages) and calls
    // deliver(const uint8_t*, int) for each whole message, deciphered, while
    // hasRoom() answers true (asked before each message). Returns false when
    // the next message has a type that cannot be framed: the stream cannot
    // go on (BadType()).
    template <class Room, class Deliver> bool Append(int nReceived, Room&& hasRoom, Deliver&& deliver) {
        if (nReceived < 0 || nReceived > ReceiveSpaceSize())
            return false;
        const int total = m_nPending + nReceived;
        int pos = 0;
        bool ok = true;
        m_bWaiting = false;
        while (total - pos >= 4) {
            uint32_t type = m_Cipher.DecodeWord(m_Buffer + pos) & 0xFFFFu;
            int size = MessageSize(type);
            if (size == 0) {
                m_nBadType = static_cast<int>(type);
                ok = false;
                break;
            }
            if (total - pos < size)
                break;
            if (!hasRoom()) {
                m_bWaiting = true;
                break;
            }
            m_Cipher.Decode(m_Buffer + pos, size);
            deliver(static_cast<const uint8_t*>(m_Buffer + pos), size);
            pos += size;
        }
        m_nPending = total - pos;
        if (pos > 0 && m_nPending > 0)
            std::memmove(m_Buffer, m_Buffer + pos, static_cast<size_t>(m_nPending));
        return ok;
    }
    // The same for a receiver that always has room.
    template <class Deliver> bool Append(int nReceived, Deliver&& deliver) {
        return Append(
            nReceived, [] { return true; }, deliver);
    }

private:
    const int32_t* m_pSizeTable;
    const CStreamCipher& m_Cipher;
    int m_nPending = 0;
    int m_nBadType = -1;
    bool m_bWaiting = false;
    uint8_t m_Buffer[kBufferSize];
};
