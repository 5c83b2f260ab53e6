// The login, server-select and character-select scene.
#include "EngineLibs/OBJ/ObjManager.h"
#include "app/ClientApp.h"
#include "app/DebugConsole.h"
#include "app/ErrorLog.h"
#include "app/FrameTime.h"
#include "net/ClientSession.h"
#include "net/MessageTypes.h"
#include "net/SessionMessages.h"
#include "platform/GfxDevice.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/GuildManager.h"
#include "world/Camera.h"
#include "world/Map.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t kPathChosen = 1;    // a character was chosen: the start fade
constexpr uint8_t kPathStartup = 202; // left by the start-up loading

// Sets the device state the whole scene draws with. The caller runs it on every draw, before the
// first sprite batch, so the scene does not rely on what an earlier pass left behind.
void SetSceneStates(plat::GfxDevice& device, const plat::GfxLight& light) {
    using namespace plat;
    device.SetLight(0, light);
    device.LightEnable(0, true);
    device.SetRenderState(rs::kZFunc, kCmpLessEqual);
    device.SetRenderState(rs::kCullMode, kCullNone);
    // With reference 0 and "not equal", the alpha test drops fully transparent pixels; anything
    // with some alpha goes on to the blend below.
    device.SetRenderState(rs::kAlphaTestEnable, 1);
    device.SetRenderState(rs::kAlphaRef, 0);
    device.SetRenderState(rs::kAlphaFunc, kCmpNotEqual);
    device.SetRenderState(rs::kAlphaBlendEnable, 1);
    device.SetRenderState(rs::kSrcBlend, kBlendSrcAlpha);
    device.SetRenderState(rs::kDestBlend, kBlendInvSrcAlpha);
    device.SetRenderState(rs::kZEnable, kZTrue);
    device.SetTextureStageState(0, tss::kMipFilter, kFilterLinear);
    device.SetTextureStageState(0, tss::kMagFilter, kFilterLinear);
    device.SetTextureStageState(0, tss::kMinFilter, kFilterLinear);
    device.SetTextureStageState(0, tss::kColorArg1, kTaTexture);
    device.SetTextureStageState(0, tss::kColorArg2, kTaDiffuse);
    device.SetTextureStageState(0, tss::kColorOp, kTopModulate);
    device.SetTextureStageState(0, tss::kAlphaArg1, kTaTexture);
    device.SetTextureStageState(0, tss::kAlphaArg2, kTaDiffuse);
    device.SetTextureStageState(0, tss::kAlphaOp, kTopModulate);
    device.SetTextureStageState(0, tss::kTextureTransformFlags, kTtfDisable);
    device.SetTextureStageState(1, tss::kAlphaOp, kTopDisable);
    device.SetTextureStageState(1, tss::kTexCoordIndex, 0);
    device.SetTextureStageState(1, tss::kTextureTransformFlags, kTtfDisable);
}

// The background picture over the layout area, scaled and placed by the
// application's layout metrics.
void DrawBackground(plat::GfxSprite& sprite) {
    const CClientApp& app = g_App;
    // Metrics 4 and 5 give the part of the picture that is used, 0 and 1 its scale, and 2 and 3
    // its place on the screen.
    const plat::GfxRect source{0, 0, static_cast<int32_t>(app.GetLayoutMetric(4)),
                               static_cast<int32_t>(app.GetLayoutMetric(5))};
    const plat::GfxVec2 scale{app.GetLayoutMetric(0), app.GetLayoutMetric(1)};
    const plat::GfxVec2 move{app.GetLayoutMetric(2), app.GetLayoutMetric(3)};
    plat::GfxTexture* pTexture = g_ObjManager.GetTitleTexture(CObjManager::kTitleBackground);
    if (pTexture != nullptr)
        sprite.Draw(pTexture, &source, &scale, nullptr, 0.0f, &move, 0xFFFFFFFFu);
}

void DrawHighlight(plat::GfxSprite& sprite) {
    const CInterfaceManager& ui = g_InterfaceManager;
    if (ui.m_bSelectHighlight == 0 || ui.m_pHighlightTexture == nullptr)
        return;
    // A single texel is stretched into a plain bar. Its size on screen equals the scale, so a
    // highlight 100 wide is drawn 102 wide.
    const plat::GfxRect pixel{1, 1, 2, 2};
    const plat::GfxVec2 scale{static_cast<float>(ui.m_nHighlightWidth + 2),
                              static_cast<float>(ui.m_nHighlightHeight + 2)};
    // The second position is the first one times 1.28: 316 becomes 404.48 and 471 becomes 602.88.
    const bool bSmall = g_App.m_nResolutionIndex == 0 || g_App.m_nResolutionIndex == 1;
    const plat::GfxVec2 move = bSmall ? plat::GfxVec2{316.0f, 471.0f} : plat::GfxVec2{404.48f, 602.88f};
    sprite.Draw(ui.m_pHighlightTexture, &pixel, &scale, nullptr, 0.0f, &move, 0xFFFFFFFFu);
}

} // namespace

// Handles two separate requests: the first window of login mode, opened once, and the window asked
// for by kPathStartup. It is called on every draw, so each request has to switch itself off.
void CMap::OpenSelectSceneWindow() {
    if (g_App.m_nGameMode == CClientApp::kModeLogin && m_bSelectWindowOpened == 0) {
        // The flag is set before the connect state is looked at. A state outside the ones listed
        // opens no window and still uses up the one chance.
        m_bSelectWindowOpened = 1;
        const int nState = g_Session.m_nConnectState;
        if (nState == 0)
            g_InterfaceManager.OpenWindow(0);
        else if (nState == 7 || nState == 10 || nState == 11)
            g_InterfaceManager.OpenWindow(1);
    }
    if (g_Camera.m_byAutoPathId == kPathStartup) {
        // Opened again only when it is not up: a shown login window keeps
        // its text and the box that has the keyboard.
        if (!g_InterfaceManager.IsWindowShown(0))
            g_InterfaceManager.OpenWindow(0);
        // Replacing the id marks the request as handled; otherwise the next draw would run this
        // block again.
        g_Camera.m_byAutoPathId = 255;
    }
}

// Draws from back to front: background and highlight in one sprite batch, then the characters,
// then the start fade in a second batch that covers them. Nothing is drawn without a device and a
// sprite object.
void CMap::RenderSelectScene() {
    CClientApp& app = g_App;
    plat::GfxDevice* pDevice = g_pDevice;
    plat::GfxSprite* pSprite = app.m_pSprite.get();
    if (pDevice == nullptr || pSprite == nullptr)
        return;
    SetSceneStates(*pDevice, m_Light);

    pSprite->Begin();
    if (app.m_nGameMode == CClientApp::kModeCharacterSelect) {
        DrawBackground(*pSprite);
        DrawHighlight(*pSprite);
    } else {
        // The window is opened here only outside character-select mode. Connect states are looked
        // at in login mode alone, but kPathStartup is answered in either case.
        OpenSelectSceneWindow();
        DrawBackground(*pSprite);
    }
    pSprite->End();

    g_Pc.RenderSelectCharacters();
    g_Pc.RenderPreviewCharacter();

    // The branch above that opens the window has already changed kPathStartup to 255, so this
    // mainly serves character-select mode. No fade can be due under this id, hence the early
    // return.
    if (g_Camera.m_byAutoPathId == kPathStartup) {
        OpenSelectSceneWindow();
        return;
    }
    pSprite->Begin();
    if (g_Camera.m_byAutoPathId == kPathChosen)
        RenderStartFade(*pSprite);
    pSprite->End();
}

// Runs on every draw while the chosen path is active and derives everything from the time since
// m_nAutoTime. The cover brightens for one second, the logo animation plays for 0.8 seconds, and
// then the selection goes to the server once.
void CMap::RenderStartFade(plat::GfxSprite& sprite) {
    const CClientApp& app = g_App;
    // A start time later than the frame time counts as 0, which keeps the grey value and the frame
    // number from going negative.
    const int nElapsed = std::max(0, static_cast<int>(g_dwFrameTime) - g_Camera.m_nAutoTime);
    uint32_t dwColour = 0xFFFFFFFFu;
    if (nElapsed <= 999) {
        // The grey level goes into alpha and all three colours, so the cover gains opacity and
        // brightness together. At 500 ms it is 127, giving 0x7F7F7F7F; from 1000 ms the full white
        // set above stays.
        const uint32_t dwGrey = static_cast<uint32_t>(static_cast<float>(nElapsed) * 0.001f * 255.0f);
        dwColour = dwGrey << 24 | dwGrey << 16 | dwGrey << 8 | dwGrey;
    }
    if (plat::GfxTexture* pWide = g_ObjManager.GetTitleTexture(CObjManager::kTitleWide)) {
        // One texel scaled by the creation size covers the whole screen.
        const plat::GfxRect pixel{0, 0, 1, 1};
        const plat::GfxVec2 screen{static_cast<float>(app.CreationWidth()),
                                   static_cast<float>(app.CreationHeight())};
        sprite.Draw(pWide, &pixel, &screen, nullptr, 0.0f, nullptr, dwColour);
    }
    const plat::GfxVec2 logoAt{static_cast<float>(app.CreationWidth() / 2 - 186),
                               static_cast<float>(app.CreationHeight() / 2 - 128)};
    const plat::GfxRect logoArea{0, 0, 512, 256};
    if (plat::GfxTexture* pLogo = g_ObjManager.GetTitleTexture(CObjManager::kTitleLogo))
        sprite.Draw(pLogo, &logoArea, nullptr, nullptr, 0.0f, &logoAt, 0xFFFFFFFFu);

    // Each frame lasts 100 ms. Frames 0 to 7 show the four pictures twice: 650 ms is frame 6,
    // picture 2. From 800 ms the frame is 8 or more, so the code goes on to send the selection.
    const int nFrame = nElapsed / 100;
    g_InterfaceManager.m_nSelectFadeFrame = nFrame;
    if (nFrame <= 7) {
        // The animation frames lie over the centred picture.
        const int nPicture = CObjManager::kTitleLogoFrame0 + nFrame % 4;
        if (plat::GfxTexture* pFrame = g_ObjManager.GetTitleTexture(nPicture))
            sprite.Draw(pFrame, nullptr, nullptr, nullptr, 0.0f, &logoAt, 0xFFFFFFFFu);
        return;
    }
    if (m_bSelectionSent == 0) {
        // Set before the call, so later draws of the fade neither send again nor repeat the error
        // of a refused slot.
        m_bSelectionSent = 1;
        SendCharacterSelect();
    }
}

// Tells the server which character to start, then keeps only that character's record in the
// session.
void CMap::SendCharacterSelect() {
    CClientSession& session = g_Session;
    const int nSlot = g_InterfaceManager.m_nPlaySlot;
    if (nSlot < 0 || nSlot >= CClientSession::kMaxCharacters) {
        ErrorLogLocation(__FILE__, __LINE__);
        ErrorLogPrintf("character select: no character slot %d to start; quitting", nSlot);
        // The application ends at the next turn of its loop, outside the scene.
        g_dwQuitTime = std::max<uint32_t>(1, g_dwFrameTime);
        return;
    }
    CharacterSelectMsg msg = {};
    msg.header.wType = LCM_CHARACTER_SELECT;
    // The character id is the leading bytes of the slot's record.
    std::memcpy(&msg.nCharacterId, session.m_CharInfo[nSlot], sizeof(msg.nCharacterId));
    // Only the low byte travels in the message, so group 257 would arrive as 1.
    msg.byServerGroup = static_cast<uint8_t>(g_GuildManager.m_nServerGroup & 0xFF);
    for (int i = 0; i < CClientSession::kMaxCharacters; ++i) {
        // The chosen slot keeps its index and its data; the other records are zeroed.
        if (i != nSlot)
            std::memset(session.m_CharInfo[i], 0, sizeof(session.m_CharInfo[i]));
    }
    session.m_NetClient.Send(&msg, sizeof(msg));
    g_DebugConsole.Log("\n SendMsg : LCM_CHARACTER_SELECT ");
}
