#pragma once

#include <cstdint>
#include <span>

class CClientSession;

// Reads the fields of one received message. Every read is bounded by the
// message's length: a field outside it reads as zero.
class MessageReader {
public:
    MessageReader(const uint8_t* pMsg, int nLength) : m_pMsg(pMsg), m_nLength(nLength) {}

    const uint8_t* Msg() const { return m_pMsg; }
    int Length() const { return m_nLength; }
    int32_t Int(int nOffset) const;
    uint32_t UInt(int nOffset) const { return static_cast<uint32_t>(Int(nOffset)); }
    uint16_t U16(int nOffset) const;
    uint8_t Byte(int nOffset) const { return nOffset >= 0 && nOffset < m_nLength ? m_pMsg[nOffset] : 0; }
    // The bytes from nOffset on (a zero byte when nOffset is outside).
    const uint8_t* At(int nOffset) const;
    // The text of the field [nOffset, nOffset + nField), cut at the field
    // and terminated, into pszOut (nField + 1 bytes).
    const char* Text(int nOffset, int nField, char* pszOut) const;

private:
    const uint8_t* m_pMsg;
    int m_nLength;
};

enum class RouteKind : uint8_t {
    Handler, // goes to its handler
    None,    // taken out of the ring, nothing else
    Default, // logged as an unknown message
};

// A handler of one received type; false ends the dispatch for this update.
using RouteHandler = bool (*)(CClientSession& session, const MessageReader& m);

struct MessageRoute {
    uint16_t wType;
    int32_t nSize; // the whole message, header included
    RouteKind kind;
    RouteHandler handler;
};

// The rows of the received types, by family.
std::span<const MessageRoute> LoginRoutes(); // 128..141
std::span<const MessageRoute> ZoneRoutes();  // 257..330
std::span<const MessageRoute> WorldRoutes(); // 331..479

// Shared by the route tables: the answer ends the wait for a reply
// (clears the interface's waiting byte); true.
bool EndWaitingReply(CClientSession& session);

// The row of a type, null for a type without one.
const MessageRoute* FindRoute(int nType);
