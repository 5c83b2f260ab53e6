#pragma once

// Helpers of the text-table, system-message and notice-panel tests: texts
// in code page 949, open members made from bytes, a pack archive of members
// for the loaders, and the interface's message state back to its start.
#include "pack/PackFile.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace texttest {

// A UTF-8 text as the client keeps it (code page 949 bytes).
std::string Cp(const char* utf8);

// An open member whose image is the bytes.
std::unique_ptr<CPackFile> Member(const std::string& bytes);

// A pack archive of the members in a fresh temporary folder, opened as the
// main archive of g_FileManager; the destructor closes it and removes it.
class TempArchive {
public:
    explicit TempArchive(const std::vector<std::pair<std::string, std::string>>& members);
    ~TempArchive();
    TempArchive(const TempArchive&) = delete;
    TempArchive& operator=(const TempArchive&) = delete;
    bool Ok() const { return m_bOk; }

private:
    std::string m_dir;
    bool m_bOk = false;
};

// The system-message table, quest list, notice panel, message box and the
// values the tokens read, all as at start.
void ResetInterfaceTexts();

// A 63 x 34 uncompressed 32-bit TGA: the bubble frame, one opaque colour.
std::string FramePicture(uint32_t argb);

} // namespace texttest
