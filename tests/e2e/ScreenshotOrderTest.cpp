// The screenshots are listed in the order the client took them, also when
// their file times tie: the names' numbers are not zero-padded and a second
// shot in the same second gets "-2".
#include "Screenshots.h"
#include "fixtures/TempFolder.h"

#include <fstream>
#include <gtest/gtest.h>

namespace screenshotorder {

namespace fs = std::filesystem;

TEST(ScreenshotOrderTest, NamesOrderShotsWhoseFileTimesTie) {
    const fs::path dir = fixtures::MakeTempFolder("verholt-shot-order");
    const std::vector<std::string> taken = {
        "2026-12-17(4h.42m.9s).bmp",     "2026-12-17(4h.42m.10s).bmp", "2026-12-17(4h.42m.10s)-2.bmp",
        "2026-12-17(4h.42m.10s)-10.bmp", "2026-12-17(10h.0m.0s).bmp",  "2027-1-1(0h.0m.0s).bmp",
    };
    const auto when = fs::file_time_type::clock::now();
    for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
        std::ofstream(dir / *it) << "x";
        fs::last_write_time(dir / *it, when);
    }
    std::vector<std::string> listed;
    for (const fs::path& p : e2e::Screenshots(dir))
        listed.push_back(p.filename().string());
    EXPECT_EQ(listed, taken);

    std::vector<int> key;
    for (const char* other : {"shot.bmp", "2026-12-17(4h.42m.9s)-.bmp", "2026-12-17(4h.42m.9s).png"})
        EXPECT_FALSE(e2e::ShotOrderKey(other, key)) << other;
    fs::remove_all(dir);
}

} // namespace screenshotorder
