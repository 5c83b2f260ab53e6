// The map's placed effects: the loader's slots, their clearing, the editing
// operations, the visibility pass and the ambient particles.
#include "MapFixture.h"

#include "app/FrameTime.h"
#include "fixtures/OpenFrustum.h"

#include <cstring>
#include <string>

namespace {

using mapfixture::AddMap;
using mapfixture::MapTest;
using mapfixture::NumberedMap;

// Builds a map of 2 x 2 blocks whose effects can be told apart after loading: effect i has kind i
// + 2 and stands at x = 10 (i + 1), so the third has kind 4 and x 30.
MapFileData MapWithEffects(int nEffects) {
    MapFileData file = NumberedMap(2);
    file.effects.resize(static_cast<size_t>(nEffects));
    for (int i = 0; i < nEffects; ++i) {
        file.effects[static_cast<size_t>(i)].kind = static_cast<int16_t>(i + 2);
        file.effects[static_cast<size_t>(i)].matWorld = plat::Matrix4::Identity();
        file.effects[static_cast<size_t>(i)].matWorld.m[3][0] = 10.0f * static_cast<float>(i + 1);
    }
    return file;
}

// Goes through the whole table by the animating flag and not by m_nMapEffectCount, so tests can
// hold the count against the slots really in use.
int SlotsInUse() {
    int n = 0;
    for (const CMapEffectMesh& effect : g_Map.m_MapEffects)
        n += effect.m_bAnimating != 0;
    return n;
}

// g_Map outlives every test, so the teardown puts back the preview and particle state that the
// base class does not reset. The effects are cleared while the device that made their buffers
// still exists.
class MapEffectsTest : public MapTest {
protected:
    OpenFrustum frustum;
    void TearDown() override {
        g_Map.ClearMapEffects();
        g_Map.m_nPreviewKind = 0;
        g_Map.m_matEffectPreview = plat::Matrix4::Identity();
        g_Map.m_AmbientParticles = CParticleSystem();
        MapTest::TearDown();
    }
};

TEST_F(MapEffectsTest, TheLoaderCreatesASlotPerEffectAndAMapChangeFreesThemAll) {
    fixtures::PackMembers members;
    AddMap(members, 4, WriteMapFile(MapWithEffects(3), 0, 0));
    AddMap(members, 5, WriteMapFile(MapWithEffects(1), 0, 0));
    Start(members);
    ASSERT_TRUE(g_Map.LoadMap(4));
    EXPECT_EQ(g_Map.m_nMapEffectCount, 3);
    EXPECT_EQ(SlotsInUse(), 3);
    // A reference into the table itself, so it shows whatever the slot holds at the moment it is
    // read.
    const CMapEffectMesh& third = g_Map.m_MapEffects[2];
    EXPECT_EQ(third.m_nKind, 4);
    EXPECT_EQ(third.m_matWorld.m[3][0], 30.0f);
    EXPECT_EQ(third.m_pDevice, device.get());
    // The buffer is made even though the effect finds no textures; the missing textures do not
    // keep the slot from being used.
    EXPECT_NE(third.m_pVB, nullptr);
    EXPECT_EQ(third.m_pFirstTexture, nullptr) << "no kind has textures";
    EXPECT_EQ(third.m_pSecondTexture, nullptr);

    // The loader's map change.
    g_Map.FreeMap();
    g_Map.ClearObjects();
    g_Map.ClearMapEffects();
    EXPECT_TRUE(g_Map.StopAmbientParticles());
    ASSERT_TRUE(g_Map.LoadMap(5));
    // One and not four: the count started again and the new effect took slot 0.
    EXPECT_EQ(g_Map.m_nMapEffectCount, 1);
    EXPECT_EQ(SlotsInUse(), 1);
    EXPECT_EQ(g_Map.m_MapEffects[0].m_matWorld.m[3][0], 10.0f);
    // Slots 1 and 2 belonged to the first map. They must hold neither a buffer nor a device
    // afterwards.
    EXPECT_EQ(g_Map.m_MapEffects[1].m_pVB, nullptr);
    EXPECT_EQ(g_Map.m_MapEffects[2].m_pDevice, nullptr);
}

TEST_F(MapEffectsTest, ClearingWithCountZeroStillReleasesThePreview) {
    // This test opens no pack and never calls InitDeviceObjects, so the device is handed over
    // directly.
    g_Map.m_pDevice = device.get();
    g_Map.RecreateEffectPreview(3);
    // A stale index, planted so that the reset to -1 below can be seen.
    g_Map.m_nLastMapEffect = 7;
    ASSERT_EQ(g_Map.m_EffectPreview.m_bAnimating, 1);
    // The point of the test: a clear that returned early on a count of 0 would leave the preview's
    // buffer behind.
    ASSERT_EQ(g_Map.m_nMapEffectCount, 0);
    g_Map.ClearMapEffects();
    EXPECT_EQ(g_Map.m_EffectPreview.m_bAnimating, 0);
    EXPECT_EQ(g_Map.m_EffectPreview.m_pVB, nullptr);
    EXPECT_EQ(g_Map.m_nLastMapEffect, -1);
    EXPECT_EQ(g_Map.m_nMapEffectCount, 0);
}

TEST_F(MapEffectsTest, EffectsArePlacedFromThePreviewAndTakenBack) {
    g_Map.m_pDevice = device.get();
    // Cell (3, 4) stands on block (1, 2), all of its corners at 12.
    const int nSavedTerrainSize = g_Map.m_nTerrainSize;
    // Gives the map a size so that cell (3, 4) lies inside it. Blocks are two cells wide and
    // indexed [z][x], hence [2][1] for the corners.
    g_Map.m_nTerrainSize = 8;
    for (TerrainVertex& corner : g_Map.m_TerrainBlocks[2][1].corners)
        corner.y = 12.0f;
    g_Map.RecreateEffectPreview(6);
    g_Map.PlaceEffectPreview(3, 4);
    // The size and the corners go back before the first check, so a failing ASSERT cannot leave
    // them changed for other tests.
    g_Map.m_nTerrainSize = nSavedTerrainSize;
    for (TerrainVertex& corner : g_Map.m_TerrainBlocks[2][1].corners)
        corner.y = 0.0f;
    // The position is 8 * cell - 4: cell 3 gives x 20 and cell 4 gives z 28, with the height taken
    // from the block.
    EXPECT_EQ(g_Map.m_matEffectPreview.m[3][0], 20.0f);
    EXPECT_EQ(g_Map.m_matEffectPreview.m[3][1], 12.0f);
    EXPECT_EQ(g_Map.m_matEffectPreview.m[3][2], 28.0f);
    EXPECT_EQ(g_Map.m_EffectPreview.m_matWorld.m[3][2], 28.0f);

    // The return value is the slot taken. The effect gets its own copy of the preview's kind and
    // place, so moving the preview next leaves slot 0 at x 20.
    ASSERT_EQ(g_Map.AddMapEffect(), 0);
    g_Map.PlaceEffectPreview(10, 10);
    ASSERT_EQ(g_Map.AddMapEffect(), 1);
    EXPECT_EQ(g_Map.m_nMapEffectCount, 2);
    EXPECT_EQ(g_Map.m_nLastMapEffect, 1);
    EXPECT_EQ(g_Map.m_MapEffects[0].m_nKind, 6);
    EXPECT_EQ(g_Map.m_MapEffects[0].m_matWorld.m[3][0], 20.0f);
    EXPECT_EQ(g_Map.m_MapEffects[1].m_matWorld.m[3][0], 76.0f);

    // Animation runs over the slots in use.
    StoreFrameTime(3000);
    g_Map.AnimateMapEffects();
    g_Map.AnimateEffectPreview();
    EXPECT_FLOAT_EQ(g_Map.m_MapEffects[1].GetScroll(), -2.0f);
    EXPECT_FLOAT_EQ(g_Map.m_EffectPreview.GetScroll(), -2.0f);
    // Slot 2 is free and keeps its scroll at 0, so the pass does not animate the whole table.
    EXPECT_FLOAT_EQ(g_Map.m_MapEffects[2].GetScroll(), 0.0f);

    // Undo gives the last one back to the preview, once.
    g_Map.PlaceEffectPreview(0, 0);
    // The preview was just moved to cell (0, 0), so the 76 found below can only come from the
    // effect taken back.
    EXPECT_TRUE(g_Map.UndoMapEffect());
    EXPECT_EQ(g_Map.m_MapEffects[1].m_bAnimating, 0);
    EXPECT_EQ(g_Map.m_nMapEffectCount, 1);
    EXPECT_EQ(g_Map.m_matEffectPreview.m[3][0], 76.0f);
    EXPECT_EQ(g_Map.m_EffectPreview.m_matWorld.m[3][0], 76.0f);
    EXPECT_EQ(g_Map.m_EffectPreview.m_bAnimating, 1);
    // Undo goes back one step only. The second call fails and leaves slot 0 alone, although one
    // effect is still placed.
    EXPECT_FALSE(g_Map.UndoMapEffect());
    EXPECT_EQ(g_Map.m_nMapEffectCount, 1);

    // The freed slot is the first free one again; a full table takes no more.
    EXPECT_EQ(g_Map.AddMapEffect(), 1);
    // Slots are handed out in rising order, so the loop index is also the expected return value.
    // With the table full, the next call gives -1 and the count does not move.
    for (int i = 2; i < kMapMaxEffects; ++i)
        ASSERT_EQ(g_Map.AddMapEffect(), i);
    EXPECT_EQ(g_Map.AddMapEffect(), -1);
    EXPECT_EQ(g_Map.m_nMapEffectCount, kMapMaxEffects);

    g_Map.ReleaseEffectPreview();
    EXPECT_EQ(g_Map.m_EffectPreview.m_bAnimating, 0);
    // Releasing the preview also forgets which effect could be undone, while the placed effects
    // stay until they are cleared.
    EXPECT_EQ(g_Map.m_nLastMapEffect, -1);
    g_Map.ClearMapEffects();
    EXPECT_EQ(SlotsInUse(), 0);
}

TEST_F(MapEffectsTest, OnlyTheBaseVersionTestsTheEffectsVisibility) {
    g_Map.m_pDevice = device.get();
    g_Map.RecreateEffectPreview(0);
    ASSERT_EQ(g_Map.AddMapEffect(), 0);
    EXPECT_TRUE(g_Map.RenderEffects());
    EXPECT_EQ(g_Map.m_MapEffects[0].m_bVisible, 0) << "the map's own version tests nothing";
    CMapBase& base = g_Map;
    // The qualified name calls the base version directly; a plain call through the reference could
    // end in the map's own version again.
    EXPECT_TRUE(base.CMapBase::RenderEffects());
    EXPECT_EQ(g_Map.m_MapEffects[0].m_bVisible, 1);
    EXPECT_EQ(g_Map.m_MapEffects[1].m_bVisible, 0) << "a free slot is left alone";
    g_Camera.m_Planes[0][3] = -1.0e6f; // everything behind the first plane
    EXPECT_TRUE(base.CMapBase::RenderEffects());
    // The flag is written on every pass in both directions: an effect seen before is marked unseen
    // once it leaves the frustum.
    EXPECT_EQ(g_Map.m_MapEffects[0].m_bVisible, 0) << "outside the camera's frustum";
}

TEST_F(MapEffectsTest, TheAmbientParticlesStopRestartAndMove) {
    g_Map.RestartAmbientParticles();
    EXPECT_EQ(g_Map.m_AmbientParticles.m_bEnabled, 1);
    g_Map.MoveAmbientParticles({1.0f, 2.0f, 3.0f});
    EXPECT_EQ(g_Map.m_AmbientParticles.m_vPos.y, 2.0f);
    // Stopping only switches the particles off. Their position survives, as the z of 3 shows.
    EXPECT_TRUE(g_Map.StopAmbientParticles());
    EXPECT_EQ(g_Map.m_AmbientParticles.m_bEnabled, 0);
    EXPECT_EQ(g_Map.m_AmbientParticles.m_vPos.z, 3.0f);
}

} // namespace
