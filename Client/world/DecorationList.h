#pragma once

#include "platform/MathTypes.h"
#include "world/MapFile.h"

#include <cstdint>
#include <vector>

class PlantDefinition;

// One plant: its definition (null: an empty record), where it stands, and
// whether the last frustum test passed.
struct DecorationRecord {
    PlantDefinition* pDefinition = nullptr;
    int32_t nUnused = 0;
    plat::Matrix4 matWorld = plat::Matrix4::Identity();
    uint8_t byVisible = 0;
    int16_t nKind = 0;

    // Empty again: no definition, flag 0 (the matrix stays).
    void Empty() {
        pDefinition = nullptr;
        nUnused = 0;
        byVisible = 0;
    }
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
    // The last plant of area nArea; null when it has none.
    DecorationRecord* FindLastPlant(int nArea);
    // Appends an area without plants and makes it the current one; its
    // index, -1 when the table is full.
    int AddArea(int16_t nCellX, int16_t nCellZ, uint8_t byKind, uint8_t bySide, uint8_t byDensity,
                uint8_t byActive);
    // Removes the current area with its plants (the later ones move down);
    // no current area afterwards. False when there is none.
    bool RemoveCurrentArea();
    int GetCount() const { return static_cast<int>(m_Areas.size()); }

    std::vector<MapDecorationArea> m_Areas;
    std::vector<float> m_Distances;
    std::vector<uint8_t> m_Visible;
    std::vector<std::vector<DecorationRecord>> m_Plants;
    int16_t m_nCurrent = -1;
};
