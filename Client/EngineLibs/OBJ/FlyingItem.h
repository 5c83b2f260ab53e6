#pragma once

#include "platform/MathTypes.h"

#include <cstdint>

// One thrown or shot item on its way from a start point to a target
// character. Player_Manager keeps 32 of them.
class CFlyingItem {
public:
    static constexpr uint8_t kFree = 255;
    static constexpr uint8_t kFlying = 0;
    static constexpr uint8_t kHeld = 1; // follows a bone of the target

    CFlyingItem() { Reset(); }

    // Frees the slot: no target, both times the frame time, points zero,
    // orientation identity, item model 0.
    void Reset();
    // Starts a flight toward the target (kind 1 a player character, else an
    // NPC slot) that shows from the frame time plus nDelay on and arrives
    // 25 to 200 ms later at the target's position plus vOffset.
    void Launch(uint8_t bTargetKind, int nTarget, uint8_t byBone, const plat::Vec3& vStart,
                const plat::Vec3& vOffset, int nDelay);
    // The target's world position; false when it is not present.
    bool GetTargetPosition(plat::Vec3& vOut) const;
    // The target's heading; a missing target frees the slot and gives -1.0.
    float GetTargetYaw();
    // The code of the target's current action; 0 without target.
    int GetTargetAction() const;
    // Moves the slot for the frame time and, with bDraw, draws the item with
    // the buffers and texture the caller set (nVertices and nFaces of its
    // mesh). Nothing for a free slot or before its start time.
    void Update(bool bDraw, uint32_t nVertices, uint32_t nFaces);
    bool IsFree() const { return m_byState == kFree; }

    uint8_t m_byState;
    uint8_t m_byBone;
    float m_fYaw;
    uint32_t m_dwEndTime;
    uint32_t m_dwStartTime;
    uint8_t m_bTargetKind;
    int32_t m_nTarget;
    plat::Vec3 m_vOffset;
    plat::Vec3 m_vStart;
    plat::Matrix4 m_matOrient;
    int32_t m_nItemModel;
    plat::Vec3 m_vPosition; // where the last update put it

    // The milliseconds a flight from vStart takes (25 to 200).
    static int FlightTime(const plat::Vec3& vStart, const plat::Vec3& vOffset);
};
