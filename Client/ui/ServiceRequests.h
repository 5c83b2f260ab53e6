#pragma once

#include "net/MsgHeader.h"

#include <cstddef>
#include <cstdint>

// Requests of the NPC service, quest, upgrade, mail and item-service windows.
constexpr uint16_t CM_457 = 457;
constexpr uint16_t CM_459 = 459;
constexpr uint16_t kCpQuestType = 434;

#pragma pack(push, 1)
struct QuestOfferAnswerMsg { // CP_Quest: accept or refuse the offered quest
    MsgHeader header;
    uint8_t byCommand; // 7
    uint8_t byRefuse;  // 0 accept, 1 refuse
    uint16_t wQuest;
};
struct UpgradeRequestMsg { // CM_426
    MsgHeader header;
    uint8_t byKind; // 0 window 24, 1 window 54, 2 window 55, 3 window 56
    uint8_t reserved[3];
    int32_t nTargetCode;
    int32_t nTargetSerial;
    uint8_t byGrades[6]; // 255 none
    uint8_t reserved2[2];
    int32_t nSerials[6];
};
struct LearnSkillMsg { // CM_356: learn a skill at the NPC
    MsgHeader header;
    uint8_t byKind; // 253
    uint8_t reserved[3];
    int32_t nSkill;
};
struct ItemServiceItemMsg { // CM_449: put, take or close
    MsgHeader header;
    uint8_t byKind; // 2 put, 3 take, 5 close
    uint8_t bySlot; // the service slot
    uint8_t byCell; // the target cell
    uint8_t reserved;
    int32_t nItemCode;
    int32_t nSerial;
};
struct MailSendMsg { // CM_459
    MsgHeader header;
    char szName[12];
    char szTitle[24];
    char szText[431];
    uint8_t byZero;
    int32_t nSerial;
    int32_t nItemCode;
    int32_t nZero;
    int32_t nMoney;
};
struct MailCommandMsg { // CM_457
    MsgHeader header;
    int32_t nCommand; // 2 read a letter, 3 delete it, 4 take its attachment
    int32_t nMailId;
    uint8_t reserved[8];
};
#pragma pack(pop)
static_assert(sizeof(QuestOfferAnswerMsg) == 12 && offsetof(QuestOfferAnswerMsg, wQuest) == 10);
static_assert(sizeof(UpgradeRequestMsg) == 52 && offsetof(UpgradeRequestMsg, nTargetCode) == 12 &&
              offsetof(UpgradeRequestMsg, byGrades) == 20 && offsetof(UpgradeRequestMsg, nSerials) == 28);
static_assert(sizeof(LearnSkillMsg) == 16 && offsetof(LearnSkillMsg, nSkill) == 12);
static_assert(sizeof(ItemServiceItemMsg) == 20 && offsetof(ItemServiceItemMsg, byCell) == 10 &&
              offsetof(ItemServiceItemMsg, nItemCode) == 12 && offsetof(ItemServiceItemMsg, nSerial) == 16);
static_assert(sizeof(MailSendMsg) == 492 && offsetof(MailSendMsg, szTitle) == 20 &&
              offsetof(MailSendMsg, szText) == 44 && offsetof(MailSendMsg, byZero) == 475 &&
              offsetof(MailSendMsg, nSerial) == 476 && offsetof(MailSendMsg, nItemCode) == 480 &&
              offsetof(MailSendMsg, nMoney) == 488);
static_assert(sizeof(MailCommandMsg) == 24 && offsetof(MailCommandMsg, nMailId) == 12);
