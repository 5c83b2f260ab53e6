/*
 * Runs the built command-line programs through the shell and checks their exit codes, their output
 * and the files they leave. The fixture lays out a small source tree in a temporary folder, from
 * which the tests make an archive with create and then list, change, extract or check it. Some
 * tests also open the result with the archive class or the file manager, either to see that the
 * reader agrees with the tool or to find an entry whose bytes they then damage. In these runs 0
 * means success, 1 a command that failed or found problems, and 2 wrong usage.
 */
#include "pack/FileManager.h"
#include "pack/PackArchive.h"
#include "pack/TestArchive.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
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

// The command line goes through the shell, so callers have to quote paths in args. The pipe is
// read to its end before pclose; a tool with more output than the pipe holds could otherwise not
// finish normally.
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
    // pclose returns a wait status, not the exit code: an exit with 2 arrives as 512 on Linux, and
    // WEXITSTATUS takes the 2 out. An end by signal gives -1.
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Inside single quotes the shell takes each character as it stands, backslashes included; text
// itself must not contain a single quote.
std::string Quote(const std::string& text) {
    return "'" + text + "'";
}

class PackToolTest : public ::testing::Test {
protected:
    // The tree holds what later checks look for: an empty folder, an empty file, a name with a
    // two-byte character and a member of 200000 bytes, the size that list must report.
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
    // zero.dat has no bytes: create reports it, leaves it out and still succeeds.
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

    // The folder is asked for in lower case, but the extracted tree carries the stored spelling
    // Interface.
    run = Tool("packtool", "extract " + Quote(archive) + " src/interface " + Quote(dir.File("out")));
    ASSERT_EQ(run.code, 0) << run.out;
    EXPECT_EQ(ReadDiskFile(dir.File("out/Interface/Tex/b.tga")),
              ReadDiskFile(dir.File("src/Interface/Tex/b.tga")));
    EXPECT_EQ(ReadDiskFile(dir.File("out/Interface/\xc7\xd1.dat")), "korean name");
    // The C++ literal leaves two backslashes and the shell reduces them to one in an unquoted
    // word, so the tool gets MORE\DEEP\A.TXT.
    run = Tool("packtool", "extract " + Quote(archive) + " MORE\\\\DEEP\\\\A.TXT " + Quote(dir.File("one")));
    ASSERT_EQ(run.code, 0) << run.out;
    EXPECT_EQ(ReadDiskFile(dir.File("one")), "hello"); // DEST is no folder: the member becomes it

    // The game's reader sees what the tool wrote.
    ASSERT_EQ(g_FileManager.OpenMainArchive(archive.c_str()), 1);
    CPackFile* file = g_FileManager.OpenDataFile("src\\a.txt");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(file->m_pData), 5), "hello");
    // This fixture has no TearDown, so the test itself closes the global file manager.
    g_FileManager.CloseAll();
}

TEST_F(PackToolTest, RenameDeleteAndCheck) {
    ASSERT_EQ(Tool("packtool", "create " + Quote(archive) + " " + Quote(dir.File("src"))).code, 0);
    // The new name is a plain name within the same folder, so src/a.txt becomes src/b.txt; the
    // next rename fails because src already holds an Interface.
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
    // Skips the 276-byte entry and three bytes of its stream, which is past the two-byte zlib
    // header. XOR with a non-zero value changes the byte whatever it was, where writing a fixed
    // value might not.
    bytes[static_cast<size_t>(offset) + 276 + 3] ^= 0x5a;
    WriteDiskFile(archive, bytes);
    run = Tool("packtool", "check " + Quote(archive));
    EXPECT_EQ(run.code, 1) << run.out;
    // The reported offset is that of the member's entry, not of the damaged byte.
    EXPECT_NE(run.out.find("offset " + std::to_string(offset) + ": \\src\\b.txt"), std::string::npos)
        << run.out;
}

TEST_F(PackToolTest, FailuresLeaveNoArchive) {
    // The first source exists and the second does not, so a valid start must not leave a partial
    // archive behind.
    ToolRun run = Tool("packtool", "create " + Quote(archive) + " " + Quote(dir.File("src/Interface/Tex")) +
                                       " " + Quote(dir.File("missing")));
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, "packtool: no file or folder " + dir.File("missing") + "\n");
    // Looks at the whole folder and not just for the archive's name, so a leftover temporary file
    // is found as well.
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        EXPECT_EQ(entry.path().filename(), "src") << "left behind: " << entry.path();

    run = Tool("packtool", "");
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.out.find("usage: packtool"), std::string::npos);
    EXPECT_EQ(Tool("packtool", "list " + Quote(dir.File("src/a.txt"))).code, 1);
}

TEST_F(PackToolTest, CommandsRefuseWhatWouldLoseDataAndExtractToTheirTarget) {
    ASSERT_EQ(Tool("packtool", "create " + Quote(archive) + " " + Quote(dir.File("src"))).code, 0);
    fs::create_directories(dir.File("folder"));
    // The rows run in order on one archive, and none of them may change it: the refused create
    // must not replace it, which the listing after the loop confirms by finding a.txt.
    const struct Case {
        std::string args;
        int code;
        std::string out;     // a part of the output
        // The row that asks for src/A.TXT and expects made/a.txt shows that the file gets the
        // stored name, not the spelling asked for.
        std::string written; // a file that then holds "hello" ("" none)
    } cases[] = {
        // Nothing to put in: the existing archive stays.
        {"create " + Quote(archive), 2, "packtool: create needs a file or folder\nusage: packtool", ""},
        {"add " + Quote(archive) + " /nonexistent/b.txt", 1,
         "packtool: no file or folder /nonexistent/b.txt\n", ""},
        {"add " + Quote(archive) + " -d more", 2, "usage: packtool", ""},
        // A member to a DEST that is not a folder is written as that file.
        {"extract " + Quote(archive) + " src/a.txt " + Quote(dir.File("copy.txt")), 0, "", "copy.txt"},
        {"extract " + Quote(archive) + " src/a.txt " + Quote(dir.File("new/deeper/copy.txt")), 0, "",
         "new/deeper/copy.txt"},
        // An existing folder, or one named with a trailing '/', receives it.
        {"extract " + Quote(archive) + " src/a.txt " + Quote(dir.File("folder")), 0, "", "folder/a.txt"},
        {"extract " + Quote(archive) + " src/A.TXT " + Quote(dir.File("made/")), 0, "", "made/a.txt"},
        {"extract " + Quote(archive) + " src/none.txt " + Quote(dir.File("none.txt")), 1,
         "packtool: no member src/none.txt\n", ""},
    };
    for (const Case& c : cases) {
        const ToolRun run = Tool("packtool", c.args);
        EXPECT_EQ(run.code, c.code) << c.args << "\n" << run.out;
        EXPECT_NE(run.out.find(c.out), std::string::npos) << c.args << "\n" << run.out;
        if (!c.written.empty()) {
            EXPECT_EQ(ReadDiskFile(dir.File(c.written)), "hello") << c.args;
        }
    }
    EXPECT_FALSE(fs::exists(dir.File("none.txt")));
    const ToolRun run = Tool("packtool", "list " + Quote(archive) + " src");
    EXPECT_NE(run.out.find(" a.txt"), std::string::npos) << "the archive was kept\n" << run.out;
}

// Offset of the entry name in folder of the archive.
int32_t EntryOffset(const std::string& archive, const std::string& folder, const std::string& name) {
    CPackArchive pack;
    // Stays -1 when the archive does not open, the folder cannot be entered or no name matches;
    // the comparison is exact, so letter case counts.
    int32_t offset = -1;
    if (pack.Open(archive.c_str()) == 1 && pack.ChangeDir(folder.c_str()) == 1)
        for (int i = 0; i < pack.GetListCount(); ++i)
            if (name == pack.GetListEntry(i)->GetName())
                offset = pack.GetListEntry(i)->m_nEntryPos;
    return offset;
}

TEST_F(PackToolTest, CheckAndListReportFoldersTheReaderCannotEnter) {
    // Each name fits in an entry by itself, but \src\, 200 letters, a separator, 200 letters and a
    // closing separator make 407 bytes, past the limit of 259.
    const std::string longA(200, 'a'), longB(200, 'b');
    const struct Case {
        const char* what;
        std::function<int32_t()> damage; // returns the offset of the folder entry concerned
        std::string problem;             // check's line after "offset N: "
        std::string listed;              // list -r's line on standard error
    } cases[] = {
        {"a folder without a chain",
         [&] {
             const int32_t offset = EntryOffset(archive, "/src", "Empty");
             std::string bytes = ReadDiskFile(archive);
             // With a child offset of 0 the folder has no chain to follow, not even its "." and
             // "..", while its own entry in src stays readable.
             std::memset(&bytes[static_cast<size_t>(offset) + offsetof(PackEntry, nChildOffset)], 0, 4);
             WriteDiskFile(archive, bytes);
             return offset;
         },
         "folder \\src\\Empty\\ has no chain (child offset 0)",
         "packtool: folder src\\Empty\\ not listed: it cannot be entered (run check)"},
        {"a folder whose path passes 259 bytes",
         [&] {
             // The inner folder is renamed first, while src/Interface still resolves. After the
             // second rename /src/ and longA with its separator take 206 bytes, so EntryOffset can
             // still enter that folder and read the entry of the one below it.
             EXPECT_EQ(Tool("packtool", "rename " + Quote(archive) + " src/Interface/Tex " + longB).code, 0);
             EXPECT_EQ(Tool("packtool", "rename " + Quote(archive) + " src/Interface " + longA).code, 0);
             return EntryOffset(archive, "/src/" + longA, longB);
         },
         "folder \\src\\" + longA + "\\" + longB +
             "\\: its path passes 259 bytes; the reader cannot enter it",
         "packtool: folder src\\" + longA + "\\" + longB + "\\ not listed: its path passes 259 bytes"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Tool("packtool", "create " + Quote(archive) + " " + Quote(dir.File("src"))).code, 0);
        const int32_t offset = c.damage();
        ASSERT_GT(offset, 0) << c.what;
        ToolRun run = Tool("packtool", "check " + Quote(archive));
        EXPECT_EQ(run.code, 1) << c.what << "\n" << run.out;
        EXPECT_NE(run.out.find("offset " + std::to_string(offset) + ": " + c.problem + "\n"),
                  std::string::npos)
            << c.what << "\n"
            << run.out;
        // list answers with 1 because a folder is left out, yet it goes on with the other entries.
        run = Tool("packtool", "list " + Quote(archive) + " -r");
        EXPECT_EQ(run.code, 1) << c.what << "\n" << run.out;
        EXPECT_NE(run.out.find(c.listed + "\n"), std::string::npos) << c.what << "\n" << run.out;
        EXPECT_NE(run.out.find("src\\a.txt"), std::string::npos) << "the rest is listed\n" << run.out;
        fs::remove(archive);
    }
}

TEST_F(PackToolTest, SampleDataFolder) {
    const std::string game = dir.File("game");
    ToolRun run = Tool("sampledata", Quote(game));
    ASSERT_EQ(run.code, 0) << run.out;
    for (const char* sub : {"Capture", "User", "NGuild"})
        EXPECT_TRUE(fs::is_directory(fs::path(game) / sub)) << sub;
    const std::string ini = ReadDiskFile(game + "/Verholt.ini");
    // Only a match at position 0 counts, so the file has to begin with this section; the \r\n
    // makes the line ends part of the check.
    EXPECT_EQ(ini.rfind("[Ruvo]\r\nscreen=2\r\n", 0), 0u) << ini;
    EXPECT_NE(ini.find("\r\n[Server]\r\nLoginAddress=127.0.0.1\r\n"), std::string::npos) << ini;
    EXPECT_EQ(Tool("packtool", "check " + Quote(game + "/main.cvf")).code, 0);
    ASSERT_EQ(g_FileManager.OpenMainArchive((game + "/main.cvf").c_str()), 1);
    EXPECT_EQ(g_FileManager.LoadLanguageConvertFile(), 1);
    g_FileManager.CloseAll();
}

} // namespace
