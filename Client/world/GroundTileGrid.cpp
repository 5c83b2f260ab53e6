/*
 * Keeps a square grid of textured ground quads that can be edited, drawn and turned back into
 * records. Import or InitFlat fills two parallel tables, cells with the stored tile and height and
 * quads with the vertices, and then makes the buffers. BuildVisible packs the quads in view into
 * the buffers, and Render draws them in the same order, so it has to follow with the same window.
 * Edits change the tables only: the picture follows at the next BuildVisible, and the cell heights
 * at UpdateCellHeights or Export.
 */
#include "world/GroundTileGrid.h"

#include "app/Utilities.h"
#include "platform/GfxDevice.h"
#include "world/Camera.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr uint32_t kGroundFvf = plat::kFvfXyz | (1u << plat::kFvfTexCountShift); // 0x102

// A height stored in a cell: truncated toward zero and held to 16 bits.
int16_t GroundCellHeight(float fHeight) {
    // Only NaN differs from itself; it would pass both limit tests below and reach the cast.
    if (!(fHeight == fHeight))
        return 0;
    const float f = std::trunc(fHeight);
    // The limits are tested before the cast, because converting a float outside the 16-bit range
    // is undefined. So 40000 becomes 32767, and -3.7 becomes -3.
    if (f <= static_cast<float>(std::numeric_limits<int16_t>::min()))
        return std::numeric_limits<int16_t>::min();
    if (f >= static_cast<float>(std::numeric_limits<int16_t>::max()))
        return std::numeric_limits<int16_t>::max();
    return static_cast<int16_t>(f);
}

bool IsGroundQuadInView(float fX, float fY, float fZ, float fHalf) {
    return g_Camera.IsCubeInFrustum(fX, fY, fZ, fHalf);
}

} // namespace

bool IntersectGroundTriangle(const plat::Vec3& origin, const plat::Vec3& direction, const plat::Vec3& a,
                             const plat::Vec3& b, const plat::Vec3& c, float* pT, float* pU, float* pV) {
    return IntersectRayTriangle(origin, direction, a, b, c, pT, pU, pV);
}

CGroundTileGrid::~CGroundTileGrid() = default;

void CGroundTileGrid::Release() {
    m_pVB.reset();
    m_pIB.reset();
    // Swapping with an empty temporary frees the memory, which clear() would keep reserved.
    std::vector<GroundTileCell>().swap(m_Cells);
    std::vector<GroundTileQuad>().swap(m_Quads);
    m_nHalfSide = 0;
    m_nVertexCount = m_nIndexCount = 0;
    m_nVisibleQuads = 0;
}

// Rebuilds both tables from nothing; source sets the cell at a given index and the height of its
// quad. The buffers are gone afterwards, so a caller has to follow with CreateBuffers.
template <typename CellSource> void CGroundTileGrid::BuildTables(uint32_t nHalfSide, CellSource source) {
    Release();
    m_matWorld = plat::Matrix4::Identity();
    m_nHalfSide = nHalfSide;
    const int side = Side();
    const size_t count = static_cast<size_t>(side) * static_cast<size_t>(side);
    m_Cells.assign(count, GroundTileCell{});
    m_Quads.assign(count, GroundTileQuad{});
    for (int r = 0; r < side; ++r) {
        for (int c = 0; c < side; ++c) {
            GroundTileCell& cell = Cell(c, r);
            float fVertexHeight = 0.0f;
            source(Index(c, r), cell, fVertexHeight);
            GroundTileQuad& quad = Quad(c, r);
            quad.visible = 0;
            quad.link = -1;
            const float x0 = kQuadSize * static_cast<float>(c);
            const float x1 = kQuadSize * static_cast<float>(c + 1);
            const float z0 = kQuadSize * static_cast<float>(r);
            const float z1 = kQuadSize * static_cast<float>(r + 1);
            // Each quad owns its four corners and starts level, at one height. Neighbours share no
            // vertices, so an edit must move each copy of a corner to keep the ground closed.
            quad.v[0] = {x0, fVertexHeight, z0, 0.0f, 0.0f};
            quad.v[1] = {x0, fVertexHeight, z1, 0.0f, 0.0f};
            quad.v[2] = {x1, fVertexHeight, z1, 0.0f, 0.0f};
            quad.v[3] = {x1, fVertexHeight, z0, 0.0f, 0.0f};
            // Comes after the vertices, whose assignment has just set u and v to 0.
            SetQuadTile(c, r, cell.tile);
        }
    }
}

// A failure leaves the tables usable: after a false from here, edits and Export still work, while
// BuildVisible and Render refuse without both buffers.
bool CGroundTileGrid::CreateBuffers(plat::GfxDevice* pDevice, uint32_t nIndexBytes, uint32_t nVertexBytes) {
    if (pDevice == nullptr)
        return false;
    if (plat::Failed(pDevice->CreateIndexBuffer(nIndexBytes, plat::kUsageWriteOnly, plat::GfxFormat::Index16,
                                                plat::GfxPool::Managed, m_pIB)))
        return false;
    return plat::Succeeded(pDevice->CreateVertexBuffer(nVertexBytes, plat::kUsageWriteOnly, kGroundFvf,
                                                       plat::GfxPool::Managed, m_pVB));
}

bool CGroundTileGrid::Import(plat::GfxDevice* pDevice, uint32_t nHalfSide, std::span<const uint8_t> records) {
    if (nHalfSide == 0 || nHalfSide > kMaxHalfSide)
        return false;
    const size_t side = 2 * static_cast<size_t>(nHalfSide);
    // Dividing the byte count avoids an overflow in the product and ignores a partial last record.
    // A half side of 2 needs 4 * 4 = 16 records.
    if (records.size() / sizeof(GroundTileRecord) < side * side)
        return false;
    // The arguments are checked before this point, so a rejected import leaves the present grid
    // alone.
    BuildTables(nHalfSide, [&](size_t nIndex, GroundTileCell& cell, float& fVertexHeight) {
        GroundTileRecord record;
        std::memcpy(&record, records.data() + nIndex * sizeof(GroundTileRecord), sizeof(record));
        cell.tile = static_cast<uint8_t>(record.tile & 0xFF);
        cell.height = GroundCellHeight(record.height);
        // Taken from the cell, not the record, so that picture and cell agree: a record height of
        // 12.7 gives 12 in both.
        fVertexHeight = static_cast<float>(cell.height);
    });
    // The sizes are fixed whatever the side of the grid; QuadCapacity later limits how many quads
    // a build may pack.
    return CreateBuffers(pDevice, kImportIndexBytes, kImportVertexBytes);
}

bool CGroundTileGrid::InitFlat(plat::GfxDevice* pDevice, uint32_t nHalfSide) {
    if (nHalfSide == 0 || nHalfSide > kMaxHalfSide)
        return false;
    BuildTables(nHalfSide, [](size_t, GroundTileCell& cell, float& fVertexHeight) {
        cell.tile = 0;
        cell.height = 100;
        fVertexHeight = 100.0f;
    });
    const uint32_t squared = nHalfSide * nHalfSide;
    // The grid has 4 * squared quads of six 16-bit indices, which is 48 bytes per squared: a half
    // side of 8 gives 256 quads and 3072 bytes, so the index buffer has room for the whole grid.
    return CreateBuffers(pDevice, 48 * squared, 576 * squared);
}

// Picks the tile's picture from a sheet four across, each 0.25 wide and 0.1 high: tile 6 is column
// 2 of row 1, so u runs from 0.5 to 0.75 and v from 0.1 to 0.2. The cell keeps its own tile
// number.
void CGroundTileGrid::SetQuadTile(int nColumn, int nRow, int nTile) {
    if (!Contains(nColumn, nRow))
        return;
    const int t = nTile & 0xFF;
    const float u0 = 0.25f * static_cast<float>(t % 4);
    const float u1 = 0.25f * static_cast<float>(t % 4 + 1);
    const float v0 = 0.1f * static_cast<float>(t / 4);
    const float v1 = 0.1f * static_cast<float>(t / 4 + 1);
    GroundTileQuad& quad = Quad(nColumn, nRow);
    quad.v[0].u = u0;
    quad.v[0].v = v1;
    quad.v[1].u = u0;
    quad.v[1].v = v0;
    quad.v[2].u = u1;
    quad.v[2].v = v0;
    quad.v[3].u = u1;
    quad.v[3].v = v1;
}

// Changes what Export writes but not the picture; SetSelectedQuadTile does the reverse, so a
// lasting and visible edit needs both.
void CGroundTileGrid::SetSelectedCellTile(int nTile) {
    if (Contains(m_nSelectedColumn, m_nSelectedRow))
        Cell(m_nSelectedColumn, m_nSelectedRow).tile = static_cast<uint8_t>(nTile);
}

void CGroundTileGrid::SetSelectedQuadTile(int nTile) {
    SetQuadTile(m_nSelectedColumn, m_nSelectedRow, nTile);
}

// Window arguments count in steps of two quads and are doubled here, in 64 bits so that large
// values cannot overflow. A first value outside the grid becomes 0, while an end is clamped. With
// a side of 16, 3 to 5 becomes 6 to 10, and 9 as a first gives 0 but as an end gives 16.
CGroundTileGrid::Window CGroundTileGrid::ClipWindow(int nFirstColumn, int nFirstRow, int nEndColumn,
                                                    int nEndRow) const {
    const int64_t side = Side();
    auto first = [side](int n) {
        const int64_t d = 2 * static_cast<int64_t>(n);
        return static_cast<int>(d >= side || d < 0 ? 0 : d);
    };
    auto end = [side](int n) {
        const int64_t d = 2 * static_cast<int64_t>(n);
        return static_cast<int>(std::clamp<int64_t>(d, 0, side));
    };
    return {first(nFirstColumn), first(nFirstRow), end(nEndColumn), end(nEndRow)};
}

uint32_t CGroundTileGrid::QuadCapacity() const {
    if (!m_pVB || !m_pIB)
        return 0;
    // 16-bit indices name at most 65536 vertices.
    const uint32_t byVertices = std::min<uint32_t>(m_pVB->Length() / sizeof(GroundTileVertex), 65536) / 4;
    const uint32_t byIndices = m_pIB->Length() / (6 * sizeof(uint16_t));
    // The scarcer buffer decides. The vertex cap of 65536 / 4 = 16384 quads keeps the highest
    // index at 65535.
    return std::min(byVertices, byIndices);
}

bool CGroundTileGrid::BuildVisible(int /*nUnused*/, int nFirstColumn, int nFirstRow, int nEndColumn,
                                   int nEndRow) {
    if (m_Quads.empty())
        return false;
    const Window w = ClipWindow(nFirstColumn, nFirstRow, nEndColumn, nEndRow);
    const uint32_t capacity = QuadCapacity();
    uint32_t marked = 0;
    for (int r = w.firstRow; r < w.endRow; ++r) {
        for (int c = w.firstColumn; c < w.endColumn; ++c) {
            GroundTileQuad& quad = Quad(c, r);
            // Once the capacity is reached, the remaining quads of the window are marked hidden,
            // which keeps the copy below inside both buffers. Quads outside the window keep their
            // earlier marks.
            const bool bInView =
                marked < capacity && IsGroundQuadInView(quad.v[0].x, quad.v[0].y, quad.v[0].z, kQuadSize / 2);
            quad.visible = bInView ? 1 : 0;
            if (bInView) {
                ++marked;
                // Render sets this back to 0, so it adds up over the builds between two draws;
                // marked counts this build alone and guards the buffers.
                ++m_nVisibleQuads;
            }
        }
    }

    void* pIndexBytes = nullptr;
    void* pVertexBytes = nullptr;
    if (!m_pIB || plat::Failed(m_pIB->Lock(0, 0, &pIndexBytes)))
        return false;
    if (!m_pVB || plat::Failed(m_pVB->Lock(0, 0, &pVertexBytes))) {
        // The index buffer is already locked here and must not stay so.
        m_pIB->Unlock();
        return false;
    }
    auto* pIndices = static_cast<uint16_t*>(pIndexBytes);
    auto* pVertices = static_cast<GroundTileVertex*>(pVertexBytes);
    uint32_t nVertices = 0;
    uint32_t nIndices = 0;
    for (int r = w.firstRow; r < w.endRow; ++r) {
        for (int c = w.firstColumn; c < w.endColumn; ++c) {
            const GroundTileQuad& quad = Quad(c, r);
            if (quad.visible != 1)
                continue;
            std::memcpy(pVertices + nVertices, quad.v, sizeof(quad.v));
            const auto v = static_cast<uint16_t>(nVertices);
            // Indices are absolute within the vertex buffer. Both triangles share the diagonal
            // from vertex 1 to vertex 3, which UpdateCellHeights relies on for the height at the
            // middle.
            const uint16_t quadIndices[6] = {v,
                                             static_cast<uint16_t>(v + 1),
                                             static_cast<uint16_t>(v + 3),
                                             static_cast<uint16_t>(v + 2),
                                             static_cast<uint16_t>(v + 3),
                                             static_cast<uint16_t>(v + 1)};
            std::memcpy(pIndices + nIndices, quadIndices, sizeof(quadIndices));
            nVertices += 4;
            nIndices += 6;
        }
    }
    // Render uses this vertex count as its limit; a build that fails to lock leaves the previous
    // count.
    m_nVertexCount = nVertices;
    m_nIndexCount = nIndices;
    m_pIB->Unlock();
    m_pVB->Unlock();
    return true;
}

plat::HResult CGroundTileGrid::Render(plat::GfxDevice* pDevice, plat::GfxTexture* pTexture, int nFirstColumn,
                                      int nFirstRow, int nEndColumn, int nEndRow) {
    if (m_Quads.empty() || pDevice == nullptr || !m_pVB || !m_pIB)
        return plat::kFail;
    pDevice->SetTransform(plat::kTransformWorld, m_matWorld);
    pDevice->SetStreamSource(0, m_pVB.get(), sizeof(GroundTileVertex));
    pDevice->SetVertexShader(kGroundFvf);
    pDevice->SetIndices(m_pIB.get(), 0);
    pDevice->SetTexture(0, pTexture);
    m_nVisibleQuads = 0;
    const Window w = ClipWindow(nFirstColumn, nFirstRow, nEndColumn, nEndRow);
    uint32_t nVertex = 0;
    uint32_t nIndex = 0;
    // Walks rows and columns as BuildVisible does, since a quad's place in the buffers follows
    // only from how many came before it: the third one drawn starts at vertex 8 and index 12.
    for (int r = w.firstRow; r < w.endRow; ++r) {
        for (int c = w.firstColumn; c < w.endColumn; ++c) {
            // Never past what the last build wrote.
            if (Quad(c, r).visible != 1 || nVertex + 4 > m_nVertexCount)
                continue;
            pDevice->DrawIndexedPrimitive(plat::GfxPrimitive::TriangleList, nVertex, 4, nIndex, 2);
            nVertex += 4;
            nIndex += 6;
        }
    }
    return plat::kOk;
}

// Moves the quads of the window only; quads beside it keep their corners, so a step appears along
// its border.
void CGroundTileGrid::RaiseWindow(int nFirstColumn, int nFirstRow, int nEndColumn, int nEndRow,
                                  float fAmount) {
    if (m_Quads.empty())
        return;
    const Window w = ClipWindow(nFirstColumn, nFirstRow, nEndColumn, nEndRow);
    for (int r = w.firstRow; r < w.endRow; ++r)
        for (int c = w.firstColumn; c < w.endColumn; ++c)
            for (GroundTileVertex& v : Quad(c, r).v)
                v.y += fAmount;
}

// Raises the four corners of the selected quad together with the copies its eight neighbours hold,
// so no gap opens. The left neighbour moves its vertices 2 and 3, and the diagonal one at column -
// 1, row - 1 only its vertex 2.
void CGroundTileGrid::RaiseSelectedCorners(float fAmount) {
    const int sc = m_nSelectedColumn;
    const int sr = m_nSelectedRow;
    if (!Contains(sc, sr))
        return;
    // Corner (column, row) of each vertex relative to its quad.
    static constexpr int kCorner[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int dr = -1; dr <= 1; ++dr) {
        for (int dc = -1; dc <= 1; ++dc) {
            const int c = sc + dc;
            const int r = sr + dr;
            // At the border of the grid some neighbours do not exist.
            if (!Contains(c, r))
                continue;
            GroundTileQuad& quad = Quad(c, r);
            for (int k = 0; k < 4; ++k) {
                const int cornerColumn = c + kCorner[k][0];
                const int cornerRow = r + kCorner[k][1];
                if (cornerColumn >= sc && cornerColumn <= sc + 1 && cornerRow >= sr && cornerRow <= sr + 1)
                    quad.v[k].y += fAmount;
            }
        }
    }
}

void CGroundTileGrid::UpdateCellHeights() {
    for (size_t i = 0; i < m_Quads.size(); ++i) {
        const GroundTileQuad& quad = m_Quads[i];
        // Vertices 1 and 3 end the diagonal where the two triangles meet, so their mean is the
        // ground height at the quad's middle: 10 and 15 give 12.5, stored as 12.
        m_Cells[i].height = GroundCellHeight((quad.v[1].y + quad.v[3].y) * 0.5f);
    }
}

bool CGroundTileGrid::Export(std::span<uint8_t> records) {
    if (m_Quads.empty() || records.size() / sizeof(GroundTileRecord) < m_Cells.size())
        return false;
    // Brings height edits into the cells first, because the records are written from the cells.
    UpdateCellHeights();
    for (size_t i = 0; i < m_Cells.size(); ++i) {
        // A record holds one whole height per quad, so slopes are not kept: importing the result
        // gives level quads again. The order is that of the table, as Import reads it.
        const GroundTileRecord record{m_Cells[i].tile, 0, static_cast<float>(m_Cells[i].height)};
        std::memcpy(records.data() + i * sizeof(GroundTileRecord), &record, sizeof(record));
    }
    return true;
}
