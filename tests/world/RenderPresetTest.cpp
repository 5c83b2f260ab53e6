// The render-state presets on the null device: the recorded calls of every
// preset against its row.
#include "app/D3DApplication.h"
#include "platform/NullDevice.h"
#include "world/Map.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Rows in short form: rS=V a render state, sT.S=V a stage state, xT no
// texture on stage T; B and L the base state and the light step.
const char* const kBase = "r28=0 r137=1 r19=5 r20=6 r15=1 r27=1 s0.1=4 s0.2=2 s0.3=0 s0.4=4 s0.5=2 s0.6=0 "
                          "s0.18=2 s0.16=2 s0.17=2 r22=1 r7=1 r23=4 r14=1";
// A row that opens with L writes these three states and then its own; whatever else the previous
// preset set stays in force. A B row first rewrites the long base list.
const char* const kLight = "r19=5 r20=6 r137=1";

// The index is the preset number, so the rows must stay in this order. Repeated states are
// deliberate: the test compares ordered call lists, and row 0, for instance, sends r25=6 twice and
// ends with a second r137=0. Dropping a repeat from a row makes the comparison fail, even though
// the final device state would be the same.
const char* const kRows[43] = {
    /* 0 */ "B s0.13=3 s0.14=3 s0.25=3 r15=1 r24=0 r25=6 r137=0 r40=1 r23=4 r25=6 r15=1 r27=1 r19=5 r20=6 "
            "r7=1 "
            "s0.24=0 s0.1=4 s0.2=2 s0.3=0 s0.4=4 s0.5=2 s0.6=0 s0.18=2 s0.16=2 s0.17=2 r28=0 r137=0",
    /* 1 */ "L s0.13=1 s0.14=1 s0.25=1",
    /* 2 */ "B r28=1 r137=0 r24=111 r25=7 r25=6",
    /* 3 */ "L",
    /* 4 */ "B r137=0 r24=0 r25=6",
    /* 5 */ "L",
    /* 6 */ "B r28=1 r137=1",
    /* 7 */ "L",
    /* 8 */ "B r137=0 r24=80 r25=7",
    /* 9 */ "L r137=1",
    /* 10 */ "B",
    /* 11 */ "B r28=1 s0.1=12 r20=7",
    /* 12 */ "L r137=0 r15=0 r27=1 r20=6 s0.1=12",
    /* 13 */ "B r15=1 r24=0 r25=6",
    /* 14 */ "L r137=0 r28=0",
    /* 15 */
    "B s1.18=0 s1.16=0 s1.17=0 s1.13=3 s1.14=3 s1.25=3 s1.11=131072 s1.24=260 r20=7 s1.1=2 s1.2=2 "
    "s1.4=4 s1.5=2",
    /* 16 */
    "L x1 s0.4=4 s0.5=2 s0.1=4 s0.2=2 s1.1=1 s1.2=2 s1.4=1 s1.5=2 s1.11=0 s1.24=0 s1.13=1 s1.14=1 s1.25=1",
    /* 17 */
    "B s0.18=2 s0.16=2 s0.17=2 s0.24=0 s0.1=4 s0.2=2 s0.3=0 s0.4=4 s0.5=2 s0.6=0 s1.1=2 s1.2=2 s1.4=2 "
    "s1.5=2 s1.13=3 s1.14=3 s1.25=3 s1.16=2 s1.17=2 s1.11=131072 s1.24=260 r8=3 r22=3 r137=1 r7=2 r23=4 "
    "r161=1 r40=1 r26=1 r35=3 r140=3",
    /* 18 */ "B r137=0 r20=7",
    /* 19 */ "L",
    /* 20 */ "B r15=1 r24=8 r25=7 r19=2 r20=4 s0.3=1",
    /* 21 */ "L r15=0 r27=0 r25=8",
    /* 22 */ "B r25=6 r24=0 r27=1 s0.3=1 s0.6=1",
    /* 23 */
    "B s0.1=4 s0.2=2 s0.3=1 s0.4=4 s0.5=2 s0.6=1 r15=1 r25=6 r24=0 r27=1 r19=2 r20=2 r137=0 r14=0 r22=1 "
    "r7=1 r23=4",
    /* 24 */ "B r7=1 r14=0 r23=4 r19=5 r20=7",
    /* 25 */ "B s0.18=2 s0.16=2 s0.17=2 r22=1 r14=0 r23=4 r27=1 r19=5 r20=7",
    /* 26 */ "B r7=1 r22=3 r14=2 r19=5 r20=6 r15=1 r25=6 r24=0",
    /* 27 */ "B r15=0",
    /* 28 */ "L s0.18=2 s0.16=2 s0.17=2 r15=1",
    /* 29 */ "B r22=2",
    /* 30 */ "B r22=2 r20=6",
    /* 31 */ "B r22=1",
    /* 32 */ "B r60=2526451350 s0.4=2 s0.2=3 s0.1=2 r27=0",
    /* 33 */ "B",
    /* 34 */ "B r20=7",
    /* 35 */ "B r153=1",
    /* 36 */ "B r27=0 s0.24=0",
    /* 37 */ "B r19=2 r20=4 s0.3=1 s0.24=2",
    /* 38 */ "L r27=0 s0.24=0",
    /* 39 */ "B r15=1 r27=1 r25=6",
    /* 40 */ "B r20=6 s1.4=4",
    /* 41 */ "B r19=1 r20=3 s1.1=2 s1.2=2 s1.4=2 s1.5=2 s1.13=3 s1.14=3 s1.25=3 s1.11=131072 s1.24=260",
    /* 42 */ "B s1.18=2 s1.16=2 s1.17=2",
};

// Turns a short row into the text lines that the null device logs, in the order of the words.
// "r28=0" becomes "SetRenderState 28 0", "s0.13=3" becomes "SetTextureStageState 0 13 3" and "x1"
// becomes "SetTexture 1 null".
std::vector<std::string> Expand(const std::string& row) {
    std::vector<std::string> out;
    std::istringstream in(row);
    std::string word;
    while (in >> word) {
        if (word == "B" || word == "L") {
            // The recursion is one level deep, because neither kBase nor kLight contains a B or an
            // L.
            for (std::string& s : Expand(word == "B" ? kBase : kLight))
                out.push_back(s);
        } else if (word[0] == 'r') {
            // For "r137=1" the equals sign is at 4, so the three characters from 1 give the state
            // 137 and the rest gives 1.
            const size_t eq = word.find('=');
            out.push_back("SetRenderState " + word.substr(1, eq - 1) + " " + word.substr(eq + 1));
        } else if (word[0] == 's') {
            // For "s0.13=3" the dot is at 2 and the equals sign at 5: stage 0, state 13, value 3.
            const size_t dot = word.find('.'), eq = word.find('=');
            out.push_back("SetTextureStageState " + word.substr(1, dot - 1) + " " +
                          word.substr(dot + 1, eq - dot - 1) + " " + word.substr(eq + 1));
        } else if (word[0] == 'x') {
            out.push_back("SetTexture " + word.substr(1) + " null");
        }
    }
    return out;
}

// Each test gets a fresh null device, published through g_pDevice, which is where the presets find
// it. No state carries over from one test to the next, but within a test it builds up from preset
// to preset.
class RenderPresetTest : public ::testing::Test {
protected:
    void SetUp() override {
        device = std::make_unique<plat::NullDevice>(plat::GfxCreateParams{64, 64});
        g_pDevice = device.get();
    }
    // The global is cleared while the device still exists, since the fixture's member is destroyed
    // after TearDown.
    void TearDown() override { g_pDevice = nullptr; }
    // Clearing the log first leaves just the calls of this one preset in the result. The device's
    // states are not reset, so calling Run repeatedly still stacks presets on each other.
    std::vector<std::string> Run(int preset) {
        device->ClearCallLog();
        g_Map.SetRenderPreset(preset);
        return device->CallLog();
    }
    std::unique_ptr<plat::NullDevice> device;
};

TEST_F(RenderPresetTest, EveryPresetSendsItsRowInOrder) {
    // The bound 42 is the last index of kRows; a new preset needs both a row and a higher bound
    // here.
    for (int n = 0; n <= 42; ++n)
        EXPECT_EQ(Run(n), Expand(kRows[n])) << "preset " << n;
}

// Just the low byte of the number counts: 256 + 17 = 273 acts as preset 17, and 43 to 255 send no
// call.
TEST_F(RenderPresetTest, NumbersAreTakenModulo256AndOthersDoNothing) {
    for (int n = 43; n < 256; ++n)
        EXPECT_TRUE(Run(n).empty()) << n;
    // The low byte of -1 is 255, which lies in the silent range.
    EXPECT_TRUE(Run(-1).empty());
    for (int k : {0, 3, 17, 42})
        EXPECT_EQ(Run(256 + k), Expand(kRows[k])) << k;
}

TEST_F(RenderPresetTest, PresetsTenAndThirtyThreeLeaveTheBaseState) {
    // Preset 23 first changes much of what the base state sets.
    for (int n : {10, 33}) {
        // Row 23 ends with r19=2, r20=2, r137=0 and r14=0, and sets s0.3=1. Each of these differs
        // from the base state, so the checks below can pass only if the next preset writes them
        // back.
        g_Map.SetRenderPreset(23);
        g_Map.SetRenderPreset(n);
        EXPECT_EQ(device->GetRenderState(plat::rs::kSrcBlend), plat::kBlendSrcAlpha);
        EXPECT_EQ(device->GetRenderState(plat::rs::kDestBlend), plat::kBlendInvSrcAlpha);
        EXPECT_EQ(device->GetRenderState(plat::rs::kZWriteEnable), 1u);
        EXPECT_EQ(device->GetRenderState(plat::rs::kLighting), 1u);
        EXPECT_EQ(device->GetTextureStageState(0, plat::tss::kColorArg2), plat::kTaDiffuse);
    }
}

// Row 3 is a bare L, so it touches neither r28 nor r24. Row 2 had also set r137=0, which is why
// lighting reads 1 afterwards: that value comes from the L step.
TEST_F(RenderPresetTest, PresetThreeKeepsWhatThePreviousPresetLeft) {
    g_Map.SetRenderPreset(2); // fog on, alpha reference 111
    g_Map.SetRenderPreset(3);
    EXPECT_EQ(device->GetRenderState(plat::rs::kFogEnable), 1u);
    EXPECT_EQ(device->GetRenderState(plat::rs::kAlphaRef), 111u);
    EXPECT_EQ(device->GetRenderState(plat::rs::kLighting), 1u);
}

TEST_F(RenderPresetTest, NothingHappensWithoutADevice) {
    device->ClearCallLog();
    g_pDevice = nullptr;
    for (int n : {0, 3, 17, 23, 42})
        g_Map.SetRenderPreset(n);
    // Asking for a preset without a device must not make or fetch one.
    EXPECT_EQ(g_pDevice, nullptr);
    EXPECT_TRUE(device->CallLog().empty()) << "no call reaches a device that is not the current one";
    // Back on the device, a preset sends its whole row again.
    g_pDevice = device.get();
    // Preset 17 was already asked for while no device was set. Its full row here shows that the
    // earlier request is not remembered as done.
    EXPECT_EQ(Run(17), Expand(kRows[17]));
}

} // namespace
