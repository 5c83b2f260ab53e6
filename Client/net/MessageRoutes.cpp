/*
 * Reads fields out of received messages and turns the three route tables into two lookups by type.
 * InitMessageSizes fills the size table that the framing depends on, and FindRoute gives the row
 * with the handler. Both go through the families in the same order, so if a type appeared twice
 * the later row would win in both.
 */
#include "net/MessageRoutes.h"

#include "net/ClientSession.h"
#include "net/MessageSizeTable.h"
#include "ui/InterfaceManager.h"

#include <array>
#include <cstring>

int32_t MessageReader::Int(int nOffset) const {
    int32_t v = 0;
    // memcpy lets a field start at any alignment; a field only partly inside reads as zero.
    if (nOffset >= 0 && nOffset + 4 <= m_nLength)
        std::memcpy(&v, m_pMsg + nOffset, sizeof(v));
    return v;
}

uint16_t MessageReader::U16(int nOffset) const {
    uint16_t v = 0;
    if (nOffset >= 0 && nOffset + 2 <= m_nLength)
        std::memcpy(&v, m_pMsg + nOffset, sizeof(v));
    return v;
}

const uint8_t* MessageReader::At(int nOffset) const {
    static const uint8_t kZero[8] = {};
    // Only the start is checked, so the caller must keep its reads within the message.
    return nOffset >= 0 && nOffset < m_nLength ? m_pMsg + nOffset : kZero;
}

const char* MessageReader::Text(int nOffset, int nField, char* pszOut) const {
    int len = 0;
    if (nOffset >= 0 && nOffset < m_nLength) {
        const int avail = m_nLength - nOffset < nField ? m_nLength - nOffset : nField;
        const void* end = std::memchr(m_pMsg + nOffset, 0, static_cast<size_t>(avail));
        len =
            end != nullptr ? static_cast<int>(static_cast<const uint8_t*>(end) - (m_pMsg + nOffset)) : avail;
        std::memcpy(pszOut, m_pMsg + nOffset, static_cast<size_t>(len));
    }
    // Runs for an outside offset too, giving an empty string.
    pszOut[len] = '\0';
    return pszOut;
}

namespace {

// The row of every type (null: none), built once.
struct RouteIndex {
    // Holds addresses of table rows, so the tables must outlive it.
    std::array<const MessageRoute*, kMessageTypeCount> rows = {};

    RouteIndex() {
        for (auto family : {LoginRoutes(), ZoneRoutes(), WorldRoutes()})
            for (const MessageRoute& r : family)
                if (r.wType < kMessageTypeCount)
                    rows[r.wType] = &r;
    }
};

} // namespace

bool EndWaitingReply(CClientSession&) {
    g_InterfaceManager.m_bWaitingReply = 0;
    return true;
}

const MessageRoute* FindRoute(int nType) {
    static const RouteIndex s_index;
    return nType >= 0 && nType < kMessageTypeCount ? s_index.rows[static_cast<size_t>(nType)] : nullptr;
}

void CClientSession::InitMessageSizes() {
    // Types without a row keep size 0, which CMessageFramer reports as a bad type.
    std::memset(g_MessageSizeTable, 0, sizeof(g_MessageSizeTable));
    for (auto family : {LoginRoutes(), ZoneRoutes(), WorldRoutes()})
        for (const MessageRoute& r : family)
            if (r.wType < kMessageTypeCount)
                g_MessageSizeTable[r.wType] = r.nSize;
}
