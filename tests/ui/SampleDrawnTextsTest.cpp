// The texts the sample draws into its pictures: the help over the darkened
// screen (H) is the game's Korean and names only the main-bar buttons a
// player sees there and the keys the game answers; the own modes' labels
// are Korean.
#include "SampleDrawnTexts.h"

#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>

namespace {

// A UTF-8 text with a Hangul syllable (U+AC00..U+D7A3: lead bytes EA..ED).
bool HasHangul(const std::string& text) {
    for (size_t i = 0; i + 2 < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b >= 0xEA && b <= 0xED)
            return true;
    }
    return false;
}

// The words of the lines written in capitals (the buttons' labels).
std::set<std::string> CapitalWords(const std::string& text) {
    std::set<std::string> words;
    std::string word;
    for (char c : text + " ") {
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            word += c;
        } else {
            if (word.size() > 1 || (word.size() == 1 && word[0] >= 'A'))
                words.insert(word);
            word.clear();
        }
    }
    return words;
}

TEST(SampleDrawnTextsTest, TheHelpIsInKorean) {
    EXPECT_TRUE(HasHangul(SampleHelpKeysTitle()));
    EXPECT_TRUE(HasHangul(SampleHelpWindowsTitle()));
    for (const auto& [key, text] : SampleHelpKeys()) {
        if (!text.empty()) {
            EXPECT_TRUE(HasHangul(text)) << key << " " << text;
        }
    }
    for (const std::string& line : SampleHelpWindowLines()) {
        if (!line.empty()) {
            EXPECT_TRUE(HasHangul(line)) << line;
        }
    }
}

TEST(SampleDrawnTextsTest, TheHelpNamesTheKeysTheGameAnswers) {
    std::set<std::string> keys;
    for (const auto& [key, text] : SampleHelpKeys()) {
        keys.insert(key);
        if (key == "D") {
            EXPECT_NE(text.find("말 타기"), std::string::npos) << "D attacks and rides: " << text;
        }
    }
    EXPECT_TRUE(keys.count("D"));
    EXPECT_FALSE(keys.count("F")) << "F is no riding key";
    EXPECT_TRUE(keys.count("INSERT"));
    EXPECT_TRUE(keys.count("H"));
}

TEST(SampleDrawnTextsTest, TheMainBarLinesNameOnlyTheButtonsOnTheBar) {
    // What the sample's main bar shows in the world: the upper row, the
    // lower row and the quick bar's pages. NAMES is never shown and HIDE
    // only while the lower interface is hidden.
    const std::set<std::string> bar = {"M4",   "M2",   "REST", "INV",   "CHAR",  "WIKI", "MENU",
                                       "SHOP", "BILL", "MALL", "QUEST", "SKILL", "HELP"};
    std::set<std::string> named;
    for (const std::string& line : SampleHelpWindowLines()) {
        for (const std::string& word : CapitalWords(line))
            named.insert(word);
        if (line.empty())
            break; // the main bar's lines end at the first free line
    }
    EXPECT_EQ(named, bar);
    for (const std::string& line : SampleHelpWindowLines()) {
        EXPECT_EQ(line.find("NAMES"), std::string::npos) << line;
        EXPECT_EQ(line.find("HIDE"), std::string::npos) << line;
    }
}

TEST(SampleDrawnTextsTest, TheOwnModesAreLabelledInKorean) {
    ASSERT_EQ(SampleOwnModeLabels().size(), 5u);
    for (const std::string& label : SampleOwnModeLabels())
        EXPECT_TRUE(HasHangul(label)) << label;
}

} // namespace
