// The upgrade window's table, recipe list and auto-fill, and the charm table.
#include "ui/ItemUpgradeWindow.h"

#include "app/DebugConsole.h"
#include "app/InputManager.h"
#include "app/Mouse.h"
#include "net/DbcsText.h"
#include "pack/FileManager.h"
#include "pack/PackFile.h"
#include "pack/TextTable.h"
#include "platform/GfxFont.h"
#include "ui/InterfaceManager.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char* kUpgradeTable = "interface\\item\\upgrade.dat";
constexpr const char* kCharmTable = "interface\\item\\charm_make.dat";
constexpr int kTableLine = 512;
constexpr uint32_t kUpgradeBlack = 0xFF000000u;
constexpr uint32_t kNoLinesColour = 0xFFFF6464u;
constexpr uint32_t kHoverColour = 0xFFFF0000u;
constexpr uint32_t kLevelsColour = 0xFF6464FFu;
constexpr uint32_t kUpgradeTextFlags = plat::kTextLeft | plat::kTextNoPrefix;
constexpr int kMsgNoLines = 118;
constexpr int kMsgMaterialGone = 36;
constexpr int kMsgFilled = 33;

// Copies a label into its field, cut at a character boundary.
void CopyLabel(char (&dest)[CItemUpgradeWindow::kLabelSize], const char* pszText) {
    const int n = static_cast<int>(std::strlen(pszText));
    // A plain cut at the size limit could split a two-byte character and leave half of it at the
    // end of the label.
    const int take = DbcsCutLength(pszText, n, CItemUpgradeWindow::kLabelSize - 1);
    std::memcpy(dest, pszText, static_cast<size_t>(take));
    dest[take] = '\0';
}

// Appends to a fixed line, cutting what does not fit.
void Append(char* pszLine, const char* pszText) {
    const size_t used = std::strlen(pszLine);
    if (used + 1 >= CItemUpgradeWindow::kLineSize)
        return;
    std::snprintf(pszLine + used, CItemUpgradeWindow::kLineSize - used, "%s", pszText);
}

// Opens the member, runs the reader over it and closes it; false when missing.
template <class Read> bool ReadTableMember(const char* pszPath, Read&& read) {
    CPackFile* pFile = g_FileManager.OpenDataFile(pszPath);
    if (pFile == nullptr) {
        g_DebugConsole.Log("\n %s : not found", pszPath);
        return false;
    }
    const bool ok = read(*pFile);
    g_FileManager.CloseDataFile(pFile);
    return ok;
}

bool LeftButtonDown() {
    return g_Input.m_pMouse && g_Input.m_pMouse->IsButtonDown(0);
}

// The right and bottom edges are outside, so two list rows that share an edge never both contain
// the cursor.
bool MouseIn(const CInterfaceManager& ui, int left, int top, int right, int bottom) {
    return ui.m_ptMouse.x >= left && ui.m_ptMouse.x < right && ui.m_ptMouse.y >= top &&
           ui.m_ptMouse.y < bottom;
}

void DrawLine(const char* pszText, int left, int top, int right, int bottom, uint32_t colour) {
    plat::GfxFont* pFont = g_InterfaceManager.m_pFont.get();
    if (pFont != nullptr && pszText != nullptr && pszText[0] != '\0')
        pFont->DrawText(pszText, {left, top, right, bottom}, kUpgradeTextFlags, colour);
}

} // namespace

// Empties the slots, both tables and the built list. A recipe index of 0 is valid, so unused lines
// hold -1; Render takes a negative entry as a line without a recipe.
void CItemUpgradeWindow::Reset() {
    for (CItemSlot& slot : slots) {
        slot.m_Item.nItemCode = 0;
        slot.m_Item.nSerial = 0;
    }
    for (uint8_t& grade : m_MaterialGrades)
        grade = kNoGrade;
    for (int32_t& value : m_MaterialValues)
        value = 0;
    for (MaterialRow& row : m_Materials)
        row = MaterialRow{};
    for (RecipeRow& row : m_Recipes)
        row = RecipeRow{};
    std::memset(m_RecipeFits, 0, sizeof(m_RecipeFits));
    std::memset(m_RecipeLines, 0, sizeof(m_RecipeLines));
    for (int32_t& k : m_LineRecipe)
        k = -1;
    m_nLineCount = 0;
    m_nFirstLine = 0;
    m_nMaterialMask = 0;
    m_bUpgradeFlag = 0;
}

bool CItemUpgradeWindow::Load() {
    // Clearing first means that a missing table leaves the window empty and that rows with fewer
    // columns start from their defaults.
    Reset();
    return ReadTableMember(kUpgradeTable, [this](CPackFile& file) { return ReadTable(file); });
}

// Reads two sections from one member. Material rows come first, and the first comment line
// switches to recipes for good; later lines starting with '/' are skipped. A comment placed above
// the material rows would therefore make them be read as recipes.
bool CItemUpgradeWindow::ReadTable(CPackFile& file) {
    char szLine[kTableLine + 1];
    int materials = 0, recipes = 0, dropped = 0;
    bool bRecipes = false;
    bool ok = true;
    while (char* pszLine = file.ReadLine(szLine, kTableLine)) {
        if (bRecipes ? pszLine[0] == '/' : TextTableIsComment(pszLine)) {
            bRecipes = true;
            continue;
        }
        char* fields[6] = {};
        const int n = TextTableSplit(pszLine, fields, bRecipes ? 6 : 4);
        // A line without any column ends the reading and makes the result false, but the rows read
        // before it stay.
        if (n == 0) {
            ok = false;
            break;
        }
        if (!bRecipes) {
            if (materials >= kRows) {
                ++dropped;
                continue;
            }
            MaterialRow& row = m_Materials[materials++];
            row.grade = TextTableNumber(fields[0]);
            row.materialCode = n > 1 ? TextTableNumber(fields[1]) : 0;
            row.value = n > 2 ? TextTableNumber(fields[2]) : 0;
            CopyLabel(row.label, n > 3 ? fields[3] : "");
        } else {
            if (recipes >= kRows) {
                ++dropped;
                continue;
            }
            RecipeRow& row = m_Recipes[recipes++];
            row.targetClass = TextTableNumber(fields[0]);
            // Column 0 is the class, so column i goes to grade i - 1. Columns that are absent keep
            // the row's default.
            for (int i = 1; i < n; ++i)
                row.grades[i - 1] = TextTableNumber(fields[i]);
        }
    }
    if (dropped > 0)
        g_DebugConsole.Log("\n %s : %d rows past %d dropped", kUpgradeTable, dropped, kRows);
    if (!ok)
        g_DebugConsole.Log("\n %s : a line without its first column", kUpgradeTable);
    return ok;
}

// A code of 0 marks an empty slot, so it is answered before the search and cannot match a row that
// has no code. If a code appears twice, the first row counts.
int CItemUpgradeWindow::GetMaterialGrade(int nCode) const {
    if (nCode == 0)
        return kNoGrade;
    for (const MaterialRow& row : m_Materials)
        if (row.materialCode == nCode)
            return row.grade;
    return kNoGrade;
}

int CItemUpgradeWindow::GetMaterialValue(int nCode) const {
    if (nCode == 0)
        return 0;
    for (const MaterialRow& row : m_Materials)
        if (row.materialCode == nCode)
            return row.value;
    return 0;
}

int CItemUpgradeWindow::GetGradeValue(int nGrade) const {
    // Rows holding kNoGrade are passed over, so asking for kNoGrade itself finds nothing and
    // returns 0.
    for (const MaterialRow& row : m_Materials)
        if (row.grade != kNoGrade && row.grade == nGrade)
            return row.value;
    return 0;
}

const char* CItemUpgradeWindow::GetMaterialLabel(int nCode) const {
    if (nCode != 0)
        for (const MaterialRow& row : m_Materials)
            if (row.materialCode == nCode)
                return row.label;
    // Callers append the result to a line without a null test, so an unknown code yields a
    // printable "0".
    return "0";
}

const char* CItemUpgradeWindow::GetGradeLabel(int nGrade) const {
    for (const MaterialRow& row : m_Materials)
        if (row.grade != kNoGrade && row.grade == nGrade)
            return row.label;
    return "0";
}

// The cost hangs on the recipe's row number in the table, so reordering the rows changes what they
// are shown to cost. Prepare multiplies it by the target's upgrade level + 1.
int CItemUpgradeWindow::GetRecipeCost(int nRecipe) {
    switch (nRecipe) {
    case 0:
    case 8:
    case 16:
        return 1000;
    case 1:
    case 9:
    case 17:
        return 2000;
    case 2:
    case 10:
    case 18:
        return 4000;
    case 3:
    case 5:
    case 11:
    case 13:
    case 19:
    case 21:
        return 10000;
    case 4:
    case 12:
    case 20:
        return 5000;
    case 6:
    case 14:
        return 50000;
    case 7:
    case 15:
    case 22:
    case 23:
        return 100000;
    default:
        return 0;
    }
}

// Looks up the exact combination of bits from MaterialMaskBit: 0x30 is the codes at offsets 1 and
// 2 together. A combination that is not listed costs 0.
int CItemUpgradeWindow::GetMaskCost(uint8_t byMask) {
    switch (byMask) {
    case 0x30:
    case 0x40:
    case 0x48:
        return 1000;
    case 0x31:
    case 0x44:
    case 0x49:
        return 2000;
    case 0x42:
    case 0x58:
    case 0xC8:
        return 4000;
    case 0x46:
    case 0x59:
    case 0xC9:
        return 5000;
    case 0x41:
    case 0x45:
    case 0x68:
    case 0x78:
        return 10000;
    case 0x43:
    case 0x69:
        return 50000;
    case 0x47:
    case 0x79:
        return 100000;
    default:
        return 0;
    }
}

uint8_t CItemUpgradeWindow::MaterialMaskBit(int nCode) {
    static constexpr uint8_t kBits[8] = {0x40, 0x20, 0x10, 0x08, 0x80, 0x04, 0x02, 0x01};
    // In 64 bits: a code from the data can lie anywhere in the int range.
    const int64_t k = static_cast<int64_t>(nCode) - 0x10009F1B;
    // The bits do not follow the order of the codes: offset 4 has 0x80. As the bits are merged
    // with OR, placing the same material twice leaves the mask unchanged.
    return k >= 0 && k < 8 ? kBits[k] : 0;
}

// Compares the placed materials with the recipe from the first slot on, and the first empty slot
// ends the walk with success. With grades {1, 2, 3}, slots holding 1 then 2 still fit, while 2
// then 1 do not. With no materials placed every recipe passes.
bool CItemUpgradeWindow::RecipeWalk(int k) const {
    const RecipeRow& recipe = m_Recipes[k];
    for (int i = 0; i < kMaterials; ++i) {
        const int code = Material(i).m_Item.nItemCode;
        if (code == 0)
            return true;
        // A sixth material is compared with the next recipe's class; after
        // the last recipe there is none.
        const int want = i < kRecipeGrades ? recipe.grades[i]
                         : k + 1 < kRows   ? m_Recipes[k + 1].targetClass
                                           : kNoGrade;
        if (want == kNoGrade || GetMaterialGrade(code) != want)
            return false;
    }
    return true;
}

// Marks the recipes that fit the target and the materials placed so far, then writes them as
// numbered lines and notes for each line which recipe it belongs to. It must run again when the
// target or the materials change, since Render shows only what was built here.
void CItemUpgradeWindow::Prepare(int nLevel) {
    const int target = Target().m_Item.nItemCode;
    const bool bCategory1 = CItemSlot::IsCategory1Code(target);
    const int c = bCategory1 ? 1 : 0;
    const int level = CItemSlot::GetRequiredLevel(target);
    for (int k = 0; k < kRows; ++k) {
        m_RecipeLines[k][0] = '\0';
        m_LineRecipe[k] = -1;
        const int cls = m_Recipes[k].targetClass;
        bool fits = cls != -1 && cls == c && RecipeWalk(k);
        // Above level 199 the recipes of class 2 are offered in addition to those of the target's
        // own class.
        if (level > 199 && cls == 2)
            fits = RecipeWalk(k);
        m_RecipeFits[k] = fits ? 1 : 0;
    }

    int line = 0; // the first line not used yet
    int number = 0;
    bool bFull = false;
    for (int k = 0; k < kRows && !bFull; ++k) {
        if (m_RecipeFits[k] == 0)
            continue;
        ++number;
        int cur = line;
        if (cur >= kRows)
            break;
        std::snprintf(m_RecipeLines[cur], kLineSize, "%d. ", number);
        int listed = 0;
        RecipeRow& recipe = m_Recipes[k];
        for (int i = 0; i < kRecipeGrades; ++i) {
            // A reference, so the changes below are written into m_Recipes itself. Below level 90
            // grades 1 and 2 become 11 and 12, and from 90 on they are turned back. Later walks
            // and FillRecipe see the changed grades.
            int32_t& grade = recipe.grades[i];
            if (bCategory1 && level < 90) {
                if (recipe.grades[0] != 0)
                    break;
                if (grade == 1 || grade == 2)
                    grade += 10;
            } else if (bCategory1 && level > 89) {
                if (grade == 11 || grade == 12)
                    grade -= 10;
            }
            if (grade == kNoGrade)
                break;
            // A line holds two grades, so the third and the fifth start a new one. Without room
            // for it the list ends here.
            if (i == 2 || i == 4) {
                if (cur + 1 >= kRows) {
                    bFull = true;
                    break;
                }
                ++cur;
                m_RecipeLines[cur][0] = '\0';
            }
            if (i > 0)
                Append(m_RecipeLines[cur], " + ");
            Append(m_RecipeLines[cur], GetGradeLabel(grade));
            ++listed;
        }
        if (listed == 0) {
            // The number is used up; the next fitting recipe writes over the line.
            m_RecipeLines[cur][0] = '\0';
            continue;
        }
        char szCost[32];
        std::snprintf(szCost, sizeof(szCost), " + %d",
                      GetRecipeCost(k) * (Target().m_Item.nUpgradeLevel + 1));
        // After two or four grades the last line is full and the cost gets its own: two grades use
        // two lines, three grades also two, five grades three.
        if (!bFull && (listed == 2 || listed == 4)) {
            if (cur + 1 < kRows) {
                ++cur;
                m_RecipeLines[cur][0] = '\0';
                Append(m_RecipeLines[cur], szCost);
            } else {
                bFull = true;
            }
        } else if (!bFull) {
            Append(m_RecipeLines[cur], szCost);
        }
        // Every line of the recipe points to it, so hovering or clicking works on continuation
        // lines too.
        for (int j = line; j <= cur; ++j)
            m_LineRecipe[j] = k;
        line = cur + 1;
    }
    m_nLineCount = line;
    m_nFirstLine = nLevel >= 200 ? 20 : 0;
}

// Puts inventory items for the recipe into the material slots. It first checks that each grade is
// at hand, and if one is missing it names it in a notice and leaves the slots as they were. Only
// then are the slots cleared and filled, and the list is built again at the end.
void CItemUpgradeWindow::FillRecipe(int nRecipe) {
    if (nRecipe < 0 || nRecipe >= kRows)
        return;
    CInterfaceManager& ui = g_InterfaceManager;
    const RecipeRow& recipe = m_Recipes[nRecipe];

    // a. Every material must be at hand.
    std::string missing;
    for (int i = 0; i < kRecipeGrades && recipe.grades[i] != kNoGrade; ++i) {
        const int grade = recipe.grades[i];
        int code = 0;
        for (const MaterialRow& row : m_Materials)
            if (row.grade != kNoGrade && row.grade == grade) {
                code = row.materialCode;
                break;
            }
        if (code == 0 || ui.CountInventoryItems(code, true) == 0) {
            missing += GetGradeLabel(grade);
            missing += ' ';
        }
    }
    if (!missing.empty()) {
        const std::string text = std::string(ui.GetInterfaceText(2, 6)) + ": " + missing;
        ui.PostNotice(text.c_str(), 0);
        return;
    }

    // b. The first inventory item of each material, each item once.
    const auto clearMaterials = [this] {
        for (int i = 0; i < kRecipeGrades; ++i)
            Material(i).m_Item = {};
    };
    clearMaterials();
    // Grows by one for each material placed, so it stands at 4 after three of them.
    ui.m_nUpgradeNextSlot = 1;
    for (int i = 0; i < kRecipeGrades; ++i) {
        const int grade = recipe.grades[i];
        if (grade == kNoGrade || grade == -1)
            break;
        // The grade is used directly as a row number here, which relies on row n of the material
        // table holding grade n.
        const int code = grade >= 0 && grade < kRows ? m_Materials[grade].materialCode : 0;
        const CItemSlot* pFound = nullptr;
        for (int p = 0; p < 3 && pFound == nullptr && code != 0; ++p) {
            const CInventoryPage& page = ui.m_Inventory[p];
            for (int s = 0; s < CInventoryPage::kSlotCount; ++s) {
                const ItemRecord& r = page.slots[s].m_Item;
                if (page.cells[s].occupied != 1 || r.nItemCode != code)
                    continue;
                // The same item may already lie in an earlier slot. Code and serial together
                // identify it, so a recipe that wants two of one material needs two separate
                // items.
                bool bTaken = false;
                for (int j = 0; j < i; ++j)
                    bTaken = bTaken || (Material(j).m_Item.nItemCode == code &&
                                        Material(j).m_Item.nSerial == r.nSerial);
                if (!bTaken) {
                    pFound = &page.slots[s];
                    break;
                }
            }
        }
        // The check above asks only whether there is at least one of each, so a second item of the
        // same material can still be lacking here. The slots filled so far are then emptied again.
        if (pFound == nullptr) {
            ui.ShowSystemMessage(kMsgMaterialGone);
            clearMaterials();
            ui.m_nUpgradeNextSlot = 0;
            break;
        }
        CItemSlot& slot = Material(i);
        slot.m_Item.nItemCode = pFound->m_Item.nItemCode;
        slot.m_Item.nSerial = pFound->m_Item.nSerial;
        const MenuControl& control = ui.m_pInterfaceMenu[24].m_Controls[2 + i];
        slot.m_nX = static_cast<int32_t>(control.m_fX);
        slot.m_nY = static_cast<int32_t>(control.m_fY);
        ui.m_HeldItem.m_Item.nItemCode = 0;
        ui.m_HeldItem.m_Item.nSerial = 0;
        ui.m_HeldItem.m_Item.nPosition = CItemSlot::kNoSlot;
        ui.m_bItemHeld = 0;
        ++ui.m_nUpgradeNextSlot;
    }

    // c. The list again and the notice.
    Prepare(0);
    ui.PostNotice(ui.m_SysMsgTable[kMsgFilled].szText, 0);
}

// Builds the labels of the placed materials and their cost, and recomputes m_nMaterialMask from
// the slots on the way. Without a target or a first material it returns false with both lines
// empty and the mask as it was.
bool CItemUpgradeWindow::BuildLevelLines(char (&lines)[2][kLineSize]) {
    lines[0][0] = lines[1][0] = '\0';
    if (Target().m_Item.nItemCode == 0 || Material(0).m_Item.nItemCode == 0)
        return false;
    m_nMaterialMask = 0;
    int count = 0;
    for (; count < kMaterials && Material(count).m_Item.nItemCode != 0; ++count) {
        const int code = Material(count).m_Item.nItemCode;
        m_nMaterialMask |= MaterialMaskBit(code);
        char* pszLine = lines[count < 3 ? 0 : 1];
        if (count > 0)
            Append(pszLine, "+");
        Append(pszLine, GetMaterialLabel(code));
    }
    char szCost[32];
    std::snprintf(szCost, sizeof(szCost), "+%d",
                  GetMaskCost(m_nMaterialMask) * (Target().m_Item.nUpgradeLevel + 1));
    // The first line takes three labels. With two materials the cost follows them on that line;
    // with three or more it goes to the second.
    Append(lines[count < 3 ? 0 : 1], szCost);
    return true;
}

// Draws the list and handles hovering and clicks. It returns false when there is no target or no
// line to show, and true once the list has been drawn.
bool CItemUpgradeWindow::Render() {
    CInterfaceManager& ui = g_InterfaceManager;
    const MenuControl& frame = ui.m_pInterfaceMenu[24].m_Controls[0];
    const int x = static_cast<int>(frame.m_fX), y = static_cast<int>(frame.m_fY);
    const bool bDown = LeftButtonDown();
    // A click is the frame the button goes down, so one press fills once.
    const bool bPressed = bDown && m_bButtonWasDown == 0;
    // Stored before the early returns below, so a button already held when the list appears is not
    // taken for a new click.
    m_bButtonWasDown = bDown ? 1 : 0;

    DrawLine(ui.GetInterfaceText(2, 7), x + 14, y + 190, x + 264, y + 204, kUpgradeBlack);
    if (Target().m_Item.nItemCode == 0)
        return false;
    if (m_nLineCount <= 0) {
        DrawLine(ui.m_SysMsgTable[kMsgNoLines].szText, x + 14, y + 347, x + 264, y + 361, kNoLinesColour);
        return false;
    }
    int hovered = -1;
    bool bClicked = false;
    const int first = m_nFirstLine;
    for (int j = first; j < first + kShownLines && j < m_nLineCount && j < kRows; ++j) {
        const int d = 14 * (j - first);
        DrawLine(m_RecipeLines[j], x + 14, y + 218 + d, x + 214, y + 232 + d, kUpgradeBlack);
        if (m_LineRecipe[j] < 0 || !MouseIn(ui, x + 14, y + 218 + d, x + 214, y + 232 + d))
            continue;
        hovered = m_LineRecipe[j];
        if (bPressed) {
            // Filling rebuilds the lines, their recipes and the first line shown, so the loop must
            // not go on with its old values.
            FillRecipe(hovered);
            bClicked = true;
            break;
        }
    }
    if (bClicked || hovered < 0)
        return true;
    // A second pass draws all visible lines of the hovered recipe over the black ones, including
    // those above the line under the cursor.
    for (int j = first; j < first + kShownLines && j < m_nLineCount && j < kRows; ++j) {
        if (m_LineRecipe[j] != hovered)
            continue;
        const int d = 14 * (j - first);
        DrawLine(m_RecipeLines[j], x + 14, y + 218 + d, x + 214, y + 232 + d, kHoverColour);
    }
    return true;
}

void CItemUpgradeWindow::RenderLevels() {
    char lines[2][kLineSize];
    if (!BuildLevelLines(lines))
        return;
    const MenuControl& frame = g_InterfaceManager.m_pInterfaceMenu[24].m_Controls[0];
    const int x = static_cast<int>(frame.m_fX), y = static_cast<int>(frame.m_fY);
    DrawLine(lines[0], x + 14, y + 347, x + 264, y + 361, kLevelsColour);
    DrawLine(lines[1], x + 14, y + 361, x + 264, y + 375, kLevelsColour);
}

// The charm table.

void CharmBlock::ClearSlots() {
    // Setting the item code to 0 is what empties a slot; the other values of the item are left
    // alone.
    for (auto& group : groups)
        for (CItemSlot& slot : group)
            slot.m_Item.nItemCode = 0;
    result.m_Item.nItemCode = 0;
}

bool CharmBlock::LoadTable() {
    return ReadTableMember(kCharmTable, [this](CPackFile& file) { return ReadTable(file); });
}

bool CharmBlock::ReadTable(CPackFile& file) {
    // A shorter table read again leaves no rows of the one before.
    for (CharmRow& row : rows)
        row = CharmRow{};
    char szLine[kTableLine + 1];
    int count = 0, dropped = 0;
    bool ok = true;
    while (char* pszLine = file.ReadLine(szLine, kTableLine)) {
        // The first comment line ends this table, unlike the upgrade table, where rows follow it.
        if (TextTableIsComment(pszLine))
            break;
        char* fields[5] = {};
        const int n = TextTableSplit(pszLine, fields, 5);
        if (n == 0) {
            ok = false;
            break;
        }
        if (count >= kRows) {
            ++dropped;
            continue;
        }
        CharmRow& row = rows[count++];
        row = CharmRow{};
        row.charmCode = TextTableNumber(fields[0]);
        // The first column is the code and up to four values follow. Absent ones keep the defaults
        // the row was just reset to.
        for (int i = 1; i < n; ++i)
            row.values[i - 1] = TextTableNumber(fields[i]);
    }
    if (dropped > 0)
        g_DebugConsole.Log("\n %s : %d rows past %d dropped", kCharmTable, dropped, kRows);
    if (!ok)
        g_DebugConsole.Log("\n %s : a line without a column", kCharmTable);
    return ok;
}

int CharmBlock::FindRow(int nCode) {
    // An unread row is not a product.
    if (nCode == 0)
        return -1;
    for (int i = 0; i < kRows; ++i)
        if (rows[i].charmCode == nCode) {
            // A hit is also remembered in nChosen. A miss leaves nChosen at the earlier choice, so
            // callers have to go by the returned -1.
            nChosen = i;
            return i;
        }
    return -1;
}
