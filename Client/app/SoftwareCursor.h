#pragma once

#include "platform/GfxTypes.h"

// The cell of the software cursor sheet (256 x 256, cells of 64 x 64) for a
// cursor kind 0..9, the pressed byte (0 or 1) and the frame (0 or 1) of the
// animated kind 6. Any other kind keeps the previous cell.
plat::GfxRect SoftwareCursorCell(int nKind, int nPressed, int nFrame, const plat::GfxRect& previous);
