// The sample folder's map objects, read by the real readers: the selection
// marker, "Obj\\info.dat", the resource sets of maps 1 and 2 with their NPC
// lists and the models map 1 places, without an error line.
#include "EngineLibs/OBJ/ObjManager.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "ResFixture.h"
#include "app/ClientApp.h"
#include "fixtures/ObservedCalls.h"
#include "fixtures/SampleFolder.h"
#include "world/Map.h"

#include <cmath>
#include <cstdio>
#include <span>

using namespace restest;

namespace {

// Runs the sample folder's object data through the global object, player and map managers in the
// order the data depends on: selection marker and rules first, then each map's resource set, then
// the models that refer into that set by number. The managers are process-wide, so TearDown
// releases what the test filled. Errors are judged by the count of error lines, which must not
// grow between the opening of the folder and the end.
class SampleObjectsTest : public ResFixture {
protected:
    void TearDown() override {
        Player_Manager& pm = g_Player_Manager;
        // Each subspan runs from the NPC base to the end of its table, so entries below the base
        // stay untouched.
        for (CResMesh& m : std::span(pm.m_Meshes).subspan(Player_Manager::kNpcMeshBase))
            m.Release();
        for (CResTexture& t : std::span(pm.m_Textures).subspan(Player_Manager::kNpcTextureBase))
            t.Init();
        for (CResAni& a : std::span(pm.m_Anis).subspan(Player_Manager::kNpcAniBase))
            a.Release();
        for (CItemModel& i : std::span(pm.m_ItemModels).subspan(Player_Manager::kNpcItemBase))
            i.Release();
        g_ObjManager.ReleaseSet();
        g_ObjManager.ReleaseSelection();
        g_ObjManager.m_nLastMifMap = -1;
        g_ObjManager.LoadInfo("missing");
        g_Map.m_SelectionPoint.Destroy();
        for (CMapObject& model : g_Map.m_FarModels)
            model.Destroy();
        g_Map.m_nFarModelCount = 0;
        TakeObservedCalls();
        ResFixture::TearDown();
    }
};

TEST_F(SampleObjectsTest, SelectionInfoSetsAndModelsLoad) {
    ASSERT_TRUE(fixtures::OpenSampleFolder(dir / "sample"));
    // Counted after the folder is open, so lines logged earlier don't fail the comparison at the
    // end.
    const size_t nLines = ErrorLines().size();
    g_ObjManager.LoadSelectionAndInfo();
    EXPECT_EQ(g_Map.m_SelectionPoint.m_bLoaded, 1);
    EXPECT_TRUE(g_ObjManager.m_SelectionTexture.IsLoaded());
    const struct {
        int nObject, nDistance, nLight;
    } rules[] = {{100, -2, 0}, {101, -3, 1}, {102, -5, 0}, {103, -6, 0}, {104, 0, 0}, {105, 106, 0}};
    for (const auto& r : rules) {
        EXPECT_EQ(g_ObjManager.GetDistanceRule(r.nObject), r.nDistance) << r.nObject;
        EXPECT_EQ(g_ObjManager.GetLightRule(r.nObject), r.nLight) << r.nObject;
    }
    ASSERT_EQ(g_Map.m_nFarModelCount, 1);
    // The rule value of object 105 above is 106, the very number looked up here. The assertion
    // before it stops the test if no far model was loaded, ahead of the dereference.
    EXPECT_EQ(g_Map.FindObjectDefinition(106)->m_bLoaded, 1);

    // Map 1 comes last on purpose: its set must be the current one when the models below look up
    // their meshes and textures.
    for (int nMap : {2, 1}) {
        SCOPED_TRACE(nMap);
        ASSERT_TRUE(g_ObjManager.LoadMapResources(nMap));
        for (int i = 0; i < g_ObjManager.m_nMeshCount; ++i)
            EXPECT_EQ(g_ObjManager.m_pMeshes[i].m_bLoaded, 1) << i;
        for (int i = 0; i < g_ObjManager.m_nTextureCount; ++i)
            EXPECT_TRUE(g_ObjManager.m_pTextures[i].IsLoaded()) << i;
        for (int i = 0; i < g_ObjManager.m_nAniCount; ++i)
            EXPECT_EQ(g_ObjManager.m_pAnis[i].m_bLoaded, 1) << i;
    }
    // The NPC lists: the wolf's skinned mesh and the pouch's rigid one with
    // both forms, a texture, an animation and an item model.
    const Player_Manager& pm = g_Player_Manager;
    for (int n : {0, 3}) {
        const CResMesh& mesh = pm.m_Meshes[Player_Manager::kNpcMeshBase + n];
        EXPECT_EQ(mesh.m_bLoaded, 1) << n;
        EXPECT_NE(mesh.m_pVB, nullptr) << n;
        EXPECT_FALSE(mesh.m_Vertices.empty()) << n;
    }
    EXPECT_TRUE(pm.m_Textures[Player_Manager::kNpcTextureBase + 1].IsLoaded());
    EXPECT_EQ(pm.m_Anis[Player_Manager::kNpcAniBase].m_bLoaded, 1);
    EXPECT_EQ(pm.m_ItemModels[Player_Manager::kNpcItemBase + 2].m_bLoaded, 1);
    // Every model map 1 places names meshes, textures and an animation of
    // the set.
    for (int nId = 100; nId <= 105; ++nId) {
        SCOPED_TRACE(nId);
        char szPath[32];
        // Padded to four digits: 100 gives Obj\0100.fnx_obj, 16 characters, well within the
        // buffer.
        std::snprintf(szPath, sizeof(szPath), "Obj\\%04d.fnx_obj", nId);
        CMapObject model;
        model.m_nId = nId;
        model.m_nPartCount = 2;
        ASSERT_TRUE(model.Load(szPath, 0));
        for (int i = 0; i < model.m_nMeshCount; ++i) {
            EXPECT_GT(g_ObjManager.GetMeshVertexCount(model.m_MeshNumber[i]), 0);
            EXPECT_TRUE(g_ObjManager.RequestTexture(model.m_MeshTexture[i]));
        }
        for (const TextureCycle& cycle : model.GetPart(0)->m_Cycles)
            for (int c = 0; c < cycle.nCount; ++c)
                EXPECT_TRUE(g_ObjManager.RequestTexture(cycle.nTexture[c]));
        // -1 marks a model without an animation, which has no key to look up.
        if (model.m_nAnimation != -1) {
            // A unit quaternion's w is the cosine of half the angle, so 0.05 here means a turn of
            // 0.1 radians. The comparison is exact, with no tolerance.
            EXPECT_EQ(g_ObjManager.GetAniKeyRotation(model.m_nAnimation, 0, 1).w, std::cos(0.05f));
        }
    }
    EXPECT_EQ(ErrorLines().size(), nLines);
}

} // namespace
