#pragma once

#include "ui/windows/ItemSlot.h"

#include <cstdint>

class CPackFile;

// The upgrade window (windows 24, 54, 55 and 56): the item to upgrade, up to
// six materials, and the recipes of "interface\item\upgrade.dat" that fit
// them. slots[0] is the target, slots[1..6] the materials in order.
struct CItemUpgradeWindow {
    static constexpr int kRows = 32;
    static constexpr int kMaterials = 6;
    static constexpr int kRecipeGrades = 5;
    static constexpr int kLineSize = 256;
    static constexpr int kLabelSize = 64;
    static constexpr int kNoGrade = 255;
    static constexpr int kShownLines = 8;

    struct MaterialRow {
        int32_t grade = kNoGrade; // 255: empty row
        int32_t materialCode = 0;
        int32_t value = 0;
        char label[kLabelSize] = {};
    };
    struct RecipeRow {
        int32_t targetClass = -1; // -1: empty row
        int32_t grades[kRecipeGrades] = {kNoGrade, kNoGrade, kNoGrade, kNoGrade, kNoGrade};
    };

    CItemSlot slots[1 + kMaterials] = {};
    MaterialRow m_Materials[kRows];
    RecipeRow m_Recipes[kRows];
    uint8_t m_RecipeFits[kRows] = {};
    char m_RecipeLines[kRows][kLineSize] = {};
    int32_t m_nLineCount = 0;
    int32_t m_nFirstLine = 0;
    int32_t m_LineRecipe[kRows] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                   -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    uint8_t m_MaterialGrades[kMaterials] = {kNoGrade, kNoGrade, kNoGrade, kNoGrade, kNoGrade, kNoGrade};
    int32_t m_MaterialValues[kMaterials] = {};
    uint8_t m_nMaterialMask = 0;
    uint8_t m_bUpgradeFlag = 0;
    uint8_t m_bButtonWasDown = 0; // the left button was down in the previous frame

    CItemSlot& Target() { return slots[0]; }
    const CItemSlot& Target() const { return slots[0]; }
    CItemSlot& Material(int i) { return slots[1 + i]; }
    const CItemSlot& Material(int i) const { return slots[1 + i]; }

    // Resets the window and reads "interface\item\upgrade.dat"; false when
    // the file is missing or a line has no first column.
    bool Load();
    // Resets the window (slots, tables, lists).
    void Reset();
    // Reads the two sections of an upgrade table into the reset window.
    bool ReadTable(CPackFile& file);

    int GetMaterialGrade(int nCode) const;
    int GetMaterialValue(int nCode) const;
    int GetGradeValue(int nGrade) const;
    const char* GetMaterialLabel(int nCode) const;
    const char* GetGradeLabel(int nGrade) const;
    static int GetRecipeCost(int nRecipe);
    static int GetMaskCost(uint8_t byMask);
    // The mask bit of a material code, 0 for codes without one.
    static uint8_t MaterialMaskBit(int nCode);

    // Rebuilds which recipes fit the slots and the lines of the list.
    void Prepare(int nLevel);
    // Fills material slots 0..4 from the inventory with recipe k's
    // materials, as a click on one of its lines does.
    void FillRecipe(int nRecipe);
    // The two lines of chosen materials and cost; false when nothing is shown.
    bool BuildLevelLines(char (&lines)[2][kLineSize]);

    // The recipe list with its hover and click, and the chosen materials
    // with their cost (while window 24 is shown).
    // False when it stopped before the recipe list (no target, no lines).
    bool Render();
    void RenderLevels();

private:
    bool RecipeWalk(int k) const;
};

// The charm table's rows: the product code and four further numbers.
struct CharmRow {
    int32_t charmCode = 0;
    int32_t values[4] = {};
};
static_assert(sizeof(CharmRow) == 20);
