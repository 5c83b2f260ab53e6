// The process-wide objects of the client, defined in one translation unit so
// that they are constructed in this order and destroyed in reverse order.
#include "app/DebugConsole.h"
#include "app/ServerSettings.h"
#include "net/MessageSizeTable.h"
#include "net/NetClient.h"
#include "net/StreamCipher.h"

CDebugConsole g_DebugConsole;
CServerSettings g_ServerSettings;
// Takes the cipher values of g_ServerSettings, so it follows it.
CStreamCipher g_StreamCipher;
int32_t g_MessageSizeTable[kMessageTypeCount];
std::atomic<uint8_t> g_bNetQuit{0};
