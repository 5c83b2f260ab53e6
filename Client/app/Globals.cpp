// The process-wide objects of the client, defined in one translation unit so
// that they are constructed in this order and destroyed in reverse order.
#include "app/ClientApp.h"
#include "app/ClientSystemInfo.h"
#include "app/DebugConsole.h"
#include "app/LoginInfo.h"
#include "app/ServerSettings.h"
#include "platform/SharedMemory.h"
#include "sound/SoundSystem.h"
#include "ui/InterfaceManager.h"

CDebugConsole g_DebugConsole;
CServerSettings g_ServerSettings;
CClientApp g_App;
ClientSystemInfo g_HardwareInfo;
uint32_t g_dwQuitTime = 0;
uint32_t g_dwFrameTime = 0;
LoginInfo g_LoginInfo = {};
plat::SharedMemory g_hUpdaterMapping;
unsigned char* g_pUpdaterShared = nullptr;
plat::DisplayMode g_DisplayModeAtStart;
CInterfaceManager g_InterfaceManager;
CSoundSystem g_SoundSystem;
