// The ".fnx_obj" model reader and the instances it makes.
#include "EffectFixture.h"

#include "app/FrameTime.h"
#include "platform/Clock.h"

#include <cstring>

using namespace effecttest;

namespace {

// Feeds the model reader files built from an ObjSpec in memory, so a test changes one value of a
// good spec and sees what the loaded model, or the refused one, holds.
class MapObjectLoadTest : public EffectFixture {
protected:
    bool LoadObject(const std::string& data, int nParts, int bFixedPhase, CMapObject& object) {
        // The archive holds only this one entry, so a load by another name finds nothing.
        UseArchive({{"Effect\\0000.fnx_obj", data}});
        // Set before Load, which makes as many parts as this count says.
        object.m_nPartCount = nParts;
        object.m_nId = 0;
        return object.Load("Effect\\0000.fnx_obj", bFixedPhase);
    }
};

TEST_F(MapObjectLoadTest, AModelWithCyclesSoundAndAttachments) {
    ObjSpec spec;
    // The third value is a texture slot, an index into the table below: slot 2 becomes 72 and slot
    // 0 becomes 70.
    spec.meshes = {{3, 1, 2, 0.25f, {1, 0, 0, 0}}, {4, 2, 0, 0.75f, {0, 1, 0, 1}}};
    spec.table = {70, 71, 72};
    // A cycle of two textures in slots 1 and 2, read as 71 and 72. The 9s lie past the count and
    // would not be valid slots in a table of three.
    spec.cycles = {ObjectFileCycle{1, 2, {1, 2, 9, 9, 9}}};
    spec.nSoundInterval = 4;
    spec.nSound = 12;
    spec.particles = {{5, 0, {1, 2, 3}}};
    spec.billboards = {{6, 0, {0, 1, 0}}, {7, 0, {0, 2, 0}}};
    CMapObject object;
    ASSERT_TRUE(LoadObject(FnxObj(spec), 3, 1, object));
    EXPECT_EQ(object.m_bLoaded, 1);
    EXPECT_EQ(object.m_nLastKey, 3);
    EXPECT_FLOAT_EQ(object.m_fKeyDuration, 500.0f);
    EXPECT_EQ(object.m_nMeshCount, 2);
    EXPECT_EQ(object.m_MeshNumber, (std::vector<int32_t>{3, 4}));
    EXPECT_EQ(object.m_MeshKeyType, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(object.m_MeshTexture, (std::vector<int32_t>{72, 70})) << "slots become table entries";
    EXPECT_EQ(object.m_MeshFlags[1][3], 1);
    EXPECT_FLOAT_EQ(object.m_Material.diffuse.r, 0.75f) << "the last mesh's material";
    EXPECT_EQ(object.m_fBox[3], 1.0f);
    EXPECT_EQ(object.m_vSecond[0], 4.0f);
    EXPECT_EQ(object.m_vVector[2], 3.0f);
    // The file gives 4 seconds; the object keeps milliseconds.
    EXPECT_EQ(object.m_nSoundInterval, 4000);
    EXPECT_EQ(object.m_nSound, 12);
    // Each part has its own cycles and attachments, because parts advance separately.
    for (int i = 0; i < 3; ++i) {
        const CMapObjectPart& part = *object.GetPart(i);
        ASSERT_EQ(part.m_Cycles.size(), 1u);
        EXPECT_EQ(part.m_Cycles[0].nPosition, -1);
        EXPECT_EQ(part.m_Cycles[0].nTexture[0], 71);
        EXPECT_EQ(part.m_Cycles[0].nTexture[1], 72);
        EXPECT_EQ(part.m_Cycles[0].nTexture[2], 9) << "past the count: not translated";
        ASSERT_EQ(part.m_Particles.size(), 1u);
        EXPECT_EQ(part.m_Particles[0].vOffset[2], 3.0f);
        EXPECT_EQ(part.m_Billboards.size(), 2u);
        EXPECT_EQ(part.m_nCurrentKey, 0) << "fixed phase";
        EXPECT_EQ(part.m_byLightState, 2);
        EXPECT_EQ(part.m_fScale, 1.0f);
    }
    EXPECT_EQ(object.GetPart(3), nullptr);

    plat::Matrix4 m = plat::Matrix4::Identity();
    m.m[3][1] = 4.0f;
    object.GetPart(0)->SetMatrix(m);
    EXPECT_EQ(object.GetPart(0)->m_matBase.m[3][1], 4.0f);
    // Adds 0.5 to the y of the matrix given, so 4 becomes 4.5; SetMatrix stores it unchanged.
    object.GetPart(1)->SetMatrixRaised(m);
    EXPECT_EQ(object.GetPart(1)->m_matBase.m[3][1], 4.5f);

    // The part count goes back to its default of 1 while the parts themselves are gone. A count
    // above 0 therefore does not mean that GetPart gives a part.
    object.Destroy();
    EXPECT_EQ(object.m_bLoaded, 0);
    EXPECT_EQ(object.m_nPartCount, 1);
    EXPECT_EQ(object.GetPart(0), nullptr);
    EXPECT_EQ(object.m_vVector[0], -15.0f);
    EXPECT_EQ(object.m_nAnimation, -1);
    EXPECT_EQ(object.m_bKeyAnimation, 1);
}

TEST_F(MapObjectLoadTest, RandomPhaseAndNoSoundNumber) {
    ObjSpec spec;
    // The random start key lies in 0 to 3; the last key itself is not drawn.
    spec.nLastKey = 4;
    spec.nSoundInterval = 0;
    spec.nSound = 99; // not written: the interval is 0
    CMapObject object;
    ASSERT_TRUE(LoadObject(FnxObj(spec), 20, 0, object));
    EXPECT_EQ(object.m_nSound, 0);
    // One differing part is enough. With 20 parts over four keys, an even draw would hardly ever
    // make them all the same.
    bool bDifferent = false;
    for (int i = 0; i < 20; ++i) {
        EXPECT_GE(object.GetPart(i)->m_nCurrentKey, 0);
        EXPECT_LT(object.GetPart(i)->m_nCurrentKey, 4);
        bDifferent = bDifferent || object.GetPart(i)->m_nCurrentKey != object.GetPart(0)->m_nCurrentKey;
    }
    EXPECT_TRUE(bDifferent);
}

TEST_F(MapObjectLoadTest, FilesBreakingABoundFail) {
    // Builds a file from the default spec with one change, so each case breaks one bound only.
    auto with = [](auto change) {
        ObjSpec spec;
        change(spec);
        return FnxObj(spec);
    };
    const std::string good = FnxObj(ObjSpec{});
    std::string meshCount = good;
    const int32_t nHuge = 0x7FFFFFFF;
    // Patches the count in the finished bytes, as the spec would need that many real meshes to
    // write it. memcpy avoids an unaligned write through a cast pointer.
    std::memcpy(meshCount.data() + 60, &nHuge, 4);
    const struct {
        const char* what;
        std::string data;
    } cases[] = {
        {"table of 11", with([](ObjSpec& s) { s.table.assign(11, 1); })},
        {"table count past the bytes", with([](ObjSpec& s) { s.nTableCount = 9; })},
        {"slot 10", with([](ObjSpec& s) { s.meshes[0].nSlot = 10; })},
        {"slot -1", with([](ObjSpec& s) { s.meshes[0].nSlot = -1; })},
        {"cycle of 0", with([](ObjSpec& s) {
             s.cycles = {ObjectFileCycle{0, 0, {0, 0, 0, 0, 0}}};
         })},
        {"cycle of 6", with([](ObjSpec& s) {
             s.cycles = {ObjectFileCycle{0, 6, {0, 0, 0, 0, 0}}};
         })},
        {"cycle slot 10", with([](ObjSpec& s) {
             s.cycles = {ObjectFileCycle{0, 2, {0, 10, 0, 0, 0}}};
         })},
        {"mesh count past the bytes", meshCount},
        {"cut in the billboards", with([](ObjSpec& s) {
                                      s.billboards = {{1, 0, {0, 0, 0}}};
                                  }).substr(0, good.size() + 10)},
        {"cut in the head", good.substr(0, 40)},
    };
    // A refused file has to leave the object as empty as a new one: not loaded, no meshes and no
    // parts, however far the reading got.
    for (const auto& c : cases) {
        CMapObject object;
        EXPECT_FALSE(LoadObject(c.data, 31, 1, object)) << c.what;
        EXPECT_EQ(object.m_bLoaded, 0) << c.what;
        EXPECT_EQ(object.m_nMeshCount, 0) << c.what;
        EXPECT_EQ(object.GetPart(0), nullptr) << c.what;
    }
    // One error line a case. Counted here, before the missing file below is tried.
    EXPECT_EQ(ErrorLines().size(), std::size(cases));
    CMapObject object;
    // The unchanged file loads with the same arguments, so the failures above come from the
    // changes and not from the set-up.
    EXPECT_TRUE(LoadObject(good, 31, 1, object));
    CMapObject missing;
    EXPECT_FALSE(missing.Load("Effect\\0001.fnx_obj", 1));
}

TEST_F(MapObjectLoadTest, APartStartsAtTheSystemTimeAndLeavesTheFrameClock) {
    // A small value that differs from the system time, so a part that took the frame clock would
    // show.
    StoreFrameTime(5);
    const uint32_t dwBefore = plat::TickCount();
    CMapObjectPart part;
    part.m_Cycles.resize(2);
    part.m_nCurrentKey = 3;
    part.m_bVisible = 1;
    // Clears the cycles, key and visibility set above and restarts the clocks. The new time is
    // only known to lie between two readings of TickCount, hence the two bounds.
    part.Destroy();
    EXPECT_TRUE(part.m_Cycles.empty());
    EXPECT_EQ(part.m_nCurrentKey, 0);
    EXPECT_EQ(part.m_bVisible, 0);
    EXPECT_EQ(part.m_byFadeState, 2);
    EXPECT_GE(static_cast<uint32_t>(part.m_nKeyClock), dwBefore);
    EXPECT_LE(static_cast<uint32_t>(part.m_nKeyClock), plat::TickCount());
    EXPECT_EQ(LoadFrameTime(), 5u) << "the main thread's frame clock";
    EXPECT_EQ(part.m_nSoundClock, part.m_nKeyClock);
}

} // namespace
