// The game initialisation: logs, device defaults, start-up tables, logos,
// the loader threads and the chat layout.
#include "app/BackgroundLoader.h"
#include "app/ClientApp.h"
#include "app/DebugConsole.h"
#include "app/ErrorLog.h"
#include "app/GameFunctions.h"
#include "app/LoaderThreads.h"
#include "app/LogoTextures.h"
#include "app/ThreadTable.h"
#include "app/WorldLock.h"
#include "net/ClientSession.h"
#include "pack/FileManager.h"
#include "platform/GfxStates.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ChatManager.h"
#include "ui/windows/ItemMallBrowser.h"
#include "ui/windows/TeleportList.h"

#include <bit>
#include <cstdio>
#include <mutex>

namespace {

// The device takes each state as a 32-bit integer, so a float setting goes in by its bit pattern.
// 1.0f gives 0x3F800000, where an ordinary conversion would pass the integer 1.
uint32_t FloatBits(float f) {
    return std::bit_cast<uint32_t>(f);
}

} // namespace

void CClientApp::ApplyDeviceDefaults(plat::GfxDevice& d) {
    using namespace plat;
    d.SetTextureStageState(0, tss::kMipMapLodBias, FloatBits(0.1f));
    d.SetTextureStageState(0, tss::kMipFilter, kFilterLinear);
    d.SetTextureStageState(0, tss::kMagFilter, kFilterLinear);
    d.SetTextureStageState(0, tss::kMinFilter, kFilterLinear);
    d.SetTextureStageState(1, tss::kMagFilter, kFilterLinear);
    d.SetTextureStageState(1, tss::kMinFilter, kFilterLinear);
    // Stage 1 passes on its own texture for colour and alpha and ignores the result of stage 0.
    d.SetTextureStageState(1, tss::kColorOp, kTopSelectArg1);
    d.SetTextureStageState(1, tss::kColorArg1, kTaTexture);
    d.SetTextureStageState(1, tss::kAlphaOp, kTopSelectArg1);
    d.SetTextureStageState(1, tss::kAlphaArg1, kTaTexture);
    d.SetTextureStageState(1, tss::kAddressU, kAddressClamp);
    d.SetTextureStageState(1, tss::kAddressV, kAddressClamp);
    d.SetTextureStageState(1, tss::kAddressW, kAddressClamp);
    d.SetTextureStageState(1, tss::kMagFilter, kFilterLinear);
    d.SetTextureStageState(1, tss::kMinFilter, kFilterLinear);
    // Stage 1 gets its coordinates from the vertex position in camera space, not from the mesh;
    // the projected flag below then divides them by their last component.
    d.SetTextureStageState(1, tss::kTexCoordIndex, kTciCameraSpacePosition);
    d.SetTextureStageState(1, tss::kTextureTransformFlags, 4 | kTtfProjected);

    d.SetRenderState(rs::kFillMode, kFillSolid);
    d.SetRenderState(rs::kCullMode, kCullCcw);
    d.SetRenderState(rs::kLighting, 1);
    // A W-buffer is asked for; the device keeps an ordinary depth buffer.
    d.SetRenderState(rs::kZEnable, kZUseW);
    // Equal depth passes too, so geometry drawn again at the same depth is not rejected.
    d.SetRenderState(rs::kZFunc, kCmpLessEqual);
    d.SetRenderState(rs::kMultisampleAntialias, 1);
    d.SetRenderState(rs::kEdgeAntialias, 1);
    d.SetRenderState(rs::kDitherEnable, 1);
    d.SetRenderState(rs::kFogTableMode, kFogLinear);
    d.SetRenderState(rs::kFogVertexMode, kFogLinear);
    d.SetRenderState(rs::kFogStart, FloatBits(600.0f));
    d.SetRenderState(rs::kFogEnd, FloatBits(2000.0f));
    d.SetRenderState(rs::kFogDensity, FloatBits(1.0f));
    d.SetRenderState(rs::kFogTableMode, kFogNone);
    // With table fog off, linear vertex fog remains: none up to 600, full from 2000, half at 1300.
    d.SetRenderState(rs::kFogVertexMode, kFogLinear);
    // Fog goes by depth, not by the true distance from the eye.
    d.SetRenderState(rs::kRangeFogEnable, 0);
}

// Derives the chat window's line count, size class and line offset from m_nResolutionIndex. Index
// 5, for example, gives 10 lines, class 2 and an offset of 52.
void CClientApp::SetChatLayout() {
    CChatManager& chat = g_ChatManager;
    chat.m_nKeptLines = 1024;
    int nLines = 6, nClass = 0;
    switch (m_nResolutionIndex) {
    case 2:
    case 3:
    case 4:
    case 6:
        nLines = 8;
        nClass = 1;
        break;
    case 5:
    case 7:
        nLines = 10;
        nClass = 2;
        break;
    case 8:
        nLines = 12;
        nClass = 3;
        break;
    // Indexes without a case keep 6 lines and class 0, so their offset is 0.
    default:
        break;
    }
    chat.m_nVisibleLines = nLines;
    chat.m_nSizeClass = nClass;
    chat.m_nLineOffset = 26 * nClass;
    chat.ScrollToEnd();
}

plat::HResult CClientApp::InitGame() {
    // A borrowed pointer: m_pDevice stays the owner, so g_pDevice must not be used after it is
    // released.
    g_pDevice = m_pDevice.get();
    m_bUserDataSaved = 0;
    m_dwInitStamp = g_dwFrameTime;
    StampStateMarks();
    // With byDebug set, the version already in m_nClientVersion stays in force.
    if (m_Settings.byDebug == 0)
        m_nClientVersion = kClientVersion;
    g_DebugConsole.Log("\n GameDir : %s", m_szGameDir);
    g_DebugConsole.Log("\n GameVer : %d", m_nClientVersion);

    char szPath[160];
    std::snprintf(szPath, sizeof(szPath), "%s\\main.cvf", m_szGameDir);
    g_FileManager.OpenMainArchive(szPath);
    InitCaptureFolder();
    OpenErrorLogs();
    ApplyDeviceDefaults(*m_pDevice);
    g_FileManager.LoadLanguageConvertFile();

    m_Settings.bySysMouse = m_bySysMouseSaved;
    // For other values the cursor sheet is loaded later by LoadResources; if that fails,
    // OnStartupLoaded switches bySysMouse to 1 and loads these cursors after all.
    if (m_Settings.bySysMouse == 1)
        LoadCursors();

    // A failure leaves before the tables, the logos and the threads, so no loader runs without the
    // frame objects.
    const plat::HResult hr = CreateFrameObjects();
    if (plat::Failed(hr))
        return hr;
    // No server group, server or character is chosen yet.
    g_InterfaceManager.m_nServerGroup = 0;
    g_InterfaceManager.m_nServerIndex = -1;
    g_InterfaceManager.m_nSelectedSlot = -1;

    // These tables are read before this method starts its loader threads, so the loaders find them
    // filled.
    g_Session.LoadWordList();
    g_Pc.LoadMapTable();
    g_Pc.LoadGmWarpCommands();
    g_Pc.LoadItemBuffTable();
    g_Pc.LoadLevelTips();
    g_TeleportList.Load("teleport.dat");
    g_ItemMallBrowser.LoadLinks(m_szGameDir, this);

    {
        // The loading screen reads the logo pointers under the world lock.
        std::lock_guard world(g_csWorld);
        for (int i = 0; i < kLogoTextureCount; ++i) {
            std::snprintf(szPath, sizeof(szPath), "Etc\\orl_logo_%d.tex", i);
            g_LogoTextures[i].m_nPurgeClass = CResTexture::kNeverPurged;
            g_LogoTextures[i].Load(szPath);
            // This pointer is only a second view of the texture held by g_LogoTextures.
            // LoadResources clears it before it unloads logos 0 and 2.
            m_pLogoTextures[i] = g_LogoTextures[i].GetTexture();
        }
    }

    // The mode must be set before the loader starts: StartLogin moves it on to kModeLogin from the
    // loader, and a later store here could undo that. While it is kModeStartup, MsgProc leaves the
    // input devices alone and holds back music notices.
    m_nGameMode = kModeStartup;
    StartStartupLoader(*this);
    g_BackgroundLoader.SetWorldActive(false);
    g_BackgroundLoader.Start(g_ThreadTable[kThreadBackgroundWorker].thread);

    SetChatLayout();
    return plat::kOk;
}
