// Drawing map objects on the null device: the level of detail, key and bone
// animation by distance, textures not ready, the guild flag's second stage,
// the far models, the two passes' filter and the part list's sort.
#include "EngineLibs/OBJ/GuildFlag.h"
#include "EngineLibs/OBJ/ObjManager.h"
#include "ResFixture.h"
#include "app/ClientApp.h"
#include "app/FrameTime.h"
#include "fixtures/ImageFiles.h"
#include "fixtures/ObjectFiles.h"
#include "fixtures/ObservedCalls.h"
#include "platform/GfxBuffer.h"
#include "platform/MathOps.h"
#include "world/Camera.h"
#include "world/Map.h"
#include "world/SceneTint.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace restest;

namespace {

// Keeps what each indexed draw saw: the world matrix and stage 1's texture.
class DrawRecordingDevice : public plat::NullDevice {
public:
    using NullDevice::NullDevice;
    // Takes the state before passing the call on, because the caller may change it right after the
    // draw. Entry i of all three lists belongs to draw i.
    plat::HResult DrawIndexedPrimitive(plat::GfxPrimitive type, uint32_t minIndex, uint32_t numVertices,
                                       uint32_t startIndex, uint32_t primitiveCount) override {
        plat::Matrix4 world;
        GetTransform(plat::kTransformWorld, world);
        worlds.push_back(world);
        stage1.push_back(GetTexture(1));
        alphas.push_back(GetMaterial().diffuse.a);
        return NullDevice::DrawIndexedPrimitive(type, minIndex, numVertices, startIndex, primitiveCount);
    }
    // Called before the draw under test, so that the counts and indexes start from zero.
    void Forget() {
        worlds.clear();
        stage1.clear();
        alphas.clear();
    }
    std::vector<plat::Matrix4> worlds;
    std::vector<plat::GfxTexture*> stage1;
    std::vector<float> alphas;
};

std::string DrawTestTexture() {
    return imagefiles::Tga(imagefiles::Pixels4x4(), 4, 4, 2, 24, false, 0);
}

// Meshes 3 (keys), 4 (static), 5 (skinned); textures 8 and 9 loaded at
// once; animation 2.
class MapObjectDrawTest : public ResFixture {
protected:
    void SetUp() override {
        ResFixture::SetUp();
        // The recorder takes the base fixture's place before any resource is loaded, so the set's
        // buffers and textures belong to it.
        recorder = std::make_unique<DrawRecordingDevice>(plat::GfxCreateParams{64, 64});
        g_pDevice = recorder.get();
        g_App.m_nGameMode = CClientApp::kModeWorld;
        // A fixed time lets the tests say exactly how far a key clock or the sort period has run.
        StoreFrameTime(1000000);
        m_nSavedMood = g_SceneTint.m_nMood;
        // The mood is global, so its value is kept and TearDown puts it back.
        g_SceneTint.m_nMood = 1;
        g_Map.m_nMapType = 0;
        g_Map.m_nLoadedMap = 1;
        // The classes must be set before LoadMapResources runs, because they decide whether a
        // texture is loaded along with the set.
        for (int n : {8, 9})
            g_ObjManager.m_TextureClasses[n] = 2; // loaded with the set
        // The three lists are meshes, textures and animations. Texture 77, used by one test, is
        // left out on purpose.
        members = {{"Map\\5.mif", fixtures::MifFile({{3, 4, 5}, {8, 9}, {2}})},
                   {"Obj\\Data\\0003.msh", Msh(6, 2, 1, 4)},
                   {"Obj\\Data\\0004.msh", Msh(3, 1, 0, 0)},
                   {"Obj\\Data\\0005.msh", Msh(6, 2, 2, 0)},
                   {"Obj\\Data\\0008.fnx_tex", DrawTestTexture()},
                   {"Obj\\Data\\0009.fnx_tex", DrawTestTexture()},
                   {"Obj\\Data\\0002.ani", Ani(4, 3)}};
        UseArchive(members);
        // A failed ASSERT in SetUp keeps the test body from running on an empty set.
        ASSERT_TRUE(g_ObjManager.LoadMapResources(5));
    }
    // Objects, far models, the flag texture and the set go first and the recorder last, since they
    // hold resources made by that device.
    void TearDown() override {
        g_Map.ClearObjects();
        g_Map.m_PartList.clear();
        g_Map.m_nPartListLength = 0;
        g_Map.m_bPartListBuilt = 0;
        g_Map.m_nPartListMap = -1;
        g_Map.m_dwPartListSortTime = 0;
        g_Map.m_nLoadedMap = -1;
        for (CMapObject& model : g_Map.m_FarModels)
            model.Destroy();
        g_Map.m_nFarModelCount = 0;
        g_Map.m_SelectionPoint.Destroy();
        g_GuildFlag.m_pTexture.reset();
        g_ObjManager.ReleaseSet();
        g_ObjManager.m_nLastMifMap = -1;
        std::fill(std::begin(g_ObjManager.m_TextureClasses), std::end(g_ObjManager.m_TextureClasses),
                  int16_t{0});
        g_SceneTint.m_nMood = m_nSavedMood;
        g_Camera.m_matBillboard = plat::Matrix4::Identity();
        TakeObservedCalls();
        ResFixture::TearDown();
        recorder.reset();
    }
    // Loads a model into object with nParts instances, all visible.
    void Load(CMapObject& object, const fixtures::ObjModel& model, int nParts, int nId = 1) {
        char szPath[32];
        std::snprintf(szPath, sizeof(szPath), "Obj\\%04d.fnx_obj", nId);
        UseArchiveAdding(szPath, model.Write());
        // The object is emptied first, and its id and part count are set before Load, so that the
        // parts exist for the loop that follows.
        object.Destroy();
        object.m_nId = nId;
        object.m_nPartCount = nParts;
        ASSERT_TRUE(object.Load(szPath, 1));
        // Parts that are not visible are not drawn, so without this the draw counts would be zero.
        for (int i = 0; i < nParts; ++i)
            object.GetPart(i)->m_bVisible = 1;
    }
    // The archive with one more member (or a member replaced).
    void UseArchiveAdding(const std::string& path, const std::string& data) {
        // Takes out a member of the same path first, so the archive does not hold two files under
        // one name.
        std::erase_if(members, [&](const auto& m) { return m.first == path; });
        members.emplace_back(path, data);
        UseArchive(members);
    }

    std::unique_ptr<DrawRecordingDevice> recorder;
    Members members;
    int m_nSavedMood = 1;
};

TEST_F(MapObjectDrawTest, LevelOfDetailByDistanceRule) {
    fixtures::ObjModel far;
    // One mesh here against two in the other model: the number of draws tells which of them was
    // drawn. The row gives the mesh number, the key type and the index into the texture table.
    far.meshes = {{4, 0, 0, {}}};
    far.table = {9};
    Load(g_Map.m_FarModels[0], far, 1, 106);
    g_Map.m_nFarModelCount = 1;
    fixtures::ObjModel twoMeshes;
    twoMeshes.meshes = {{4, 0, 0, {}}, {4, 0, 0, {}}};
    twoMeshes.table = {8};
    CMapObject object;
    Load(object, twoMeshes, 1);
    // Draws at 1499, 1500, 2999 and 3000; -9 marks the far model's one draw.
    // Rule 7 names a far model that was not loaded.
    const struct {
        int nRule;
        // The limits belong to the farther side. Rule -2 draws both meshes below 1500, one from
        // 1500 and none from 3000; rule -5 is the same but returns to both at 3000.
        int draws[4];
    } rows[] = {{-1, {2, 2, 2, 2}},    {-2, {2, 1, 1, 0}}, {-3, {2, 0, 0, 0}}, {-5, {2, 1, 1, 2}},
                {106, {2, -9, -9, 0}}, {7, {2, 0, 0, 0}},  {0, {2, 2, 2, 0}},  {-6, {2, 2, 2, 0}}};
    const float distances[4] = {1499.0f, 1500.0f, 2999.0f, 3000.0f};
    // A turn other than zero, so that the far model's matrix shows whether it faces the camera.
    g_Camera.m_matBillboard = plat::RotationY(0.5f);
    for (const auto& row : rows)
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(testing::Message() << "rule " << row.nRule << " at " << distances[k]);
            object.m_nDistanceRule = row.nRule;
            CMapObjectPart& part = *object.GetPart(0);
            part.m_fDistance = distances[k];
            part.m_fScale = 2.0f;
            part.m_matBase = plat::Translation(10.0f, 20.0f, 30.0f);
            // Any value that differs from the frame time of 1000000 will do; the checks below see
            // whether it was replaced.
            part.m_nKeyClock = 5; // a clock step moves it
            recorder->Forget();
            object.DrawPart(0);
            if (row.draws[k] == -9) {
                ASSERT_EQ(recorder->worlds.size(), 1u);
                // The factors apply from left to right: scale by 2, turn to the camera, then move
                // to the part's place. Another order would also scale or turn the position.
                const plat::Matrix4 want =
                    plat::Multiply(plat::Multiply(plat::Scaling(2, 2, 2), plat::RotationY(0.5f)),
                                   plat::Translation(10.0f, 20.0f, 30.0f));
                for (int r = 0; r < 4; ++r)
                    for (int c = 0; c < 4; ++c)
                        EXPECT_NEAR(recorder->worlds[0].m[r][c], want.m[r][c], 1e-5f) << r << c;
                EXPECT_EQ(part.m_nKeyClock, 5) << "the far model takes no clock step";
            } else {
                EXPECT_EQ(static_cast<int>(recorder->worlds.size()), row.draws[k]);
                // A part too far to be drawn keeps its clock at 5, so no animation work is done
                // for it.
                EXPECT_EQ(part.m_nKeyClock != 5, row.draws[k] > 0) << "the clock steps when meshes are drawn";
            }
        }
    // An instance not visible, or outside the instances: nothing.
    object.m_nDistanceRule = -1;
    object.GetPart(0)->m_bVisible = 0;
    object.DrawPart(0);
    // The object has one part, so index 5 must be refused.
    object.DrawPart(5);
    // No Forget is needed here, since the last row, rule -6 at 3000, drew nothing.
    EXPECT_TRUE(recorder->worlds.empty());
}

TEST_F(MapObjectDrawTest, KeyAndBoneAnimationStopBeyond1500OnlyInTheWorld) {
    fixtures::ObjModel model;
    model.nLastKey = 3;
    model.nAnimation = 2;
    model.meshes = {{3, 1, 0, {}}, {5, 2, 0, {}}};
    model.table = {8};
    CMapObject object;
    Load(object, model, 1);
    // Rule -1 draws all meshes at any distance, so a missing animation cannot be confused with a
    // missing draw.
    object.m_nDistanceRule = -1;
    const CResMesh* pSkinned = g_ObjManager.GetMesh(5);
    ASSERT_NE(pSkinned, nullptr);
    // The limit itself still animates: 1500 does, 1501 does not. Outside the world mode the
    // distance has no effect.
    const struct {
        int nMode;
        float fDistance;
        bool bAnimated;
    } cases[] = {{CClientApp::kModeWorld, 1500.0f, true},
                 {CClientApp::kModeWorld, 1501.0f, false},
                 {CClientApp::kModeStartup, 1501.0f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nMode << " " << c.fDistance);
        g_App.m_nGameMode = c.nMode;
        CMapObjectPart& part = *object.GetPart(0);
        part.m_fDistance = c.fDistance;
        // A matrix that animation would not produce. If m[0][0] is still 7 after the draw, the
        // keyed mesh was not animated.
        part.m_matWorld = plat::Scaling(7, 7, 7);
        // The vertices are wiped for the same reason: skinning rewrites them, so a buffer that is
        // still all zero shows that it was skipped.
        std::vector<uint8_t> zeros(pSkinned->m_pVB->Length(), 0);
        void* p = nullptr;
        ASSERT_EQ(pSkinned->m_pVB->Lock(0, 0, &p), plat::kOk);
        std::memcpy(p, zeros.data(), zeros.size());
        pSkinned->m_pVB->Unlock();
        recorder->Forget();
        object.DrawPart(0);
        // Both meshes are drawn even when their animation stands still.
        ASSERT_EQ(recorder->worlds.size(), 2u);
        EXPECT_EQ(part.m_matWorld.m[0][0] != 7.0f, c.bAnimated);
        EXPECT_EQ(pSkinned->m_pVB->ReadBytes() != zeros, c.bAnimated);
        // The keyed mesh draws with the world matrix, the skinned one with
        // the base matrix.
        EXPECT_EQ(std::memcmp(&recorder->worlds[0], &part.m_matWorld, sizeof(plat::Matrix4)), 0);
        EXPECT_EQ(std::memcmp(&recorder->worlds[1], &part.m_matBase, sizeof(plat::Matrix4)), 0);
    }
}

TEST_F(MapObjectDrawTest, MeshesWhoseTextureIsNotReadyAreSkipped) {
    fixtures::ObjModel model;
    // Mesh 0 names texture 77 (not in the set), mesh 1 texture 8 through a
    // cycle that has not stepped yet, mesh 2 texture 9.
    model.meshes = {{4, 0, 0, {}}, {4, 0, 1, {}}, {4, 0, 2, {}}};
    model.table = {77, 8, 9};
    model.cycles = {ObjectFileCycle{1, 2, {1, 2, 0, 0, 0}}};
    model.fSecondsPerKey = 1.0f;
    CMapObject object;
    Load(object, model, 1);
    object.m_nDistanceRule = -1;
    CMapObjectPart& part = *object.GetPart(0);
    // A clock equal to the frame time leaves no time to pass, so the cycle does not step and mesh
    // 1 has no texture to use.
    part.m_nKeyClock = static_cast<int32_t>(g_dwFrameTime); // no step this frame
    object.DrawPart(0);
    EXPECT_EQ(recorder->worlds.size(), 1u) << "only mesh 2";
    // Position 0 makes the cycle name texture 8. Mesh 0 stays out, as texture 77 is not in the
    // set, so two meshes are drawn.
    part.m_Cycles[0].nPosition = 0;
    recorder->Forget();
    object.DrawPart(0);
    EXPECT_EQ(recorder->worlds.size(), 2u) << "the cycle names texture 8 now";
}

TEST_F(MapObjectDrawTest, GuildFlagObjectSetsAndClearsTheSecondStage) {
    fixtures::ObjModel model;
    model.meshes = {{4, 0, 0, {}}};
    model.table = {8};
    for (bool bFlag : {false, true}) {
        SCOPED_TRACE(bFlag);
        if (bFlag) {
            // Made on the recorder, so TearDown must drop it before the device goes.
            g_GuildFlag.m_pTexture = recorder->CreateTexture(4, 4, plat::GfxFormat::A8R8G8B8);
            ASSERT_NE(g_GuildFlag.m_pTexture, nullptr);
        }
        // The second number is an ordinary object; it must leave stage 1 empty even while a flag
        // texture exists.
        for (int nId : {CMapObject::kGuildFlagObject, 754}) {
            CMapObject object;
            Load(object, model, 1, nId);
            object.m_nDistanceRule = -1;
            recorder->Forget();
            object.DrawPart(0);
            ASSERT_EQ(recorder->stage1.size(), 1u);
            const bool bExpect = bFlag && nId == CMapObject::kGuildFlagObject;
            EXPECT_EQ(recorder->stage1[0], bExpect ? g_GuildFlag.m_pTexture.get() : nullptr) << nId;
            // A texture left on stage 1 would be added to the objects drawn next.
            EXPECT_EQ(recorder->GetTexture(1), nullptr) << "cleared after the draw";
            if (bExpect) {
                // The stage states are not undone after the draw, so they can be read here: the
                // flag is added to the first stage with the first set of texture coordinates.
                EXPECT_EQ(recorder->GetTextureStageState(1, plat::tss::kColorOp), plat::kTopAdd);
                EXPECT_EQ(recorder->GetTextureStageState(1, plat::tss::kTexCoordIndex), 0u);
                EXPECT_EQ(recorder->GetTextureStageState(1, plat::tss::kMagFilter), plat::kFilterLinear);
            }
        }
    }
}

TEST_F(MapObjectDrawTest, KeyedMeshSlerpsItsKeysAndTurnsWithThePlacement) {
    fixtures::ObjModel model;
    model.nLastKey = 1;
    model.meshes = {{3, 1, 0, {}}, {4, 0, 0, {}}};
    model.table = {8};
    CMapObject object;
    Load(object, model, 1);
    // Keys 0 and 1: a quarter turn about y apart, positions (0,0,0), (4,0,0).
    CResMesh& mesh = const_cast<CResMesh&>(*g_ObjManager.GetMesh(3));
    // Each key is a quaternion x, y, z, w and a position. A quaternion holds half the angle, so
    // sine and cosine of 0.785 mean a quarter turn.
    mesh.m_Keys = {{0, 0, 0, 1, 0, 0, 0}, {0, std::sin(0.7853982f), 0, std::cos(0.7853982f), 4, 0, 0}};
    CMapObjectPart& part = *object.GetPart(0);
    part.SetTransform(plat::Multiply(plat::RotationY(1.0f), plat::Translation(100, 0, 50)));
    ASSERT_EQ(part.m_bHasYaw, 1);
    part.m_nCurrentKey = 0;
    part.m_fKeyFraction = 0.5f;
    // Called directly, past the clock, so the test sets the key and the fraction itself.
    object.AnimateMesh(part, 0);
    // Half way: an eighth turn, position (2, 0, 0), then the placement's
    // turn, then its translation.
    plat::Matrix4 want = plat::Multiply(plat::RotationY(0.7853982f), plat::Translation(2, 0, 0));
    // The placement's turn also carries the key's position (2, 0, 0) around. Its translation is
    // added afterwards and is not turned.
    want = plat::Multiply(want, plat::RotationY(1.0f));
    want.m[3][0] += 100.0f;
    want.m[3][2] += 50.0f;
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(part.m_matWorld.m[r][k], want.m[r][k], 1e-4f) << r << k;
    // One mesh only: no turn of the placement. The last key's next is key
    // 0; a key past the mesh's keys takes its last.
    model.meshes = {{3, 1, 0, {}}};
    CMapObject single;
    Load(single, model, 1, 2);
    CMapObjectPart& one = *single.GetPart(0);
    one.SetTransform(plat::Multiply(plat::RotationY(1.0f), plat::Translation(100, 0, 50)));
    // The mesh has two keys, so the one after key 1 is key 0. Fraction 1 lands fully on it: no
    // turn, and x is 0 + 100.
    one.m_nCurrentKey = 1;
    one.m_fKeyFraction = 1.0f;
    single.AnimateMesh(one, 0);
    // With the placement's turn this would be the cosine of 1, about 0.54.
    EXPECT_NEAR(one.m_matWorld.m[0][0], 1.0f, 1e-5f) << "key 1 to key 0 at fraction 1 is key 0";
    EXPECT_NEAR(one.m_matWorld.m[3][0], 100.0f, 1e-4f);
    // Key 9 does not exist and falls back to key 1, whose x of 4 gives 104.
    one.m_nCurrentKey = 9;
    one.m_fKeyFraction = 0.0f;
    single.AnimateMesh(one, 0);
    EXPECT_NEAR(one.m_matWorld.m[3][0], 104.0f, 1e-4f);
}

TEST_F(MapObjectDrawTest, SelectionMarkerHoldsItsLastKey) {
    const std::string markerMesh = Msh(3, 1, 1, 4);
    g_ObjManager.m_SelectionMeshes[0].LoadFromMemory(reinterpret_cast<const uint8_t*>(markerMesh.data()),
                                                     markerMesh.size(), 1, "marker");
    CResMesh& mesh = g_ObjManager.m_SelectionMeshes[0];
    ASSERT_EQ(mesh.m_bLoaded, 1);
    // The four keys lie at x = 0, 10, 20 and 30, so the result shows which two were mixed.
    for (int k = 0; k < 4; ++k)
        mesh.m_Keys[static_cast<size_t>(k)] = {0, 0, 0, 1, static_cast<float>(10 * k), 0, 0};
    fixtures::ObjModel model;
    model.nLastKey = 3;
    model.meshes = {{0, 1, 0, {}}};
    CMapObject& marker = g_Map.m_SelectionPoint;
    Load(marker, model, 1, CMapObject::kSelectionMarker);
    CMapObjectPart& part = *marker.GetPart(0);
    part.m_matBase = plat::Translation(1, 2, 3);
    // Key 3 at half a step gives 30, plus 1 from the base matrix. A wrap to key 0 would give 15 +
    // 1 = 16 instead.
    part.m_nCurrentKey = 3;
    part.m_fKeyFraction = 0.5f;
    marker.AnimateSelectionMesh(part, 0);
    EXPECT_FLOAT_EQ(part.m_matWorld.m[3][0], 31.0f) << "key 3 holds: no wrap to key 0";
    part.m_nCurrentKey = 2;
    // Between two existing keys the marker does move: half way from 20 to 30 is 25, plus 1.
    marker.AnimateSelectionMesh(part, 0);
    EXPECT_FLOAT_EQ(part.m_matWorld.m[3][0], 26.0f);
    // The marker draws in the second pass with the selection texture.
    recorder->Forget();
    g_Map.RenderObjectsBlended();
    ASSERT_EQ(recorder->worlds.size(), 1u);
    EXPECT_EQ(recorder->GetTexture(0), g_ObjManager.m_SelectionTexture.GetTexture());
    // The test loaded this mesh itself, apart from the set, so it also releases it while the
    // device still exists.
    mesh.Release();
}

TEST_F(MapObjectDrawTest, SkinningPutsEachVertexOnItsBone) {
    fixtures::ObjModel model;
    model.nLastKey = 3;
    model.nAnimation = 2;
    model.meshes = {{5, 2, 0, {}}};
    model.table = {8};
    CMapObject object;
    Load(object, model, 1);
    CResAni& ani = const_cast<CResAni&>(*g_ObjManager.GetAni(2));
    // Bone b of key k: no turn, position (100 b + k, 0, 0).
    for (size_t b = 0; b < ani.m_Bones.size(); ++b)
        for (size_t k = 0; k < ani.m_Bones[b].keys.size(); ++k)
            ani.m_Bones[b].keys[k] = {0, 0, 0, 1, static_cast<float>(100 * b + k), 0, 0};
    CResMesh& mesh = const_cast<CResMesh&>(*g_ObjManager.GetMesh(5));
    // Vertex 5 would otherwise follow bone 2 (5 % 3). A bone number the animation lacks must not
    // be used as an index.
    mesh.m_VertexBones[5] = 7; // a bone the animation lacks: the vertex stays
    CMapObjectPart& part = *object.GetPart(0);
    // Unlike the selection marker, a skinned mesh wraps: half way from key 3 to key 0 is 1.5.
    part.m_nCurrentKey = 3; // next is key 0
    part.m_fKeyFraction = 0.5f;
    object.SkinMesh(part, 0);
    const std::vector<uint8_t> bytes = mesh.m_pVB->ReadBytes();
    for (int v = 0; v < 6; ++v) {
        SCOPED_TRACE(v);
        plat::MeshVertex out;
        std::memcpy(&out, bytes.data() + 32 * v, sizeof(out));
        const int nBone = v % 3;
        // Vertex 4 sits on bone 1: 4 + 100 + 1.5 = 105.5. Vertex 5 keeps its own x.
        const float x = v == 5 ? 5.0f : static_cast<float>(v) + 100.0f * nBone + 1.5f;
        EXPECT_FLOAT_EQ(out.x, x);
        EXPECT_FLOAT_EQ(out.y, 2.0f * v);
        EXPECT_FLOAT_EQ(out.nx, 0.0f) << "normals stay";
        EXPECT_FLOAT_EQ(out.v, 0.5f) << "texture coordinates stay";
    }
    // A mesh above 2560 vertices is left alone, with one log line.
    const size_t nLines = ErrorLines().size();
    // Just the count in the header is raised. The buffer still has six vertices, so SkinMesh must
    // turn back before it writes.
    mesh.m_Header.nVertexCount = CMapObject::kMaxSkinnedVertices + 1;
    // Key 0 would give other positions than key 3 did, so equal bytes below prove that nothing was
    // written.
    part.m_nCurrentKey = 0;
    object.SkinMesh(part, 0);
    object.SkinMesh(part, 0);
    // Restores the true count before the mesh is used or released again.
    mesh.m_Header.nVertexCount = 6;
    EXPECT_EQ(mesh.m_pVB->ReadBytes(), bytes);
    EXPECT_LE(ErrorLines().size(), nLines + 1);
}

TEST_F(MapObjectDrawTest, PassFilterByModeMapAndSeeThroughState) {
    fixtures::ObjModel model;
    model.meshes = {{4, 0, 0, {}}};
    model.table = {8};
    Load(g_Map.m_Objects[0], model, 3);
    g_Map.m_nObjectCount = 2; // object 1 has no parts
    // Part i gets fade state i, so in the rows below the part number is also the state.
    for (int i = 0; i < 3; ++i)
        g_Map.m_Objects[0].GetPart(i)->m_byFadeState = static_cast<uint8_t>(i);
    // In the world, state 2 goes to pass 0 and states 0 and 1 to pass 1. Map 0 puts state 0 into
    // pass 0, and the startup mode lets a part into both. A wrong object or part number belongs to
    // neither pass.
    const struct {
        int nMode, nMap, nObject, nPart;
        bool pass0, pass1;
    } cases[] = {
        {CClientApp::kModeWorld, 1, 0, 0, false, true},    {CClientApp::kModeWorld, 1, 0, 1, false, true},
        {CClientApp::kModeWorld, 1, 0, 2, true, false},    {CClientApp::kModeWorld, 0, 0, 0, true, false},
        {CClientApp::kModeStartup, 1, 0, 2, true, true},   {CClientApp::kModeWorld, 1, -1, 0, false, false},
        {CClientApp::kModeWorld, 1, 1, 0, false, false},   {CClientApp::kModeWorld, 1, 0, 3, false, false},
        {CClientApp::kModeWorld, 1, 512, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.nMode << " map " << c.nMap << " " << c.nObject << "/" << c.nPart);
        g_App.m_nGameMode = c.nMode;
        g_Map.m_nLoadedMap = c.nMap;
        EXPECT_EQ(g_Map.IsPartInPass(c.nObject, c.nPart, 0), c.pass0);
        EXPECT_EQ(g_Map.IsPartInPass(c.nObject, c.nPart, 1), c.pass1);
    }
}

TEST_F(MapObjectDrawTest, PartListSortsInvisibleFirstThenFarToNearEvery3000Ms) {
    fixtures::ObjModel model;
    model.meshes = {{4, 0, 0, {}}};
    model.table = {8};
    Load(g_Map.m_Objects[0], model, 3);
    Load(g_Map.m_Objects[1], model, 1);
    g_Map.m_nObjectCount = 2;
    // Room for the four parts, 3 + 1. The entries hold -1 until the first RenderObjects builds the
    // list.
    g_Map.m_PartList.assign(4, {-1, -1});
    g_Map.m_bPartListBuilt = 0;
    // Looking along +z: depth is z.
    g_Camera.m_vLookDir = {0.0f, -0.2f, 1.0f};
    // One row per object; the second object has one part, so its last two values are not used.
    const float z[2][3] = {{10.0f, 30.0f, 20.0f}, {5.0f, 0.0f, 0.0f}};
    for (int o = 0; o < 2; ++o)
        for (int i = 0; i < g_Map.m_Objects[o].m_nPartCount; ++i) {
            CMapObjectPart& part = *g_Map.m_Objects[o].GetPart(i);
            part.m_matBase = plat::Translation(0, 0, z[o][i]);
            part.m_fDistance = 100.0f;
        }
    // The invisible part is at depth 30 and the visible ones are at 10, 20 and 5.
    g_Map.m_Objects[0].GetPart(1)->m_bVisible = 0;
    g_Camera.m_bDirectionChanged = 1;
    const auto order = [] {
        std::vector<std::pair<int, int>> out;
        for (int i = 0; i < g_Map.m_nPartListLength; ++i)
            out.emplace_back(g_Map.m_PartList[i].nObject, g_Map.m_PartList[i].nPart);
        return out;
    };
    using Order = std::vector<std::pair<int, int>>;
    StoreFrameTime(20000);
    // 20000 - 17001 is 2999, one millisecond short of the period, so the list stays in the order
    // it was built.
    g_Map.m_dwPartListSortTime = 17001;
    g_Map.RenderObjects();
    EXPECT_EQ(order(), (Order{{0, 0}, {0, 1}, {0, 2}, {1, 0}})) << "built, not sorted before 3000 ms";
    EXPECT_EQ(recorder->worlds.size(), 3u) << "the invisible part is not drawn";
    // The change of direction stays noted until a sort has used it.
    EXPECT_EQ(g_Camera.m_bDirectionChanged, 1);
    // Now 3000 ms have passed. The invisible part leads, then depths 20, 10 and 5.
    StoreFrameTime(20001);
    g_Map.RenderObjects();
    EXPECT_EQ(order(), (Order{{0, 1}, {0, 2}, {0, 0}, {1, 0}}));
    EXPECT_EQ(g_Map.m_dwPartListSortTime, 20001u);
    EXPECT_EQ(g_Camera.m_bDirectionChanged, 0);
    // Moved parts keep the last order until the next period.
    g_Map.m_Objects[1].GetPart(0)->m_matBase = plat::Translation(0, 0, 99.0f);
    // Counted from the last sort at 20001, this is 2999 ms again, so the moved part is still at
    // the end.
    StoreFrameTime(23000);
    g_Map.RenderObjects();
    EXPECT_EQ(order().back(), (std::pair<int, int>{1, 0}));
    // The period is over and the list is sorted although the direction flag was cleared at 20001.
    // Depth 99 now comes before 20 and 10.
    StoreFrameTime(23001);
    g_Map.RenderObjects();
    EXPECT_EQ(order(), (Order{{0, 1}, {1, 0}, {0, 2}, {0, 0}}));
    // Solid parts in pass 0, see-through ones in pass 1.
    g_Map.m_Objects[0].GetPart(0)->m_byFadeState = 0;
    recorder->Forget();
    g_Map.RenderObjects();
    // Of the three visible parts, the one with fade state 0 has left this pass and is drawn by
    // RenderObjectsBlended.
    EXPECT_EQ(recorder->worlds.size(), 2u);
    recorder->Forget();
    g_Map.RenderObjectsBlended();
    EXPECT_EQ(recorder->worlds.size(), 1u);
}

// Objects are loaded but the part list was given no entries. Both passes go through that list, so
// nothing may be drawn, even though the sort is due.
TEST_F(MapObjectDrawTest, AnEmptyPartListDrawsAndSortsNothing) {
    fixtures::ObjModel model;
    model.meshes = {{4, 0, 0, {}}};
    model.table = {8};
    Load(g_Map.m_Objects[0], model, 2);
    g_Map.m_nObjectCount = 1;
    StoreFrameTime(50000);
    g_Map.RenderObjects();
    g_Map.RenderObjectsBlended();
    EXPECT_TRUE(recorder->worlds.empty());
    EXPECT_EQ(g_Map.m_nPartListLength, 0);
}

TEST_F(MapObjectDrawTest, ObjectDefinitionsLoadOncePerIdAndAtMost32) {
    // 40 distinct far-model numbers, each listed twice.
    std::string info = "// rules\n";
    // n / 2 gives 200, 200, 201, 201 and so on up to 239, so the repeats follow each other
    // directly.
    for (int n = 0; n < 80; ++n)
        info += "o " + std::to_string(200 + n / 2) + "\n";
    UseArchiveAdding("Obj\\info.dat", info);
    ASSERT_TRUE(g_ObjManager.LoadInfo("Obj\\info.dat"));
    g_Map.LoadObjectDefinitions();
    // Repeats take no place, so the 32 places go to numbers 200 to 231. The archive has no model
    // files for them, and they count all the same.
    EXPECT_EQ(g_Map.m_nFarModelCount, 32);
    EXPECT_NE(g_Map.FindObjectDefinition(231), nullptr);
    EXPECT_EQ(g_Map.FindObjectDefinition(232), nullptr) << "the 33rd id is not loaded";
    // TearDown does not clear the rules, so the test does it, or later tests would find these far
    // models.
    std::fill(std::begin(g_ObjManager.m_ObjectRules), std::end(g_ObjManager.m_ObjectRules), int16_t{0});
}

} // namespace
