// Mesh and animation records from ".msh" and ".ani" files.
#include "EngineLibs/OBJ/ResMesh.h"
#include "EngineLibs/OBJ/ResAni.h"
#include "ResFixture.h"

#include <cstring>

using namespace restest;

namespace {

// Checks how mesh and animation records are filled from file bytes, and what is left in them after
// a release or a failed load. Files built by Msh and Ani go straight to LoadFromMemory, or into a
// pack archive that Load reads by path. Some are then damaged by cutting them short or by
// overwriting a count through SetInt32. Each test compares the record's buffers, copies and keys
// with values the builders derive from an index, and failures through Load are also matched with
// the error log. A loaded record reads nothing more until Release, so tests use a new record or
// release the old one.
class ResMeshTest : public ResFixture {};

// These sizes fix where each field is found in a file, so a changed member or padding would shift
// everything read after it. The vertex format 0x112 combines position (0x002), normal (0x010) and
// one texture coordinate pair (0x100): 12 + 12 + 8 = 32 bytes, which puts u at 24.
TEST(ResLayouts, RecordsMatchTheFiles) {
    EXPECT_EQ(sizeof(MeshFileHeader), 24u);
    EXPECT_EQ(offsetof(MeshFileHeader, nKeyCount), 20u);
    EXPECT_EQ(sizeof(plat::MeshVertex), 32u);
    EXPECT_EQ(offsetof(plat::MeshVertex, u), 24u);
    EXPECT_EQ(plat::FvfVertexSize(plat::kFvfMeshVertex), 32u);
    EXPECT_EQ(plat::kFvfMeshVertex, 0x112u);
    EXPECT_EQ(sizeof(AniKey), 28u);
    EXPECT_EQ(offsetof(AniKey, px), 16u);
    EXPECT_EQ(sizeof(AniKeyScaled), 40u);
    EXPECT_EQ(offsetof(AniKeyScaled, sx), 28u);
}

// Buffers and copies kept by key type and buffer flag.
TEST_F(ResMeshTest, RetentionByKeyTypeAndFlag) {
    // The flag asks for a vertex buffer. Without it the vertices and bones are kept in memory;
    // with it they are dropped, except for key type 2, which has both a dynamic buffer and the
    // copy.
    const struct Case {
        int32_t keyType;
        int flag;
        bool bVertexBuffer;
        bool bKeepsCopy;
        plat::GfxPool pool;
        uint32_t usage;
    } cases[] = {
        {0, 1, true, false, plat::GfxPool::Managed, plat::kUsageWriteOnly},
        {1, 1, true, false, plat::GfxPool::Managed, plat::kUsageWriteOnly},
        {2, 1, true, true, plat::GfxPool::Default, plat::kUsageDynamic | plat::kUsageWriteOnly},
        {3, 1, true, false, plat::GfxPool::Managed, plat::kUsageWriteOnly},
        {0, 0, false, true, plat::GfxPool::Managed, 0},
        {2, 0, false, true, plat::GfxPool::Managed, 0},
        {3, 0, false, true, plat::GfxPool::Managed, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key type " << c.keyType << " flag " << c.flag);
        const std::string file = Msh(4, 2, c.keyType, 2);
        CResMesh mesh;
        // The assertion ends the whole test, not just this case, because the checks below mean
        // nothing on a record that did not load.
        ASSERT_TRUE(
            mesh.LoadFromMemory(reinterpret_cast<const uint8_t*>(file.data()), file.size(), c.flag, "m"));
        EXPECT_EQ(mesh.m_bLoaded, 1);
        EXPECT_EQ(mesh.m_nKeyType, c.keyType);
        EXPECT_EQ(mesh.m_Header.nVertexCount, 4);
        EXPECT_EQ(mesh.m_Header.nReserved[1], 8);
        ASSERT_NE(mesh.m_pIB, nullptr);
        // Two triangles of three 16-bit indices: 2 * 3 * 2 = 12 bytes. The index buffer is there
        // even when the flag is 0.
        EXPECT_EQ(mesh.m_pIB->Length(), 12u);
        EXPECT_EQ(mesh.m_pIB->Pool(), plat::GfxPool::Managed);
        const std::vector<uint8_t> faces = mesh.m_pIB->ReadBytes();
        EXPECT_EQ(std::vector<uint8_t>(faces.begin(), faces.begin() + 6),
                  (std::vector<uint8_t>{0, 0, 1, 0, 2, 0}));
        EXPECT_EQ(mesh.m_pVB != nullptr, c.bVertexBuffer);
        if (mesh.m_pVB) {
            EXPECT_EQ(mesh.m_pVB->Pool(), c.pool);
            EXPECT_EQ(mesh.m_pVB->Usage(), c.usage);
            EXPECT_EQ(mesh.m_pVB->Fvf(), plat::kFvfMeshVertex);
            plat::MeshVertex v3;
            // Skips three 32-byte vertices to reach vertex 3, whose y is 2 * 3 = 6. The copy is
            // done within one statement, so it also holds if ReadBytes returns a temporary vector.
            std::memcpy(&v3, mesh.m_pVB->ReadBytes().data() + 3 * 32, 32);
            EXPECT_EQ(v3.y, 6.0f);
            EXPECT_EQ(v3.u, 0.75f);
        }
        EXPECT_EQ(mesh.m_Vertices.size(), c.bKeepsCopy ? 4u : 0u);
        EXPECT_EQ(mesh.m_VertexBones.size(), c.bKeepsCopy ? 4u : 0u);
        if (c.bKeepsCopy) {
            // Vertex 2 has z = 3 * 2 = 6 and bone 2 % 3 = 2.
            EXPECT_EQ(mesh.m_Vertices[2].z, 6.0f);
            EXPECT_EQ(mesh.m_VertexBones[2], 2);
        }
        // The file has two keys for every type, but only types 1 and 3 store them, each in its own
        // list. Key 1 has all floats at 1 + 0.5 = 1.5.
        EXPECT_EQ(mesh.m_Keys.size(), c.keyType == 1 ? 2u : 0u);
        EXPECT_EQ(mesh.m_ScaledKeys.size(), c.keyType == 3 ? 2u : 0u);
        if (c.keyType == 1) {
            EXPECT_EQ(mesh.m_Keys[1].pz, 1.5f);
        }
        if (c.keyType == 3) {
            EXPECT_EQ(mesh.m_ScaledKeys[1].sz, 1.5f);
        }
        mesh.Release();
        EXPECT_EQ(mesh.m_bLoaded, 0);
        EXPECT_EQ(mesh.m_pIB, nullptr);
        EXPECT_EQ(mesh.m_pVB, nullptr);
        EXPECT_EQ(mesh.m_nKeyType, c.keyType); // kept until the next load
    }
}

TEST_F(ResMeshTest, LoadsFromThePackOnceAndDrawsThroughItsBuffers) {
    UseArchive({{"chr\\data\\0007.msh", Msh(3, 1, 0, 0)}});
    CResMesh mesh;
    EXPECT_FALSE(mesh.Load("chr\\data\\0008.msh", 1)); // missing: quietly
    EXPECT_TRUE(mesh.Load("chr\\data\\0007.msh", 1));
    EXPECT_FALSE(mesh.Load("chr\\data\\0007.msh", 1)); // already loaded: reads nothing
    EXPECT_FALSE(mesh.Load("chr\\data\\an-extremely-long-folder-name-for-a-mesh\\0000000000007.msh", 1));
    // Neither a missing member nor a repeated load counts as an error, so the log stays empty.
    EXPECT_EQ(ErrorLines().size(), 0u);
    device->BeginScene();
    // The stride has to match the 32-byte vertex format set below. The draw call then names the 3
    // vertices and 1 triangle the file was built with.
    device->SetStreamSource(0, mesh.m_pVB.get(), 32);
    device->SetIndices(mesh.m_pIB.get(), 0);
    device->SetVertexShader(plat::kFvfMeshVertex);
    EXPECT_EQ(device->DrawIndexedPrimitive(plat::GfxPrimitive::TriangleList, 0, 3, 0, 1), plat::kOk);
    device->EndScene();
}

// Counts are outside input: every bad file fails once, logged with its name,
// and leaves the record empty.
TEST_F(ResMeshTest, CorruptMeshesFailCleanly) {
    // Layout of this file: header of 24 bytes, 4 vertices of 36 bytes, 2 faces of 6 bytes, the key
    // type, then 3 keys. Faces start at 24 + 144 = 168 and the key type at 168 + 12 = 180.
    const std::string good = Msh(4, 2, 1, 3);
    // Works on a copy, so each case has exactly one wrong value and the good file stays intact for
    // the next.
    auto with = [&](size_t offset, int32_t value) {
        std::string f = good;
        SetInt32(f, offset, value);
        return f;
    };
    std::string badFace = good;
    // Changes the low byte of a little-endian 16-bit index. With 4 vertices the highest valid
    // index is 3, so 4 is the first one out of range.
    badFace[24 + 36 * 4 + 2] = 4; // second index of the first face = vertex count
    const size_t keyTypeAt = 24 + 36 * 4 + 12;
    // The huge counts test the size arithmetic as well as the file length: 0x40000000 faces of 6
    // bytes need 6442450944 bytes, more than 32 bits can hold.
    const struct {
        const char* name;
        std::string file;
    } cases[] = {
        {"truncated header", good.substr(0, 20)},
        {"truncated vertices", good.substr(0, 60)},
        {"truncated faces", good.substr(0, 24 + 36 * 4 + 5)},
        {"truncated keys", good.substr(0, good.size() - 1)},
        {"no key type", good.substr(0, keyTypeAt)},
        {"negative vertices", with(0, -1)},
        {"negative faces", with(4, -5)},
        {"negative keys", with(20, -2)},
        {"huge vertices", with(0, 0x7FFFFFFF)},
        {"huge faces", with(4, 0x40000000)},
        {"huge keys", with(20, 0x7FFFFFFF)},
        {"face index past the vertices", badFace},
        {"unknown key type", with(keyTypeAt, 4)},
        {"negative key type", with(keyTypeAt, -1)},
    };
    Members members;
    // The case index makes the member name, and the loop below builds the same name again, so both
    // must change together.
    for (size_t i = 0; i < std::size(cases); ++i)
        members.push_back({"Obj\\Data\\bad" + std::to_string(i) + ".msh", cases[i].file});
    UseArchive(members);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const std::string path = "Obj\\Data\\bad" + std::to_string(i) + ".msh";
        CResMesh mesh;
        EXPECT_FALSE(mesh.Load(path.c_str(), 1));
        EXPECT_EQ(mesh.m_bLoaded, 0);
        EXPECT_EQ(mesh.m_pIB, nullptr);
        EXPECT_EQ(mesh.m_pVB, nullptr);
        EXPECT_TRUE(mesh.m_Vertices.empty());
        const std::vector<std::string> lines = ErrorLines();
        // The log grows through the whole loop: after case i it must hold i + 1 lines, which shows
        // that each bad file added exactly one.
        ASSERT_EQ(lines.size(), i + 1);
        EXPECT_NE(lines.back().find(path), std::string::npos) << lines.back();
    }
}

TEST_F(ResMeshTest, AnimationsReadEveryBoneAndFrame) {
    // The second file is cut to 70 bytes, while its three frames alone need 3 * 28 = 84 bytes of
    // keys.
    UseArchive({{"chr\\ani\\0001.ani", Ani(2, 2)}, {"chr\\ani\\0002.ani", Ani(3, 1).substr(0, 70)}});
    CResAni ani;
    ani.Load("chr\\ani\\0009.ani"); // missing: nothing
    EXPECT_EQ(ani.m_bLoaded, 0);
    ani.Load("chr\\ani\\0001.ani");
    ASSERT_EQ(ani.m_bLoaded, 1);
    EXPECT_EQ(ani.m_nFrameCount, 2);
    EXPECT_EQ(ani.m_nBoneCount, 2u);
    ASSERT_EQ(ani.m_Bones.size(), 2u);
    EXPECT_EQ(ani.m_Bones[1].nBone, 11);
    EXPECT_EQ(ani.m_Bones[1].matrix.m[0][1], 1.0f);
    ASSERT_EQ(ani.m_Bones[1].keys.size(), 2u);
    EXPECT_EQ(ani.m_Bones[1].keys[1].qx, 101.0f);
    EXPECT_EQ(ani.m_Bones[1].keys[1].pz, 101.75f);
    // The cut file is not opened here, so it adds no error line. The single line counted further
    // down comes from the load after Release.
    ani.Load("chr\\ani\\0002.ani"); // already loaded: nothing
    EXPECT_EQ(ani.m_nFrameCount, 2);
    ani.Release();
    EXPECT_EQ(ani.m_bLoaded, 0);
    EXPECT_TRUE(ani.m_Bones.empty());
    ani.Load("chr\\ani\\0002.ani"); // shorter than its counts
    EXPECT_EQ(ani.m_bLoaded, 0);
    ASSERT_EQ(ErrorLines().size(), 1u);
    EXPECT_NE(ErrorLines()[0].find("chr\\ani\\0002.ani"), std::string::npos);

    // Frames are the count at offset 0 and bones the one at offset 4. Each row spoils one of them
    // and leaves the other at 1, so both are shown to be checked.
    const struct { int32_t frames, bones; } bad[] = {{-1, 1}, {1, -1}, {0x7FFFFFFF, 1}, {1, 0x7FFFFFFF}};
    for (const auto& b : bad) {
        std::string file = Ani(1, 1);
        SetInt32(file, 0, b.frames);
        SetInt32(file, 4, b.bones);
        CResAni broken;
        EXPECT_FALSE(
            broken.LoadFromMemory(reinterpret_cast<const uint8_t*>(file.data()), file.size(), "bad"));
        EXPECT_EQ(broken.m_bLoaded, 0);
    }
    // No bones or no frames is an empty animation, not an error.
    const std::string empty = Ani(0, 2);
    CResAni none;
    EXPECT_TRUE(none.LoadFromMemory(reinterpret_cast<const uint8_t*>(empty.data()), empty.size(), "empty"));
    // With zero frames both bones are still recorded, so a filled bone list does not mean there
    // are keys to play.
    EXPECT_EQ(none.m_Bones.size(), 2u);
}

} // namespace
