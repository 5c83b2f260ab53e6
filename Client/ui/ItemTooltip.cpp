// The item tooltip: a box beside the cursor with the hovered item's name,
// requirements, attributes with their upgrade bonuses, durability, options,
// price and explanation, and below it the second item of the slot.
#include "ui/ItemTooltip.h"

#include "EngineLibs/OBJ/HorseList.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/GameRules.h"
#include "app/Utilities.h"
#include "platform/GfxFont.h"
#include "platform/GfxSprite.h"
#include "platform/TextFont.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/ItemPrices.h"
#include "ui/windows/ItemIndexRecord.h"
#include "ui/windows/SkillManager.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The painter picks these by index: 0 for an unmet requirement, 1 for plain text and met
// requirements, 2 for category 1 names and the Pow, Dex and Wis bonuses, 3 for the explanation, 5
// for names of items with optional lines. Changing the order recolours the lines.
constexpr uint32_t kColours[6] = {0xFFFF0000u, 0xFFFFFFFFu, 0xFFFFFF82u,
                                  0xFFC8C8FAu, 0xFFC2FF9Au, 0xFF33DCFFu};
constexpr uint32_t kBoxColour = 0xFF000032u;
constexpr uint32_t kOptionColour = 0xFFC2FF9Au;
constexpr int kBoxWidth = 180;
constexpr int kLineHeight = 15;
// The horse tooltip has fixed rows instead of counted lines. Its lowest row starts at 102 and is
// 14 high, so it ends at 116, just inside this height.
constexpr int kSpecialBoxHeight = 118;
constexpr int kTopLimit = 30;
constexpr int kChargeFirst = 0x100F9F9B; // the eight charge codes ..0x100F9FA2
constexpr int kChargeLast = 0x100F9FA2;
constexpr int kWrapWidth = 26;
constexpr int kBoosterBase = 0x10009D00;

bool IsChargeCode(int nCode) {
    return nCode >= kChargeFirst && nCode <= kChargeLast;
}

bool IsHorseCode(int nCode) {
    return std::find(std::begin(kHorseItemCodes), std::end(kHorseItemCodes), nCode) !=
           std::end(kHorseItemCodes);
}

// A lone "0" counts as no text, so such an entry draws no line.
bool HasText(const char* psz) {
    return psz != nullptr && psz[0] != '\0' && std::strcmp(psz, "0") != 0;
}

// The sums are made in 64 bits but printed with %d, so they have to be brought into the int range
// before they reach snprintf.
int ClampInt(int64_t n) {
    return static_cast<int>(std::clamp<int64_t>(n, INT_MIN, INT_MAX));
}

// A product of table values cut to an integer; out of range values are held
// at the int range (a NaN gives 0).
int64_t Trunc(double d) {
    // A NaN is the one value that differs from itself. It has to leave here, because clamp would
    // pass it through and converting it to an integer is undefined.
    if (!(d == d))
        return 0;
    return static_cast<int64_t>(std::clamp(d, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

// The upgrade level the bonuses take: wire values are bytes; anything else is
// held to a range whose products stay within 64 bits.
constexpr int kMaxBonusLevel = 1000;

// The first byte is the lowest: {0x01, 0x02, 0, 0} gives 0x0201. Each byte is widened before its
// shift so that the top one cannot run into the sign bit of an int.
uint32_t PackedValue(const uint8_t bytes[4]) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The colour index of a requirement: 1 met, 0 not.
uint32_t MetColour(bool bMet) {
    return kColours[bMet ? 1 : 0];
}

// The class-1 divisor of the durability line and price.
using itemprice::ChargeDivisor;

// One item of the tooltip as its lines read it.
struct ItemView {
    int nCode = 0;
    int nSerial = 0;
    int nUpgrade = 0;    // the upgrade level the upgrade-name line and class-2 price read
    int nDurability = 0; // the durability the class-0 and class-2 lines read
    // The packed bytes as SplitOptionBits divides them. Entries 0..3 feed the special category 15
    // line, and entry 4 is the number shown for the charge codes.
    uint8_t fields[5] = {};
    uint8_t bytes[4] = {};
    // Null when FindItemIndex has no record for the code; OptionLines then draws nothing, and the
    // name does not take the optional-lines colour.
    const ItemIndexRecord* pRecord = nullptr;
};

// Paints the text of one tooltip from top to bottom. Except for the horse item and the main item's
// name, the methods place their text through Line and Skip, which advance one shared position, so
// the order of the calls is the layout. One painter has to serve both items, since the second
// continues where the first stopped.
class TooltipPainter {
public:
    TooltipPainter(CInterfaceManager& ui, int x, int y) : m_ui(ui), m_x(x), m_y(y) {}

    void MainItem(const ItemView& it);
    void SecondItem(const ItemView& it);
    void HorseItem(const ItemView& it);

private:
    const char* S(int n) const { return m_ui.GetInterfaceText(0, n); }
    const char* L(int n) const { return m_ui.GetInterfaceText(1, n); }

    void Draw(const char* psz, const plat::GfxRect& rect, uint32_t flags, uint32_t colour) {
        if (m_ui.m_pFont)
            m_ui.m_pFont->DrawText(psz, rect, flags | plat::kTextNoPrefix, colour);
    }
    // The text at the next line position, centred.
    void Line(const char* psz, uint32_t colour, uint32_t flags = plat::kTextCenter) {
        // The position advances before it is used, so the first line lands at m_y + 22. The row at
        // m_y + 7 stays free for the main item's name.
        ++m_nPos;
        const int top = m_y + 7 + kLineHeight * m_nPos;
        Draw(psz, {m_x + 9, top, m_x + 171, top + kLineHeight}, flags, colour);
    }
    // The next line position stays empty.
    void Skip() { ++m_nPos; }

    void Name(const ItemView& it, bool bSecond);
    void Requirements(const ItemView& it);
    void AttributeLines(const ItemView& it, bool bSecond, bool bUpgradeShown, int u);
    bool SpecialCategoryLine(const ItemView& it);
    void DurabilityLine(const ItemView& it, bool bSecond);
    void OptionLines(const ItemView& it, bool bSecond, int u);
    void UpgradeNameLine(const ItemView& it);
    void PriceLine(const ItemView& it, bool bSecond);
    bool Explanation(const ItemView& it);
    int64_t UsedCharge(const ItemView& it) const;

    CInterfaceManager& m_ui;
    int m_x;
    int m_y;
    int m_nPos = 0;
    int m_nKind = g_InterfaceManager.m_nTooltipKind;
    // Scratch text shared by the line methods. Each line must be drawn before the next one is
    // formatted.
    char m_sz[512] = {};
};

// The main item's name goes to a fixed place at the top and uses no line position; the second
// item's name takes the next line. Optional lines decide the colour before category 1 does, and
// for the second item an unmet job or level overrides both with red.
void TooltipPainter::Name(const ItemView& it, bool bSecond) {
    const int code = it.nCode;
    uint32_t colour = it.pRecord != nullptr && CItemSlot::HasOptionalLines(code, 0) ? kColours[5]
                      : CItemSlot::IsCategory1Code(code)                            ? kColours[2]
                                                                                    : kColours[1];
    if (bSecond && (!CItemSlot::IsForOwnJob(code, nullptr, 0) || !CItemSlot::MeetsLevel(code)))
        colour = kColours[0];
    std::snprintf(m_sz, sizeof(m_sz), "%s", CItemSlot::GetName(code));
    if (bSecond)
        Line(m_sz, colour);
    else
        Draw(m_sz, {m_x + 9, m_y + 7, m_x + 171, m_y + 40}, plat::kTextCenter, colour);
}

// A job class of 0 is a real job, so the job line appears from 0 up, while the other requirements
// need a value above 0. Items of kinds 12 to 15 have their own level test and another label for
// the Pow value, which is not tested and stays in the plain colour.
void TooltipPainter::Requirements(const ItemView& it) {
    const int code = it.nCode;
    const bool bHorse = IsItemKind12To15(code);
    if (const int job = CItemSlot::GetJobClass(code); job >= 0) {
        std::snprintf(m_sz, sizeof(m_sz), "%s : %s", S(3), m_ui.GetJobName(job));
        Line(m_sz, MetColour(CItemSlot::IsForOwnJob(code, nullptr, 0)));
    }
    if (const int level = CItemSlot::GetRequiredLevel(code); level > 0) {
        std::snprintf(m_sz, sizeof(m_sz), "%s : %d", S(4), level);
        Line(m_sz, MetColour(bHorse ? CItemSlot::MeetsHorseLevel(code) : CItemSlot::MeetsLevel(code)));
    }
    if (const int pow = CItemSlot::GetRequiredPow(code); pow > 0) {
        std::snprintf(m_sz, sizeof(m_sz), "%s : %d", S(bHorse ? 23 : 5), pow);
        Line(m_sz, bHorse ? kColours[1] : MetColour(CItemSlot::MeetsPow(code)));
    }
    if (const int wis = CItemSlot::GetRequiredWis(code); wis > 0) {
        std::snprintf(m_sz, sizeof(m_sz), "%s : %d", S(7), wis);
        Line(m_sz, MetColour(CItemSlot::MeetsWis(code)));
    }
}

// Here u is the level the bonuses are computed from, and bUpgradeShown tells whether an upgrade
// line was drawn above. Without that line the values appear with no bonus, whatever u is.
void TooltipPainter::AttributeLines(const ItemView& it, bool bSecond, bool bUpgradeShown, int u) {
    const int code = it.nCode;
    const HorseInfo* horse = g_HorseList.Current();
    // The null test on horse belongs to this condition: the lambda below reads horse->level only
    // when bRideBonus is true.
    const bool bRideBonus =
        !bSecond && horse != nullptr && g_Pc.m_MyCharacter.IsRiding() && m_nKind == 1 &&
        m_ui.GetItemTypeGroup(Player_Manager::GetItemType(static_cast<uint32_t>(code))) < 6;
    // Attribute value lines: "+value", "+value +bonus" after an upgrade line,
    // and the riding share.
    const auto attribute = [&](int nLabel, int nValue, const char* pszUpgraded) {
        if (nValue <= 0)
            return;
        int n = 0;
        if (!bSecond && bUpgradeShown)
            n = std::snprintf(m_sz, sizeof(m_sz), pszUpgraded, S(nLabel), nValue,
                              CItemSlot::GetUpgradeBonus(code, nValue, u));
        else
            n = std::snprintf(m_sz, sizeof(m_sz), "%s : +%d", S(nLabel), nValue);
        // snprintf returns the length it wanted to write, which can exceed the buffer, so the
        // riding share is appended only if the first part fitted. A value of 50 on a level 30
        // horse adds " [+15]".
        if (bRideBonus && n > 0 && static_cast<size_t>(n) < sizeof(m_sz))
            std::snprintf(m_sz + n, sizeof(m_sz) - n, " [+%d]",
                          ClampInt(int64_t{nValue} * horse->level / 100));
        Line(m_sz, kColours[1]);
    };
    // For the values that take neither the upgrade bonus nor the riding share.
    const auto plain = [&](int nLabel, int nValue) {
        if (nValue <= 0)
            return;
        std::snprintf(m_sz, sizeof(m_sz), "%s : +%d", S(nLabel), nValue);
        Line(m_sz, kColours[1]);
    };
    attribute(8, CItemSlot::GetStatValue1(code), "%s : +%d +%d");
    attribute(9, CItemSlot::GetStatValue2(code), "%s : +%d +%d");
    attribute(10, CItemSlot::GetStatValue3(code), "%s : +%d +%d");
    attribute(11, CItemSlot::GetStatValue4(code), "%s : +%d +%d");
    plain(12, CItemSlot::GetStatValue7(code));
    plain(13, CItemSlot::GetStatValue8(code));
    attribute(14, CItemSlot::GetStatValue5(code), "%s : +%d +%d");
    attribute(15, CItemSlot::GetStatValue6(code), "%s: +%d +%d");

    const int v = it.fields[4];
    if (!bSecond && IsChargeCode(code)) {
        const auto charge = [&](const char* pszLabel, int nValue, uint32_t colour) {
            std::snprintf(m_sz, sizeof(m_sz), "%s : +%d", pszLabel, nValue);
            Line(m_sz, colour);
        };
        // The offset from the first charge code picks the attribute, and the number comes from the
        // item's own bits, not from the stat table. Offset 3 with v = 12 draws +120 under two
        // labels. IsChargeCode bounds the offset to 0..7, so the default case is offset 7.
        switch (code - kChargeFirst) {
        case 0:
            charge("Pow", v, kColours[2]);
            break;
        case 1:
            charge("Dex", v, kColours[2]);
            break;
        case 2:
            charge("Wis", v, kColours[2]);
            break;
        case 3:
            charge(S(14), v * 10, kColours[1]);
            charge(S(15), v * 10, kColours[1]);
            break;
        case 4:
            charge(S(8), v * 20, kColours[1]);
            charge(S(9), v * 20, kColours[1]);
            break;
        case 5:
            charge(S(10), v * 20, kColours[1]);
            charge(S(11), v * 20, kColours[1]);
            break;
        case 6:
            charge(S(12), v, kColours[1]);
            break;
        default:
            charge(S(13), v, kColours[1]);
            break;
        }
    }

    const struct {
        const char* pszLabel;
        int nValue;
        int nChargeCode;
    } bonuses[3] = {{"Pow", CItemSlot::GetPowBonus(code), kChargeFirst},
                    {"Dex", CItemSlot::GetDexBonus(code), kChargeFirst + 1},
                    {"Wis", CItemSlot::GetWisBonus(code), kChargeFirst + 2}};
    for (const auto& b : bonuses) {
        // The table value decides whether the line appears at all; for the matching charge code
        // the number printed is then v instead of the table value.
        if (b.nValue <= 0)
            continue;
        if (!bSecond && code == b.nChargeCode)
            std::snprintf(m_sz, sizeof(m_sz), "%s : +%d", b.pszLabel, v);
        else if (!bSecond && bUpgradeShown)
            std::snprintf(m_sz, sizeof(m_sz), "%s +%d +%d", b.pszLabel, b.nValue,
                          CItemSlot::GetUpgradeBonus(code, b.nValue, u));
        else
            std::snprintf(m_sz, sizeof(m_sz), "%s : +%d", b.pszLabel, b.nValue);
        Line(m_sz, kColours[2]);
    }
}

// The lines of special categories 15 and 13; true when one was drawn.
bool TooltipPainter::SpecialCategoryLine(const ItemView& it) {
    // In kind 14 these categories get no special line, so both callers go on to DurabilityLine.
    if (m_nKind == 14)
        return false;
    const int special = CItemSlot::GetSpecialCategory(it.nCode);
    if (special == 15) {
        // Five texts of up to 127 bytes each: longer than m_sz.
        std::string line = L(74);
        line += " : ";
        // Each number is followed directly by its own text, 51 to 54, and the first has 19 added:
        // fields 5, 3, 12, 8 are written as 24, 3, 12, 8.
        const int values[4] = {it.fields[0] + 19, it.fields[1], it.fields[2], it.fields[3]};
        for (int i = 0; i < 4; ++i) {
            line += std::to_string(values[i]);
            line += L(51 + i);
        }
        Line(line.c_str(), kColours[1]);
        return true;
    }
    if (special == 13) {
        std::snprintf(m_sz, sizeof(m_sz), "%s : %d / %d", L(75), it.bytes[0], it.bytes[1]);
        Line(m_sz, kColours[1]);
        return true;
    }
    return false;
}

// What a charged item has used: of the booster slot shown, of the traded
// item, or of the item held.
int64_t TooltipPainter::UsedCharge(const ItemView& it) const {
    switch (m_nKind) {
    case 8:
    case 9:
        // Kind 8 reads slot 0 and kind 9 reads slot 1.
        return m_ui.m_BoosterSlots.slots[m_nKind - 8].m_Item.nDurability;
    case 4:
        return it.nDurability;
    default:
        return m_ui.GetItemDurability(it.nCode, it.nSerial);
    }
}

// What the two numbers mean depends on the item class: class 0 shows durability against the cost
// level, class 1 the charge left, class 2 the durability left over the remaining grades. Class 3,
// unknown classes and a table value below 1 get no line.
void TooltipPainter::DurabilityLine(const ItemView& it, bool bSecond) {
    const int code = it.nCode;
    const int64_t c = CItemSlot::GetStatValue9(code);
    const int itemClass = CItemSlot::GetItemClass(code);
    if (c < 1 || itemClass == 3)
        return;
    int label = 0;
    int64_t current = 0, maximum = 0;
    if (itemClass == 0) {
        label = 16;
        maximum = CItemSlot::GetCostLevel(code);
        // The second item is shown as unworn, with the maximum on both sides.
        current = bSecond ? maximum : it.nDurability;
    } else if (itemClass == 1) {
        // These four codes show their charge only in the booster slots, kinds 8 and 9.
        if (m_nKind != 8 && m_nKind != 9 && code >= 0x10009D19 && code <= 0x10009D1C)
            return;
        label = 17;
        const int64_t w = ChargeDivisor(code, bSecond);
        const int64_t r = CInterfaceManager::GetBoosterCapacity(code - kBoosterBase);
        // Multiplying before dividing keeps the fraction until the end: r = 60, c = 10, 3 used and
        // w = 10 show 42/60. The divisor is 10, 20 or 100, so it cannot be zero.
        current = r * (c - UsedCharge(it)) / w;
        maximum = r * c / w;
    } else if (itemClass == 2) {
        label = 18;
        if (m_nKind == 4) {
            current = c - it.nDurability;
            maximum = c;
        } else {
            const int64_t g = GetSpecialItemGrade(code);
            // Each grade is worth 250 points, and the levels already gained are taken off. With g
            // = 4, level 1, c = 250 and durability 50 the line reads 950/1250.
            current = (g - m_ui.GetItemUpgradeLevel(code, it.nSerial)) * 250 + c -
                      m_ui.GetItemDurability(code, it.nSerial);
            maximum = (g + 1) * 250;
        }
    } else {
        return;
    }
    std::snprintf(m_sz, sizeof(m_sz), "%s : %d/%d", S(label), ClampInt(current), ClampInt(maximum));
    Line(m_sz, kColours[1]);
}

void TooltipPainter::OptionLines(const ItemView& it, bool bSecond, int u) {
    if (it.pRecord == nullptr)
        return;
    const int32_t* o = it.pRecord->optional;          // o[k] is column 24 + k
    // Each level adds a tenth of the table value, starting with one tenth at level 0. With u = 4
    // the factor is 0.5, so a value of 20 shows as 10%.
    const float f = static_cast<float>(u + 1) * 0.1f; // u is 0..kMaxBonusLevel
    const auto scaled = [&](int v) {
        return ClampInt(Trunc(static_cast<double>(static_cast<float>(v) * (bSecond ? 0.1f : f))));
    };
    // nColumn is the table's column number, from which 24 is taken to index the record. Zero and
    // negative values draw no line.
    const auto percent = [&](int nColumn, int nLabel, int nUnit) {
        const int v = o[nColumn - 24];
        if (v <= 0)
            return;
        std::snprintf(m_sz, sizeof(m_sz), "%s %d%% %s", L(nLabel), scaled(v), L(nUnit));
        Line(m_sz, kOptionColour);
    };
    percent(27, 56, 66);
    percent(28, 57, 66);
    percent(29, 58, 66);
    // Column 30 grows by one point a level instead of by a share of its value: v = 50 at u = 3
    // gives 5 + 3 = 8%, where the scaled form would give 20%.
    if (const int v = o[30 - 24]; v > 0) {
        const int value =
            bSecond
                ? scaled(v)
                : ClampInt(Trunc(static_cast<double>(static_cast<float>(v) * 0.1f + static_cast<float>(u))));
        std::snprintf(m_sz, sizeof(m_sz), "%s %d%% %s", L(59), value, L(68));
        Line(m_sz, kOptionColour);
    }
    percent(31, 60, 67);
    percent(32, 61, 67);
    percent(33, 62, 69);
    percent(34, 63, 69);
    if (const int v = o[35 - 24]; v > 0) {
        std::snprintf(m_sz, sizeof(m_sz), "%s %d%%/%d%% %s", L(64), scaled(v), scaled(v), L(69));
        Line(m_sz, kOptionColour);
    }
    percent(36, 65, 67);
    // Column 37 is a plain number multiplied by level + 1, so 3 at u = 4 shows 15. The product is
    // made in 64 bits because u can reach kMaxBonusLevel.
    if (const int v = o[37 - 24]; v > 0) {
        std::snprintf(m_sz, sizeof(m_sz), "%s %d %s", L(89), bSecond ? v : ClampInt(int64_t{v} * (u + 1)),
                      L(68));
        Line(m_sz, kOptionColour);
    }
    // This column holds a skill number, for which 0 is valid, so only negative values mean that
    // there is none.
    if (const int v = o[26 - 24]; v >= 0) {
        const char* name = g_SkillManager.GetSkillName(v);
        std::snprintf(m_sz, sizeof(m_sz), "%s + 1", name != nullptr ? name : "");
        Line(m_sz, kOptionColour);
    }
}

// Levels 5 to 7 show the first text and levels from 8 up the second. It reads the item's own
// level, not the u of MainItem, so the extra bonus added there does not change the name.
void TooltipPainter::UpgradeNameLine(const ItemView& it) {
    const char* text = it.nUpgrade >= 8   ? CItemSlot::GetText2(it.nCode)
                       : it.nUpgrade >= 5 ? CItemSlot::GetText1(it.nCode)
                                          : nullptr;
    if (!HasText(text))
        return;
    std::snprintf(m_sz, sizeof(m_sz), "%s", text);
    Line(m_sz, kColours[2]);
}

void TooltipPainter::PriceLine(const ItemView& it, bool bSecond) {
    const int code = it.nCode;
    int64_t p = 0;
    bool bPriced = true;
    // Kind 3 asks the shop's price and kind 10 takes the value stored under the item's serial. In
    // the other kinds, and for the second item in every kind, the line shows what the shop would
    // pay.
    if (!bSecond && m_nKind == 3) {
        p = itemprice::ShopPrice(code);
    } else if (!bSecond && m_nKind == 10) {
        p = m_ui.GetJenyItemValue(it.nSerial);
    } else {
        // A class-2 item without a grade has no price.
        bPriced = itemprice::SellingValue(code, UsedCharge(it), ChargeDivisor(code, bSecond), it.nDurability,
                                          it.nUpgrade, p);
    }
    const bool bCatalogue = m_nKind == 14 || m_nKind == 15;
    // The second item shows its price even at 0. The main item needs a price above 0; without one
    // it leaves the position empty, so the lines below keep their place. In kinds 14 and 15 it
    // uses no position at all, which matches the line that BuildItemTooltip takes off the box
    // height.
    if (bPriced && (bSecond || (p > 0 && !bCatalogue))) {
        std::snprintf(m_sz, sizeof(m_sz), "%s : %d", S(19), ClampInt(p));
        Line(m_sz, GetMoneyColor(p, 1));
    } else if (!bSecond && !bCatalogue) {
        Skip();
    }
}

// The explanation: an empty position, then its wrapped lines; false when
// the item has none.
bool TooltipPainter::Explanation(const ItemView& it) {
    const char* text = CItemSlot::GetText3(it.nCode);
    if (!HasText(text))
        return false;
    // The wrapped lines go into a buffer of the interface that each call refills, so they are
    // drawn at once. The first empty entry ends the text.
    m_ui.WrapDbcsText(kWrapWidth, text);
    Skip();
    for (int i = 0; i < kWrapLineCount && m_ui.m_szWrapLines[i][0] != '\0'; ++i) {
        std::snprintf(m_sz, sizeof(m_sz), "%s", m_ui.m_szWrapLines[i]);
        Line(m_sz, kColours[3], plat::kTextLeft);
    }
    return true;
}

// Draws the upgrade line, then the other parts in their fixed order. The upgrade step settles two
// things the later parts depend on: u, the level their bonuses are computed from, and
// bUpgradeShown, whether the attributes print those bonuses.
void TooltipPainter::MainItem(const ItemView& it) {
    const int code = it.nCode;
    const int special = CItemSlot::GetSpecialCategory(code);
    const bool bSpecialGrade = GetSpecialItemGrade(code) != -1;
    // Outside kind 1 a level of 200 or more draws no upgrade line, and the attributes then show no
    // bonus.
    const bool bUpgradeRange = it.nUpgrade >= 1 && it.nUpgrade <= 199;
    int u = std::clamp(it.nUpgrade, 0, kMaxBonusLevel);
    bool bUpgradeShown = false;

    // 1. The upgrade line.
    if (special == 15 && IsChargeCode(code) && m_nKind != 1 && bUpgradeRange) {
        std::snprintf(m_sz, sizeof(m_sz), "%s : %d", S(2), it.fields[4]);
        Line(m_sz, kColours[1]);
        m_ui.m_byTooltipCharge = it.fields[4];
        bUpgradeShown = true;
    } else if (special == 0) {
        if (m_nKind == 1) {
            const int extra = m_ui.m_nItemBonus;
            if (bSpecialGrade) {
                // An item with a special grade keeps the row empty instead of showing a level, and
                // bUpgradeShown stays false.
                Skip();
            } else if (extra != 0) {
                std::snprintf(m_sz, sizeof(m_sz), "%s : %d + %d", S(2), it.nUpgrade, extra);
                Line(m_sz, kColours[1]);
                // The extra levels count for the bonuses too: level 7 with 2 extra reads "7 + 2",
                // and the lines below are computed with u = 9.
                u = std::min(u + extra, kMaxBonusLevel);
                bUpgradeShown = true;
            } else if (it.nUpgrade >= 1) {
                std::snprintf(m_sz, sizeof(m_sz), "%s : %d", S(2), it.nUpgrade);
                Line(m_sz, kColours[1]);
                bUpgradeShown = true;
            }
        } else if (bUpgradeRange) {
            if (bSpecialGrade) {
                Skip();
            } else {
                std::snprintf(m_sz, sizeof(m_sz), "%s : %d", S(2), it.nUpgrade);
                Line(m_sz, kColours[1]);
                bUpgradeShown = true;
            }
        }
    }

    Requirements(it);                            // 2..5
    AttributeLines(it, false, bUpgradeShown, u); // 6..10
    const bool bSpecialLine = SpecialCategoryLine(it);
    // After a special line the options are computed as for level 0, that is with one tenth of the
    // table value.
    if (bSpecialLine)
        u = 0;
    // Category 13 shows its two numbers in place of the durability, while category 15 shows both
    // lines. For the second item either special line replaces the durability.
    if (!(bSpecialLine && special == 13))
        DurabilityLine(it, false);
    OptionLines(it, false, u);
    UpgradeNameLine(it);
    PriceLine(it, false);
    if (const int extra = CItemSlot::GetExtraRequired(code); extra > 0) {
        std::snprintf(m_sz, sizeof(m_sz), "%s : %d", S(54), extra);
        Line(m_sz, MetColour(CItemSlot::MeetsExtraRequirement(code)));
    }
    if (!Explanation(it))
        Skip();
    // The order does not matter for the name, as it has a fixed place and uses no line position.
    Name(it, false);
}

void TooltipPainter::SecondItem(const ItemView& it) {
    Name(it, true);
    Requirements(it);
    AttributeLines(it, true, false, 0);
    if (!SpecialCategoryLine(it))
        DurabilityLine(it, true);
    OptionLines(it, true, 0);
    UpgradeNameLine(it);
    PriceLine(it, true);
    Explanation(it);
}

// Unpacks the tooltip item's value: bits 0..7 are l, 8..12 are k, 13..15 are h and 16..23 are c.
// For example 0x00032A1E gives l = 30, k = 10, h = 1 and c = 3. The rows stand at fixed offsets
// and do not touch m_nPos.
void TooltipPainter::HorseItem(const ItemView& it) {
    const int x = m_ui.m_TooltipItem.nValue;
    const int k = x >> 8 & 0x1F;
    const int h = x >> 13 & 0x7;
    const int c = x >> 16 & 0xFF;
    const int l = x & 0xFF;
    const int d = HorseKindGroup(k);
    const auto at = [&](int nTop, const char* psz, uint32_t colour = 0xFFFFFFFFu) {
        if (psz[0] != '\0')
            Draw(psz, {m_x, m_y + nTop, m_x + kBoxWidth, m_y + nTop + 14}, plat::kTextCenter, colour);
    };
    at(4, S(20));

    // The second line: the state of a kind of groups 0..3, the category
    // group of kind group 4; empty otherwise.
    m_sz[0] = '\0';
    if (d <= 3) {
        const bool bSecondState = c == 1 || c == 3 || c == 5 || c == 21 || c == 23 || c == 25;
        std::snprintf(m_sz, sizeof(m_sz), "%s : %s", S(27), S(bSecondState ? 1 : 0));
    } else if (d == 4) {
        if (const int entry = HorseStateEntry(c); entry >= 0)
            std::snprintf(m_sz, sizeof(m_sz), "%s : %s", S(261), S(entry));
    }
    at(32, m_sz);

    // There are entries for groups 0..3 alone, so the branches for 4 and 5 must come before the
    // ones that index this table with d.
    static constexpr int kKindTextBase[4] = {24, 219, 227, 217};
    if (d == 4) {
        std::snprintf(m_sz, sizeof(m_sz), "%s : %s ", S(263), S(251));
    } else if (d == 5) {
        std::snprintf(m_sz, sizeof(m_sz), "%s : %s ", S(263), S(h > 0 ? 271 + h : 236));
    } else if (h > 0) {
        std::snprintf(m_sz, sizeof(m_sz), "%s : %s / %s", S(28), S(kKindTextBase[d] + k),
                      S((d <= 1 ? 250 : 253) + h));
    } else {
        std::snprintf(m_sz, sizeof(m_sz), "%s : %s", S(28), S(kKindTextBase[d] + k));
    }
    at(46, m_sz);

    std::snprintf(m_sz, sizeof(m_sz), "%s : %d", S(29), l);
    at(60, m_sz);
    // EnchantBonus fills an array of four, of which the first two are shown.
    int bonus[4] = {};
    EnchantBonus(static_cast<uint8_t>(c), static_cast<uint8_t>(l), bonus);
    std::snprintf(m_sz, sizeof(m_sz), "%s : %d", S(30), bonus[0]);
    at(74, m_sz);
    std::snprintf(m_sz, sizeof(m_sz), "%s : %d", S(31), bonus[1]);
    at(88, m_sz);
    if (m_nKind == 10) {
        const int price = m_ui.GetJenyItemValue(it.nSerial);
        std::snprintf(m_sz, sizeof(m_sz), "%s : %d", S(19), price);
        at(102, m_sz, GetMoneyColor(price, 1));
    }
}

// Upgrade level and durability stay 0 here. The caller sets them, because the main item has them
// as separate values and the second item takes them from its bytes.
ItemView MakeView(int nCode, int nSerial, const uint8_t bytes[4]) {
    ItemView v;
    v.nCode = nCode;
    v.nSerial = nSerial;
    std::memcpy(v.bytes, bytes, 4);
    CItemSlot::SplitOptionBits(static_cast<int>(PackedValue(bytes)), v.fields);
    v.pRecord = g_InterfaceManager.FindItemIndex(nCode);
    return v;
}

} // namespace

// Works out the box height from the line counts, places the box beside the cursor, draws it and
// then paints the text. The counts are made before any text is drawn, so a line added to the
// painter has to be counted in CountTooltipLines too, or the text runs past the box.
void BuildItemTooltip() {
    CInterfaceManager& ui = g_InterfaceManager;
    const int kind = ui.m_nTooltipKind;
    const TooltipItem& main = ui.m_TooltipItem;
    const TooltipCompare& second = ui.m_TooltipCompare;
    const bool bMain = main.nItemCode != 0, bSecond = second.nItemCode != 0;
    if (kind == -1 || kind == 0 || (!bMain && !bSecond))
        return;

    int lines = 0;
    if (bMain)
        lines += ui.GetItemSlotByKey(main.nItemCode, main.nSerial).CountTooltipLines();
    if (bSecond)
        lines += ui.GetItemSlotByKey(second.nItemCode, second.nSerial).CountTooltipLines();
    if (bMain && bSecond)
        ++lines;
    if (kind == 14 || kind == 15)
        --lines;
    const bool bHorse = bMain && IsHorseCode(main.nItemCode);
    // One line more than counted leaves room for the margins: 10 lines give 165 pixels.
    int height = bHorse ? kSpecialBoxHeight : kLineHeight * lines + kLineHeight;
    if (!bHorse && IsChargeCode(main.nItemCode))
        height += 45;

    const MenuScreen screen = MenuScreen::ForSize(g_App.m_nResolutionIndex);
    // The box starts right of and below the cursor and flips to the other side where it would
    // leave the screen. On a 1024 wide screen a cursor at 900 gives 930 + 180 = 1110, so the box
    // moves to 720. The top limit is applied last, as flipping upwards can pass it.
    int x = ui.m_ptMouse.x + 30, y = ui.m_ptMouse.y + 40;
    if (x + kBoxWidth > screen.nWidth)
        x = ui.m_ptMouse.x - kBoxWidth;
    if (y + height > screen.nHeight)
        y -= height;
    if (y < kTopLimit)
        y = kTopLimit;

    if (ui.m_pSprite && ui.m_pBackTex) {
        // A single texel is stretched to the size of the box by the scale.
        const plat::GfxRect source{0, 0, 1, 1};
        const plat::GfxVec2 scale{static_cast<float>(kBoxWidth), static_cast<float>(height)};
        const plat::GfxVec2 pos{static_cast<float>(x), static_cast<float>(y)};
        for (int i = kind == 14 || kind == 15 ? 2 : 1; i > 0; --i)
            ui.m_pSprite->Draw(ui.m_pBackTex.get(), &source, &scale, nullptr, 0.0f, &pos, kBoxColour);
    }
    if (!ui.m_pFont)
        return;
    ui.m_pFont->Begin();
    TooltipPainter painter(ui, x, y);
    if (bMain) {
        ItemView v = MakeView(main.nItemCode, main.nSerial, main.bytes);
        v.nUpgrade = main.nUpgradeLevel;
        v.nDurability = main.nDurability;
        if (bHorse)
            painter.HorseItem(v);
        else
            painter.MainItem(v);
    }
    if (bSecond) {
        // Its upgrade level and durability are those of its four bytes.
        ItemView v = MakeView(second.nItemCode, second.nSerial, second.bytes);
        v.nDurability = second.bytes[0];
        v.nUpgrade = second.bytes[1];
        painter.SecondItem(v);
    }
    ui.m_pFont->End();
}
