#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

class CPackArchive;

namespace packtest {

// A fresh temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return m_path; }
    std::string File(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

// Members by their path inside the archive ('\\' between folders) and bytes.
using Members = std::vector<std::pair<std::string, std::string>>;

// Builds an archive with the writer: folders are made as the paths need them.
void BuildArchive(const std::string& diskPath, const Members& members);

// Adds one member to an open archive, making its folders; leaves it at the root.
bool AddMember(CPackArchive& archive, const std::string& path, const std::string& data);

std::string ReadDiskFile(const std::string& path);
void WriteDiskFile(const std::string& path, const std::string& data);

// Bytes that compress like game data (words and numbers), deterministic.
std::string TextLikeData(size_t size, unsigned seed);

// ASCII letters to upper case; double-byte characters kept.
std::string UpperAscii(const std::string& text);

} // namespace packtest
