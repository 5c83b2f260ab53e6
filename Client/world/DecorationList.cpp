/*
 * Keeps the plant areas of a map in parallel vectors: area, distance, visible flag and plants
 * share one index, so whatever adds or removes an area must change them all. SetAreas starts a new
 * list, ScatterPlants or AddPlant then fill the areas, and DrawPlants draws one of them. AddArea
 * picks the current area that RemoveCurrentArea later takes out.
 */
#include "world/DecorationList.h"

#include "platform/Random.h"
#include "world/Environment.h"

void CDecorationList::Clear() {
    m_Areas.clear();
    m_Distances.clear();
    m_Visible.clear();
    m_Plants.clear();
    m_nCurrent = -1;
}

// The argument must not be this list's own m_Areas, which Clear empties before the copy.
void CDecorationList::SetAreas(const std::vector<MapDecorationArea>& areas) {
    Clear();
    m_Areas = areas;
    m_Distances.assign(areas.size(), 0.0f);
    m_Visible.assign(areas.size(), 0);
    m_Plants.resize(areas.size());
}

// Adds to the plants already there. The same seed and area give the same layout as long as the
// order of the random calls is kept.
void CDecorationList::ScatterPlants(int nKind, int nArea, uint32_t dwSeed, float fHeight) {
    if (nArea < 0 || nArea >= GetCount() || static_cast<size_t>(nArea) >= m_Plants.size())
        return;
    PlantDefinition* pDefinition = g_Environment.Get(nKind);
    if (pDefinition == nullptr)
        return;
    const MapDecorationArea& area = m_Areas[static_cast<size_t>(nArea)];
    const int nSide = area.side;
    const float fDensity = static_cast<float>(area.density) * 0.6f;
    plat::CrtSrand(dwSeed);
    for (int r = 0; r < nSide; r += kScatterStep)
        for (int c = 0; c < nSide; c += kScatterStep) {
            // A density of 4 gives 2.4, so rolls 0, 1 and 2 plant something: 3 in 10 grid points.
            // Density 0 plants nothing, 16 and above fills each point.
            if (!(fDensity > static_cast<float>(plat::CrtRand() % 10)))
                continue;
            DecorationRecord plant;
            plant.pDefinition = pDefinition;
            plant.nKind = static_cast<int16_t>(nKind);
            plant.byVisible = 1;
            // With cellX 10, side 40, c 0 and a roll of 3: 3 + 80 + 0 - 20 = 63.
            const int nX = plat::CrtRand() % 10 + 8 * area.cellX + c - nSide / 2;
            const int nZ = plat::CrtRand() % 10 + 8 * area.cellZ + r - nSide / 2;
            plant.matWorld.m[3][0] = static_cast<float>(nX);
            plant.matWorld.m[3][1] = fHeight;
            plant.matWorld.m[3][2] = static_cast<float>(nZ);
            AddPlant(nArea, plant);
        }
}

void CDecorationList::AddPlant(int nArea, const DecorationRecord& plant) {
    if (nArea < 0 || static_cast<size_t>(nArea) >= m_Plants.size())
        return;
    m_Plants[static_cast<size_t>(nArea)].push_back(plant);
}

void CDecorationList::DrawPlants(int nArea) {
    if (nArea < 0 || static_cast<size_t>(nArea) >= m_Plants.size())
        return;
    for (const DecorationRecord& plant : m_Plants[static_cast<size_t>(nArea)])
        if (plant.pDefinition != nullptr)
            plant.pDefinition->Draw(plant);
}

// The pointer goes into the area's vector, so adding plants or changing the areas can invalidate
// it.
DecorationRecord* CDecorationList::FindLastPlant(int nArea) {
    if (nArea < 0 || static_cast<size_t>(nArea) >= m_Plants.size() ||
        m_Plants[static_cast<size_t>(nArea)].empty())
        return nullptr;
    return &m_Plants[static_cast<size_t>(nArea)].back();
}

int CDecorationList::AddArea(int16_t nCellX, int16_t nCellZ, uint8_t byKind, uint8_t bySide,
                             uint8_t byDensity, uint8_t byActive) {
    // A full table leaves the current area as it was.
    if (GetCount() >= kMapMaxDecorations)
        return -1;
    MapDecorationArea area{};
    area.cellX = nCellX;
    area.cellZ = nCellZ;
    area.plantKind = byKind;
    area.side = bySide;
    area.density = byDensity;
    area.active = byActive;
    m_Areas.push_back(area);
    m_Distances.push_back(0.0f);
    m_Visible.push_back(0);
    m_Plants.emplace_back();
    m_nCurrent = static_cast<int16_t>(m_Areas.size() - 1);
    return m_nCurrent;
}

bool CDecorationList::RemoveCurrentArea() {
    const int nArea = m_nCurrent;
    if (nArea < 0 || nArea >= GetCount())
        return false;
    // Areas behind the removed one drop by one index, so an index kept elsewhere must be looked up
    // anew.
    const auto at = [nArea](auto& v) { return v.begin() + nArea; };
    m_Areas.erase(at(m_Areas));
    m_Distances.erase(at(m_Distances));
    m_Visible.erase(at(m_Visible));
    m_Plants.erase(at(m_Plants));
    m_nCurrent = -1;
    return true;
}
