#include "world/Camera.h"

#include "app/Placeholder.h"

// TODO: every operation below is a placeholder until the camera is built.

void CCamera::UpdateAutoCamera() {}

void CCamera::UpdateShake() {}

void CCamera::StartAutoCamera(uint8_t byPathId) {
    // TODO: read and play the path file; path 0 places the camera and sends LCM_GROUPSERV_SELECT.
    PlaceholderCall("CCamera::StartAutoCamera(%u)", byPathId);
}
