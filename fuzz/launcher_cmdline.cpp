// The launcher's command line (CClientApp::ParseCommandLine): the input is
// the line as the launcher passes it (launch token, update version, auto-
// login flag, "ID=", "PASS="). The parse must return, never end the
// process; what it takes fits its fields. Message boxes are answered
// at once; the game folder is a scratch folder (a wrong version writes its
// "Verholt.ini" there).
// Seeds: fuzz/corpus/launcher_cmdline/ holds the launcher's forms.
#include "FuzzSupport.h"

#include "app/ClientApp.h"
#include "app/LoginInfo.h"
#include "platform/IpcNames.h"
#include "platform/MessageBox.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::SetMessageBoxHook([](std::string_view, std::string_view, plat::MessageBoxButtons) { return 1; });
    fuzz::UseOwnIpcNamespace();
    std::snprintf(g_App.m_szGameDir, sizeof(g_App.m_szGameDir), "%s", fuzz::ScratchFolder().c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096)
        return 0;
    std::vector<char> line(data, data + size);
    line.push_back('\0');
    g_LoginInfo = {};
    g_App.m_bAutoLogin = 0;
    const bool ok = g_App.ParseCommandLine(line.data());
    if (strnlen(g_LoginInfo.szUserId, sizeof(g_LoginInfo.szUserId)) == sizeof(g_LoginInfo.szUserId) ||
        strnlen(g_LoginInfo.szPassword, sizeof(g_LoginInfo.szPassword)) == sizeof(g_LoginInfo.szPassword))
        __builtin_trap();
    if (!ok && g_App.m_bAutoLogin != 0)
        __builtin_trap();
    return 0;
}
