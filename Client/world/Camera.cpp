#include "world/Camera.h"

#include "app/Placeholder.h"

void CCamera::StartAutoCamera(uint8_t byPathId) {
    // TODO: read and play the path file; path 0 places the camera and sends LCM_GROUPSERV_SELECT.
    PlaceholderCall("CCamera::StartAutoCamera(%u)", byPathId);
}
