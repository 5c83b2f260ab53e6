// The player manager's start-up tables and the placing after a map load.
#include "app/ErrorLog.h"
#include "net/DbcsText.h"
#include "pack/FileManager.h"
#include "pack/PackFile.h"
#include "pack/TextTable.h"
#include "player/PcDataTables.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ChatManager.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Lines of the start-up tables hold at most 255 characters and their line feed.
constexpr int kLineChars = 256;

// Copies the text into an entry of nSize bytes, cut at a character boundary.
void CopyStartupText(char* pszDest, int nSize, const char* pszText) {
    // One byte is held back for the terminator. With nSize 8, ten single-byte characters are cut
    // to 7; if a two-byte character would straddle that limit, 6 bytes are copied.
    const int nTake = DbcsCutLength(pszText, static_cast<int>(std::strlen(pszText)), nSize - 1);
    std::memcpy(pszDest, pszText, static_cast<size_t>(nTake));
    // At least one zero is written, and the whole tail is cleared, so nothing of an earlier,
    // longer text remains.
    std::memset(pszDest + nTake, 0, static_cast<size_t>(nSize - nTake));
}

// The data lines of a start-up table: comment lines are skipped (and
// reported through bComment); null ends the table at its end, at an empty
// line and at a line without a field.
class StartupTable {
public:
    // The table keeps a reference, so the file must stay open while it is in use; the readers
    // create it locally and finish before ReadMember closes the file.
    explicit StartupTable(CPackFile& file) : m_File(file) {}

    // The next data line's fields; 0 ends the table.
    int Next(char** fields, int nMaxFields, bool* pbCommentSeen = nullptr) {
        while (m_File.ReadLine(m_szLine, kLineChars) != nullptr) {
            if (TextTableIsComment(m_szLine)) {
                if (pbCommentSeen != nullptr)
                    *pbCommentSeen = true;
                continue;
            }
            return TextTableSplit(m_szLine, fields, nMaxFields);
        }
        return 0;
    }

private:
    CPackFile& m_File;
    // Each call of Next overwrites this buffer, so callers use up their fields before asking for
    // the next line.
    char m_szLine[kLineChars + 1] = {};
};

// A file that cannot be opened leaves the tables as they were, because the clearing happens inside
// the readers.
template <class Read> void ReadMember(const char* pszPath, Read&& read) {
    CPackFile* pFile = g_FileManager.OpenDataFile(pszPath);
    if (pFile == nullptr)
        return;
    read(*pFile);
    // An early return in a reader only leaves the callback, so the file is still closed.
    g_FileManager.CloseDataFile(pFile);
}

} // namespace

void CPcManager::LoadMapTable() {
    ReadMember("Etc\\map.dat", [this](CPackFile& file) { ReadMapTable(file); });
}

// The first comment line switches from map names to entry texts, and bTexts is never reset. A
// comment placed above or among the name rows would therefore turn the names after it into texts.
void CPcManager::ReadMapTable(CPackFile& file) {
    std::memset(m_MapName, 0, sizeof(m_MapName));
    std::memset(g_MapEntryText, 0, sizeof(g_MapEntryText));
    StartupTable table(file);
    char* fields[2];
    bool bTexts = false;
    for (int nRow = 0;;) {
        const int nFields = table.Next(fields, 2, &bTexts);
        if (nFields == 0)
            return;
        if (bTexts) {
            // The text section: each line's first field is the next row.
            if (nRow >= kMapEntryRows)
                return;
            CopyStartupText(g_MapEntryText[nRow++], kMapEntryTextSize, fields[0]);
            continue;
        }
        const int nMap = TextTableNumber(fields[0]);
        // A number equal to kMapCount ends the whole read, texts included, while other numbers
        // outside the table only lose their own row.
        if (nMap == kMapCount)
            return;
        if (nMap < 0 || nMap >= kMapCount || nFields < 2)
            continue;
        // A repeated map number replaces the earlier name.
        CopyStartupText(m_MapName[nMap], kMapNameSize, fields[1]);
    }
}

void CPcManager::LoadGmWarpCommands() {
    ReadMember("Etc\\GmWarpCommand.dat", [this](CPackFile& file) { ReadWarpCommands(file); });
}

void CPcManager::ReadWarpCommands(CPackFile& file) {
    std::memset(m_WarpCommand, 0, sizeof(m_WarpCommand));
    StartupTable table(file);
    char* fields[4];
    bool bReported = false;
    // The index advances only for valid records, so the table has no gaps: if the second line is
    // bad, the third fills slot 1.
    for (int nRecord = 0; nRecord < kWarpCommands;) {
        const int nFields = table.Next(fields, 4);
        if (nFields == 0)
            return;
        int nValue[3] = {};
        bool bValid = nFields == 4;
        for (int k = 0; k < 3 && bValid; ++k) {
            nValue[k] = TextTableNumber(fields[k]);
            // The range is checked before the narrowing to 16 bits, where 65536 would turn into 0.
            // The first bad value also stops the loop.
            bValid = nValue[k] >= 0 && nValue[k] <= 0xFFFF;
        }
        if (!bValid) {
            // One report covers the whole read, however many records are skipped.
            if (!bReported) {
                ErrorLogLocation(__FILE__, __LINE__);
                ErrorLogPrintf(
                    "Etc\\GmWarpCommand.dat: a record without its four fields or with a map, x or y "
                    "outside 0..65535 is skipped");
            }
            bReported = true;
            continue;
        }
        WarpCommand& w = m_WarpCommand[nRecord++];
        w.wMap = static_cast<uint16_t>(nValue[0]);
        w.wX = static_cast<uint16_t>(nValue[1]);
        w.wY = static_cast<uint16_t>(nValue[2]);
        CopyStartupText(w.szWord, sizeof(w.szWord), fields[3]);
    }
}

void CPcManager::LoadItemBuffTable() {
    ReadMember("\\interface\\item\\item_buff.dat", [](CPackFile& file) { ReadItemBuffTable(file); });
}

void CPcManager::ReadItemBuffTable(CPackFile& file) {
    std::memset(g_ItemBuffTable, 0, sizeof(g_ItemBuffTable));
    StartupTable table(file);
    char* fields[3];
    // Lines fill the entries in file order; when the file ends early, the remaining entries keep
    // the zeros set above.
    for (ItemBuffEntry& entry : g_ItemBuffTable) {
        const int nFields = table.Next(fields, 3);
        if (nFields == 0)
            return;
        entry.nValue = TextTableNumber(fields[0]);
        // Clamping prevents wrapping in the 16-bit field: 70000 becomes 65535 and -5 becomes 0. A
        // missing field counts as 0.
        entry.wMinutes =
            static_cast<uint16_t>(nFields > 1 ? std::clamp(TextTableNumber(fields[1]), 0, 0xFFFF) : 0);
        CopyStartupText(entry.szName, sizeof(entry.szName), nFields > 2 ? fields[2] : "");
    }
}

void CPcManager::LoadLevelTips() {
    ReadMember("\\leveltips.dat", [](CPackFile& file) { ReadLevelTips(file); });
}

void CPcManager::ReadLevelTips(CPackFile& file) {
    std::memset(g_LevelTips, 0, sizeof(g_LevelTips));
    StartupTable table(file);
    char* fields[6];
    for (LevelTipEntry& entry : g_LevelTips) {
        const int nFields = table.Next(fields, 6);
        if (nFields == 0)
            return;
        // A short line leaves its remaining values at 0. The split is capped at six fields, so
        // nValues must have room for six.
        for (int i = 0; i < nFields; ++i)
            entry.nValues[i] = TextTableNumber(fields[i]);
    }
}

// Both numbers index fixed tables, so they are checked first; a bad one drops the message,
// including the rebuilding of the quest list. A map or row that was never loaded contributes an
// empty text to the chat line.
void CPcManager::OnSM_425(int nMap, int nRow) {
    if (nMap < 0 || nMap >= kMapCount || nRow < 0 || nRow >= kMapEntryRows)
        return;
    std::string line = m_MapName[nMap];
    line += ' ';
    line += g_MapEntryText[nRow];
    g_ChatManager.AddChatLine(line.c_str(), CChatManager::kSystem);
    g_InterfaceManager.BuildAcceptedQuestList();
}
