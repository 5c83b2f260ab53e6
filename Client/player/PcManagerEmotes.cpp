// Greeting and taunt words of received chat lines.
#include "net/ClientSession.h"
#include "platform/TextEncoding.h"
#include "player/ChatLineWords.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"

#include <string_view>

namespace {

struct EmoteWord {
    const char* pszWord;
    int nMotion;
};

constexpr EmoteWord kEmoteWords[] = {
    {"안녕", 125},   {"안녕하세요", 125}, {"고", 126},    {"고고", 126},
    {"고고고", 126}, {"한판?", 127},      {"꺼져!", 128},
};
constexpr int kInterfaceWordMotion = 193;
constexpr int kInterfaceWordEntry = 53;

// The motion of the keyword that the whole text is, -1 none.
int EmoteMotion(std::string_view text) {
    // The text must be the keyword and nothing more; a greeting inside a longer sentence gives no
    // motion.
    for (const EmoteWord& w : kEmoteWords)
        if (EqualsIgnoringAsciiCase(text, plat::Cp949Literal(w.pszWord)))
            return w.nMotion;
    const char* word = g_InterfaceManager.GetInterfaceText(0, kInterfaceWordEntry);
    // An empty interface word is skipped, otherwise an empty chat line would match it.
    if (word != nullptr && word[0] != '\0' && EqualsIgnoringAsciiCase(text, word))
        return kInterfaceWordMotion;
    return -1;
}

bool IsIdle(const CCharacter& chr) {
    return chr.m_Action.code == 0 || chr.m_Action.code == 5000;
}

} // namespace

// True means that the speaker is known, whether or not a motion was played. Null text, a line with
// a slash and a speaker who is not active give false.
bool CPcManager::PlayChatEmote(int nSpeakerId, const char* pszText) {
    if (pszText == nullptr || pszText[0] == '/')
        return false;
    const int nMotion = EmoteMotion(pszText);
    if (nSpeakerId == m_MyEntry.nUnique) {
        // The motion must not break into another action or a ride; without both tests it would
        // replace what the character is doing.
        if (nMotion != -1 && !IsRidingHorse(kOwnIndex) && IsIdle(m_MyCharacter))
            m_MyCharacter.SetMotion(nMotion);
        return true;
    }
    const int nIndex = FindPcIndex(nSpeakerId);
    if (nIndex < 0 || nIndex >= kMaxPcs || m_PcCharacter[nIndex].m_bActive != 1) {
        // The speaker's data is asked for, and this line's motion is not made up later.
        g_Session.SendPlayerInfoRequest(nSpeakerId);
        return false;
    }
    CCharacter& chr = m_PcCharacter[nIndex];
    if (nMotion != -1 && !IsRidingHorse(nIndex) && chr.m_bInView != 0 && IsIdle(chr))
        chr.SetMotion(nMotion);
    return true;
}
