#include "SampleCombatText.h"

#include "SamplePicture.h"

#include <cstdint>

namespace {

using CombatMembers = std::vector<std::pair<std::string, std::string>>;

// Digits 0..9 stacked 16 x 20 with the minus glyph below them; black is
// keyed out, so the glyphs stand on nothing.
std::string NumberSheet(uint32_t argb) {
    SamplePicture p(16, 220);
    p.Fill(0xFF000000u);
    // Eleven cells of 20 rows fill the 220-pixel height exactly. Digit 7 starts at y 140 and its
    // text at 142; the last pass, d = 10, has no digit and puts the minus bar at y 208 to 211. A
    // new glyph needs a taller picture as well.
    for (int d = 0; d <= 10; ++d) {
        const int y = d * 20;
        if (d < 10)
            p.Text(2, y + 2, 3, std::to_string(d), argb);
        else
            p.Rect(2, y + 8, 12, 4, argb);
    }
    return p.Tga();
}

// A round mark: a filled disc with a light rim.
std::string HitMarkPicture(uint32_t argb) {
    constexpr int kSize = 32;
    SamplePicture p(kSize, kSize);
    p.Fill(0xFF000000u);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // Doubled coordinates keep the centre between pixels 15 and 16 in whole numbers: those
            // columns give dx -1 and 1. The limits are therefore doubled too: 28 means a radius of
            // 14 pixels and 22 means 11. Pixel (28, 16) gives 25 * 25 + 1 = 626, between 484 and
            // 784, so it belongs to the white rim.
            const int dx = 2 * x + 1 - kSize, dy = 2 * y + 1 - kSize;
            const int r2 = dx * dx + dy * dy;
            if (r2 <= 28 * 28)
                p.Set(x, y, r2 >= 22 * 22 ? 0xFFFFFFFFu : argb);
        }
    return p.Tga();
}

std::string LabelPicture(int w, int h, uint32_t fill, const std::string& text, int scale) {
    SamplePicture p(w, h);
    p.Fill(0xFF000000u);
    p.Rect(2, 2, w - 4, h - 4, fill);
    p.Outline(2, 2, w - 4, h - 4, 2, 0xFFFFFFFFu);
    // Each character takes four columns times the scale, and the gap after the last one is taken
    // off so that the text centres. "CRITICAL" at scale 5 is 8 * 20 - 5 = 155 wide and starts at x
    // 50 of 256. Nothing here clips or shrinks, so the caller must choose a scale that fits.
    const int textW = static_cast<int>(text.size()) * 4 * scale - scale;
    p.Text((w - textW) / 2, (h - 5 * scale) / 2, scale, text, 0xFFFFFFFFu);
    return p.Tga();
}

// A strip picture: ten rows of 46 pixels, each with the name in three
// columns of 324: flying (blue), resting (green), the flash (white).
std::string StripPicture(const std::string& race) {
    constexpr int kRow = 46, kColumn = 324, kRows = 10;
    SamplePicture p(3 * kColumn, kRows * kRow);
    p.Fill(0xFF000000u);
    const uint32_t plates[3] = {0xFF2040A0u, 0xFF208040u, 0xFFE0E0E0u};
    // The third plate is nearly white, so its ink is dark; white text would vanish on it.
    const uint32_t ink[3] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFF202020u};
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < 3; ++column) {
            const int x = column * kColumn, y = row * kRow;
            p.Rect(x + 4, y + 4, kColumn - 8, kRow - 8, plates[column]);
            // Rows are numbered from 1 in the text, so row 0 reads "SKILL 1".
            p.Text(x + 14, y + 16, 3, race + " SKILL " + std::to_string(row + 1), ink[column]);
        }
    return p.Tga();
}

} // namespace

CombatMembers SampleCombatTextMembers() {
    CombatMembers out = {
        {"interface\\tex\\hit-blu.tga", HitMarkPicture(0xFF3070FFu)},
        {"Interface\\tex\\hit-red.tga", HitMarkPicture(0xFFFF3030u)},
        {"interface\\tex\\hit-gray.tga", HitMarkPicture(0xFF909090u)},
        {"interface\\tex\\criticalhit.tga", LabelPicture(256, 64, 0xFFD02020u, "CRITICAL", 5)},
        {"interface\\tex\\Defense.tga", LabelPicture(64, 32, 0xFF406080u, "DEF", 3)},
        {"interface\\tex\\criticalline.tga", LabelPicture(256, 8, 0xFFFFD040u, "", 1)},
        {"interface\\tex\\block.tga", LabelPicture(64, 32, 0xFF606060u, "BLOCK", 2)},
        {"interface\\tex\\miss.tga", LabelPicture(64, 32, 0xFF505050u, "MISS", 3)},
        {"interface\\tex\\RedNumber.tga", NumberSheet(0xFFFF4040u)},
        {"interface\\tex\\Number.tga", NumberSheet(0xFFFFFFFFu)},
        {"interface\\tex\\BlueNumber.tga", NumberSheet(0xFF60A0FFu)},
    };
    const char* strips[][2] = {
        {"knightskilltxt.tga", "KNIGHT"},
        {"archerskilltxt.tga", "ARCHER"},
        {"elliadenskilltxt.tga", "ELLIADEN"},
        {"roielskilltxt.tga", "ROIEL"},
        {"etc_skilltxt.tga", "COMMON"},
        {"tian2ndskilltxt.tga", "TIAN"},
        {"fairy2ndskilltxt.tga", "FAIRY"},
        {"2ndknightskilltxt.tga", "KNIGHT II"},
        {"2ndarcherskilltxt.tga", "ARCHER II"},
        {"reprechaunskilltxt.tga", "REPRECHAUN"},
        {"eriesisskilltxt.tga", "ERIESIS"},
        {"Fight warrior.tga", "FIGHTER"},
        {"knight warrior.tga", "WARRIOR"},
        {"Dark Assassin.tga", "ASSASSIN"},
        {"Soul Hunter.tga", "HUNTER"},
        {"Summoner.tga", "SUMMONER"},
        {"Shamon.tga", "SHAMON"},
        {"all.tga", "ALL"},
        {"2ndknightskilltxt2.tga", "KNIGHT III"},
        {"archerskilltxt2.tga", "ARCHER III"},
        {"LordMaster.tga", "LORD"},
        {"BladeMaster.tga", "BLADE"},
        {"PhantomMaster.tga", "PHANTOM"},
        {"TreasureMaster.tga", "TREASURE"},
        {"ElementalMaster.tga", "ELEMENTAL"},
        {"HolyMaster.tga", "HOLY"},
        {"ArcAssassin.tga", "ARC ASSASSIN"},
        {"ArcFighter.tga", "ARC FIGHTER"},
        {"ArcHunterl.tga", "ARC HUNTER"},
        {"ArcKnight.tga", "ARC KNIGHT"},
        {"ArcMage.tga", "ARC MAGE"},
        {"ArcSummoner.tga", "ARC SUMMONER"},
    };
    // The first column goes into the path unchanged, while the second is only drawn, so editing a
    // label never renames a file.
    for (const auto& [file, race] : strips)
        out.emplace_back(std::string("Interface\\Skill\\") + file, StripPicture(race));
    return out;
}
