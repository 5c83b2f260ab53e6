#include "SampleSharedTextures.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

using Members = std::vector<std::pair<std::string, std::string>>;

// The windows that share one texture, as the client pairs them.
constexpr int kSets[][3] = {{4, 5, -1},   {12, 42, -1}, {14, 43, -1}, {26, 27, -1}, {35, 36, -1},
                            {22, 23, -1}, {21, 45, -1}, {24, 31, 32}, {37, 38, 39}};

// A ".menu" file: two counts (textures, controls), 192-byte texture entries
// (the name 64 bytes from byte 128), then 128-byte controls whose source
// rectangle (left, top, right, bottom) starts at byte 16.
constexpr size_t kCounts = 8, kTextureEntry = 192, kNameAt = 128, kNameSize = 64;
constexpr size_t kControlSize = 128, kSourceAt = 16;

int32_t ReadInt(const std::string& b, size_t at) {
    int32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

void WriteInt(std::string& b, size_t at, int32_t v) {
    std::memcpy(b.data() + at, &v, 4);
}

// The one texture a menu names; empty when it names another number of them
// or is too short for its controls.
std::string TextureName(const std::string& menu) {
    if (menu.size() < kCounts || ReadInt(menu, 0) != 1)
        return {};
    const int32_t controls = ReadInt(menu, 4);
    if (controls < 0 || menu.size() < kCounts + kTextureEntry + static_cast<size_t>(controls) * kControlSize)
        return {};
    const std::string field = menu.substr(kCounts + kNameAt, kNameSize);
    return field.substr(0, field.find('\0'));
}

// The lowest row the controls' source rectangles reach (at most 4096).
int LowestSourceRow(const std::string& menu) {
    int rows = 0;
    const int32_t controls = ReadInt(menu, 4);
    for (int32_t c = 0; c < controls; ++c)
        rows = std::max(rows, ReadInt(menu, kCounts + kTextureEntry + static_cast<size_t>(c) * kControlSize +
                                                kSourceAt + 12));
    return std::min(rows, 4096);
}

// A 32-bit TGA with rows from the top, as the sample's pictures are written.
struct Picture {
    int w = 0, h = 0;
    std::string bgra;
};

bool ReadPicture(const std::string& b, Picture& p) {
    if (b.size() < 18 || b[2] != 2 || b[16] != 32 || (b[17] & 0x20) == 0)
        return false;
    const auto u8 = [&b](size_t i) { return static_cast<int>(static_cast<unsigned char>(b[i])); };
    p.w = u8(12) | u8(13) << 8;
    p.h = u8(14) | u8(15) << 8;
    const size_t bytes = static_cast<size_t>(p.w) * static_cast<size_t>(p.h) * 4;
    if (p.w == 0 || p.h == 0 || b.size() < 18 + bytes)
        return false;
    p.bgra = b.substr(18, bytes);
    return true;
}

std::string WritePicture(const Picture& p) {
    std::string tga(18, '\0');
    tga[2] = 2;
    tga[12] = static_cast<char>(p.w & 0xFF);
    tga[13] = static_cast<char>(p.w >> 8);
    tga[14] = static_cast<char>(p.h & 0xFF);
    tga[15] = static_cast<char>(p.h >> 8);
    tga[16] = 32;
    tga[17] = 0x28; // 8 alpha bits, rows from the top
    return tga + p.bgra;
}

std::string* Find(Members& members, const std::string& name) {
    for (auto& [memberName, bytes] : members)
        if (memberName == name)
            return &bytes;
    return nullptr;
}

void JoinSet(Members& members, const int (&set)[3]) {
    struct Window {
        std::string* menu;
        std::string texture;
    };
    std::vector<Window> windows;
    std::vector<std::string> names;
    for (int n : set) {
        if (n < 0)
            continue;
        std::string* menu = Find(members, "interface\\" + std::to_string(n) + ".menu");
        const std::string name = menu != nullptr ? TextureName(*menu) : std::string();
        if (name.empty())
            continue;
        windows.push_back({menu, name});
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    if (names.size() < 2)
        return;
    // The pictures one below the other, each from the left edge. A picture
    // keeps the rows its controls reach past its drawn part (transparent
    // pieces), so that they do not reach into the next picture.
    std::vector<Picture> pictures(names.size());
    std::vector<int> tops(names.size());
    Picture joined;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string* tga = Find(members, "interface\\tex\\" + names[i]);
        if (tga == nullptr || !ReadPicture(*tga, pictures[i]))
            return;
        int rows = pictures[i].h;
        for (const Window& w : windows)
            if (w.texture == names[i])
                rows = std::max(rows, LowestSourceRow(*w.menu));
        tops[i] = joined.h;
        joined.w = std::max(joined.w, pictures[i].w);
        joined.h += rows;
    }
    int height = 1;
    while (height < joined.h)
        height *= 2;
    if (joined.w > 0xFFFF || height > 0xFFFF)
        return;
    joined.h = height;
    joined.bgra.assign(static_cast<size_t>(joined.w) * static_cast<size_t>(joined.h) * 4, '\0');
    for (size_t i = 0; i < names.size(); ++i) {
        const Picture& p = pictures[i];
        for (int y = 0; y < p.h; ++y)
            std::memcpy(joined.bgra.data() + (static_cast<size_t>(tops[i] + y) * joined.w) * 4,
                        p.bgra.data() + static_cast<size_t>(y) * p.w * 4, static_cast<size_t>(p.w) * 4);
    }
    *Find(members, "interface\\tex\\" + names[0]) = WritePicture(joined);
    for (const Window& w : windows) {
        const int top =
            tops[static_cast<size_t>(std::find(names.begin(), names.end(), w.texture) - names.begin())];
        std::string& menu = *w.menu;
        std::string field = names[0];
        field.resize(kNameSize, '\0');
        menu.replace(kCounts + kNameAt, kNameSize, field);
        const int32_t controls = ReadInt(menu, 4);
        for (int32_t c = 0; c < controls; ++c) {
            const size_t at = kCounts + kTextureEntry + static_cast<size_t>(c) * kControlSize + kSourceAt;
            WriteInt(menu, at + 4, ReadInt(menu, at + 4) + top);
            WriteInt(menu, at + 12, ReadInt(menu, at + 12) + top);
        }
    }
    // The pictures now inside the joined one are no longer named by any menu.
    for (size_t i = 1; i < names.size(); ++i) {
        const std::string name = "interface\\tex\\" + names[i];
        std::erase_if(members, [&name](const auto& member) { return member.first == name; });
    }
}

} // namespace

void JoinSharedMenuTextures(Members& members) {
    for (const auto& set : kSets)
        JoinSet(members, set);
}
