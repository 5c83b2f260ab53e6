// The horse requests of a zone connection: each is logged with its fields;
// actions, naming, sending away and gear are answered by the horse rules.
#include "TestServer.h"

#include "platform/TextEncoding.h"

#include <cstring>

namespace {

int32_t HorseRequestInt(const uint8_t* pMsg, size_t nAt) {
    int32_t v;
    std::memcpy(&v, pMsg + nAt, sizeof(v));
    return v;
}

// A name field of a request (code page 949) as the log shows it.
std::string HorseRequestName(const uint8_t* pMsg, size_t nAt, size_t nField) {
    const char* p = reinterpret_cast<const char*>(pMsg + nAt);
    return EscapedText(plat::Utf8FromCp949(std::string(p, strnlen(p, nField))));
}

} // namespace

bool CTestServer::HandleHorseRequest(Connection& c, int nType, const uint8_t* pMsg) {
    switch (nType) {
    case 369:
        return OnHorseAction(c, pMsg);
    case 427:
        return OnHorseName(c, pMsg);
    case 429:
        return OnHorseDismiss(c, pMsg);
    case 319:
        return OnHorseItemUse(c, pMsg);
    case 338:
        return OnHorseGear(c, pMsg);
    default:
        return true;
    }
}

// 369: +8 the action kind, +9 the entry's name.
bool CTestServer::OnHorseAction(Connection& c, const uint8_t* pMsg) {
    Log(c, "horse action kind %u name \"%s\"", pMsg[8], HorseRequestName(pMsg, 9, 15).c_str());
    return m_HorseRules.Action(IdOf(c), pMsg[8], reinterpret_cast<const char*>(pMsg + 9));
}

// 427: +8 the name (12 bytes), +20 the naming kind.
bool CTestServer::OnHorseName(Connection& c, const uint8_t* pMsg) {
    Log(c, "horse name \"%s\" kind %u", HorseRequestName(pMsg, 8, 12).c_str(), pMsg[20]);
    return m_HorseRules.Name(IdOf(c), reinterpret_cast<const char*>(pMsg + 8));
}

// 429: the header alone.
bool CTestServer::OnHorseDismiss(Connection& c, const uint8_t* /*pMsg*/) {
    Log(c, "horse dismissed");
    return m_HorseRules.Dismiss(IdOf(c));
}

// 319: +8 the use kind, +12 the item serial.
bool CTestServer::OnHorseItemUse(Connection& c, const uint8_t* pMsg) {
    Log(c, "item use kind %d serial %d", HorseRequestInt(pMsg, 8), HorseRequestInt(pMsg, 12));
    return UseConsumable(c, pMsg);
}

// 338: +8 the item serial.
bool CTestServer::OnHorseGear(Connection& c, const uint8_t* pMsg) {
    Log(c, "horse gear serial %d", HorseRequestInt(pMsg, 8));
    if (!OwnsItem(c, HorseRequestInt(pMsg, 8)))
        return true;
    return m_HorseRules.Gear(IdOf(c), HorseRequestInt(pMsg, 8));
}

void CTestServer::EnterHorseRules(int nConnection, int32_t nCharacter, const CharacterRecord& record) {
    std::vector<CZoneHorses::Horse> horses;
    for (const CZoneHorses::Horse& h : m_ZoneHorses.Horses())
        if (h.nOwner == nCharacter)
            horses.push_back(h);
    std::vector<std::pair<int32_t, int32_t>> items;
    for (const PackedItem& item : record.inventory)
        if (item.nItemCode != 0)
            items.emplace_back(item.nSerial, item.nItemCode);
    m_HorseRules.Enter(nConnection, nCharacter, std::move(horses), std::move(items));
}
