// The own money between world entries: each confirmed change applies the
// amount it implies.
#include "ui/InterfaceManager.h"

#include "ui/ItemPrices.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr int kMailBaseFee = 10000;
constexpr int kMailItemFee = 60000;

} // namespace

void CInterfaceManager::ChangeOwnMoney(int64_t llDelta) {
    const int64_t llMoney = static_cast<int64_t>(m_Status.dwMoney) + llDelta;
    m_Status.dwMoney = static_cast<uint32_t>(std::clamp<int64_t>(llMoney, 0, UINT32_MAX));
}

void CInterfaceManager::OnSaleConfirmed(const ItemRecord& sold) {
    const int code = sold.nItemCode;
    int64_t llValue = 0;
    // The value the tooltip shows for the item in the inventory.
    if (code != 0 && itemprice::SellingValue(code, sold.nDurability, itemprice::ChargeDivisor(code, false),
                                             sold.nDurability, sold.nUpgradeLevel, llValue))
        ChangeOwnMoney(std::max<int64_t>(llValue, 0));
}

int CInterfaceManager::MailFee() const {
    const CItemSlot& attachment = m_Service.MailAttachment;
    const bool bItem = attachment.m_nState != CItemSlot::kEmpty && attachment.m_Item.nItemCode != 0;
    // 2 % of the money sent on top of the base fee; an item costs more
    // whatever the money.
    const double f = 0.02 * static_cast<double>(m_Service.nMailMoney);
    const double total = static_cast<double>(m_Service.nMailMoney) + kMailBaseFee + f;
    int fee = kMailBaseFee;
    if (static_cast<double>(m_Status.dwMoney) >= total)
        fee = static_cast<int>(std::trunc(f + kMailBaseFee));
    if (bItem)
        fee = static_cast<int>(std::trunc(f + kMailItemFee));
    return fee;
}
