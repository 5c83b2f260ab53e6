// The character text tables read by Player_Manager::Create.
#include "EngineLibs/OBJ/Player_Manager.h"

#include "app/ErrorLog.h"
#include "pack/FileManager.h"
#include "pack/PackFile.h"
#include "pack/TextTable.h"

#include <cstring>
#include <vector>

namespace {

// Upper limit of fields split from one row; whatever follows the sixteenth field is left unread.
// The readers below ask for columns up to 12 by fixed number, and the attribute and speech loops
// must also end within 16.
constexpr int kMaxFields = 16;
// Texture slots from kNpcTextureBase to the end of the array: the range allowed for row numbers in
// the NPC part of TexAttr.dat.
constexpr int kNpcTextureCount = Player_Manager::kTextureCount - Player_Manager::kNpcTextureBase;

// Lines of an open table member.
class TableFile {
public:
    explicit TableFile(CPackFile* pFile) : m_pFile(pFile) {}
    TableFile(const TableFile&) = delete;
    TableFile& operator=(const TableFile&) = delete;

    // Must hold before Next is called, since Next uses the file without checking it.
    bool IsOpen() const { return m_pFile != nullptr && m_pFile->m_pData != nullptr; }
    // The next line of at most nLen characters into m_Line; null at the end.
    char* Next(int nLen) {
        // One byte more than nLen leaves room for the terminator. The returned pointer leads into
        // m_Line, so the next call overwrites or moves the text.
        m_Line.resize(static_cast<size_t>(nLen) + 1);
        return m_pFile->ReadLine(m_Line.data(), nLen);
    }
    // As Next, but a line holding only a line feed gives bBlank and an empty
    // line instead of the end.
    char* NextOrBlank(int nLen, bool& bBlank) {
        bBlank = false;
        // ReadLine gives null both for an empty line and at the end. The read position tells them
        // apart: an empty line has used up exactly one byte, and that byte is the line feed. The
        // position is tested first, so m_pData is indexed only where a byte was consumed.
        const int nBefore = m_pFile->m_nReadPos;
        char* pszLine = Next(nLen);
        if (pszLine == nullptr && m_pFile->m_nReadPos == nBefore + 1 && m_pFile->m_pData[nBefore] == '\n') {
            bBlank = true;
            m_Line[0] = '\0';
            return m_Line.data();
        }
        return pszLine;
    }

private:
    CPackFile* m_pFile;
    std::vector<char> m_Line;
};

// The common reading loop: comment lines ("//") go to onComment, every other
// line is split and handed to onRow; the table ends at the first line that
// cannot be read or that holds no field. False when the file is missing or
// has no first line.
template <typename Row, typename Comment>
bool ReadTable(CPackFile* pFile, int nLineLen, const char* pszDelims, Row onRow, Comment onComment) {
    TableFile file(pFile);
    if (!file.IsOpen())
        return false;
    char* pszLine = file.Next(nLineLen);
    if (pszLine == nullptr)
        return false;
    for (;;) {
        // A table made up of comments alone still counts as read: the loop runs out of lines and
        // returns true without calling onRow.
        while (TextTableIsComment(pszLine)) {
            onComment(pszLine);
            pszLine = file.Next(nLineLen);
            if (pszLine == nullptr)
                return true;
        }
        // The fields point into the reader's line buffer, so onRow has to copy what it keeps
        // before the next line is fetched.
        char* apszFields[kMaxFields];
        const int nFields = ChrSplitFields(pszLine, pszDelims, apszFields, kMaxFields);
        if (nFields == 0)
            return true;
        onRow(apszFields, nFields);
        pszLine = file.Next(nLineLen);
        if (pszLine == nullptr)
            return true;
    }
}

template <typename Row> bool ReadTable(CPackFile* pFile, int nLineLen, const char* pszDelims, Row onRow) {
    return ReadTable(pFile, nLineLen, pszDelims, onRow, [](const char*) {});
}

// Column n (1-based) as a number; 0 when the row is shorter.
int Column(char* apszFields[], int nFields, int n) {
    // Rows may stop early; absent columns read as 0, and f[n - 1] is not touched beyond the fields
    // that were split.
    return n <= nFields ? TextTableNumber(apszFields[n - 1]) : 0;
}

// Copies at most nSize - 1 bytes of a text and terminates it.
void CopyChrText(char* pszDest, size_t nSize, const char* pszSrc) {
    // Cuts by bytes, so a multi-byte character at the limit can be split. With nSize 5, "sword1"
    // is stored as "swor" and its terminator. nSize must be at least 1.
    size_t n = std::strlen(pszSrc);
    if (n >= nSize)
        n = nSize - 1;
    std::memcpy(pszDest, pszSrc, n);
    pszDest[n] = '\0';
}

} // namespace

// Splits in place by writing terminators over delimiters, without allocating. With delimiters "
// \n\t", the line "7 \tab\n" gives "7" and "ab" and returns 2.
int ChrSplitFields(char* pszLine, const char* pszDelims, char* apszFields[], int nMaxFields) {
    int nCount = 0;
    char* p = pszLine;
    while (nCount < nMaxFields) {
        // A run of delimiters counts as one, so an empty cell cannot be expressed: "5\t\t9" has
        // two fields, and 9 becomes column 2, not 3.
        p += std::strspn(p, pszDelims);
        if (*p == '\0')
            break;
        apszFields[nCount++] = p;
        p += std::strcspn(p, pszDelims);
        // The last field may end at the terminator itself; stepping over it would carry p outside
        // the line.
        if (*p == '\0')
            break;
        *p++ = '\0';
    }
    return nCount;
}

bool Player_Manager::LoadItemAttr(const char* /*pszFolder*/) {
    CPackFile* pFile = g_FileManager.OpenDataFile("chr\\ITEM_ATTR.dat");
    // A missing file is passed on as null: ReadTable answers false for it, so a file that is
    // absent and one without a first line share the log entry below.
    const bool bRead = ReadChrTable(ChrTable::ItemAttr, pFile);
    if (pFile != nullptr)
        g_FileManager.CloseDataFile(pFile);
    if (!bRead) {
        ErrorLogLocation("Client\\EngineLibs\\OBJ\\Player_Manager", 1104);
        ErrorLogPrintf("ITEM_ATTR.dat == NULL");
    }
    return bRead;
}

bool Player_Manager::ReadItemAttr(CPackFile* pFile) {
    return ReadTable(pFile, 256, " \r\n\t", [this](char* f[], int n) {
        // Column 1 is the array index, so rows may stand in any order, and a repeated number
        // overwrites the earlier row. A number out of range is logged and costs that row alone.
        const int nIndex = Column(f, n, 1);
        if (nIndex < 0 || nIndex >= kItemModelCount) {
            ErrorLogLocation(__FILE__, __LINE__);
            ErrorLogPrintf("ITEM_ATTR.dat: item model %d out of range", nIndex);
            return;
        }
        CItemModel& model = m_ItemModels[nIndex];
        // Attribute a comes from column 2 + a and keeps its low 8 bits: 300 is stored as 44. A
        // missing column stores 0.
        for (int a = 0; a < CItemModel::kAttrCount; ++a)
            model.m_Attr[a] = static_cast<uint8_t>(Column(f, n, 2 + a));
        model.m_nValue = Column(f, n, 12);
    });
}

bool Player_Manager::LoadChrAttr(const char* /*pszFolder*/) {
    return ReadPackTable(ChrTable::ChrAttr, "chr\\ATTR.dat", 0);
}

bool Player_Manager::ReadChrAttr(CPackFile* pFile) {
    // Rows are placed by their order in the table; column 1 is not read. Inserting or removing a
    // row therefore shifts the model of each row after it. Rows beyond kPlayerModelCount are
    // ignored.
    int nRow = 0;
    return ReadTable(pFile, 256, " \r\n\t", [this, &nRow](char* f[], int n) {
        if (nRow >= kPlayerModelCount)
            return;
        ChrAttr& attr = m_ChrAttr[nRow++];
        // Columns 2 to 4 fill bone and columns 5 to 10 fill part.
        for (int i = 0; i < 3; ++i)
            attr.bone[i] = static_cast<uint8_t>(Column(f, n, 2 + i));
        for (int i = 0; i < 6; ++i)
            attr.part[i] = static_cast<int16_t>(Column(f, n, 5 + i));
    });
}

bool Player_Manager::LoadNpcAttr(const char* /*pszFolder*/, const char* pszPath, int /*nUnused*/) {
    return ReadPackTable(ChrTable::NpcAttr, pszPath, 0);
}

bool Player_Manager::ReadNpcAttr(CPackFile* pFile) {
    int nRow = 0;
    // The space is not a delimiter here, so a name may contain spaces. The array index is again
    // the row order; the id in column 1 is merely stored.
    return ReadTable(pFile, 256, "\r\n\t", [this, &nRow](char* f[], int n) {
        if (nRow >= kNpcModelCount)
            return;
        NpcAttr& attr = m_NpcAttr[nRow++];
        attr.id = static_cast<int16_t>(Column(f, n, 1));
        // A row without a second field gets an empty name. Two tabs in a row do not make one: the
        // number after them would be taken as the name.
        CopyChrText(attr.szName, sizeof(attr.szName), n >= 2 ? f[1] : "");
        attr.monster = static_cast<uint8_t>(Column(f, n, 3));
        attr.appear = static_cast<uint8_t>(Column(f, n, 4));
        attr.death = static_cast<uint8_t>(Column(f, n, 5));
        attr.size = static_cast<uint8_t>(Column(f, n, 6));
        attr.footprint = static_cast<uint8_t>(Column(f, n, 7));
        attr.sound = static_cast<int16_t>(Column(f, n, 8));
        attr.level = static_cast<int16_t>(Column(f, n, 9));
    });
}

bool Player_Manager::LoadNpcSpeech(const char* /*pszFolder*/) {
    return ReadPackTable(ChrTable::NpcSpeech, "Npc\\NPC_SPEECH.dat", 0);
}

bool Player_Manager::ReadNpcSpeech(CPackFile* pFile) {
    // The model number selects the entry by its position in m_NpcAttr and is not compared with the
    // stored id: speech for model 3 goes to the fourth row of the NPC table. ReadNpcAttr does not
    // touch szSpeech, so either table can be read first.
    return ReadTable(pFile, 1024, "\r\n\t", [this](char* f[], int n) {
        const int nModel = Column(f, n, 1);
        if (nModel < 0 || nModel >= kNpcModelCount) {
            ErrorLogLocation(__FILE__, __LINE__);
            ErrorLogPrintf("NPC_SPEECH.dat: NPC model %d out of range", nModel);
            return;
        }
        NpcAttr& attr = m_NpcAttr[nModel];
        // Speech i is column 2 + i, which is f[1 + i]. Slots the row does not fill are emptied, so
        // no earlier text remains in them.
        for (int i = 0; i < NpcAttr::kSpeechCount; ++i)
            CopyChrText(attr.szSpeech[i], sizeof(attr.szSpeech[i]), 2 + i <= n ? f[1 + i] : "");
    });
}

bool Player_Manager::LoadChrAni(const char* pszPath, int nModel) {
    return ReadPackTable(ChrTable::ChrAni, pszPath, nModel);
}

bool Player_Manager::ReadChrAni(CPackFile* pFile, int nModel) {
    // Checked before any line is read, because nModel indexes the first dimension of both motion
    // arrays.
    if (nModel < 0 || nModel >= kPlayerModelCount)
        return false;
    int nRow = 0;
    return ReadTable(pFile, 512, "\r\n\t", [this, nModel, &nRow](char* f[], int n) {
        if (nRow >= kMotionCount)
            return;
        // Both arrays share the row index, which keeps the extra sound of a motion beside its main
        // entry.
        MotionRow& row = m_Motions[nModel][nRow];
        MotionSoundRow& sound = m_MotionSounds[nModel][nRow];
        ++nRow;
        row.nAni = Column(f, n, 1);
        row.nSound = Column(f, n, 2);
        row.nFrame = Column(f, n, 3);
        // Columns 4 and 5 are optional. Unlike the first three, which become 0 when absent, these
        // leave the stored value as it was.
        if (n >= 4)
            sound.nSound2 = Column(f, n, 4);
        if (n >= 5)
            sound.nFrame2 = Column(f, n, 5);
    });
}

bool Player_Manager::SetTextureAttr(const char* /*pszFolder*/) {
    return ReadPackTable(ChrTable::TexAttr, "chr\\TexAttr.dat", 0);
}

bool Player_Manager::ReadTexAttr(CPackFile* pFile) {
    // The table has two parts with separate numbering. The flag turns on at the "//NPC" comment
    // and stays on to the end of the table, so the position of that comment decides where the
    // following rows are stored.
    bool bNpc = false;
    auto onComment = [&bNpc](const char* pszLine) {
        // Splitting writes into its text, and the comment arrives as const, so a copy including
        // the terminator is split instead.
        std::vector<char> copy(pszLine, pszLine + std::strlen(pszLine) + 1);
        char* apszFields[1];
        // The whole first field must match. A tab may follow the marker, but "//NPC list" is not
        // recognised because a space does not separate fields here.
        if (ChrSplitFields(copy.data(), "\n\t", apszFields, 1) == 1 &&
            std::strcmp(apszFields[0], "//NPC") == 0)
            bNpc = true;
    };
    auto onRow = [this, &bNpc](char* f[], int n) {
        const int nNumber = Column(f, n, 1);
        if (bNpc ? nNumber < 0 || nNumber >= kNpcTextureCount : nNumber < 0 || nNumber >= kTextureCount) {
            ErrorLogLocation(__FILE__, __LINE__);
            ErrorLogPrintf("TexAttr.dat: %s texture %d out of range", bNpc ? "NPC" : "character", nNumber);
            return;
        }
        // After the marker, row number 5 means slot kNpcTextureBase + 5.
        const int nIndex = bNpc ? kNpcTextureBase + nNumber : nNumber;
        m_Textures[nIndex].m_nPurgeClass = static_cast<uint8_t>(Column(f, n, 2));
    };
    return ReadTable(pFile, 512, "\n\t", onRow, onComment);
}

bool Player_Manager::LoadBalance(const char* /*pszFolder*/) {
    const char* pszPath = "chr\\balance.txt";
    CPackFile* pFile = g_FileManager.OpenDataFile(pszPath);
    if (pFile == nullptr) {
        // The loader thread does not wait on a message box: the text is
        // logged here and the box is shown by the main thread.
        ErrorLogLocation(__FILE__, __LINE__);
        ErrorLogPrintf("%s: Error code 0X0150519", pszPath);
        // Raised before the message is posted, so the flag is already set when the message is
        // handled.
        m_bBalanceMissing = 1;
        plat::PostMessage(kMsgBalanceMissing, 0, 0);
        return false;
    }
    const bool bRead = ReadBalance(pFile);
    g_FileManager.CloseDataFile(pFile);
    return bRead;
}

bool Player_Manager::ReadBalance(CPackFile* pFile) {
    // Has its own loop instead of ReadTable because an empty line must not end this table. Null is
    // ruled out first, as NextOrBlank looks at the read position before it reads.
    if (pFile == nullptr)
        return false;
    TableFile file(pFile);
    bool bBlank = false;
    char* pszLine = file.NextOrBlank(512, bBlank);
    if (pszLine == nullptr)
        return false;
    int nRow = 0;
    for (;;) {
        // Comments, ";" lines and lines of nothing but blanks are skipped.
        const bool bSkip = bBlank || TextTableIsComment(pszLine) || pszLine[0] == ';' ||
                           pszLine[std::strspn(pszLine, " \r\n\t")] == '\0';
        // Skipped lines do not advance nRow, so comments can be added without moving the rows.
        // Rows past kBalanceRows are read over and dropped.
        if (!bSkip && nRow < kBalanceRows) {
            char* apszFields[kMaxFields];
            const int n = ChrSplitFields(pszLine, " \n\t", apszFields, kMaxFields);
            BalanceRow& row = m_Balance[nRow++];
            row.nClass = Column(apszFields, n, 1);
            // Coefficients come from columns 2 to 9; absent ones become 0.
            for (int i = 0; i < 8; ++i)
                row.coef[i] = Column(apszFields, n, 2 + i);
        }
        // The length limit depends on the line just handled: 256 characters after a skipped line,
        // 512 after a row.
        pszLine = file.NextOrBlank(bSkip ? 256 : 512, bBlank);
        if (pszLine == nullptr)
            return true;
    }
}

// Opens, reads and closes for the loaders that need no message of their own. The file is closed
// whether or not the read succeeded; nModel matters to ChrAni alone.
bool Player_Manager::ReadPackTable(ChrTable table, const char* pszPath, int nModel) {
    CPackFile* pFile = g_FileManager.OpenDataFile(pszPath);
    if (pFile == nullptr)
        return false;
    const bool bRead = ReadChrTable(table, pFile, nModel);
    g_FileManager.CloseDataFile(pFile);
    return bRead;
}

// Works on a file that is already open and leaves closing it to the caller. Adding a table needs a
// case here, otherwise it ends at the false below.
bool Player_Manager::ReadChrTable(ChrTable table, CPackFile* pFile, int nModel) {
    switch (table) {
    case ChrTable::ItemAttr:
        return ReadItemAttr(pFile);
    case ChrTable::ChrAttr:
        return ReadChrAttr(pFile);
    case ChrTable::NpcAttr:
        return ReadNpcAttr(pFile);
    case ChrTable::NpcSpeech:
        return ReadNpcSpeech(pFile);
    case ChrTable::ChrAni:
        return ReadChrAni(pFile, nModel);
    case ChrTable::TexAttr:
        return ReadTexAttr(pFile);
    case ChrTable::Balance:
        return ReadBalance(pFile);
    }
    return false;
}
