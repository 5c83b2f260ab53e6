#pragma once

#include "platform/MathTypes.h"
#include "platform/Result.h"

#include <memory>

namespace plat {
class GfxDevice;
class GfxIndexBuffer;
class GfxVertexBuffer;
} // namespace plat

// The device life cycle of the world's small drawn objects: take the device,
// make the buffers a device reset destroys, release them before a reset,
// forget the device at shutdown.
class CDrawable {
public:
    CDrawable();
    virtual ~CDrawable();
    CDrawable(const CDrawable&) = delete;
    CDrawable& operator=(const CDrawable&) = delete;

    // Keeps the device and resets the world matrix (also for a null device,
    // which gives kFail).
    virtual plat::HResult InitDeviceObjects(plat::GfxDevice* pDevice);
    // Makes the buffers; nothing here.
    virtual plat::HResult RestoreDeviceObjects();
    // Releases the vertex buffer, then the index buffer.
    virtual plat::HResult InvalidateDeviceObjects();
    // Forgets the device.
    virtual plat::HResult DeleteDeviceObjects();
    // A device call failed ("Create VB", "Lock VB", "Create IB", "Lock IB"):
    // kFail for the caller to return.
    virtual plat::HResult ReportError(const char* pszWhat);

    plat::GfxDevice* m_pDevice = nullptr;
    std::unique_ptr<plat::GfxIndexBuffer> m_pIB;
    std::unique_ptr<plat::GfxVertexBuffer> m_pVB;
    plat::Matrix4 m_matWorld = plat::Matrix4::Identity();
};
