/*
 * Writes a small set of guilds under NGuild/0 in the given folder: an Info.dat table of guild
 * records and one mark bitmap per guild, named by its id. Marks are drawn as colour planes, turned
 * into bitmaps by BuildMarkBitmap and saved through WriteBytes. The first failure stops the run
 * with a message in error, and files written before it stay on disk.
 */
#include "SampleGuilds.h"

#include "platform/TextEncoding.h"
#include "ui/windows/GuildManager.h"
#include "ui/windows/GuildMarkFile.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kSampleGuild = 7;

// Replaces an existing file. A failed open leaves the stream in a failed state, so the write does
// nothing and the single test below reports it.
bool WriteBytes(const fs::path& path, const void* data, size_t size, std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

// A red shield with a white cross on a dark ground, version 1.
MarkPlanes SampleMark() {
    MarkPlanes planes{};
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // Columns 4 to 11 reach down to row 14, but the two outer columns on each side stop at
            // row 12, which narrows the shield's foot.
            const bool bShield = x >= 2 && x <= 13 && y >= 1 && y <= 14 - (x < 4 || x > 11 ? 2 : 0);
            const bool bCross = bShield && (x == 7 || x == 8 || y == 6 || y == 7);
            const uint8_t red = bCross ? 255 : bShield ? 200 : 30;
            const uint8_t other = bCross ? 255 : bShield ? 40 : 30;
            const size_t i = static_cast<size_t>(y * 16 + x);
            // The planes follow one another, 256 bytes each: red, green, then blue. Pixel (3, 2)
            // has i = 35, so its bytes are at 35, 291 and 547.
            planes[i] = red;
            planes[256 + i] = other;
            planes[512 + i] = other;
        }
    }
    return planes;
}

// Further guilds for the mark list: a pattern each (ring, stripes, checks,
// a bar) in the guild's colour on a dark ground.
struct ExtraGuild {
    int nId;
    const char* name; // UTF-8
    uint8_t rgb[3];
};
// The position here, not the id, picks the pattern in PatternMark; entries past the third get the
// bar. Ids must differ from each other and from kSampleGuild, or one bitmap overwrites another.
constexpr ExtraGuild kExtraGuilds[] = {
    {8, "푸른바다", {40, 90, 220}},
    {9, "초록숲", {40, 180, 60}},
    {10, "황금사자", {230, 190, 40}},
    {11, "보랏빛달", {150, 60, 200}},
};

MarkPlanes PatternMark(int k, const uint8_t (&rgb)[3]) {
    MarkPlanes planes{};
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // Doubled coordinates put the centre between pixels 7 and 8, which become -1 and 1.
            // The ring's limits 196 and 64 are therefore 14 and 8 squared, or radii of 7 and 4
            // pixels.
            const int dx = 2 * x - 15, dy = 2 * y - 15;
            bool bOn = false;
            switch (k) {
            case 0:
                bOn = dx * dx + dy * dy <= 196 && dx * dx + dy * dy >= 64;
                break;
            case 1:
                bOn = (x + y) % 6 < 3;
                break;
            case 2:
                bOn = (x / 4 + y / 4) % 2 == 0;
                break;
            default:
                bOn = (x >= 6 && x <= 9) || (y >= 6 && y <= 9);
                break;
            }
            const size_t i = static_cast<size_t>(y * 16 + x);
            for (int c = 0; c < 3; ++c)
                planes[static_cast<size_t>(256 * c) + i] = bOn ? rgb[c] : 20;
        }
    }
    return planes;
}

} // namespace

bool WriteSampleGuilds(const fs::path& folder, std::string& error) {
    const fs::path dir = folder / "NGuild" / "0";
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        error = "cannot make " + dir.string() + ": " + ec.message();
        return false;
    }
    // kMaxGuilds must exceed the number of extra guilds, since they fill the slots from 1 on
    // unchecked.
    std::vector<GuildRecord> table(CGuildManager::kMaxGuilds);
    GuildRecord& guild = table[0];
    guild.nGuildId = kSampleGuild;
    guild.nMarkVersion = 1;
    const std::string name = plat::Cp949FromUtf8("은빛칼날");
    // The bound leaves the last byte of szName untouched, and a longer name is cut.
    std::memcpy(guild.szName, name.data(), std::min(name.size(), sizeof(guild.szName) - 1));
    guild.byRed = 200;
    guild.byGreen = 40;
    guild.byBlue = 40;
    for (size_t k = 0; k < std::size(kExtraGuilds); ++k) {
        const ExtraGuild& extra = kExtraGuilds[k];
        GuildRecord& record = table[k + 1];
        record.nGuildId = extra.nId;
        record.nMarkVersion = 1;
        const std::string extraName = plat::Cp949FromUtf8(extra.name);
        std::memcpy(record.szName, extraName.data(), std::min(extraName.size(), sizeof(record.szName) - 1));
        record.byRed = extra.rgb[0];
        record.byGreen = extra.rgb[1];
        record.byBlue = extra.rgb[2];
        const auto bitmap = BuildMarkBitmap(PatternMark(static_cast<int>(k), extra.rgb));
        if (!WriteBytes(dir / (std::to_string(extra.nId) + ".bmp"), bitmap.data(), bitmap.size(), error))
            return false;
    }
    // The records go out as raw memory, so their layout is the file's format, and the table must
    // span at least kInfoFileSize bytes.
    if (!WriteBytes(dir / "Info.dat", table.data(), CGuildManager::kInfoFileSize, error))
        return false;
    const auto mark = BuildMarkBitmap(SampleMark());
    return WriteBytes(dir / (std::to_string(kSampleGuild) + ".bmp"), mark.data(), mark.size(), error);
}
