/*
 * Builds three maps by formula and returns them, with their pictures, as pairs of member path and
 * file bytes. SampleMapMembers drives the work: for each map it takes the map file, the far
 * picture and the minimap, then adds the pictures the maps share. The minimaps are drawn from the
 * same cells or height function as the map files, so a changed formula changes both. Nothing is
 * kept between calls. Gate targets tie the maps together: each is a cell index z * side + x in the
 * target map, so resizing one map means recomputing the targets that lead to it.
 */
#include "SampleMaps.h"
#include "SamplePicture.h"

#include "world/MapFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The translation goes into the fourth row of the matrix, as for row vectors; rotation and scale
// stay those of the identity.
plat::Matrix4 Placed(float x, float y, float z) {
    plat::Matrix4 m = plat::Matrix4::Identity();
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

// Map 1: rolling hills, a pond in the south-west, a wall with a gate in
// it, a walled yard without a way in, a patch of conditional cells and a
// wave grid.
MapFileData OutdoorMap() {
    // A block is two cells wide, so cell arrays have 2 * n entries a row, tile codes n and vertex
    // arrays n + 1.
    constexpr int n = 32, cells = 2 * n;
    MapFileData map = BlankMapFile(n);
    MapFileHeader& h = map.header;
    h.mapType = 0;
    h.waveTexture = 0;
    h.waveGrid = 1;
    h.waveAmplitude = 3;
    h.waterLevel = 4.0f;
    // Heights run from 8 to 32, so the hills stay above the water level of 4 and only the pond,
    // set to 0 below, lies under it.
    auto hill = [](int x, int z) {
        return static_cast<int16_t>(20.0 + 12.0 * std::sin(x * 0.2) * std::cos(z * 0.15));
    };
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x) {
            HeightCell& c = map.cells[static_cast<size_t>(z * cells + x)];
            c.height = hill(x, z);
            // The first matching branch decides the cell. Cells that match none keep the kind
            // BlankMapFile gave them and only get the hill height.
            if (x >= 4 && x < 12 && z >= 4 && z < 12) { // the pond
                c.kind = 14;
                c.surface = 2;
                c.height = 0;
            } else if (x == 40 && z != 30) { // the wall, open at its gate
                c.kind = 1;
            } else if (x == 40 && z == 30) {
                c.kind = 2;
            } else if (x == 62 && z >= 2 && z < 10) { // gates at the east edge
                // Eight cells in a column get the kinds 4 to 11, one each; SampleMapPicture
                // colours the same range as gates to other maps.
                c.kind = static_cast<int8_t>(4 + (z - 2));
            } else if (x >= 50 && x < 54 && z >= 50 && z < 54) {
                // This 4 x 4 patch of kind 15 is the one SampleMapPicture paints violet.
                c.kind = 15;
            } else if ((x == 46 || x == 52) && z >= 14 && z <= 20) { // a yard with no way in
                // The two sides here include the corners, and the next branch fills the rows
                // between them. Together they close a ring of 7 x 7 cells round a 5 x 5 inside.
                c.kind = 1;
            } else if ((z == 14 || z == 20) && x > 46 && x < 52) {
                c.kind = 1;
            }
        }
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x) {
            // One vertex more than blocks on each side, as the last block needs its far edge too.
            // Vertex x lies at cell 2 * x, hence the doubled arguments to hill.
            const size_t i = static_cast<size_t>(z * (n + 1) + x);
            map.vertexHeights[i] = hill(2 * x, 2 * z);
            // Red grows to the east and blue to the north; at x = 32 red is 120 + 96 = 216, so
            // neither overflows its byte.
            map.vertexColours[3 * i + 0] = static_cast<uint8_t>(120 + x * 3);
            map.vertexColours[3 * i + 1] = 180;
            map.vertexColours[3 * i + 2] = static_cast<uint8_t>(120 + z * 3);
        }
    // Tile t = a + 5 b is code 10000 a + 14 b + p with pattern p: patches of
    // 2 x 2 blocks run through every tile, the patterns through all 14.
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            // Block x = 5, z = 2 has t = 2 + 3 * 1 = 5 and p = (5 + 6) % 14 = 11. With a = 0 and b
            // = 1 its code is 0 + 14 + 11 = 25.
            const int t = (x / 2 + 3 * (z / 2)) % kSampleTileCount, p = (x + 3 * z) % 14;
            map.tileCodes[static_cast<size_t>(z * n + x)] =
                static_cast<uint16_t>(10000 * (t % 5) + 14 * (t / 5) + p);
        }
    // Replaces what the loop wrote for block x = 17, z = 16, so it has to come after the loop.
    map.tileCodes[16 * n + 17] = 20028; // tile 12, pattern 0
    map.placements = {{100, {}, Placed(200, 20, 200)}, {101, {}, Placed(300, 20, 260)},
                      {100, {}, Placed(360, 20, 180)}, {102, {}, Placed(240, 20, 300)},
                      {103, {}, Placed(180, 20, 240)}, {104, {}, Placed(280, 20, 200)},
                      {105, {}, Placed(420, 20, 320)}};
    // Plants round the start cell (20, 24): a dense patch and a sparse one.
    MapDecorationArea dense{};
    dense.cellX = 23;
    dense.cellZ = 21;
    dense.plantKind = 0;
    dense.side = 60;
    dense.density = 10;
    MapDecorationArea sparse = dense;
    sparse.cellX = 16;
    sparse.cellZ = 27;
    sparse.plantKind = 1;
    sparse.side = 50;
    sparse.density = 3;
    map.decorations = {dense, sparse};
    MapEffectRecord effect{};
    effect.kind = 0;
    effect.matWorld = Placed(64, 4, 64);
    map.effects = {effect};
    for (int k = 0; k < kMapGateCount; ++k) {
        map.gates[k][0] = 2;                // leads to map 2
        // Map 2 is 32 cells wide, so this is cell x = 16 + k, z = 16. The targets lie side by side
        // in the hall, and x must stay below 31, where its wall stands.
        map.gates[k][1] = 16 * 32 + 16 + k; // an open cell there
    }
    return map;
}

// Map 2: a flat hall with walls around it.
MapFileData IndoorMap() {
    constexpr int n = 16, cells = 2 * n;
    MapFileData map = BlankMapFile(n);
    map.header.mapType = 1;
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x) {
            HeightCell& c = map.cells[static_cast<size_t>(z * cells + x)];
            c.height = 10;
            // The outermost cell on every side is wall, which leaves 30 x 30 open cells.
            if (x == 0 || z == 0 || x == cells - 1 || z == cells - 1)
                c.kind = 1;
        }
    for (int16_t& h : map.vertexHeights)
        h = 10;
    for (uint8_t& c : map.vertexColours)
        c = 200;
    for (size_t i = 0; i < map.tileCodes.size(); ++i)
        map.tileCodes[i] = static_cast<uint16_t>(i % 3);
    map.gates[0][0] = 1;
    // Map 1 is 64 cells wide, so this is cell x = 20, z = 24, the start cell its plants are set
    // around.
    map.gates[0][1] = 24 * 64 + 20;
    return map;
}

// Map 3: rolling hills of 128 blocks with a valley winding from south to
// north, every tile and pattern; wide enough for the far terrain.
constexpr int kHillMapSize = 128;

// The two waves give 0 to 140, and the valley takes off up to 75 in a bell curve about 20 cells
// wide around its winding middle line. Heights can therefore be negative: x = 128, z = 0 lies on
// that line and gives about 58 - 75, cut towards zero to -16. Map file and picture both call this,
// which keeps the far terrain in step with the ground.
int16_t HillHeight(int x, int z) { // cells
    const double hills =
        70.0 + 45.0 * std::sin(x * 0.045) * std::cos(z * 0.038) + 25.0 * std::sin((x + z) * 0.021);
    const double bend = 128.0 + 30.0 * std::sin(z * 0.02);
    const double across = (x - bend) / 20.0;
    return static_cast<int16_t>(hills - 75.0 * std::exp(-across * across));
}

// Works like OutdoorMap on a larger grid, with all heights from HillHeight and tile patches of 4 x
// 4 blocks instead of 2 x 2.
MapFileData HillMap() {
    constexpr int n = kHillMapSize, cells = 2 * n;
    MapFileData map = BlankMapFile(n);
    map.header.mapType = 0;
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x)
            map.cells[static_cast<size_t>(z * cells + x)].height = HillHeight(x, z);
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x) {
            const size_t i = static_cast<size_t>(z * (n + 1) + x);
            const int h = HillHeight(2 * x, 2 * z);
            map.vertexHeights[i] = static_cast<int16_t>(h);
            // Higher ground is lighter: height 100 gives 200 for red and green and 175 for blue.
            // The clamp keeps the value within a byte.
            const int light = std::clamp(150 + h / 2, 120, 255);
            map.vertexColours[3 * i + 0] = static_cast<uint8_t>(light);
            map.vertexColours[3 * i + 1] = static_cast<uint8_t>(light);
            map.vertexColours[3 * i + 2] = static_cast<uint8_t>(light * 7 / 8);
        }
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            const int t = (x / 4 + 3 * (z / 4)) % kSampleTileCount, p = (x + 3 * z) % 14;
            map.tileCodes[static_cast<size_t>(z * n + x)] =
                static_cast<uint16_t>(10000 * (t % 5) + 14 * (t / 5) + p);
        }
    for (int k = 0; k < kMapGateCount; ++k) {
        map.gates[k][0] = 1; // back to map 1
        // Cells x = 16 + k, z = 16 of map 1, whose rows are 64 cells long; they lie clear of the
        // pond, which ends at 11.
        map.gates[k][1] = 16 * 64 + 16 + k;
    }
    return map;
}

// The far-terrain picture of map 3, one pixel a cell from its far edge:
// grass by height, the valley floor darker, the hill tops lighter.
SamplePicture HillMapPicture() {
    constexpr int W = 2 * kHillMapSize;
    SamplePicture picture(W, W);
    for (int z = 0; z < W; ++z)
        for (int x = 0; x < W; ++x) {
            // Valley heights below 0 must be cut off before the unsigned casts, where a negative
            // channel would wrap and spill into the other colours.
            const int h = std::clamp(static_cast<int>(HillHeight(x, z)), 0, 160);
            const uint32_t r = static_cast<uint32_t>(50 + h * 3 / 4),
                           g = static_cast<uint32_t>(80 + h * 3 / 4), b = static_cast<uint32_t>(40 + h / 3);
            picture.Set(x, W - 1 - z, 0xFF000000u | r << 16 | g << 8 | b);
        }
    return picture;
}

std::string TilePicture(int nTile, bool bPartner) {
    SamplePicture picture(64, 64);
    const uint32_t hue = bPartner ? 0xFF6A4A2Au : 0xFF3A7A3Au;
    // Adds at most 63 to the blue byte, too little to carry into green, so tiles differ slightly
    // in shade besides the number drawn on them.
    picture.Fill(hue + static_cast<uint32_t>((nTile * 9) & 0x3F));
    picture.Outline(0, 0, 64, 64, 2, bPartner ? 0xFF8A6A4Au : 0xFF5A9A5Au);
    picture.Text(8, 22, 3, std::to_string(nTile), 0xFFFFFFFFu);
    return picture.Tga();
}

std::string LodPicture(int nMap) {
    if (nMap == 1)
        return SampleMapPicture(1).Tga();
    // Map 3 has to branch off here because SampleMapPicture draws the hall for every number but 1;
    // MiniMapPicture makes the same choice.
    if (nMap == 3)
        return HillMapPicture().Tga();
    SamplePicture picture(128, 128);
    picture.Gradient(nMap == 1 ? 0xFF4A8A4Au : 0xFF6A6A6Au, 0xFF2A5A2Au);
    picture.Text(40, 56, 4, std::to_string(nMap), 0xFFFFFFFFu);
    return picture.Tga();
}

std::string MiniMapPicture(int nMap) {
    return nMap == 3 ? HillMapPicture().Tga() : SampleMapPicture(nMap).Tga();
}

// An arrow pointing up in a 32 x 32 picture, transparent around it.
std::string ArrowPicture(uint32_t argb) {
    SamplePicture picture(32, 32);
    picture.Fill(0x00000000u);
    for (int y = 4; y < 28; ++y) {
        // The head widens over 14 rows, then the shaft keeps half = 3. Row 17 has half = 9 and
        // covers x = 7 to 24, and the shaft covers 13 to 18, both centred between pixels 15 and
        // 16.
        const int half = y < 18 ? (y - 4) * 10 / 14 : 3;
        for (int x = 16 - half; x <= 15 + half; ++x)
            picture.Set(x, y, y == 4 || x == 16 - half || x == 15 + half ? 0xFF000000u : argb);
    }
    return picture.Tga();
}

// A white disc on black: the minimap window's shape.
std::string MaskPicture() {
    SamplePicture picture(128, 128);
    picture.Fill(0xFF000000u);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            // The centre of 128 pixels lies between 63 and 64. With radius 60 the disc reaches
            // from column 4 to 123, leaving a black rim of four pixels on each side.
            const float dx = static_cast<float>(x) - 63.5f, dy = static_cast<float>(y) - 63.5f;
            if (dx * dx + dy * dy <= 60.0f * 60.0f)
                picture.Set(x, y, 0xFFFFFFFFu);
        }
    return picture.Tga();
}

// The area view's frame: a 22-pixel title bar, one middle row and a
// 5-pixel bottom, 258 wide.
std::string BorderPicture() {
    SamplePicture picture(258, 28);
    picture.Fill(0x00000000u);
    picture.Rect(0, 0, 258, 22, 0xFFC8B070u);
    picture.Outline(0, 0, 258, 22, 1, 0xFF705020u);
    // The middle row has only two pixels of frame at each end; the 254 between them stay
    // transparent.
    picture.Rect(0, 22, 2, 1, 0xFFC8B070u);
    picture.Rect(256, 22, 2, 1, 0xFFC8B070u);
    picture.Rect(0, 23, 258, 5, 0xFFC8B070u);
    return picture.Tga();
}

} // namespace

// One pixel a cell, coloured by the cell's kind. The map is built afresh on each call, and any
// number but 1 gives the hall.
SamplePicture SampleMapPicture(int nMap) {
    const MapFileData map = nMap == 1 ? OutdoorMap() : IndoorMap();
    const int W = static_cast<int>(map.header.mapSize) * 2;
    SamplePicture picture(W, W);
    for (int z = 0; z < W; ++z)
        for (int x = 0; x < W; ++x) {
            const HeightCell& c = map.cells[static_cast<size_t>(z * W + x)];
            uint32_t argb = 0;
            switch (c.kind) {
            case 14:
                argb = 0xFF2A4AAAu;
                break; // water
            case 1:
                argb = 0xFF383838u;
                break; // wall
            case 2:
                argb = 0xFF8A5A2Au;
                break; // a gate in the wall
            case 15:
                argb = 0xFF8A4A9Au;
                break;
            default:
                if (c.kind >= 4 && c.kind < 12) {
                    argb = 0xFFE0C040u; // gates to other maps
                } else {
                    // Plain ground is green by height: the hall's height 10 gives shade 90, so
                    // green 90 with red and blue 45.
                    const int shade = std::clamp(60 + 3 * c.height, 40, 200);
                    argb = 0xFF000000u | static_cast<uint32_t>(shade / 2) << 16 |
                           static_cast<uint32_t>(shade) << 8 | static_cast<uint32_t>(shade / 2);
                }
            }
            // Rows from the map's far (north) edge down.
            picture.Set(x, W - 1 - z, argb);
        }
    return picture;
}

namespace {

// The projected light of the light-map decal: a warm glow round the middle,
// black (adding nothing) towards the border.
std::string LightMapPicture() {
    constexpr int kSide = 64;
    SamplePicture picture(kSide, kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const double dx = (x + 0.5) / (kSide / 2.0) - 1.0, dy = (y + 0.5) / (kSide / 2.0) - 1.0;
            // Falls from 1 in the middle to 0 at 0.8 of the half side, so the border is fully
            // black. The channels use its square: halfway out, at 0.4, fall is 0.5 and red is a
            // quarter of 230, rounded to 58.
            const double fall = std::clamp(1.0 - std::sqrt(dx * dx + dy * dy) / 0.8, 0.0, 1.0);
            const auto channel = [fall](double peak) {
                return static_cast<uint32_t>(peak * fall * fall + 0.5);
            };
            picture.Set(x, y, 0xFF000000u | channel(230.0) << 16 | channel(190.0) << 8 | channel(110.0));
        }
    return picture.Bmp();
}

} // namespace

// Any number but 1 and 3 gives the hall of map 2; there is no failure for an unknown map.
std::string SampleMapFile(int nMap) {
    if (nMap == 1)
        return WriteMapFile(OutdoorMap(), 2, 1);
    if (nMap == 3)
        return WriteMapFile(HillMap(), 0, 0);
    return WriteMapFile(IndoorMap(), 0, 0);
}

std::vector<std::pair<std::string, std::string>> SampleMapMembers() {
    std::vector<std::pair<std::string, std::string>> members;
    for (int nMap : {1, 2, 3}) {
        members.emplace_back("map\\" + std::to_string(nMap) + ".cdm", SampleMapFile(nMap));
        members.emplace_back(std::to_string(nMap) + "lod.tga", LodPicture(nMap));
        members.emplace_back(std::to_string(nMap) + "minimap.tga", MiniMapPicture(nMap));
    }
    for (int i = 0; i < kSampleTileCount; ++i) {
        char szName[64];
        std::snprintf(szName, sizeof(szName), "map\\tile%08d.tga", i);
        members.emplace_back(szName, TilePicture(i, false));
        // Each tile has a partner picture numbered 10000000 higher: tile 3 is tile00000003.tga and
        // its partner tile10000003.tga.
        std::snprintf(szName, sizeof(szName), "map\\tile%08d.tga", i + 10000000);
        members.emplace_back(szName, TilePicture(i, true));
    }
    members.emplace_back("interface\\tex\\pcdir.tga", ArrowPicture(0xFFF0F0F0u));
    members.emplace_back("interface\\tex\\npcdir.tga", ArrowPicture(0xFFE03030u));
    members.emplace_back("interface\\tex\\minimapmask.tga", MaskPicture());
    members.emplace_back("interface\\tex\\minimapborder.tga", BorderPicture());
    members.emplace_back("interface\\tex\\lightmap0.bmp", LightMapPicture());
    SamplePicture alpha(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            alpha.Set(x, y, (static_cast<uint32_t>(x * 4) << 24) | 0x00FFFFFFu);
    members.emplace_back("map\\alpha.tga", alpha.Tga());
    return members;
}
