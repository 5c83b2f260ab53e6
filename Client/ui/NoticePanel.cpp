/*
 * Keeps short texts in fixed channels and draws them as framed strips, with a waiting line behind
 * channel 0. Add copies a text, sets its time and computes its place; Draw then ages, fades and
 * paints the active channels and, once channel 0 has run out, clears it and pulls in the next
 * queued text. PostOrQueue is the polite entry that waits for channel 0, while Add overwrites at
 * once. The screen size and mouse position must be set before Add and Draw use them; without a
 * sprite or font, Draw skips that part but still runs the times. Clearing channels 0 to 3 also
 * resets state in g_InterfaceManager.
 */
#include "ui/NoticePanel.h"

#include "app/D3DApplication.h"
#include "net/DbcsText.h"
#include "pack/FileManager.h"
#include "pack/PackFile.h"
#include "platform/GfxDevice.h"
#include "platform/GfxFont.h"
#include "platform/GfxSprite.h"
#include "platform/GfxTexture.h"
#include "platform/TextFont.h"
#include "ui/InterfaceManager.h"

#include <cstring>
#include <string>

namespace {

constexpr float kNoticeSeconds = 4.0f;
constexpr float kLongNoticeSeconds = 20.0f;
// A negative time marks a channel without a limit. Draw tests the time of channels 0 and 4 only,
// so the mark never counts as run out on channels 1, 2, 3 and 5.
constexpr float kUntilCleared = -1.0f;
constexpr float kLeftWidth = 34.0f;  // the left piece, 33 pixels before the middle
constexpr float kRightWidth = 17.0f; // the right piece
constexpr float kTopY = 102.0f;      // channels 0 and 5
constexpr float kBoxY = 132.0f;      // channels 1 to 3

// Copies the text into a 256-byte buffer, cut at a character boundary;
// returns its length.
int CopyNotice(char* pszDest, const char* pszText) {
    // A null text counts as an empty one. At most 255 bytes are taken and the rest of the buffer
    // is zeroed, so the result is terminated and nothing of a longer earlier text remains.
    if (pszText == nullptr)
        pszText = "";
    const int nLength = static_cast<int>(::strnlen(pszText, 4096));
    const int nTake = DbcsCutLength(pszText, nLength, CNoticePanel::kTextSize - 1);
    std::memcpy(pszDest, pszText, static_cast<size_t>(nTake));
    std::memset(pszDest + nTake, 0, static_cast<size_t>(CNoticePanel::kTextSize - nTake));
    return nTake;
}

void ResetChannel(NoticeChannel& c) {
    // The three source rectangles are left alone, so a cleared channel can be used again without
    // setting them up.
    c.bActive = 0;
    c.bUndrawn = 0;
    c.fTimeLeft = kUntilCleared;
    std::memset(c.szText, 0, sizeof(c.szText));
    c.nLength = 0;
    c.fLeftX = c.fMiddleX = c.fRightX = 0.0f;
}

} // namespace

CNoticePanel::CNoticePanel() {
    for (NoticeChannel& c : m_Channels) {
        ResetChannel(c);
        c.rcLeft = {0, 0, 34, 34};
        c.rcMiddle = {34, 0, 46, 34};
        c.rcRight = {46, 0, 63, 34};
    }
}

CNoticePanel::~CNoticePanel() {
    Release();
}

plat::HResult CNoticePanel::Init(plat::GfxDevice* pDevice) {
    // Resets the channels directly and not through ClearChannel, so the message box is not
    // touched. Queued texts stay as well.
    for (NoticeChannel& c : m_Channels) {
        ResetChannel(c);
        c.rcLeft = {0, 0, 34, 34};
        c.rcMiddle = {34, 0, 46, 34};
        c.rcRight = {46, 0, 63, 34};
    }
    m_pFrameTex.reset();
    if (pDevice == nullptr)
        pDevice = g_pDevice;
    CPackFile* pFile = g_FileManager.OpenDataFile("interface\\Tex\\errormsg.tga");
    if (pFile == nullptr)
        return plat::kFail;
    plat::HResult hr = plat::kFail;
    if (pDevice != nullptr) {
        plat::GfxImageLoad load;
        load.width = plat::kGfxDefault;
        load.height = plat::kGfxDefault;
        load.mipLevels = 1;
        load.pool = plat::GfxPool::Managed;
        load.filter = plat::kImageFilterTriangle;
        load.mipFilter = plat::kImageFilterTriangle;
        load.colourKey = 0xFF000000u;
        hr = pDevice->CreateTextureFromFileInMemory(pFile->m_pData, static_cast<size_t>(pFile->m_nSize), load,
                                                    m_pFrameTex);
    }
    // Closed after the texture is made, because the picture is decoded from the file's own memory;
    // this also runs when there is no device.
    g_FileManager.CloseDataFile(pFile);
    return plat::Failed(hr) ? plat::kFail : plat::kOk;
}

void CNoticePanel::Release() {
    m_pFrameTex.reset();
}

void CNoticePanel::SetScreen(int nWidth, int nHeight, int nSizeMode) {
    // Add reads the width to centre a strip, and Draw reads the size each frame for the strip at
    // the mouse.
    m_nScreenWidth = nWidth;
    m_nScreenHeight = nHeight;
    m_nScreenSizeMode = nSizeMode;
}

void CNoticePanel::SetMouse(int nX, int nY) {
    m_nMouseX = nX;
    m_nMouseY = nY;
}

void CNoticePanel::SetDrawing(plat::GfxSprite* pSprite, plat::GfxFont* pFont) {
    m_pSprite = pSprite;
    m_pFont = pFont;
}

void CNoticePanel::PlaceFrom(NoticeChannel& c, float fLeftX) const {
    // Each piece overlaps the one before by a pixel, which hides the seams. With the left x at 100
    // and 10 bytes, the middle starts at 100 + 33 = 133 and the right piece at 133 + 60 - 1 = 192.
    c.fLeftX = fLeftX;
    c.fMiddleX = fLeftX + (kLeftWidth - 1.0f);
    c.fRightX = c.fMiddleX + static_cast<float>(c.nLength * kByteWidth) - 1.0f;
}

void CNoticePanel::Add(const char* pszText, int nChannel) {
    float fTime = kNoticeSeconds;
    // Number 11 is no array index: it must become channel 0 before m_Channels is indexed below.
    // Channel 4 passes through all the tests and keeps the 4 seconds.
    if (nChannel == kLongNotice) {
        nChannel = 0;
        fTime = kLongNoticeSeconds;
    } else if (nChannel >= 1 && nChannel <= 3) {
        fTime = kUntilCleared;
    } else if (nChannel == 5) {
        fTime = kUntilCleared;
    } else if (nChannel != 4) {
        nChannel = 0; // 0, and numbers that name no channel
    }
    NoticeChannel& c = m_Channels[nChannel];
    c.fTimeLeft = fTime;
    c.bActive = 1;
    // Makes the next Draw show the text for its full time, since that first frame does not
    // subtract its seconds.
    c.bUndrawn = 1;
    c.nLength = CopyNotice(c.szText, pszText);
    if (nChannel == 4)
        PlaceFrom(c, static_cast<float>(m_nMouseX));
    else
        PlaceFrom(c, static_cast<float>(m_nScreenWidth) * 0.5f -
                         static_cast<float>(c.nLength * kByteWidth + 51) * 0.5f - 1.0f);
}

void CNoticePanel::Draw(float fSeconds) {
    for (int n = 0; n < kChannelCount; ++n) {
        NoticeChannel& c = m_Channels[n];
        if (!c.bActive)
            continue;
        int nAlpha = 255;
        if (n == 0 || n == 4) {
            if (c.bUndrawn == 0)
                c.fTimeLeft -= fSeconds;
            // The last second maps to the alpha: 0.5 seconds left give 127. A time already below
            // zero would give a negative alpha, so it is held at 0 for the final frame.
            if (c.fTimeLeft < 1.0f) {
                nAlpha = static_cast<int>(c.fTimeLeft * 255.0f);
                if (nAlpha < 0)
                    nAlpha = 0;
            }
        }
        c.bUndrawn = 0;
        const uint32_t colour = static_cast<uint32_t>(nAlpha) << 24 | 0xFFFFFFu;

        float y = n >= 1 && n <= 3 ? kBoxY : kTopY;
        if (n == 4) {
            // Placed anew in each frame because the mouse may have moved since Add.
            PlaceFrom(c, static_cast<float>(m_nMouseX + 1));
            float fLimitX = static_cast<float>(m_nScreenWidth);
            int nLimitY = m_nScreenHeight - 50;
            if (m_nScreenSizeMode == 0 || m_nScreenSizeMode == 1) {
                fLimitX = 800.0f;
                nLimitY = 550;
            } else if (m_nScreenSizeMode == 2 || m_nScreenSizeMode == 3) {
                fLimitX = 1024.0f;
                nLimitY = 718;
            }
            // How far the strip would pass the right limit. With the mouse at 700, 20 bytes and a
            // limit of 800, the right piece starts at 853 and ends at 870, so all three pieces
            // move left by 70.
            float dx = c.fRightX + kRightWidth - fLimitX;
            int dy = m_nMouseY - nLimitY;
            if (dx < 0.0f)
                dx = 0.0f;
            if (dy < 0)
                dy = 0;
            c.fLeftX -= dx;
            c.fMiddleX -= dx;
            c.fRightX -= dx;
            y = static_cast<float>(m_nMouseY - dy + 40);
        }

        if (m_pSprite != nullptr && m_pFrameTex) {
            plat::GfxVec2 at{c.fLeftX, y};
            m_pSprite->Draw(m_pFrameTex.get(), &c.rcLeft, nullptr, nullptr, 0.0f, &at, colour);
            for (int k = 0; k < c.nLength; ++k) {
                at = {c.fMiddleX + static_cast<float>(kByteWidth * k), y};
                m_pSprite->Draw(m_pFrameTex.get(), &c.rcMiddle, nullptr, nullptr, 0.0f, &at, colour);
            }
            at = {c.fRightX, y};
            m_pSprite->Draw(m_pFrameTex.get(), &c.rcRight, nullptr, nullptr, 0.0f, &at, colour);
        }
        if (m_pFont != nullptr && c.nLength > 0) {
            const int top = static_cast<int>(y);
            // The text is centred between the frame's ends in a band 15 pixels high, 10 pixels
            // below the strip's top.
            const plat::GfxRect rect{static_cast<int>(c.fLeftX) + 18, top + 10,
                                     static_cast<int>(c.fRightX) + 17, top + 25};
            m_pFont->DrawText(std::string_view(c.szText, static_cast<size_t>(c.nLength)), rect,
                              plat::kTextCenter | plat::kTextNoPrefix, colour);
        }
    }
    // Done after the loop so that the expired text is not replaced halfway through drawing. The
    // clear comes first: run after ShowNextQueued, it would wipe the text just taken from the
    // queue.
    if (m_Channels[0].bActive && m_Channels[0].fTimeLeft < 0.0f) {
        ClearChannel(0);
        ShowNextQueued();
        g_InterfaceManager.m_nLastServerMsg = CInterfaceTextTables::kNoServerMsg;
    }
    if (m_Channels[4].bActive && m_Channels[4].fTimeLeft < 0.0f)
        ClearChannel(4);
}

bool CNoticePanel::IsStripAt(int nX, int nY) const {
    const float x = static_cast<float>(nX), y = static_cast<float>(nY);
    for (int n = 0; n < kChannelCount; ++n) {
        const NoticeChannel& c = m_Channels[n];
        if (n == 4 || !c.bActive)
            continue;
        const float fTop = n >= 1 && n <= 3 ? kBoxY : kTopY;
        const float fHeight = static_cast<float>(c.rcLeft.bottom - c.rcLeft.top);
        // The right and bottom edges are outside. The x values are those Add stored, and the
        // height of 34 comes from the left piece's source rectangle.
        if (x >= c.fLeftX && x < c.fRightX + kRightWidth && y >= fTop && y < fTop + fHeight)
            return true;
    }
    return false;
}

void CNoticePanel::ClearChannel(int nChannel) {
    if (nChannel < 0 || nChannel >= kChannelCount)
        return;
    CInterfaceManager& ui = g_InterfaceManager;
    if (nChannel == 0) {
        ui.m_nLastServerMsg = CInterfaceTextTables::kNoServerMsg;
    } else if (nChannel == 1 || nChannel == 2) {
        // Channels 1 and 2 hide control 0 of the message box and channel 3 hides controls 1 and 2;
        // both ways the pending action goes back to 255.
        ui.SetMessageBoxShown(false);
        ui.SetMessageBoxControlHidden(0, true);
        ui.m_nMessageBoxAction = 255;
    } else if (nChannel == 3) {
        ui.SetMessageBoxShown(false);
        ui.SetMessageBoxControlHidden(1, true);
        ui.SetMessageBoxControlHidden(2, true);
        ui.m_nMessageBoxAction = 255;
    }
    ResetChannel(m_Channels[nChannel]);
}

void CNoticePanel::ClearQueue() {
    std::memset(m_szQueue, 0, sizeof(m_szQueue));
}

void CNoticePanel::PostOrQueue(const char* pszText) {
    // The observer is told before the text is placed, so it also hears of texts that a full queue
    // drops.
    if (auto pfnObserver = g_InterfaceManager.m_pfnMessageObserver; pfnObserver != nullptr)
        pfnObserver(
            ("CNoticePanel::PostOrQueue(" + std::string(pszText != nullptr ? pszText : "") + ")").c_str());
    if (!m_Channels[0].bActive) {
        Add(pszText, 0);
        return;
    }
    for (char* pszSlot : m_szQueue) {
        // A zero first byte marks a free slot. The queue has no gaps, so the first free slot is
        // its end and the order of posting is kept.
        if (pszSlot[0] == '\0') {
            CopyNotice(pszSlot, pszText);
            return;
        }
    }
}

void CNoticePanel::ShowNextQueued() {
    if (m_szQueue[0][0] == '\0')
        return;
    // Add copies the text into the channel, so the slot may be overwritten right after. Queued
    // texts get the 4 second time.
    Add(m_szQueue[0], 0);
    // Frees the slot even if nothing waits behind it. With A, B, C queued, A is shown, B and C
    // move to slots 0 and 1, and slot 2 is zeroed, which keeps the free slots at the end.
    m_szQueue[0][0] = '\0';
    for (int i = 1; i < kQueueSize && m_szQueue[i][0] != '\0'; ++i) {
        std::memcpy(m_szQueue[i - 1], m_szQueue[i], kTextSize);
        std::memset(m_szQueue[i], 0, kTextSize);
    }
}
