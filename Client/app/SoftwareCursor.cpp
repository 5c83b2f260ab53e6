#include "app/SoftwareCursor.h"

plat::GfxRect SoftwareCursorCell(int nKind, int nPressed, int nFrame, const plat::GfxRect& previous) {
    // The pressed byte and the frame pick a cell beside the first; any
    // other value would point off the sheet.
    const int p = nPressed != 0 ? 1 : 0;
    const int f = nFrame != 0 ? 1 : 0;
    auto cell = [](int column, int row) {
        return plat::GfxRect{64 * column, 64 * row, 64 * column + 64, 64 * row + 64};
    };
    switch (nKind) {
    case 0:
        return cell(p, 0);
    case 1:
        return cell(p, 1);
    case 2:
        return cell(0, 2);
    case 3:
        return cell(0, 3);
    case 4:
        return cell(p + 2, 0);
    case 5:
        return cell(1, 2);
    case 6:
        return cell(f + 2, 1);
    case 7:
        return cell(2, 2);
    case 8:
        return cell(1, 3);
    case 9:
        return cell(2, 3);
    default:
        return previous;
    }
}
