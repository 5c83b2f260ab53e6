#pragma once

#include "platform/MathOps.h"
#include "platform/MathTypes.h"
#include "platform/Result.h"

#include <array>
#include <cstddef>

// The outline and toon-surface vertex programs. The fixed-function device
// has no vertex programs, so both run here on the processor over the same
// constant registers the device programs would read:
//   outline: position = (vertex + normal x line size) x c1..c4, line size in
//            c6.x (c6.y scales the fourth component), colour c5;
//   surface: position = vertex x c5..c8, texture 0 = the vertex's, texture 1 =
//            (max(dot(-normal x c1..c3, c10), c0.x), c0.y), colour c9.
class CSilhouetteShader {
public:
    static constexpr int kRegisterCount = 11;
    static constexpr int kNone = -1;

    using Vec4 = plat::Vec4;
    struct OutlineVertex {
        Vec4 position;
        Vec4 diffuse;
    };
    struct SurfaceVertex {
        Vec4 position;
        float tu0, tv0;
        float tu1, tv1;
        Vec4 diffuse;
    };

    // Makes both programs with c0 = (0, 0.5, 1, 2), then render preset 35.
    plat::HResult Create();
    // Both programs gone.
    void Release();
    // Puts the matrix transposed into registers nFirst .. nFirst + 3;
    // kInvalidArg when they are not all registers.
    plat::HResult SetMatrix(int nFirst, const plat::Matrix4& matrix);
    plat::HResult SetConstant(int nRegister, const Vec4& value);
    const Vec4& Constant(int nRegister) const { return m_Constants[static_cast<std::size_t>(nRegister)]; }

    OutlineVertex RunOutline(const plat::Vec3& position, const plat::Vec3& normal) const;
    SurfaceVertex RunSurface(const plat::Vec3& position, const plat::Vec3& normal, float tu, float tv) const;

    int m_hOutline = kNone;
    int m_hSurface = kNone;
    int m_nValue = 81;

private:
    std::array<Vec4, kRegisterCount> m_Constants{};
};

// A view and a projection for SetupLookAtCamera.
struct LookAtCamera {
    plat::Matrix4 view;
    plat::Matrix4 projection;
};

// The eye at the origin looking along +z with +y up, and a perspective of a
// quarter turn's half (pi / 4) high, aspect 1.333, near 0.1 and far 100.
void SetupLookAtCamera(LookAtCamera& camera);
