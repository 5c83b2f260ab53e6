/*
 * Fills the fixed-size text tables of the interface from pack files and answers lookups in them. A
 * Load method opens one member through ReadMember and hands it to the matching Read method, which
 * can also be called on a file that is already open. There a TableReader cuts each ":" line into
 * fields, the id is checked against its table, and CopyText stores the text. Refused lines are
 * counted and reported once per file. The quest list differs: it is filtered by the player's job
 * while it is read, so it has to be read again when the job changes.
 */
#include "ui/InterfaceTextTables.h"

#include "app/DebugConsole.h"
#include "net/DbcsText.h"
#include "pack/FileManager.h"
#include "pack/PackFile.h"
#include "pack/TextTable.h"

#include <cstring>
#include <initializer_list>

namespace {

// Lines of the text tables hold at most 255 characters and their line feed.
constexpr int kLineChars = 256;
// Fields after the first token that any table reads.
constexpr int kMaxFields = 11;

// A text table being read: its data lines, cut into fields.
class TableReader {
public:
    // Keeps only a reference. ReadMember closes the file as soon as its callback returns, so a
    // reader must not outlive that callback.
    explicit TableReader(CPackFile& file) : m_File(file) {}

    // The next line; null ends the table.
    char* Next() { return m_File.ReadLine(m_szLine, kLineChars); }

    // The fields of a data line after its first token (the ":" and what
    // follows it up to the first tab); 0 for any other line.
    int Fields(char* pszLine) {
        if (pszLine[0] != ':')
            return 0;
        char* all[kMaxFields + 1];
        // One slot more than kMaxFields, because the split also returns the first token, which the
        // loop below drops: 12 tokens give fields 0..10.
        const int n = TextTableSplit(pszLine, all, kMaxFields + 1);
        // Only the fields of this line are written. Higher entries keep their pointers from an
        // earlier line, or null, so callers compare an index with the returned count before they
        // use it.
        for (int i = 1; i < n; ++i)
            m_pFields[i - 1] = all[i];
        return n > 0 ? n - 1 : 0;
    }

    // Neither accessor checks i; it must be below the count that Fields returned for the current
    // line.
    const char* Field(int i) const { return m_pFields[i]; }
    int Number(int i) const { return TextTableNumber(m_pFields[i]); }

    // Counts a line that was refused.
    void Bad() { ++m_nBad; }
    // One console line for the refused lines of the file.
    void Report(const char* pszPath) const {
        if (m_nBad > 0)
            g_DebugConsole.Log("\n %s : %d lines refused", pszPath, m_nBad);
    }

private:
    CPackFile& m_File;
    // 255 characters, the line feed and a terminating zero make 257 bytes.
    char m_szLine[kLineChars + 1] = {};
    char* m_pFields[kMaxFields] = {};
    int m_nBad = 0;
};

// Copies the text into its entry of nSize bytes, cut at a character boundary.
void CopyText(char* pszDest, int nSize, const char* pszText) {
    // One byte is held back for the terminating zero. A long text of two-byte characters going
    // into a 32-byte entry has 31 bytes to use, is cut to 30, and the last two bytes become zero.
    // Zeroing the whole rest also removes the tail of a longer text stored there before.
    const int nLength = static_cast<int>(std::strlen(pszText));
    const int nTake = DbcsCutLength(pszText, nLength, nSize - 1);
    std::memcpy(pszDest, pszText, static_cast<size_t>(nTake));
    std::memset(pszDest + nTake, 0, static_cast<size_t>(nSize - nTake));
}

// Takes the size from the array itself, so a call cannot pass a size that disagrees with its
// entry.
template <size_t N> void CopyText(char (&szDest)[N], const char* pszText) {
    CopyText(szDest, static_cast<int>(N), pszText);
}

bool InRange(int n, int nCount) {
    return n >= 0 && n < nCount;
}

// Opens the member, runs the reader over it and closes it; false when missing.
template <class Read> bool ReadMember(const char* pszPath, Read&& read) {
    CPackFile* pFile = g_FileManager.OpenDataFile(pszPath);
    if (pFile == nullptr)
        return false;
    // The callback may return early, since the close is done here and not by the reader.
    read(*pFile);
    g_FileManager.CloseDataFile(pFile);
    return true;
}

} // namespace

// Maps a filter byte to a set of jobs. Job 9, for example, is admitted by filters 0, 2, 3, 9, 200
// and 255, and by the unassigned numbers that fall through to the default.
bool QuestFilterAdmits(uint8_t byFilter, int nJob) {
    const auto oneOf = [nJob](std::initializer_list<int> jobs) {
        for (int j : jobs)
            if (j == nJob)
                return true;
        return false;
    };
    // Jobs 30..36 and 46..51. Filter 203 admits exactly these and 255 exactly the rest, while 202
    // leaves out job 30.
    const bool bSecondLine = (nJob >= 30 && nJob <= 36) || (nJob >= 46 && nJob <= 51);
    switch (byFilter) {
    case 0:
        return oneOf({0, 1, 2, 7, 8, 9, 10, 40, 41, 42, 43});
    case 1:
        return oneOf({1, 7, 8, 40, 41});
    case 2:
        return oneOf({2, 9, 10, 42, 43});
    case 3:
        return true;
    case 4:
        return oneOf({4, 5, 6, 11, 12, 44, 45});
    case 5:
        return oneOf({5, 11, 44});
    case 6:
        return oneOf({6, 12, 45});
    // Filter 0 without job 0; in the same way 201 is filter 4 without job 4.
    case 200:
        return oneOf({1, 2, 7, 8, 9, 10, 40, 41, 42, 43});
    case 201:
        return oneOf({5, 6, 11, 12, 44, 45});
    case 202:
        return (nJob >= 31 && nJob <= 36) || (nJob >= 46 && nJob <= 51);
    case 203:
        return bSecondLine;
    case 255:
        return !bSecondLine;
    default:
        if ((byFilter >= 7 && byFilter <= 12) || byFilter == 30)
            return nJob == byFilter;
        return true; // 13..29, 31..199, 204..254
    }
}

// The id filter strings and the quest list are not loaded here and need their own calls; the quest
// list depends on the player's job.
void CInterfaceTextTables::LoadTextTables() {
    LoadSysMsg();
    LoadSvrMsg();
    LoadInterfaceStr();
    LoadJobNames();
    LoadJenyItemIndex();
}

void CInterfaceTextTables::LoadSysMsg() {
    ReadMember("Interface\\sysmsg.dat", [this](CPackFile& f) { ReadSysMsg(f); });
}

void CInterfaceTextTables::LoadSvrMsg() {
    ReadMember("Interface\\svrmsg.dat", [this](CPackFile& f) { ReadSvrMsg(f); });
}

void CInterfaceTextTables::LoadInterfaceStr() {
    ReadMember("Interface\\interfacestr.dat", [this](CPackFile& f) { ReadInterfaceStr(f); });
}

void CInterfaceTextTables::LoadJobNames() {
    ReadMember("Interface\\jobname.dat", [this](CPackFile& f) { ReadJobNames(f); });
}

void CInterfaceTextTables::LoadJenyItemIndex() {
    // Cleared before the open, so a missing file leaves an empty table here, not the previous one.
    std::memset(m_JenyItemIndex, 0, sizeof(m_JenyItemIndex));
    ReadMember("Interface\\item\\JenyItem_Index.dat", [this](CPackFile& f) { ReadJenyItemIndex(f); });
}

void CInterfaceTextTables::LoadIdFilterStrings() {
    ReadMember("Etc\\IDCreateFilterStr.dat", [this](CPackFile& f) { ReadIdFilterStrings(f); });
}

void CInterfaceTextTables::LoadQuestList() {
    // The job is fetched once and captured by value, so the whole file is filtered for the same
    // job.
    const int nJob = QuestListJob();
    ReadMember("Etc\\Quest\\QuestList.dat", [this, nJob](CPackFile& f) { ReadQuestList(f, nJob); });
}

void CInterfaceTextTables::ReadSysMsg(CPackFile& file) {
    TableReader t(file);
    for (char* line = t.Next(); line != nullptr; line = t.Next()) {
        // Fields would also return 0 for such a line; testing first keeps lines that are not data
        // out of the refused count.
        if (line[0] != ':')
            continue;
        const int n = t.Fields(line);
        // The count is tested before Number(0), which would otherwise read a pointer left by an
        // earlier line.
        if (n == 0 || !InRange(t.Number(0), kSysMsgCount)) {
            t.Bad();
            continue;
        }
        SysMsgEntry& e = m_SysMsgTable[t.Number(0)];
        // A missing kind becomes 0 and a missing text becomes empty, so a line holding just an id
        // blanks its entry. When an id occurs twice, the later line wins.
        e.byKind = n > 1 ? static_cast<uint8_t>(t.Number(1)) : 0;
        CopyText(e.szText, n > 2 ? t.Field(2) : "");
    }
    t.Report("Interface\\sysmsg.dat");
}

void CInterfaceTextTables::ReadSvrMsg(CPackFile& file) {
    TableReader t(file);
    for (char* line = t.Next(); line != nullptr; line = t.Next()) {
        if (line[0] != ':')
            continue;
        const int n = t.Fields(line);
        if (n == 0 || !InRange(t.Number(0), kSvrMsgCount)) {
            t.Bad();
            continue;
        }
        SvrMsgEntry& e = m_SvrMsgTable[t.Number(0)];
        e.byKind = n > 1 ? static_cast<uint8_t>(t.Number(1)) : 0;
        CopyText(e.szText, n > 2 ? t.Field(2) : "");
    }
    t.Report("Interface\\svrmsg.dat");
}

void CInterfaceTextTables::ReadInterfaceStr(CPackFile& file) {
    TableReader t(file);
    int nSection = -1; // before the first "{"
    for (char* line = t.Next(); line != nullptr; line = t.Next()) {
        if (line[0] == '{') {
            // Each "{" opens the next section: 0 short texts, 1 and 2 long texts. The fourth moves
            // to 3, where the counter stays and all further data lines are skipped.
            if (nSection < 3)
                ++nSection;
            continue;
        }
        if (line[0] != ':' || nSection < 0 || nSection > 2)
            continue;
        const int n = t.Fields(line);
        // A line without an id gets -1, which fails every range check below and ends in Bad().
        const int nId = n > 0 ? t.Number(0) : -1;
        const char* pszText = n > 1 ? t.Field(1) : "";
        if (nSection == 0 && InRange(nId, InterfaceStrTable::kShortCount))
            CopyText(m_InterfaceStrTable.szShort[nId], pszText);
        else if (nSection == 1 && InRange(nId, InterfaceStrTable::kLongCount))
            CopyText(m_InterfaceStrTable.szLong1[nId], pszText);
        else if (nSection == 2 && InRange(nId, InterfaceStrTable::kLongCount))
            CopyText(m_InterfaceStrTable.szLong2[nId], pszText);
        else
            t.Bad();
    }
    t.Report("Interface\\interfacestr.dat");
}

void CInterfaceTextTables::ReadJobNames(CPackFile& file) {
    TableReader t(file);
    for (char* line = t.Next(); line != nullptr; line = t.Next()) {
        if (line[0] != ':')
            continue;
        const int n = t.Fields(line);
        if (n == 0 || !InRange(t.Number(0), kJobCount)) {
            t.Bad();
            continue;
        }
        // Row 13 of this file supplies the name that GetJobName shows for numbers without one of
        // their own.
        CopyText(m_szJobNames[t.Number(0)], n > 1 ? t.Field(1) : "");
    }
    t.Report("Interface\\jobname.dat");
}

void CInterfaceTextTables::ReadJenyItemIndex(CPackFile& file) {
    TableReader t(file);
    for (char* line = t.Next(); line != nullptr; line = t.Next()) {
        if (line[0] != ':')
            continue;
        const int n = t.Fields(line);
        // The item code is required as well as the id; only the name may be missing.
        if (n < 2 || !InRange(t.Number(0), kJenyItemCount)) {
            t.Bad();
            continue;
        }
        JenyItemRecord& r = m_JenyItemIndex[t.Number(0)];
        r.nItemCode = t.Number(1);
        CopyText(r.szName, n > 2 ? t.Field(2) : "");
    }
    t.Report("Interface\\item\\JenyItem_Index.dat");
}

void CInterfaceTextTables::ReadIdFilterStrings(CPackFile& file) {
    TableReader t(file);
    for (char* line = t.Next(); line != nullptr; line = t.Next()) {
        if (line[0] != ':')
            continue;
        const int n = t.Fields(line);
        if (n == 0 || !InRange(t.Number(0), kFilterStrCount)) {
            t.Bad();
            continue;
        }
        // Entries are 5 bytes, so at most four bytes of text are kept, enough for two double-byte
        // characters.
        CopyText(m_szIdFilterStr[t.Number(0)], n > 1 ? t.Field(1) : "");
    }
    t.Report("Etc\\IDCreateFilterStr.dat");
}

void CInterfaceTextTables::ReadQuestList(CPackFile& file, int nJob) {
    // List and counters start from zero on each read, so a second read replaces the list and does
    // not append. The tab, the scroll position and the window's flag are left alone.
    std::memset(m_QuestList, 0, sizeof(m_QuestList));
    m_nQuestListCount = 0;
    m_nQuestListOffered = 0;
    m_nQuestListJobSteps = 0;
    const bool bFirstLine = nJob == 1 || nJob == 2 || (nJob >= 7 && nJob <= 10);
    const bool bSecondLine = nJob == 5 || nJob == 6 || nJob == 11 || nJob == 12;
    TableReader t(file);
    for (char* line = t.Next(); line != nullptr; line = t.Next()) {
        if (line[0] != ':')
            continue;
        const int n = t.Fields(line);
        // Fields 0..9 are required; field 10, the name, is optional.
        if (n < 10) {
            t.Bad();
            continue;
        }
        // Filtering comes before the capacity check, so quests of other jobs neither take up room
        // nor count as refused.
        if (!QuestFilterAdmits(static_cast<uint8_t>(t.Number(0)), nJob))
            continue;
        // Once 256 quests are stored, further admitted lines are refused, which keeps the index
        // below in range.
        if (m_nQuestListCount >= kQuestListMax) {
            t.Bad();
            continue;
        }
        QuestListEntry& q = m_QuestList[m_nQuestListCount];
        q.wGiver = static_cast<uint16_t>(t.Number(1));
        q.byAvailability = static_cast<uint8_t>(t.Number(2));
        q.wNumber = static_cast<uint16_t>(t.Number(3));
        q.nMinLevel = t.Number(4);
        q.nMaxLevel = t.Number(5);
        q.byIconKind = static_cast<uint8_t>(t.Number(6));
        for (int i = 0; i < 3; ++i)
            q.nValues[i] = t.Number(7 + i);
        // Without a name the entry keeps the empty one left by the clearing above.
        if (n > 10)
            CopyText(q.szName, t.Field(10));
        ++m_nQuestListCount;
        if (q.byAvailability == 1)
            ++m_nQuestListOffered;
        // Job steps count up to quest 504 for jobs 1, 2 and 7..10, and up to 514 for jobs 5, 6, 11
        // and 12; other jobs count none. The stop at 255 keeps the one-byte counter from wrapping
        // to 0.
        if (q.byAvailability == 3 && m_nQuestListJobSteps < 255 &&
            ((bFirstLine && q.wNumber <= 504) || (bSecondLine && q.wNumber <= 514)))
            ++m_nQuestListJobSteps;
    }
    t.Report("Etc\\Quest\\QuestList.dat");
}

// Only empties the state; the list stays empty until LoadQuestList or ReadQuestList runs again.
void CInterfaceTextTables::ResetMapEntryState() {
    m_byQuestTab = 1;
    m_byQuestDetail = 0;
    std::memset(m_QuestList, 0, sizeof(m_QuestList));
    m_nQuestListCount = 0;
    m_nQuestListOffered = 0;
    m_nQuestListJobSteps = 0;
    m_nQuestListTop = 0;
    m_byQuestListFlag = 0;
}

// Never returns null. The pointer leads into the table itself, so a later load changes the text
// behind it.
const char* CInterfaceTextTables::GetInterfaceText(int nSection, int nEntry) const {
    if (nSection == 0 && InRange(nEntry, InterfaceStrTable::kShortCount))
        return m_InterfaceStrTable.szShort[nEntry];
    if (nSection == 1 && InRange(nEntry, InterfaceStrTable::kLongCount))
        return m_InterfaceStrTable.szLong1[nEntry];
    if (nSection == 2 && InRange(nEntry, InterfaceStrTable::kLongCount))
        return m_InterfaceStrTable.szLong2[nEntry];
    return "";
}

const char* CInterfaceTextTables::GetJobName(int nJob) const {
    // Jobs 0..12, 30..36 and 40..51 have names; every other number shows entry 13.
    const bool bNamed = (nJob >= 0 && nJob <= 12) || (nJob >= 30 && nJob <= 36) || (nJob >= 40 && nJob <= 51);
    // The fallback also keeps the index inside the 64 entries: jobs 20, 64 and -1 all read entry
    // 13.
    return m_szJobNames[bNamed ? nJob : kUnknownJob];
}

// Scans all 256 records, including those no line has filled. These hold code 0, so code 0 counts
// as listed while any of them remains.
bool CInterfaceTextTables::IsCodeUnlisted(int nItemCode) const {
    for (const JenyItemRecord& r : m_JenyItemIndex)
        if (r.nItemCode == nItemCode)
            return false;
    return true;
}
