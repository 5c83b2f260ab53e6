#include "pack/FileManager.h"
#include "pack/PackArchive.h"
#include "pack/TestArchive.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>

using namespace packtest;
namespace fs = std::filesystem;

namespace {

struct ToolRun {
    int code;
    std::string out; // standard output and standard error
};

ToolRun Tool(const std::string& tool, const std::string& args) {
    const std::string command = std::string(VERHOLT_BINARY_DIR) + "/" + tool + " " + args + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ToolRun run{-1, ""};
    if (pipe == nullptr)
        return run;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        run.out.append(buffer, n);
    const int status = ::pclose(pipe);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string Quote(const std::string& text) {
    return "'" + text + "'";
}

class PackToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir.Path() / "src" / "Interface" / "Tex");
        fs::create_directories(dir.Path() / "src" / "Empty");
        WriteDiskFile(dir.File("src/a.txt"), "hello");
        WriteDiskFile(dir.File("src/Interface/Tex/b.tga"), TextLikeData(200000, 4));
        WriteDiskFile(dir.File("src/Interface/\xc7\xd1.dat"), "korean name");
        WriteDiskFile(dir.File("src/Interface/zero.dat"), "");
    }
    TempDir dir;
    std::string archive = dir.File("x.cvf");
};

TEST_F(PackToolTest, CreateListExtractRoundTrip) {
    ToolRun run = Tool("packtool", "create " + Quote(archive) + " " + Quote(dir.File("src")));
    ASSERT_EQ(run.code, 0) << run.out;
    EXPECT_NE(run.out.find("skipped empty file"), std::string::npos) << run.out;

    run = Tool("packtool", "list " + Quote(archive) + " -r");
    ASSERT_EQ(run.code, 0) << run.out;
    EXPECT_NE(run.out.find("200000  src\\Interface\\Tex\\b.tga"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("src\\Empty\\"), std::string::npos) << run.out;

    run = Tool("packtool", "add " + Quote(archive) + " -d more/deep " + Quote(dir.File("src/a.txt")));
    ASSERT_EQ(run.code, 0) << run.out;
    run = Tool("packtool", "add " + Quote(archive) + " -d more/deep " + Quote(dir.File("src/a.txt")));
    EXPECT_EQ(run.code, 1) << "the name is taken";
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;

    run = Tool("packtool", "extract " + Quote(archive) + " src/interface " + Quote(dir.File("out")));
    ASSERT_EQ(run.code, 0) << run.out;
    EXPECT_EQ(ReadDiskFile(dir.File("out/Interface/Tex/b.tga")),
              ReadDiskFile(dir.File("src/Interface/Tex/b.tga")));
    EXPECT_EQ(ReadDiskFile(dir.File("out/Interface/\xc7\xd1.dat")), "korean name");
    run = Tool("packtool", "extract " + Quote(archive) + " MORE\\\\DEEP\\\\A.TXT " + Quote(dir.File("one")));
    ASSERT_EQ(run.code, 0) << run.out;
    EXPECT_EQ(ReadDiskFile(dir.File("one/a.txt")), "hello");

    // The game's reader sees what the tool wrote.
    ASSERT_EQ(g_FileManager.OpenMainArchive(archive.c_str()), 1);
    CPackFile* file = g_FileManager.OpenDataFile("src\\a.txt");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(file->m_pData), 5), "hello");
    g_FileManager.CloseAll();
}

TEST_F(PackToolTest, RenameDeleteAndCheck) {
    ASSERT_EQ(Tool("packtool", "create " + Quote(archive) + " " + Quote(dir.File("src"))).code, 0);
    EXPECT_EQ(Tool("packtool", "rename " + Quote(archive) + " src/a.txt b.txt").code, 0);
    EXPECT_EQ(Tool("packtool", "rename " + Quote(archive) + " src/b.txt Interface").code, 1);
    EXPECT_EQ(Tool("packtool", "delete " + Quote(archive) + " src/Empty").code, 0);
    EXPECT_EQ(Tool("packtool", "delete " + Quote(archive) + " src/Empty").code, 1);
    ToolRun run = Tool("packtool", "list " + Quote(archive) + " src");
    EXPECT_NE(run.out.find(" b.txt"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Empty"), std::string::npos) << run.out;

    run = Tool("packtool", "check " + Quote(archive));
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_NE(run.out.find("no problems"), std::string::npos) << run.out;

    // Damage the member b.txt: its data no longer inflates.
    CPackArchive pack;
    ASSERT_EQ(pack.Open(archive.c_str()), 1);
    ASSERT_EQ(pack.ChangeDir("src"), 1);
    int32_t offset = -1;
    for (int i = 0; i < pack.GetListCount(); ++i)
        if (std::strcmp(pack.GetListEntry(i)->GetName(), "b.txt") == 0)
            offset = pack.GetListEntry(i)->m_nEntryPos;
    pack.Close();
    ASSERT_GT(offset, 0);
    std::string bytes = ReadDiskFile(archive);
    bytes[static_cast<size_t>(offset) + 276 + 3] ^= 0x5a;
    WriteDiskFile(archive, bytes);
    run = Tool("packtool", "check " + Quote(archive));
    EXPECT_EQ(run.code, 1) << run.out;
    EXPECT_NE(run.out.find("offset " + std::to_string(offset) + ": \\src\\b.txt"), std::string::npos)
        << run.out;
}

TEST_F(PackToolTest, FailuresLeaveNoArchive) {
    ToolRun run = Tool("packtool", "create " + Quote(archive) + " " + Quote(dir.File("src/Interface/Tex")) +
                                       " " + Quote(dir.File("missing")));
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, "packtool: no file or folder " + dir.File("missing") + "\n");
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        EXPECT_EQ(entry.path().filename(), "src") << "left behind: " << entry.path();

    run = Tool("packtool", "");
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.out.find("usage: packtool"), std::string::npos);
    EXPECT_EQ(Tool("packtool", "list " + Quote(dir.File("src/a.txt"))).code, 1);
}

TEST_F(PackToolTest, SampleDataFolder) {
    const std::string game = dir.File("game");
    ToolRun run = Tool("sampledata", Quote(game));
    ASSERT_EQ(run.code, 0) << run.out;
    for (const char* sub : {"Capture", "User", "NGuild"})
        EXPECT_TRUE(fs::is_directory(fs::path(game) / sub)) << sub;
    const std::string ini = ReadDiskFile(game + "/Verholt.ini");
    EXPECT_EQ(ini.rfind("[Ruvo]\r\nscreen=2\r\n", 0), 0u) << ini;
    EXPECT_NE(ini.find("\r\n[Server]\r\nLoginAddress=127.0.0.1\r\n"), std::string::npos) << ini;
    EXPECT_EQ(Tool("packtool", "check " + Quote(game + "/main.cvf")).code, 0);
    ASSERT_EQ(g_FileManager.OpenMainArchive((game + "/main.cvf").c_str()), 1);
    EXPECT_EQ(g_FileManager.LoadLanguageConvertFile(), 1);
    g_FileManager.CloseAll();
}

} // namespace
