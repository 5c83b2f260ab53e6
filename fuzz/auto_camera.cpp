// Fuzzes the camera path reader ("AutoCamera_%d.dat"): a path that reads
// keeps its count within 1..16 and within the bytes; it is then played by
// the camera for a path id from the input's first byte, forwards and
// backwards over many seconds.
// Seeds: fuzz/corpus/auto_camera/ holds a byte for the path id followed by
// a path of two points (two.dat) and one of sixteen (sixteen.dat).
#include "FuzzSupport.h"

#include "app/FrameTime.h"
#include "world/AutoCameraPath.h"
#include "world/Camera.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::AddDefaultFlags(argc, argv, {"-max_len=512"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const uint8_t byPathId = data[0];
    AutoCameraPath path;
    if (!ReadAutoCameraPath(data + 1, size - 1, path))
        return 0;
    if (path.nCount < 1 || path.nCount > AutoCameraPath::kMaxPoints ||
        size - 1 <
            AutoCameraPath::kHeaderBytes + AutoCameraPath::kPointBytes * static_cast<size_t>(path.nCount))
        __builtin_trap();

    CCamera camera;
    camera.m_AutoPath = path;
    camera.m_byAutoPathId = byPathId;
    camera.m_nAutoIndex = (byPathId >= 5 && byPathId <= 7) ? path.nCount - 1 : 0;
    StoreFrameTime(0);
    camera.m_nAutoTime = 0;
    // Part-seconds and whole seconds, past both ends of the path.
    for (uint32_t t = 250; t <= 40000; t += 1750) {
        StoreFrameTime(t);
        camera.UpdateAutoCamera();
        if (camera.m_nAutoIndex < -1 || camera.m_nAutoIndex > AutoCameraPath::kMaxPoints)
            __builtin_trap();
    }
    StoreFrameTime(0);
    return 0;
}
