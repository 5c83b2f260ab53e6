// The file search: a folder and a wildcard, names in any letter case.
#include "EngineLibs/OBJ/Player_Manager.h"
#include "platform/DiskPath.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// A star takes any run of characters, even none, so ".cdm" matches "*.cdm"; a question mark takes
// exactly one, so "tile10.tga" fails "tile?.tga". The pattern must cover the whole name. "abcabd"
// against "*ab?" needs a second try: with the star empty, "abc" is used up and "abd" is left over,
// so the star has to grow to "abc".
TEST(FileSearchTest, WildcardsMatchInAnyLetterCase) {
    struct Case {
        const char* name;
        const char* wildcard;
        bool bMatch;
    } cases[] = {
        {"1.cdm", "*.cdm", true},
        {"12.CDM", "*.cdm", true},
        {"1.cdmx", "*.cdm", false},
        {".cdm", "*.cdm", true},
        {"a.cdm.bak", "*.cdm", false},
        {"tile0.tga", "tile?.tga", true},
        {"tile10.tga", "tile?.tga", false},
        {"abcabd", "*ab?", true},
        {"abc", "*", true},
        {"", "*", true},
        {"", "?", false},
        {"Map", "map", true},
        {"aXbXc", "a*b*c", true},
        {"aXbX", "a*b*c", false},
        {"x", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::MatchesWildcard(c.name, c.wildcard), c.bMatch) << c.name << " ~ " << c.wildcard;
}

TEST(FileSearchTest, FindsTheEntriesOfAFolderAndCountsThem) {
    char tmpl[] = "/tmp/verholt-search-XXXXXX";
    const std::filesystem::path dir = ::mkdtemp(tmpl);
    const std::string saved = plat::GameFolder();
    plat::SetGameFolder(dir.string());
    std::filesystem::create_directories(dir / "Map" / "3.cdm"); // a folder counts as an entry
    for (const char* name : {"1.cdm", "2.CDM", "1lod.tga", "notes.txt"})
        std::ofstream(dir / "Map" / name) << "x";

    std::vector<std::string> found = plat::FindDiskFiles("map\\*.cdm");
    // A folder's entries come in no fixed order, so sort before comparing.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"1.cdm", "2.CDM", "3.cdm"}));
    // A full path works as well as one under the game folder, and its folder part may also differ
    // in letter case.
    EXPECT_EQ(plat::FindDiskFiles((dir / "MAP").string() + "\\*.tga"), std::vector<std::string>{"1lod.tga"});
    EXPECT_TRUE(plat::FindDiskFiles("missing\\*.cdm").empty());

    const std::string folder = dir.string() + "\\map\\";
    // The folder ends in a backslash because the wildcard is passed separately. The three are
    // 1.cdm, 2.CDM and the folder 3.cdm.
    EXPECT_EQ(Player_Manager::CountFiles(folder.c_str(), "*.cdm"), 3);
    EXPECT_EQ(Player_Manager::CountFiles(folder.c_str(), "*.wav"), 0);
    EXPECT_EQ(Player_Manager::CountFiles((dir.string() + "\\none\\").c_str(), "*"), 0);

    plat::SetGameFolder(saved);
    std::filesystem::remove_all(dir);
}

} // namespace
