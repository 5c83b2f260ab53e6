// The process-wide objects of the client, defined in one translation unit so
// that they are constructed in this order and destroyed in reverse order.
#include "app/DebugConsole.h"
#include "app/GameRules.h"
#include "app/ServerSettings.h"
#include "ui/windows/ChatManager.h"
#include "ui/windows/GuildManager.h"
#include "ui/windows/SkillManager.h"

CDebugConsole g_DebugConsole;
CServerSettings g_ServerSettings;
CChatManager g_ChatManager;
CSkillManager g_SkillManager;
CGameRules g_GameRules;
CGuildManager g_GuildManager;
