#pragma once

#include <cstddef>
#include <cstdint>

class CPackFile;

// One entry of an effect set's list, the same in memory and in the file.
#pragma pack(push, 1)
struct EffectSetEntry {
    int32_t nType;
    float fDelay;
    float vOffset[3];
};
#pragma pack(pop)
static_assert(sizeof(EffectSetEntry) == 20);
static_assert(offsetof(EffectSetEntry, vOffset) == 8);

// The 16-byte head of an ".eff" file.
#pragma pack(push, 1)
struct EffectSetFileHead {
    int32_t nAttr;
    int32_t nParticleCount;
    int32_t nBillboardCount;
    int32_t nObjectCount;
};
#pragma pack(pop)
static_assert(sizeof(EffectSetFileHead) == 16);

// An effect set: the particle systems, billboards and effect objects that
// start and end together.
class CEffectSet {
public:
    static constexpr int kMaxEntries = 10;

    CEffectSet() { Clear(); }
    // Empty: three counts 0.
    void Clear();
    // Reads "Effect\\%i.eff"; a missing file leaves the set empty (false).
    bool Load(int n);
    // The same from an open member. Counts that are negative or more than
    // the file holds leave the set empty (false); a count above 10 keeps 10
    // entries and passes over the rest.
    bool LoadFrom(CPackFile& file);

    int32_t m_nAttr;
    int32_t m_nParticleCount;
    int32_t m_nBillboardCount;
    int32_t m_nObjectCount;
    EffectSetEntry m_ParticleEntry[kMaxEntries];
    EffectSetEntry m_BillboardEntry[kMaxEntries];
    EffectSetEntry m_ObjectEntry[kMaxEntries];
};
