/*
 * Builds the two kinds of quest file as byte strings of fixed size. A test fills a QstSpec through
 * its chained setters and passes it to Qst, which writes the fields at fixed offsets into 244 zero
 * bytes; Qtx does the same with five text blocks in 864 bytes. The textFile number ties a
 * definition to its texts. TempFolder supplies a place for the archive that holds both.
 */
#pragma once
// Quest files built in memory: a ".qst" definition and its ".qtx" texts.
#include "fixtures/TestPack.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace questtest {

struct QstSpec {
    uint8_t kind = 0;
    uint16_t textFile = 0;
    std::vector<int32_t> needed; // up to five item codes
    uint8_t required = 0;
    // Reward entries 1..3: amount (thousands) and item code.
    uint8_t rewardAmount[3] = {};
    int32_t rewardItem[3] = {};

    QstSpec& Kind(uint8_t v) {
        kind = v;
        return *this;
    }
    QstSpec& Text(uint16_t v) {
        textFile = v;
        return *this;
    }
    QstSpec& Needed(std::vector<int32_t> v) {
        needed = std::move(v);
        return *this;
    }
    QstSpec& Required(uint8_t v) {
        required = v;
        return *this;
    }
    QstSpec& Rewards(uint8_t a0, uint8_t a1, uint8_t a2) {
        rewardAmount[0] = a0;
        rewardAmount[1] = a1;
        rewardAmount[2] = a2;
        return *this;
    }
    QstSpec& RewardItems(int32_t i0, int32_t i1, int32_t i2) {
        rewardItem[0] = i0;
        rewardItem[1] = i1;
        rewardItem[2] = i2;
        return *this;
    }
};

inline std::string Qst(const QstSpec& s) {
    std::string d(244, '\0');
    d[0] = static_cast<char>(s.kind);
    std::memcpy(d.data() + 4, &s.textFile, 2);
    // Codes past the fifth are dropped, and unused places stay 0.
    for (size_t i = 0; i < s.needed.size() && i < 5; ++i)
        std::memcpy(d.data() + 20 + 4 * i, &s.needed[i], 4);
    d[112] = static_cast<char>(s.required);
    // Entries are 12 bytes apart: for i = 1 the flag is at 176, the amount at 177 and the item
    // code at 180 to 183.
    for (int i = 0; i < 3; ++i) {
        d[164 + 12 * i] = 1;
        d[165 + 12 * i] = static_cast<char>(s.rewardAmount[i]);
        std::memcpy(d.data() + 168 + 12 * i, &s.rewardItem[i], 4);
    }
    d[243] = 0x5A; // a byte only the quest windows read
    return d;
}

inline std::string Qtx(const std::string& title, const std::string& heading, const std::string& description,
                       const std::string& goals, const std::string& notes) {
    std::string t(864, '\0');
    // Replaces bytes in place, so t stays 864 long. A longer value is cut to its block, and one
    // that fills the block has no terminating zero.
    auto put = [&t](size_t at, size_t size, const std::string& v) {
        t.replace(at, std::min(size, v.size()), v, 0, std::min(size, v.size()));
    };
    put(0, 64, title);
    put(64, 32, heading);
    put(96, 512, description);
    put(608, 128, goals);
    put(736, 128, notes);
    return t;
}

// A fresh folder for the test's pack archive.
inline std::filesystem::path TempFolder(const char* pszName) {
    // mkdtemp overwrites the six X characters in the string itself, so tmpl holds the real path
    // afterwards. An empty path reports failure.
    std::string tmpl = std::string("/tmp/verholt-") + pszName + "-XXXXXX";
    if (::mkdtemp(tmpl.data()) == nullptr)
        return {};
    return tmpl;
}

} // namespace questtest
