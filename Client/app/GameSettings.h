#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct CServerSettings;

// The user's settings as the client keeps them in memory; read from
// section "Ruvo" of "Verholt.ini" in the game folder.
struct CGameSettings {
    uint8_t byScreen = 2;     // screen-size index 0..8 (others: 800 x 600)
    int32_t nWindowMode = 0;  // 0 full screen, 1 window
    int16_t sMusicLevel = 2;  // 0..4
    int16_t sEffectLevel = 2; // 0..4
    int32_t nMusicVolume = 0; // hundredths of a decibel, 0 full
    int32_t nEffectVolume = 0;
    uint8_t bySysMouse = 1; // 1 the device cursor, 0 the game draws the cursor
    int16_t sShadow = 1;    // shadow quality 0..2
    uint8_t byEffect = 1;   // effects shown
    uint8_t byGameType = 0;
    int16_t sReserved = 0;
    uint8_t byDebug = 0; // debug console and version override; nothing sets it
    int16_t sAppliedGameType = 0;
};
static_assert(sizeof(CGameSettings) == 32);
static_assert(offsetof(CGameSettings, nWindowMode) == 4 && offsetof(CGameSettings, nMusicVolume) == 12 &&
              offsetof(CGameSettings, bySysMouse) == 20 && offsetof(CGameSettings, byDebug) == 28 &&
              offsetof(CGameSettings, sAppliedGameType) == 30);

// The settings file of a game folder: "<folder>\Verholt.ini".
std::string SettingsFilePath(const char* pszGameDir);

// The volume of a sound level: 0 -10000, 1 -1500, 2 -1000, 3 -500, 4 0.
// Any other level leaves nVolume as it was and answers false.
bool LevelToVolume(int nLevel, int32_t& nVolume);

// A value of the settings file as the game reads it: the text (its first
// 127 bytes) converted like atoi, out-of-range numbers clamped.
int SettingsValueToInt(const std::string& text);

// Reads section "Ruvo" into the record (every key; its default when
// missing). nMusicMuted is 1 when "BGMSound" was 0 (the level is then 1);
// nLanguage is "Language".
void ReadGameSettings(const std::string& path, CGameSettings& settings, int& nMusicMuted, int& nLanguage);

// Reads section "Server" into the record: every value starts from its
// default; a value that is not valid keeps the default and names its key
// (never the value) in the log.
void ReadServerSettings(const std::string& path, CServerSettings& settings);
