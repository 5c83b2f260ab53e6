// The quests of the sample's quest list: a definition "Etc\\Quest\\%d.qst"
// (244 bytes), its texts ".qtx" (864 bytes) and its quest talk ".qtk", in
// code page 949. The kill targets and counts match the test server's quest table.
#include "SampleTexts.h"

#include "platform/TextEncoding.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

constexpr int32_t kRewardItem = 268475648; // the small health potion

struct SampleQuest {
    uint16_t wNumber;
    uint8_t byKind; // 1 a quest for a party of at least four
    uint8_t byRequired;
    const char* pszTitle;
    const char* pszHeading;
    const char* pszDescription; // "//" between paragraphs
    const char* pszGoals;
    const char* pszNotes;
    // A quest whose reward item the character holds is refused: the guard's
    // letter quest (121) and his guide quest (62, offered at every level)
    // reward money alone, so a potion does not stop them.
    int32_t nRewardItem = kRewardItem;
};

// What the quest window and the quest panels read of a quest: the NPC that
// gives and takes it, the monster kind it counts, the requirement kind (4 a
// party quest) and the minutes allowed (0 untimed). Every quest is listed
// in the quest window and happens on map 1.
struct SampleQuestPlace {
    uint16_t wNumber;
    uint16_t wGiver;
    uint16_t wTarget;
    uint8_t byRequirement;
    uint8_t byMinutes;
};

constexpr SampleQuestPlace kSampleQuestPlaces[] = {
    {101, 1, 0, 0, 0},  {102, 8, 10, 0, 0}, {110, 7, 11, 4, 0}, {501, 13, 0, 0, 0}, {502, 1, 0, 0, 0},
    {503, 13, 0, 0, 0}, {511, 13, 0, 0, 0}, {120, 1, 0, 0, 45}, {121, 1, 10, 0, 0}, {62, 1, 0, 0, 0},
};

void PutWord(std::string& d, size_t at, uint16_t w) {
    std::memcpy(d.data() + at, &w, 2);
}

const SampleQuest kSampleQuests[] = {
    {101, 0, 3, "마을 입구의 늑대", "경비병의 부탁",
     "요즘 마을 입구 근처에 늑대가 자주 나타나 지나가는 상인들이 큰 피해를 보고 있다고 한다. 경비병은 "
     "혼자서는 감당하기 어렵다며 도움을 청했다.//늑대는 무리를 지어 다니므로 조심해야 한다.",
     "늑대 3마리 처치하기//경비병에게 돌아가기", "보상: 루보//늑대는 연못 남쪽에 있다"},
    {102, 0, 2, "잃어버린 편지", "떠돌이 개",
     "떠돌이 개가 우체부의 가방을 물어 갔다. 편지를 되찾으려면 개를 쫓아내야 한다.",
     "떠돌이 개 2마리 쫓아내기", "보상: 루보"},
    {110, 1, 1, "광산의 박쥐", "함께하는 모험",
     "광산 깊은 곳의 바위 거인은 혼자서 이길 수 없다. 네 명 이상의 동료와 함께 가야 한다.",
     "바위 거인 1마리 처치하기", "파티 퀘스트//네 명 이상"},
    {501, 0, 2, "검의 길", "반복 수련",
     "검사의 길을 걷는 자는 매일 수련을 멈추지 않는다.//늑대 두 마리를 상대해 보자.", "늑대 2마리 처치하기",
     "반복 퀘스트"},
    {502, 0, 2, "활의 길", "반복 수련", "궁수는 매일 과녁 대신 움직이는 짐승으로 솜씨를 닦는다.",
     "늑대 2마리 처치하기", "반복 퀘스트"},
    {503, 0, 2, "견습의 길", "반복 수련", "견습생은 매일 늑대를 상대로 기본기를 다진다.",
     "늑대 2마리 처치하기", "반복 퀘스트"},
    {511, 0, 2, "마법의 길", "반복 수련", "마법사는 매일 늑대를 상대로 주문을 익힌다.", "늑대 2마리 처치하기",
     "반복 퀘스트"},
    {120, 0, 3, "늑대 사냥 시합", "경비대장의 시험", "정해진 시간 안에 늑대 세 마리를 잡아 오라.",
     "45분 안에 늑대 3마리", "시간 제한 퀘스트"},
    {121, 0, 2, "개 쫓기", "약초꾼의 부탁", "떠돌이 개가 약초밭을 망치고 있다.", "떠돌이 개 2마리 쫓아내기",
     "보상: 루보", 0},
    {62, 0, 1, "마을 안내", "처음 온 모험가", "경비병이 마을 이곳저곳을 알려 준다.", "경비병과 이야기하기",
     "안내 퀘스트", 0},
};

void Put(std::string& out, size_t at, size_t size, const std::string& text) {
    out.replace(at, std::min(size, text.size()), text, 0, std::min(size, text.size()));
}

std::string Definition(const SampleQuest& q) {
    std::string d(244, '\0');
    d[0] = static_cast<char>(q.byKind);
    std::memcpy(d.data() + 4, &q.wNumber, 2);
    d[112] = static_cast<char>(q.byRequired);
    // Rewards: money 5 and 10 (thousands), then an item.
    const uint8_t amounts[3] = {5, 10, 0};
    for (int i = 0; i < 3; ++i) {
        d[164 + 12 * i] = static_cast<char>(i + 1);
        d[165 + 12 * i] = static_cast<char>(amounts[i]);
    }
    std::memcpy(d.data() + 188 + 4, &q.nRewardItem, 4);
    for (const SampleQuestPlace& p : kSampleQuestPlaces) {
        if (p.wNumber != q.wNumber)
            continue;
        d[1] = static_cast<char>(p.byRequirement);
        d[2] = static_cast<char>(p.byMinutes != 0 ? 1 : 0);
        d[3] = static_cast<char>(p.byMinutes);
        PutWord(d, 6, p.wGiver);
        PutWord(d, 8, p.wGiver);
        PutWord(d, 10, 1);
        PutWord(d, 12, p.wTarget);
        PutWord(d, 14, 1);
        d[16] = 1;
    }
    return d;
}

std::string Texts(const SampleQuest& q) {
    std::string t(864, '\0');
    Put(t, 0, 63, plat::Cp949FromUtf8(q.pszTitle));
    Put(t, 64, 31, plat::Cp949FromUtf8(q.pszHeading));
    Put(t, 96, 511, plat::Cp949FromUtf8(q.pszDescription));
    Put(t, 608, 127, plat::Cp949FromUtf8(q.pszGoals));
    Put(t, 736, 127, plat::Cp949FromUtf8(q.pszNotes));
    return t;
}

// The quest talk of a quest: page 0's option offers it or, when ready,
// leads to handing it in (to page 3), page 1's asks how it goes (action 102
// reports it; the answer shows page 4 or 5), page 2's hands over the letter
// (to page 3), page 3 accepts (action 100) or reports the quest done
// (action 102), and pages 4 and 5 answer.
std::string QuestTalk(const SampleQuest& q) {
    const std::string title = plat::Cp949FromUtf8(q.pszTitle);
    const auto text = [](const char* utf8) { return plat::Cp949FromUtf8(utf8); };
    std::string t = "// quest talk " + std::to_string(q.wNumber) + "\r\n";
    t += ":\t0\t1\r\nA\t" + text("[퀘스트] ") + title + "\t3\t-1\r\n";
    t += ":\t1\t1\r\nA\t" + text("[퀘스트] 진행 상황을 말한다") + "\t-1\t102\t4\t5\r\n";
    t += ":\t2\t1\r\nA\t" + text("[퀘스트] 편지를 건넨다") + "\t3\t-1\r\n";
    t += ":\t3\t3\r\nT\t" + text(q.pszHeading) + " - " + title + "\r\n";
    t += "A\t" + text("받아들인다") + "\t-1\t100\r\n";
    t += "A\t" + text("다 했다고 알린다") + "\t-1\t102\t4\t5\r\n";
    t += "A\t" + text("거절한다") + "\t5\t-1\r\n";
    t += ":\t4\t1\r\nT\t" + text("고맙네. 잘 부탁하네.") + "\r\nA\t" + text("떠난다") + "\t-1\t110\r\n";
    t += ":\t5\t1\r\nT\t" + text("그렇다면 어쩔 수 없지.") + "\r\nA\t" + text("떠난다") + "\t-1\t110\r\n";
    return t;
}

} // namespace

std::vector<std::pair<std::string, std::string>> SampleQuestMembers() {
    std::vector<std::pair<std::string, std::string>> members;
    for (const SampleQuest& q : kSampleQuests) {
        const std::string base = "Etc\\Quest\\" + std::to_string(q.wNumber);
        members.emplace_back(base + ".qst", Definition(q));
        members.emplace_back(base + ".qtx", Texts(q));
        members.emplace_back(base + ".qtk", QuestTalk(q));
    }
    return members;
}
