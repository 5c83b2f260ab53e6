// Items and money lying on the ground: the drop, removal and pick-up
// messages, the draw with its bob and sinking, and the hand-over of items
// that turn into live items.
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/ErrorLog.h"
#include "app/FrameTime.h"
#include "pack/FileManager.h"
#include "pack/PackFile.h"
#include "platform/GfxDevice.h"
#include "platform/GfxStates.h"
#include "platform/GfxTexture.h"
#include "platform/MathOps.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ChatManager.h"
#include "ui/windows/ItemSlot.h"
#include "world/Map.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// For this code an item's value is an amount of money; for the others it is a cell number.
constexpr int kDropMoneyCode = 1;
// Items of this sub-type are drawn with their own model instead of the box, and they go at once
// when taken.
constexpr int kDropSubTypeOwnModel = 13;
constexpr int kDropKeepCells = 31; // farther from the own character: freed
constexpr uint32_t kDropAppearMs = 1000;
constexpr uint32_t kDropVanishMs = 1000;
constexpr int kDropBoxTexture = 1002; // NPC texture 2
constexpr int kDropNameTagKind = 2;
constexpr uint32_t kCoinTextureFilter = 0x70004;
constexpr uint32_t kCoinColourKey = 0xFF000000u;

// A linear cell inside the loaded map, split into column and row.
bool DropCellInside(const CMap& map, int nCell, int& nX, int& nZ) {
    // Cells are numbered row by row: with a width of 100, cell 205 is column 5, row 2. A width of
    // zero is refused before it can divide.
    const int w = g_Pc.m_nMapWidth;
    // Callers index m_OccupancyGrid with the result, so kGridSide limits it as well as the map
    // size.
    const int nSide = std::min(2 * map.m_nMapSize, CMapBase::kGridSide);
    if (nCell < 0 || w <= 0)
        return false;
    nX = nCell % w;
    nZ = nCell / w;
    return nX < nSide && nZ < nSide;
}

// The cell an item lies on: money by its position, other items by their value.
bool DroppedItemCell(const CMap& map, const DroppedItem& item, int& nX, int& nZ) {
    // An amount such as 500 would pass for a cell number, so money has to be located by its
    // position.
    if (item.nItemCode == kDropMoneyCode) {
        nX = plat::WorldCell(item.fX);
        nZ = plat::WorldCell(item.fZ);
        const int nSide = std::min(2 * map.m_nMapSize, CMapBase::kGridSide);
        return nX >= 0 && nZ >= 0 && nX < nSide && nZ < nSide;
    }
    return DropCellInside(map, item.nValue, nX, nZ);
}

// Code 0 marks a slot as free. Fields such as the vanish start keep their old values, and
// AddDroppedItem resets the whole record when it reuses the slot.
void FreeDroppedItem(DroppedItem& item) {
    item.nItemCode = 0;
    item.nUnique = 0;
    item.byVanishState = 0;
}

bool IsFarFromOwnCharacter(int nX, int nZ) {
    // The kept region is a square, not a circle: an offset of 31 cells on both axes is still near,
    // 32 on either one is far.
    return std::abs(nX - g_Pc.GetMyCellX(0)) > kDropKeepCells ||
           std::abs(nZ - g_Pc.GetMyCellY(0)) > kDropKeepCells;
}

void ClearDroppedItemNameTag(int nItemCode) {
    // The mark is set by item name, not by slot or unique number.
    g_ChatManager.m_NpcNameTags.SetMark(DroppedItemName(nItemCode), kDropNameTagKind, 0);
}

plat::Matrix4 TranslationMatrix(float x, float y, float z, float fScale) {
    plat::Matrix4 m = plat::Matrix4::Identity();
    // The scale sits on the diagonal and the position in row 3, so the scale doesn't affect the
    // position.
    m.m[0][0] = m.m[1][1] = m.m[2][2] = fScale;
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

void DrawDropMesh(plat::GfxDevice& d, const CResMesh& mesh) {
    if (mesh.m_bLoaded == 0 || !mesh.m_pVB || !mesh.m_pIB || mesh.m_Header.nFaceCount <= 0)
        return;
    d.SetStreamSource(0, mesh.m_pVB.get(), sizeof(plat::MeshVertex));
    d.SetIndices(mesh.m_pIB.get(), 0);
    d.DrawIndexedPrimitive(plat::GfxPrimitive::TriangleList, 0,
                           static_cast<uint32_t>(mesh.m_Header.nVertexCount), 0,
                           static_cast<uint32_t>(mesh.m_Header.nFaceCount));
}

} // namespace

const char* DroppedItemName(int nItemCode) {
    return nItemCode == kDropMoneyCode ? g_InterfaceManager.GetInterfaceText(0, 22)
                                       : CItemSlot::GetName(nItemCode);
}

// Upper bounds are inclusive: 30 gives mesh 0, 31 gives 1, 1000 gives 2 and 10001 gives 4. The
// result stays within the five coin meshes that LoadDroppedItemMeshes loads.
int CMap::CoinMeshForAmount(int nAmount) {
    if (nAmount <= 30)
        return 0;
    if (nAmount <= 60)
        return 1;
    if (nAmount <= 1000)
        return 2;
    if (nAmount <= 10000)
        return 3;
    return 4;
}

// Can be called again after a partial failure: meshes and texture already present are kept, and
// only the rest is tried. Returns true only when the box, the five coins and the coin texture are
// all there.
bool CMap::LoadDroppedItemMeshes(plat::GfxDevice* pDevice) {
    bool bAll = m_DroppedBoxMesh.m_bLoaded != 0 || m_DroppedBoxMesh.Load("Etc\\box.msh", 1);
    char szPath[64];
    for (int i = 0; i < 5; ++i) {
        std::snprintf(szPath, sizeof(szPath), "Etc\\coin_%d.msh", i);
        if (m_CoinMeshes[i].m_bLoaded == 0 && !m_CoinMeshes[i].Load(szPath, 1))
            bAll = false;
    }
    // Without a device the meshes are still tried, but the texture can't be made, so the result is
    // false unless it already exists.
    if (m_pCoinTexture || pDevice == nullptr)
        return bAll && m_pCoinTexture != nullptr;
    CPackFile* pFile = g_FileManager.OpenDataFile("Etc\\coin.tex");
    if (pFile == nullptr || pFile->m_pData == nullptr || pFile->m_nSize <= 0) {
        // A file that opened but holds no data still has to be closed.
        if (pFile != nullptr)
            g_FileManager.CloseDataFile(pFile);
        return false;
    }
    plat::GfxImageLoad load;
    load.pool = plat::GfxPool::Managed;
    load.filter = kCoinTextureFilter;
    load.colourKey = kCoinColourKey;
    std::string error;
    // A failure is logged without returning, so the data file is closed on both paths.
    if (plat::Failed(pDevice->CreateTextureFromFileInMemory(
            pFile->m_pData, static_cast<size_t>(pFile->m_nSize), load, m_pCoinTexture, &error))) {
        ErrorLogLocation(__FILE__, __LINE__);
        ErrorLogPrintf("Etc\\coin.tex: %s", error.c_str());
        bAll = false;
    }
    g_FileManager.CloseDataFile(pFile);
    return bAll && m_pCoinTexture != nullptr;
}

void CMap::ReleaseDroppedItemMeshes() {
    m_DroppedBoxMesh.Release();
    for (CResMesh& mesh : m_CoinMeshes)
        mesh.Release();
    m_pCoinTexture.reset();
}

// The cell is ignored; code and unique number together identify a drop. Returns kDroppedItems, one
// past the last slot, when nothing matches, so callers must test for it before indexing. Code 0
// never matches, as it marks free slots.
int CMap::FindDroppedItem(int /*nCell*/, int nItemCode, int nUnique) const {
    for (int i = 0; i < kDroppedItems; ++i)
        if (m_DroppedItems[i].nItemCode == nItemCode && m_DroppedItems[i].nUnique == nUnique &&
            nItemCode != 0)
            return i;
    return kDroppedItems;
}

// Puts a drop into the first free slot and marks its cell. The message is ignored outside world
// mode, for a cell off the map, for a drop already listed and when all slots are taken.
void CMap::AddDroppedItem(int nItemCode, int nUnique, uint8_t byLive, int nCell, int nValue) {
    int x = 0, z = 0;
    if (g_App.m_nGameMode != CClientApp::kModeWorld || !DropCellInside(*this, nCell, x, z))
        return;
    // A live item skips the ground slots altogether, including the duplicate check below.
    if (byLive == 1) {
        CreateLiveItem(nItemCode, nUnique, nCell, 0);
        return;
    }
    if (FindDroppedItem(nCell, nItemCode, nUnique) != kDroppedItems)
        return;
    DroppedItem* pSlot = nullptr;
    for (DroppedItem& item : m_DroppedItems)
        if (item.nItemCode == 0) {
            pSlot = &item;
            break;
        }
    if (pSlot == nullptr)
        return;
    // The grid changes only once a slot is found, so a refused drop leaves the cell as it was.
    OccupancyCell& cell = m_OccupancyGrid[x][z];
    cell.Clear();
    cell.type = 12;
    cell.firstId = nItemCode;
    cell.secondId = nUnique;

    DroppedItem& item = *pSlot;
    // Wipes what the slot's last item left behind; an old vanish start would make the new one sink
    // at once.
    item = DroppedItem{};
    item.nItemCode = nItemCode;
    item.nUnique = nUnique;
    int vx = 0, vz = 0;
    // An item's value names its cell; one outside the map takes the message's.
    item.nValue = nItemCode != kDropMoneyCode && !DropCellInside(*this, nValue, vx, vz) ? nCell : nValue;
    // Middle of an 8-unit cell: column 10 gives 84.
    item.fX = static_cast<float>(x) * 8.0f + 4.0f;
    item.fY = GetTerrainHeight(x, z);
    item.fZ = static_cast<float>(z) * 8.0f + 4.0f;
    item.matWorld = TranslationMatrix(item.fX, item.fY, item.fZ, 1.0f);
    // RenderDroppedItems skips the item until this time has passed, one second from now.
    item.dwAppearTime = LoadFrameTime() + kDropAppearMs;
}

// A drop with no ground slot is passed on to LiveItemDeath, as it may have become a live item. The
// cell cleared is the one in the message, while TakeDroppedItem works it out from the item.
void CMap::RemoveDroppedItem(int nCell, int nItemCode, int nUnique) {
    const int slot = FindDroppedItem(nCell, nItemCode, nUnique);
    if (slot == kDroppedItems) {
        LiveItemDeath(nItemCode, nUnique, 1);
        return;
    }
    ClearDroppedItemNameTag(nItemCode);
    int x = 0, z = 0;
    if (DropCellInside(*this, nCell, x, z))
        m_OccupancyGrid[x][z].Clear();
    FreeDroppedItem(m_DroppedItems[slot]);
    // Otherwise the hover index would point at a free slot, which the next drop may fill.
    if (m_nHoveredDroppedItem == slot)
        m_nHoveredDroppedItem = -1;
}

// Starts the end of a drop that was taken. State 0 lets the box sink and vanish; other states turn
// it into a live item. RenderDroppedItems carries out both over the next second.
void CMap::TakeDroppedItem(int nItemCode, int nUnique, int nVanishState) {
    const int slot = FindDroppedItem(0, nItemCode, nUnique);
    if (slot == kDroppedItems) {
        LiveItemDeath(nItemCode, nUnique, 1);
        return;
    }
    ClearDroppedItemNameTag(nItemCode);
    DroppedItem& item = m_DroppedItems[slot];
    int x = 0, z = 0;
    // Must come before the slot is freed: freeing sets the code to 0, and money would then be
    // looked up by its amount as if that were a cell.
    const bool bInside = DroppedItemCell(*this, item, x, z);
    if (nItemCode == kDropMoneyCode ||
        Player_Manager::GetItemSubType(static_cast<uint32_t>(nItemCode)) == kDropSubTypeOwnModel) {
        FreeDroppedItem(item);
    } else {
        // A start time other than 0 is what tells the draw that the item is being taken.
        item.dwVanishStart = LoadFrameTime();
        item.byVanishState = static_cast<uint8_t>(nVanishState);
    }
    if (m_nHoveredDroppedItem == slot)
        m_nHoveredDroppedItem = -1;
    if (bInside)
        m_OccupancyGrid[x][z].Clear();
}

void CMap::ResetDroppedItems() {
    for (DroppedItem& item : m_DroppedItems)
        if (item.nItemCode != 0)
            FreeDroppedItem(item);
    m_nHoveredDroppedItem = -1;
}

// Frees items that are off the map or too far from the own character, the same test
// RenderDroppedItems makes for items that have appeared.
void CMap::RefreshDroppedItems() {
    for (DroppedItem& item : m_DroppedItems) {
        int x = 0, z = 0;
        if (item.nItemCode != 0 && (!DroppedItemCell(*this, item, x, z) || IsFarFromOwnCharacter(x, z)))
            FreeDroppedItem(item);
    }
}

// Does more than draw: it frees far items, ends vanishing ones, creates live items and advances
// the arcs. All of that also runs without a device, and only the drawing is left out.
void CMap::RenderDroppedItems() {
    const uint32_t now = LoadFrameTime();
    // Unsigned subtraction gives the right gap even when the millisecond clock wraps. The result
    // is in seconds.
    const float fElapsed = static_cast<float>(now - m_dwDroppedItemClock) * 0.001f;
    m_dwDroppedItemClock = now;
    plat::GfxDevice* d = m_pDevice;
    if (d != nullptr) {
        d->SetRenderState(plat::rs::kAlphaBlendEnable, 1);
        d->SetVertexShader(plat::kFvfMeshVertex);
        plat::GfxMaterial material = {};
        material.diffuse = material.ambient = material.specular =
            material.emissive = {1.0f, 1.0f, 1.0f, 1.0f};
        d->SetMaterial(material);
    }
    for (DroppedItem& item : m_DroppedItems) {
        // The signed difference also holds across a clock wrap. Skipped items don't reach the
        // progress step at the end of the loop, so their arc starts only once they appear.
        if (item.nItemCode == 0 || static_cast<int32_t>(now - item.dwAppearTime) <= 0)
            continue;
        int x = 0, z = 0;
        const bool bInside = DroppedItemCell(*this, item, x, z);
        if (!bInside || IsFarFromOwnCharacter(x, z)) {
            FreeDroppedItem(item);
            continue;
        }
        const bool bMoney = item.nItemCode == kDropMoneyCode;
        float px = item.fX, py = item.fY, pz = item.fZ;
        float e = 0.0f;
        if (!bMoney) {
            // Progress counts seconds, so the arc lasts half a second, with 2 * progress running
            // from 0 to 1. For length 1 and scale 1, progress 0.25 gives h = 0.5 and a height of 2
            // - 1 = 1; at 0.5 the height is back to 0.
            if (item.fArcProgress < 0.5f) {
                const float h = 2.0f * item.fArcProgress * item.fArcLength;
                // A scale of 0 would divide by zero below, so 1 stands in.
                const float fScale = item.fArcScale != 0.0f ? item.fArcScale : 1.0f;
                px += 2.0f * item.fArcProgress * item.fArcX;
                py += 4.0f * h - 4.0f * h * h / fScale;
                pz += 2.0f * item.fArcProgress * item.fArcZ;
                e = item.bRaised != 0 ? 2.0f : 0.0f;
            } else {
                // After the arc the item bobs between 1 and 3 units above the ground, one round
                // taking about 6.3 seconds.
                e = std::sin(static_cast<float>(now) * 0.001f) + 2.0f;
            }
        }
        // From here the lift set above is replaced, so a taken item stops bobbing.
        if (item.dwVanishStart != 0) {
            const float fTaken = static_cast<float>(static_cast<int32_t>(now - item.dwVanishStart));
            if (item.byVanishState == 0) {
                if (fTaken > static_cast<float>(kDropVanishMs)) {
                    FreeDroppedItem(item);
                    continue;
                }
                // Sinks from 2 to 0 in 200 ms (1 left after 100 ms), then rests on the ground
                // until the second is over.
                e = std::max(0.0f, 2.0f - fTaken * 0.01f);
            } else {
                // Sinks in the same way, but once below 0, after 200 ms, it trembles by up to half
                // a unit until the second is over and it turns into a live item.
                e = 2.0f - fTaken * 0.01f;
                if (e < 0.0f) {
                    if (fTaken >= static_cast<float>(kDropVanishMs)) {
                        int lx = 0, lz = 0;
                        // The cell is checked again before the hand-over; the slot is freed either
                        // way.
                        if (DropCellInside(*this, item.nValue, lx, lz))
                            CreateLiveItem(item.nItemCode, item.nUnique, item.nValue, 1);
                        FreeDroppedItem(item);
                        continue;
                    }
                    e = 0.5f * std::sin(static_cast<float>(now) * 0.1f);
                }
            }
        }
        // Money is drawn at double size and gets no lift, since the arc and the bob are skipped
        // for it.
        item.matDraw = TranslationMatrix(px, py + e, pz, bMoney ? 2.0f : 1.0f);
        if (d != nullptr) {
            d->SetTransform(plat::kTransformWorld, item.matDraw);
            if (bMoney) {
                d->SetTexture(0, m_pCoinTexture.get());
                // Set for each mesh, so the draw doesn't depend on the state an item model drawn
                // earlier in the loop has left.
                d->SetVertexShader(plat::kFvfMeshVertex);
                DrawDropMesh(*d, m_CoinMeshes[CoinMeshForAmount(item.nValue)]);
            } else if (Player_Manager::GetItemSubType(static_cast<uint32_t>(item.nItemCode)) ==
                       kDropSubTypeOwnModel) {
                g_Player_Manager.DrawItemModel(
                    1, item.matDraw,
                    g_Player_Manager.FindItemModel(static_cast<uint32_t>(item.nItemCode), nullptr), -1, -1,
                    0);
            } else if (g_Player_Manager.BindTexture(0, kDropBoxTexture)) {
                d->SetVertexShader(plat::kFvfMeshVertex);
                DrawDropMesh(*d, m_DroppedBoxMesh);
            }
        }
        // Seconds since the last call, so the arc's pace doesn't depend on the frame rate.
        item.fArcProgress += fElapsed;
    }
}
