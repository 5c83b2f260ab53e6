#pragma once

#include "platform/MathTypes.h"

#include <cstdint>
#include <vector>

// One object definition of the map: the model of an object id and its
// placed instances.
// TODO: the object's model and culling; until then its id and instances.
struct MapObjectInstance {
    plat::Matrix4 matWorld = plat::Matrix4::Identity();
    uint8_t bVisible = 0;
};

class CMapObject {
public:
    void Clear() {
        m_nId = -1;
        m_Instances.clear();
    }
    int32_t m_nId = -1;
    std::vector<MapObjectInstance> m_Instances;
};

// A dropped item on the ground.
struct DroppedItem {
    int32_t nItemCode = 0;
    int32_t nUnique = 0;
    int32_t nState = 0;
};
