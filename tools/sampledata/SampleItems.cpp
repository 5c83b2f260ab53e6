#include "SampleItems.h"

#include "platform/TextEncoding.h"

#include <cstdint>
#include <initializer_list>

namespace {

// Item codes: bits 12..15 the item kind, bits 16..19 the category.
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
constexpr int kCrystal = 0x01010D01; // sub-type 13: lies on the ground as its own model

// One item line: the name (UTF-8 here), the 22 numbers of columns 2..23 and,
// for a full line, the 15 numbers of columns 24..38 and the three texts.
struct ItemLine {
    const char* name;
    std::initializer_list<int64_t> numbers; // 22, or 37 for a full line
    const char* texts[3];                   // a full line's texts (UTF-8)
};

std::string Join(const ItemLine& item) {
    std::string line = plat::Cp949FromUtf8(item.name);
    for (int64_t n : item.numbers)
        line += "\t" + std::to_string(n);
    if (item.numbers.size() > 22)
        for (const char* text : item.texts)
            line += "\t" + plat::Cp949FromUtf8(text);
    return line + "\r\n";
}

// Columns 2..23: code, size kind, level, job class, values 1..4, bonuses
// (Pow, Dex, Wis), requirements (Pow, Dex, Wis), values 7, 8, 9 (durability
// maximum), 5, 6, the price, item class, upgrade class.
std::string ItemIndex() {
    const ItemLine items[] = {
        {"작은 체력 물약",
         {kHealthPotion, 0, 1, -1, 50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 20, 1, 0},
         {}},
        {"작은 마력 물약",
         {kManaPotion, 0, 1, -1, 0, 50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 20, 1, 0},
         {}},
        {"귀환 주문서",
         {kReturnScroll, 0, 1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 1, 0},
         {}},
        {"힘의 부스터", {kBooster, 0, 10, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 500, 1, 0}, {}},
        {"낡은 검",
         {kSword, 1, 1, -1, 12, 18, 0, 0, 2, 0, 0, 5, 0, 0, 0, 0, 200, 0, 0,
          150,    0, 1, 1,  0,  -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   0},
         {"빛나는 검", "전설의 검", "오래되었지만 아직 쓸 만한 검."}},
        {"사냥꾼의 활",
         {kBow, 2, 5, -1, 9, 15, 0, 0, 0, 3, 0, 0, 8, 0, 0, 0, 150, 0, 0,
          400,  0, 1, 1,  0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   0},
         {"0", "0", "숲의 사냥꾼들이 쓰는 가벼운 활."}},
        {"나무 방패",
         {kShield, 3, 1, -1, 0, 0,  5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 120, 0, 0,
          300,     0, 2, 2,  0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   0},
         {"0", "0", "가벼운 나무로 만든 방패."}},
        {"천 갑옷", {kClothArmour, 4, 1, -1, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 250, 0, 2}, {}},
        {"가죽 장화", {kBoots, 3, 3, -1, 0, 0, 3, 2, 0, 1, 0, 0, 0, 0, 0, 0, 80, 0, 0, 180, 0, 2}, {}},
        {"빛나는 수정", {kCrystal, 0, 1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 50, 1, 0}, {}},
        {"갈색 말", {kHorse, 0, 1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5000, 1, 0}, {}},
    };
    std::string out =
        "// item table: the count, then one item a line\r\n" + std::to_string(std::size(items)) + "\r\n";
    out += "// name\tcode\tsize\tlevel\tjob\tvalues 1-4\tbonuses\trequirements\tvalues 7 8 9 5 "
           "6\tprice\tclass\tupgrade"
           "\t[14 optional\textra\ttexts]\r\n";
    for (const ItemLine& item : items)
        out += Join(item);
    return out;
}

// Shop S owns rows 30 * S .. 30 * S + 29, ten rows a page, seven codes a row.
std::string ShopStock() {
    std::string out = "// NPC shop stock: seven item codes a row, 30 rows a shop (10 a page)\r\n";
    const std::initializer_list<int> shops[] = {
        {kHealthPotion, kManaPotion, kReturnScroll, kBooster},        // shop 0: the general store
        {kSword, kBow, kShield, kClothArmour, kBoots, kHealthPotion}, // shop 1: the smith
    };
    for (const auto& first : shops) {
        for (int row = 0; row < 30; ++row) {
            int column = 0;
            std::string line;
            if (row == 0)
                for (int code : first)
                    line += (column++ > 0 ? "\t" : "") + std::to_string(code);
            for (; column < 7; ++column)
                line += column > 0 ? "\t0" : "0";
            out += line + "\r\n";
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
    return {
        {"interface\\item\\Item_Index.dat", ItemIndex()},
        {"interface\\item\\RMW.dat", ShopStock()},
        {"nb.dat", LevelTable()},
    };
}
