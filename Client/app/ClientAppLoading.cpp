// The loading stages that run on the loader threads: the start-up loader's
// menus and resources, the world entry's objects and the map load.
#include "EngineLibs/OBJ/GuildFlag.h"
#include "EngineLibs/OBJ/ObjManager.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ChrDataLoader.h"
#include "app/ClientApp.h"
#include "app/DebugConsole.h"
#include "app/ErrorLog.h"
#include "app/GuildFolder.h"
#include "app/InputManager.h"
#include "app/LoaderThreads.h"
#include "app/LoadingLog.h"
#include "app/LoginInfo.h"
#include "app/LogoTextures.h"
#include "app/WorldLock.h"
#include "effect/BillboardManager.h"
#include "effect/EffectManager.h"
#include "effect/ParticleManager.h"
#include "net/ClientSession.h"
#include "pack/FileManager.h"
#include "pack/PackFile.h"
#include "platform/Clock.h"
#include "platform/DiskPath.h"
#include "platform/MessageQueue.h"
#include "player/PcManager.h"
#include "sound/SoundSystem.h"
#include "ui/ControlHelp.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ChatManager.h"
#include "ui/windows/Guide.h"
#include "ui/windows/NpcTalkWindow.h"
#include "world/Camera.h"
#include "world/Environment.h"
#include "world/GrassTextures.h"
#include "world/Map.h"
#include "world/SkyDome.h"
#include "world/WaterTextures.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace {

constexpr const char* kCursorSheet = "interface\\tex\\cursor.tga";

// Milliseconds since dwStart.
int Elapsed(uint32_t dwStart) {
    // Unsigned subtraction stays right when the tick counter wraps: a start of 0xFFFFFFF0 and a
    // present count of 0x10 give 32.
    return static_cast<int>(plat::TickCount() - dwStart);
}

} // namespace

// The step is stored and reported under one hold of m_csLoading, so the callback sees steps in the
// order they were stored. The callback runs with that lock held and should be short. Without a
// callback the step is just stored.
void CClientApp::SetLoadingStep(int nStep) {
    std::lock_guard<plat::CriticalSection> lock(m_csLoading);
    m_nLoadingStep = nStep;
    if (m_OnLoadingStep)
        m_OnLoadingStep(nStep);
}

// First half of the start-up loading; LoadResources carries the step count on from 10. A stop
// request makes it return early without a result, so a caller has to ask IsLoadingStopped itself.
void CClientApp::LoadMenus() {
    SetLoadingStep(5);
    char szArchive[160];
    std::snprintf(szArchive, sizeof(szArchive), "%s\\main.cvf", m_szGameDir);
    g_FileManager.OpenFolderArchives(szArchive);
    g_ObjManager.LoadTitleTextures();
    g_ChrDataLoader.LoadCharacterResources(m_szGameDir);
    g_Map.ResetLight(2);
    SetLoadingStep(5);
    // The stop is polled between groups of work, so a request made during a load takes effect once
    // that group is done.
    if (IsLoadingStopped())
        return;

    WriteLoadingLog("PreCameraSet");
    g_Camera.InitView(m_pDevice.get(), 262, 280);
    g_Camera.SetView(0.4f, -1.1f, 1300.0f);
    g_Camera.UpdateView();
    SetLoadingStep(6);

    // The input devices are made here on the loader thread, which is why MsgProc does not acquire
    // them while the mode is kModeStartup.
    g_Input.Create();
    WriteLoadingLog("Sound Loading1");
    // No map is entered yet, so the second argument is -1; LoadWorldMap passes its map number
    // there.
    g_SoundSystem.PlayMusic(0, -1);
    WriteLoadingLog("Sound Loading2");
    g_ChatManager.CreateFonts(m_szGameDir);
    SetLoadingStep(7);
    if (IsLoadingStopped())
        return;

    WriteLoadingLog("Menu Loading1");
    g_DebugConsole.Log("\n Menu Loading Start");
    uint32_t dwStart = plat::TickCount();
    g_InterfaceManager.LayoutEditBoxes(m_pDevice.get());
    g_InterfaceManager.Init(m_szGameDir);
    SetLoadingStep(8);
    g_DebugConsole.Log("\n Menu Loading Time1 (%d)", Elapsed(dwStart));

    WriteLoadingLog("Menu Loading2");
    dwStart = plat::TickCount();
    g_InterfaceManager.CreateInterface(m_szGameDir);
    SetLoadingStep(9);
    g_DebugConsole.Log("\n Menu Loading Time2 (%d)", Elapsed(dwStart));

    DeleteGuildFolder(plat::GameFolder());
}

// Second half of the start-up loading. It ends by starting the login, releasing two logos and
// posting kMsgStartupLoaded; a stop request or a refused world lock skips whatever is left, the
// message included.
void CClientApp::LoadResources() {
    uint32_t dwStart = plat::TickCount();
    WriteLoadingLog("Create Texture Table");
    g_Pc.LoadCharacterTextures();
    SetLoadingStep(10);
    g_DebugConsole.Log("\n Textrue Load (%d)", Elapsed(dwStart));

    dwStart = plat::TickCount();
    WriteLoadingLog("Init Device");
    g_Map.InitDeviceObjects(m_pDevice.get());
    g_SkyDome.Init();
    g_ChatManager.LoadTextures();
    SetLoadingStep(11);
    g_DebugConsole.Log("\n Init Device (%d)", Elapsed(dwStart));
    if (IsLoadingStopped())
        return;

    dwStart = plat::TickCount();
    WriteLoadingLog("Create Particle");
    g_EffectManager.LoadAll(m_szGameDir); // the result only ends the effect steps
    g_DebugConsole.Log("\n 이펙트 생성 (%d)", Elapsed(dwStart));
    dwStart = plat::TickCount();
    g_EffectManager.LoadResources(m_szGameDir);
    SetLoadingStep(12);
    g_DebugConsole.Log("\n 이펙트 오브젝트 생성 (%d)", Elapsed(dwStart));

    dwStart = plat::TickCount();
    WriteLoadingLog("Create NpcTalk");
    g_Guide.LoadImages();
    SetLoadingStep(13);
    g_ControlHelp.Load();
    SetLoadingStep(14);
    g_NpcTalk.CreateResources(m_pDevice.get());
    g_NpcTalk.LoadTalkData();
    SetLoadingStep(15);
    WriteLoadingLog("Create MiniMap");
    m_MiniMap.Create();
    SetLoadingStep(16);
    g_DebugConsole.Log("\n NpcTalk, MiniMap Create (%d)", Elapsed(dwStart));
    if (IsLoadingStopped())
        return;

    dwStart = plat::TickCount();
    WriteLoadingLog("Grass Loading");
    g_Environment.Load();
    SetLoadingStep(19);
    g_GrassTextures.Load();
    g_WaterTextures.Create(m_pDevice.get());
    g_DebugConsole.Log("\n 맵텍스쳐 (%d)", Elapsed(dwStart));
    dwStart = plat::TickCount();
    g_SoundSystem.Init();
    SetLoadingStep(20);
    g_DebugConsole.Log("\n Sound Loading Time (%d)", Elapsed(dwStart));

    if (m_nMusicMuted) {
        // The settings fields are plain integers, so atomic_ref is used to write them from this
        // thread in one piece. The volume is stored before ApplyMusicVolume is called.
        std::atomic_ref<int32_t>(m_Settings.nMusicVolume).store(-10000);
        g_SoundSystem.ApplyMusicVolume();
        std::atomic_ref<int16_t>(m_Settings.sMusicLevel).store(0);
        g_SoundSystem.StopAllSounds();
    }

    // A missing sheet does not stop the start: the device cursor takes over.
    const bool bSheetMissing = !LoadSoftwareCursorSheet();
    // These defaults must come before StartLogin, which replaces the path with 255 for an
    // automatic login.
    g_Camera.m_byAutoPathId = 202;
    g_Camera.m_nAutoTime = static_cast<int>(plat::TickCount());
    if (IsLoadingStopped())
        return;

    StartLogin();

    {
        // LockWorldForLoader can come back without the lock. The world must not be touched then,
        // so each use in these stages tests owns_lock and gives up.
        std::unique_lock world = LockWorldForLoader(*this);
        if (!world.owns_lock())
            return;
        for (int i : {0, 2}) {
            // The pointer is cleared before the texture goes, and both happen under the world
            // lock, so the loading screen cannot pick up a logo that is already unloaded.
            m_pLogoTextures[i] = nullptr;
            g_LogoTextures[i].Unload();
        }
    }
    // The cursor and the window belong to the main thread.
    plat::PostMessage(kMsgStartupLoaded, bSheetMissing ? 1 : 0, 0);
}

// An automatic login needs a user id, a password and m_bAutoLogin equal to exactly 1.
// TakeUpdaterAccount is one place that fills the id and password.
bool CClientApp::IsAutoLoginReady() const {
    return g_LoginInfo.szUserId[0] != '\0' && g_LoginInfo.szPassword[0] != '\0' && m_bAutoLogin == 1;
}

// Prepares the network, then either connects at once with the stored account or leaves the session
// in the login state. It runs near the end of LoadResources, when the interface has been built.
void CClientApp::StartLogin() {
    CClientSession::InitMessageSizes();
    g_Session.InitNetwork(this);
    if (IsAutoLoginReady()) {
        g_Camera.m_byAutoPathId = 255;
        // The state is set before the connect, because OnConnectionClosed chooses its message by
        // it and a failed attempt may report back quickly.
        g_Session.m_nConnectState = CClientSession::kStateAutoLogin;
        g_Session.ConnectLoginServer();
    } else {
        // The login window waits for the player.
        g_Session.m_nConnectState = CClientSession::kStateLogin;
    }
    // From here on MsgProc acquires the input devices and shows music notices directly, so both
    // the devices and the interface must exist by now.
    m_nGameMode = kModeLogin;
}

// Returns true only if the cursor texture was made. A missing file, an empty one, an absent device
// and a failed decode all end the same way: the local texture stays empty and the error is logged.
bool CClientApp::LoadSoftwareCursorSheet() {
    std::unique_ptr<plat::GfxTexture> texture;
    if (CPackFile* pFile = g_FileManager.OpenDataFile(kCursorSheet)) {
        if (pFile->m_pData != nullptr && pFile->m_nSize > 0 && m_pDevice) {
            plat::GfxImageLoad load;
            load.mipLevels = 1;
            load.pool = plat::GfxPool::Managed;
            load.filter = plat::kImageFilterLinear;
            load.mipFilter = plat::kImageFilterLinear;
            // Opaque black is the colour key, so pixels of exactly that colour become transparent.
            load.colourKey = 0xFF000000u;
            m_pDevice->CreateTextureFromFileInMemory(pFile->m_pData, static_cast<size_t>(pFile->m_nSize),
                                                     load, texture);
        }
        // An opened file is closed whether or not a texture came of it, and not before the decoder
        // has read m_pData.
        g_FileManager.CloseDataFile(pFile);
    }
    // Set ahead of the test, so the rectangle is valid on failure too.
    m_rcSoftCursor = {0, 0, 300, 300};
    if (!texture) {
        ErrorLogLocation(__FILE__, __LINE__);
        ErrorLogPrintf("%s: missing or damaged; the device cursor is used", kCursorSheet);
        return false;
    }
    // Ownership passes to the member; on the failure path above, whatever it held before stays.
    m_pSoftCursorTex = std::move(texture);
    return true;
}

// Loads the interface resources and the object set under two separate holds of the world lock. The
// inner blocks free the lock before the log and step calls, which gives the main thread a turn in
// between. If either lock is refused, step 8 is not reached.
void CClientApp::LoadWorldObjects() {
    WriteLoadingLog("Menu 3");
    SetLoadingStep(1);
    {
        std::unique_lock world = LockWorldForLoader(*this);
        if (!world.owns_lock())
            return;
        g_InterfaceManager.LoadInterfaceResources();
    }
    WriteLoadingLog("Create Obj");
    SetLoadingStep(5);
    {
        std::unique_lock world = LockWorldForLoader(*this);
        if (!world.owns_lock())
            return;
        g_ObjManager.LoadSelectionAndInfo();
    }
    WriteLoadingLog("Obj Created");
    SetLoadingStep(8);
}

// Brings the requested map into play: frees the old one, loads and swaps in the new one, clears
// what was left in the world, then places the player and the camera. Each return on the way skips
// FinishMapLoad.
void CClientApp::LoadWorldMap() {
    SetLoadingStep(19);
    std::unique_lock world = LockWorldForLoader(*this);
    if (!world.owns_lock())
        return;
    g_NpcTalk.EndService();
    // The request is copied under the lock and the local is used from here on, so a change of
    // m_nRequestedMap during the load cannot mix two maps. With 39 both requested and loaded,
    // bNewMap is false and nothing is read again.
    const int nMap = g_Map.m_nRequestedMap;
    const bool bNewMap = nMap != g_Map.m_nLoadedMap;
    world.unlock();
    WriteLoadingLog("Create Map");

    // Each hold of the world lock is short: the map file is read and its
    // pictures decoded inside LoadMap without it, the object set is read
    // beside the main thread and swapped in under the lock.
    MapResourceStaging objects;
    if (bNewMap) {
        world = LockWorldForLoader(*this);
        if (!world.owns_lock())
            return;
        g_Map.FreeMap();
        g_Map.ClearObjects();
        g_Map.ClearMapEffects();
        g_Map.StopAmbientParticles();
        world.unlock();
        g_Map.LoadMap(nMap);
        g_ObjManager.StageMapResources(nMap, objects);
        // The staged objects are applied under a new hold of the lock; if it is refused, they are
        // dropped with the local.
        world = LockWorldForLoader(*this);
        if (!world.owns_lock())
            return;
        // A map that never loaded has no size: the cell numbering stays.
        if (g_Map.m_nMapSize > 0)
            g_Pc.m_nMapWidth = 2 * g_Map.m_nMapSize;
        g_ObjManager.ApplyMapResources(objects);
        // The own flag is released on each change of map and built again only for map 39.
        CGuildFlag::ReleaseOwnFlag();
        if (nMap == 39)
            CGuildFlag::BuildOwnFlag();
    } else {
        world = LockWorldForLoader(*this);
        if (!world.owns_lock())
            return;
        g_Map.ClearOccupancyKeepBlocked();
    }
    // Both branches arrive here holding the lock; it is given up before the NPC records, which
    // take it for themselves.
    world.unlock();
    // The NPC resources the map lists: one short hold of the lock per record.
    if (bNewMap && objects.pFile)
        g_Player_Manager.LoadMapNpcData(*objects.pFile);
    objects = MapResourceStaging{}; // the previous object set, released without the lock
    if (IsLoadingStopped())
        return;

    WriteLoadingLog("Map Created");
    world = LockWorldForLoader(*this);
    if (!world.owns_lock())
        return;
    // Players, NPCs, dropped items and effects are cleared before the player's character is
    // placed, all in one hold, so the main thread does not see a half-cleared world.
    g_Pc.ResetPcTable();
    g_Pc.ResetPcCharacters();
    g_Map.DeleteAllNpcs();
    g_Map.ClearNpcTable();
    g_Map.ResetDroppedItems();
    g_ParticleManager.RemoveAllParticleSys();
    g_BillboardManager.RemoveAllBillboards();
    g_Pc.PlaceMyCharacterOnMap(g_Pc.m_WarpEntry);
    // The cell can be read only after the character was placed. The copies serve the camera here
    // and the visible area below, after the lock has been released in between.
    const int nCellX = g_Pc.GetMyCellX(1), nCellY = g_Pc.GetMyCellY(1);
    g_Camera.SetDefaultView();
    g_Camera.InitView(m_pDevice.get(), nCellX, nCellY);
    g_Camera.UpdateView();
    world.unlock();

    WriteLoadingLog("Update Terrain");
    world = LockWorldForLoader(*this);
    if (!world.owns_lock())
        return;
    g_Map.UpdateVisibleArea(nCellX, nCellY);
    world.unlock();

    WriteLoadingLog("Setup Map");
    world = LockWorldForLoader(*this);
    if (!world.owns_lock())
        return;
    g_Map.ClearSetupValues();
    world.unlock();
    WriteLoadingLog("Setup Sound");
    g_SoundSystem.StopAllSounds();
    // The old sounds are stopped first, then the music is started with this map's number.
    g_SoundSystem.PlayMusic(0, nMap);

    WriteLoadingLog("Loading Complete");
    world = LockWorldForLoader(*this);
    if (!world.owns_lock())
        return;
    // The flag is cleared along with the request, so a later map load does not send it again
    // unless the flag is set anew.
    if (m_bQuestListPending) {
        SendCP_Quest(4, 0, 0);
        m_bQuestListPending = 0;
    }
    world.unlock();
    // Reached only if each lock was granted and no stop was seen; it is called without the world
    // lock.
    FinishMapLoad(*this);
}
