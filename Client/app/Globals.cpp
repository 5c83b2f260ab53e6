// The process-wide objects of the client, defined in one translation unit so
// that they are constructed in this order and destroyed in reverse order.
#include "app/DebugConsole.h"
#include "app/ServerSettings.h"

CDebugConsole g_DebugConsole;
CServerSettings g_ServerSettings;
