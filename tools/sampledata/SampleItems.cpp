#include "SampleItems.h"

#include "SamplePicture.h"

#include "platform/TextEncoding.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <vector>

namespace {

// Item codes: bits 8..11 the sub-type, 12..15 the item kind, 16..19 the
// category. Kinds 0..8, 10 and 11 are worn, 9 is used, 12..15 are horse gear.
constexpr int kSword = 0x10001000;
constexpr int kBow = 0x10002000;
constexpr int kShield = 0x10003400;
constexpr int kClothArmour = 0x10004000;
constexpr int kBoots = 0x10005000;
constexpr int kReturnScroll = 0x10009C00;
constexpr int kHealthPotion = 0x10009D00; // potions and boosters: 0x10009D00 + kind
constexpr int kManaPotion = 0x10009D01;
constexpr int kBooster = 0x10009D10;
constexpr int kHorse = 0x10009F23;
constexpr int kUsableScroll = 0x100D9F19; // used by a right click, ten uses
constexpr int kCrystal = 0x01010D01;      // sub-type 13: lies on the ground as its own model

// One line of the item table, by column: 1 name (UTF-8 here), 2 code, 3 size
// kind, 4 level, 5 job class, 6..9 values 1..4, 10..12 bonuses (Pow, Dex,
// Wis), 13..15 requirements (Pow, Dex, Wis), 16, 17 values 7 and 8, 18 the
// durability maximum (value 9), 19, 20 values 5 and 6, 21 the price, 22 the
// item class, 23 the upgrade class; a full line goes on with 24..37 the
// optional columns, 38 the extra requirement and 39..41 the texts.
struct SampleItem {
    const char* name;
    int32_t code;
    int size = 0;
    int level = 1;
    int job = -1;
    int values[4] = {};
    int bonus[3] = {};
    int required[3] = {};
    int value7 = 0;
    int value8 = 0;
    int durability = 0;
    int value5 = 0;
    int value6 = 0;
    int price = 0;
    int itemClass = 0;
    int upgradeClass = 0;
    bool full = false;
    int optional[14] = {0, 0, -1};
    int extra = 0;
    const char* texts[3] = {"0", "0", "0"};
};

std::string Join(const SampleItem& item) {
    std::string line = plat::Cp949FromUtf8(item.name);
    const auto add = [&line](int64_t n) { line += "\t" + std::to_string(n); };
    for (int64_t n : {int64_t{item.code}, int64_t{item.size}, int64_t{item.level}, int64_t{item.job}})
        add(n);
    for (int v : item.values)
        add(v);
    for (int v : item.bonus)
        add(v);
    for (int v : item.required)
        add(v);
    for (int v : {item.value7, item.value8, item.durability, item.value5, item.value6, item.price,
                  item.itemClass, item.upgradeClass})
        add(v);
    if (item.full) {
        for (int v : item.optional)
            add(v);
        add(item.extra);
        for (const char* text : item.texts)
            line += "\t" + plat::Cp949FromUtf8(text);
    }
    return line + "\r\n";
}

// Every item the sample characters, shops, ground and later item windows use.
const SampleItem kItems[] = {
    // The first eleven: the shops' stock and the text tables' listed items.
    {.name = "작은 체력 물약", .code = kHealthPotion, .values = {50}, .price = 20, .itemClass = 1},
    {.name = "작은 마력 물약", .code = kManaPotion, .values = {0, 50}, .price = 20, .itemClass = 1},
    {.name = "귀환 주문서", .code = kReturnScroll, .price = 100, .itemClass = 1},
    {.name = "힘의 부스터", .code = kBooster, .level = 10, .durability = 100, .price = 500, .itemClass = 1},
    {.name = "낡은 검",
     .code = kSword,
     .size = 1,
     .values = {12, 18},
     .bonus = {2},
     .required = {5},
     .durability = 200,
     .price = 150,
     .upgradeClass = 1,
     .full = true,
     .optional = {1, 0, -1},
     .texts = {"빛나는 검", "전설의 검", "오래되었지만 아직 쓸 만한 검."}},
    {.name = "사냥꾼의 활",
     .code = kBow,
     .size = 2,
     .level = 5,
     .values = {9, 15},
     .bonus = {0, 3},
     .required = {0, 8},
     .durability = 150,
     .price = 400,
     .upgradeClass = 1,
     .full = true,
     .optional = {1, 0, -1},
     .texts = {"0", "0", "숲의 사냥꾼들이 쓰는 가벼운 활."}},
    {.name = "나무 방패",
     .code = kShield,
     .size = 3,
     .values = {0, 0, 5},
     .durability = 120,
     .price = 300,
     .upgradeClass = 2,
     .full = true,
     .optional = {2, 0, -1},
     .texts = {"0", "0", "가벼운 나무로 만든 방패."}},
    {.name = "천 갑옷",
     .code = kClothArmour,
     .size = 4,
     .values = {0, 0, 8},
     .durability = 100,
     .price = 250,
     .upgradeClass = 2},
    {.name = "가죽 장화",
     .code = kBoots,
     .size = 3,
     .level = 3,
     .values = {0, 0, 3, 2},
     .bonus = {0, 1},
     .durability = 80,
     .price = 180,
     .upgradeClass = 2},
    {.name = "빛나는 수정", .code = kCrystal, .price = 50, .itemClass = 1},
    {.name = "갈색 말", .code = kHorse, .price = 5000, .itemClass = 1},

    // One worn item a slot: kinds 0 and 1 (slot 2), 2 (1), 3 and 8 (3), 4 (0),
    // 5 (5), 6 (4), 7 (6), 10 (7), 11 (the rings, 8 and 9).
    {.name = "수련용 단검",
     .code = 0x10000100,
     .size = 1,
     .job = 0,
     .values = {8, 12},
     .durability = 150,
     .price = 80,
     .upgradeClass = 1},
    {.name = "여행자의 망토",
     .code = 0x10008100,
     .size = 3,
     .values = {0, 0, 3},
     .durability = 90,
     .price = 220,
     .upgradeClass = 2},
    {.name = "가죽 장갑",
     .code = 0x10006100,
     .level = 2,
     .values = {0, 0, 2},
     .durability = 70,
     .price = 120,
     .upgradeClass = 2},
    {.name = "구리 목걸이",
     .code = 0x10007100,
     .level = 8,
     .bonus = {0, 0, 2},
     .durability = 60,
     .price = 900,
     .upgradeClass = 3,
     .full = true,
     .optional = {0, 0, 12, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3},
     .texts = {"푸른 목걸이", "0", "마력을 조금 더해 주는 목걸이."}},
    {.name = "바람의 귀걸이",
     .code = 0x1000A100,
     .level = 12,
     .bonus = {0, 3},
     .durability = 60,
     .price = 1200,
     .upgradeClass = 3},
    {.name = "은 반지", .code = 0x1000B100, .bonus = {1}, .durability = 60, .price = 700, .upgradeClass = 3},
    // Sub-kind 8 (sub-type 11 of kind 11): usable at durability 0.
    {.name = "수호의 반지",
     .code = 0x1000BB01,
     .level = 10,
     .values = {0, 0, 2},
     .durability = 100,
     .price = 1500,
     .upgradeClass = 3},
    // Item class 1: usable at durability 0.
    {.name = "영원의 귀걸이",
     .code = 0x1000A200,
     .level = 5,
     .bonus = {0, 0, 1},
     .durability = 50,
     .price = 3000,
     .itemClass = 1,
     .upgradeClass = 3},
    // Dex requirement 1: equipment group 2; Dex and Wis 1: group 3.
    {.name = "연습용 목검",
     .code = 0x10001300,
     .size = 1,
     .values = {3, 5},
     .required = {0, 1},
     .durability = 100,
     .price = 40,
     .upgradeClass = 1},
    {.name = "의식용 예복",
     .code = 0x10004300,
     .size = 4,
     .values = {0, 0, 6},
     .required = {0, 1, 1},
     .durability = 100,
     .price = 500,
     .upgradeClass = 2},

    // Job classes: 0, 4 and 30 (the three lines), -2 (all but the line of
    // 4), single jobs 7 and 31; requirements above the sample characters'.
    {.name = "견습 지팡이",
     .code = 0x10001500,
     .size = 2,
     .level = 5,
     .job = 4,
     .values = {5, 7},
     .bonus = {0, 0, 3},
     .required = {0, 0, 10},
     .durability = 150,
     .price = 300,
     .upgradeClass = 1},
    {.name = "사냥꾼의 단궁",
     .code = 0x10002100,
     .size = 2,
     .level = 3,
     .job = 30,
     .values = {7, 11},
     .bonus = {0, 2},
     .durability = 150,
     .price = 350,
     .upgradeClass = 1},
    {.name = "기사의 장검",
     .code = 0x10001100,
     .size = 2,
     .level = 20,
     .job = 7,
     .values = {25, 32},
     .bonus = {3},
     .required = {30},
     .durability = 220,
     .price = 2000,
     .upgradeClass = 1},
    {.name = "궁수장의 활",
     .code = 0x10002200,
     .size = 2,
     .level = 25,
     .job = 31,
     .values = {22, 30},
     .bonus = {0, 4},
     .required = {0, 40},
     .durability = 220,
     .price = 2500,
     .upgradeClass = 1},
    {.name = "평민의 옷",
     .code = 0x10004200,
     .size = 4,
     .job = -2,
     .values = {0, 0, 4},
     .durability = 80,
     .price = 60,
     .upgradeClass = 2},
    {.name = "거인의 도끼",
     .code = 0x10001600,
     .size = 2,
     .level = 15,
     .job = 0,
     .values = {30, 44},
     .required = {300},
     .durability = 250,
     .price = 5000,
     .upgradeClass = 1},
    // Category 1 (upgrade bonus by level), with its upgrade names and a long explanation.
    {.name = "용사의 대검",
     .code = 0x10011000,
     .size = 2,
     .level = 30,
     .job = 0,
     .values = {40, 55},
     .bonus = {5},
     .required = {60},
     .durability = 255,
     .price = 12000,
     .upgradeClass = 1,
     .full = true,
     .optional = {1, 0, 7, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     .extra = 2,
     .texts = {"불꽃의 대검", "영웅의 대검",
               "옛 왕국의 용사가 마지막 전투에서 들었다고 전해지는 대검이다. 무겁고 다루기 어렵지만, "
               "단련된 전사의 손에서는 바위도 가르는 힘을 낸다. 강화할수록 칼날이 붉게 빛나며, "
               "대장장이들은 이 검을 고치는 일을 큰 영광으로 여긴다."}},

    // Boosters of both families (use counts of 10 and of 20), and the two
    // kinds that stay usable at durability 0.
    {.name = "대형 힘의 부스터",
     .code = 0x10009D22,
     .level = 20,
     .durability = 200,
     .price = 2500,
     .itemClass = 1},
    {.name = "수리 부스터", .code = 0x10009D08, .durability = 100, .price = 800, .itemClass = 1},
    {.name = "회복 부스터", .code = 0x10009D09, .durability = 100, .price = 800, .itemClass = 1},
    {.name = "지속 부스터", .code = 0x10009D35, .durability = 100, .price = 1000, .itemClass = 1},
    // Level charms (+10 and +50 while carried).
    {.name = "성장의 부적 1", .code = 0x100F9F10, .price = 3000, .itemClass = 1},
    {.name = "성장의 부적 5", .code = 0x100F9F14, .price = 15000, .itemClass = 1},
    // Tickets, the private-shop licence and the other two horses.
    {.name = "동굴 입장권", .code = 0x10009071, .price = 300, .itemClass = 1},
    {.name = "탑 입장권", .code = 0x10009072, .price = 300, .itemClass = 1},
    {.name = "성 입장권", .code = 0x10009073, .price = 300, .itemClass = 1},
    {.name = "개인 상점 허가증", .code = 0x10009F24, .price = 1000, .itemClass = 1},
    {.name = "경비병에게 가는 편지",
     .code = 0x10003E03,
     .price = 10,
     .itemClass = 1}, // the quest letter to NPC kind 1
    {.name = "얼룩 말", .code = 0x10009F27, .price = 5000, .itemClass = 1},
    {.name = "검은 말", .code = 0x10009F49, .price = 8000, .itemClass = 1},

    // Horse gear of tiers 1..4 (kinds 12..15) and 5..8 (the same kinds with
    // Dex requirement 1); the level is the horse's.
    {.name = "말 굴레", .code = 0x1000C001, .values = {2}, .durability = 100, .price = 400},
    {.name = "말 안장",
     .code = 0x1000D001,
     .size = 3,
     .level = 3,
     .values = {0, 0, 3},
     .durability = 100,
     .price = 600},
    {.name = "말 편자",
     .code = 0x1000E001,
     .level = 5,
     .values = {0, 0, 0, 2},
     .durability = 100,
     .price = 500},
    {.name = "말 갑옷",
     .code = 0x1000F001,
     .size = 3,
     .level = 8,
     .values = {0, 0, 6},
     .durability = 100,
     .price = 900},
    {.name = "은빛 굴레",
     .code = 0x1000C002,
     .level = 10,
     .values = {4},
     .required = {0, 1},
     .durability = 150,
     .price = 2000},
    {.name = "은빛 안장",
     .code = 0x1000D002,
     .size = 3,
     .level = 12,
     .values = {0, 0, 6},
     .required = {0, 1},
     .durability = 150,
     .price = 2400},
    {.name = "은빛 편자",
     .code = 0x1000E002,
     .level = 15,
     .values = {0, 0, 0, 4},
     .required = {0, 1},
     .durability = 150,
     .price = 2200},
    {.name = "은빛 갑옷",
     .code = 0x1000F002,
     .size = 3,
     .level = 20,
     .values = {0, 0, 12},
     .required = {0, 1},
     .durability = 150,
     .price = 3000},

    // The two items every test-server character starts with in its
    // inventory (positions 1 and 3), traded and stored in the item windows.
    {.name = "녹슨 단검", .code = 3010, .durability = 80, .price = 40},
    {.name = "낡은 활", .code = 3020, .durability = 70, .price = 60},

    // Categories 13 and 15.
    {.name = "신속의 두루마리", .code = 0x100D9F19, .durability = 10, .price = 600, .itemClass = 1},
    {.name = "봉인된 상자", .code = 0x100F1001, .size = 3, .price = 100, .itemClass = 1, .upgradeClass = 3},
    // Charm and upgrade materials.
    {.name = "마력의 가루", .code = 0x10009E01, .price = 50, .itemClass = 1},
    // The charm maker's material and what it makes of it (an upgrade stone).
    {.name = "마력의 결정",
     .code = 0x10009E0F,
     .price = 80,
     .itemClass = 1,
     .full = true,
     .optional = {1, 0, -1},
     .texts = {"0", "0", "부적장인에게 가져가면 빛나는 돌을 만들어 준다."}},
    {.name = "빛나는 돌", .code = 0x10009F1B, .price = 100, .itemClass = 1, .upgradeClass = 2},
    // The other upgrade stones: the charm maker's further product lines.
    {.name = "푸른 돌", .code = 0x10009F1C, .price = 200, .itemClass = 1, .upgradeClass = 2},
    {.name = "붉은 돌", .code = 0x10009F1D, .price = 300, .itemClass = 1, .upgradeClass = 2},
    {.name = "검은 돌", .code = 0x10009F1E, .price = 400, .itemClass = 1, .upgradeClass = 2},
    {.name = "하얀 돌", .code = 0x10009F1F, .price = 500, .itemClass = 1, .upgradeClass = 2},
    {.name = "황금 가루", .code = 0x10009F20, .price = 600, .itemClass = 1, .upgradeClass = 2},
    {.name = "은빛 가루", .code = 0x10009F21, .price = 700, .itemClass = 1, .upgradeClass = 2},
    {.name = "별의 조각", .code = 0x10009F22, .price = 800, .itemClass = 1, .upgradeClass = 2},
    {.name = "강화석",
     .code = 0x10009E10,
     .price = 200,
     .itemClass = 1,
     .upgradeClass = 2,
     .full = true,
     .optional = {2, 0, -1},
     .texts = {"0", "0", "장비를 강화할 때 쓰는 단단한 돌."}},
    // The upgrade window's item (upgrade class 0, with values); the shining
    // stone is the material of the first recipe line for it.
    {.name = "강철 장갑",
     .code = 0x10006200,
     .level = 4,
     .values = {0, 0, 4},
     .durability = 100,
     .price = 400,
     .full = true,
     .texts = {"빛나는 강철 장갑", "전설의 강철 장갑", "강화할수록 단단해지는 장갑."}},
    // The repair window's two worn items (category 1: the cost level is the
    // level): a helmet cheap to mend, an axe dear to mend.
    {.name = "낡은 가죽 투구",
     .code = 0x10014101,
     .level = 20,
     .values = {0, 6},
     .durability = 20,
     .price = 800},
    {.name = "녹슨 전투 도끼",
     .code = 0x10011101,
     .level = 100,
     .values = {60, 0},
     .durability = 100,
     .price = 9000},
    // Skill books (their skill windows: 16 and 17).
    {.name = "검술 교본", .code = 275854973, .level = 10, .job = 0, .price = 2000, .itemClass = 1},
    {.name = "마법 입문서", .code = 286354006, .level = 10, .job = 4, .price = 2000, .itemClass = 1},
};

// The cash shop's goods (the test server sells them in four categories and
// gives some as rewards): worn goods by job, arms, used goods and the rest;
// one-cell icons, so that the catalogue's enlarged pictures keep to their tiles.
const SampleItem kCatalogueItems[] = {
    {.name = "비단 두루마기",
     .code = 0x10024101,
     .job = -1,
     .price = 1000,
     .full = true,
     .texts = {"0", "0", "가볍고 부드러운 비단으로 지은 겉옷. 입으면 이동 속도가 조금 빨라진다."}},
    {.name = "기사의 망토",
     .code = 0x10024102,
     .job = 7,
     .price = 1000,
     .full = true,
     .texts = {"0", "0", "기사단의 문장이 새겨진 망토."}},
    {.name = "마법사의 모자",
     .code = 0x10026101,
     .job = 5,
     .price = 1000,
     .full = true,
     .texts = {"0", "0", "별빛이 수놓인 뾰족한 모자."}},
    {.name = "바람의 장화", .code = 0x10025101, .job = -1, .price = 1000},
    {.name = "용의 검",
     .code = 0x10021101,
     .job = 1,
     .price = 1000,
     .full = true,
     .texts = {"0", "0", "용의 비늘을 벼려 만든 검."}},
    {.name = "달빛 활", .code = 0x10022101, .job = 2, .price = 1000},
    {.name = "수정 지팡이", .code = 0x10021102, .job = 5, .price = 1000},
    {.name = "은빛 방패", .code = 0x10023501, .job = -1, .price = 1000},
    {.name = "경험치 두루마리",
     .code = 0x10029C21,
     .price = 1000,
     .itemClass = 1,
     .full = true,
     .texts = {"0", "0", "한 시간 동안 얻는 경험치가 두 배가 된다."}},
    {.name = "큰 체력 물약 묶음", .code = 0x10029D21, .price = 1000, .itemClass = 1},
    {.name = "큰 마력 물약 묶음", .code = 0x10029D22, .price = 1000, .itemClass = 1},
    {.name = "순간 이동 주문서", .code = 0x10029C22, .price = 1000, .itemClass = 1},
    {.name = "창고 확장권", .code = 0x10029E21, .price = 1000, .itemClass = 1},
    {.name = "이름 변경권", .code = 0x10029E22, .price = 1000, .itemClass = 1},
    {.name = "행운의 상자", .code = 0x10029E23, .price = 1000, .itemClass = 1},
    {.name = "축제 폭죽", .code = 0x10029E24, .price = 1000, .itemClass = 1},
};

// What the test server's characters wear from the start: six pieces by
// job (code 1000 + 100 x piece + job, for the creatable jobs 0, 4 and 30),
// and the hand items whose codes find the sample's item models.
std::vector<SampleItem> StarterItems() {
    static constexpr const char* kPieces[6] = {"수련생의 옷",   "수련생의 두건", "수련생의 무기",
                                               "수련생의 방패", "수련생의 장갑", "수련생의 신발"};
    std::vector<SampleItem> items;
    for (int job : {0, 4, 30})
        for (int piece = 0; piece < 6; ++piece)
            items.push_back({.name = kPieces[piece],
                             .code = 1000 + 100 * piece + job,
                             .values = {piece == 2 ? 4 : 0, piece == 2 ? 6 : 0, piece == 2 ? 0 : 2},
                             .durability = 100,
                             .price = 50 + 10 * piece});
    items.push_back(
        {.name = "훈련용 검", .code = 0x01010001, .values = {6, 9}, .durability = 100, .price = 90});
    items.push_back(
        {.name = "훈련용 방패", .code = 0x01011001, .values = {0, 0, 4}, .durability = 100, .price = 80});
    items.push_back(
        {.name = "훈련용 활", .code = 0x01011201, .values = {5, 8}, .durability = 100, .price = 90});
    items.push_back({.name = "훈련용 화살", .code = 0x10003401, .price = 10});
    return items;
}

// Icon sizes by size kind: one cell, two or three wide, two by two.
void IconSize(int nSizeKind, int& w, int& h) {
    w = nSizeKind == 1 ? 64 : (nSizeKind == 2 ? 96 : (nSizeKind >= 3 ? 64 : 32));
    h = nSizeKind >= 3 ? 64 : 32;
}

// The item's icon on the key colour (transparent): a one-pixel dark border
// just inside the edge, and inside it, apart from the border so that the
// slot's background shows around it, a gradient emblem by item kind with a
// letter for the kind.
std::string ItemIcon(const SampleItem& item) {
    constexpr uint32_t kKey = 0xFF576B94u;
    constexpr uint32_t kEdge = 0xFF202020u;
    int w = 0, h = 0;
    IconSize(item.size, w, h);
    const int kind = static_cast<int>(static_cast<uint32_t>(item.code) >> 12 & 0xF);
    struct Look {
        uint32_t top, bottom;
        const char* letter;
    };
    Look look{0xFF9A7BC8u, 0xFF4A2F70u, "M"}; // materials, books, the rest
    if ((static_cast<uint32_t>(item.code) & 0xFFFFFF00u) == 0x10009F00u)
        look = {0xFFE0C8A0u, 0xFF785A32u, "H"}; // horses and the shop licence
    else if (kind <= 2)
        look = {0xFFC8D4E0u, 0xFF506478u, "W"};
    else if (kind == 7 || kind == 10 || kind == 11)
        look = {0xFFF0D878u, 0xFF8C6A1Cu, "J"};
    else if (kind <= 8)
        look = {0xFFC89A64u, 0xFF5A3A1Eu, "A"};
    else if (kind == 9)
        look = {0xFF8CE08Cu, 0xFF246424u, "U"};
    else
        look = {0xFFE0C8A0u, 0xFF785A32u, "H"};
    SamplePicture icon(w, h);
    icon.Fill(kKey);
    icon.Outline(1, 1, w - 2, h - 2, 1, kEdge);
    const int inset = h >= 64 ? 8 : 5;
    for (int y = inset; y < h - inset; ++y) {
        const int t = (y - inset) * 255 / std::max(1, h - 2 * inset - 1);
        uint32_t argb = 0;
        for (int shift : {0, 8, 16, 24}) {
            const int a = static_cast<int>(look.top >> shift & 0xFF);
            const int b = static_cast<int>(look.bottom >> shift & 0xFF);
            argb |= static_cast<uint32_t>(a + (b - a) * t / 255) << shift;
        }
        icon.Rect(inset, y, w - 2 * inset, 1, argb);
    }
    icon.Outline(inset, inset, w - 2 * inset, h - 2 * inset, 1, kEdge);
    const int scale = h >= 64 ? 6 : 3;
    icon.Text(w / 2 - 3 * scale / 2, h / 2 - 5 * scale / 2, scale, look.letter, 0xFF101010u);
    return icon.Tga();
}

std::string ItemIndex() {
    const std::vector<SampleItem> starters = StarterItems();
    std::string out = "// item table: the count, then one item a line\r\n" +
                      std::to_string(std::size(kItems) + std::size(kCatalogueItems) + starters.size()) +
                      "\r\n";
    out += "// name\tcode\tsize\tlevel\tjob\tvalues 1-4\tbonuses\trequirements\tvalues 7 8 9 5 "
           "6\tprice\tclass\tupgrade"
           "\t[14 optional\textra\ttexts]\r\n";
    for (const SampleItem& item : kItems)
        out += Join(item);
    for (const SampleItem& item : kCatalogueItems)
        out += Join(item);
    for (const SampleItem& item : starters)
        out += Join(item);
    return out;
}

// Shop S owns rows 30 * S .. 30 * S + 29, ten rows a page, seven codes a row.
std::string ShopStock() {
    std::string out = "// NPC shop stock: seven item codes a row, 30 rows a shop (10 a page)\r\n";
    const std::initializer_list<int> shops[] = {
        {kHealthPotion, kManaPotion, kReturnScroll, kBooster},        // shop 0: the general store
        {kSword, kBow, kShield, kClothArmour, kBoots, kHealthPotion}, // shop 1: the smith
        {kClothArmour, kBoots, 0x10006100, 0x10008100, 0x10004200},   // shop 2: the tailor
        {0x10007100, 0x1000A100, 0x1000B100, 0x1000BB01},             // shop 3: the jeweller
        {0x1000C001, 0x1000D001, 0x1000E001, 0x1000F001, kHorse},     // shop 4: the stable
        {0x10009E01, 0x10009E0F, 0x10009F1B, 0x10009E10},             // shop 5: materials
        {kBooster, 0x10009D08, 0x10009D09, 0x10009D35, 0x10009D22},   // shop 6: boosters
        {0x10009071, 0x10009072, 0x10009073, 0x10009F24},             // shop 7: tickets
        {kHealthPotion, kManaPotion, kReturnScroll, 0x10009D09},      // shop 8: the dungeon's
        {kUsableScroll, kReturnScroll, kShield},                      // shop 9: the scroll seller
    };
    // Each good takes one cell, but a wide icon (two or three cells) covers
    // the cells to its right: those stay empty, and a good that would not
    // fit the rest of its row starts the next one.
    const auto width = [](int code) {
        for (const SampleItem& item : kItems)
            if (item.code == code)
                return item.size == 1 ? 2 : item.size == 2 ? 3 : 1;
        return 1;
    };
    for (const auto& goods : shops) {
        int cells[30][7] = {};
        int row = 0, column = 0;
        for (int code : goods) {
            const int w = width(code);
            if (column + w > 7) {
                ++row;
                column = 0;
            }
            cells[row][column] = code;
            column += w;
        }
        for (const auto& line : cells) {
            std::string text;
            for (int c = 0; c < 7; ++c)
                text += (c > 0 ? "\t" : "") + std::to_string(line[c]);
            out += text + "\r\n";
        }
    }
    return out;
}

// The experience needed for each level 0..500 (64-bit values from level 300 on).
std::string LevelTable() {
    std::string out = "// level\texperience\r\n";
    for (int64_t level = 0; level <= 500; ++level)
        out += std::to_string(level) + "\t" +
               std::to_string(level * level * level * level / 2 + 100 * level) + "\r\n";
    return out;
}

} // namespace

std::vector<std::pair<std::string, std::string>> SampleItemMembers() {
    std::vector<std::pair<std::string, std::string>> members = {
        {"interface\\item\\Item_Index.dat", ItemIndex()},
        {"interface\\item\\RMW.dat", ShopStock()},
        {"nb.dat", LevelTable()},
    };
    std::vector<SampleItem> all(std::begin(kItems), std::end(kItems));
    all.insert(all.end(), std::begin(kCatalogueItems), std::end(kCatalogueItems));
    const std::vector<SampleItem> starters = StarterItems();
    all.insert(all.end(), starters.begin(), starters.end());
    for (const SampleItem& item : all) {
        char path[64];
        std::snprintf(path, sizeof(path), "interface\\item\\%09d.tga", item.code);
        members.emplace_back(path, ItemIcon(item));
    }
    return members;
}
