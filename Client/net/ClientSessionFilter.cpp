/*
 * Loads the list of refused words and checks names and chat lines against it. A text is first
 * squeezed, which takes its separators out, so that "b-a-d" is found as "bad"; names are then
 * refused, and chat lines get replacement texts. LoadWordList has to run first, since without it
 * the list and the replacement texts are empty. A small text history that does not depend on the
 * list is kept here too.
 */
#include "net/ClientSession.h"

#include "net/DbcsText.h"
#include "pack/FileManager.h"
#include "pack/PackFile.h"
#include "platform/TextEncoding.h"
#include "ui/InterfaceManager.h"

#include <cstring>

namespace {

constexpr int kTextBuffer = 256; // the filter works on at most 255 bytes of text

} // namespace

void CClientSession::LoadWordList() {
    static constexpr const char* kReplacements[5] = {"@", "^^", "(^o^)", "(^o^)v", "~(^o^)~"};
    for (int i = 0; i < 5; ++i) {
        std::memset(m_szReplaceText[i], 0, sizeof(m_szReplaceText[i]));
        std::memcpy(m_szReplaceText[i], kReplacements[i], std::strlen(kReplacements[i]));
    }
    // The list starts afresh, so a second call does not add the words twice. The replacement texts
    // above are set before the file is opened and exist even when it is missing.
    m_FilterWords.clear();
    m_FilterWords.reserve(kMaxFilterWords);
    m_nFilterWordCount = 0;

    CPackFile* pFile = g_FileManager.OpenDataFile("Etc\\ftr.dat");
    if (pFile == nullptr)
        return; // no list: the filter accepts everything

    char line[kTextBuffer + 1];
    while (m_nFilterWordCount < kMaxFilterWords && pFile->ReadLine(line, kTextBuffer) != nullptr) {
        int start = 0, length = 0;
        if (!DbcsFirstToken(line, static_cast<int>(std::strlen(line)), " \r\n\t", &start, &length))
            break; // a line without a word ends the list
        std::array<char, kFilterWordLength + 1> word = {};
        // Words are cut at 15 bytes and the zeroed array supplies the terminator. The cut ignores
        // character borders, so a stored word may end in half of a two-byte character.
        std::memcpy(word.data(), line + start,
                    static_cast<size_t>(length < kFilterWordLength ? length : kFilterWordLength));
        m_FilterWords.push_back(word);
        ++m_nFilterWordCount;
    }
    g_FileManager.CloseDataFile(pFile);
}

// A replacement is never longer than the word it stands for: 1 byte becomes 1, 2 to 4 become 2, 5
// stay 5, 6 stay 6 and longer ones become 7. FilterWords relies on this to replace inside its
// fixed buffer, so a longer text here would break that.
const char* CClientSession::ReplacementFor(int nLength) const {
    if (nLength <= 1)
        return m_szReplaceText[0];
    if (nLength <= 4)
        return m_szReplaceText[1];
    if (nLength == 5)
        return m_szReplaceText[2];
    if (nLength == 6)
        return m_szReplaceText[3];
    return m_szReplaceText[4];
}

bool CClientSession::FilterWords(const char* pszText, int nMode, char* pszOut, int nOutSize) {
    // A chat line's output is always defined: empty unless something was replaced.
    if (nMode == 0 && pszOut != nullptr && nOutSize > 0)
        std::memset(pszOut, 0, static_cast<size_t>(nOutSize));
    // The smaller of the two counts is used, so a counter that disagrees with the vector cannot
    // lead past its end.
    const int nWords = static_cast<int>(m_FilterWords.size()) < m_nFilterWordCount
                           ? static_cast<int>(m_FilterWords.size())
                           : m_nFilterWordCount;
    if (nWords <= 0 || pszText == nullptr)
        return true;

    const int nText = static_cast<int>(strnlen(pszText, kTextBuffer - 1));
    char squeezed[kTextBuffer];
    int tokens = 0;
    int n = DbcsSqueeze(pszText, nText, kNameSeparators, squeezed, sizeof(squeezed), &tokens);
    // A text made only of separators has nothing to compare and is accepted in every mode.
    if (tokens == 0)
        return true;

    if (nMode == 1 || nMode == 2) {
        const std::string& helper = plat::Cp949Literal("도우미");
        for (int i = 0; i < nWords; ++i) {
            const char* word = m_FilterWords[static_cast<size_t>(i)].data();
            const int nWord = static_cast<int>(std::strlen(word));
            // Mode 2 passes over the list entries that contain the helper word; all other entries
            // still refuse the text.
            if (nMode == 2 && DbcsFind(word, nWord, 0, helper.data(), static_cast<int>(helper.size())) >= 0)
                continue;
            if (DbcsFind(squeezed, n, 0, word, nWord) >= 0) {
                g_InterfaceManager.ShowSystemMessage(150);
                return false;
            }
        }
        return true;
    }
    if (nMode != 0)
        return true;

    // A chat line: from the last word down to the third (the first two only
    // refuse names). After a replacement the search goes on behind it, so a
    // listed word inside a replacement text is never found again.
    bool bReplaced = false;
    for (int i = nWords - 1; i >= 2; --i) {
        const char* word = m_FilterWords[static_cast<size_t>(i)].data();
        const int nWord = static_cast<int>(std::strlen(word));
        int from = 0;
        int pos;
        while ((pos = DbcsFind(squeezed, n, from, word, nWord)) >= 0) {
            // A word cut inside a character takes the whole character.
            const int end = DbcsBoundaryAtOrAfter(squeezed, n, pos + nWord);
            const char* rep = ReplacementFor(nWord);
            const int nRep = static_cast<int>(std::strlen(rep));
            std::memmove(squeezed + pos + nRep, squeezed + end, static_cast<size_t>(n - end));
            std::memcpy(squeezed + pos, rep, static_cast<size_t>(nRep));
            n = n - (end - pos) + nRep;
            squeezed[n] = '\0';
            // Without this step a word equal to its own replacement would be found at the same
            // place forever.
            from = pos + nRep;
            bReplaced = true;
        }
    }
    if (bReplaced && pszOut != nullptr && nOutSize > 0) {
        // One byte is kept for the terminator, and the cut falls between characters. The output is
        // the squeezed text, so the line's separators are gone from it.
        const int take = DbcsCutLength(squeezed, n, nOutSize - 1);
        std::memcpy(pszOut, squeezed, static_cast<size_t>(take));
        pszOut[take] = '\0';
    }
    return true;
}

int CClientSession::FindFilterWord(const char* pszWord) const {
    if (pszWord == nullptr)
        return -1;
    const int nWords = static_cast<int>(m_FilterWords.size()) < m_nFilterWordCount
                           ? static_cast<int>(m_FilterWords.size())
                           : m_nFilterWordCount;
    // The comparison is exact and covers whole words. Since stored words are cut at 15 bytes, a
    // longer pszWord finds nothing.
    for (int i = 0; i < nWords && i < kMaxFilterWords; ++i)
        if (std::strcmp(m_FilterWords[static_cast<size_t>(i)].data(), pszWord) == 0)
            return i;
    return -1;
}

bool CClientSession::CheckHelperWord(const char* pszText) {
    if (pszText == nullptr)
        return true;
    const int nText = static_cast<int>(strnlen(pszText, kTextBuffer - 1));
    char squeezed[kTextBuffer];
    int tokens = 0;
    // Squeezing first means that separators typed between the characters do not hide the word. The
    // word list plays no part here.
    const int n = DbcsSqueeze(pszText, nText, kNameSeparators, squeezed, sizeof(squeezed), &tokens);
    const std::string& helper = plat::Cp949Literal("도우미");
    if (tokens > 0 && DbcsFind(squeezed, n, 0, helper.data(), static_cast<int>(helper.size())) >= 0) {
        g_InterfaceManager.ShowSystemMessage(97);
        return false;
    }
    return true;
}

void CClientSession::AddTextHistory(const char* pszText) {
    int free = 0;
    // An entry counts as free when its first byte is zero. A null or empty text therefore leaves
    // its entry free, and the next call uses it again.
    while (free < kTextHistorySize && m_TextHistory[free][0] != '\0')
        ++free;
    if (free == kTextHistorySize) {
        // Entries 1..9 move down by one, which overwrites the oldest. Entry 9 still holds its old
        // text afterwards, so it is zeroed below before the new one is written.
        std::memmove(m_TextHistory[0], m_TextHistory[1], sizeof(m_TextHistory) - sizeof(m_TextHistory[0]));
        free = kTextHistorySize - 1;
    }
    char* entry = m_TextHistory[free];
    std::memset(entry, 0, kTextHistoryLength);
    if (pszText != nullptr) {
        const int n = static_cast<int>(strnlen(pszText, kTextHistoryLength));
        const int take = DbcsCutLength(pszText, n, kTextHistoryLength - 1);
        std::memcpy(entry, pszText, static_cast<size_t>(take));
    }
}
