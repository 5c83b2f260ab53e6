/*
 * Reads a quest's definition and texts from the data files, answers questions about single fields
 * and draws the quest's detail view. Load takes the definition first, because it names the text
 * file, then cuts that file's fixed sections into the line lists of m_Texts. The line counts
 * stored beside the lists are the bounds DrawDetail relies on, so lists and counts must change
 * together. Progress lives apart in m_State, which Load leaves alone and Clear resets.
 */
#include "player/QuestRecord.h"

#include "app/ErrorLog.h"
#include "net/DbcsText.h"
#include "pack/FileManager.h"
#include "pack/PackFile.h"
#include "platform/GfxFont.h"
#include "ui/InterfaceManager.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kQuestLineMax = 63;       // bytes of one display line
constexpr int kQuestParagraphMax = 127; // bytes of a paragraph that are read
constexpr int kQuestShortParagraph = 32;

// Offsets of the ".qtx" fields.
constexpr int kQtxTitle = 0;
// A field ends where the next begins, so sizes are differences of these offsets: the heading has
// 96 - 64 = 32 bytes, the description 608 - 96 = 512. The notes run to kTextFileSize, 864 - 736 =
// 128 bytes.
constexpr int kQtxHeading = 64;
constexpr int kQtxDescription = 96;
constexpr int kQtxGoals = 608;
constexpr int kQtxNotes = 736;

// The next paragraph of text[pos..n): its start and length; false at the end.
bool NextQuestParagraph(const char* p, size_t n, size_t& pos, size_t& start, size_t& length) {
    // Skipping the whole run of slashes keeps empty paragraphs out: "a//b" gives "a" and "b", and
    // "///" gives none.
    while (pos < n && p[pos] == '/')
        ++pos;
    if (pos >= n)
        return false;
    start = pos;
    while (pos < n && p[pos] != '/')
        ++pos;
    // pos stays on the closing slash, which the next call skips.
    length = pos - start;
    return true;
}

// Sets the line to p[0..n) cut to at most nMax bytes on a character boundary.
void SetQuestLine(OwnedText& line, const char* p, int n, int nMax) {
    line.Set(p, static_cast<size_t>(DbcsCutLength(p, n, nMax)));
}

// Copies a fixed text field (nField bytes) into pszOut (nOutSize bytes),
// terminated and cut on a character boundary.
void CopyQuestField(char* pszOut, int nOutSize, const char* pField, int nField) {
    // A field filled to its last byte has no terminator, so the search must stop at nField.
    const int n = static_cast<int>(strnlen(pField, static_cast<size_t>(nField)));
    // One byte is kept back for the terminator. A full 64-byte title gives 63 bytes, or 62 when
    // the 63rd would be half of a two-byte character.
    const int take = DbcsCutLength(pField, n, nOutSize - 1);
    std::memcpy(pszOut, pField, static_cast<size_t>(take));
    std::memset(pszOut + take, 0, static_cast<size_t>(nOutSize - take));
}

size_t FieldLength(const char* p, size_t nField) {
    return strnlen(p, nField);
}

} // namespace

int CutQuestText(const char* pszText, size_t nLength, int nWidth, OwnedText* pLines, int nMaxLines) {
    int count = 0;
    size_t pos = 0;
    size_t start = 0;
    size_t length = 0;
    while (count < nMaxLines && NextQuestParagraph(pszText, nLength, pos, start, length)) {
        const char* p = pszText + start;
        // What lies beyond the 127 bytes is dropped, not carried into the next line, because pos
        // has already passed the whole paragraph.
        const int n = DbcsCutLength(p, static_cast<int>(std::min<size_t>(length, 4096)), kQuestParagraphMax);
        // This limit does not depend on nWidth: a goal of 30 bytes stays one line although goals
        // are cut near byte 28.
        if (n <= kQuestShortParagraph) {
            SetQuestLine(pLines[count++], p, n, kQuestLineMax);
            continue;
        }
        // Walk to the character at byte nWidth - 1 or nWidth.
        int cut = n;
        // Steps by characters, since a byte position alone cannot tell the second half of a
        // two-byte character from a new one. For width 32, a two-byte character starting at byte
        // 31 gives a cut of 33; at byte 32, a single byte is taken along (33) and a two-byte
        // character is left for the next line (32).
        for (int i = 0; i < n;) {
            const int len = DbcsCharLength(p + i, n - i);
            if (len == 2 && i == nWidth - 1) {
                cut = nWidth + 1; // the character is taken whole
                break;
            }
            if (i == nWidth) {
                cut = len == 2 ? nWidth : nWidth + 1;
                break;
            }
            i += len;
        }
        SetQuestLine(pLines[count++], p, cut, kQuestLineMax);
        int rest = cut;
        // A space at the break would indent the next line. With a cut of exactly nWidth the rest
        // starts with a two-byte character, so there is no space to skip.
        if (cut == nWidth + 1 && rest < n && p[rest] == ' ')
            ++rest;
        // The rest is not cut a second time. Of 127 single-byte characters at width 32, the first
        // line takes 33 and the second 63 of the remaining 94; the last 31 are lost.
        if (rest < n && count < nMaxLines)
            SetQuestLine(pLines[count++], p + rest, n - rest, kQuestLineMax);
    }
    return count;
}

int SplitQuestNotes(const char* pszText, size_t nLength, OwnedText* pLines, int nMaxLines) {
    int count = 0;
    size_t pos = 0;
    size_t start = 0;
    size_t length = 0;
    while (count < nMaxLines && NextQuestParagraph(pszText, nLength, pos, start, length)) {
        const int n = DbcsCutLength(pszText + start, static_cast<int>(std::min<size_t>(length, 4096)),
                                    kQuestParagraphMax);
        // No second line here: a note of 100 bytes keeps its first 63 at most.
        SetQuestLine(pLines[count++], pszText + start, n, kQuestLineMax);
    }
    return count;
}

void QuestTextBlock::Free() {
    for (OwnedText& t : first)
        t.Free();
    for (OwnedText& t : second)
        t.Free();
    for (OwnedText& t : third)
        t.Free();
}

void QuestReward::Clear() {
    *this = QuestReward{};
}

uint16_t QuestRecord::TextFile() const {
    uint16_t w;
    // Copied bytewise, as the definition is a plain byte array that promises no alignment for
    // wider types. The other field readers do the same.
    std::memcpy(&w, m_Definition + 4, sizeof(w));
    return w;
}

int32_t QuestRecord::NeededItem(int n) const {
    if (n < 0 || n >= kNeededItems)
        return 0;
    int32_t code;
    // Five codes of 4 bytes fill offsets 20 to 39, and the target codes follow at 40.
    std::memcpy(&code, m_Definition + 20 + 4 * n, sizeof(code));
    return code;
}

uint16_t QuestRecord::DefinitionWord(int nAt) const {
    uint16_t w;
    // nAt is not checked, so callers must keep it at most kDefinitionSize - 2. The accessors in
    // the class pass fixed offsets from 6 to 14.
    std::memcpy(&w, m_Definition + nAt, sizeof(w));
    return w;
}

int32_t QuestRecord::TargetCode(int n) const {
    if (n < 0 || n >= kTargets)
        return 0;
    int32_t code;
    std::memcpy(&code, m_Definition + 40 + 4 * n, sizeof(code));
    return code;
}

int QuestRecord::TargetCount(int n) const {
    // With nSecond 0x00050012, target 0 counts 0x12 = 18 and target 1 counts 5. The state has no
    // count for target 2, which reads as 0.
    if (n == 0)
        return m_State.SecondWord();
    if (n == 1)
        return m_State.SecondByte();
    return 0;
}

QuestReward QuestRecord::Reward(int n) const {
    QuestReward reward = {};
    // The three entries start at bytes 164, 176 and 188. An index outside them returns the zeroed
    // entry.
    if (n >= 0 && n < kRewards)
        std::memcpy(&reward, m_Definition + 164 + 12 * n, sizeof(reward));
    return reward;
}

void QuestRecord::ClearTexts() {
    m_Texts.Free();
    // Counts and scroll go to 0 along with the lines, or DrawDetail would go on drawing slots that
    // were freed.
    m_byDescScroll = 0;
    m_byDescCount = 0;
    m_byGoalCount = 0;
    m_byNoteCount = 0;
}

void QuestRecord::Clear() {
    ClearTexts();
    std::memset(m_Definition, 0, sizeof(m_Definition));
    std::memset(m_szTitle, 0, sizeof(m_szTitle));
    std::memset(m_szHeading, 0, sizeof(m_szHeading));
    m_byRequiredCount = 0;
    m_dwTime = 0;
    m_bLoaded = 0;
    m_State = QuestState{};
    m_byHover = 0;
}

void QuestRecord::Load(int nQuest) {
    char szPath[64];
    std::snprintf(szPath, sizeof(szPath), "Etc\\Quest\\%d.qst", nQuest);
    CPackFile* pFile = g_FileManager.OpenDataFile(szPath);
    if (pFile == nullptr)
        return;
    // Read into a local buffer first, so that a short file cannot leave the record half
    // overwritten.
    uint8_t definition[kDefinitionSize] = {};
    const int nRead = pFile->ReadBytes(definition, kDefinitionSize);
    g_FileManager.CloseDataFile(pFile);
    if (nRead < kDefinitionSize) {
        // One flag serves all quests: the first short definition of the run is logged, later ones
        // are skipped silently. The atomic exchange lets a single caller win.
        static std::atomic<bool> s_bReported{false};
        if (!s_bReported.exchange(true)) {
            ErrorLogLocation(__FILE__, __LINE__);
            ErrorLogPrintf("%s : %d of %d bytes, the quest is left out", szPath, nRead, kDefinitionSize);
        }
        return;
    }
    // From here on the old quest is replaced. The copy must precede the second path, since
    // TextFile reads the number from m_Definition.
    std::memcpy(m_Definition, definition, sizeof(m_Definition));
    m_byRequiredCount = m_Definition[112];
    ClearTexts();
    std::memset(m_szTitle, 0, sizeof(m_szTitle));
    std::memset(m_szHeading, 0, sizeof(m_szHeading));

    std::snprintf(szPath, sizeof(szPath), "Etc\\Quest\\%d.qtx", TextFile());
    pFile = g_FileManager.OpenDataFile(szPath);
    if (pFile == nullptr) {
        // A quest without texts still counts as loaded, because its definition is complete.
        m_bLoaded = 1;
        return;
    }
    // The zeroes stand in for what a short text file does not supply, so its missing fields come
    // out empty.
    char text[kTextFileSize] = {};
    pFile->ReadBytes(text, kTextFileSize);
    g_FileManager.CloseDataFile(pFile);

    CopyQuestField(m_szTitle, sizeof(m_szTitle), text + kQtxTitle, kQtxHeading - kQtxTitle);
    CopyQuestField(m_szHeading, sizeof(m_szHeading), text + kQtxHeading, kQtxDescription - kQtxHeading);
    const char* description = text + kQtxDescription;
    const char* goals = text + kQtxGoals;
    const char* notes = text + kQtxNotes;
    // The count cannot exceed the slot number passed in, at most 20, so it fits the byte.
    m_byDescCount =
        static_cast<uint8_t>(CutQuestText(description, FieldLength(description, kQtxGoals - kQtxDescription),
                                          kDescriptionWidth, m_Texts.first, QuestTextBlock::kFirstSlots));
    m_byGoalCount =
        static_cast<uint8_t>(CutQuestText(goals, FieldLength(goals, kQtxNotes - kQtxGoals), kGoalWidth,
                                          m_Texts.second, QuestTextBlock::kSecondSlots));
    m_byNoteCount = static_cast<uint8_t>(SplitQuestNotes(notes, FieldLength(notes, kTextFileSize - kQtxNotes),
                                                         m_Texts.third, QuestTextBlock::kThirdSlots));
    m_bLoaded = 1;
}

void QuestRecord::DrawDetail() const {
    CInterfaceManager& ui = g_InterfaceManager;
    plat::GfxFont* font = ui.m_pFont.get();
    CInterfaceMenu* window = ui.Menu(19);
    if (font == nullptr || window == nullptr)
        return;
    const MenuControl* anchor = window->Control(2);
    const int x = static_cast<int>(anchor->m_fX);
    const int y = static_cast<int>(anchor->m_fY);
    constexpr uint32_t kWhite = 0xFFFFFFFFu;
    constexpr uint32_t kBlack = 0xFF000000u;
    constexpr uint32_t kTopLeft = plat::kTextLeft | plat::kTextNoPrefix;
    constexpr uint32_t kCentred =
        plat::kTextCenter | plat::kTextVCenter | plat::kTextSingleLine | plat::kTextNoPrefix;
    // A slot without text yields an empty string, so DrawText does not get a null pointer.
    auto line = [](const OwnedText& t) { return t.Get() != nullptr ? t.Get() : ""; };

    font->Begin();
    font->DrawText(m_szTitle, {x + 25, y + 54, x + 277, y + 66}, kTopLeft, kWhite);
    font->DrawText(m_szHeading, {x + 68, y + 75, x + 277, y + 88}, kTopLeft, kBlack);
    for (int j = 0; j < 5; ++j) {
        const int s = m_byDescScroll + j;
        if (s < m_byDescCount && s < QuestTextBlock::kFirstSlots)
            font->DrawText(line(m_Texts.first[s]), {x + 68, y + 96 + 12 * j, x + 277, y + 109 + 12 * j},
                           kTopLeft, kBlack);
    }
    // Two goals and two notes have room here, though their lists can hold five.
    for (int j = 0; j < 2; ++j) {
        if (j < m_byGoalCount)
            font->DrawText(line(m_Texts.second[j]), {x + 68, y + 166 + 14 * j, x + 277, y + 181 + 14 * j},
                           kTopLeft, kBlack);
        if (j < m_byNoteCount)
            font->DrawText(line(m_Texts.third[j]), {x + 69, y + 198 + 14 * j, x + 277, y + 213 + 14 * j},
                           kTopLeft, kBlack);
    }
    auto centred = [&](int nControl, const char* pszText) {
        const int32_t* r = window->Control(nControl)->m_rcScreen;
        font->DrawText(pszText, {r[0], r[1], r[2], r[3]}, kCentred, kBlack);
    };
    char szText[32];
    // The count done is the third byte of nProgress: 0x00030000 with 5 required draws "3 / 5".
    std::snprintf(szText, sizeof(szText), "%d / %d", m_State.CountDone(), m_byRequiredCount);
    centred(24, szText);
    // The controls run against the target order: 25 shows the count of target 1, 26 that of target
    // 0.
    std::snprintf(szText, sizeof(szText), "%d", m_State.SecondByte());
    centred(25, szText);
    std::snprintf(szText, sizeof(szText), "%d", m_State.SecondWord());
    centred(26, szText);
    font->End();
}
