// The sample folder's dropped-item meshes and the draw of money, a boxed
// item and an item with its own model on the null device.
#include "NpcFixture.h"

#include "platform/GfxDevice.h"

#include <algorithm>
#include <string>

namespace {

using namespace npctest;

// Lends the shared null device to the global map for one test and reads the device's call log to
// count draws, so no picture is needed.
class DroppedItemDrawTest : public NpcFixture {
protected:
    void SetUp() override {
        NpcFixture::SetUp();
        if (IsSkipped())
            return;
        m_nSavedSize = g_Map.m_nMapSize;
        g_Map.m_nMapSize = 256;
        g_Map.m_pDevice = s_device.get();
        g_Map.ResetDroppedItems();
    }
    void TearDown() override {
        // The drops and their meshes go while the map still has its device pointer, which is
        // cleared after them.
        g_Map.ResetDroppedItems();
        g_Map.ReleaseDroppedItemMeshes();
        g_Map.m_pDevice = nullptr;
        g_Map.m_nMapSize = m_nSavedSize;
        for (auto& column : g_Map.m_OccupancyGrid)
            for (OccupancyCell& cell : column)
                cell.Clear();
        NpcFixture::TearDown();
    }
    static int Draws() {
        const auto& log = s_device->CallLog();
        // rfind with position 0 can match just at the start of the entry, so this is a prefix
        // test.
        return static_cast<int>(std::count_if(log.begin(), log.end(), [](const std::string& c) {
            return c.rfind("DrawIndexedPrimitive", 0) == 0;
        }));
    }
    int m_nSavedSize = 0;
};

TEST_F(DroppedItemDrawTest, TheSampleMeshesLoadAndEachDropDraws) {
    ASSERT_TRUE(g_Map.LoadDroppedItemMeshes(s_device.get()));
    ASSERT_NE(g_Map.m_pCoinTexture, nullptr);
    for (const CResMesh& coins : g_Map.m_CoinMeshes)
        EXPECT_EQ(coins.m_bLoaded, 1);
    EXPECT_EQ(g_Map.m_DroppedBoxMesh.m_bLoaded, 1);

    // The last argument is the amount, 20000, for the money, but the cell once more for the other
    // two drops.
    g_Map.AddDroppedItem(1, 1, 0, Cell(kOwnX + 1, kOwnZ), 20000);
    g_Map.AddDroppedItem(0x01010001, 2, 0, Cell(kOwnX + 2, kOwnZ), Cell(kOwnX + 2, kOwnZ));
    // The sample's crystal (sub-type 13) lies as its own item model.
    constexpr int32_t kCrystal = 0x01010D01;
    const int crystal = g_Player_Manager.FindItemModel(kCrystal, nullptr);
    ASSERT_GE(crystal, 0);
    g_Map.AddDroppedItem(kCrystal, 3, 0, Cell(kOwnX + 3, kOwnZ), Cell(kOwnX + 3, kOwnZ));
    // Cleared once for both renders: the first must add no draw at 500 ms, so the three counted at
    // 1500 ms come from the second.
    s_device->ClearCallLog();
    StoreFrameTime(kNow + 500);
    g_Map.RenderDroppedItems();
    EXPECT_EQ(Draws(), 0) << "nothing in the first second";
    StoreFrameTime(kNow + 1500);
    g_Player_Manager.RequestTexture(0, 1002);
    g_Player_Manager.RequestTexture(1, g_Player_Manager.m_ItemModels[crystal].m_nTexture);
    s_device->BeginScene();
    g_Map.RenderDroppedItems();
    s_device->EndScene();
    EXPECT_EQ(Draws(), 3) << "the coin heap, the box and the crystal";
    const DroppedItem& money = g_Map.m_DroppedItems[0];
    // The first matrix element shows the scale: 2 for the money, 1 for the boxed item.
    EXPECT_FLOAT_EQ(money.matDraw.m[0][0], 2.0f) << "money at scale 2";
    EXPECT_FLOAT_EQ(g_Map.m_DroppedItems[1].matDraw.m[0][0], 1.0f);
}

} // namespace
