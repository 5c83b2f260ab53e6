/*
 * Checks how the game's own paths turn into real disk paths. For each test the fixture builds a
 * small tree with mixed-case names in a temporary folder and makes that the game folder; the tests
 * then compare what ResolveDiskPath returns with the names on disk. The game folder is shared by
 * the whole process, so the old one is saved first and put back afterwards.
 */
#include "platform/DiskPath.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class DiskPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so the template has to be a writable array.
        char tmpl[] = "/tmp/verholt-diskpath-XXXXXX";
        root = ::mkdtemp(tmpl);
        fs::create_directories(root / "Capture" / "Sub");
        std::ofstream(root / "Capture" / "Sub" / "Shot.BMP") << "x";
        std::ofstream(root / "main.cvf") << "x";
        saved = plat::GameFolder();
        plat::SetGameFolder(root.string());
    }
    void TearDown() override {
        plat::SetGameFolder(saved);
        fs::remove_all(root);
    }
    fs::path root;
    std::string saved;
};

TEST_F(DiskPathTest, ResolvesSeparatorsAndLetterCase) {
    const std::string r = root.string();
    // Parts that exist take the disk's letter case; parts that don't keep the text given, so
    // "capture\New\file.txt" ends in "/Capture/New/file.txt".
    struct Case {
        const char* in;
        std::string want;
    } cases[] = {
        {"main.cvf", r + "/main.cvf"},
        {"MAIN.CVF", r + "/main.cvf"},
        {"capture\\sub\\shot.bmp", r + "/Capture/Sub/Shot.BMP"},
        {"CAPTURE/SUB/", r + "/Capture/Sub"},
        {"capture\\New\\file.txt", r + "/Capture/New/file.txt"},
        {"Capture\\\\Sub\\.\\Shot.bmp", r + "/Capture/Sub/Shot.BMP"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::ResolveDiskPath(c.in), c.want) << c.in;
}

TEST_F(DiskPathTest, AbsolutePathsStayAbsolute) {
    EXPECT_EQ(plat::ResolveDiskPath(root.string() + "/capture"), root.string() + "/Capture");
}

TEST_F(DiskPathTest, ARelativeGameFolderIsTakenFromTheWorkingFolder) {
    const fs::path cwd = fs::current_path();
    fs::current_path(root);
    plat::SetGameFolder("Capture/./Sub/");
    const std::string folder = plat::GameFolder();
    // The game's own paths are formed from the folder's text.
    const std::string resolved = plat::ResolveDiskPath(folder + "\\shot.bmp");
    // Leave root before TearDown deletes it; the working folder belongs to the whole process.
    fs::current_path(cwd);
    EXPECT_EQ(folder, root.string() + "/Capture/Sub");
    EXPECT_EQ(resolved, root.string() + "/Capture/Sub/Shot.BMP");
}

} // namespace
