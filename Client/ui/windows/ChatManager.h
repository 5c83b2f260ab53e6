#pragma once

#include "platform/GfxTypes.h"
#include "platform/Result.h"
#include "ui/windows/NameTagCache.h"

#include <cstdint>
#include <memory>

class CCharacter;
namespace plat {
class GfxFont;
class GfxTexture;
class TextFont;
} // namespace plat

// One line of a chat log; an empty slot has type -1, no text, no sender and
// noSender 1.
struct ChatLine {
    static constexpr int kTextSize = 128;
    static constexpr int kSenderSize = 12;
    char text[kTextSize];
    int32_t type;
    char sender[kSenderSize];
    uint8_t noSender; // 1: the line has no clickable sender
};

// A point on the screen in back-buffer pixels.
struct ScreenPos {
    int32_t x = 0;
    int32_t y = 0;
};

// A speech balloon over a player (NPC kind -1) or an NPC. Empty: kind,
// actor and mark -1, life -1.
struct SpeechBalloon {
    static constexpr int kLineSize = 27;
    int32_t nNpcKind = -1;
    int32_t nActorId = -1;    // the player's unique id or the NPC's
    int32_t nPlayerMark = -1; // -1 an NPC balloon, 0 or more a player's
    float fLife = -1.0f;      // seconds left
    char szLine1[kLineSize] = {};
    char szLine2[kLineSize] = {};
    int32_t nTextLength = 0; // bytes of the whole text
    uint8_t byChatType = 0;
};

// A private-shop sign over its owner's head. Empty: owner -1.
struct ShopSign {
    static constexpr int kTextSize = 27;
    int32_t nReserved = 0;
    int32_t nOwner = -1; // unique id of the shop's owner
    char szTitle[kTextSize] = {};
    char szMessage[kTextSize] = {};
    uint8_t byKind = 0;      // style 0..3
    uint8_t byBlinkStep = 0; // 0..3, kind 3 only
    uint32_t dwColour = 0;   // the blinking text's colour, kind 3 only
    uint32_t dwBlinkTime = 0;
    uint8_t byReset = 1;
};

// The chat module: the chat log and its window, the six system lines, the
// name tags; speech balloons, private-shop signs and the labels over
// characters (SpeechBalloons.cpp, ShopSigns.cpp, NameLabels.cpp).
class CChatManager {
public:
    static constexpr int kLogSize = 1024;
    static constexpr int kSystemLines = 6;
    static constexpr float kSystemLineSeconds = 30.0f;
    static constexpr int kFonts = 4;
    static constexpr int kRowHeight = 13;
    // Chat types' colours (0xAARRGGBB) by type 0..6.
    static constexpr uint32_t kTypeColours[7] = {0xFFFFFFFFu, 0xFF64FAFAu, 0xFFFA9504u, 0xFF00FF00u,
                                                 0xFFFAFA64u, 0xFFEBB4E6u, 0xFFFFA38Au};

    CChatManager();
    ~CChatManager();
    CChatManager(const CChatManager&) = delete;
    CChatManager& operator=(const CChatManager&) = delete;

    // Chat types.
    static constexpr int kNormal = 0;
    static constexpr int kShout = 1;
    static constexpr int kSystem = 2;
    static constexpr int kWhisper = 3;
    static constexpr int kParty = 4;
    static constexpr int kGuild = 5;
    static constexpr int kChannelShout = 6;

    // Appending a line to the full log and, when its type is shown, to the
    // view log. A system line (type 2) also becomes a system line.
    void AddChatLine(const char* pszText, int nChatType);
    // "sender : text", the sender clickable.
    void AddNamedChatLine(const char* pszSender, const char* pszText, int nChatType);
    // "name : text" with the name of the party member with that id.
    void AddPartyChatLine(int nSenderId, const char* pszText, int nChatType);
    // True when the chat filter shows that type; the system type always.
    bool IsChatTypeShown(int nChatType) const;
    // Whether a filter byte shows the type.
    static bool IsChatTypeInFilter(int nChatType, uint8_t byFilter);
    // Rebuilds the view log from the full log for the filter and shows its end.
    void FilterChatLines(uint8_t byFlags);
    // One row towards older (up) or newer (down) lines; true when the view moved.
    bool ScrollUp();
    bool ScrollDown();
    // The view from a dragged thumb offset; false while the lines fit.
    bool ScrollToThumb(int nPos);
    void UpdateScrollThumb();
    // Pushes a text into the six system lines and restarts their timer.
    void AddSystemLine(const char* pszText);
    // Clears the oldest system line and restarts the timer.
    void ExpireSystemLine();
    // The chat window and the system lines, in the world only; true.
    bool DrawChatWindow();
    bool DrawSystemLines();
    // Frees the textures of the balloons, signs and marks.
    void ReleaseTextures();

    // The logs and their state.
    // Slot 0 is the oldest line, kLogSize - 1 the newest.
    const ChatLine& FullLine(int nSlot) const {
        return m_FullLog[(m_nFullHead + ClampSlot(nSlot)) % kLogSize];
    }
    const ChatLine& ViewLine(int nSlot) const {
        return m_ViewLog[(m_nViewHead + ClampSlot(nSlot)) % kLogSize];
    }
    const char* SystemLine(int n) const { return m_szSystemLines[n < 0 ? 0 : n >= kSystemLines ? 5 : n]; }
    // Empties both logs, the system lines and their timer (the state of a
    // new chat manager); the fonts stay.
    void ResetLog();
    // No balloon and no sign.
    void ClearOverheads();

    // Speech balloons (at most kMaxBalloons; SpeechBalloons.cpp).
    static constexpr int kMaxBalloons = 200;
    static constexpr int kBalloonFrames = 16;
    // A player's normal chat over his head (the own character or a table player).
    void AddSpeechBalloon(int nId, const char* pszText);
    void AddOwnSpeechBalloon(const char* pszText);
    // The other chat types: with nSpeakerId -1 or 0 the speaker is the text's
    // first word and the balloon shows the text after its second word; with
    // an id the whole text.
    void AddSpeechBalloonByName(const char* pszText, int nChatType, int nSpeakerId);
    // Line nLine (0..11) of the NPC kind's speech entry over that NPC.
    void AddNpcSpeechBalloon(int nNpcUnique, int nNpcKind, int nLine);
    // The same with a given text (2 seconds), when the NPC is on the map.
    void AddNpcSpeechBalloonText(int nNpcUnique, int nNpcKind, const char* pszText);
    void RemovePlayerBalloon(int nId);
    void RemoveNpcBalloon(int nNpcKind, int nNpcUnique);
    void RemoveBalloonAt(int nIndex);
    int BalloonCount() const { return m_nBalloonCount; }
    const SpeechBalloon& Balloon(int n) const { return m_Balloons[n < 0 ? 0 : n >= kMaxBalloons ? 0 : n]; }
    // Splits a balloon text into its two lines of at most 26 bytes, never
    // inside a double-byte character; the length of the whole text.
    static int SplitBalloonText(const char* pszText, char (&szLine1)[SpeechBalloon::kLineSize],
                                char (&szLine2)[SpeechBalloon::kLineSize]);
    // The balloon's frame (0..15) and draw alpha for its life.
    static int BalloonFrame(const SpeechBalloon& b);
    static void BalloonFade(float fLife, float& fScale, int& nAlpha);
    // Width and height of frame n (0..15; 12..15 have the sizes of 0..3).
    static plat::GfxRect BalloonFrameRect(int nFrame);

    // Private-shop signs (at most kMaxSigns; ShopSigns.cpp).
    static constexpr int kMaxSigns = 200;
    void AddShopSign(int nOwnerId, const char* pszTitle, const char* pszMessage, int nKind);
    // Mode 1 removes the owner's private-shop sign, mode 0 all signs.
    void RemoveShopSign(int nOwnerId, int nMode);
    // The sign of that owner among the live signs, -1 none.
    int FindShopSign(int nOwnerId) const;
    int SignCount() const { return m_nSignCount; }
    const ShopSign& Sign(int n) const { return m_Signs[n < 0 ? 0 : n >= kMaxSigns ? 0 : n]; }
    // Asks to visit the private shop whose sign is under the cursor; true when there was one.
    bool ClickShopSign();

    // The screen point of a character's head (nTop 1) or feet (nTop 0): a
    // player (nNpcKind -1: the own character or a table player) or an NPC of
    // the map; (0, 0) when it is absent.
    void GetActorScreenPos(ScreenPos& out, int nId, int nNpcKind, int nTop) const;
    // A rider's head: the player's box top raised by half.
    void GetHeadScreenPosRaised(ScreenPos& out, int nId) const;
    // The NPC in slot nSlot (flag 0); false when the slot holds none.
    bool GetNpcScreenPos(ScreenPos& out, int nSlot, int nFixedPoint) const;
    // The head of table player nIndex or the own character (256) in the
    // world, of select character nIndex on the select screen; false when absent.
    bool GetCharacterScreenPos(int nIndex, ScreenPos& out) const;
    // The guild's mark left of a name label; false when there is none to draw.
    bool DrawGuildLabel(int nGuild, int x, int y);
    // The PK mark left of a name label from PK value 30 on.
    void DrawPkMark(int nPkValue, int x, int y, int nNameLength);
    // Names over characters: 0 the selected one, 1 and 2 everyone (2 without
    // the mounts); the world's name key cycles it.
    uint8_t m_byNameLabelMode = 0;

    plat::HResult LoadTextures();
    // The interface render's steps: the system lines' timer, the name labels
    // (false when no name tag was drawn, and the render then ends the name
    // tags' text batch), the speech balloons and the private-shop signs.
    void TickSystemLines(float fDelta);
    bool DrawNameLabels();
    void EndNameTagBatch();
    void DrawSpeechBalloons(float fDelta);
    void DrawShopSigns(float fDelta);
    // The whole width of the own gauges: value x 56 / maximum within 0..56;
    // 0 without a maximum.
    static int GaugeWidth(int nValue, int nMax);
    // The four fonts; kFail at the first that cannot be made (those made
    // stay until the chat manager goes).
    plat::HResult CreateFonts(const char* pszGameDir);
    // Shows the newest lines.
    void ScrollToEnd();
    // Text font n (0..3) of the tags and the chat, null before CreateFonts.
    const plat::TextFont* TextFontAt(int n) const;

    // The chat line's state that the interface's screen step reads; the
    // community windows and the name popups set the whisper targets.
    static constexpr int kTargetNameSize = 13;
    uint8_t m_bWhisper = 0; // a whisper target is shown before the line
    uint8_t m_bFriendTarget = 0;
    uint8_t m_bTypedTarget = 0;
    int m_nFriendTarget = 0; // entry N of the friend list
    char m_szTypedTarget[kTargetNameSize] = {};
    uint8_t m_bChatLineLock = 0; // Enter opens the chat line; set while a chat kind is shown
    // The name of a friend-list entry; an empty text when none.
    const char* FriendName(int n) const;

    // The chat view's layout, set by the game initialisation by screen size.
    int m_nKeptLines = 1024;
    int m_nVisibleLines = 6;
    int m_nSizeClass = 0;
    int m_nLineOffset = 0;

    // The chat log, in the order of its state.
    int m_nViewPos = kLogSize - 6; // view-log slot of the top row
    int m_nShownRows = 0;          // filled rows, 0..rows
    int m_nSystemLineCount = 0;    // 0..6, never decreases
    float m_fSystemTimer = 0.0f;   // seconds until the oldest system line goes
    int m_nViewLineCount = 0;      // lines in the view log, 0..1024

    CNameTagCache m_NameTags;
    CNpcNameTagCache m_NpcNameTags;

private:
    static int ClampSlot(int n) { return n < 0 ? 0 : n >= kLogSize ? kLogSize - 1 : n; }
    // The rows of the view: 6, 8, 10 or 12.
    int Rows() const;
    // The line into the logs with its sender: parsed from "name : text",
    // given, or none.
    static constexpr int kSenderParse = 0;
    static constexpr int kSenderGiven = 1;
    static constexpr int kSenderNone = 2;
    void AppendLine(const char* pszText, int nChatType, const char* pszSender, int nSenderRule);
    // The chat window's name click over one drawn row.
    void HandleNameHover(const ChatLine& line, int ax, int y);

    char m_szSystemLines[kSystemLines][ChatLine::kTextSize] = {};
    // Rings: a new line takes the oldest one's place; the head is where slot 0 lies.
    ChatLine m_FullLog[kLogSize];
    ChatLine m_ViewLog[kLogSize];
    int m_nFullHead = 0, m_nViewHead = 0;
    std::unique_ptr<plat::TextFont> m_hFonts[kFonts];
    std::unique_ptr<plat::GfxFont> m_pFonts[kFonts];

    // The anchor of a balloon's speaker; false when it is not to be drawn.
    bool BalloonAnchor(const SpeechBalloon& b, ScreenPos& out) const;
    // A new player balloon for a present speaker.
    void PutPlayerBalloon(int nId, const char* pszText, int nChatType);
    void PutNpcBalloon(int nNpcUnique, int nNpcKind, const char* pszText, float fLife);
    // The name labels of every player and NPC (modes 1 and 2) and of the
    // selection (mode 0); true when a tag was drawn.
    bool DrawOwnLabel();
    bool DrawPlayerLabel(int nIndex);
    bool DrawNpcLabels();
    bool DrawSelectedLabel();
    bool DrawNpcTargetLabel();
    // The label of the dropped item under the cursor (name-tag colour kind 2).
    bool DrawGroundLabel();
    static constexpr uint8_t kGroundLabelKind = 2;

    SpeechBalloon m_Balloons[kMaxBalloons];
    int m_nBalloonCount = 0;
    std::unique_ptr<plat::GfxTexture> m_pBalloonTextures[kBalloonFrames];
    std::unique_ptr<plat::GfxTexture> m_pSelectLifeTexture;
    std::unique_ptr<plat::GfxTexture> m_pPkMarkTexture;
    ShopSign m_Signs[kMaxSigns];
    int m_nSignCount = 0;
    int m_nClickX = 0;
    int m_nClickY = 0;
};

// True when cutting the text after nLength bytes does not split a double-byte character.
bool IsDbcsCharBoundary(const char* pszText, int nLength);

extern CChatManager g_ChatManager;
