/*
 * Parses the text table of teleport destinations into g_TeleportTable. Load clears the table,
 * opens the file through the pack manager and hands its bytes to ReadTeleportTable, which walks
 * them line by line. A "-" line opens a set, the next line that is neither empty nor a ";" comment
 * is its title and is skipped, and the lines after it are entries of five fields. A set's number
 * comes only from its position in the file, so inserting a block renumbers the ones behind it.
 */
#include "ui/windows/TeleportList.h"

#include "app/DebugConsole.h"
#include "pack/FileManager.h"
#include "pack/PackFile.h"
#include "ui/windows/ChatManager.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kTeleportLineSize = 100;

// Splits the line in place at runs of tab, CR and LF.
int SplitTeleportLine(char* pszLine, char* apszFields[], int nMax) {
    int n = 0;
    char* p = pszLine;
    while (n < nMax) {
        // Runs count as one separator, so an empty field vanishes and later ones move up: "1", two
        // tabs and "5" give two fields.
        p += std::strspn(p, "\t\r\n");
        if (*p == '\0')
            break;
        apszFields[n++] = p;
        p += std::strcspn(p, "\t\r\n");
        if (*p == '\0')
            break;
        *p++ = '\0';
    }
    return n;
}

// Text without a leading number gives 0; values beyond 32 bits are held at the limits.
int32_t TeleportNumber(const char* psz) {
    const long v = std::strtol(psz, nullptr, 10);
    return static_cast<int32_t>(std::clamp<long>(v, INT32_MIN, INT32_MAX));
}

} // namespace

int ReadTeleportTable(std::string_view file, TeleportDestinations* pSets) {
    for (int i = 0; i < CTeleportList::kSetCount; ++i)
        pSets[i] = TeleportDestinations{};
    int nSet = 0;
    int nEntry = 0;
    int nRead = 0;
    bool bTitle = false;
    bool bStarted = false;
    size_t pos = 0;
    while (pos < file.size()) {
        size_t end = file.find('\n', pos);
        const bool bLineFeed = end != std::string_view::npos;
        if (!bLineFeed)
            end = file.size();
        // A longer line keeps its first 99 bytes.
        char szLine[kTeleportLineSize] = {};
        const size_t nLength = std::min(end - pos, kTeleportLineSize - 1);
        std::memcpy(szLine, file.data() + pos, nLength);
        const bool bEmpty = end == pos;
        // For a last line without a line feed this lands past the end and stops the loop.
        pos = end + 1;
        if (szLine[0] == ';' || bEmpty)
            continue;
        if (szLine[0] == '-') {
            // The first "-" line starts set 0, every further one the next.
            nSet = bStarted ? nSet + 1 : 0;
            bStarted = true;
            nEntry = 0;
            bTitle = true;
            continue;
        }
        // Comments and empty lines were passed over above, so they don't use up the title.
        if (bTitle) {
            bTitle = false;
            continue;
        }
        char* apszFields[5] = {};
        if (SplitTeleportLine(szLine, apszFields, 5) < 5)
            continue;
        if (nSet >= CTeleportList::kSetCount || nEntry >= TeleportDestinations::kMaxEntries)
            continue;
        TeleportDestinations& set = pSets[nSet];
        TeleportEntry& entry = set.Entries[nEntry];
        // The cast keeps the low byte only: 300 would be stored as 44.
        entry.byId = static_cast<uint8_t>(TeleportNumber(apszFields[0]));
        entry.nMap = TeleportNumber(apszFields[1]);
        entry.nPrice = TeleportNumber(apszFields[2]);
        // A result of 32 means the name has no room for its terminator. It is cut to 31 bytes, or
        // to 30 when byte 31 would split a character.
        int nName = static_cast<int>(::strnlen(apszFields[3], sizeof(entry.szName)));
        if (nName >= static_cast<int>(sizeof(entry.szName))) {
            nName = static_cast<int>(sizeof(entry.szName)) - 1;
            if (!IsDbcsCharBoundary(apszFields[3], nName))
                --nName;
        }
        std::memcpy(entry.szName, apszFields[3], static_cast<size_t>(nName));
        entry.szName[nName] = '\0';
        entry.byControl = static_cast<uint8_t>(TeleportNumber(apszFields[4]));
        set.byCount = static_cast<uint8_t>(++nEntry);
        ++nRead;
    }
    return nRead;
}

int CTeleportList::Load(const char* pszFileName) {
    for (TeleportDestinations& set : g_TeleportTable)
        set = TeleportDestinations{};
    CPackFile* pFile = g_FileManager.OpenDataFile(pszFileName);
    if (pFile == nullptr) {
        g_DebugConsole.Log("\n Teleport : %s missing", pszFileName);
        return 0;
    }
    // A negative size counts as an empty file. The view points into the pack file's data, so the
    // file is closed only after the parse.
    const std::string_view file(reinterpret_cast<const char*>(pFile->m_pData),
                                static_cast<size_t>(std::max(pFile->m_nSize, 0)));
    const int nRead = ReadTeleportTable(file, g_TeleportTable);
    g_FileManager.CloseDataFile(pFile);
    g_DebugConsole.Log("\n Teleport : %d destinations", nRead);
    // Tells whether the file had content, not whether entries were read; only the view's length is
    // used after the close.
    return file.empty() ? 0 : 1;
}
