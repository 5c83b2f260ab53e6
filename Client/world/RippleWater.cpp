/*
 * Simulates rippling water in cells of 64 x 64 heights laid over a map, and bends a source texture
 * by the slopes of those heights. The grid builds the cells, hands them the source texture and the
 * device, and on a timed update steps the ones near a point that are in view. A cell keeps two
 * height buffers that trade places at each step and writes the bent picture to a texture of its
 * own. The grid must be created before its texture, flag or device is set, since those calls reach
 * just the cells that exist.
 */
#include "world/RippleWater.h"

#include "app/FrameTime.h"
#include "platform/GfxDevice.h"
#include "platform/MathOps.h"
#include "world/Camera.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The camera test is given a corner and three extents, so the maximum corner is turned into sizes
// here.
bool RippleCellInView(const plat::Vec3& vMin, const plat::Vec3& vMax) {
    return g_Camera.IsBoxInFrustumMinMax(vMin.x, vMin.y, vMin.z, vMax.x - vMin.x, vMax.y - vMin.y,
                                         vMax.z - vMin.z);
}

} // namespace

// Both buffers get their full 4096 heights at once, because Step and Disturb index them without a
// size check.
CRippleWater::CRippleWater() {
    for (auto& heights : m_Heights)
        heights.assign(static_cast<size_t>(kSize * kSize), 0);
}

const std::array<int8_t, 128>& CRippleWater::RefractionTable() {
    static const std::array<int8_t, 128> table = [] {
        std::array<int8_t, 128> t{};
        constexpr double kIndex = 1.333, kDepth = 0.5 * kSize;
        // The index is the height difference plus 64, read as a slope in 64ths. Entry 64 is flat
        // and gives 0. Entry 127 has slope 63/64: angles of about 0.778 and 0.554 radians, and
        // tan(0.223) x 32 = 7.3, stored as 7. Entry 0 gives -7, so a shift is at most 7 texels.
        for (int i = 0; i < 128; ++i) {
            const double a = std::atan(static_cast<double>(i - 64) / 64.0); // slope angle
            const double b = std::asin(std::sin(a) / kIndex);               // refracted ray
            t[static_cast<size_t>(i)] = static_cast<int8_t>(std::lround(std::tan(a - b) * kDepth));
        }
        return t;
    }();
    return table;
}

int CRippleWater::RefractionOffset(int nDifference) {
    // The table has 128 entries, so the range is tested before indexing; a steeper slope gets no
    // shift, not the largest one.
    if (nDifference < -64 || nDifference > 63)
        return 0;
    return RefractionTable()[static_cast<size_t>(nDifference + 64)];
}

plat::HResult CRippleWater::RestoreDeviceObjects() {
    // Invalidating first lets a repeated call build everything anew; the failure paths below use
    // the same call to undo partial work.
    InvalidateDeviceObjects();
    if (m_pDevice == nullptr ||
        plat::Failed(m_pDevice->CreateIndexBuffer(6 * sizeof(uint16_t), plat::kUsageWriteOnly,
                                                  plat::GfxFormat::Index16, plat::GfxPool::Managed, m_pIB)))
        return ReportError("Create IB");
    if (plat::Failed(
            m_pDevice->CreateVertexBuffer(4 * sizeof(Vertex), 0, kFvf, plat::GfxPool::Managed, m_pVB))) {
        m_pIB.reset();
        return ReportError("Create VB");
    }
    void* p = nullptr;
    if (plat::Failed(m_pIB->Lock(0, 0, &p))) {
        InvalidateDeviceObjects();
        return ReportError("Lock IB");
    }
    const uint16_t idx[6] = {0, 1, 2, 2, 3, 0};
    std::memcpy(p, idx, sizeof(idx));
    m_pIB->Unlock();
    if (plat::Failed(m_pVB->Lock(0, 0, &p))) {
        InvalidateDeviceObjects();
        return ReportError("Lock VB");
    }
    // The quad lies flat at y = 0 from the cell's origin. Its v runs against z: texture row 0 lies
    // along z = 128, the last row along z = 0.
    const Vertex v[4] = {{0.0f, 0.0f, 0.0f, 0.0f, 1.0f},
                         {0.0f, 0.0f, kSpan, 0.0f, 0.0f},
                         {kSpan, 0.0f, kSpan, 1.0f, 0.0f},
                         {kSpan, 0.0f, 0.0f, 1.0f, 1.0f}};
    std::memcpy(p, v, sizeof(v));
    m_pVB->Unlock();
    m_pDest = m_pDevice->CreateTexture(kSize, kSize, plat::GfxFormat::A8R8G8B8);
    if (!m_pDest) {
        InvalidateDeviceObjects();
        return ReportError("Final Tex");
    }
    return plat::kOk;
}

plat::HResult CRippleWater::InvalidateDeviceObjects() {
    m_pDest.reset();
    return CDrawable::InvalidateDeviceObjects();
}

plat::HResult CRippleWater::Step() {
    const std::vector<int32_t>& cur = m_Heights[m_nCurrent];
    std::vector<int32_t>& next = m_Heights[1 - m_nCurrent]; // holds the previous heights
    // Coordinates are clamped, so a neighbour beyond the border reads the border height itself.
    auto at = [&](int x, int y) {
        x = std::clamp(x, 0, kSize - 1);
        y = std::clamp(y, 0, kSize - 1);
        return cur[static_cast<size_t>(y * kSize + x)];
    };
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const int32_t sum = at(x - 1, y) + at(x + 1, y) + at(x, y - 1) + at(x, y + 1);
            int32_t& h = next[static_cast<size_t>(y * kSize + x)];
            // The height two steps back is subtracted from half the neighbours' sum, then the
            // result is damped and cut toward zero. With a sum of 400 and an old height of 0 this
            // gives 200 x 0.952381 = 190; with a sum of 0 and an old height of 100 it gives -95.
            h = static_cast<int32_t>(static_cast<float>(sum / 2 - h) * 0.952381f);
        }
    // The swap comes before the texture checks, so the heights have moved on even when the step
    // then fails.
    m_nCurrent = 1 - m_nCurrent;

    if (m_pSource == nullptr)
        return ReportError("LockSrc");
    const std::vector<uint32_t> src = m_pSource->ReadPixels(0);
    const int sw = m_pSource->Width(), sh = m_pSource->Height();
    if (src.size() != static_cast<size_t>(sw) * static_cast<size_t>(sh) || sw <= 0 || sh <= 0)
        return ReportError("LockSrc");
    if (!m_pDest)
        return ReportError("LockDest");
    std::vector<uint32_t> dest(static_cast<size_t>(kSize * kSize));
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const int dx = at(x + 1, y) - at(x - 1, y);
            const int dy = at(x, y + 1) - at(x, y - 1);
            // The shifted position is clamped to the grid before scaling, which keeps the source
            // index in range. With a difference of 63 at x = 10 the shift is 7, and in a source
            // 256 wide texel 17 x 256 / 64 = 68 is read.
            const int tx = std::clamp(x + RefractionOffset(dx), 0, kSize - 1) * sw / kSize;
            const int ty = std::clamp(y + RefractionOffset(dy), 0, kSize - 1) * sh / kSize;
            dest[static_cast<size_t>(y * kSize + x)] =
                src[static_cast<size_t>(ty) * static_cast<size_t>(sw) + static_cast<size_t>(tx)];
        }
    if (plat::Failed(m_pDest->Update(dest.data(), kSize)))
        return ReportError("UnlockDest");
    return plat::kOk;
}

void CRippleWater::Disturb(int x, int y, int nRadius, int nStrength) {
    std::vector<int32_t>& cur = m_Heights[m_nCurrent];
    const int r = std::clamp(nRadius, 0, kSize);
    for (int j = std::max(0, y - r); j <= std::min(kSize - 1, y + r); ++j)
        for (int i = std::max(0, x - r); i <= std::min(kSize - 1, x + r); ++i) {
            const double d = std::hypot(static_cast<double>(i - x), static_cast<double>(j - y));
            // Cuts the square loop to a circle. With radius 2 and strength 10 the centre gains 0,
            // a direct neighbour 10, a diagonal one 14 and a height two away 20.
            if (d <= r)
                cur[static_cast<size_t>(j * kSize + i)] += static_cast<int32_t>(nStrength * d);
        }
}

bool CWaterGrid::Create(int nMapSize) {
    m_Cells.clear();
    // Sizes are cut to whole cells: 100 gives 12 per side, 256 gives 32, and anything below 8
    // gives none.
    m_nSide = std::clamp(nMapSize, 0, 256) / 8;
    if (m_nSide == 0)
        return false;
    const int n = m_nSide;
    m_Cells.resize(static_cast<size_t>(n * n));
    for (int i = 0; i < n * n; ++i) {
        auto cell = std::make_unique<CRippleWater>();
        // The x cell is i / n and the z cell i % n; Cell() relies on this order when it computes
        // its index.
        cell->m_matWorld = plat::Translation(CRippleWater::kSpan * static_cast<float>(i / n), 0.0f,
                                             CRippleWater::kSpan * static_cast<float>(i % n));
        m_Cells[static_cast<size_t>(i)] = std::move(cell);
    }
    return true;
}

// The cells keep a plain pointer, so the texture must outlive its use by them.
void CWaterGrid::SetTexture(plat::GfxTexture* pTexture) {
    for (auto& cell : m_Cells)
        cell->m_pSource = pTexture;
}

void CWaterGrid::SetFlag(uint8_t byFlag) {
    for (auto& cell : m_Cells)
        cell->m_byFlag = byFlag;
}

void CWaterGrid::SetDevice(plat::GfxDevice* pDevice) {
    for (auto& cell : m_Cells) {
        const plat::Matrix4 at = cell->m_matWorld;
        cell->InitDeviceObjects(pDevice); // resets the matrix
        cell->m_matWorld = at;
        cell->RestoreDeviceObjects();
    }
}

CRippleWater* CWaterGrid::Cell(int nCellX, int nCellZ) {
    if (nCellX < 0 || nCellZ < 0 || nCellX >= m_nSide || nCellZ >= m_nSide)
        return nullptr;
    return m_Cells[static_cast<size_t>(nCellX * m_nSide + nCellZ)].get();
}

int CWaterGrid::Update(float x, float z) {
    const uint32_t dwNow = LoadFrameTime();
    // The unsigned difference stays right when the clock wraps. The stamp below is set even if no
    // cell turns out to be in view.
    if (m_nSide == 0 || dwNow - m_dwLastStep < kStepMs)
        return 0;
    m_dwLastStep = dwNow;
    // Rounding down keeps points left of the map out of cell 0: x = -10 gives -1, while x = 300
    // gives 2 and so columns 1 to 3. Cell() returns null for those outside the grid.
    const int cx = static_cast<int>(std::floor(x / CRippleWater::kSpan));
    const int cz = static_cast<int>(std::floor(z / CRippleWater::kSpan));
    int nStepped = 0;
    for (int i = cx - 1; i <= cx + 1; ++i)
        for (int k = cz - 1; k <= cz + 1; ++k) {
            CRippleWater* cell = Cell(i, k);
            if (cell == nullptr)
                continue;
            const plat::Vec3 vMin = {cell->m_matWorld.m[3][0], 0.0f, cell->m_matWorld.m[3][2]};
            const plat::Vec3 vMax = {vMin.x + CRippleWater::kSpan, 0.0f, vMin.z + CRippleWater::kSpan};
            if (!RippleCellInView(vMin, vMax))
                continue;
            cell->Step();
            ++nStepped;
        }
    return nStepped;
}
