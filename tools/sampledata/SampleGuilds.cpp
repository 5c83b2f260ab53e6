#include "SampleGuilds.h"

#include "platform/TextEncoding.h"
#include "ui/windows/GuildManager.h"
#include "ui/windows/GuildMarkFile.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kSampleGuild = 7;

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
            const bool bShield = x >= 2 && x <= 13 && y >= 1 && y <= 14 - (x < 4 || x > 11 ? 2 : 0);
            const bool bCross = bShield && (x == 7 || x == 8 || y == 6 || y == 7);
            const uint8_t red = bCross ? 255 : bShield ? 200 : 30;
            const uint8_t other = bCross ? 255 : bShield ? 40 : 30;
            const size_t i = static_cast<size_t>(y * 16 + x);
            planes[i] = red;
            planes[256 + i] = other;
            planes[512 + i] = other;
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
    std::vector<GuildRecord> table(CGuildManager::kMaxGuilds);
    GuildRecord& guild = table[0];
    guild.nGuildId = kSampleGuild;
    guild.nMarkVersion = 1;
    const std::string name = plat::Cp949FromUtf8("은빛칼날");
    std::memcpy(guild.szName, name.data(), std::min(name.size(), sizeof(guild.szName) - 1));
    guild.byRed = 200;
    guild.byGreen = 40;
    guild.byBlue = 40;
    if (!WriteBytes(dir / "Info.dat", table.data(), CGuildManager::kInfoFileSize, error))
        return false;
    const auto mark = BuildMarkBitmap(SampleMark());
    return WriteBytes(dir / (std::to_string(kSampleGuild) + ".bmp"), mark.data(), mark.size(), error);
}
