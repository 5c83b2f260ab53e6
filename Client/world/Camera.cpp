#include "world/Camera.h"

// TODO: every operation below is a placeholder until the camera is built.

void CCamera::UpdateAutoCamera() {}

void CCamera::UpdateShake() {}
