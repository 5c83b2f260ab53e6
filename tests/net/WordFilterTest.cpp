/*
 * Checks the session's word filter through the global g_Session: chat replacement, name refusal,
 * exact word search, the helper-word check, the text history and the loading of the list from an
 * archive. One group of tests sets the word list directly with SetWords, the other packs a list
 * into a temporary archive and has LoadWordList read it. A word's position in the list matters as
 * much as its text, so many lists begin with "-" entries that only fill the first two places.
 * Refusals are seen through the recorded system message calls, which a test drains before the call
 * it wants to judge.
 */
#include "SessionFixture.h"

#include "fixtures/ObservedCalls.h"
#include "pack/FileManager.h"
#include "pack/PackArchive.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using sessiontest::Cp;
using sessiontest::SetWords;

class WordFilterTest : public sessiontest::SessionTest {
protected:
    // Mode 0 of the filter: the output text.
    std::string Chat(const std::string& text, int outSize = 64) {
        // The buffer starts full of 'Z', so the zero expected in its last byte must have been
        // written by the filter, even when the text is far shorter than the buffer.
        std::vector<char> out(static_cast<size_t>(outSize), 'Z');
        EXPECT_TRUE(g_Session.FilterWords(text.c_str(), 0, out.data(), outSize));
        EXPECT_EQ(out.back(), '\0');
        return std::string(out.data());
    }
};

struct ChatCase {
    const char* what;
    std::vector<std::string> words;
    std::string typed;
    std::string filtered; // empty: sent as typed
};

TEST_F(WordFilterTest, ChatLines) {
    const std::vector<std::string> base = {"aa", "bb", "cccc"};
    // The replacement depends on the word's length in bytes: one gives "@", four "^^", five
    // "(^o^)", six "(^o^)v", seven or more "~(^o^)~". A match may run across a removed separator,
    // but it may not begin on the second byte of a character. In the abc/abcd case, trying "abc"
    // first would leave the "d" behind.
    const ChatCase cases[] = {
        {"no listed word", base, "hello there, you", ""},
        {"a 4-byte word, separators gone", base, "x cccc, y!", "x^^y"},
        {"three occurrences", base, "cccc cccc.cccc", "^^^^^^"},
        {"the first two words only refuse names", base, "aa bb", ""},
        {"one byte", {"-", "-", "q"}, "a q b", "a@b"},
        {"five bytes", {"-", "-", "fives"}, "fives", "(^o^)"},
        {"six bytes", {"-", "-", "sixsix"}, "sixsix", "(^o^)v"},
        {"seven or more", {"-", "-", "sevenseven"}, "sevenseven", "~(^o^)~"},
        {"a Korean word of two syllables", {"-", "-", Cp("바보")}, Cp("너 바보"), Cp("너") + "^^"},
        {"a word whose bytes straddle two characters", {"-", "-", "\xA1\xB3"}, Cp("가나"), ""},
        {"a word across a separator", base, "cc cc", "^^"},
        {"the last word is tried first", {"-", "-", "abc", "abcd"}, "abcd", "^^"},
        {"a word inside a replacement", {"-", "-", "^^", "cccc"}, "cccc", "^^"},
        {"a word that is a replacement", {"-", "-", "@", "q"}, "qqq", "@@@"},
    };
    for (const ChatCase& c : cases) {
        SetWords(c.words);
        EXPECT_EQ(Chat(c.typed), c.filtered) << c.what;
    }
}

// Text made only of separators has nothing left to match, so it passes even with a list set. A
// name check writes no output and therefore takes a null buffer of size 0.
TEST_F(WordFilterTest, EmptyListAndEmptyTextAcceptEverything) {
    SetWords({});
    EXPECT_EQ(Chat("cccc"), "");
    EXPECT_TRUE(g_Session.FilterWords("anything", 1, nullptr, 0));
    SetWords({"aa", "bb", "cccc"});
    EXPECT_EQ(Chat(" ,.! "), "");
    EXPECT_TRUE(g_Session.FilterWords(" ,.! ", 1, nullptr, 0));
    EXPECT_TRUE(TakeObservedCalls().empty());
}

TEST_F(WordFilterTest, OutputIsBoundedByItsBuffer) {
    SetWords({"-", "-", "zz"});
    // 100 letters and one listed word: the squeezed text outgrows the chat field.
    const std::string text = std::string(100, 'a') + " zz";
    // 64 bytes hold 63 letters and the terminator. The replacement itself falls behind the cut,
    // yet the output is filled because a word was found.
    EXPECT_EQ(Chat(text), std::string(63, 'a'));
    EXPECT_EQ(Chat(text, 8), std::string(7, 'a'));
    // A cut never splits a character.
    const std::string korean = "a" + Cp("가나다") + " zz";
    // Five bytes leave four for text: "a" and one two-byte character use three, and the fourth
    // could hold only half of the next character, so it stays unused. In the 255-byte case below,
    // 250 letters and " zz" make 253 bytes, which leaves room for two of the b's.
    EXPECT_EQ(Chat(korean, 5), "a" + Cp("가"));
    // A text longer than 255 bytes is filtered on its first 255.
    EXPECT_EQ(Chat(std::string(250, 'a') + " zz" + std::string(100, 'b'), 400),
              std::string(250, 'a') + "^^bb");
    // The word starts at byte 300, beyond the part that is examined, so nothing is found and the
    // output stays empty.
    EXPECT_EQ(Chat(std::string(300, 'a') + "zz", 400), "");
}

TEST_F(WordFilterTest, WordCutInsideACharacterReplacesTheWholeCharacter) {
    // A 15-byte cut of a Korean word ends in a lone first byte: it matches the
    // characters that begin with it, and the whole character is replaced.
    const std::string cut = Cp("가나다라마바사아").substr(0, 15);
    // The cut holds seven whole characters (14 bytes) and the first byte of the eighth. The match
    // covers 15 bytes of the text and is widened to 16, so only the ninth character follows the
    // replacement.
    SetWords({"-", "-", cut});
    const std::string out = Chat(Cp("가나다라마바사아자"));
    EXPECT_EQ(out, "~(^o^)~" + Cp("자"));
}

TEST_F(WordFilterTest, Names) {
    // The index decides which modes refuse a word: the entry at index 3 is refused in mode 1 but
    // accepted in mode 2, while "gm" at index 0 is still refused in mode 2 and accepted in mode 3.
    SetWords({"gm", Cp("운영자"), "cccc", Cp("도우미") + "x"});
    struct NameCase {
        std::string name;
        int mode;
        bool accepted;
    };
    const NameCase cases[] = {
        {"hero", 1, true},
        {"thegm", 1, false},
        {"g m", 1, false},
        {Cp("운영자1"), 1, false},
        {"xcccc", 1, false},
        {Cp("도우미") + "x", 1, false},
        {Cp("도우미") + "x", 2, true},
        {"thegm", 2, false},
        {"thegm", 3, true},
    };
    for (const NameCase& c : cases) {
        // Drops calls recorded earlier, so that the comparison below sees this name's message
        // alone.
        TakeObservedCalls();
        EXPECT_EQ(g_Session.FilterWords(c.name.c_str(), c.mode, nullptr, 0), c.accepted)
            << c.name << " " << c.mode;
        const std::vector<std::string> expected =
            c.accepted ? std::vector<std::string>{}
                       : std::vector<std::string>{"CInterfaceManager::ShowSystemMessage(150)"};
        EXPECT_EQ(TakeObservedCalls(), expected) << c.name;
    }
}

TEST_F(WordFilterTest, ExactSearchFindsOnlyAWholeListedWord) {
    SetWords({"gm", Cp("운영자"), "cccc"});
    EXPECT_EQ(g_Session.FindFilterWord("gm"), 0);
    EXPECT_EQ(g_Session.FindFilterWord(Cp("운영자").c_str()), 1);
    EXPECT_EQ(g_Session.FindFilterWord("cccc"), 2);
    // A prefix, a longer text, the empty text and another letter case must all miss; the search
    // returns the list index only for an exact match.
    for (const char* absent : {"g", "gmx", "ccc", "", "GM"})
        EXPECT_EQ(g_Session.FindFilterWord(absent), -1) << absent;
    SetWords({});
    EXPECT_EQ(g_Session.FindFilterWord("gm"), -1);
}

TEST_F(WordFilterTest, HelperWordIsRefusedWhereverSeparatorsHideIt) {
    SetWords({}); // the test does not depend on the word list
    const std::string helper = Cp("도우미");
    const std::string split = Cp("도") + " " + Cp("우") + "." + Cp("미");
    struct HelperCase {
        std::string text;
        bool accepted;
    };
    // Two of the three syllables are not enough for a refusal, and neither is empty or
    // separator-only text.
    const HelperCase cases[] = {
        {"hero", true}, {helper, false}, {"x" + helper + "y", false}, {split, false}, {Cp("도우"), true},
        {"", true},     {" . ", true},
    };
    for (const HelperCase& c : cases) {
        TakeObservedCalls();
        EXPECT_EQ(g_Session.CheckHelperWord(c.text.c_str()), c.accepted) << c.text;
        const std::vector<std::string> expected =
            c.accepted ? std::vector<std::string>{}
                       : std::vector<std::string>{"CInterfaceManager::ShowSystemMessage(97)"};
        EXPECT_EQ(TakeObservedCalls(), expected) << c.text;
    }
}

TEST_F(WordFilterTest, TextHistoryKeepsTheTenNewest) {
    // Copies the history in its stored order, which runs from the oldest entry to the newest.
    auto entries = [] {
        std::vector<std::string> out;
        for (const auto& e : g_Session.m_TextHistory)
            out.emplace_back(e);
        return out;
    };
    for (int i = 0; i < 10; ++i)
        g_Session.AddTextHistory(("t" + std::to_string(i)).c_str());
    EXPECT_EQ(entries(),
              (std::vector<std::string>{"t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8", "t9"}));
    g_Session.AddTextHistory("t10");
    g_Session.AddTextHistory("t11");
    EXPECT_EQ(entries(),
              (std::vector<std::string>{"t2", "t3", "t4", "t5", "t6", "t7", "t8", "t9", "t10", "t11"}));
    // A long text keeps 75 bytes and never half a character.
    std::string korean;
    // Ends at 80 bytes, 40 two-byte characters. The limit of 75 would split the 38th, so 74 bytes
    // are kept.
    while (korean.size() < 80)
        korean += Cp("가");
    g_Session.AddTextHistory(std::string(200, 'a').c_str());
    g_Session.AddTextHistory(korean.c_str());
    const std::vector<std::string> last = entries();
    EXPECT_EQ(last[8], std::string(75, 'a'));
    EXPECT_EQ(last[9], korean.substr(0, 74));
    EXPECT_EQ(CClientSession::HistoryPassValue(42), 42);
    CClientSession::HistoryIdle();
}

// The word list read from an archive.
class WordListTest : public sessiontest::SessionTest {
protected:
    // The file manager is global and has the archive in this directory open, so it is closed
    // before the directory is removed.
    void TearDown() override {
        g_FileManager.CloseAll();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
        sessiontest::SessionTest::TearDown();
    }

    // Builds an archive with the list as ftr.dat in the folder Etc, loads it and returns the
    // session's words. A null list leaves the folder without the file. Tests that load several
    // lists close the file manager between the calls.
    std::vector<std::string> Load(const std::string* list) {
        char tmpl[] = "/tmp/verholt-words-XXXXXX";
        m_dir = ::mkdtemp(tmpl);
        const std::string path = m_dir + "/main.cvf";
        {
            // The inner scope destroys the writing archive object before the file manager opens
            // the same path.
            CPackArchive archive;
            EXPECT_EQ(archive.Create(path.c_str()), 1);
            EXPECT_EQ(archive.Open(path.c_str()), 1);
            EXPECT_EQ(archive.MakeDir("Etc"), 1);
            EXPECT_EQ(archive.ChangeDir("Etc"), 1);
            if (list != nullptr) {
                EXPECT_EQ(archive.AddData("ftr.dat", list->data(), static_cast<int>(list->size())), 1);
            }
        }
        EXPECT_EQ(g_FileManager.OpenMainArchive(path.c_str()), 1);
        g_Session.LoadWordList();
        std::vector<std::string> words;
        for (int i = 0; i < g_Session.m_nFilterWordCount; ++i)
            words.emplace_back(g_Session.m_FilterWords[static_cast<size_t>(i)].data());
        return words;
    }

    std::string m_dir;
};

TEST_F(WordListTest, FirstTokenOfEachLine) {
    const std::string list = "alpha\r\n  beta gamma\r\n\tdelta\t\r\n";
    EXPECT_EQ(Load(&list), (std::vector<std::string>{"alpha", "beta", "delta"}));
    // Entry 4 is the replacement for words of seven or more bytes.
    EXPECT_STREQ(g_Session.m_szReplaceText[4], "~(^o^)~");
}

// A line holding only spaces ends the list just as an empty one does, with either kind of line
// ending; the words after it are not loaded.
TEST_F(WordListTest, EmptyLineEndsTheList) {
    const std::string crlf = "one\r\ntwo\r\n\r\nthree\r\n";
    EXPECT_EQ(Load(&crlf), (std::vector<std::string>{"one", "two"}));
    g_FileManager.CloseAll();
    const std::string lf = "one\ntwo\n\nthree\n";
    EXPECT_EQ(Load(&lf), (std::vector<std::string>{"one", "two"}));
    g_FileManager.CloseAll();
    const std::string blank = "one\r\n   \r\nthree\r\n";
    EXPECT_EQ(Load(&blank), (std::vector<std::string>{"one"}));
}

// The cut counts bytes, not characters, so it can leave half a Korean character at the end of a
// word, the case WordCutInsideACharacterReplacesTheWholeCharacter covers.
TEST_F(WordListTest, WordsAreCutToFifteenBytes) {
    const std::string list = "abcdefghijklmnopqrstuvwxyz\r\n";
    EXPECT_EQ(Load(&list), (std::vector<std::string>{"abcdefghijklmno"}));
}

TEST_F(WordListTest, AtMost1024Words) {
    std::string list;
    for (int i = 0; i < 1100; ++i)
        list += "w" + std::to_string(i) + "\r\n";
    // Of the 1100 lines, w0 to w1023 fill the list and the rest are dropped.
    const std::vector<std::string> words = Load(&list);
    ASSERT_EQ(words.size(), 1024u);
    EXPECT_EQ(words.back(), "w1023");
}

// "w1" is among the words the 1024-word test loads, so a list left over from there would refuse
// the name.
TEST_F(WordListTest, MissingListFiltersNothing) {
    EXPECT_TRUE(Load(nullptr).empty());
    EXPECT_TRUE(g_Session.FilterWords("w1", 1, nullptr, 0));
}

} // namespace
