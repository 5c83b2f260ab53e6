// The per-frame culling of the placed objects' instances.
#include "app/ClientApp.h"
#include "platform/MathOps.h"
#include "world/Camera.h"
#include "world/Map.h"

#include <algorithm>

// Sets m_bVisible on the parts of the loaded objects from the camera's frustum. Outside world mode
// it returns at once and the flags keep their last values.
void CMap::FrameMove() {
    if (g_App.m_nGameMode != CClientApp::kModeWorld)
        return;
    for (CMapObject& object : m_Objects) {
        if (object.m_bLoaded == 0 || object.m_nPartCount < 1)
            continue;
        const float* box = object.m_fBox;
        for (int i = 0; i < object.m_nPartCount; ++i) {
            CMapObjectPart* pPart = object.GetPart(i);
            // The first missing part ends this object's pass; the parts after it are not tested.
            if (pPart == nullptr)
                break;
            // All eight corners through the placement: a turned instance
            // keeps the whole model inside its box.
            plat::Vec3 lo{}, hi{};
            for (int k = 0; k < 8; ++k) {
                // The box holds its low corner in 0..2 and its high corner in 3..5: k = 5 picks
                // box[3], box[1] and box[5].
                const plat::Vec3 corner{box[(k & 1) != 0 ? 3 : 0], box[(k & 2) != 0 ? 4 : 1],
                                        box[(k & 4) != 0 ? 5 : 2]};
                const plat::Vec3 p = plat::TransformCoord(corner, pPart->m_matBase);
                // The first corner seeds the bounds; starting from the zeroed values would pull
                // the world origin into every box.
                if (k == 0) {
                    lo = hi = p;
                    continue;
                }
                lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
                hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
            }
            // This test takes a centre and half extents: x from 10 to 30 is passed as 20 and 10.
            pPart->m_bVisible =
                g_Camera.IsBoxInFrustum((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f,
                                        (hi.x - lo.x) * 0.5f, (hi.y - lo.y) * 0.5f, (hi.z - lo.z) * 0.5f)
                    ? 1
                    : 0;
        }
    }
}
