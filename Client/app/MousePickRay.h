#pragma once

#include "platform/MathTypes.h"

// The ray from the eye through the cursor, in world space: the start point is
// the eye, the direction runs through the cursor's point of the view plane
// (not of length 1) from the camera's view and projection and the
// application's creation size.
void GetMousePickRay(plat::Vec3& vStart, plat::Vec3& vDir);
// The same through a point of the cursor space (back-buffer pixels).
void GetPickRayAt(int x, int y, plat::Vec3& vStart, plat::Vec3& vDir);
