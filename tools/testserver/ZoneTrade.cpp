/*
 * Keeps the pending trade questions and the open deals in memory. A character is in at most one
 * deal: Start enforces this, and DealOf relies on it by returning the first match. The offer
 * pointers handed out point into m_Deals, so they must not be kept across Start, End or Leave,
 * which can move or erase the deals.
 */
#include "ZoneTrade.h"

#include <algorithm>

int32_t CZoneTrade::TakeAsk(int32_t nAsked) {
    const auto it = m_Asks.find(nAsked);
    if (it == m_Asks.end())
        return -1;
    const int32_t asker = it->second;
    // Erased on reading, so one question can be answered only once.
    m_Asks.erase(it);
    return asker;
}

bool CZoneTrade::Start(int32_t nFirst, int32_t nSecond) {
    int side = 0;
    // side is only scratch here; the lookups just tell whether either one already trades.
    if (nFirst == nSecond || DealOf(nFirst, side) != nullptr || DealOf(nSecond, side) != nullptr)
        return false;
    Deal deal;
    deal.side[0].nCharacter = nFirst;
    deal.side[1].nCharacter = nSecond;
    m_Deals.push_back(deal);
    return true;
}

CZoneTrade::Deal* CZoneTrade::DealOf(int32_t nCharacter, int& nSide) {
    for (Deal& deal : m_Deals)
        for (int s = 0; s < 2; ++s)
            if (deal.side[s].nCharacter == nCharacter) {
                nSide = s;
                return &deal;
            }
    return nullptr;
}

CZoneTrade::Offer* CZoneTrade::OwnOffer(int32_t nCharacter) {
    int side = 0;
    Deal* deal = DealOf(nCharacter, side);
    return deal == nullptr ? nullptr : &deal->side[side];
}

CZoneTrade::Offer* CZoneTrade::PartnerOffer(int32_t nCharacter) {
    int side = 0;
    Deal* deal = DealOf(nCharacter, side);
    // With two sides, 1 - side is the other one: 0 gives 1 and 1 gives 0.
    return deal == nullptr ? nullptr : &deal->side[1 - side];
}

void CZoneTrade::End(int32_t nCharacter) {
    m_Deals.erase(std::remove_if(m_Deals.begin(), m_Deals.end(),
                                 [nCharacter](const Deal& d) {
                                     return d.side[0].nCharacter == nCharacter ||
                                            d.side[1].nCharacter == nCharacter;
                                 }),
                  m_Deals.end());
}

int32_t CZoneTrade::Leave(int32_t nCharacter) {
    // The partner's id is copied before End, which erases the deal this pointer leads into.
    const Offer* partner = PartnerOffer(nCharacter);
    const int32_t nPartner = partner != nullptr ? partner->nCharacter : -1;
    End(nCharacter);
    std::erase_if(m_Asks, [nCharacter](const auto& ask) {
        return ask.first == nCharacter || ask.second == nCharacter;
    });
    return nPartner;
}
