#pragma once

#include <cstdint>
#include <memory>

class CClientApp;
extern CClientApp g_App;

// The options window's editable copy of the application's settings: the
// window's buttons change it, Apply stores what differs into the settings
// and Save writes them to "Verholt.ini".
class CGameOptions {
public:
    // The options window's number.
    static constexpr int kWindow = 40;

    // What Apply and UpdateButtons change outside the settings record.
    class Host {
    public:
        virtual ~Host() = default;
        virtual void ShowSystemMessage(int nMessage) = 0;
        virtual void ApplyMusicVolume(int32_t nVolume) = 0;
        // Starts the music of the current map.
        virtual void PlayMapMusic() = 0;
        // Makes the cursor pictures again for the sysmouse value and shows
        // or hides the device cursor.
        virtual void RecreateCursors(uint8_t bySysMouse) = 0;
        // Shadow render targets for every character that has none.
        virtual void CreateShadowTargets() = 0;
        // The radio state of a control of the options window.
        virtual void SetButton(int nControl, bool bOn) = 0;
    };

    // Works on the settings of app; pHost null: the game's own objects.
    explicit CGameOptions(CClientApp& app = g_App, Host* pHost = nullptr);
    virtual ~CGameOptions();
    CGameOptions(const CGameOptions&) = delete;
    CGameOptions& operator=(const CGameOptions&) = delete;

    // Copies the settings into the object and clears the changed flag.
    void CopyFromSettings();
    void Reset() { CopyFromSettings(); }
    // Screen 2, both levels 2, sysmouse, shadow and effect 1, game type 0;
    // the window mode stays.
    void SetDefaults();
    // Stores every field that differs from the settings, with its effects,
    // then saves.
    void Apply();
    // Writes the settings (section "Ruvo") and clears the changed flag;
    // false when the file could not be written.
    bool Save();
    // The radio states of the options window's controls.
    void UpdateButtons();

    uint8_t m_byScreen = 0;
    int32_t m_nWindowMode = 0;
    uint8_t m_byMusicLevel = 2;
    uint8_t m_byEffectLevel = 2;
    int32_t m_nMusicVolume = 0;
    int32_t m_nEffectVolume = 0;
    uint8_t m_bySysMouse = 1;
    uint8_t m_byShadow = 1;
    uint8_t m_byEffect = 1;
    uint8_t m_byGameType = 0;
    uint8_t m_byReserved = 0;
    uint8_t m_byDebug = 0;
    uint8_t m_byAppliedGameType = 0;
    uint8_t m_bChanged = 0;

private:
    CClientApp& m_App;
    std::unique_ptr<Host> m_pOwnHost;
    Host* m_pHost;
};
