// The notice panel on the recording (null) device: the bubble's layout, the
// fade of the transient channels, the channel-0 queue and the channels that
// go with the message box.
#include "TextTablesFixture.h"

#include "platform/GfxDevice.h"
#include "platform/NullDevice.h"
#include "platform/TextEncoding.h"
#include "ui/InterfaceManager.h"

#include <gtest/gtest.h>

namespace {

using texttest::Cp;

// Checks the notice panel by the sprites and texts that the recording device logs for a frame.
// Tests put texts in with Add or PostOrQueue, run Frame with a chosen number of seconds and read
// the log or the channel itself. The fixture's tests share the panel of g_InterfaceManager, whose
// channels also change the message box and the last server message number, so TearDown resets the
// texts and releases the panel. The last test builds its own panel over an empty archive to see
// Init fail.
class NoticePanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        texttest::ResetInterfaceTexts();
        device = plat::CreateGfxDevice(plat::GfxBackend::Null, {1024, 768});
        ASSERT_NE(device, nullptr);
        sprite = device->CreateSprite();
        font = device->CreateFont({Cp("굴림"), 12, plat::kFontNormal});
        ASSERT_NE(font, nullptr);
        // The archive with the frame picture must stand before Init, which fails without it.
        pack = std::make_unique<texttest::TempArchive>(std::vector<std::pair<std::string, std::string>>{
            {"interface\\Tex\\errormsg.tga", texttest::FramePicture(0xFF402010u)}});
        ASSERT_TRUE(pack->Ok());
        ASSERT_EQ(panel.Init(device.get()), plat::kOk);
        panel.SetScreen(1024, 768, 2);
        panel.SetDrawing(sprite.get(), font.get());
    }
    void TearDown() override {
        texttest::ResetInterfaceTexts();
        // Device, sprite and font are destroyed with the fixture after TearDown, so the global
        // panel releases its hold while they still exist.
        panel.Release();
        pack.reset();
    }

    plat::NullDevice& Null() { return static_cast<plat::NullDevice&>(*device); }

    // One frame: the recorded sprite draws and texts of Draw(seconds).
    void Frame(float seconds) {
        // The log is emptied first so that counts belong to this frame alone. A failed ASSERT here
        // leaves Frame, not the calling test.
        Null().ClearCallLog();
        ASSERT_EQ(device->BeginScene(), plat::kOk);
        panel.Draw(seconds);
        ASSERT_EQ(device->EndScene(), plat::kOk);
    }

    std::unique_ptr<plat::GfxDevice> device;
    std::unique_ptr<plat::GfxSprite> sprite;
    std::unique_ptr<plat::GfxFont> font;
    std::unique_ptr<texttest::TempArchive> pack;
    CNoticePanel& panel = g_InterfaceManager.m_NoticePanel;
};

TEST_F(NoticePanelTest, TheBubbleIsCentredAndOneMiddlePiecePerByte) {
    panel.Add("0123456789", 0);
    const NoticeChannel& c = panel.Channel(0);
    // Ten bytes at 6 pixels make 60: the middle starts at 455.5 + 33 = 488.5 and the right piece
    // at 488.5 + 60 - 1 = 547.5. The 34 pixel left piece therefore overlaps the first middle piece
    // by one pixel.
    EXPECT_FLOAT_EQ(c.fLeftX, 455.5f);
    EXPECT_FLOAT_EQ(c.fMiddleX, 488.5f);
    EXPECT_FLOAT_EQ(c.fRightX, 547.5f);
    Frame(0.0f);
    const auto& draws = Null().SpriteDraws();
    ASSERT_EQ(draws.size(), 12u);
    EXPECT_FLOAT_EQ(draws[0].translation.x, 455.5f);
    EXPECT_FLOAT_EQ(draws[0].translation.y, 102.0f);
    EXPECT_EQ(draws[0].source.right, 34);
    for (int k = 0; k < 10; ++k) {
        EXPECT_FLOAT_EQ(draws[1 + k].translation.x, 488.5f + 6.0f * k);
        EXPECT_EQ(draws[1 + k].source.left, 34);
    }
    EXPECT_FLOAT_EQ(draws[11].translation.x, 547.5f);
    EXPECT_EQ(draws[11].source.left, 46);
    ASSERT_EQ(Null().TextDraws().size(), 1u);
    const auto& text = Null().TextDraws()[0];
    EXPECT_EQ(text.text, "0123456789");
    EXPECT_EQ(text.rect.left, 473);
    EXPECT_EQ(text.rect.right, 564);
    EXPECT_EQ(text.rect.top, 112);
    EXPECT_EQ(text.rect.bottom, 127);
    EXPECT_EQ(text.colour, 0xFFFFFFFFu);

    // Channels 1 to 3 stand lower.
    panel.ClearChannel(0);
    panel.Add(Cp("가나").c_str(), 2);
    Frame(0.0f);
    ASSERT_EQ(Null().TextDraws().size(), 1u);
    EXPECT_EQ(Null().TextDraws()[0].rect.top, 142);
    EXPECT_EQ(Null().TextDraws()[0].rect.bottom, 157);
}

TEST_F(NoticePanelTest, TransientChannelsFadeDuringTheirLastSecond) {
    // The first frame that draws a text does not age it, however long
    // since the frame before (a slow machine): its time on the screen starts.
    const struct {
        // The text has 4 seconds, and the first frame takes nothing. Steps 1 and 2 leave 1 second,
        // still opaque; then 0.5 gives 0.5 * 255 = 127, 0.25 gives 63 and 0.2 leaves 0.05, which
        // is 12.
        float step;
        uint32_t alpha; // of the colour after the step
    } steps[] = {{5.0f, 255}, {1.0f, 255}, {2.0f, 255}, {0.5f, 127}, {0.25f, 63}, {0.2f, 12}};
    for (int channel : {0, 4}) {
        panel.Add("fade", channel);
        for (const auto& s : steps) {
            Frame(s.step);
            ASSERT_FALSE(Null().SpriteDraws().empty());
            EXPECT_EQ(Null().SpriteDraws()[0].colour >> 24, s.alpha) << channel;
            EXPECT_EQ(Null().SpriteDraws()[0].colour & 0xFFFFFFu, 0xFFFFFFu);
        }
        Frame(0.1f); // below 0: drawn at alpha 0, then cleared
        EXPECT_EQ(Null().SpriteDraws()[0].colour >> 24, 0u);
        EXPECT_FALSE(panel.Channel(channel).bActive) << channel;
    }
    // The other channels never fade.
    panel.Add("held", 5);
    Frame(100.0f);
    EXPECT_EQ(Null().SpriteDraws()[0].colour >> 24, 255u);
    EXPECT_TRUE(panel.Channel(5).bActive);
    // -1 also marks a cleared channel, so bActive is what tells a held text from an empty one.
    EXPECT_FLOAT_EQ(panel.Channel(5).fTimeLeft, -1.0f);
}

TEST_F(NoticePanelTest, ChannelElevenShowsOnChannelZeroForTwentySeconds) {
    panel.Add("long", CNoticePanel::kLongNotice);
    Frame(0.0f);
    // The frame before started the time, so 19.9 leaves 0.1 of the twenty seconds and the next 0.2
    // ends it.
    Frame(19.9f);
    EXPECT_TRUE(panel.Channel(0).bActive);
    Frame(0.2f);
    EXPECT_FALSE(panel.Channel(0).bActive);
}

TEST_F(NoticePanelTest, TheQueueWaitsShiftsAndLosesTheEighthText) {
    panel.PostOrQueue("first");
    panel.Add("replaced", 0); // Add on the busy channel replaces at once
    EXPECT_STREQ(panel.Channel(0).szText, "replaced");
    // Channel 0 is busy, so these go to the queue; it has seven places and the eighth text finds
    // none.
    for (int i = 1; i <= 8; ++i)
        panel.PostOrQueue(("wait " + std::to_string(i)).c_str());
    for (int i = 0; i < CNoticePanel::kQueueSize; ++i)
        EXPECT_EQ(panel.QueuedText(i), "wait " + std::to_string(i + 1));

    // Set to a real number so that its reset, when a text runs out, can be seen.
    g_InterfaceManager.m_nLastServerMsg = 77;
    // Each text's time runs from the frame that first draws it.
    Frame(0.0f);
    Frame(4.5f); // channel 0 runs out
    EXPECT_STREQ(panel.Channel(0).szText, "wait 1");
    EXPECT_FLOAT_EQ(panel.Channel(0).fTimeLeft, 4.0f);
    EXPECT_EQ(g_InterfaceManager.m_nLastServerMsg, CInterfaceTextTables::kNoServerMsg);
    EXPECT_STREQ(panel.QueuedText(0), "wait 2");
    EXPECT_STREQ(panel.QueuedText(5), "wait 7");
    EXPECT_STREQ(panel.QueuedText(6), "");
    // Each text needs two frames: the first draws it without ageing it, the second takes 4.5 from
    // its 4 seconds and brings in the next.
    for (int i = 2; i <= 7; ++i) {
        Frame(4.5f);
        EXPECT_EQ(panel.Channel(0).szText, "wait " + std::to_string(i - 1)) << "its first drawn frame";
        Frame(4.5f);
        EXPECT_EQ(panel.Channel(0).szText, "wait " + std::to_string(i));
    }
    Frame(4.5f);
    Frame(4.5f);
    EXPECT_FALSE(panel.Channel(0).bActive) << "the eighth text was lost";
    // A gap in the queue ends the move.
    panel.Add("busy", 0);
    panel.PostOrQueue("a");
    panel.PostOrQueue("b");
    // ShowNextQueued does not wait for the shown text to run out; it replaces "busy" and moves "b"
    // up one place.
    panel.ShowNextQueued();
    EXPECT_STREQ(panel.Channel(0).szText, "a");
    EXPECT_STREQ(panel.QueuedText(0), "b");
    EXPECT_STREQ(panel.QueuedText(1), "");
}

TEST_F(NoticePanelTest, TheMouseChannelStaysOnTheScreen) {
    const struct {
        int mode;
        int width, height;
        int mouseX, mouseY;
        float rightEnd; // right x + 17
        float y;
    } cases[] = {
        {0, 800, 600, 100, 100, 100 + 1 + 33 + 4 * 6 - 1 + 17, 140},
        {0, 800, 600, 790, 100, 800, 140},
        {0, 800, 600, 790, 590, 800, 590},
        {2, 1024, 768, 1000, 760, 1024, 758},
        {6, 1280, 720, 1270, 700, 1280, 710},
    };
    // Four bytes make 24 pixels of middle, so a mouse at 100 ends the bubble at 100 + 1 + 33 + 24
    // - 1 + 17 = 174. At 790 that would pass 800, so the bubble is pushed back to end at the
    // screen's edge. The y is the mouse's plus 40, held to the height minus 10: 590 would give 630
    // and stays at 590.
    for (const auto& c : cases) {
        panel.SetScreen(c.width, c.height, c.mode);
        panel.SetMouse(c.mouseX, c.mouseY);
        panel.Add("near", 4);
        EXPECT_FLOAT_EQ(panel.Channel(4).fLeftX, static_cast<float>(c.mouseX))
            << "placed at the mouse by Add";
        Frame(0.0f);
        const auto& draws = Null().SpriteDraws();
        ASSERT_EQ(draws.size(), 6u);
        EXPECT_FLOAT_EQ(draws.back().translation.x + 17.0f, c.rightEnd) << c.mouseX << "," << c.mode;
        EXPECT_FLOAT_EQ(draws.back().translation.y, c.y) << c.mouseY << "," << c.mode;
    }
}

TEST_F(NoticePanelTest, ClearingTheBoxChannelsHidesTheMessageBox) {
    CInterfaceManager& ui = g_InterfaceManager;
    const struct {
        int channel;
        int hidden[3]; // controls hidden afterwards (all shown before)
    } cases[] = {{1, {1, 0, 0}}, {2, {1, 0, 0}}, {3, {0, 1, 1}}};
    for (const auto& c : cases) {
        ui.SetMessageBoxShown(true);
        // -1 addresses all three controls. With everything shown and action 5 set, whatever
        // differs afterwards was changed by the channel calls.
        ui.SetMessageBoxControlHidden(-1, false);
        ui.m_nMessageBoxAction = 5;
        panel.Add("box", c.channel);
        panel.ClearChannel(c.channel);
        EXPECT_FALSE(ui.IsWindowShown(12)) << c.channel;
        EXPECT_EQ(ui.m_nMessageBoxAction, 255) << c.channel;
        for (int b = 0; b < 3; ++b)
            EXPECT_EQ(ui.IsMessageBoxControlHidden(b), c.hidden[b] == 1) << c.channel << " control " << b;
        const NoticeChannel& ch = panel.Channel(c.channel);
        EXPECT_FALSE(ch.bActive);
        EXPECT_EQ(ch.nLength, 0);
        EXPECT_FLOAT_EQ(ch.fTimeLeft, -1.0f);
        EXPECT_FLOAT_EQ(ch.fRightX, 0.0f);
    }
}

TEST_F(NoticePanelTest, LongTextsAreCutAt255BytesOnACharacterBoundary) {
    // One byte and 150 two-byte characters make 301 bytes. With the leading "a", 255 = 1 + 127 * 2
    // ends on a whole character; without it an odd cut would split one, so 254 stay.
    const std::string text = "a" + [] {
        std::string s;
        for (int i = 0; i < 150; ++i)
            s += Cp("가");
        return s;
    }();
    panel.Add(text.c_str(), 0);
    EXPECT_EQ(panel.Channel(0).nLength, 255);
    panel.Add(text.substr(1).c_str(), 5);
    EXPECT_EQ(panel.Channel(5).nLength, 254) << "255 would split a character";
    panel.PostOrQueue(text.c_str());
    EXPECT_EQ(std::string(panel.QueuedText(0)).size(), 255u);
}

TEST(NoticePanelFrame, AMissingFrameFailsAndTheTextStillDraws) {
    texttest::TempArchive pack({});
    auto device = plat::CreateGfxDevice(plat::GfxBackend::Null, {800, 600});
    CNoticePanel panel;
    // A failed Init is no end for the panel: channels still take texts and Draw leaves out just
    // the sprites.
    EXPECT_EQ(panel.Init(device.get()), plat::kFail);
    EXPECT_EQ(panel.FrameTexture(), nullptr);
    auto sprite = device->CreateSprite();
    auto font = device->CreateFont({Cp("굴림"), 12, plat::kFontNormal});
    panel.SetDrawing(sprite.get(), font.get());
    panel.Add("no frame", 5);
    auto& null = static_cast<plat::NullDevice&>(*device);
    ASSERT_EQ(device->BeginScene(), plat::kOk);
    panel.Draw(0.1f);
    ASSERT_EQ(device->EndScene(), plat::kOk);
    EXPECT_TRUE(null.SpriteDraws().empty());
    EXPECT_EQ(null.TextDraws().size(), 1u);
}

} // namespace
