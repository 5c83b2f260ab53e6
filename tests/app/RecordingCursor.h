#pragma once

#include "platform/Cursor.h"

#include <utility>
#include <vector>

// Records the device cursor as (picture, hot spot), the shown state and the
// positions it was moved to.
class RecordingCursor : public plat::CursorDevice {
public:
    struct Set {
        const plat::CursorImage* image;
        int x, y;
    };
    void SetCursor(const plat::CursorImage* image, int x, int y) override { sets.push_back({image, x, y}); }
    void ShowCursor(bool bShow) override { shows.push_back(bShow); }
    void SetCursorPosition(int x, int y) override { positions.emplace_back(x, y); }
    std::vector<Set> sets;
    std::vector<bool> shows;
    std::vector<std::pair<int, int>> positions;
};
