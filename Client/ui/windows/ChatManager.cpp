#include "ui/windows/ChatManager.h"

#include "app/Placeholder.h"

// TODO: every operation below is a placeholder until the chat module is built.

void CChatManager::AddChatLine(const char* pszText, int nChatType) {
    PlaceholderCall("CChatManager::AddChatLine(%s,%d)", pszText, nChatType);
}

void CChatManager::AddNamedChatLine(const char* pszSender, const char* pszText, int nChatType) {
    PlaceholderCall("CChatManager::AddNamedChatLine(%s,%s,%d)", pszSender, pszText, nChatType);
}

void CChatManager::AddPartyChatLine(int nSenderId, const char* pszText, int nChatType) {
    PlaceholderCall("CChatManager::AddPartyChatLine(%d,%s,%d)", nSenderId, pszText, nChatType);
}

const char* CChatManager::FriendName(int n) const {
    // TODO: the friend list's names.
    PlaceholderCall("CChatManager::FriendName(%d)", n);
    return "";
}

const char* CChatManager::WhisperListName(int n) const {
    // TODO: the whisper list's names.
    PlaceholderCall("CChatManager::WhisperListName(%d)", n);
    return "";
}

bool CChatManager::IsChatTypeShown(int /*nChatType*/) const {
    return true;
}

void CChatManager::AddSpeechBalloon(CCharacter* pCharacter, const char* pszText) {
    PlaceholderCall("CChatManager::AddSpeechBalloon(%s,%s)", pCharacter != nullptr ? "character" : "null",
                    pszText);
}

void CChatManager::AddSpeechBalloonByName(const char* pszText, int nChatType, int nSpeakerId) {
    PlaceholderCall("CChatManager::AddSpeechBalloonByName(%s,%d,%d)", pszText, nChatType, nSpeakerId);
}

void CChatManager::AddNpcSpeechBalloon(int nNpcKind, int nNpcUnique, int nLine) {
    PlaceholderCall("CChatManager::AddNpcSpeechBalloon(%d,%d,%d)", nNpcKind, nNpcUnique, nLine);
}

void CChatManager::RemoveNpcBalloon(int /*nNpcKind*/, int /*nNpcUnique*/) {}

void CChatManager::RemoveShopSign(int nOwnerId, int nMode) {
    PlaceholderCall("CChatManager::RemoveShopSign(%d,%d)", nOwnerId, nMode);
}

bool CChatManager::ClickShopSign() {
    return false;
}

void CChatManager::LoadTextures() {}

void CChatManager::CreateFonts(const char* /*pszGameDir*/) {}

void CChatManager::ScrollToEnd() {}

bool IsDbcsCharBoundary(const char* pszText, int nLength) {
    // A lead byte (0x81..0xFE) starts a two-byte character.
    if (pszText == nullptr || nLength <= 0)
        return true;
    int i = 0;
    while (i < nLength && pszText[i] != '\0') {
        const unsigned char c = static_cast<unsigned char>(pszText[i]);
        i += (c >= 0x81 && c <= 0xFE && pszText[i + 1] != '\0') ? 2 : 1;
    }
    return i <= nLength;
}

// TODO: the system lines, name labels, balloons and signs; until they are
// built the render's steps draw nothing.
void CChatManager::TickSystemLines(float /*fDelta*/) {}

bool CChatManager::DrawNameLabels() {
    return true;
}

void CChatManager::EndNameTagBatch() {}

void CChatManager::DrawSpeechBalloons(float /*fDelta*/) {}

void CChatManager::DrawShopSigns(float /*fDelta*/) {}
