/*
 * Builds two text tables in memory and returns each with its pack path. The upgrade table comes
 * from two constant arrays, materials first and recipes after them, while the charm rows are
 * worked out from a loop index. Both write numbers in decimal with tabs between fields and CR LF
 * at the line ends.
 */
#include "SampleUpgrade.h"

#include "platform/TextEncoding.h"

#include <cstdint>
#include <string>

namespace {

// The eight materials with a cost bit are 0x10009F1B..0x10009F22 (grades
// 0..7); grades 8..12 are further stones.
struct Material {
    int grade;
    int code;
    int value;
    const char* label; // UTF-8 here, code page 949 in the file
};
// The codes jump from 0x10009F22 at grade 7 to 0x10009F30 at grade 8, so a code can't be worked
// out from its grade.
constexpr Material kMaterials[] = {
    {0, 0x10009F1B, 100, "빛나는 돌"},      {1, 0x10009F1C, 200, "푸른 돌"},
    {2, 0x10009F1D, 300, "붉은 돌"},        {3, 0x10009F1E, 400, "검은 돌"},
    {4, 0x10009F1F, 500, "하얀 돌"},        {5, 0x10009F20, 600, "황금 가루"},
    {6, 0x10009F21, 700, "은빛 가루"},      {7, 0x10009F22, 800, "별의 조각"},
    {8, 0x10009F30, 900, "달의 조각"},      {9, 0x10009F31, 1000, "해의 조각"},
    {10, 0x10009F32, 1100, "용의 비늘"},    {11, 0x10009F33, 1200, "작은 푸른 돌"},
    {12, 0x10009F34, 1300, "작은 붉은 돌"},
};

// Class, then up to five grades (255 ends them).
constexpr int kRecipes[][6] = {
    {0, 0, 255, 255, 255, 255}, {0, 0, 1, 255, 255, 255},   {0, 0, 1, 2, 255, 255},   {0, 0, 1, 2, 3, 255},
    {0, 0, 1, 2, 3, 4},         {1, 0, 255, 255, 255, 255}, {1, 0, 1, 255, 255, 255}, {1, 0, 1, 2, 255, 255},
    {1, 3, 5, 255, 255, 255},   {2, 7, 255, 255, 255, 255}, {2, 7, 8, 9, 255, 255},   {2, 7, 8, 9, 10, 255},
};

// The charm products 0x100F9F9B..0x100F9FA2, then two more charms; each
// with its two ingredients, the count and the fee grade.
std::string CharmTable() {
    std::string out;
    // The second ingredient is the code after the first, and i % 7 wraps it to stay within the
    // eight materials. Row 7 pairs 0x10009F22 with 0x10009F1C, count 2 and fee grade 1.
    for (int i = 0; i < 8; ++i)
        out += std::to_string(0x100F9F9B + i) + "\t" + std::to_string(0x10009F1B + i) + "\t" +
               std::to_string(0x10009F1C + i % 7) + "\t" + std::to_string(1 + i % 3) + "\t" +
               std::to_string(i % 3) + "\r\n";
    out += std::to_string(0x100F9FB0) + "\t" + std::to_string(0x10009F30) + "\t0\t1\t0\r\n";
    out += std::to_string(0x100F9FB1) + "\t" + std::to_string(0x10009F31) + "\t0\t2\t1\r\n";
    out += "// products above; nothing below is read\r\n";
    out += "0\t0\t0\t0\t0\r\n";
    return out;
}

std::string UpgradeTable() {
    std::string out;
    for (const Material& m : kMaterials)
        out += std::to_string(m.grade) + "\t" + std::to_string(m.code) + "\t" + std::to_string(m.value) +
               "\t" + plat::Cp949FromUtf8(m.label) + "\r\n";
    out += "// recipes: target class (0 other, 1 weapons, 2 level 200 and above), five grades\r\n";
    out += "/ 255 ends the materials\r\n";
    for (const auto& r : kRecipes) {
        // All six columns are written, the 255 padding too, with a tab before each value but the
        // first.
        for (int i = 0; i < 6; ++i)
            out += (i > 0 ? "\t" : "") + std::to_string(r[i]);
        out += "\r\n";
    }
    return out;
}

} // namespace

std::vector<std::pair<std::string, std::string>> SampleUpgradeMembers() {
    return {
        {"interface\\item\\upgrade.dat", UpgradeTable()},
        {"interface\\item\\charm_make.dat", CharmTable()},
    };
}
