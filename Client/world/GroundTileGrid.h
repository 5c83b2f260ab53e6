#pragma once

#include "platform/MathTypes.h"
#include "platform/Result.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace plat {
class GfxDevice;
class GfxIndexBuffer;
class GfxTexture;
class GfxVertexBuffer;
} // namespace plat

// One cell of the ground grid: its atlas tile and its height.
struct GroundTileCell {
    uint8_t tile;
    uint8_t reserved;
    int16_t height;
};
static_assert(sizeof(GroundTileCell) == 4);

// Position and texture coordinates (vertex format 0x102).
struct GroundTileVertex {
    float x, y, z;
    float u, v;
};
static_assert(sizeof(GroundTileVertex) == 20);

// One 8 x 8 ground quad. Vertex 0 at (8c, 8r), 1 at (8c, 8(r + 1)),
// 2 at (8(c + 1), 8(r + 1)), 3 at (8(c + 1), 8r).
struct GroundTileQuad {
    uint8_t visible;
    uint8_t pad[3];
    int32_t link; // -1
    GroundTileVertex v[4];
};
static_assert(sizeof(GroundTileQuad) == 88);

// The exchange record of Import and Export: 8 bytes a cell, rows of 2N.
struct GroundTileRecord {
    uint16_t tile; // Import reads the low byte
    uint16_t zero;
    float height;
};
static_assert(sizeof(GroundTileRecord) == 8);

// The ray/triangle test of the map's pick (both sides; determinants below
// 0.0001 are parallel): distance t along the direction and barycentric u, v.
bool IntersectGroundTriangle(const plat::Vec3& origin, const plat::Vec3& direction, const plat::Vec3& a,
                             const plat::Vec3& b, const plat::Vec3& c, float* pT, float* pU, float* pV);

// An editable square grid of 2N x 2N textured ground quads, 8 world units
// each, whose tiles come from a 4 x 10 atlas. The map holds one; it stays
// empty unless filled by Import or InitFlat.
class CGroundTileGrid {
public:
    static constexpr float kQuadSize = 8.0f;
    // Side halves accepted by Import and InitFlat (the map is at most 512
    // cells a side).
    static constexpr uint32_t kMaxHalfSide = 256;
    static constexpr uint32_t kImportIndexBytes = 19200;
    static constexpr uint32_t kImportVertexBytes = 230400;

    CGroundTileGrid() = default;
    ~CGroundTileGrid();
    CGroundTileGrid(const CGroundTileGrid&) = delete;
    CGroundTileGrid& operator=(const CGroundTileGrid&) = delete;

    // Releases the buffers and the cell and quad tables; the grid is empty.
    void Release();

    // Builds a grid of 2N x 2N cells from the records (2N x 2N of them, row
    // by row). False for N outside 1..kMaxHalfSide, too few record bytes,
    // or a buffer not made (the tables are kept then).
    bool Import(plat::GfxDevice* pDevice, uint32_t nHalfSide, std::span<const uint8_t> records);
    // The same with every tile 0 and every vertex at height 100.
    bool InitFlat(plat::GfxDevice* pDevice, uint32_t nHalfSide);
    // Writes every cell as a record after UpdateCellHeights; false when the
    // grid is empty or the span holds fewer than 2N x 2N records.
    bool Export(std::span<uint8_t> records);

    // The texture coordinates of the quad from atlas cell (t mod 4, t div 4).
    // Nothing outside the grid.
    void SetQuadTile(int nColumn, int nRow, int nTile);
    // The tile index of the selected cell; the coordinates of the selected
    // quad. Nothing when the selection lies outside the grid.
    void SetSelectedCellTile(int nTile);
    void SetSelectedQuadTile(int nTile);

    // Window arguments are in blocks of 2 x 2 cells: [first, end) columns and
    // rows, each doubled and clipped to the grid.
    // Marks the quads of the window in view and copies them into the
    // buffers; false when the grid is empty or a lock fails. Quads beyond what
    // the buffers hold stay unmarked.
    bool BuildVisible(int nUnused, int nFirstColumn, int nFirstRow, int nEndColumn, int nEndRow);
    // Draws the marked quads of the window as the last build laid them out;
    // kFail when the grid is empty.
    plat::HResult Render(plat::GfxDevice* pDevice, plat::GfxTexture* pTexture, int nFirstColumn,
                         int nFirstRow, int nEndColumn, int nEndRow);
    // Raises all four corners of every quad of the window.
    void RaiseWindow(int nFirstColumn, int nFirstRow, int nEndColumn, int nEndRow, float fAmount);
    // Raises the four corners of the selected quad where any quad has them.
    void RaiseSelectedCorners(float fAmount);
    // Each cell's height: the midpoint of its quad's vertex 1 and 3 heights.
    void UpdateCellHeights();

    uint32_t HalfSide() const { return m_nHalfSide; }
    int Side() const { return static_cast<int>(2 * m_nHalfSide); }
    bool IsEmpty() const { return m_Quads.empty(); }
    GroundTileCell& Cell(int nColumn, int nRow) { return m_Cells[Index(nColumn, nRow)]; }
    GroundTileQuad& Quad(int nColumn, int nRow) { return m_Quads[Index(nColumn, nRow)]; }

    plat::Matrix4 m_matWorld = plat::Matrix4::Identity();
    std::unique_ptr<plat::GfxVertexBuffer> m_pVB;
    std::unique_ptr<plat::GfxIndexBuffer> m_pIB;
    uint32_t m_nVertexCount = 0; // of the last build
    uint32_t m_nIndexCount = 0;
    int32_t m_nSelectedColumn = 0;
    int32_t m_nSelectedRow = 0;
    int32_t m_nVisibleQuads = 0;

private:
    struct Window {
        int firstColumn, firstRow, endColumn, endRow;
    };
    Window ClipWindow(int nFirstColumn, int nFirstRow, int nEndColumn, int nEndRow) const;
    size_t Index(int nColumn, int nRow) const {
        return static_cast<size_t>(nRow) * static_cast<size_t>(Side()) + static_cast<size_t>(nColumn);
    }
    bool Contains(int nColumn, int nRow) const {
        return nColumn >= 0 && nRow >= 0 && nColumn < Side() && nRow < Side();
    }
    // Tables of 2N x 2N cells and quads; tiles and heights from the source.
    template <typename CellSource> void BuildTables(uint32_t nHalfSide, CellSource source);
    bool CreateBuffers(plat::GfxDevice* pDevice, uint32_t nIndexBytes, uint32_t nVertexBytes);
    // How many quads the buffers take in one build.
    uint32_t QuadCapacity() const;

    std::vector<GroundTileCell> m_Cells;
    std::vector<GroundTileQuad> m_Quads;
    uint32_t m_nHalfSide = 0;
};
