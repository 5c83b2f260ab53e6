/*
 * Picks the fog, terrain tint and clear colour that go with a mood number. SetMood stores the
 * mood, while Apply tints for a given mood without storing it. That split lets a timed tint end:
 * Update sees the end time pass and applies the stored mood again. The clear colour and the object
 * tint are worked out from the stored mood when asked for.
 */
#include "world/SceneTint.h"

#include "app/ClientApp.h"
#include "app/FrameTime.h"
#include "app/GameRules.h"
#include "effect/EffectManager.h"
#include "player/PcManager.h"
#include "sound/SoundSystem.h"
#include "world/Map.h"

namespace {

struct MoodRow {
    int nRed, nGreen, nBlue;
    uint32_t dwFog;
};

// The row number is the mood, so the order matters; mood 200 has its own row below.
constexpr MoodRow kMoods[6] = {
    {130, 160, 160, 0xFFD5E4C6u}, {200, 200, 200, 0xFFD5E4C6u}, {220, 220, 220, 0xFFD5E4C6u},
    {180, 150, 110, 0xFF0A1E08u}, {130, 130, 130, 0xFF0A1E08u}, {80, 80, 90, 0xFF000000u},
};
constexpr MoodRow kTimedRow = {30, 30, 30, 0xFF000000u};
constexpr int kUntintedMaps[] = {19, 21, 23, 27, 39, 40, 43};
constexpr uint32_t kBlack = 0xFF000000u;

void TintTerrain(const MoodRow& row) {
    g_Map.SetTerrainTint(g_Pc.GetMyCellX(0), g_Pc.GetMyCellY(0), row.nRed, row.nGreen, row.nBlue, 10000.0f,
                         -1.0f);
}

} // namespace

CSceneTint::CSceneTint() : m_nEndTime(static_cast<int>(LoadFrameTime())) {}

// The indoor rule looks at the loaded map, the fixed list at the requested one.
bool CSceneTint::IsUntintedMap() {
    if (g_GameRules.IsIndoorMap(g_Map.m_nLoadedMap))
        return true;
    for (int nMap : kUntintedMaps)
        if (g_Map.m_nRequestedMap == nMap)
            return true;
    return false;
}

void CSceneTint::SwitchWeatherSound(int nValue) {
    if (g_Map.m_nMapType == 1 || g_GameRules.IsIndoorMap(g_Map.m_nLoadedMap))
        return;
    if (nValue == kWeatherSoundValue)
        g_SoundSystem.PlaySound(kWeatherSound, 0.0f, 0.0f, 0.0f);
    else if (nValue == 0)
        g_SoundSystem.StopAllSounds();
}

void CSceneTint::SetMood(int nMood) {
    m_nMood = nMood;
    switch (nMood) {
    case 1:
        m_dwFogColour = 0xFFD5E4C6u;
        g_Map.SetTerrainTintColour(-1, -1, -1);
        break;
    case 3:
        // This fog is the tint colour itself, B4 96 6E being 180, 150, 110; Apply uses the table's
        // darker fog for mood 3.
        m_dwFogColour = 0xFFB4966Eu;
        g_Map.SetTerrainTintColour(180, 150, 110);
        break;
    case 5:
        m_dwFogColour = kBlack;
        g_Map.SetTerrainTintColour(80, 80, 90);
        break;
    // Other moods are stored but leave the fog and the tint colour as they were.
    default:
        break;
    }
}

void CSceneTint::Apply(int nMood, int nDurationMs) {
    if (IsUntintedMap())
        return;
    if (nMood >= 0 && nMood < 6) {
        m_dwFogColour = kMoods[nMood].dwFog;
        TintTerrain(kMoods[nMood]);
    } else if (nMood == kTimedMood) {
        m_dwFogColour = kTimedRow.dwFog;
        TintTerrain(kTimedRow);
        m_bTimed = 1;
        m_nEndTime = static_cast<int>(g_dwFrameTime) + nDurationMs;
    }
}

void CSceneTint::Update() {
    if (m_bTimed && static_cast<int>(g_dwFrameTime) - m_nEndTime >= 0) {
        // The flag is cleared first so that the stored mood is applied once, not every frame;
        // moods 0 to 5 ignore the duration.
        m_bTimed = 0;
        Apply(m_nMood, 0);
    }
}

bool CSceneTint::IsDimMood() const {
    return m_nMood == 0 || (m_nMood >= 3 && m_nMood <= 5);
}

bool CSceneTint::TintsObjects() const {
    return g_App.m_nGameMode == CClientApp::kModeWorld && m_nMood >= 0 && m_nMood <= 5 && m_nMood != 2;
}

uint32_t CSceneTint::GetClearColour() const {
    if (g_App.m_nGameMode != CClientApp::kModeWorld)
        return kNoOverride;
    // Mood 0 counts as dim in IsDimMood but does not turn the clear colour black.
    if (IsUntintedMap() || (m_nMood >= 3 && m_nMood <= 5))
        return kBlack;
    return kNoOverride;
}

void CSceneTint::HandleMessage(int nKind, int nValue) {
    // The tint stays as it is; sub-type 2 starts the scene particles.
    if (nKind == 2 && (nValue == 0 || nValue == 1))
        g_EffectManager.StartSceneSequence();
}
