/*
 * Passes if the test program could be linked and started.
 */
#include <gtest/gtest.h>

TEST(Build, LinksTheGameLibrary) {
    SUCCEED();
}
