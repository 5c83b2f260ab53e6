#pragma once

#include "platform/MathTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The ".cdm" map file: a 207-byte header and ten sections, little-endian and
// packed. N is the map size in blocks per side; the cell grid is 2N x 2N.

#pragma pack(push, 1)
struct MapFileHeader {
    uint8_t mapType;          // 1 indoor
    uint16_t mapSize;         // N, 1..256
    uint8_t kept3;            //
    uint8_t reserved4;        //
    uint8_t reserved5;        //
    uint8_t waveTexture;      // water texture of the wave grid
    uint8_t reserved7[4];     //
    uint8_t reserved11[4];    //
    int32_t waveGrid;         // nonzero: the map has a wave grid
    uint8_t waveAmplitude;    //
    float waterLevel;         //
    uint8_t kept24;           //
    uint8_t material[68];     // not used
    uint8_t light[104];       // not used
    uint16_t placementCount;  // P
    uint16_t skip16Count;     // Q (also the NPC counter's start)
    uint16_t decorationCount; // D
    uint16_t skip20Count;     // R
    uint16_t effectCount;     // E
};
static_assert(sizeof(MapFileHeader) == 207);
static_assert(offsetof(MapFileHeader, mapSize) == 1);
static_assert(offsetof(MapFileHeader, waveTexture) == 6);
static_assert(offsetof(MapFileHeader, waveGrid) == 15);
static_assert(offsetof(MapFileHeader, waveAmplitude) == 19);
static_assert(offsetof(MapFileHeader, waterLevel) == 20);
static_assert(offsetof(MapFileHeader, kept24) == 24);
static_assert(offsetof(MapFileHeader, material) == 25);
static_assert(offsetof(MapFileHeader, light) == 93);
static_assert(offsetof(MapFileHeader, placementCount) == 197);
static_assert(offsetof(MapFileHeader, skip16Count) == 199);
static_assert(offsetof(MapFileHeader, decorationCount) == 201);
static_assert(offsetof(MapFileHeader, skip20Count) == 203);
static_assert(offsetof(MapFileHeader, effectCount) == 205);

// One cell of the height and attribute grid.
struct HeightCell {
    int8_t kind;     // 0 open, 1 blocked, 2 and 4..11 gates, 14 water, 15 conditional
    uint8_t surface; // 2 water surface
    int16_t height;
};
static_assert(sizeof(HeightCell) == 4);

// An object placement: the model "Obj\\%04d.fnx_obj" and its world matrix.
struct MapPlacement {
    uint16_t objectId;
    uint8_t unused[2];
    plat::Matrix4 matWorld;
};
static_assert(sizeof(MapPlacement) == 68);

// A plant decoration area.
struct MapDecorationArea {
    int16_t cellX;
    int16_t cellZ;
    uint8_t plantKind;
    uint8_t side;
    uint8_t density; // 0..10
    uint8_t active;
    uint8_t runtime[16];
};
static_assert(sizeof(MapDecorationArea) == 24);

// A placed map effect.
struct MapEffectRecord {
    int16_t kind;
    uint8_t unused[2];
    plat::Matrix4 matWorld;
};
static_assert(sizeof(MapEffectRecord) == 68);
#pragma pack(pop)

constexpr int kMapMaxSize = 256;
constexpr int kMapGateCount = 9;
constexpr int kMapMaxEffects = 1024;
constexpr int kMapMaxDecorations = 1024;

// A map file read whole and checked, before anything of it is applied.
struct MapFileData {
    MapFileHeader header{};
    std::vector<HeightCell> cells;              // 2N x 2N, row z then x
    std::vector<int16_t> vertexHeights;         // (N+1) x (N+1)
    std::vector<uint8_t> vertexColours;         // (N+1) x (N+1) x 3
    std::vector<uint16_t> tileCodes;            // N x N
    std::vector<MapPlacement> placements;       // P
    std::vector<MapDecorationArea> decorations; // D, at most kMapMaxDecorations kept
    std::vector<MapEffectRecord> effects;       // E, at most kMapMaxEffects kept
    int32_t gates[kMapGateCount][2] = {};
    // Where each section started in the file (section k at sectionOffset[k-1]).
    uint32_t sectionOffset[10] = {};
    int nDroppedDecorations = 0;
    int nDroppedEffects = 0;

    int MapSize() const { return header.mapSize; }
};

// Reads a ".cdm" image. False with a reason when N is outside 1..256 or the
// image is shorter than its counts require; out is then incomplete.
bool ReadMapFile(const uint8_t* pData, size_t nSize, MapFileData& out, std::string& error);

// The ".cdm" image of a map: the header as given, its counts taken from the
// sections (decorations and effects written whole, even beyond the kept
// maximum); skip16 and skip20 give the number of skipped records.
std::string WriteMapFile(const MapFileData& map, int nSkip16, int nSkip20);

// A map of N blocks with every section sized, all zero, gates -1.
MapFileData BlankMapFile(int nSize);
