#pragma once

#include <cstdint>

// Message types that the client names. The same number often names a
// request and its answer.

// Login server, sent.
constexpr uint16_t LCP_Account_Check = 128;
constexpr uint16_t LCM_GROUPSERV_SELECT = 129;
constexpr uint16_t LCM_CHARACTER_SELECT = 130;
constexpr uint16_t LCM_CHARACTER_CREATE = 131;
constexpr uint16_t CM_132 = 132; // a character's deletion

// Login server, received.
constexpr uint16_t LSM_LOGIN_ERROR = 128;
constexpr uint16_t LSM_GROUPSERV_INFO = 129;
constexpr uint16_t LSM_CHARACTER_INFO = 130;
constexpr uint16_t LSM_LOGIN_OK = 131;
constexpr uint16_t LSM_CHARACTER_STORAGE = 137;
constexpr uint16_t LSM_HORSE_LOAD = 138;
constexpr uint16_t LSM_ACCOUNTMSG = 141;

// Zone server, sent.
constexpr uint16_t CM_LOGINZONE = 263;
constexpr uint16_t CM_CHAT_NORMAL = 266;
constexpr uint16_t CM_CHAT_WHISPER = 267;
constexpr uint16_t CM_CHAT_SHOUT = 268;
constexpr uint16_t CM_CHAT_PARTY = 269;
constexpr uint16_t CM_CHAT_GUILD = 270;
constexpr uint16_t CM_271 = 271; // trade request (kind 5 leaves the trade)
constexpr uint16_t CM_TELEPORTER = 273;
constexpr uint16_t CM_WARP_READY = 303;
constexpr uint16_t CM_INFO_REQUEST = 391;
constexpr uint16_t CM_INPUT_LOG = 400;
constexpr uint16_t CM_MODE_CHANGE = 407;
constexpr uint16_t CM_CHAT_NOTICE = 420;
constexpr uint16_t CM_CLIENT_SYSTEM_INFO = 431;
constexpr uint16_t CM_432 = 432; // the own guild's new mark
constexpr uint16_t CM_442 = 442; // the guild member list
constexpr uint16_t CM_444 = 444; // the guild-dungeon list
constexpr uint16_t CP_Item_Billing = 445;
constexpr uint16_t CM_CHANGE_NAME = 446;
constexpr uint16_t CM_449 = 449; // item service request (kind 5 ends it)
constexpr uint16_t CM_462 = 462; // cash shop: the goods list

// Zone server, received.
constexpr uint16_t SM_LOGINZONE = 264;
constexpr uint16_t SM_WARP = 278;
constexpr uint16_t SM_HORSE_RIDE = 355;
constexpr uint16_t SM_TAMING_HORSE = 372;
constexpr uint16_t SM_KILL_CLIENT = 388;
constexpr uint16_t SM_MODE_CHANGE = 407; // "ModeChange"
constexpr uint16_t SP_Quest = 434;
constexpr uint16_t SM_PRIVATESHOP = 436;
constexpr uint16_t SM__PRIVATESHOPCONNECT = 437;
constexpr uint16_t SP_Item_Billing = 445;
