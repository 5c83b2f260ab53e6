#pragma once

#include "platform/GfxTypes.h"
#include "platform/Result.h"

#include <cstdint>
#include <memory>

namespace plat {
class GfxDevice;
class GfxFont;
class GfxSprite;
class GfxTexture;
} // namespace plat

// One channel of the notice panel: a text in a speech-bubble frame of three
// pieces (left, a middle piece per text byte, right).
struct NoticeChannel {
    uint8_t bActive;
    // Not drawn yet: its time starts with the first frame that draws it
    // (the gap since the frame before is not its time on the screen).
    uint8_t bUndrawn;
    float fTimeLeft; // seconds; -1 until cleared
    float fLeftX;
    float fMiddleX;
    float fRightX;
    plat::GfxRect rcLeft;
    plat::GfxRect rcMiddle;
    plat::GfxRect rcRight;
    int32_t nLength; // bytes of the text
    char szText[256];
};

// The notice panel: six channels of short texts over the world. Channel 0
// is the transient notice (4 s, or 20 s when posted as channel 11) with a
// queue of seven waiting texts; channels 1 to 3 go with the message box;
// channel 4 follows the mouse for 4 s; channel 5 stays until cleared.
// Channels 0 and 4 fade out during their last second; their time runs
// from the first frame that draws them.
class CNoticePanel {
public:
    static constexpr int kChannelCount = 6;
    static constexpr int kQueueSize = 7;
    static constexpr int kTextSize = 256;
    static constexpr int kLongNotice = 11; // channel 0 for 20 seconds
    static constexpr int kByteWidth = 6;   // pixels per text byte

    CNoticePanel();
    ~CNoticePanel();
    CNoticePanel(const CNoticePanel&) = delete;
    CNoticePanel& operator=(const CNoticePanel&) = delete;

    // Every channel inactive with its frame pieces; loads the frame texture
    // "interface\\Tex\\errormsg.tga" on the device (the application's when
    // null). kFail when the file is missing or the texture cannot be made:
    // the panel then draws its texts without frames.
    plat::HResult Init(plat::GfxDevice* pDevice = nullptr);
    // Frees the frame texture.
    void Release();

    // Shows the text on the channel (0..5, or 11), replacing what it shows;
    // another channel number shows on channel 0. A text longer than 255
    // bytes is cut at a character boundary.
    void Add(const char* pszText, int nChannel);
    // Ages, fades and draws the active channels; nSeconds since the previous
    // interface frame.
    void Draw(float fSeconds);
    // True when a drawn strip of channels 0 to 3 and 5 (the notices and
    // the message box's text) covers the point; the channel 4 strip that
    // follows the mouse counts for nothing.
    bool IsStripAt(int nX, int nY) const;
    // Empties channel 0..5 (1 to 3 also hide the message box).
    void ClearChannel(int nChannel);
    // Channel 0 when it is free, else the first free queue slot; a text that
    // finds the queue full is dropped.
    void PostOrQueue(const char* pszText);
    // Moves the first queued text to channel 0 and the rest down one slot.
    void ShowNextQueued();
    // Forgets every queued text.
    void ClearQueue();

    // Where and with what the panel draws, kept up to date by the interface:
    // the screen size and its size mode (0..8), the mouse position, the
    // interface sprite and font (not owned).
    void SetScreen(int nWidth, int nHeight, int nSizeMode);
    void SetMouse(int nX, int nY);
    void SetDrawing(plat::GfxSprite* pSprite, plat::GfxFont* pFont);

    const NoticeChannel& Channel(int n) const { return m_Channels[n]; }
    const char* QueuedText(int n) const { return m_szQueue[n]; }
    plat::GfxTexture* FrameTexture() const { return m_pFrameTex.get(); }

private:
    // The three x values of a channel with the left x given.
    void PlaceFrom(NoticeChannel& c, float fLeftX) const;

    std::unique_ptr<plat::GfxTexture> m_pFrameTex;
    NoticeChannel m_Channels[kChannelCount] = {};
    char m_szQueue[kQueueSize][kTextSize] = {};

    int m_nScreenWidth = 800;
    int m_nScreenHeight = 600;
    int m_nScreenSizeMode = 0;
    int m_nMouseX = 0;
    int m_nMouseY = 0;
    plat::GfxSprite* m_pSprite = nullptr;
    plat::GfxFont* m_pFont = nullptr;
};

// Called with every text posted through the interface's notice entry: a
// text that holds one of the event keywords summons its creature
// (CheckChatKeyword). The creature's NPC slot, 256 for none.
int NoticeKeywordEvent(const char* pszText);
