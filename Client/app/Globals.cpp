// The process-wide objects of the client, defined in one translation unit so
// that they are constructed in this order and destroyed in reverse order.
#include "EngineLibs/OBJ/GuildFlag.h"
#include "EngineLibs/OBJ/GuildSkin.h"
#include "EngineLibs/OBJ/HorseList.h"
#include "EngineLibs/OBJ/ObjManager.h"
#include "EngineLibs/OBJ/PathFinder.h"
#include "app/ChrDataLoader.h"
#include "app/ClientApp.h"
#include "app/ClientSystemInfo.h"
#include "app/DebugConsole.h"
#include "app/GameFunctions.h"
#include "app/GameRules.h"
#include "app/InputManager.h"
#include "app/LoginInfo.h"
#include "app/LogoTextures.h"
#include "app/Logout.h"
#include "app/RmwTable.h"
#include "app/ServerSettings.h"
#include "app/ThreadTable.h"
#include "app/WorldInputPending.h"
#include "app/WorldLock.h"
#include "effect/AmbientCreatures.h"
#include "effect/BillboardManager.h"
#include "effect/EffectManager.h"
#include "effect/MMTManager.h"
#include "effect/ParticleManager.h"
#include "effect/ParticleSystem.h"
#include "effect/TrackedObject.h"
#include "net/ClientSession.h"
#include "net/Md5.h"
#include "net/MessageSizeTable.h"
#include "net/NetClient.h"
#include "net/StreamCipher.h"
#include "pack/FileManager.h"
#include "pack/PackArchive.h"
#include "platform/SharedMemory.h"
#include "player/PcDataTables.h"
#include "player/PcManager.h"
#include "sound/SoundSystem.h"
#include "ui/ControlHelp.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ChatManager.h"
#include "ui/windows/Guide.h"
#include "ui/windows/GuildManager.h"
#include "ui/windows/ItemMallBrowser.h"
#include "ui/windows/NpcTalkWindow.h"
#include "ui/windows/SkillManager.h"
#include "ui/windows/TeleportList.h"
#include "world/Camera.h"
#include "world/Environment.h"
#include "world/GrassTextures.h"
#include "world/LightMapDecal.h"
#include "world/Map.h"
#include "world/SceneStartTime.h"
#include "world/SceneTint.h"
#include "world/SkyDome.h"
#include "world/TileTextureSet.h"
#include "world/TriNodePool.h"
#include "world/WaterTextures.h"

// The animation clocks alive; initialised before anything runs, so every
// object below may enter it.
constinit TrackedObjectList g_TrackedObjects;
CDebugConsole g_DebugConsole;
// Held by the threads of g_ThreadTable; it outlives them.
plat::StoppableSection g_csWorld;
CServerSettings g_ServerSettings;
// Takes the cipher values of g_ServerSettings, so it follows it.
CStreamCipher g_StreamCipher;

// Pack archive objects: the main one, then the eighteen folder objects in
// the order of CFileManager's folder table (interface/item first, env last).
CPackArchive g_MainArchive;
CPackArchive g_FolderArchives[18];
CFileManager g_FileManager;

CClientApp g_App;
ClientSystemInfo g_HardwareInfo;
uint32_t g_dwQuitTime = 0;
uint32_t g_dwFrameTime = 0;
LoginInfo g_LoginInfo = {};
plat::SharedMemory g_hUpdaterMapping;
unsigned char* g_pUpdaterShared = nullptr;
plat::DisplayMode g_DisplayModeAtStart;

CCamera g_Camera;
CChrDataLoader g_ChrDataLoader;
CMap g_Map;
std::atomic<uint8_t> g_bTerrainReady{0};
float g_fWaterLevel = 0.0f;
int g_nWaveAmplitude = 0;
uint16_t g_wMapSize = 0;
CTileTextureSet g_TileTextureSet;
CLightMapDecal g_LightMapDecal;
uint32_t g_dwSceneStartTime = 0;
CPcManager g_Pc;
CPathFinder g_PathFinder;
ItemBuffEntry g_ItemBuffTable[kItemBuffCount] = {};
LevelTipEntry g_LevelTips[kLevelTipCount] = {};
char g_MapEntryText[kMapEntryRows][kMapEntryTextSize] = {};
CClientSession g_Session;
CTeleportList g_TeleportList;
TeleportDestinations g_TeleportTable[CTeleportList::kSetCount];
CEnvironment g_Environment;
CGrassTextures g_GrassTextures;
CInterfaceManager g_InterfaceManager;
RmwTable g_RmwTable = {};
CChatManager g_ChatManager;
CSkyDome g_SkyDome;
CWaterTextures g_WaterTextures;
CWaterTextureTable g_WaterTextureTable;
CSkillManager g_SkillManager;
CResTexture g_LogoTextures[kLogoTextureCount];
CSoundSystem g_SoundSystem;
CObjManager g_ObjManager;
CGameRules g_GameRules;
CTriNodePool g_TriNodePool;
CSceneTint g_SceneTint;
CAmbientCreatures g_AmbientCreatures;
CEffectManager g_EffectManager;
CParticleManager g_ParticleManager;
CBillboardManager g_BillboardManager;
// Made at start-up like the others; nothing uses it.
CParticleSystem g_SpareParticleSystem;
CMMTManager g_MMTManager;
CNpcTalkWindow g_NpcTalk;
float g_fTickSeconds = 0.1f;

CGuildManager g_GuildManager;
int g_nGuildBonus = 0;
CHorseList g_HorseList;
CGuildSkinSlot g_GuildSkinSlots[CGuildSkinSlot::kSlotCount];
COwnGuildSkin g_OwnGuildSkin;
CGuildFlag g_GuildFlag;
CInputManager g_Input;
WorldInputPending g_WorldInputPending;
CGuide g_Guide;
CControlHelp g_ControlHelp;
CItemMallBrowser g_ItemMallBrowser;

int32_t g_MessageSizeTable[kMessageTypeCount];
std::atomic<uint8_t> g_bNetQuit{0};
uint32_t g_dwNextTick = 0;
uint8_t g_bTick = 0;
uint8_t g_bFirstWorldFrame = 0;
uint8_t g_bAppSwitch = 0;
char g_szMd5Text[128] = {};
uint8_t g_LogoutState = 0;
uint32_t g_dwLogoutDeadline = 0;
uint32_t g_dwStateMarkTime = 0;
uint32_t g_dwStateMarkTime2 = 0;

// The worker threads use the objects above: they are stopped and joined
// first when the process ends.
ThreadTableEntry g_ThreadTable[kThreadTableSize];
