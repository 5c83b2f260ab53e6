// Screenshots of the back buffer into the game folder's "Capture" folder.
#include "app/ClientApp.h"
#include "app/Screenshot.h"
#include "platform/DiskPath.h"
#include "platform/Log.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ChatManager.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <vector>

namespace {
// Shown in chat only; the path on disk is built separately from m_szGameDir.
constexpr const char* kCaptureFolderShown = "Capture/";
} // namespace

// Starts m_nScreenshotCount from the BMP files already in the folder; TakeScreenshot then adds one
// for each picture it saves.
void CClientApp::InitCaptureFolder() {
    m_bScreenshotRequested = 0;
    char szFolder[256];
    std::snprintf(szFolder, sizeof(szFolder), "%s\\capture\\", m_szGameDir);
    m_nScreenshotCount = CountBmpFiles(plat::ResolveDiskPath(szFolder));
}

void CClientApp::TakeScreenshot() {
    // Cleared before anything can fail, so one request gives one attempt, whichever return is
    // taken below.
    m_bScreenshotRequested = 0;
    char szFolder[256];
    std::snprintf(szFolder, sizeof(szFolder), "%s\\Capture\\", m_szGameDir);
    const std::string diskFolder = plat::ResolveDiskPath(szFolder);
    // With an error code the call reports failure without throwing. The code is not looked at: a
    // folder that could not be made shows up below as an empty name from SaveScreenshotBmp.
    std::error_code ec;
    std::filesystem::create_directories(diskFolder, ec);

    std::vector<uint32_t> pixels;
    if (!m_pDevice || plat::Failed(m_pDevice->ReadBackBuffer(pixels)))
        return;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::string name = SaveScreenshotBmp(diskFolder, ScreenshotFileName(local), pixels,
                                               m_pDevice->BackBufferWidth(), m_pDevice->BackBufferHeight());
    if (name.empty()) {
        plat::LogLine("screenshot: cannot write into %s", diskFolder.c_str());
        return;
    }
    ++m_nScreenshotCount;
    // The folder as the player finds it: inside the game folder, the way
    // this system writes paths.
    char szLine[300];
    // The bracket opened here is closed after the file name in the second chat line, so the two
    // lines read as one message.
    std::snprintf(szLine, sizeof(szLine), "%s(%s", g_InterfaceManager.GetAppText(AppText::ScreenshotSaved),
                  kCaptureFolderShown);
    g_ChatManager.AddChatLine(szLine, CChatManager::kSystem);
    std::snprintf(szLine, sizeof(szLine), "%s)", name.c_str());
    g_ChatManager.AddChatLine(szLine, CChatManager::kSystem);
}
