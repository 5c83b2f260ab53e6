/*
 * Turns a look byte into the horse's body items and the variant of its gear models. Both lookups
 * split the byte themselves and keep no state, so they can be called in any order. For look 39 the
 * colour is 7 and the grade 1, which gives row 2, body items 231 and 232, and gear variant 4.
 */
#include "EngineLibs/OBJ/HorseLook.h"

namespace {

constexpr HorseBodyItems kNoBody = {-1, -1};

// Grade 0 by colour 0..14 (colour 12 has no body).
constexpr HorseBodyItems kGrade0[15] = {
    {28, 39},   {29, 40},   {30, 41},   {97, 98},   {99, 100}, {101, 102}, {157, 158}, {159, 160},
    {161, 162}, {164, 165}, {166, 167}, {168, 169}, {-1, -1},  {243, -1},  {278, -1},
};

// Grades 1..6 by colour row: 0..2, 3..5, 6..8, 9..11, 13, 14.
constexpr HorseBodyItems kGrades[6][6] = {
    {{219, 220}, {221, 222}, {223, 224}, {259, 260}, {289, 290}, {348, 349}},
    {{225, 226}, {227, 228}, {229, 230}, {261, 262}, {294, 295}, {350, 351}},
    {{231, 232}, {233, 234}, {235, 236}, {263, 264}, {291, 292}, {352, 353}},
    {{237, 238}, {239, 240}, {241, 242}, {265, 266}, {296, 297}, {354, 353}},
    {{279, -1}, {280, -1}, {281, -1}, {293, -1}, {355, -1}, {-1, -1}},
    {{282, -1}, {283, -1}, {284, -1}, {298, -1}, {356, -1}, {-1, -1}},
};

// From grade 1 on, three neighbouring colours share a row. Colour 12 and those above 14 have none,
// and the -1 must be tested before indexing.
int GradeRow(int nColour) {
    if (nColour <= 11)
        return nColour / 3;
    if (nColour == 13)
        return 4;
    if (nColour == 14)
        return 5;
    return -1;
}

} // namespace

HorseBodyItems GetHorseBodyItems(uint8_t byLook) {
    const int colour = byLook & 31;
    const int grade = (byLook >> 5) & 7;
    if (grade == 0)
        return colour < 15 ? kGrade0[colour] : kNoBody;
    const int row = GradeRow(colour);
    if (grade > 6 || row < 0)
        return kNoBody;
    // Grade 0 has its own table, so the columns start at grade 1.
    return kGrades[row][grade - 1];
}

int GetHorseGearVariant(uint8_t byLook) {
    const int colour = byLook & 31;
    if (colour >= 6 && colour <= 11)
        return 4;
    if (colour == 13 || colour == 14)
        return 30;
    return 0;
}
