#include "ui/windows/GuildManager.h"

#include "app/Placeholder.h"

// TODO: every operation below is a placeholder until the guild windows are built.

int CGuildManager::FindGuild(int /*nGuildId*/) {
    return kNotFound;
}

int CGuildManager::GetDungeonMarkType(int /*nCharacterIndex*/) {
    return -1;
}

void CGuildManager::RequestGuildInfo(int /*nGuildId*/, int /*nUnused*/) {}

void CGuildManager::SendGuildId(int /*nGuildId*/) {}

void CGuildManager::SendGuildFlag(uint8_t /*byFlag*/) {}

void CGuildManager::SaveInfoCache() {}

void CGuildManager::OnSM_259(int nGuildId, const uint8_t* pName, const uint8_t* pInfo, int nValue1,
                             int nValue2, const uint8_t* pRest) {
    PlaceholderCall("CGuildManager::OnSM_259(%d,@%u,@%u,%d,%d,@%u)", nGuildId, pName[0], pInfo[0], nValue1,
                    nValue2, pRest[0]);
}

void CGuildManager::OnSM_339(const uint8_t* pMsg) {
    PlaceholderCall("CGuildManager::OnSM_339(@%u)", pMsg[0]);
}

void CGuildManager::OnSM_353(uint8_t byKind, uint8_t byResult, int nValue) {
    PlaceholderCall("CGuildManager::OnSM_353(%u,%u,%d)", byKind, byResult, nValue);
}

void CGuildManager::OnSM_432(int nValue) {
    PlaceholderCall("CGuildManager::OnSM_432(%d)", nValue);
}

void CGuildManager::OnSM_433(int nGuildId, int nValue, const uint8_t* pMarkImage) {
    PlaceholderCall("CGuildManager::OnSM_433(%d,%d,@%u)", nGuildId, nValue, pMarkImage[0]);
}
