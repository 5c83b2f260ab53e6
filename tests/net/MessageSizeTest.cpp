/*
 * Checks the size table that CClientSession::InitMessageSizes fills and the rows that FindRoute
 * returns. Sizes are compared with the literal map below for each type number from 0 up to
 * kMessageTypeCount, so a missing, wrong or extra size shows up. Routes are tested without the
 * map: the two tests share just the count 159, which both expect. A new received type with a route
 * therefore needs an entry in the map and a higher count in both tests.
 */
#include "net/ClientSession.h"
#include "net/MessageRoutes.h"
#include "net/MessageSizeTable.h"

#include <gtest/gtest.h>
#include <map>

namespace {

// Every received type and its size, header included.
const std::map<int, int> kSizes = {
    {128, 160}, {129, 2100}, {130, 2664}, {131, 32},  {136, 8},   {137, 1176}, {138, 144}, {139, 28},
    {140, 12},  {141, 136},  {257, 20},   {258, 16},  {259, 928}, {260, 164},  {262, 20},  {264, 12},
    {265, 8},   {266, 76},   {267, 72},   {268, 76},  {269, 76},  {270, 88},   {271, 32},  {272, 12},
    {273, 12},  {275, 20},   {276, 52},   {277, 32},  {278, 36},  {281, 20},   {283, 28},  {285, 16},
    {286, 32},  {288, 28},   {289, 24},   {291, 28},  {292, 12},  {294, 32},   {296, 16},  {297, 28},
    {298, 28},  {300, 16},   {301, 8},    {302, 40},  {304, 12},  {305, 16},   {306, 24},  {307, 16},
    {309, 28},  {310, 20},   {311, 20},   {312, 12},  {313, 24},  {315, 16},   {316, 24},  {317, 12},
    {318, 64},  {321, 20},   {323, 12},   {325, 16},  {327, 20},  {329, 12},   {331, 16},  {332, 16},
    {333, 28},  {334, 16},   {335, 32},   {336, 16},  {337, 12},  {338, 24},   {339, 24},  {341, 24},
    {345, 28},  {347, 12},   {349, 16},   {351, 28},  {352, 8},   {353, 16},   {355, 24},  {357, 12},
    {358, 40},  {359, 12},   {363, 20},   {364, 20},  {368, 12},  {370, 36},   {372, 24},  {374, 12},
    {375, 16},  {377, 32},   {378, 12},   {380, 12},  {382, 72},  {383, 24},   {384, 8},   {385, 12},
    {388, 8},   {393, 16},   {395, 20},   {396, 20},  {397, 24},  {398, 16},   {399, 12},  {400, 12},
    {401, 16},  {402, 20},   {403, 16},   {404, 20},  {405, 16},  {406, 16},   {407, 16},  {409, 12},
    {410, 16},  {413, 24},   {415, 12},   {416, 140}, {417, 12},  {418, 12},   {419, 72},  {420, 84},
    {421, 16},  {422, 24},   {423, 20},   {424, 28},  {425, 12},  {426, 20},   {427, 144}, {428, 36},
    {429, 12},  {432, 12},   {433, 784},  {434, 24},  {435, 20},  {436, 72},   {437, 616}, {439, 28},
    {440, 20},  {441, 488},  {442, 2212}, {443, 36},  {444, 392}, {445, 24},   {446, 28},  {447, 28},
    {448, 132}, {449, 1180}, {450, 12},   {452, 28},  {455, 20},  {456, 16},   {457, 16},  {458, 28},
    {459, 24},  {460, 56},   {461, 464},  {462, 16},  {463, 12},  {464, 32},   {479, 136},
};

TEST(MessageSizeTest, EverySizeAndNothingElse) {
    // A map drops a repeated key without a word, so this count catches a type listed twice as well
    // as one left out.
    ASSERT_EQ(kSizes.size(), 159u);
    // The value -1 is neither a size in the map nor the 0 expected elsewhere, so an entry that
    // InitMessageSizes skips fails the comparison.
    for (int32_t& size : g_MessageSizeTable)
        size = -1; // every entry is written
    CClientSession::InitMessageSizes();
    for (int type = 0; type < kMessageTypeCount; ++type) {
        auto it = kSizes.find(type);
        // Type 128 must give 160, while 132, which is not in the map, must give 0.
        EXPECT_EQ(g_MessageSizeTable[type], it != kSizes.end() ? it->second : 0) << type;
    }
}

TEST(MessageSizeTest, EveryTypeHasItsRow) {
    int rows = 0;
    for (int type = 0; type < kMessageTypeCount; ++type) {
        const MessageRoute* route = FindRoute(type);
        if (route == nullptr)
            continue;
        ++rows;
        EXPECT_EQ(route->wType, type);
        // This holds in both directions: a Handler row needs a function, and a row of another kind
        // must have none.
        EXPECT_EQ(route->kind == RouteKind::Handler, route->handler != nullptr) << type;
    }
    EXPECT_EQ(rows, 159);
    EXPECT_EQ(FindRoute(-1), nullptr);
    EXPECT_EQ(FindRoute(512), nullptr);
    // The rows that only take the message out of the ring, and the ones logged as unknown.
    for (int type : {304, 329, 331, 352, 402})
        EXPECT_EQ(FindRoute(type)->kind, RouteKind::None) << type;
    // A type without a handler still needs its size: 384 and 441 are in the map with 8 and 488
    // bytes.
    for (int type : {384, 399, 405, 435, 441, 452})
        EXPECT_EQ(FindRoute(type)->kind, RouteKind::Default) << type;
}

} // namespace
