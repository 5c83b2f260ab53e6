// The picture behind the three slots of the character-select window, drawn
// with the select characters from the second frame on.
#include "UiFixture.h"

#include "app/ClientApp.h"
#include "fixtures/ObservedCalls.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Checks when and where RenderSelectCharacters draws the picture behind the character slots, by
// reading the calls a null device records. SetUp gives the select window three slot rectangles and
// a small back texture, and opens the device scene that TearDown closes. The test then renders
// frame by frame at two screen sizes, and afterwards with the window hidden and with a preview
// showing.
class SelectSlotPassTest : public uitest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        m_nSavedMode = g_App.m_nGameMode;
        g_App.m_nGameMode = CClientApp::kModeCharacterSelect;
        g_Pc.m_nPreviewKind = -1;
        g_Pc.m_bSelectDrawnOnce = 0;
        CInterfaceManager& ui = g_InterfaceManager;
        ui.m_pBackTexture = device->CreateTexture(4, 4, plat::GfxFormat::A8R8G8B8);
        CInterfaceMenu& window = ui.m_pInterfaceMenu[2];
        window.m_bShown = 1;
        for (int i = 0; i < 3; ++i) {
            int32_t* rc = window.m_Controls[i].m_rcScreen;
            // The slots start at x = 100, 300 and 500 and are 104 wide and 54 high. The wanted
            // draws follow from these numbers.
            rc[0] = 100 + 200 * i;
            rc[1] = 400;
            rc[2] = rc[0] + 104;
            rc[3] = 454;
        }
        device->BeginScene();
    }
    void TearDown() override {
        device->EndScene();
        g_InterfaceManager.m_pBackTexture.reset();
        g_Pc.m_bSelectDrawnOnce = 0;
        g_App.m_nGameMode = m_nSavedMode;
        UiFixture::TearDown();
    }
    // The cast is unchecked: it relies on the base fixture's device being a NullDevice.
    plat::NullDevice& Null() { return static_cast<plat::NullDevice&>(*device); }

    int m_nSavedMode = 0;
};

TEST_F(SelectSlotPassTest, FromTheSecondFrameOnAtEachSlot) {
    struct Case {
        int screen;
        float scale;
    };
    for (const Case c : {Case{0, 1.0f}, Case{2, 1.28f}}) {
        g_App.m_nResolutionIndex = c.screen;
        // Cleared for each case, so that each screen size has a first frame of its own on which
        // nothing is drawn.
        g_Pc.m_bSelectDrawnOnce = 0;
        Null().ClearCallLog();
        g_Pc.RenderSelectCharacters();
        EXPECT_TRUE(Null().SpriteDraws().empty()) << "not on the first frame";
        g_Pc.RenderSelectCharacters();
        const auto& draws = Null().SpriteDraws();
        ASSERT_EQ(draws.size(), 3u) << c.screen;
        for (int i = 0; i < 3; ++i) {
            const plat::GfxSpriteDraw& d = draws[i];
            EXPECT_EQ(d.texture, g_InterfaceManager.m_pBackTexture.get());
            // One texel is stretched over the slot, 2 pixels in from its corner: 100 + 2 = 102
            // across and 400 + 2 = 402 down. At scale 1 it covers 100 x 50, which leaves 2 pixels
            // on each side of 104 x 54; at 1.28 it grows to 128 x 64 from the same corner.
            EXPECT_EQ(d.source.left, 1);
            EXPECT_EQ(d.source.top, 1);
            EXPECT_EQ(d.source.right, 2);
            EXPECT_EQ(d.source.bottom, 2);
            EXPECT_FLOAT_EQ(d.translation.x, 102.0f + 200.0f * i);
            EXPECT_FLOAT_EQ(d.translation.y, 402.0f);
            EXPECT_FLOAT_EQ(d.scaling.x, 100.0f * c.scale) << c.screen;
            EXPECT_FLOAT_EQ(d.scaling.y, 50.0f * c.scale) << c.screen;
        }
        const auto& log = Null().CallLog();
        EXPECT_NE(std::find(log.begin(), log.end(), "SetVertexShader 274"), log.end());
    }

    // Not while the window is hidden, nor while the preview shows.
    Null().ClearCallLog();
    g_InterfaceManager.m_pInterfaceMenu[2].m_bShown = 0;
    g_Pc.RenderSelectCharacters();
    EXPECT_TRUE(Null().SpriteDraws().empty());
    g_InterfaceManager.m_pInterfaceMenu[2].m_bShown = 1;
    g_Pc.m_nPreviewKind = 2;
    Null().ClearCallLog();
    g_Pc.RenderSelectCharacters();
    // Stricter than the hidden window above: with a preview kind set, the pass makes no device
    // call, not just no sprite draw.
    EXPECT_TRUE(Null().CallLog().empty());
    g_Pc.m_nPreviewKind = -1;
}

} // namespace
