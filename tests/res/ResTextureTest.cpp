// Texture records: paths by kind, loading, binding, purging, failures.
#include "EngineLibs/OBJ/ResTexture.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "ResFixture.h"
#include "app/ClientApp.h"
#include "app/FrameTime.h"
#include "fixtures/ImageFiles.h"

using namespace restest;
using namespace imagefiles;

namespace {

// Checks texture records from the choice of a path to the release of the texture, on small images
// in a pack archive. LoadByKind maps a kind and number to a member and decodes it, Bind also sets
// the result on the device, and Purge drops it once the frame time has moved far enough past its
// last use. The game mode, quitting flag and frame time are globals that steer these calls, so
// tests set them before the step that depends on them. Results are read back from texels, the
// device's call log and the error log.
std::string Image(uint32_t colour) {
    return Tga(std::vector<uint32_t>(16, colour), 4, 4, 2, 32, true, 8);
}

class ResTextureTest : public ResFixture {
protected:
    void SetUp() override {
        ResFixture::SetUp();
        // The solid images differ in colour, so one texel tells which member was opened. The name
        // "-001" is what number 999 of kind 0 would give if 1000 were simply subtracted and the
        // result printed with four places.
        UseArchive({{"Npc\\Data\\0058.fnx_tex", Image(0xFF00FF00u)},
                    {"chr\\data\\1058.fnx_tex", Image(0xFFFF0000u)},
                    {"chr\\data\\0005.fnx_tex", Image(0xFF0000FFu)},
                    {"Obj\\Data\\0012.fnx_tex", Png(Pixels4x4(), 4, 4, PNG_COLOR_TYPE_RGB)},
                    {"Npc\\Data\\-001.fnx_tex", Image(0xFFFFFFFFu)},
                    {"chr\\data\\0009.fnx_tex", "this is not an image"}});
    }
    // Zero stands for no texture. It cannot be mistaken for one of the solid images, which all
    // have alpha 0xFF.
    static uint32_t FirstTexel(const CResTexture& t) {
        return t.GetTexture() ? t.GetTexture()->ReadPixels()[0] : 0u;
    }
};

// Kind 0 subtracts 1000 and has no file below that. Kind 1 does so only for some numbers: 1058 and
// 1191 go to the NPC folder as 0058 and 0191, while 1059 keeps its number in the character folder.
// Kind 258 is 0x102, whose low byte is 2; the low byte of -1 is 255, which has no path.
TEST_F(ResTextureTest, PathsByKind) {
    const struct {
        int kind, number;
        const char* path; // null: no file
    } cases[] = {
        {0, 999, nullptr},
        {0, 1000, "Npc\\Data\\0000.fnx_tex"},
        {0, 1058, "Npc\\Data\\0058.fnx_tex"},
        {1, 1058, "Npc\\Data\\0058.fnx_tex"},
        {1, 1191, "Npc\\Data\\0191.fnx_tex"},
        {1, 1059, "chr\\data\\1059.fnx_tex"},
        {1, 5, "chr\\data\\0005.fnx_tex"},
        {2, 12, "Obj\\Data\\0012.fnx_tex"},
        {3, 12, nullptr},
        {256 + 2, 12, "Obj\\Data\\0012.fnx_tex"}, // only the low byte counts
        {-1, 12, nullptr},
    };
    for (const auto& c : cases) {
        char path[256] = {};
        const bool ok = CResTexture::MakePath(c.kind, c.number, path, sizeof(path));
        EXPECT_EQ(ok, c.path != nullptr) << c.kind << " " << c.number;
        if (c.path) {
            EXPECT_STREQ(path, c.path);
        }
    }
}

TEST_F(ResTextureTest, LoadByKindOpensTheMappedFile) {
    CResTexture t;
    // 999 of kind 0 fails at once: the member its number would name exists.
    EXPECT_FALSE(t.LoadByKind(0, 999));
    EXPECT_FALSE(t.IsLoaded());
    // 1058 of kind 1 is NPC texture 58 (green), not chr\data\1058 (red).
    ASSERT_TRUE(t.LoadByKind(1, 1058));
    EXPECT_EQ(FirstTexel(t), 0xFF00FF00u);
    EXPECT_EQ(t.GetTexture()->LevelCount(), 3); // 4 levels asked, 3 in a 4 x 4 chain
    // Loading stamps the record with the current frame time, from which Purge later counts.
    EXPECT_EQ(t.GetLastUse(), 1000000u);
    // Number 5 is a blue image, so the texel still being green shows that the second request was
    // ignored despite the true result.
    EXPECT_TRUE(t.LoadByKind(1, 5)); // already loaded: true, keeps its texture
    EXPECT_EQ(FirstTexel(t), 0xFF00FF00u);
    CResTexture object;
    EXPECT_TRUE(object.LoadByKind(2, 12));
    EXPECT_FALSE(CResTexture().LoadByKind(2, 13)); // missing
    EXPECT_TRUE(ErrorLines().empty());
}

// The limits are inclusive. A class 1 record loaded at 1000000 is kept at 1059999 and released at
// 1060000; class 0 does the same after 30000. Classes 2 and 7 are kept even after 2000000000.
TEST_F(ResTextureTest, PurgeThresholdsByClass) {
    const struct {
        uint8_t purgeClass;
        uint32_t unused;
        bool bReleased;
    } cases[] = {
        {1, 59999, false}, {1, 60000, true},        {0, 29999, false},       {0, 30000, true},
        {2, 60000, false}, {2, 2000000000u, false}, {7, 2000000000u, false},
    };
    for (const auto& c : cases) {
        CResTexture t;
        t.m_nPurgeClass = c.purgeClass;
        ASSERT_TRUE(t.LoadByKind(1, 5));
        // Moves the clock relative to the stamp of this load, so the unused time is exactly the
        // one in the row.
        StoreFrameTime(t.GetLastUse() + c.unused);
        t.Purge();
        EXPECT_EQ(t.IsLoaded(), !c.bReleased) << int(c.purgeClass) << " " << c.unused;
        EXPECT_EQ(t.GetTexture() == nullptr, c.bReleased);
        // Puts the shared clock back so that the next case loads at the same starting time.
        StoreFrameTime(1000000);
    }
}

TEST_F(ResTextureTest, ReleasedTexturesLeaveTheDeviceAndMemory) {
    g_App.m_nGameMode = CClientApp::kModeCharacterSelect;
    CResTexture t;
    ASSERT_TRUE(t.Bind(1, 5)); // outside the world: loaded and set in the same call
    EXPECT_NE(device->GetTexture(0), nullptr);
    EXPECT_EQ(device->CallLog().back(), "SetTexture 0 4x4");
    // 60000 reaches the limit of class 0 as well as class 1, so either class is released here.
    StoreFrameTime(1000000 + 60000);
    t.Purge();
    EXPECT_EQ(t.GetTexture(), nullptr);
    EXPECT_EQ(device->GetTexture(0), nullptr); // the device drops it
    // The record can load again.
    EXPECT_TRUE(t.Bind(1, 5));
    EXPECT_NE(t.GetTexture(), nullptr);
}

TEST_F(ResTextureTest, UnloadWhileQuittingLeavesTheTexture) {
    CResTexture t;
    // Asserted before the quitting flag is raised, so a failed load cannot leave the flag set.
    ASSERT_TRUE(t.LoadByKind(1, 5));
    g_App.m_bQuitting = 1;
    t.Unload();
    // Ten minutes is far past both purge limits, so only the quitting flag can be keeping the
    // texture.
    StoreFrameTime(1000000 + 600000);
    t.Purge();
    EXPECT_TRUE(t.IsLoaded());
    // The flag has to be cleared before Unload works again, and it is global, so it must not stay
    // set after the test.
    g_App.m_bQuitting = 0;
    t.Unload();
    EXPECT_FALSE(t.IsLoaded());
    t.Unload(); // not loaded: nothing
}

TEST_F(ResTextureTest, BindInTheWorld) {
    g_App.m_nGameMode = CClientApp::kModeWorld;
    CResTexture t;
    // Empties the log so that the check below sees only what Bind sends to the device.
    device->ClearCallLog();
    EXPECT_FALSE(t.Bind(1, 5)); // loads for the next call, draws without it now
    EXPECT_TRUE(t.IsLoaded());
    EXPECT_TRUE(device->CallLog().empty());
    EXPECT_TRUE(t.Bind(1, 5));
    EXPECT_EQ(device->CallLog(), std::vector<std::string>{"SetTexture 0 4x4"});
    // A missing file: false every time.
    CResTexture missing;
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(missing.Bind(1, 6));
    EXPECT_TRUE(ErrorLines().empty());
    // Outside the world a missing texture still answers true.
    g_App.m_nGameMode = CClientApp::kModeLogin;
    // Outside the world a true result therefore does not prove that a texture was set.
    EXPECT_TRUE(missing.Bind(1, 6));
}

TEST_F(ResTextureTest, AnImageThatDoesNotDecodeFailsOnce) {
    g_App.m_nGameMode = CClientApp::kModeWorld;
    CResTexture t;
    // The first call reads and rejects the file and marks the record as failed. The other four
    // return false without decoding again, which is why the log has one line and not five.
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(t.Bind(1, 9));
    EXPECT_TRUE(t.HasFailed());
    const std::vector<std::string> lines = ErrorLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("chr\\data\\0009.fnx_tex"), std::string::npos) << lines[0];
    // Set up again, the record tries once more (and fails once more).
    t.Init();
    EXPECT_FALSE(t.HasFailed());
    EXPECT_FALSE(t.LoadByKind(1, 9));
    // The log is never cleared in between: one line from before Init and one from the new attempt.
    EXPECT_EQ(ErrorLines().size(), 2u);
}

TEST_F(ResTextureTest, BusyByteIsOneTestAndSet) {
    CResTexture t;
    EXPECT_TRUE(t.TryLock());
    EXPECT_FALSE(t.TryLock());
    // The refused attempt leaves the byte at 1, so it does not disturb the holder's lock.
    EXPECT_EQ(t.GetLock(), 1);
    t.SetLock(0);
    EXPECT_TRUE(t.TryLock());
    // The owner skips a busy record.
    g_App.m_nGameMode = CClientApp::kModeCharacterSelect;
    // Locks record 5 of the shared table. Until SetTextureLock puts the byte back to 0, both
    // binding and loading pass the record by without waiting.
    ASSERT_TRUE(g_Player_Manager.TryLockTexture(5));
    EXPECT_FALSE(g_Player_Manager.BindTexture(1, 5));
    g_Player_Manager.LoadTexture(1, 5);
    EXPECT_FALSE(g_Player_Manager.m_Textures[5].IsLoaded());
    g_Player_Manager.SetTextureLock(5, 0);
    EXPECT_TRUE(g_Player_Manager.BindTexture(1, 5));
    EXPECT_TRUE(g_Player_Manager.m_Textures[5].IsLoaded());
    EXPECT_FALSE(g_Player_Manager.TryLockTexture(1450)); // outside the table
    EXPECT_FALSE(g_Player_Manager.TryLockTexture(-1));
}

TEST_F(ResTextureTest, LoadFromMemoryUsesTheFilesOwnFormat) {
    const std::string file = Png(Pixels4x4Alpha(), 4, 4, PNG_COLOR_TYPE_RGBA);
    CResTexture t;
    ASSERT_TRUE(t.LoadFromMemory(file.data(), file.size()));
    // The alpha of 0x80 survives, so a half-transparent pixel is not turned opaque by the load.
    EXPECT_EQ(FirstTexel(t), 0x80FF0000u);
    // One byte is no image, yet the answer is true because a loaded record does not look at new
    // data. The empty record below refuses the same byte.
    EXPECT_TRUE(t.LoadFromMemory("x", 1)); // already loaded
    CResTexture bad;
    EXPECT_FALSE(bad.LoadFromMemory("x", 1));
}

} // namespace
