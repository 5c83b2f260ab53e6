#pragma once

#include "platform/MathTypes.h"
#include "world/MapFile.h"

#include <cstdint>
#include <vector>

class PlantDefinition;

// One scattered plant: its definition and where it stands.
struct DecorationRecord {
    PlantDefinition* pDefinition = nullptr;
    uint16_t wUnused = 0;
    plat::Matrix4 matWorld = plat::Matrix4::Identity();
    uint8_t byVisible = 1;
    int16_t nKind = 0;
};

// The plant decoration areas of the loaded map with their camera distances
// and the plants scattered over each.
class CDecorationList {
public:
    // Plants sit on a 10-unit grid over the area.
    static constexpr int kScatterStep = 10;

    // Frees the plants, the areas and the distances.
    void Clear();
    // Takes the map's areas; no plants, no area visible.
    void SetAreas(const std::vector<MapDecorationArea>& areas);
    // Scatters plants of kind nKind over area nArea with the current
    // thread's generator seeded by dwSeed; fHeight is the ground at the
    // area's cell. Nothing for an area out of range or a kind without a
    // plant definition.
    void ScatterPlants(int nKind, int nArea, uint32_t dwSeed, float fHeight);
    // Appends a plant to area nArea.
    void AddPlant(int nArea, const DecorationRecord& plant);
    // Draws the plants of area nArea.
    void DrawPlants(int nArea);
    int GetCount() const { return static_cast<int>(m_Areas.size()); }

    std::vector<MapDecorationArea> m_Areas;
    std::vector<float> m_Distances;
    std::vector<uint8_t> m_Visible;
    std::vector<std::vector<DecorationRecord>> m_Plants;
    int16_t m_nCurrent = -1;
};
