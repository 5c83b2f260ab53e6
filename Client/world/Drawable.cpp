/*
 * Supplies default device steps that derived objects can override, with success or failure
 * reported through the result code.
 */
#include "world/Drawable.h"

#include "platform/GfxDevice.h"

CDrawable::CDrawable() = default;

CDrawable::~CDrawable() = default;

plat::HResult CDrawable::InitDeviceObjects(plat::GfxDevice* pDevice) {
    m_pDevice = pDevice;
    m_matWorld = plat::Matrix4::Identity();
    return pDevice != nullptr ? plat::kOk : plat::kFail;
}

plat::HResult CDrawable::RestoreDeviceObjects() {
    return plat::kOk;
}

plat::HResult CDrawable::InvalidateDeviceObjects() {
    m_pVB.reset();
    m_pIB.reset();
    return plat::kOk;
}

// Does not release the buffers; InvalidateDeviceObjects does that and belongs before this call.
plat::HResult CDrawable::DeleteDeviceObjects() {
    m_pDevice = nullptr;
    return plat::kOk;
}

plat::HResult CDrawable::ReportError(const char* pszWhat) {
    (void)pszWhat;
    return plat::kFail;
}
