#include "ui/InterfaceManager.h"

#include "app/Placeholder.h"

// TODO: the interface's handlers of received messages; until they are built
// each reports its call with its arguments (a message or field by its first byte).

void CInterfaceManager::OnLSM_139(const uint8_t* pMsg) {
    PlaceholderCall("CInterfaceManager::OnLSM_139(@%u)", pMsg[0]);
}

void CInterfaceManager::OnSM_258(uint8_t bySubType, int nValue) {
    PlaceholderCall("CInterfaceManager::OnSM_258(%u,%d)", bySubType, nValue);
}

void CInterfaceManager::OnSM_271(uint8_t byOp, int nValue, const uint8_t* pItem, uint8_t byValue) {
    PlaceholderCall("CInterfaceManager::OnSM_271(%u,%d,@%u,%u)", byOp, nValue, pItem[0], byValue);
}

void CInterfaceManager::OnSM_281(int nId, int nItemCode, int nSerial) {
    PlaceholderCall("CInterfaceManager::OnSM_281(%d,%d,%d)", nId, nItemCode, nSerial);
}

void CInterfaceManager::OnSM_283(int nId, int nItemCode, int nValue1, int nValue2) {
    PlaceholderCall("CInterfaceManager::OnSM_283(%d,%d,%d,%d)", nId, nItemCode, nValue1, nValue2);
}

void CInterfaceManager::OnSM_285(int nItemCode, int nSerial) {
    PlaceholderCall("CInterfaceManager::OnSM_285(%d,%d)", nItemCode, nSerial);
}

void CInterfaceManager::OnSM_288(uint8_t bySubType, int nItemCode, int nSerial, int nValue, uint8_t byValue,
                                 int nPacked) {
    PlaceholderCall("CInterfaceManager::OnSM_288(%u,%d,%d,%d,%u,%d)", bySubType, nItemCode, nSerial, nValue,
                    byValue, nPacked);
}

void CInterfaceManager::OnSM_291(int nItemCode, int nSerial, int nZero, int nPosition, uint8_t byDurability,
                                 uint8_t byUpgrade, uint8_t byNibbles) {
    PlaceholderCall("CInterfaceManager::OnSM_291(%d,%d,%d,%d,%u,%u,%u)", nItemCode, nSerial, nZero, nPosition,
                    byDurability, byUpgrade, byNibbles);
}

void CInterfaceManager::OnSM_292(uint8_t byResult) {
    PlaceholderCall("CInterfaceManager::OnSM_292(%u)", byResult);
}

void CInterfaceManager::OnSM_300() {
    PlaceholderCall("CInterfaceManager::OnSM_300()");
}

void CInterfaceManager::OnSM_301() {
    PlaceholderCall("CInterfaceManager::OnSM_301()");
}

void CInterfaceManager::OnSM_311(int nId, int nValueA, int nValueB) {
    PlaceholderCall("CInterfaceManager::OnSM_311(%d,%d,%d)", nId, nValueA, nValueB);
}

void CInterfaceManager::OnSM_315(int nValue) {
    PlaceholderCall("CInterfaceManager::OnSM_315(%d)", nValue);
}

void CInterfaceManager::OnSM_316(const uint8_t* pMsg) {
    PlaceholderCall("CInterfaceManager::OnSM_316(@%u)", pMsg[0]);
}

void CInterfaceManager::OnSM_317(uint32_t dwTotal) {
    PlaceholderCall("CInterfaceManager::OnSM_317(%u)", dwTotal);
    m_nPoints = dwTotal;
}

void CInterfaceManager::OnSM_318(const uint8_t* pMsg) {
    PlaceholderCall("CInterfaceManager::OnSM_318(@%u)", pMsg[0]);
}

void CInterfaceManager::OnSM_332(uint8_t byEvent, int nValue) {
    PlaceholderCall("CInterfaceManager::OnSM_332(%u,%d)", byEvent, nValue);
}

void CInterfaceManager::OnSM_333(const uint8_t* pName, int nId, uint8_t byValue1, uint8_t byValue2) {
    PlaceholderCall("CInterfaceManager::OnSM_333(@%u,%d,%u,%u)", pName[0], nId, byValue1, byValue2);
}

void CInterfaceManager::OnSM_334(int nId, uint8_t byState) {
    PlaceholderCall("CInterfaceManager::OnSM_334(%d,%u)", nId, byState);
}

void CInterfaceManager::OnSM_336(int nSerial, uint8_t byDurability, uint8_t byValue) {
    PlaceholderCall("CInterfaceManager::OnSM_336(%d,%u,%u)", nSerial, byDurability, byValue);
}

void CInterfaceManager::OnSM_337(uint8_t byValue) {
    PlaceholderCall("CInterfaceManager::OnSM_337(%u)", byValue);
}

void CInterfaceManager::OnSM_359(uint8_t byResult) {
    PlaceholderCall("CInterfaceManager::OnSM_359(%u)", byResult);
}

void CInterfaceManager::OnSM_363(int nItemCode, int nSerial, int nBytes) {
    PlaceholderCall("CInterfaceManager::OnSM_363(%d,%d,%d)", nItemCode, nSerial, nBytes);
}

void CInterfaceManager::OnSM_378(const uint8_t* pMsg) {
    PlaceholderCall("CInterfaceManager::OnSM_378(@%u)", pMsg[0]);
}

void CInterfaceManager::OnSM_380(uint8_t byFlag) {
    PlaceholderCall("CInterfaceManager::OnSM_380(%u)", byFlag);
}

void CInterfaceManager::OnSM_385(uint8_t byValue0, uint8_t byValue1, uint8_t byValue2, uint8_t byValue3) {
    PlaceholderCall("CInterfaceManager::OnSM_385(%u,%u,%u,%u)", byValue0, byValue1, byValue2, byValue3);
}

void CInterfaceManager::OnSM_401(const uint8_t* pMsg) {
    PlaceholderCall("CInterfaceManager::OnSM_401(@%u)", pMsg[0]);
}

void CInterfaceManager::OnSM_404(int nItemCode, int nSerial, int nValue) {
    PlaceholderCall("CInterfaceManager::OnSM_404(%d,%d,%d)", nItemCode, nSerial, nValue);
}

void CInterfaceManager::OnSM_413(const uint8_t* pMsg) {
    PlaceholderCall("CInterfaceManager::OnSM_413(@%u)", pMsg[0]);
}

void CInterfaceManager::OnSM_415(int nValue, const int32_t* pRecord, int nFlag) {
    PlaceholderCall("CInterfaceManager::OnSM_415(%d,%s,%d)", nValue,
                    pRecord == nullptr               ? "null"
                    : pRecord == m_TeleportRecord[0] ? "record0"
                                                     : "record1",
                    nFlag);
}

void CInterfaceManager::OnSM_426(const uint8_t* pBody) {
    PlaceholderCall("CInterfaceManager::OnSM_426(@%u)", pBody[0]);
}

void CInterfaceManager::OnSM_439(const uint8_t* pMsg) {
    PlaceholderCall("CInterfaceManager::OnSM_439(@%u)", pMsg[0]);
}

void CInterfaceManager::OnSM_440(const uint8_t* pMsg) {
    PlaceholderCall("CInterfaceManager::OnSM_440(@%u)", pMsg[0]);
}

void CInterfaceManager::OnSM_442(const uint8_t* pMsg) {
    PlaceholderCall("CInterfaceManager::OnSM_442(@%u)", pMsg[0]);
}

void CInterfaceManager::OnSM_443(const uint8_t* pMsg) {
    PlaceholderCall("CInterfaceManager::OnSM_443(@%u)", pMsg[0]);
}

void CInterfaceManager::OnSM_448(const uint8_t* pMsg) {
    PlaceholderCall("CInterfaceManager::OnSM_448(@%u)", pMsg[0]);
}

void CInterfaceManager::OnSM_449(const uint8_t* pMsg) {
    PlaceholderCall("CInterfaceManager::OnSM_449(@%u)", pMsg[0]);
}

void CInterfaceManager::OnSM_458(const uint8_t* pMsg) {
    PlaceholderCall("CInterfaceManager::OnSM_458(@%u)", pMsg[0]);
}

void CInterfaceManager::OnSM__PRIVATESHOPCONNECT(const uint8_t* pMsg) {
    PlaceholderCall("CInterfaceManager::OnSM__PRIVATESHOPCONNECT(@%u)", pMsg[0]);
}

void CInterfaceManager::OnSM_PRIVATESHOP(const uint8_t* pMsg) {
    PlaceholderCall("CInterfaceManager::OnSM_PRIVATESHOP(@%u)", pMsg[0]);
}

void CInterfaceManager::OnSP_Item_Billing(const uint8_t* pMsg) {
    PlaceholderCall("CInterfaceManager::OnSP_Item_Billing(@%u)", pMsg[0]);
}

void CInterfaceManager::RenameFriend(int nId, const char* pszName) {
    PlaceholderCall("CInterfaceManager::RenameFriend(%d,%s)", nId, pszName);
}

void CInterfaceManager::RenameGuildMember(int nId, const char* pszName) {
    PlaceholderCall("CInterfaceManager::RenameGuildMember(%d,%s)", nId, pszName);
}

const char* CInterfaceManager::GetNameChangeText(int /*nKind*/) const {
    return "";
}
