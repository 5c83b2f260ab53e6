#pragma once

#include <cstdint>
#include <map>
#include <vector>

// The trades between two zone characters: who asked whom, and each open
// deal's two offers (items by serial and cell, money), locks and
// confirmations. Only the bookkeeping; the server sends the messages.
class CZoneTrade {
public:
    struct Offer {
        int32_t nCharacter = 0;
        std::vector<std::pair<int32_t, uint8_t>> items; // serial, cell
        uint32_t dwMoney = 0;
        bool bLocked = false;
        bool bConfirmed = false;
    };
    struct Deal {
        Offer side[2];
    };

    // nAsker asks nAsked; a later answer of nAsked finds it.
    void Ask(int32_t nAsker, int32_t nAsked) { m_Asks[nAsked] = nAsker; }
    // The asker of nAsked's pending question (taken away), -1 none.
    int32_t TakeAsk(int32_t nAsked);
    // A new deal between two characters that are in none; false otherwise.
    bool Start(int32_t nFirst, int32_t nSecond);
    // The offer of the character and its partner's, null when it trades with nobody.
    Offer* OwnOffer(int32_t nCharacter);
    Offer* PartnerOffer(int32_t nCharacter);
    // The deal of the character ends (both sides are free again).
    void End(int32_t nCharacter);
    // The character leaves the zone: its deal ends and the questions it asked
    // or was asked are forgotten. The partner left in the deal, -1 none.
    int32_t Leave(int32_t nCharacter);

private:
    std::vector<Deal> m_Deals;
    std::map<int32_t, int32_t> m_Asks; // asked -> asker
    Deal* DealOf(int32_t nCharacter, int& nSide);
};
