#pragma once

#include "world/MapFile.h"

#include <vector>

// The plant decoration areas of the loaded map with their camera distances.
class CDecorationList {
public:
    void Clear() {
        m_Areas.clear();
        m_Distances.clear();
    }
    std::vector<MapDecorationArea> m_Areas;
    std::vector<float> m_Distances;
};
