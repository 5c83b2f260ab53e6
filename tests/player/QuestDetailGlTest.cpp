// The quest detail view drawn headless on the OpenGL device: glyph pixels
// in the title, heading, description, goal and note rectangles and in the
// three counter controls; nothing outside them; a description line past the
// count draws nothing. Skipped when no GL context can be made.
#include "fixtures/HeadlessWindow.h"

#include "platform/GfxDevice.h"
#include "platform/GfxFont.h"
#include "platform/TextEncoding.h"
#include "platform/Window.h"
#include "player/QuestRecord.h"
#include "ui/InterfaceManager.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace questdetailgl {

constexpr int kW = 800, kH = 600;
constexpr uint32_t kBackground = 0xFF808080u; // grey: white and black text both show
constexpr int X = 100, Y = 60;                // control 2 of window 19

struct Rect {
    int left, top, right, bottom;
};

// SetUp can skip at two points, and GoogleTest still runs TearDown after a skip, so device doubles
// as the sign that m_Saved was filled. Window 19 is shared global state, which is why its controls
// are put back.
class QuestDetailGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("VERHOLT_GFX", "gl", 1);
        if (!fixtures::OpenHeadlessWindow("quest detail test", kW, kH))
            GTEST_SKIP() << "no window for an OpenGL context";
        device = plat::CreateGfxDevice(plat::GfxBackend::Gl, {kW, kH});
        if (device == nullptr)
            GTEST_SKIP() << "no OpenGL context";
        // The test overwrites controls 2, 24, 25 and 26. They are copied once the device exists:
        // m_Saved[0] holds control 2, m_Saved[1] to m_Saved[3] hold 24 to 26.
        CInterfaceMenu& window = *g_InterfaceManager.Menu(19);
        m_Saved[0] = window.m_Controls[2];
        for (int i = 0; i < 3; ++i)
            m_Saved[1 + i] = window.m_Controls[24 + i];
    }
    void TearDown() override {
        // Without a device m_Saved was not filled, and writing it back would overwrite the
        // window's real controls.
        if (device != nullptr) {
            CInterfaceMenu& window = *g_InterfaceManager.Menu(19);
            window.m_Controls[2] = m_Saved[0];
            for (int i = 0; i < 3; ++i)
                window.m_Controls[24 + i] = m_Saved[1 + i];
        }
        // The global interface manager outlives the test while its font came from this device, so
        // the font goes first, then the device, then the video layer.
        g_InterfaceManager.m_pFont.reset();
        device.reset();
        plat::QuitVideo();
    }

    std::unique_ptr<plat::GfxDevice> device;
    MenuControl m_Saved[4];
};

TEST_F(QuestDetailGlTest, TheDetailViewDrawsInItsRectangles) {
    CInterfaceManager& ui = g_InterfaceManager;
    ui.m_pFont = device->CreateFont({plat::Cp949FromUtf8("굴림"), 12, plat::kFontNormal});
    ASSERT_NE(ui.m_pFont, nullptr);
    CInterfaceMenu& window = *ui.Menu(19);
    // 100.7 and 60.7 have to land on 100 and 60. Rounding would give 101 and 61 and shift the text
    // against the rectangles below, which are built from X and Y.
    window.m_Controls[2].m_fX = static_cast<float>(X) + 0.7f; // positions are cut to integers
    window.m_Controls[2].m_fY = static_cast<float>(Y) + 0.7f;
    // These are written into the controls as screen coordinates, so the test picks them itself:
    // 60, 40 and 60 pixels wide and 16 high, clear of the note rows.
    const Rect counters[3] = {{X + 20, Y + 230, X + 80, Y + 246},
                              {X + 100, Y + 230, X + 140, Y + 246},
                              {X + 160, Y + 230, X + 220, Y + 246}};
    for (int i = 0; i < 3; ++i) {
        int32_t* r = window.m_Controls[24 + i].m_rcScreen;
        r[0] = counters[i].left;
        r[1] = counters[i].top;
        r[2] = counters[i].right;
        r[3] = counters[i].bottom;
    }

    auto record = std::make_unique<QuestRecord>();
    std::strcpy(record->m_szTitle, plat::Cp949FromUtf8("마을 입구의 늑대").c_str());
    std::strcpy(record->m_szHeading, "Heading");
    for (int i = 0; i < 7; ++i)
        record->m_Texts.first[i].Set(("Line " + std::to_string(i)).c_str());
    record->m_byDescCount = 7;
    record->m_byDescScroll = 3; // lines 3..6: the fifth row stays empty
    record->m_Texts.second[0].Set("Goal");
    record->m_byGoalCount = 1;
    record->m_Texts.third[0].Set("Note A");
    record->m_Texts.third[1].Set("Note B");
    record->m_Texts.third[2].Set("Note C"); // only two notes are shown
    record->m_byNoteCount = 3;
    record->m_byRequiredCount = 5;
    // The upper 16 bits hold 2 here and 7 in nSecond, whose lower half is 1234. The test asks only
    // that the counters are inked, not which digits they show.
    record->m_State.nProgress = 2 << 16;
    record->m_State.nSecond = 7 << 16 | 1234;

    // With one uniform colour underneath, a pixel that differs after the scene was drawn by
    // DrawDetail.
    ASSERT_EQ(device->Clear(plat::kClearTarget, kBackground, 1.0f, 0), plat::kOk);
    ASSERT_EQ(device->BeginScene(), plat::kOk);
    record->DrawDetail();
    ASSERT_EQ(device->EndScene(), plat::kOk);
    std::vector<uint32_t> px;
    ASSERT_EQ(device->ReadBackBuffer(px), plat::kOk);
    ASSERT_EQ(px.size(), static_cast<size_t>(kW * kH));
    // The mask drops the top byte, so a different alpha value in the read-back does not count as
    // ink.
    const auto inked = [&](int x, int y) {
        return (px[static_cast<size_t>(y * kW + x)] & 0xFFFFFFu) != 0x808080u;
    };
    const auto count = [&](const Rect& r) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += inked(x, y) ? 1 : 0;
        return n;
    };
    // Looks at the low colour byte alone. The background's 0x80 and black both lie below 0xC0, as
    // do blended edges between them, so black text adds nothing to this count.
    const auto white = [&](const Rect& r) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += (px[static_cast<size_t>(y * kW + x)] & 0xFF) > 0xC0 ? 1 : 0;
        return n;
    };

    const Rect title = {X + 25, Y + 54, X + 277, Y + 66};
    const Rect heading = {X + 68, Y + 75, X + 277, Y + 88};
    std::vector<Rect> drawn = {title, heading};
    // Rows step by 12 but are 13 high: Y+96 to Y+109, Y+108 to Y+121 and so on, so neighbours
    // share one pixel row.
    for (int j = 0; j < 4; ++j)
        drawn.push_back({X + 68, Y + 96 + 12 * j, X + 277, Y + 109 + 12 * j});
    drawn.push_back({X + 68, Y + 166, X + 277, Y + 181});
    for (int j = 0; j < 2; ++j)
        drawn.push_back({X + 69, Y + 198 + 14 * j, X + 277, Y + 213 + 14 * j});
    for (const Rect& r : counters)
        drawn.push_back(r);
    // More than 8 pixels are required, so a few that spill over from a neighbouring row do not
    // pass for text.
    for (size_t i = 0; i < drawn.size(); ++i)
        EXPECT_GT(count(drawn[i]), 8) << "rectangle " << i;
    EXPECT_GT(white(title), 20) << "the title is white";
    EXPECT_EQ(white(heading), 0) << "the heading is black";
    // A fifth row would span Y+144 to Y+157. The check starts at Y+146 to stay clear of the fourth
    // row, which ends before Y+145.
    EXPECT_EQ(count({X + 68, Y + 146, X + 277, Y + 157}), 0) << "no seventh line: the fifth row is empty";
    EXPECT_EQ(count({X + 68, Y + 182, X + 277, Y + 195}), 0) << "no second goal";

    // Nothing outside the drawn rectangles (the rows overlap by a pixel).
    int outside = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            if (!inked(x, y))
                continue;
            bool in = false;
            // Lying in one rectangle is enough, which settles the shared pixel rows. Right and
            // bottom are exclusive, as in count.
            for (const Rect& r : drawn)
                in = in || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
            outside += in ? 0 : 1;
        }
    EXPECT_EQ(outside, 0);
}

} // namespace questdetailgl
