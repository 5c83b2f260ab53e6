#pragma once

#include <cstdint>

class CCharacter;

// A point on the screen in back-buffer pixels.
struct ScreenPos {
    int32_t x = 0;
    int32_t y = 0;
};

// The chat module: chat logs, speech balloons and private-shop signs.
// TODO: the chat logs, balloons and signs; until then lines and balloons are dropped.
class CChatManager {
public:
    // Chat types.
    static constexpr int kNormal = 0;
    static constexpr int kShout = 1;
    static constexpr int kSystem = 2;
    static constexpr int kWhisper = 3;
    static constexpr int kParty = 4;
    static constexpr int kGuild = 5;
    static constexpr int kChannelShout = 6;

    void AddChatLine(const char* pszText, int nChatType);
    void AddNamedChatLine(const char* pszSender, const char* pszText, int nChatType);
    void AddPartyChatLine(int nSenderId, const char* pszText, int nChatType);
    // True when the chat filter shows that type; the system type always.
    bool IsChatTypeShown(int nChatType) const;

    void AddSpeechBalloon(CCharacter* pCharacter, const char* pszText);
    void AddSpeechBalloonByName(const char* pszText, int nChatType, int nSpeakerId);
    // A balloon over an NPC, given by its kind and unique id, with line N of its talk entry.
    void AddNpcSpeechBalloon(int nNpcKind, int nNpcUnique, int nLine);
    void RemoveNpcBalloon(int nNpcKind, int nNpcUnique);

    // Mode 1 removes the owner's private-shop sign, mode 0 all signs.
    void RemoveShopSign(int nOwnerId, int nMode);
    // Opens the private shop whose sign is under the cursor; true when there was one.
    bool ClickShopSign();

    // The screen point of a character's head (nTop 1) or feet (nTop 0): a
    // player (nNpcKind -1: the own character or a table player) or an NPC of
    // the map; (0, 0) when it is absent.
    void GetActorScreenPos(ScreenPos& out, int nId, int nNpcKind, int nTop) const;

    void LoadTextures();
    // The interface render's steps: the system lines' timer, the name labels
    // (false when no name tag was drawn, and the render then ends the name
    // tags' text batch), the speech balloons and the private-shop signs.
    void TickSystemLines(float fDelta);
    bool DrawNameLabels();
    void EndNameTagBatch();
    void DrawSpeechBalloons(float fDelta);
    void DrawShopSigns(float fDelta);
    void CreateFonts(const char* pszGameDir);
    void ScrollToEnd();

    // The chat line's state that the interface's screen step reads.
    // TODO: the chat line, the community window and the whisper list write
    // these; until they are built the line is the plain input box.
    static constexpr int kFixedTexts = 8;
    static constexpr int kFixedTextSize = 76;
    static constexpr int kTargetNameSize = 13;
    uint8_t m_bFixedText = 0; // the line shows fixed text m_byFixedIndex
    uint8_t m_byFixedIndex = 0;
    char m_szFixedTexts[kFixedTexts][kFixedTextSize] = {};
    uint8_t m_bWhisper = 0; // a whisper target is shown before the line
    uint8_t m_bFriendTarget = 0;
    uint8_t m_bTypedTarget = 0;
    uint8_t m_bListTarget = 0;
    int m_nFriendTarget = 0; // entry N of the friend list
    int m_nListTarget = 0;   // entry N of the whisper list
    char m_szTypedTarget[kTargetNameSize] = {};
    uint8_t m_bChatLineLock = 0;
    // The names of friend-list and whisper-list entries; an empty text when none.
    const char* FriendName(int n) const;
    const char* WhisperListName(int n) const;

    // The chat view's layout, set by the game initialisation by screen size.
    int m_nKeptLines = 1024;
    int m_nVisibleLines = 6;
    int m_nSizeClass = 0;
    int m_nLineOffset = 0;
};

// True when cutting the text after nLength bytes does not split a double-byte character.
bool IsDbcsCharBoundary(const char* pszText, int nLength);

extern CChatManager g_ChatManager;
