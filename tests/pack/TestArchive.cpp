/*
 * Gives the pack tests their surroundings: temporary folders, archives built from a member list,
 * whole-file disk access and repeatable sample data. BuildArchive creates and opens an archive,
 * then sends each member through AddMember, which hands the work to the shared fixture. Its ASSERT
 * checks end only BuildArchive itself, so a caller has to test for a fatal failure if it must
 * stop.
 */
#include "pack/TestArchive.h"
#include "fixtures/TestPack.h"

#include "pack/PackArchive.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace packtest {

TempDir::TempDir() {
    char tmpl[] = "/tmp/verholt-pack-XXXXXX";
    const char* dir = ::mkdtemp(tmpl);
    if (dir == nullptr)
        throw std::runtime_error("mkdtemp failed");
    m_path = dir;
}

TempDir::~TempDir() {
    // A destructor must not throw, so both calls report into ec, which goes unread. Owner rights
    // come back first because a folder without them could not be emptied.
    std::error_code ec;
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_path, ec);
}

bool AddMember(CPackArchive& archive, const std::string& path, const std::string& data) {
    return fixtures::AddPackMember(archive, path, data);
}

void BuildArchive(const std::string& diskPath, const Members& members) {
    CPackArchive archive;
    ASSERT_EQ(archive.Create(diskPath.c_str()), 1) << diskPath;
    ASSERT_EQ(archive.Open(diskPath.c_str()), 1) << diskPath;
    for (const auto& [path, data] : members)
        ASSERT_TRUE(AddMember(archive, path, data)) << path;
}

std::string ReadDiskFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteDiskFile(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

std::string TextLikeData(size_t size, unsigned seed) {
    static const char* const words[] = {
        "sword", "shield", "potion",  "\t", "\r\n", "dragon",           "1024", "mana",
        "0",     "-17",    "village", "//", "gate", "\xc7\xd1\xb1\xdb", "7"};
    std::string out;
    out.reserve(size + 16);
    unsigned state = seed * 2654435761u + 1;
    while (out.size() < size) {
        // Unsigned arithmetic wraps, so a seed gives the same bytes on every run.
        state = state * 1103515245u + 12345u;
        out += words[(state >> 16) % std::size(words)];
        out += ' ';
    }
    out.resize(size);
    return out;
}

std::string UpperAscii(const std::string& text) {
    std::string out = text;
    for (size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        // A trail byte can have the value of a lower-case letter, and changing it would turn the
        // character into another.
        if (c >= 0x81 && c <= 0xFE)
            ++i; // keep the trail byte
        else if (c >= 'a' && c <= 'z')
            out[i] = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

} // namespace packtest
