/*
 * Runs two vertex programs on the processor: callers load the registers through SetMatrix and
 * SetConstant, then RunOutline or RunSurface reads them and returns one transformed vertex. Both
 * programs share one register array but read c5 and c6 differently: the outline takes its colour
 * and line size there, the surface two columns of its position matrix. These registers must
 * therefore be loaded again when switching between the programs.
 */
#include "app/SilhouetteShader.h"

#include "platform/MathOps.h"
#include "world/Map.h"

#include <algorithm>
#include <numbers>

namespace {

float Dot4(const plat::Vec4& a, const plat::Vec4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

float Dot3(const plat::Vec4& a, const plat::Vec4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

} // namespace

plat::HResult CSilhouetteShader::Create() {
    Release();
    m_Constants[0] = {0.0f, 0.5f, 1.0f, 2.0f};
    m_hOutline = 0;
    m_hSurface = 1;
    g_Map.SetRenderPreset(35);
    return plat::kOk;
}

// Only the handles are reset. The registers keep their values, so c1 to c10 survive a Release and
// the Create after it.
void CSilhouetteShader::Release() {
    m_hOutline = kNone;
    m_hSurface = kNone;
}

plat::HResult CSilhouetteShader::SetMatrix(int nFirst, const plat::Matrix4& matrix) {
    // The last start that fits is 7, which fills registers 7 to 10.
    if (nFirst < 0 || nFirst > kRegisterCount - 4)
        return plat::kInvalidArg;
    // Register nFirst + c takes column c, so one dot product per register yields one component of
    // row vector times matrix.
    for (int c = 0; c < 4; ++c)
        m_Constants[static_cast<std::size_t>(nFirst + c)] = {matrix.m[0][c], matrix.m[1][c], matrix.m[2][c],
                                                             matrix.m[3][c]};
    return plat::kOk;
}

plat::HResult CSilhouetteShader::SetConstant(int nRegister, const Vec4& value) {
    if (nRegister < 0 || nRegister >= kRegisterCount)
        return plat::kInvalidArg;
    m_Constants[static_cast<std::size_t>(nRegister)] = value;
    return plat::kOk;
}

CSilhouetteShader::OutlineVertex CSilhouetteShader::RunOutline(const plat::Vec3& position,
                                                               const plat::Vec3& normal) const {
    // The normal is used at its given length: with size.x 0.5, normal (0, 1, 0) lifts a vertex
    // from y 2 to y 2.5 before the matrix applies.
    const Vec4& size = m_Constants[6];
    // Three-float inputs read 1 as their fourth component.
    const Vec4 r0{position.x + normal.x * size.x, position.y + normal.y * size.x,
                  position.z + normal.z * size.x, 1.0f + size.y};
    OutlineVertex out{};
    out.position = {Dot4(r0, m_Constants[1]), Dot4(r0, m_Constants[2]), Dot4(r0, m_Constants[3]),
                    Dot4(r0, m_Constants[4])};
    out.diffuse = m_Constants[5];
    return out;
}

CSilhouetteShader::SurfaceVertex CSilhouetteShader::RunSurface(const plat::Vec3& position,
                                                               const plat::Vec3& normal, float tu,
                                                               float tv) const {
    const Vec4 v0{position.x, position.y, position.z, 1.0f};
    const Vec4 v1{normal.x, normal.y, normal.z, 1.0f};
    SurfaceVertex out{};
    out.position = {Dot4(v0, m_Constants[5]), Dot4(v0, m_Constants[6]), Dot4(v0, m_Constants[7]),
                    Dot4(v0, m_Constants[8])};
    out.tu0 = tu;
    out.tv0 = tv;
    const Vec4 viewNormal{-Dot3(v1, m_Constants[1]), -Dot3(v1, m_Constants[2]), -Dot3(v1, m_Constants[3]),
                          0.0f};
    // A negative dot product is held at c0.x, so after Create a value of -0.4 becomes 0.
    out.tu1 = std::max(Dot3(viewNormal, m_Constants[10]), m_Constants[0].x);
    out.tv1 = m_Constants[0].y;
    out.diffuse = m_Constants[9];
    return out;
}

void SetupLookAtCamera(LookAtCamera& camera) {
    camera.view = plat::LookAtLH({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
    camera.projection = plat::PerspectiveFovLH(std::numbers::pi_v<float> / 4.0f, 1.333f, 0.1f, 100.0f);
}
