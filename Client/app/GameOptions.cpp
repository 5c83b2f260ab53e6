/*
 * Moves the player's options between the settings record, an editable copy, the window's buttons
 * and the settings file. CopyFromSettings fills the copy, UpdateButtons shows it, and Apply
 * compares it with the record, stores the differences and calls Save. Save writes from the record
 * and not from the copy, so an edit reaches the file only through Apply. Effects on the interface,
 * sound, cursors and shadows go through Host, which a caller may replace.
 */
#include "app/GameOptions.h"

#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/GameSettings.h"
#include "platform/Log.h"
#include "platform/Profile.h"
#include "sound/SoundSystem.h"
#include "ui/InterfaceManager.h"
#include "world/Map.h"

#include <atomic>
#include <cstdio>
#include <string>

namespace {

// System message: the new screen size or window mode takes effect at the next start.
constexpr int kMsgNextStart = 330;

// Radio controls of the options window.
constexpr int kScreenFirst = 47; // 47..53 show the screen size
constexpr int kScreenLast = 53;
constexpr int kFullScreen = 10; // 10 full screen, 11 window
constexpr int kEffectLevelFirst = 12;
constexpr int kMusicLevelFirst = 22;
constexpr int kSysMouseFirst = 32; // 32 the game's cursor, 33 the device cursor
constexpr int kShadowFirst = 34;
constexpr int kEffectFirst = 38; // 38 effects off, 39 on
constexpr int kGameTypeFirst = 40;

// The game's own objects.
class GameHost : public CGameOptions::Host {
public:
    explicit GameHost(CClientApp& app) : m_App(app) {}
    void ShowSystemMessage(int nMessage) override { g_InterfaceManager.ShowSystemMessage(nMessage); }
    // The argument is dropped; Apply has stored the same volume in the settings before it calls.
    void ApplyMusicVolume(int32_t) override { g_SoundSystem.ApplyMusicVolume(); }
    void PlayMapMusic() override { g_SoundSystem.PlayMusic(0, g_Map.m_nLoadedMap); }
    void RecreateCursors(uint8_t) override { m_App.RecreateCursors(); }
    void CreateShadowTargets() override { g_Player_Manager.CreateShadowTargets(); }
    void SetButton(int nControl, bool bOn) override {
        g_InterfaceManager.SetControlState(CGameOptions::kWindow, nControl, bOn);
    }

private:
    CClientApp& m_App;
};

} // namespace

// A host passed in stays the caller's and must outlive this object. Only the default one is owned,
// through m_pOwnHost; m_pHost points at whichever is in use.
CGameOptions::CGameOptions(CClientApp& app, Host* pHost) : m_App(app) {
    if (pHost == nullptr) {
        m_pOwnHost = std::make_unique<GameHost>(app);
        pHost = m_pOwnHost.get();
    }
    m_pHost = pHost;
}

CGameOptions::~CGameOptions() = default;

void CGameOptions::CopyFromSettings() {
    const CGameSettings& s = m_App.m_Settings;
    m_byScreen = s.byScreen;
    m_nWindowMode = s.nWindowMode;
    // Keeps the low byte only: a level of 258 in the settings becomes 2. Apply narrows the same
    // way before it compares, so an untouched option counts as unchanged.
    m_byMusicLevel = static_cast<uint8_t>(s.sMusicLevel);
    m_byEffectLevel = static_cast<uint8_t>(s.sEffectLevel);
    // Apply never writes the two volumes back from here; it derives new ones from the levels.
    m_nMusicVolume = s.nMusicVolume;
    m_nEffectVolume = s.nEffectVolume;
    m_bySysMouse = s.bySysMouse;
    m_byShadow = static_cast<uint8_t>(s.sShadow);
    m_byEffect = s.byEffect;
    m_byGameType = s.byGameType;
    m_byReserved = static_cast<uint8_t>(s.sReserved);
    m_byDebug = s.byDebug;
    m_byAppliedGameType = static_cast<uint8_t>(s.sAppliedGameType);
    m_bChanged = 0;
}

// Changes the copy alone. Nothing takes effect or is saved before Apply.
void CGameOptions::SetDefaults() {
    m_byScreen = 2;
    m_byMusicLevel = 2;
    m_byEffectLevel = 2;
    m_bySysMouse = 1;
    m_byShadow = 1;
    m_byEffect = 1;
    m_byGameType = 0;
    m_bChanged = 0;
}

void CGameOptions::Apply() {
    CGameSettings& s = m_App.m_Settings;
    Host& host = *m_pHost;
    // The levels and the shadow are wider in the settings than here: they
    // are compared as this object holds them, so an odd value read from the
    // file stays as it was unless the player picks another.
    if (m_byScreen != s.byScreen) {
        s.byScreen = m_byScreen;
        host.ShowSystemMessage(kMsgNextStart);
    }
    if (m_nWindowMode != s.nWindowMode) {
        s.nWindowMode = m_nWindowMode;
        host.ShowSystemMessage(kMsgNextStart);
    }
    if (m_byMusicLevel != static_cast<uint8_t>(s.sMusicLevel)) {
        // The music reads both from the loader threads.
        std::atomic_ref<int16_t>(s.sMusicLevel).store(m_byMusicLevel);
        // Worked out in a local so that the loader threads see only the finished value. If the
        // level has no volume, the old one stays and the host is not called.
        int32_t nVolume = s.nMusicVolume;
        if (LevelToVolume(s.sMusicLevel, nVolume)) {
            std::atomic_ref<int32_t>(s.nMusicVolume).store(nVolume);
            host.ApplyMusicVolume(nVolume);
        }
        // Choosing another level also ends the mute. The new volume is stored by then, before the
        // map's music starts again.
        if (m_App.m_nMusicMuted != 0) {
            host.PlayMapMusic();
            m_App.m_nMusicMuted = 0;
        }
    }
    if (m_byEffectLevel != static_cast<uint8_t>(s.sEffectLevel)) {
        s.sEffectLevel = m_byEffectLevel;
        LevelToVolume(s.sEffectLevel, s.nEffectVolume);
    }
    if (m_bySysMouse != s.bySysMouse) {
        s.bySysMouse = m_bySysMouse;
        // Called after the store, so a host that reads the settings instead of the argument finds
        // the new value.
        host.RecreateCursors(s.bySysMouse);
    }
    if (m_byShadow != static_cast<uint8_t>(s.sShadow)) {
        s.sShadow = m_byShadow;
        // Only shadow value 2 asks for the render targets; a change to another value just stores
        // it.
        if (s.sShadow == 2)
            host.CreateShadowTargets();
    }
    if (m_byEffect != s.byEffect)
        s.byEffect = m_byEffect;
    if (m_byGameType != s.byGameType) {
        s.byGameType = m_byGameType;
        s.sAppliedGameType = m_byGameType;
    }
    // Runs even if nothing differed, so each Apply rewrites all eight keys.
    Save();
}

bool CGameOptions::Save() {
    const CGameSettings& s = m_App.m_Settings;
    const std::string path = SettingsFilePath(m_App.m_szGameDir);
    const struct {
        const char* key;
        int value;
    } values[] = {{"screen", s.byScreen},          {"windowmode", s.nWindowMode}, {"BGMSound", s.sMusicLevel},
                  {"EffectSound", s.sEffectLevel}, {"sysmouse", s.bySysMouse},    {"shadow", s.sShadow},
                  {"effect", s.byEffect},          {"GameType", s.byGameType}};
    bool ok = true;
    for (const auto& v : values) {
        // Room for the longest int, "-2147483648", which takes 12 bytes with its end.
        char text[16];
        std::snprintf(text, sizeof(text), "%d", v.value);
        // The write stands left of the && so that it still runs after an earlier failure; the
        // other way round, one failed key would skip all the later ones.
        ok = plat::WriteProfileString(path, "Ruvo", v.key, text) && ok;
    }
    if (!ok)
        plat::LogLine("Verholt.ini: the settings could not be written");
    m_bChanged = 0;
    return ok;
}

void CGameOptions::UpdateButtons() {
    Host& host = *m_pHost;
    // All seven are cleared first because only one is lit below.
    for (int c = kScreenFirst; c <= kScreenLast; ++c)
        host.SetButton(c, false);
    const int screen = m_byScreen;
    // Several sizes share a button: 0, 1 and anything above 8 light 47, sizes 2 and 3 light 48,
    // and 4..8 light 49..53 (4 + 45 = 49).
    host.SetButton(screen <= 1 || screen > 8 ? kScreenFirst
                   : screen <= 3             ? kScreenFirst + 1
                                             : screen + 45,
                   true);
    host.SetButton(kFullScreen, m_nWindowMode == 0);
    host.SetButton(kFullScreen + 1, m_nWindowMode != 0);
    // A level above 4 matches no button and leaves its whole row dark.
    for (int i = 0; i < 5; ++i) {
        host.SetButton(kMusicLevelFirst + i, m_byMusicLevel == i);
        host.SetButton(kEffectLevelFirst + i, m_byEffectLevel == i);
    }
    for (int i = 0; i < 2; ++i) {
        host.SetButton(kSysMouseFirst + i, m_bySysMouse == i);
        host.SetButton(kEffectFirst + i, m_byEffect == i);
        host.SetButton(kGameTypeFirst + i, m_byGameType == i);
    }
    for (int i = 0; i < 3; ++i)
        host.SetButton(kShadowFirst + i, m_byShadow == i);
}
