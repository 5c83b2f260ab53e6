// The sample game folder's text tables: every message the login road shows
// has a readable Korean text, and the notice panel's frame loads.
#include "TextTablesFixture.h"
#include "fixtures/SampleFolder.h"

#include "pack/FileManager.h"
#include "platform/GfxDevice.h"
#include "platform/GfxTexture.h"
#include "platform/TextEncoding.h"
#include "player/QuestRecord.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/NpcTalkWindow.h"
#include "ui/windows/TeleportList.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class SampleTextsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/verholt-sampletexts-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
        ASSERT_TRUE(fixtures::OpenSampleFolder(dir));
        tables = std::make_unique<CInterfaceTextTables>();
    }
    void TearDown() override {
        g_FileManager.CloseAll();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    std::string dir;
    std::unique_ptr<CInterfaceTextTables> tables;
};

// A text with Korean characters that converts from code page 949 and back
// unchanged (a byte that does not convert becomes '?').
bool Readable(const char* psz) {
    const std::string utf8 = plat::Utf8FromCp949(psz);
    return utf8.size() > std::strlen(psz) && plat::Cp949FromUtf8(utf8) == psz;
}

TEST_F(SampleTextsTest, TheLoginRoadsMessagesAreReadableKorean) {
    tables->LoadTextTables();
    for (int id : {0,   1,   4,   5,   6,   16,  17,  18,  19,  20,  21,  22,  37,  71,  124, 138, 143,
                   147, 148, 150, 164, 174, 175, 185, 214, 304, 306, 307, 310, 330, 334, 335, 336})
        EXPECT_TRUE(Readable(tables->m_SysMsgTable[id].szText)) << "system message " << id;
    EXPECT_EQ(tables->m_SysMsgTable[6].byKind, 3);
    EXPECT_EQ(tables->m_SysMsgTable[18].byKind, 1);
    // The lost connection's box (its OK ends the program) and the refused
    // second-factor code, which leads back to the login window.
    EXPECT_EQ(tables->m_SysMsgTable[16].byKind, 2);
    EXPECT_NE(plat::Utf8FromCp949(tables->m_SysMsgTable[304].szText).find("인증 번호"), std::string::npos);
    EXPECT_TRUE(Readable(tables->m_SvrMsgTable[1].szText));
    for (auto [section, entry] : {std::pair{0, 52},
                                  {0, 230},
                                  {0, 262},
                                  {1, 44},
                                  {1, 45},
                                  {1, 46},
                                  {2, 54},
                                  {2, 55},
                                  {0, 239},
                                  {0, 243},
                                  {0, 244},
                                  {1, 35},
                                  {1, 36},
                                  {1, 37},
                                  {1, 38},
                                  {1, 47},
                                  {1, 48},
                                  {1, 50},
                                  {1, 90},
                                  {1, 250},
                                  {2, 2},
                                  {2, 50},
                                  // The area map's and the quest panels' words, at the short section's end.
                                  {0, 340},
                                  {0, 341},
                                  {0, 342},
                                  {0, 343}})
        EXPECT_TRUE(Readable(tables->GetInterfaceText(section, entry))) << section << "," << entry;
    EXPECT_TRUE(Readable(tables->GetJobName(1)));
    EXPECT_FALSE(tables->IsCodeUnlisted(268475648));
    tables->LoadIdFilterStrings();
    EXPECT_STREQ(tables->m_szIdFilterStr[0], "GM");

    CPackFile* quests = g_FileManager.OpenDataFile("Etc\\Quest\\QuestList.dat");
    ASSERT_NE(quests, nullptr);
    tables->ReadQuestList(*quests, 1);
    g_FileManager.CloseDataFile(quests);
    EXPECT_EQ(tables->m_nQuestListCount, 6); // 255, 3, 1, 0, 0 and 255
    EXPECT_EQ(tables->m_nQuestListJobSteps, 2);
    EXPECT_TRUE(Readable(tables->m_QuestList[0].szName));

    // Every listed quest has its definition and its texts.
    for (int i = 0; i < tables->m_nQuestListCount; ++i) {
        auto record = std::make_unique<QuestRecord>();
        const int quest = tables->m_QuestList[i].wNumber;
        record->Load(quest);
        EXPECT_EQ(record->m_bLoaded, 1) << quest;
        EXPECT_TRUE(Readable(record->m_szTitle)) << quest;
        EXPECT_GT(record->m_byDescCount, 0) << quest;
        EXPECT_GT(record->m_byRequiredCount, 0) << quest;
    }
}

// The words of a text (code page 949) that follow a token word ("[Pet]",
// "[name]", ...) with only punctuation between, when such a word is a
// particle or copula standing on its own: the client joins the token's
// value to the next word with a blank, so the particle would stand apart
// from the value ("애완동물 을").
std::vector<std::string> ParticlesAfterTokens(const char* psz) {
    static const char* const kParticles[] = {"을", "를", "이",   "가",     "은",   "는",
                                             "에", "의", "에서", "에게",   "로",   "으로",
                                             "와", "과", "도",   "이로군", "이다", "입니다"};
    std::istringstream words(plat::Utf8FromCp949(psz));
    std::vector<std::string> found;
    bool bAfterToken = false;
    for (std::string word; words >> word;) {
        const bool bToken = word.size() > 2 && word.front() == '[' && word.back() == ']';
        if (bToken) {
            bAfterToken = true;
            continue;
        }
        if (word.find_first_not_of("().,:!?") == std::string::npos)
            continue; // punctuation alone keeps the token's word open
        std::string bare = word;
        while (!bare.empty() && std::strchr(".,:!?)", bare.back()) != nullptr)
            bare.pop_back();
        if (bAfterToken)
            for (const char* particle : kParticles)
                if (bare == particle)
                    found.push_back(word);
        bAfterToken = false;
    }
    return found;
}

TEST_F(SampleTextsTest, NoParticleStandsApartFromTheValueOfAToken) {
    tables->LoadTextTables();
    for (int id : {179, 186, 206, 207, 213})
        EXPECT_EQ(ParticlesAfterTokens(tables->m_SysMsgTable[id].szText), std::vector<std::string>{})
            << "system message " << id << ": " << plat::Utf8FromCp949(tables->m_SysMsgTable[id].szText);
    auto talk = std::make_unique<CNpcTalkWindow>();
    ASSERT_EQ(talk->LoadTalkData(), 1);
    for (int page = 0; page < CNpcTalkWindow::kPageCount; ++page) {
        const TalkPage& p = talk->m_Pages[page];
        EXPECT_EQ(ParticlesAfterTokens(p.szText), std::vector<std::string>{})
            << "page " << page << ": " << plat::Utf8FromCp949(p.szText);
        for (int o = 0; o < p.byLoadedOptions && o < TalkPage::kOptionCount; ++o)
            EXPECT_EQ(ParticlesAfterTokens(p.Options[o].szText), std::vector<std::string>{})
                << "page " << page << " option " << o << ": " << plat::Utf8FromCp949(p.Options[o].szText);
    }
}

// The places the area map writes under its markers (service kinds 0 and 11)
// and the travel list's destinations (kind 5) are Korean names.
TEST_F(SampleTextsTest, ThePlacesOfTheTeleportsHaveKoreanNames) {
    ASSERT_EQ(g_TeleportList.Load("teleport.dat"), 1);
    for (int kind : {0, 5, 11}) {
        const TeleportDestinations& set = g_TeleportTable[kind];
        ASSERT_GT(set.byCount, 0) << kind;
        for (int i = 0; i < set.byCount; ++i)
            EXPECT_TRUE(Readable(set.Entries[i].szName)) << kind << "," << i << ": " << set.Entries[i].szName;
    }
    for (TeleportDestinations& set : g_TeleportTable)
        set = TeleportDestinations{};
}

TEST_F(SampleTextsTest, TheBubbleFrameLoadsWithItsKeyedCorners) {
    auto device = plat::CreateGfxDevice(plat::GfxBackend::Null, {800, 600});
    CNoticePanel panel;
    ASSERT_EQ(panel.Init(device.get()), plat::kOk);
    ASSERT_NE(panel.FrameTexture(), nullptr);
    EXPECT_EQ(panel.FrameTexture()->Width(), 63);
    EXPECT_EQ(panel.FrameTexture()->Height(), 34);
}

} // namespace
