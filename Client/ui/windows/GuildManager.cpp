#include "ui/windows/GuildManager.h"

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

void CGuildManager::OnSM_259(int /*nGuildId*/, const uint8_t* /*pName*/, const uint8_t* /*pInfo*/,
                             int /*nValue1*/, int /*nValue2*/, const uint8_t* /*pRest*/) {}

void CGuildManager::OnSM_339(const uint8_t* /*pMsg*/) {}

void CGuildManager::OnSM_353(uint8_t /*byKind*/, uint8_t /*byResult*/, int /*nValue*/) {}

void CGuildManager::OnSM_432(int /*nValue*/) {}

void CGuildManager::OnSM_433(int /*nGuildId*/, int /*nValue*/, const uint8_t* /*pMarkImage*/) {}
