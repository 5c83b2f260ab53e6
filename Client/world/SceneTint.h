#pragma once

#include <cstdint>

// The mood of the outdoor scene: a mood number chosen with the map's sky,
// its fog colour and the light colour the terrain is tinted with, and a
// timed black-out of the terrain (mood 200). Indoor maps and a few map
// numbers are never tinted.
class CSceneTint {
public:
    static constexpr int kTimedMood = 200;
    // GetClearColour when the scene chooses no dark colour: white.
    static constexpr uint32_t kNoOverride = 0xFFFFFFFFu;

    CSceneTint();

    // Stores the mood; moods 1, 3 and 5 also set the fog and the terrain
    // tint colour (1 switches the colour off).
    void SetMood(int nMood);
    // Fog and terrain tint of a mood (0..5, or 200 for nDurationMs) at the
    // own cell; nothing on untinted maps. The stored mood stays.
    void Apply(int nMood, int nDurationMs);
    // Per frame: a timed tint that has run out gives way to the stored mood.
    void Update();
    bool IsDimMood() const;
    // Decorations and map objects take the tint (in the world).
    bool TintsObjects() const;
    // The colour the back buffer is cleared to (0xAARRGGBB): black indoors,
    // on untinted maps and in the dark moods, else kNoOverride (white).
    uint32_t GetClearColour() const;
    // The fog colour of the outdoor world (0xAARRGGBB).
    uint32_t GetFogColour() const { return m_dwFogColour; }
    // The server's weather message: the tint stays as it is; sub-type 2
    // with value 0 or 1 starts the scene particle sequence.
    void HandleMessage(int nKind, int nValue);
    // Indoor maps and the fixed list of map numbers.
    static bool IsUntintedMap();
    // The weather sound on outdoor maps (not map type 1): value 2048 plays
    // sound 20, value 0 stops every sound; other values do nothing. Nothing
    // in the game calls it.
    static void SwitchWeatherSound(int nValue);
    // Two more that nothing calls: one does nothing, one gives its argument.
    void Idle() const {}
    int PassThrough(int nValue) const { return nValue; }
    static constexpr int kWeatherSound = 20;
    static constexpr int kWeatherSoundValue = 2048;

    uint8_t m_bTimed = 0;                 // a mood-200 tint runs
    int m_nEndTime = 0;                   // when it ends, ms
    int m_nMood = 1;                      // 0..5
    uint32_t m_dwFogColour = 0xFFD5E4C6u; // the map's fog colour
    // Set at construction, read by nothing.
    int m_nSpare1 = -1;
    int m_nSpare2 = -1;
    int m_nSpare3 = 0;
};

extern CSceneTint g_SceneTint;
