/*
 * Runs the error log in a temporary game folder and compares the files it leaves there byte for
 * byte. The log is shared by the whole process, so the fixture closes it before it restores the
 * old folder and deletes the temporary one. A line is mostly built by two calls: a location call
 * supplies the "source(line): " prefix, and the next ErrorLogPrintf adds the text and the line
 * feed. Most tests read the file while the log is still open, so what was written must already be
 * visible to another reader.
 */
#include "app/ErrorLog.h"
#include "platform/DiskPath.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

class ErrorLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the real name over the X's, so this has to be a writable array and not a
        // string literal.
        char tmpl[] = "/tmp/verholt-errorlog-XXXXXX";
        root = ::mkdtemp(tmpl);
        saved = plat::GameFolder();
        plat::SetGameFolder(root.string());
    }
    void TearDown() override {
        CloseErrorLogs();
        plat::SetGameFolder(saved);
        fs::remove_all(root);
    }
    // A missing file also reads as an empty string, so an empty result does not prove that the
    // file exists. Binary mode keeps the line feeds as they were written.
    std::string Read(const char* name) {
        std::ifstream in(root / name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    fs::path root;
    std::string saved;
};

TEST_F(ErrorLogTest, BothFilesAreRecreatedEmptyAtOpen) {
    // The temporary stream is closed at the end of the statement, so the old lines are on disk
    // before the log opens.
    std::ofstream(root / "error.log") << "old lines\n";
    std::ofstream(root / "error_effect.log") << "old lines\n";
    ASSERT_EQ(OpenErrorLogs(), 1);
    EXPECT_TRUE(IsErrorLogOpen());
    EXPECT_EQ(Read("error.log"), "");
    EXPECT_EQ(Read("error_effect.log"), "");
    ErrorLogPrintf("first run");
    // Opens again without a close in between; the line of the first run must be gone all the same.
    ASSERT_EQ(OpenErrorLogs(), 1); // the next start
    EXPECT_EQ(Read("error.log"), "");
}

TEST_F(ErrorLogTest, ExistingFileInAnotherLetterCaseIsReused) {
    std::ofstream(root / "Error.Log") << "old\n";
    ASSERT_EQ(OpenErrorLogs(), 1);
    ErrorLogPrintf("x");
    CloseErrorLogs();
    EXPECT_EQ(Read("Error.Log"), "x\n");
    // Where file names are case-sensitive, a plain open of "error.log" would have made a second
    // file beside the existing one.
    EXPECT_FALSE(fs::exists(root / "error.log"));
}

TEST_F(ErrorLogTest, LocationAndTextMakeOneLine) {
    ASSERT_EQ(OpenErrorLogs(), 1);
    ErrorLogLocation("Effect", nullptr, 5288);
    ErrorLogPrintf("Particle data=[%d] count mismatch", 0);
    ErrorLogLocation("Particle", 164);
    ErrorLogPrintf("Render:: [%s]:POINT_RENDER ERROR:[%d]System", "D3DERR_INVALIDCALL", 3);
    ErrorLogPrintf("no location");
    // A raw write gets neither a prefix nor a line feed, so the expected text below ends without
    // one.
    ErrorLogWrite("\n\nMenu Mode Value:2");
    EXPECT_EQ(Read("error.log"), "Effect(5288): Particle data=[0] count mismatch\n"
                                 "Particle(164): Render:: [D3DERR_INVALIDCALL]:POINT_RENDER ERROR:[3]System\n"
                                 "no location\n"
                                 "\n\nMenu Mode Value:2");
    EXPECT_EQ(Read("error_effect.log"), "");
}

TEST_F(ErrorLogTest, TheTwinEntryWritesTheSameLocation) {
    ASSERT_EQ(OpenErrorLogs(), 1);
    // The middle argument does not appear in the written line, whether it is a text or null.
    ErrorLogLocationTwin("Effect", "unused", 77);
    ErrorLogPrintf("twin %d", 1);
    ErrorLogLocation("Effect", "unused", 77);
    ErrorLogPrintf("twin %d", 1);
    ErrorLogLocationTwin("Chr", nullptr, 9);
    ErrorLogLocationTwin("Chr", nullptr, 10);
    ErrorLogPrintf("last");
    EXPECT_EQ(Read("error.log"), "Effect(77): twin 1\nEffect(77): twin 1\nChr(9): \nChr(10): last\n");
}

TEST_F(ErrorLogTest, SourceFilesAreWrittenRelativeToTheSourceRoot) {
    ASSERT_EQ(OpenErrorLogs(), 1);
    // Taken once, so that the calls and the expected text use the same number.
    const int nLine = __LINE__;
    // Paths under the source root lose the root and get backslashes; names from elsewhere are
    // written as they are given.
    const struct {
        std::string source, written;
    } cases[] = {
        {__FILE__, "tests\\app\\ErrorLogTest.cpp"},
        {std::string(VERHOLT_SOURCE_DIR) + "/Client/app/ClientAppCursor.cpp",
         "Client\\app\\ClientAppCursor.cpp"},
        {"Client\\EngineLibs\\OBJ\\Player_Manager", "Client\\EngineLibs\\OBJ\\Player_Manager"},
        {"Effect", "Effect"},
    };
    std::string expected;
    for (const auto& c : cases) {
        ErrorLogLocation(c.source.c_str(), nLine);
        ErrorLogPrintf("text");
        expected += c.written + "(" + std::to_string(nLine) + "): text\n";
    }
    const std::string log = Read("error.log");
    EXPECT_EQ(log, expected);
    EXPECT_EQ(log.find('/'), std::string::npos) << log;
}

TEST_F(ErrorLogTest, LocationWithoutTextStaysOnItsOwnLine) {
    ASSERT_EQ(OpenErrorLogs(), 1);
    ErrorLogLocation("Effect", 1);
    // The first location is still waiting for its text. The second one ends that line before it
    // starts its own, so the two prefixes do not run together.
    ErrorLogLocation("Effect", 2);
    ErrorLogPrintf("text");
    EXPECT_EQ(Read("error.log"), "Effect(1): \nEffect(2): text\n");
}

TEST_F(ErrorLogTest, LongTextIsCutAndKeepsItsLineFeed) {
    ASSERT_EQ(OpenErrorLogs(), 1);
    const std::string text(2000, 'a');
    ErrorLogLocation("Effect", 7);
    ErrorLogPrintf("%s", text.c_str());
    ErrorLogPrintf("next");
    // The text is cut to 510 characters, not counting the prefix, and the line feed is added after
    // the cut; otherwise "next" would continue the same line.
    EXPECT_EQ(Read("error.log"), "Effect(7): " + std::string(510, 'a') + "\nnext\n");
}

TEST_F(ErrorLogTest, WritesBeforeOpenOrAfterCloseAreDropped) {
    // This location must be dropped too; if it were kept waiting, "kept" would be written with the
    // prefix "Effect(1): ".
    ErrorLogLocation("Effect", 1);
    ErrorLogPrintf("before open");
    ErrorLogWrite("raw");
    ASSERT_EQ(OpenErrorLogs(), 1);
    ErrorLogPrintf("kept");
    CloseErrorLogs();
    EXPECT_FALSE(IsErrorLogOpen());
    ErrorLogPrintf("after close");
    EXPECT_EQ(Read("error.log"), "kept\n");
}

TEST_F(ErrorLogTest, OpenFailsWhenTheFolderIsMissing) {
    // Opening does not create the folder; it reports 0 and later writes are ignored.
    plat::SetGameFolder((root / "missing").string());
    EXPECT_EQ(OpenErrorLogs(), 0);
    ErrorLogPrintf("dropped"); // no file: nothing happens
}

TEST_F(ErrorLogTest, LinesFromManyThreadsAreNeverTorn) {
    ASSERT_EQ(OpenErrorLogs(), 1);
    constexpr int kThreads = 8;
    constexpr int kLines = 400;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            const std::string source = "Thread" + std::to_string(t);
            // Letter and length differ by thread, from 20 times 'a' for thread 0 to 230 times 'h'
            // for thread 7, so a mixture of two threads' text cannot match.
            const std::string filler(static_cast<size_t>(20 + t * 30), static_cast<char>('a' + t));
            for (int i = 0; i < kLines; ++i) {
                if (i % 3 == 0)
                    ErrorLogWrite(("raw " + std::to_string(t) + " " + std::to_string(i) + "\n").c_str());
                // Other threads may write between this call and the next, so a waiting location
                // has to stay with its own thread until its text comes.
                ErrorLogLocation(source.c_str(), nullptr, i);
                ErrorLogPrintf("line %d of %d %s", i, t, filler.c_str());
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    CloseErrorLogs();

    const std::regex located(R"(Thread(\d+)\((\d+)\): line (\d+) of (\d+) ([a-z]+))");
    const std::regex raw(R"(raw (\d+) (\d+))");
    // A missing key starts at 0, which is also the first line number each thread writes.
    std::map<int, int> nextLine;
    std::map<int, int> rawCount;
    std::istringstream lines(Read("error.log"));
    std::string line;
    int total = 0;
    while (std::getline(lines, line)) {
        std::smatch m;
        if (std::regex_match(line, m, raw)) {
            ++rawCount[std::stoi(m[1])];
            continue;
        }
        ASSERT_TRUE(std::regex_match(line, m, located)) << "torn line: " << line;
        const int t = std::stoi(m[1]);
        // Thread and line number stand once in the prefix and once in the text; equal pairs show
        // that both halves came from the same thread and round.
        EXPECT_EQ(m[1], m[4]);
        EXPECT_EQ(m[2], m[3]);
        EXPECT_EQ(m[5].str(), std::string(static_cast<size_t>(20 + t * 30), static_cast<char>('a' + t)));
        EXPECT_EQ(std::stoi(m[2]), nextLine[t]++) << "lines of one thread keep their order";
        ++total;
    }
    // 8 * 400 = 3200 located lines. Raw lines come at rounds 0, 3, up to 399, which is 134 a
    // thread, the same as 402 / 3.
    EXPECT_EQ(total, kThreads * kLines);
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(rawCount[t], (kLines + 2) / 3);
}

} // namespace
