#pragma once

#include "net/MsgHeader.h"

#include <cstddef>
#include <cstdint>

// Bodies of the messages that the connection object builds (little-endian,
// packed; every byte that no field fills is zero).
#pragma pack(push, 1)

struct AccountCheckMsg { // LCP_Account_Check, 100 bytes
    MsgHeader header;
    char szUserId[33];
    char szPassword[33];
    uint8_t reserved74[2];
    int32_t nClientVersion;
    int32_t nCheckMark; // first login or re-sent login
    uint8_t reserved84[16];
};
static_assert(sizeof(AccountCheckMsg) == 100);
static_assert(offsetof(AccountCheckMsg, szPassword) == 41);
static_assert(offsetof(AccountCheckMsg, nClientVersion) == 76);
static_assert(offsetof(AccountCheckMsg, nCheckMark) == 80);

struct LoginZoneMsg { // CM_LOGINZONE, 12 bytes
    MsgHeader header;
    int32_t nCharacterId;
};
static_assert(sizeof(LoginZoneMsg) == 12);

struct CharacterCreateMsg { // LCM_CHARACTER_CREATE, 28 bytes
    MsgHeader header;
    char szName[12]; // a 12-byte name has no terminator
    int32_t nKindCode;
    int32_t nStyle; // (first << 10) | (second << 5) | third, 5 bits each
};
static_assert(sizeof(CharacterCreateMsg) == 28);
static_assert(offsetof(CharacterCreateMsg, nKindCode) == 20);

struct GroupServSelectMsg { // LCM_GROUPSERV_SELECT, 12 bytes
    MsgHeader header;
    uint16_t wServer;
    uint8_t reserved[2];
};
static_assert(sizeof(GroupServSelectMsg) == 12);

struct CharacterSelectMsg { // LCM_CHARACTER_SELECT, 16 bytes
    MsgHeader header;
    int32_t nCharacterId;
    uint8_t byServerGroup;
    uint8_t reserved[3];
};
static_assert(sizeof(CharacterSelectMsg) == 16);

struct CharacterDeleteMsg { // CM_132, 24 bytes
    MsgHeader header;
    int32_t nCharacterId;
    uint8_t reserved12[8];
    uint8_t byKind; // 2: delete
    uint8_t reserved21[3];
};
static_assert(sizeof(CharacterDeleteMsg) == 24);
static_assert(offsetof(CharacterDeleteMsg, byKind) == 20);

struct ChatMsg { // CM_CHAT_NORMAL, CM_CHAT_PARTY, CM_CHAT_GUILD, 72 bytes
    MsgHeader header;
    char szText[64];
};
static_assert(sizeof(ChatMsg) == 72);

struct ChatWhisperMsg { // CM_CHAT_WHISPER, 88 bytes
    MsgHeader header;
    char szText[64];
    char szTarget[16];
};
static_assert(sizeof(ChatWhisperMsg) == 88);

struct ChatShoutMsg { // CM_CHAT_SHOUT, 76 bytes
    MsgHeader header;
    char szText[64];
    uint8_t byScope; // 0 the channel, 1 the whole server
    uint8_t reserved[3];
};
static_assert(sizeof(ChatShoutMsg) == 76);

struct ChatNoticeMsg { // CM_CHAT_NOTICE, 76 bytes
    MsgHeader header;
    char szText[64];
    int32_t nValue;
};
static_assert(sizeof(ChatNoticeMsg) == 76);

struct TeleporterMsg { // CM_TELEPORTER, 16 bytes
    MsgHeader header;
    uint8_t byValue8;
    uint8_t byValue9;
    uint8_t reserved[2];
    int32_t nValue12;
};
static_assert(sizeof(TeleporterMsg) == 16);

struct InfoRequestMsg { // CM_INFO_REQUEST, 20 bytes
    MsgHeader header;
    uint8_t byKind;
    uint8_t reserved[3];
    int32_t nUniqueId; // +12
    int32_t nValue;    // +16
};
static_assert(sizeof(InfoRequestMsg) == 20);
static_assert(offsetof(InfoRequestMsg, nUniqueId) == 12);

struct ModeChangeMsg { // CM_MODE_CHANGE, 12 bytes
    MsgHeader header;
    uint8_t byMode;
    uint8_t reserved[3];
};
static_assert(sizeof(ModeChangeMsg) == 12);

struct ChangeNameMsg { // CM_CHANGE_NAME and its answer, 28 bytes
    MsgHeader header;
    uint8_t byKind;
    char szName[12];
    uint8_t reserved[3];
    int32_t nId;
};
static_assert(sizeof(ChangeNameMsg) == 28);
static_assert(offsetof(ChangeNameMsg, szName) == 9);
static_assert(offsetof(ChangeNameMsg, nId) == 24);

// One entry of the input log: a key (x and y 0, the lowest scan code down)
// or a mouse button (cursor position, 1001 left, 1002 right).
struct InputLogRecord {
    int32_t nX;
    int32_t nY;
    int32_t nCode;
    uint32_t dwTime; // system milliseconds
};
static_assert(sizeof(InputLogRecord) == 16);

struct InputLogMsg { // type 400, 92 bytes: five records of the log
    MsgHeader header;
    int32_t nPart; // 1..20
    InputLogRecord records[5];
};
static_assert(sizeof(InputLogMsg) == 92);

// Requests of the interface windows.
struct TradeRequestMsg { // CM_271, 20 bytes
    MsgHeader header;
    uint8_t byKind;
    uint8_t reserved[3];
    int32_t nValue;
    uint8_t byValue;
    uint8_t reserved2[3];
};
static_assert(sizeof(TradeRequestMsg) == 20);
static_assert(offsetof(TradeRequestMsg, nValue) == 12 && offsetof(TradeRequestMsg, byValue) == 16);

struct ItemServiceMsg { // CM_449, 20 bytes
    MsgHeader header;
    uint8_t byKind;
    uint8_t byState;
    uint8_t reserved[10];
};
static_assert(sizeof(ItemServiceMsg) == 20);

struct CashShopListMsg { // CM_462, 28 bytes
    MsgHeader header;
    int32_t nSubCommand; // 0 open, 1 the goods again, 2 buy, 3 buy for a friend
    int32_t nValue;      // the list stamp (0, 1) or the goods' entry id (2, 3)
    char szName[12];     // the friend's name (3), zero-terminated
};
static_assert(sizeof(CashShopListMsg) == 28);
static_assert(offsetof(CashShopListMsg, nValue) == 12 && offsetof(CashShopListMsg, szName) == 16);

struct ItemBillingMsg { // CP_Item_Billing, 16 bytes
    MsgHeader header;
    uint8_t byCmd;
    uint8_t reserved[3];
    int32_t nAcc;
};
static_assert(sizeof(ItemBillingMsg) == 16);

#pragma pack(pop)
