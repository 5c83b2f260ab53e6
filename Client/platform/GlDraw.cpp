// Draws of the OpenGL device: the kept render states, texture-stage states,
// lights, material and transforms are put into the fixed-function pipeline
// (texture combine) before each draw, and the pipeline is left as the sprite
// and text draws expect it.
#include "platform/GlDeviceImpl.h"
#include "platform/MathOps.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace plat {
namespace {

GLenum CompareFunc(uint32_t v) {
    static constexpr GLenum kFuncs[] = {GL_ALWAYS,  GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                        GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return v < std::size(kFuncs) ? kFuncs[v] : GL_ALWAYS;
}

GLenum BlendFactor(uint32_t v) {
    static constexpr GLenum kFactors[] = {GL_ONE,
                                          GL_ZERO,
                                          GL_ONE,
                                          GL_SRC_COLOR,
                                          GL_ONE_MINUS_SRC_COLOR,
                                          GL_SRC_ALPHA,
                                          GL_ONE_MINUS_SRC_ALPHA,
                                          GL_DST_ALPHA,
                                          GL_ONE_MINUS_DST_ALPHA,
                                          GL_DST_COLOR,
                                          GL_ONE_MINUS_DST_COLOR,
                                          GL_SRC_ALPHA_SATURATE};
    return v < std::size(kFactors) ? kFactors[v] : GL_ONE;
}

GLenum StencilOp(uint32_t v) {
    static constexpr GLenum kOps[] = {GL_KEEP, GL_KEEP,   GL_ZERO, GL_REPLACE, GL_INCR,
                                      GL_DECR, GL_INVERT, GL_INCR, GL_DECR};
    return v < std::size(kOps) ? kOps[v] : GL_KEEP;
}

void Colour(uint32_t argb, GLfloat out[4]) {
    out[0] = static_cast<GLfloat>((argb >> 16) & 0xFF) / 255.0f;
    out[1] = static_cast<GLfloat>((argb >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<GLfloat>(argb & 0xFF) / 255.0f;
    out[3] = static_cast<GLfloat>(argb >> 24) / 255.0f;
}

void Enable(GLenum cap, bool bOn) {
    if (bOn)
        glEnable(cap);
    else
        glDisable(cap);
}

// A capability through the cache.
void Enable(GlStateCache& cache, int slot, GLenum cap, bool bOn) {
    if (cache.Changes(slot, bOn ? 1u : 0u))
        Enable(cap, bOn);
}

// Makes a unit the active one (through the cache).
void SelectUnit(GlStateCache& cache, int unit) {
    if (cache.Changes(GlStateCache::kActiveTexture, static_cast<uint32_t>(unit)))
        Gl().ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
}

void SelectClientUnit(GlStateCache& cache, int unit) {
    if (cache.Changes(GlStateCache::kClientActiveTexture, static_cast<uint32_t>(unit)))
        Gl().ClientActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
}

// A capability of a unit through the cache.
void EnableOnUnit(GlStateCache& cache, int unit, int slot, GLenum cap, bool bOn) {
    if (!cache.ChangesOnUnit(unit, slot, bOn ? 1u : 0u))
        return;
    SelectUnit(cache, unit);
    Enable(cap, bOn);
}

// A texture environment value of a unit through the cache.
void EnvOnUnit(GlStateCache& cache, int unit, int slot, GLenum target, GLenum pname, GLint value) {
    if (!cache.ChangesOnUnit(unit, slot, static_cast<uint32_t>(value)))
        return;
    SelectUnit(cache, unit);
    glTexEnvi(target, pname, value);
}

void EnvOnUnit(GlStateCache& cache, int unit, int slot, GLenum target, GLenum pname, GLfloat value) {
    if (!cache.ChangesOnUnit(unit, slot, GlStateCache::Bits(value)))
        return;
    SelectUnit(cache, unit);
    glTexEnvf(target, pname, value);
}

// A client array through the cache.
void ClientArray(GlStateCache& cache, int slot, GLenum array, bool bOn) {
    if (!cache.Changes(slot, bOn ? 1u : 0u))
        return;
    if (bOn)
        glEnableClientState(array);
    else
        glDisableClientState(array);
}

void BindBuffer(GlStateCache& cache, GLenum target, GLuint name) {
    if (cache.Changes(target == GL_ARRAY_BUFFER ? GlStateCache::kArrayBuffer : GlStateCache::kElementBuffer,
                      name))
        Gl().BindBuffer(target, name);
}

// arg0 x arg2 + arg1 (GL_ATI_texture_env_combine3).
constexpr GLenum kModulateAdd = 0x8744;

bool FormatHasAlpha(GfxFormat format) {
    return format == GfxFormat::A8R8G8B8 || format == GfxFormat::A1R5G5B5 || format == GfxFormat::A4R4G4B4;
}

void Colour(const GfxColourValue& c, GLfloat out[4]) {
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

GLenum ArgSource(uint32_t arg) {
    switch (arg & kTaSelectMask) {
    case kTaDiffuse:
        return GL_PRIMARY_COLOR;
    case kTaTexture:
        return GL_TEXTURE;
    case kTaTFactor:
        return GL_CONSTANT;
    default:
        return GL_PREVIOUS;
    }
}

GLenum ArgOperand(uint32_t arg, bool bAlpha) {
    const bool bComplement = (arg & kTaComplement) != 0;
    if (bAlpha || (arg & kTaAlphaReplicate))
        return bComplement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
    return bComplement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
}

// One half (colour or alpha) of a stage as a GL_COMBINE texture environment.
void Combine(GlStateCache& cache, int unit, bool bAlpha, uint32_t op, uint32_t arg1, uint32_t arg2) {
    using C = GlStateCache;
    const GLenum combine = bAlpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
    const GLenum source[3] = {bAlpha ? GLenum(GL_SOURCE0_ALPHA) : GLenum(GL_SOURCE0_RGB),
                              bAlpha ? GLenum(GL_SOURCE1_ALPHA) : GLenum(GL_SOURCE1_RGB),
                              bAlpha ? GLenum(GL_SOURCE2_ALPHA) : GLenum(GL_SOURCE2_RGB)};
    const GLenum operand[3] = {bAlpha ? GLenum(GL_OPERAND0_ALPHA) : GLenum(GL_OPERAND0_RGB),
                               bAlpha ? GLenum(GL_OPERAND1_ALPHA) : GLenum(GL_OPERAND1_RGB),
                               bAlpha ? GLenum(GL_OPERAND2_ALPHA) : GLenum(GL_OPERAND2_RGB)};
    const int sourceSlot = bAlpha ? C::kSourceAlpha : C::kSourceRgb;
    const int operandSlot = bAlpha ? C::kOperandAlpha : C::kOperandRgb;
    auto set = [&](int n, GLenum sourceValue, GLenum operandValue) {
        EnvOnUnit(cache, unit, sourceSlot + n, GL_TEXTURE_ENV, source[n], static_cast<GLint>(sourceValue));
        EnvOnUnit(cache, unit, operandSlot + n, GL_TEXTURE_ENV, operand[n], static_cast<GLint>(operandValue));
    };
    auto arg = [&](int n, uint32_t a) { set(n, ArgSource(a), ArgOperand(a, bAlpha)); };
    GLenum mode = GL_REPLACE;
    float scale = 1.0f;
    switch (op) {
    case kTopSelectArg1:
        arg(0, arg1);
        break;
    case kTopSelectArg2:
        arg(0, arg2);
        break;
    case kTopModulate4x:
        scale *= 2.0f;
        [[fallthrough]];
    case kTopModulate2x:
        scale *= 2.0f;
        [[fallthrough]];
    case kTopModulate:
        mode = GL_MODULATE;
        arg(0, arg1);
        arg(1, arg2);
        break;
    case kTopAdd:
        mode = GL_ADD;
        arg(0, arg1);
        arg(1, arg2);
        break;
    case kTopAddSmooth: // arg1 + arg2 - arg1 x arg2 = arg2 x (1 - arg1) + arg1
        mode = kModulateAdd;
        arg(0, arg2);
        arg(1, arg1);
        arg(2, arg1 ^ kTaComplement);
        break;
    case kTopModulateAlphaAddColor: // arg1 + arg1 alpha x arg2
        mode = kModulateAdd;
        arg(0, arg2);
        arg(1, arg1);
        arg(2, arg1 | kTaAlphaReplicate);
        break;
    case kTopAddSigned2x:
        scale = 2.0f;
        [[fallthrough]];
    case kTopAddSigned:
        mode = GL_ADD_SIGNED;
        arg(0, arg1);
        arg(1, arg2);
        break;
    case kTopSubtract:
        mode = GL_SUBTRACT;
        arg(0, arg1);
        arg(1, arg2);
        break;
    case kTopBlendDiffuseAlpha:
    case kTopBlendTextureAlpha:
    case kTopBlendFactorAlpha:
    case kTopBlendCurrentAlpha: {
        mode = GL_INTERPOLATE;
        arg(0, arg1);
        arg(1, arg2);
        const uint32_t by = op == kTopBlendDiffuseAlpha   ? kTaDiffuse
                            : op == kTopBlendTextureAlpha ? kTaTexture
                            : op == kTopBlendFactorAlpha  ? kTaTFactor
                                                          : kTaCurrent;
        set(2, ArgSource(by), GL_SRC_ALPHA);
        break;
    }
    default: // disabled alpha (or an operation without a counterpart): pass on
        arg(0, kTaCurrent);
        break;
    }
    EnvOnUnit(cache, unit, bAlpha ? C::kCombineAlpha : C::kCombineRgb, GL_TEXTURE_ENV, combine,
              static_cast<GLint>(mode));
    EnvOnUnit(cache, unit, bAlpha ? C::kAlphaScale : C::kRgbScale, GL_TEXTURE_ENV,
              bAlpha ? GLenum(GL_ALPHA_SCALE) : GLenum(GL_RGB_SCALE), scale);
}

GLint Wrap(uint32_t address) {
    switch (address) {
    case kAddressMirror:
        return GL_MIRRORED_REPEAT;
    case kAddressClamp:
        return GL_CLAMP_TO_EDGE;
    case kAddressBorder:
        return GL_CLAMP_TO_BORDER;
    default:
        return GL_REPEAT;
    }
}

GLint MinFilter(uint32_t minFilter, uint32_t mipFilter) {
    const bool bLinear = minFilter >= kFilterLinear;
    switch (mipFilter) {
    case kFilterPoint:
        return bLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    case kFilterLinear:
    case kFilterAnisotropic:
        return bLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    default:
        return bLinear ? GL_LINEAR : GL_NEAREST;
    }
}

// The texture matrix of a stage: coordinates from the vertex data come as
// (u, v, 0, 1) in GL but are taken as (u, v, 1) by the game's transforms,
// so the third row moves into the fourth; without projection the fourth
// output stays 1, with projection it is the count-th output.
Matrix4 TextureMatrix(const Matrix4& m, uint32_t flags, bool bFromVertex) {
    const uint32_t count = flags & 0xFF;
    Matrix4 out = m;
    if (bFromVertex) {
        for (int j = 0; j < 4; ++j) {
            out.m[3][j] = m.m[2][j];
            out.m[2][j] = 0.0f;
        }
    }
    const bool bProjected = (flags & kTtfProjected) != 0 && count >= 2 && count <= 4;
    for (int i = 0; i < 4; ++i) {
        if (bProjected)
            out.m[i][3] = out.m[i][count - 1];
        else
            out.m[i][3] = i == 3 ? 1.0f : 0.0f;
    }
    return out;
}

// glOrtho's matrix as the fixed pipeline makes it (in floats).
Matrix4 GlOrtho(float left, float right, float bottom, float top, float nearZ, float farZ) {
    Matrix4 m = Matrix4::Identity();
    m.m[0][0] = 2.0f / (right - left);
    m.m[3][0] = -(right + left) / (right - left);
    m.m[1][1] = 2.0f / (top - bottom);
    m.m[3][1] = -(top + bottom) / (top - bottom);
    m.m[2][2] = -2.0f / (farZ - nearZ);
    m.m[3][2] = -(farZ + nearZ) / (farZ - nearZ);
    return m;
}

// GL's projection x model-view as the fixed pipeline makes it, each sum
// from the first product on (as GL takes it: column after column).
void GlProduct(const Matrix4& a, const Matrix4& b, float out[16]) {
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            out[j * 4 + i] =
                a.m[0][i] * b.m[j][0] + a.m[1][i] * b.m[j][1] + a.m[2][i] * b.m[j][2] + a.m[3][i] * b.m[j][3];
}

// The W-buffer the game asks for is the ordinary depth buffer; range fog
// stays depth fog. Edge and multisample antialiasing, dithering and software
// vertex processing are kept as states and change nothing.

} // namespace

HResult GlDevice::SetRenderState(uint32_t state, uint32_t value) {
    if (state < rs::kCount && m_renderStates[state] != value) {
        ++m_impl->renderSerial;
        if (state == rs::kTextureFactor)
            ++m_impl->stageSerial;
    }
    return GfxDevice::SetRenderState(state, value);
}

HResult GlDevice::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
    if (stage < kStageCount && type < tss::kCount && m_stageStates[stage][type] != value)
        ++m_impl->stageSerial;
    return GfxDevice::SetTextureStageState(stage, type, value);
}

HResult GlDevice::SetTransform(uint32_t state, const Matrix4& matrix) {
    if (state == kTransformView && std::memcmp(&m_transforms.view, &matrix, sizeof(Matrix4)) != 0)
        ++m_impl->lightingSerial;
    if (state == kTransformWorld || state == kTransformView || state == kTransformProjection)
        ++m_impl->transformSerial;
    else if (state >= kTransformTexture0 && state < kTransformTexture0 + kStageCount)
        ++m_impl->stageSerial;
    return GfxDevice::SetTransform(state, matrix);
}

HResult GlDevice::SetLight(uint32_t index, const GfxLight& light) {
    if (index < kLightCount && std::memcmp(&m_lights[index], &light, sizeof(GfxLight)) != 0)
        ++m_impl->lightingSerial;
    return GfxDevice::SetLight(index, light);
}

HResult GlDevice::LightEnable(uint32_t index, bool bEnable) {
    if (index < kLightCount && m_lightOn[index] != bEnable)
        ++m_impl->lightingSerial;
    return GfxDevice::LightEnable(index, bEnable);
}

HResult GlDevice::SetMaterial(const GfxMaterial& material) {
    if (std::memcmp(&m_material, &material, sizeof(GfxMaterial)) != 0)
        ++m_impl->lightingSerial;
    return GfxDevice::SetMaterial(material);
}

bool GlDevice::TargetKeepsAlpha() const {
    return m_impl->target != nullptr && FormatHasAlpha(m_impl->target->Format());
}

void GlDevice::ApplyRenderStates() {
    GlStateCache& cache = m_impl->cache;
    Impl::AppliedRenderStates& applied = m_impl->appliedRenderStates;
    if (applied.serial == m_impl->renderSerial && applied.epoch == cache.RenderEpoch() &&
        applied.target == m_impl->target)
        return;
    ApplyRenderStatesNow();
    applied = {m_impl->renderSerial, cache.RenderEpoch(), m_impl->target};
}

void GlDevice::ApplyRenderStatesNow() {
    using C = GlStateCache;
    GlStateCache& cache = m_impl->cache;
    const uint32_t* r = m_renderStates;
    Enable(cache, C::kDepthTest, GL_DEPTH_TEST, r[rs::kZEnable] != kZFalse);
    if (cache.Changes(C::kDepthMask, r[rs::kZWriteEnable] ? 1u : 0u))
        glDepthMask(r[rs::kZWriteEnable] ? GL_TRUE : GL_FALSE);
    if (cache.Changes(C::kDepthFunc, CompareFunc(r[rs::kZFunc])))
        glDepthFunc(CompareFunc(r[rs::kZFunc]));
    Enable(cache, C::kAlphaTest, GL_ALPHA_TEST, r[rs::kAlphaTestEnable] != 0);
    if (cache.Changes(C::kAlphaFunc, CompareFunc(r[rs::kAlphaFunc]), r[rs::kAlphaRef] & 0xFF))
        glAlphaFunc(CompareFunc(r[rs::kAlphaFunc]), static_cast<GLfloat>(r[rs::kAlphaRef] & 0xFF) / 255.0f);
    Enable(cache, C::kBlend, GL_BLEND, r[rs::kAlphaBlendEnable] != 0);
    // The back buffer and the shadow targets keep no alpha: it reads 1.
    const bool bDestAlpha = TargetKeepsAlpha();
    auto factor = [bDestAlpha](uint32_t v) {
        if (!bDestAlpha && v == kBlendDestAlpha)
            return GLenum(GL_ONE);
        if (!bDestAlpha && v == kBlendInvDestAlpha)
            return GLenum(GL_ZERO);
        return BlendFactor(v);
    };
    const GLenum src = factor(r[rs::kSrcBlend]), dst = factor(r[rs::kDestBlend]);
    if (cache.Changes(C::kBlendFunc, src, dst))
        glBlendFunc(src, dst);
    // Faces of the given screen winding are culled. A target scene draws
    // upside down, which turns every winding: the faces culled stay those
    // the game sees.
    const uint32_t cull = r[rs::kCullMode];
    Enable(cache, C::kCullFace, GL_CULL_FACE, cull == kCullCw || cull == kCullCcw);
    const bool bFlipped = m_impl->target != nullptr;
    const GLenum front = (cull == kCullCw) != bFlipped ? GL_CCW : GL_CW;
    if (cache.Changes(C::kFrontFace, front))
        glFrontFace(front);
    if (cache.Changes(C::kCullFaceMode, GL_BACK))
        glCullFace(GL_BACK);
    const uint32_t fill = r[rs::kFillMode];
    const GLenum polygon = fill == kFillPoint ? GL_POINT : fill == kFillWireframe ? GL_LINE : GL_FILL;
    if (cache.Changes(C::kPolygonMode, polygon))
        glPolygonMode(GL_FRONT_AND_BACK, polygon);
    const GLenum shade = r[rs::kShadeMode] == 1 ? GL_FLAT : GL_SMOOTH;
    if (cache.Changes(C::kShadeModel, shade))
        glShadeModel(shade);
    Enable(cache, C::kDither, GL_DITHER, false);
    const uint32_t mask = r[rs::kColorWriteEnable];
    // A target without alpha keeps the 1 of its clear.
    const bool bNoTargetAlpha = m_impl->target != nullptr && !FormatHasAlpha(m_impl->target->Format());
    const uint32_t colourMask = (mask & 7) | ((mask & 8) != 0 && !bNoTargetAlpha ? 8u : 0u);
    if (cache.Changes(C::kColorMask, colourMask))
        glColorMask((colourMask & 1) != 0, (colourMask & 2) != 0, (colourMask & 4) != 0,
                    (colourMask & 8) != 0);
    GLfloat colour[4];
    const uint32_t fogMode = r[rs::kFogTableMode] != kFogNone ? r[rs::kFogTableMode] : r[rs::kFogVertexMode];
    Enable(cache, C::kFog, GL_FOG, r[rs::kFogEnable] != 0 && fogMode != kFogNone);
    const GLint glFogMode = fogMode == kFogExp ? GL_EXP : fogMode == kFogExp2 ? GL_EXP2 : GL_LINEAR;
    if (cache.Changes(C::kFogMode, static_cast<uint32_t>(glFogMode)))
        glFogi(GL_FOG_MODE, glFogMode);
    if (cache.Changes(C::kFogStart, r[rs::kFogStart]))
        glFogf(GL_FOG_START, std::bit_cast<float>(r[rs::kFogStart]));
    if (cache.Changes(C::kFogEnd, r[rs::kFogEnd]))
        glFogf(GL_FOG_END, std::bit_cast<float>(r[rs::kFogEnd]));
    if (cache.Changes(C::kFogDensity, r[rs::kFogDensity]))
        glFogf(GL_FOG_DENSITY, std::bit_cast<float>(r[rs::kFogDensity]));
    if (cache.Changes(C::kFogColour, r[rs::kFogColor])) {
        Colour(r[rs::kFogColor], colour);
        glFogfv(GL_FOG_COLOR, colour);
    }
    Enable(cache, C::kStencilTest, GL_STENCIL_TEST, r[rs::kStencilEnable] != 0);
    if (cache.Changes(C::kStencilFunc, CompareFunc(r[56]), r[57], r[58]))
        glStencilFunc(CompareFunc(r[56]), static_cast<GLint>(r[57]), r[58]);
    if (cache.Changes(C::kStencilWriteMask, r[59]))
        glStencilMask(r[59]);
    if (cache.Changes(C::kStencilOp, StencilOp(r[53]), StencilOp(r[54]), StencilOp(r[55])))
        glStencilOp(StencilOp(r[53]), StencilOp(r[54]), StencilOp(r[55]));
}

void GlDevice::ApplyStages() {
    using C = GlStateCache;
    Impl& impl = *m_impl;
    GlStateCache& cache = impl.cache;
    if (impl.textureUnits == 0) {
        GLint units = 1;
        glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
        impl.textureUnits = std::clamp(static_cast<int>(units), 1, static_cast<int>(kStageCount));
    }
    if (impl.black == 0) {
        const uint32_t black = 0xFF000000u;
        SelectUnit(cache, 0);
        glGenTextures(1, &impl.black);
        glBindTexture(GL_TEXTURE_2D, impl.black);
        cache.ForgetOnUnit(0, C::kBoundTexture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &black);
    }
    bool bOn = true;
    impl.unitsOn = 0;
    for (int unit = 0; unit < impl.textureUnits; ++unit) {
        const uint32_t* s = m_stageStates[unit];
        auto* texture = bOn ? AsGl<GlTexture>(m_textures[unit]) : nullptr;
        if (texture != nullptr && texture->Shared() != impl.shared.get())
            texture = nullptr;
        if (texture != nullptr &&
            !(texture->Current() && cache.HoldsOnUnit(unit, C::kBoundTexture, texture->Name()))) {
            // Binds (and fills) the texture on the unit.
            SelectUnit(cache, unit);
            cache.ForgetOnUnit(unit, C::kBoundTexture);
            if (!texture->Bind())
                texture = nullptr;
            else
                cache.ChangesOnUnit(unit, C::kBoundTexture, texture->Name());
        }
        // A stage whose first colour argument is a missing texture ends the
        // cascade like a disabled one; other reads of it see opaque black.
        bOn = bOn && s[tss::kColorOp] != kTopDisable &&
              !(texture == nullptr && (s[tss::kColorArg1] & kTaSelectMask) == kTaTexture);
        if (!bOn)
            break;
        if (texture == nullptr && cache.ChangesOnUnit(unit, C::kBoundTexture, impl.black)) {
            SelectUnit(cache, unit);
            glBindTexture(GL_TEXTURE_2D, impl.black);
        }
        impl.unitsOn |= 1u << unit;
        // The sampling is the texture's own: another texture (or a sprite
        // draw meanwhile) may hold other settings. A texture that holds
        // those asked leaves the active unit as it is.
        GLfloat colour[4];
        Colour(s[tss::kBorderColor], colour);
        GlSampling& sampling = texture != nullptr ? texture->Sampling() : impl.blackSampling;
        cache.Count(sampling.Apply(s[tss::kMagFilter] >= kFilterLinear ? GL_LINEAR : GL_NEAREST,
                                   texture != nullptr ? MinFilter(s[tss::kMinFilter], s[tss::kMipFilter])
                                                      : GL_NEAREST,
                                   Wrap(s[tss::kAddressU]), Wrap(s[tss::kAddressV]), colour,
                                   [&cache, unit] { SelectUnit(cache, unit); }));
    }
    SelectUnit(cache, 0);
}

void GlDevice::ApplyStageSettingsIfChanged(const IndexedDraw& draw) {
    Impl& impl = *m_impl;
    Impl::AppliedStages& applied = impl.appliedStages;
    if (applied.serial != impl.stageSerial || applied.epoch != impl.cache.StageEpoch() ||
        applied.unitsOn != impl.unitsOn || applied.fvf != draw.fvf) {
        ApplyStageSettings(draw);
        applied = {impl.stageSerial, impl.cache.StageEpoch(), impl.unitsOn, draw.fvf};
    }
}

void GlDevice::ApplyLodBiases() {
    using C = GlStateCache;
    Impl& impl = *m_impl;
    for (int unit = 0; unit < impl.textureUnits && (impl.unitsOn & (1u << unit)) != 0; ++unit)
        EnvOnUnit(impl.cache, unit, C::kLodBias, GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS,
                  std::bit_cast<float>(m_stageStates[unit][tss::kMipMapLodBias]));
    SelectUnit(impl.cache, 0);
}

void GlDevice::ApplyStageSettings(const IndexedDraw& draw) {
    using C = GlStateCache;
    Impl& impl = *m_impl;
    GlStateCache& cache = impl.cache;
    for (int unit = 0; unit < impl.textureUnits; ++unit) {
        const uint32_t* s = m_stageStates[unit];
        if ((impl.unitsOn & (1u << unit)) == 0) {
            EnableOnUnit(cache, unit, C::kTexture2D, GL_TEXTURE_2D, false);
            continue;
        }
        EnableOnUnit(cache, unit, C::kTexture2D, GL_TEXTURE_2D, true);
        GLfloat colour[4];
        EnvOnUnit(cache, unit, C::kEnvMode, GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GLint(GL_COMBINE));
        if (cache.ChangesOnUnit(unit, C::kEnvColour, m_renderStates[rs::kTextureFactor])) {
            SelectUnit(cache, unit);
            Colour(m_renderStates[rs::kTextureFactor], colour);
            glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, colour);
        }
        Combine(cache, unit, false, s[tss::kColorOp], s[tss::kColorArg1], s[tss::kColorArg2]);
        Combine(cache, unit, true, s[tss::kAlphaOp], s[tss::kAlphaArg1], s[tss::kAlphaArg2]);
        // The mip-map level bias of the stage.
        EnvOnUnit(cache, unit, C::kLodBias, GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS,
                  std::bit_cast<float>(s[tss::kMipMapLodBias]));

        // Texture-coordinate planes are taken in eye space as they are given
        // (the model-view is the identity while they are set).
        const uint32_t generation = s[tss::kTexCoordIndex] & 0xFFFF0000u;
        const GLenum coords[4] = {GL_S, GL_T, GL_R, GL_Q};
        const GLenum gens[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q};
        for (int c = 0; c < 4; ++c) {
            if (generation == kTciPassThru) {
                EnableOnUnit(cache, unit, C::kTexGenEnable + c, gens[c], false);
                continue;
            }
            if (generation == kTciCameraSpacePosition) {
                if (cache.ChangesOnUnit(unit, C::kTexGenMode + c, GL_EYE_LINEAR)) {
                    SelectUnit(cache, unit);
                    glTexGeni(coords[c], GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
                }
                GLfloat plane[4] = {0, 0, 0, 0};
                plane[c] = 1.0f;
                if (cache.ChangesOnUnit(unit, C::kEyePlane + c, 1)) {
                    SelectUnit(cache, unit);
                    glMatrixMode(GL_MODELVIEW);
                    glLoadIdentity();
                    m_impl->xform.bModelViewKnown = false;
                    glTexGenfv(coords[c], GL_EYE_PLANE, plane);
                }
                EnableOnUnit(cache, unit, C::kTexGenEnable + c, gens[c], true);
            } else if (c < 3) {
                const GLint mode = generation == kTciCameraSpaceNormal ? GL_NORMAL_MAP : GL_REFLECTION_MAP;
                if (cache.ChangesOnUnit(unit, C::kTexGenMode + c, static_cast<uint32_t>(mode))) {
                    SelectUnit(cache, unit);
                    glTexGeni(coords[c], GL_TEXTURE_GEN_MODE, mode);
                }
                EnableOnUnit(cache, unit, C::kTexGenEnable + c, gens[c], true);
            } else {
                EnableOnUnit(cache, unit, C::kTexGenEnable + c, gens[c], false);
            }
        }
        const uint32_t flags = s[tss::kTextureTransformFlags];
        if ((flags & 0xFF) != 0) {
            // Four floats from the vertices come as they are: (s, t, r, q).
            const uint32_t set = s[tss::kTexCoordIndex] & 0xFFFF;
            const bool bFourFloats = set < ((draw.fvf & kFvfTexCountMask) >> kFvfTexCountShift) && set < 8 &&
                                     ((draw.fvf >> (16 + 2 * set)) & 3) == 2;
            const Matrix4 m =
                TextureMatrix(m_transforms.texture[unit], flags, generation == kTciPassThru && !bFourFloats);
            Matrix4& kept = m_impl->textureMatrix[unit];
            if (!cache.HoldsOnUnit(unit, C::kTextureMatrix, 0) || std::memcmp(&kept, &m, sizeof(m)) != 0) {
                SelectUnit(cache, unit);
                glMatrixMode(GL_TEXTURE);
                glLoadMatrixf(&m.m[0][0]);
                kept = m;
                cache.ForgetOnUnit(unit, C::kTextureMatrix);
                cache.ChangesOnUnit(unit, C::kTextureMatrix, 0);
            }
        } else if (cache.ChangesOnUnit(unit, C::kTextureMatrix, 1)) {
            SelectUnit(cache, unit);
            glMatrixMode(GL_TEXTURE);
            glLoadIdentity();
        }
    }
    SelectUnit(cache, 0);
}

void GlDevice::ApplyTransforms(bool bPretransformed) {
    Impl::TransformKey& key = m_impl->xform;
    if (bPretransformed) {
        m_impl->cache.Count(2);
        key.bProjectionKnown = key.bModelViewKnown = false;
        glMatrixMode(GL_PROJECTION);
        // Screen pixels (centres on whole numbers), depth 0 .. 1.
        glLoadIdentity();
        const Impl& impl = *m_impl;
        // A target's first row is its texture's v = 0: drawn upside down.
        if (impl.target)
            glOrtho(0.0, impl.target->Width(), 0.0, impl.target->Height(), 0.0, -1.0);
        else
            glOrtho(0.0, m_width, m_height, 0.0, 0.0, -1.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(0.5f, 0.5f, 0.0f);
        return;
    }
    if (key.bProjectionKnown && key.bModelViewKnown && key.serial == m_impl->transformSerial &&
        key.target == m_impl->target) {
        glMatrixMode(GL_MODELVIEW);
        return;
    }
    // Depth 0 .. 1 of the game's projections into GL's -1 .. 1.
    Matrix4 depth = Matrix4::Identity();
    depth.m[2][2] = 2.0f;
    depth.m[3][2] = -1.0f;
    // Into a target upside down, so that its top row lands at v = 0.
    if (m_impl->target != nullptr)
        depth.m[1][1] = -1.0f;
    const Matrix4 projection = Multiply(m_transforms.projection, depth);
    if (!key.bProjectionKnown || std::memcmp(&key.projection, &projection, sizeof(Matrix4)) != 0) {
        m_impl->cache.Count();
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(&projection.m[0][0]);
        key.projection = projection;
        key.bProjectionKnown = true;
    }
    glMatrixMode(GL_MODELVIEW);
    const Matrix4 modelView = Multiply(m_transforms.world, m_transforms.view);
    if (!key.bModelViewKnown || std::memcmp(&key.modelView, &modelView, sizeof(Matrix4)) != 0) {
        m_impl->cache.Count();
        glLoadMatrixf(&modelView.m[0][0]);
        key.modelView = modelView;
        key.bModelViewKnown = true;
    }
    key.serial = m_impl->transformSerial;
    key.target = m_impl->target;
}

void GlDevice::ApplyLighting(uint32_t fvf, bool bPretransformed) {
    using C = GlStateCache;
    GlStateCache& cache = m_impl->cache;
    const uint32_t* r = m_renderStates;
    const bool bLit = r[rs::kLighting] != 0 && !bPretransformed;
    Enable(cache, C::kLighting, GL_LIGHTING, bLit);
    // A vertex's own colour stands in for the material's diffuse.
    const bool bColourMaterial = bLit && (fvf & kFvfDiffuse) != 0 && r[rs::kColorVertex] != 0;
    // Left on from a draw like this one: it tracks the vertex colours still.
    if (!bColourMaterial)
        Enable(cache, C::kColorMaterial, GL_COLOR_MATERIAL, false);
    if (!bLit)
        return;
    GLfloat colour[4];
    if (cache.Changes(C::kLightModelAmbient, r[rs::kAmbient])) {
        Colour(r[rs::kAmbient], colour);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, colour);
    }
    if (cache.Changes(C::kLightModelTwoSide, 0))
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    Enable(cache, C::kNormalize, GL_NORMALIZE, false);
    if ((fvf & kFvfNormal) == 0 && cache.Changes(C::kCurrentNormal, 1))
        glNormal3f(0.0f, 0.0f, 0.0f);
    // The lights go again only when one of them or the view changed, the
    // material only when it changed: its diffuse only matters without the
    // colour material, which moves it to the vertex colours.
    Impl::LightingKey& key = m_impl->lighting;
    if (key.serial == m_impl->lightingSerial && key.bColourMaterial == bColourMaterial &&
        (!bColourMaterial || cache.Holds(C::kColorMaterial, 1)))
        return;
    const bool bLightsSame = key.bLightsKnown && std::memcmp(key.lights, m_lights, sizeof(m_lights)) == 0 &&
                             std::memcmp(key.on, m_lightOn, sizeof(m_lightOn)) == 0 &&
                             std::memcmp(&key.view, &m_transforms.view, sizeof(Matrix4)) == 0;
    auto same = [](const GfxColourValue& a, const GfxColourValue& b) {
        return std::memcmp(&a, &b, sizeof(GfxColourValue)) == 0;
    };
    const bool bMaterialSame =
        key.bMaterialKnown && same(key.material.ambient, m_material.ambient) &&
        same(key.material.emissive, m_material.emissive) &&
        (bColourMaterial || (key.bDiffuseKnown && same(key.material.diffuse, m_material.diffuse)));
    key.serial = m_impl->lightingSerial;
    key.bColourMaterial = bColourMaterial;
    if (bLightsSame && bMaterialSame && (!bColourMaterial || cache.Holds(C::kColorMaterial, 1)))
        return;
    const GLfloat none[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (!bLightsSame) {
        key.bLightsKnown = false;
        // Light positions and directions are in world space: GL takes them
        // through the current model-view matrix, here the view.
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(&m_transforms.view.m[0][0]);
        m_impl->xform.bModelViewKnown = false;
        for (uint32_t i = 0; i < kLightCount; ++i) {
            const GLenum light = GL_LIGHT0 + i;
            const GfxLight& l = m_lights[i];
            Enable(cache, C::kLight0 + static_cast<int>(i), light, m_lightOn[i]);
            if (!m_lightOn[i])
                continue;
            cache.Count(8);
            Colour(l.ambient, colour);
            glLightfv(light, GL_AMBIENT, colour);
            Colour(l.diffuse, colour);
            glLightfv(light, GL_DIFFUSE, colour);
            glLightfv(light, GL_SPECULAR, none);
            glLightf(light, GL_SPOT_CUTOFF, 180.0f);
            if (l.type == 3) {
                const GLfloat towards[4] = {-l.direction[0], -l.direction[1], -l.direction[2], 0.0f};
                glLightfv(light, GL_POSITION, towards);
                glLightf(light, GL_CONSTANT_ATTENUATION, 1.0f);
                glLightf(light, GL_LINEAR_ATTENUATION, 0.0f);
                glLightf(light, GL_QUADRATIC_ATTENUATION, 0.0f);
            } else { // point (a spot light is lit as a point light)
                const GLfloat at[4] = {l.position[0], l.position[1], l.position[2], 1.0f};
                glLightfv(light, GL_POSITION, at);
                const bool bNone =
                    l.attenuation[0] == 0.0f && l.attenuation[1] == 0.0f && l.attenuation[2] == 0.0f;
                glLightf(light, GL_CONSTANT_ATTENUATION, bNone ? 1.0f : l.attenuation[0]);
                glLightf(light, GL_LINEAR_ATTENUATION, l.attenuation[1]);
                glLightf(light, GL_QUADRATIC_ATTENUATION, l.attenuation[2]);
            }
        }
        std::memcpy(key.lights, m_lights, sizeof(m_lights));
        std::memcpy(key.on, m_lightOn, sizeof(m_lightOn));
        key.view = m_transforms.view;
        key.bLightsKnown = true;
    }
    if (!bMaterialSame) {
        // Only the colours that changed; the specular and shininess stay
        // none. Under the colour material the diffuse follows the vertices.
        const bool bAll = !key.bMaterialKnown;
        uint32_t sent = 0;
        if (bAll || !same(key.material.ambient, m_material.ambient)) {
            Colour(m_material.ambient, colour);
            glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, colour);
            ++sent;
        }
        if (!bColourMaterial &&
            (bAll || !key.bDiffuseKnown || !same(key.material.diffuse, m_material.diffuse))) {
            Colour(m_material.diffuse, colour);
            glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, colour);
            ++sent;
        }
        if (bAll || !same(key.material.emissive, m_material.emissive)) {
            Colour(m_material.emissive, colour);
            glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, colour);
            ++sent;
        }
        if (bAll) {
            glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
            glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0.0f);
            sent += 2;
        }
        cache.Count(sent);
        key.material = m_material;
        key.bMaterialKnown = true;
        key.bDiffuseKnown = !cache.Holds(C::kColorMaterial, 1);
    }
    if (bColourMaterial) {
        if (cache.Changes(C::kColorMaterialMode, GL_DIFFUSE))
            glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
        Enable(cache, C::kColorMaterial, GL_COLOR_MATERIAL, true);
        // The diffuse follows the vertices: the kept one no longer says
        // what GL holds.
        key.bDiffuseKnown = false;
    }
}

HResult GlDevice::DrawIndexedPrimitive(GfxPrimitive type, uint32_t minIndex, uint32_t numVertices,
                                       uint32_t startIndex, uint32_t primitiveCount) {
    if (!m_impl->bInScene)
        return kFail;
    IndexedDraw draw;
    HResult hr = CheckIndexedDraw(type, minIndex, numVertices, startIndex, primitiveCount, draw);
    if (Failed(hr))
        return hr;
    return DrawChecked(type, draw, nullptr, startIndex);
}

HResult GlDevice::DrawPrimitive(GfxPrimitive type, uint32_t startVertex, uint32_t primitiveCount) {
    if (!m_impl->bInScene)
        return kFail;
    IndexedDraw draw;
    HResult hr = CheckStreamDraw(type, startVertex, primitiveCount, draw);
    if (Failed(hr))
        return hr;
    return DrawChecked(type, draw, nullptr, 0);
}

HResult GlDevice::DrawPrimitiveUP(GfxPrimitive type, uint32_t primitiveCount, const void* vertices,
                                  uint32_t stride) {
    if (!m_impl->bInScene)
        return kFail;
    IndexedDraw draw;
    HResult hr = CheckMemoryDraw(type, primitiveCount, vertices, stride, draw);
    if (Failed(hr))
        return hr;
    return DrawChecked(type, draw, vertices, 0);
}

HResult GlDevice::SetSkinData(const Matrix4* bones, uint32_t boneCount, const SkinInstance* instances,
                              uint32_t instanceCount) {
    Impl& impl = *m_impl;
    if (!impl.skin.Ready() || (boneCount > 0 && bones == nullptr) ||
        (instanceCount > 0 && instances == nullptr))
        return kFail;
    uint64_t bytes = 0;
    bool bOk = false;
    impl.cache.Count(impl.skin.Upload(impl.cache, bones, boneCount, instances, instanceCount, bytes, bOk));
    CountUploadBytes(bytes);
    return bOk ? kOk : kFail;
}

HResult GlDevice::DrawSkinned(uint32_t boneOffset, uint32_t numVertices, uint32_t startIndex,
                              uint32_t primitiveCount, uint32_t firstInstance, uint32_t instanceCount) {
    Impl& impl = *m_impl;
    if (!impl.bInScene || !impl.skin.Ready())
        return kFail;
    if (instanceCount == 0 || firstInstance > impl.skin.Instances() ||
        instanceCount > impl.skin.Instances() - firstInstance)
        return kInvalidArg;
    // The program passes the vertices' coordinates through: none generated.
    for (uint32_t unit = 0; unit < kStageCount; ++unit) {
        if (m_stageStates[unit][tss::kColorOp] == kTopDisable)
            break;
        if ((m_stageStates[unit][tss::kTexCoordIndex] & 0xFFFF0000u) != kTciPassThru)
            return kFail;
    }
    IndexedDraw draw;
    HResult hr =
        CheckIndexedDraw(GfxPrimitive::TriangleList, 0, numVertices, startIndex, primitiveCount, draw);
    if (Failed(hr))
        return hr;
    if (draw.positions != nullptr || draw.indices == nullptr || (draw.fvf & kFvfNormal) == 0 ||
        uint64_t{boneOffset} + 4 > draw.stride)
        return kInvalidArg;
    impl.skinDraw = {true, boneOffset, firstInstance, instanceCount};
    hr = DrawChecked(GfxPrimitive::TriangleList, draw, nullptr, startIndex);
    impl.skinDraw = {};
    return hr;
}

void GlDevice::EndSkinnedDraws() {
    m_impl->cache.Count(m_impl->skin.End());
}

// A point is viewport height x size x sqrt(1 / (A + B d + C d^2)) pixels
// with scaling on (d the eye distance), size pixels without; both held
// within the minimum, the maximum and GL's largest point. A sprite takes the
// whole texture across the point, (0, 0) at its top left. Vertices with a
// size of their own take it in place of the size state, through the point
// program.
void GlDevice::ApplyPoints(bool bPoints, bool bProgramSizes) {
    using C = GlStateCache;
    GlStateCache& cache = m_impl->cache;
    const GlApi& gl = Gl();
    const uint32_t* r = m_renderStates;
    const bool bSprite = bPoints && r[rs::kPointSpriteEnable] != 0;
    // Off for other draws too: some drivers replace the coordinates of
    // every primitive while it is on.
    Enable(cache, C::kPointSprite, GL_POINT_SPRITE, bSprite);
    // The replacement acts only on sprites, so it stays on once a texturing
    // unit drew one.
    if (bSprite)
        for (int unit = 0; unit < m_impl->textureUnits; ++unit)
            if ((m_impl->unitsOn & (1u << unit)) != 0)
                EnvOnUnit(cache, unit, C::kCoordReplace, GL_POINT_SPRITE, GL_COORD_REPLACE, GLint(GL_TRUE));
    SelectUnit(cache, 0);
    if (!bPoints)
        return;
    static const float s_fLargest = [] {
        GLfloat range[2] = {1.0f, 1.0f};
        glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, range);
        return range[1];
    }();
    auto value = [r](uint32_t state) { return std::bit_cast<float>(r[state]); };
    float lo = value(rs::kPointSizeMin), hi = value(rs::kPointSizeMax);
    if (!(lo >= 0.0f))
        lo = 0.0f;
    if (!(hi <= s_fLargest))
        hi = s_fLargest;
    if (hi < lo)
        hi = lo;
    const bool bScale = r[rs::kPointScaleEnable] != 0;
    const int height = m_impl->target != nullptr ? m_impl->target->Height() : m_height;
    float size = value(rs::kPointSize) * (bScale ? static_cast<float>(height) : 1.0f);
    if (!bScale)
        size = std::clamp(size, lo, hi);
    if (!(size > 0.0f) || !std::isfinite(size))
        size = lo > 0.0f ? lo : 1.0f;
    // The point program gives each point its size: the size state waits.
    if (!bProgramSizes && cache.Changes(C::kPointSize, C::Bits(size)))
        glPointSize(size);
    const GLfloat attenuation[3] = {bScale ? value(rs::kPointScaleA) : 1.0f,
                                    bScale ? value(rs::kPointScaleB) : 0.0f,
                                    bScale ? value(rs::kPointScaleC) : 0.0f};
    if (cache.Changes(C::kPointAttenuation, C::Bits(attenuation[0]), C::Bits(attenuation[1]),
                      C::Bits(attenuation[2])))
        gl.PointParameterfv(GL_POINT_DISTANCE_ATTENUATION, attenuation);
    if (cache.Changes(C::kPointSizeMin, C::Bits(lo)))
        gl.PointParameterf(GL_POINT_SIZE_MIN, lo);
    if (cache.Changes(C::kPointSizeMax, C::Bits(hi)))
        gl.PointParameterf(GL_POINT_SIZE_MAX, hi);
    m_impl->pointStateSize = size;
    GlPointProgram::Sizing& sizing = m_impl->pointSizing;
    sizing.factor = bScale ? static_cast<float>(height) : 1.0f;
    sizing.smallest = lo;
    sizing.largest = hi;
    sizing.bHoldFirst = !bScale;
    std::copy(std::begin(attenuation), std::end(attenuation), sizing.attenuation);
}

bool GlDevice::WorldKey(GfxPrimitive type, uint32_t fvf, GlWorldProgram::Key& key) const {
    using P = GlWorldProgram;
    const Impl& impl = *m_impl;
    const uint32_t* r = m_renderStates;
    const bool bPretransformed = (fvf & 0x00E) == kFvfXyzRhw;
    key = {};
    // Skinned instances take their places, bones and materials from the
    // skin program's data, instanced or not as it is.
    if (impl.skinDraw.bOn)
        key.skin = impl.skin.Instanced() ? 2 : 1;
    const int units = std::popcount(impl.unitsOn);
    if (units > P::kUnits || impl.unitsOn != (1u << units) - 1)
        return false;
    key.units = static_cast<uint8_t>(units);
    const uint32_t sets = std::min<uint32_t>((fvf & kFvfTexCountMask) >> kFvfTexCountShift, 8);
    for (int unit = 0; unit < units; ++unit) {
        const uint32_t* s = m_stageStates[unit];
        const uint32_t generation = s[tss::kTexCoordIndex] & 0xFFFF0000u;
        const auto bit = static_cast<uint8_t>(1u << unit);
        if (generation == kTciCameraSpacePosition) {
            key.eyeCoords = static_cast<uint8_t>(key.eyeCoords | bit);
        } else if (generation == kTciCameraSpaceNormal || generation == kTciCameraSpaceReflection) {
            // From the vertices' normals only (the current normal is the
            // fixed pipeline's), and not for skinned instances or screen
            // vertices.
            if ((fvf & kFvfNormal) == 0 || key.skin != 0 || bPretransformed)
                return false;
            if (generation == kTciCameraSpaceNormal)
                key.normalCoords = static_cast<uint8_t>(key.normalCoords | bit);
            else
                key.reflectCoords = static_cast<uint8_t>(key.reflectCoords | bit);
        } else if (generation != kTciPassThru) {
            return false;
        }
        if ((s[tss::kTextureTransformFlags] & 0xFF) != 0)
            key.texMatrices = static_cast<uint8_t>(key.texMatrices | 1u << unit);
        if (generation == kTciPassThru && (s[tss::kTexCoordIndex] & 0xFFFF) < sets)
            key.coordArrays = static_cast<uint8_t>(key.coordArrays | 1u << unit);
        auto byte = [](uint32_t v) { return static_cast<uint8_t>(v < 0x40 ? v : 0x3F); };
        key.stages[static_cast<size_t>(unit)] = {
            byte(s[tss::kColorOp]), byte(s[tss::kColorArg1] & 0x3F), byte(s[tss::kColorArg2] & 0x3F),
            byte(s[tss::kAlphaOp]), byte(s[tss::kAlphaArg1] & 0x3F), byte(s[tss::kAlphaArg2] & 0x3F)};
    }
    // Screen vertices are unlit; points take their sizes from the vertices
    // where these have them (screen ones the size state).
    key.bLit = r[rs::kLighting] != 0 && !bPretransformed;
    if (type == GfxPrimitive::PointList) {
        key.pointSizes = (fvf & kFvfPSize) != 0 && !bPretransformed ? 2 : 1;
        key.bSprite = units > 0 && r[rs::kPointSpriteEnable] != 0;
    }
    key.bColourArray = (fvf & kFvfDiffuse) != 0;
    key.bNormalArray = (fvf & kFvfNormal) != 0;
    key.bColourMaterial = key.bLit && key.bColourArray && r[rs::kColorVertex] != 0 && key.skin == 0;
    const uint32_t fogMode = r[rs::kFogTableMode] != kFogNone ? r[rs::kFogTableMode] : r[rs::kFogVertexMode];
    key.fogMode = static_cast<uint8_t>(r[rs::kFogEnable] != 0 && fogMode <= kFogLinear ? fogMode : kFogNone);
    int lights = 0;
    for (uint32_t i = 0; key.bLit && i < kLightCount; ++i) {
        if (!m_lightOn[i])
            continue;
        // A spot light is lit as a point light.
        if (m_lights[i].type != 3)
            key.pointLights = static_cast<uint8_t>(key.pointLights | 1u << lights);
        ++lights;
    }
    key.lights = static_cast<uint8_t>(lights);
    return true;
}

bool GlDevice::ApplyWorldProgram(const GlWorldProgram::Key& key, uint32_t fvf) {
    using P = GlWorldProgram;
    Impl& impl = *m_impl;
    const uint32_t* r = m_renderStates;
    // The matrices as ApplyTransforms would load them.
    const bool bPretransformed = (fvf & 0x00E) == kFvfXyzRhw;
    Matrix4 screenProjection, screenModelView;
    if (bPretransformed) {
        // Screen pixels, a target's upside down, centres on whole numbers.
        screenProjection =
            impl.target != nullptr
                ? GlOrtho(0.0f, static_cast<float>(impl.target->Width()), 0.0f,
                          static_cast<float>(impl.target->Height()), 0.0f, -1.0f)
                : GlOrtho(0.0f, static_cast<float>(m_width), static_cast<float>(m_height), 0.0f, 0.0f, -1.0f);
        screenModelView = Matrix4::Identity();
        screenModelView.m[3][0] = screenModelView.m[3][1] = 0.5f;
    } else if (impl.worldSerial != impl.transformSerial || impl.worldTarget != impl.target) {
        Matrix4 depth = Matrix4::Identity();
        depth.m[2][2] = 2.0f;
        depth.m[3][2] = -1.0f;
        if (impl.target != nullptr)
            depth.m[1][1] = -1.0f;
        impl.worldProjection = Multiply(m_transforms.projection, depth);
        impl.worldModelView = Multiply(m_transforms.world, m_transforms.view);
        impl.worldSerial = impl.transformSerial;
        impl.worldTarget = impl.target;
    }
    const Matrix4& projection = bPretransformed ? screenProjection : impl.worldProjection;
    const Matrix4& modelView = bPretransformed ? screenModelView : impl.worldModelView;
    P::Values& v = impl.worldValues;
    std::memcpy(v.modelView, &modelView.m[0][0], sizeof(v.modelView));
    std::memcpy(v.projection, &projection.m[0][0], sizeof(v.projection));
    GlProduct(projection, modelView, v.modelViewProjection);
    std::memset(v.normal, 0, sizeof(v.normal));
    std::memset(v.lightDirection, 0, sizeof(v.lightDirection));
    std::memset(v.lightAmbient, 0, sizeof(v.lightAmbient));
    std::memset(v.lightDiffuse, 0, sizeof(v.lightDiffuse));
    std::memset(v.lightPosition, 0, sizeof(v.lightPosition));
    std::memset(v.lightAttenuation, 0, sizeof(v.lightAttenuation));
    for (float* colour : {v.materialAmbient, v.materialDiffuse, v.materialEmissive, v.sceneAmbient})
        std::fill(colour, colour + 4, 0.0f);
    if (key.bLit || key.normalCoords != 0 || key.reflectCoords != 0) {
        // Normals go through the inverse of the model-view's 3 x 3 (the
        // transpose of GL's inverse transpose): its rows.
        const Matrix4& m = impl.worldModelView;
        const float c00 = m.m[1][1] * m.m[2][2] - m.m[1][2] * m.m[2][1];
        const float c01 = m.m[1][2] * m.m[2][0] - m.m[1][0] * m.m[2][2];
        const float c02 = m.m[1][0] * m.m[2][1] - m.m[1][1] * m.m[2][0];
        const float det = m.m[0][0] * c00 + m.m[0][1] * c01 + m.m[0][2] * c02;
        if (det != 0.0f) {
            const float inv[3][3] = {{c00, m.m[0][2] * m.m[2][1] - m.m[0][1] * m.m[2][2],
                                      m.m[0][1] * m.m[1][2] - m.m[0][2] * m.m[1][1]},
                                     {c01, m.m[0][0] * m.m[2][2] - m.m[0][2] * m.m[2][0],
                                      m.m[0][2] * m.m[1][0] - m.m[0][0] * m.m[1][2]},
                                     {c02, m.m[0][1] * m.m[2][0] - m.m[0][0] * m.m[2][1],
                                      m.m[0][0] * m.m[1][1] - m.m[0][1] * m.m[1][0]}};
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    v.normal[i * 4 + j] = inv[i][j] / det;
        }
    }
    if (key.bLit) {
        Colour(m_material.ambient, v.materialAmbient);
        Colour(m_material.diffuse, v.materialDiffuse);
        Colour(m_material.emissive, v.materialEmissive);
        Colour(r[rs::kAmbient], v.sceneAmbient);
        int n = 0;
        const Matrix4& view = m_transforms.view;
        for (uint32_t i = 0; i < kLightCount; ++i) {
            if (!m_lightOn[i])
                continue;
            const GfxLight& l = m_lights[i];
            if (((key.pointLights >> n) & 1) != 0) {
                // Its place through the view; no attenuation at all is none.
                for (int j = 0; j < 3; ++j)
                    v.lightPosition[n][j] = l.position[0] * view.m[0][j] + l.position[1] * view.m[1][j] +
                                            l.position[2] * view.m[2][j] + view.m[3][j];
                v.lightPosition[n][3] = 1.0f;
                const bool bNone =
                    l.attenuation[0] == 0.0f && l.attenuation[1] == 0.0f && l.attenuation[2] == 0.0f;
                v.lightAttenuation[n][0] = bNone ? 1.0f : l.attenuation[0];
                v.lightAttenuation[n][1] = l.attenuation[1];
                v.lightAttenuation[n][2] = l.attenuation[2];
            } else {
                float d[3];
                for (int j = 0; j < 3; ++j)
                    d[j] = -(l.direction[0] * view.m[0][j] + l.direction[1] * view.m[1][j] +
                             l.direction[2] * view.m[2][j]);
                const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                for (int j = 0; j < 3; ++j)
                    v.lightDirection[n][j] = length > 0.0f ? d[j] / length : 0.0f;
            }
            Colour(l.ambient, v.lightAmbient[n]);
            Colour(l.diffuse, v.lightDiffuse[n]);
            ++n;
        }
    }
    // The texture matrices as ApplyStageSettings loads them.
    for (int unit = 0; unit < P::kUnits; ++unit) {
        float* out = v.textureMatrix[unit];
        if (((key.texMatrices >> unit) & 1) == 0) {
            std::fill(out, out + 16, 0.0f);
            continue;
        }
        const uint32_t* s = m_stageStates[unit];
        const uint32_t set = s[tss::kTexCoordIndex] & 0xFFFF;
        const bool bFourFloats = set < ((fvf & kFvfTexCountMask) >> kFvfTexCountShift) && set < 8 &&
                                 ((fvf >> (16 + 2 * set)) & 3) == 2;
        const bool bFromVertex =
            (((key.eyeCoords | key.normalCoords | key.reflectCoords) >> unit) & 1) == 0 && !bFourFloats;
        const Matrix4 m =
            TextureMatrix(m_transforms.texture[unit], s[tss::kTextureTransformFlags], bFromVertex);
        std::memcpy(out, &m.m[0][0], sizeof(float) * 16);
    }
    Colour(r[rs::kTextureFactor], v.factor);
    Colour(r[rs::kFogColor], v.fogColour);
    const float start = std::bit_cast<float>(r[rs::kFogStart]), end = std::bit_cast<float>(r[rs::kFogEnd]);
    v.fog[0] = start;
    v.fog[1] = end;
    v.fog[2] = end != start ? 1.0f / (end - start) : 1.0f;
    v.fog[3] = std::bit_cast<float>(r[rs::kFogDensity]);
    if (key.fogMode == kFogNone)
        std::memset(v.fogColour, 0, sizeof(v.fogColour) + sizeof(v.fog));
    std::fill(std::begin(v.instance), std::end(v.instance), 0.0f);
    if (key.skin != 0) {
        impl.skin.Sizes(v.paletteSize, v.instanceSize);
        v.instance[0] = static_cast<float>(impl.skinDraw.first);
    } else {
        std::fill(std::begin(v.paletteSize), std::end(v.paletteSize), 0.0f);
        std::fill(std::begin(v.instanceSize), std::end(v.instanceSize), 0.0f);
    }
    // Point sizes as ApplyPoints reckons them.
    std::memset(v.pointSize, 0, sizeof(v.pointSize) + sizeof(v.pointAttenuation));
    if (key.pointSizes != 0) {
        const GlPointProgram::Sizing& sizing = impl.pointSizing;
        v.pointSize[0] = impl.pointStateSize;
        v.pointSize[1] = sizing.factor;
        v.pointSize[2] = sizing.smallest;
        v.pointSize[3] = sizing.largest;
        std::copy(std::begin(sizing.attenuation), std::end(sizing.attenuation), v.pointAttenuation);
        v.pointAttenuation[3] = sizing.bHoldFirst ? 1.0f : 0.0f;
    }
    uint32_t sent = 0;
    const bool bOk = impl.world.Begin(key, v, sent);
    impl.cache.Count(sent);
    return bOk;
}

void GlDevice::CountSetup(GfxPrimitive type, uint32_t fvf, bool bProgram) {
    const Impl& impl = *m_impl;
    const uint32_t* r = m_renderStates;
    const bool bPretransformed = (fvf & 0x00E) == kFvfXyzRhw;
    const bool bLit = r[rs::kLighting] != 0 && !bPretransformed;
    std::string lights;
    for (uint32_t i = 0; bLit && i < kLightCount; ++i)
        if (m_lightOn[i])
            lights += m_lights[i].type == 3 ? 'd' : m_lights[i].type == 2 ? 's' : 'p';
    const uint32_t fogMode = r[rs::kFogTableMode] != kFogNone ? r[rs::kFogTableMode] : r[rs::kFogVertexMode];
    char text[160];
    std::snprintf(
        text, sizeof(text),
        "prim %u fvf %03x %s lit %d lights [%s] colourvertex %d fog %u alphatest %d blend %d sprite %d "
        "skin %d program %d",
        static_cast<unsigned>(type), fvf, bPretransformed ? "screen" : "world", bLit ? 1 : 0, lights.c_str(),
        bLit && (fvf & kFvfDiffuse) != 0 && r[rs::kColorVertex] != 0 ? 1 : 0,
        r[rs::kFogEnable] != 0 ? fogMode : 0u, r[rs::kAlphaTestEnable] != 0 ? 1 : 0,
        r[rs::kAlphaBlendEnable] != 0 ? 1 : 0,
        type == GfxPrimitive::PointList && r[rs::kPointSpriteEnable] != 0 ? 1 : 0, impl.skinDraw.bOn ? 1 : 0,
        bProgram ? 1 : 0);
    std::string setup = text;
    for (int unit = 0; unit < impl.textureUnits && (impl.unitsOn & (1u << unit)) != 0; ++unit) {
        const uint32_t* s = m_stageStates[unit];
        std::snprintf(text, sizeof(text),
                      " | unit %d colour %u(%x,%x) alpha %u(%x,%x) coords %x transform %x%s", unit,
                      s[tss::kColorOp], s[tss::kColorArg1], s[tss::kColorArg2], s[tss::kAlphaOp],
                      s[tss::kAlphaArg1], s[tss::kAlphaArg2], s[tss::kTexCoordIndex],
                      s[tss::kTextureTransformFlags], m_textures[unit] != nullptr ? "" : " no texture");
        setup += text;
    }
    ++m_impl->setups[setup];
}

bool GlDevice::Impl::StreamMemory(const void* memory, size_t bytes, uintptr_t& offset) {
    // The size of a store, unless one draw needs more.
    constexpr size_t kStoreBytes = size_t{256} << 10;
    const GlApi& gl = Gl();
    GlStores& stores = memoryStream.stores;
    size_t at = (memoryStream.used + 15) & ~size_t{15};
    if (bytes > stores.Capacity() || at > stores.Capacity() - bytes) {
        // The next store: the draws still reading this one keep it.
        if (!stores.Turn(*shared, GL_ARRAY_BUFFER, std::max(kStoreBytes, std::bit_ceil(bytes)),
                         GL_STREAM_DRAW))
            return false;
        cache.Changes(GlStateCache::kArrayBuffer, stores.Name());
        at = 0;
    } else {
        BindBuffer(cache, GL_ARRAY_BUFFER, stores.Name());
    }
    // No draw of this store reads the bytes after the last draw's: no wait.
    void* p = gl.MapBufferRange != nullptr ? gl.MapBufferRange(GL_ARRAY_BUFFER, static_cast<GLintptr>(at),
                                                               static_cast<GLsizeiptr>(bytes),
                                                               GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT)
                                           : nullptr;
    if (p != nullptr) {
        std::memcpy(p, memory, bytes);
        gl.UnmapBuffer(GL_ARRAY_BUFFER);
    } else {
        gl.BufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(at), static_cast<GLsizeiptr>(bytes), memory);
    }
    memoryStream.used = at + bytes;
    offset = at;
    return true;
}

HResult GlDevice::DrawChecked(GfxPrimitive type, const IndexedDraw& draw, const void* memory,
                              uint32_t startIndex) {
    FlushSprites(); // the sprites drawn before go first
    using C = GlStateCache;
    Impl& impl = *m_impl;
    GlStateCache& cache = impl.cache;
    auto* vertices = AsGl<GlVertexBuffer>(draw.vertices);
    auto* indices = AsGl<GlIndexBuffer>(draw.indices);
    auto* positions = AsGl<GlVertexBuffer>(draw.positions);
    if (memory == nullptr && (vertices == nullptr || vertices->Object().Shared() != impl.shared.get()))
        return kInvalidArg;
    if (draw.positions != nullptr &&
        (positions == nullptr || positions->Object().Shared() != impl.shared.get()))
        return kInvalidArg;
    if (draw.indices != nullptr && (indices == nullptr || indices->Object().Shared() != impl.shared.get()))
        return kInvalidArg;

    const uint32_t fvf = draw.fvf;
    const bool bPretransformed = (fvf & 0x00E) == kFvfXyzRhw;
    if (!impl.skinDraw.bOn)
        cache.Count(impl.skin.End());
    ApplyRenderStates();
    // A draw the world program covers loads no fixed-function lighting or
    // matrices (the program takes them from its block).
    const bool bTryWorld = impl.world.Ready();
    if (!bTryWorld)
        ApplyLighting(fvf, bPretransformed);
    ApplyStages();
    GlWorldProgram::Key worldKey;
    bool bWorld = bTryWorld && WorldKey(type, fvf, worldKey);
    if (bTryWorld && !bWorld)
        ApplyLighting(fvf, bPretransformed);
    // The texture environments, coordinate generation and texture matrices
    // are the fixed pipeline's alone: a program's draw leaves them (and
    // only the level bias, which its lookups read, goes).
    if (bWorld)
        ApplyLodBiases();
    else
        ApplyStageSettingsIfChanged(draw);
    if (!bWorld)
        ApplyTransforms(bPretransformed);
    // The world program sizes the points of its draws, the point program
    // those of the others that carry sizes.
    const bool bVertexSizes = (fvf & kFvfPSize) != 0 && type == GfxPrimitive::PointList && !bPretransformed;
    bool bSizes = bVertexSizes && !bWorld && impl.points.Ready();
    ApplyPoints(type == GfxPrimitive::PointList, bSizes || (bWorld && bVertexSizes));

    // Buffers bind (and fill) themselves: the cache forgets what they bound,
    // unless the buffer is bound already and holds its bytes.
    auto bind = [&cache](int slot, GLenum target, GlBufferObject& object, GfxBuffer& buffer) {
        if (object.Current(buffer) && cache.Holds(slot, object.Name()))
            return true;
        cache.Forget(slot);
        if (!object.Bind(target, buffer))
            return false;
        cache.Changes(slot, object.Name());
        return true;
    };
    bool bBound = true;
    const GLsizei stride = static_cast<GLsizei>(draw.stride);
    // A list from a buffer starts at its first vertex through the draw, not
    // through the array pointers: draws from one buffer keep their pointers.
    const uint32_t firstVertex = indices == nullptr && memory == nullptr ? draw.baseVertex : 0;
    const uint32_t pointerBase = draw.baseVertex - firstVertex;
    if (positions != nullptr) {
        // The positions come from their own buffer, bound (like the
        // stream's below) to copy its changed bytes or to point there.
        GlBufferObject& object = positions->Object();
        if (!object.Current(*positions))
            bBound = bind(C::kArrayBuffer, GL_ARRAY_BUFFER, object, *positions);
        if (bBound) {
            ClientArray(cache, C::kVertexArray, GL_VERTEX_ARRAY, true);
            const uintptr_t first = uintptr_t{draw.positionFirst} + pointerBase;
            const void* at = reinterpret_cast<const void*>(first * kPositionBytes);
            if (cache.PointerDiffers(C::kVertexPointer, object.Name(), kPositionBytes, at)) {
                bBound = bind(C::kArrayBuffer, GL_ARRAY_BUFFER, object, *positions);
                if (bBound)
                    glVertexPointer(3, GL_FLOAT, kPositionBytes, at);
                else
                    cache.Forget(C::kVertexPointer);
            }
        }
    }
    // The stream's buffer is bound only for the array pointers that read
    // elsewhere (or to copy its changed bytes): the draw reads what the
    // pointers say, whatever is bound.
    bool bStreamBound = false;
    auto bindStream = [&] {
        if (bStreamBound)
            return true;
        bStreamBound = true;
        if (memory != nullptr) {
            BindBuffer(cache, GL_ARRAY_BUFFER, impl.memoryStream.stores.Name());
            return true;
        }
        return bind(C::kArrayBuffer, GL_ARRAY_BUFFER, vertices->Object(), *vertices);
    };
    // A draw from memory reads a copy of its vertices in the memory stream.
    uintptr_t memoryAt = 0;
    if (memory != nullptr) {
        const size_t bytes = size_t{draw.indexCount - 1} * draw.stride + FvfVertexSize(fvf);
        CountUploadBytes(bytes);
        if (!impl.StreamMemory(memory, bytes, memoryAt))
            return kFail;
    } else if (!vertices->Object().Current(*vertices))
        bBound = bBound && bindStream();
    if (indices != nullptr) {
        bBound = bBound && bind(C::kElementBuffer, GL_ELEMENT_ARRAY_BUFFER, indices->Object(), *indices);
    } else {
        BindBuffer(cache, GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    if (!bBound) {
        BindBuffer(cache, GL_ARRAY_BUFFER, 0);
        BindBuffer(cache, GL_ELEMENT_ARRAY_BUFFER, 0);
        return kFail;
    }
    // The base (or start) vertex moves every attribute.
    const uintptr_t base = memoryAt + uintptr_t{pointerBase} * draw.stride;
    auto at = [&](uintptr_t offset) { return reinterpret_cast<const void*>(base + offset); };
    // Array pointers are sent only when they read elsewhere or otherwise
    // (the buffer bound when they are set is part of them).
    const uint32_t arrayBuffer =
        memory != nullptr ? impl.memoryStream.stores.Name() : vertices->Object().Name();
    bool bStreamFailed = false;
    auto pointerDiffers = [&](int slot, uint32_t size, uintptr_t offset) {
        if (!cache.PointerDiffers(slot, arrayBuffer, size << 16 | draw.stride, at(offset)))
            return false;
        if (!bindStream()) {
            cache.Forget(slot);
            bStreamFailed = true;
            return false;
        }
        return true;
    };
    uintptr_t offset = 0;
    if (positions == nullptr) {
        ClientArray(cache, C::kVertexArray, GL_VERTEX_ARRAY, true);
        if (pointerDiffers(C::kVertexPointer, 3, 0))
            glVertexPointer(3, GL_FLOAT, stride, at(0));
    }
    offset += bPretransformed ? 16 : 12;
    ClientArray(cache, C::kNormalArray, GL_NORMAL_ARRAY, (fvf & kFvfNormal) != 0);
    if (fvf & kFvfNormal) {
        if (pointerDiffers(C::kNormalPointer, 3, offset))
            glNormalPointer(GL_FLOAT, stride, at(offset));
        offset += 12;
    }
    const uintptr_t sizeOffset = offset;
    if (fvf & kFvfPSize)
        offset += 4;
    ClientArray(cache, C::kColorArray, GL_COLOR_ARRAY, (fvf & kFvfDiffuse) != 0);
    if (fvf & kFvfDiffuse) {
        if (pointerDiffers(C::kColorPointer, 4, offset))
            glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, at(offset));
        offset += 4;
    } else if (cache.Changes(C::kCurrentColour, 1)) {
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f); // vertices without a colour are white
    }
    if (fvf & kFvfSpecular)
        offset += 4;
    uintptr_t setOffset[8] = {};
    GLint setSize[8] = {};
    const uint32_t sets = std::min<uint32_t>((fvf & kFvfTexCountMask) >> kFvfTexCountShift, 8);
    for (uint32_t i = 0; i < sets; ++i) {
        static constexpr GLint kFloats[4] = {2, 3, 4, 1};
        setOffset[i] = offset;
        setSize[i] = kFloats[(fvf >> (16 + 2 * i)) & 3];
        offset += 4 * static_cast<uintptr_t>(setSize[i]);
    }
    // The units from the client-active one on: a draw whose coordinates
    // move on two units switches the client unit once, not there and back.
    int firstUnit = 0;
    uint32_t coordArrays = 0; // the units whose coordinates come from the vertices, one bit each
    for (int unit = 1; unit < impl.textureUnits; ++unit)
        if (cache.Holds(C::kClientActiveTexture, static_cast<uint32_t>(unit)))
            firstUnit = unit;
    for (int k = 0; k < impl.textureUnits; ++k) {
        const int unit = (firstUnit + k) % impl.textureUnits;
        // A unit that does not texture reads no coordinates.
        const uint32_t index = m_stageStates[unit][tss::kTexCoordIndex] & 0xFFFF;
        const bool bSet = index < sets && (impl.unitsOn & (1u << unit)) != 0;
        coordArrays |= bSet ? 1u << unit : 0u;
        // Nor does the fixed pipeline fetch them: the array stays as it is
        // (a program reads them all).
        const bool bAsItIs = (impl.unitsOn & (1u << unit)) == 0 && !bSizes && !impl.skinDraw.bOn;
        if (!bAsItIs && cache.ChangesOnUnit(unit, C::kTexCoordArray, bSet ? 1u : 0u)) {
            SelectClientUnit(cache, unit);
            if (bSet)
                glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            else
                glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        if (bSet && pointerDiffers(C::kGlobalCount + unit * C::kUnitCount + C::kTexCoordPointer,
                                   static_cast<uint32_t>(setSize[index]), setOffset[index])) {
            SelectClientUnit(cache, unit);
            glTexCoordPointer(setSize[index], GL_FLOAT, stride, at(setOffset[index]));
        }
    }

    if (bStreamFailed) {
        BindBuffer(cache, GL_ARRAY_BUFFER, 0);
        BindBuffer(cache, GL_ELEMENT_ARRAY_BUFFER, 0);
        return kFail;
    }
    if (bWorld && !ApplyWorldProgram(worldKey, fvf)) {
        bWorld = false;
        ApplyLighting(fvf, bPretransformed);
        ApplyStageSettingsIfChanged(draw);
        ApplyTransforms(bPretransformed);
        bSizes = bVertexSizes && impl.points.Ready();
        if (bVertexSizes && !bSizes)
            ApplyPoints(true, false); // the size state after all
    }
    if (!bWorld)
        cache.Count(impl.world.End());
    if (!impl.setupsPath.empty())
        CountSetup(type, fvf, bWorld);
    static constexpr GLenum kModes[] = {GL_POINTS,    GL_POINTS,         GL_LINES,       GL_LINE_STRIP,
                                        GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN};
    const GLenum mode = kModes[static_cast<uint32_t>(type)];
    const bool bWorldSizes = bWorld && worldKey.pointSizes == 2;
    if ((bSizes || bWorldSizes) && !bindStream()) // the sizes' attribute reads the bound buffer
        return kFail;
    if (bWorldSizes) {
        // Its pointer, like the arrays' pointers, is no state change.
        Gl().VertexAttribPointer(GlWorldProgram::kSizeAttribute, 1, GL_FLOAT, GL_FALSE, stride,
                                 at(sizeOffset));
        Gl().EnableVertexAttribArray(GlWorldProgram::kSizeAttribute);
        cache.Count();
    }
    if (bSizes)
        cache.Count(impl.points.Begin(impl.pointSizing, stride, at(sizeOffset),
                                      ((fvf & kFvfDiffuse) != 0 ? GlPointProgram::kColourArray : 0u) |
                                          coordArrays * GlPointProgram::kCoordArray0));
    if (impl.skinDraw.bOn && bWorld) {
        // The world program skins: the first instance is in its block.
        cache.Count(impl.skin.LendBones());
    } else if (impl.skinDraw.bOn) {
        uint32_t lightsOn = 0;
        for (uint32_t i = 0; i < kLightCount; ++i)
            lightsOn |= m_lightOn[i] ? 1u << i : 0u;
        // The program reads no attribute without an array (the driver would
        // take its current value anew with every draw).
        const uint32_t arrays = ((fvf & kFvfDiffuse) != 0 ? GlSkinProgram::kColourArray : 0u) |
                                ((coordArrays & 1u) != 0 ? GlSkinProgram::kCoordArray0 : 0u) |
                                ((coordArrays & 2u) != 0 ? GlSkinProgram::kCoordArray1 : 0u);
        cache.Count(impl.skin.Begin(m_renderStates[rs::kLighting] != 0, lightsOn, arrays));
    }
    if (impl.skinDraw.bOn) {
        // The bone numbers' attribute, like the arrays, reads the stream.
        if (impl.skin.BonePointerDiffers(arrayBuffer, stride, at(impl.skinDraw.boneOffset))) {
            if (!bindStream())
                return kFail;
            impl.skin.SetBonePointer(arrayBuffer, stride, at(impl.skinDraw.boneOffset));
        }
        const GLenum indexType = indices->IndexSize() == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
        const void* first = reinterpret_cast<const void*>(uintptr_t{startIndex} * indices->IndexSize());
        const auto count = static_cast<GLsizei>(draw.indexCount);
        if (impl.skin.Instanced()) {
            if (!bWorld)
                cache.Count(impl.skin.SetFirstInstance(impl.skinDraw.first));
            Gl().DrawElementsInstanced(GL_TRIANGLES, count, indexType, first,
                                       static_cast<GLsizei>(impl.skinDraw.count));
            CountDraw();
        } else {
            for (uint32_t i = 0; i < impl.skinDraw.count; ++i) {
                if (!bWorld) {
                    cache.Count(impl.skin.SetFirstInstance(impl.skinDraw.first + i));
                } else if (i > 0) {
                    // Each instance a block of its own.
                    impl.worldValues.instance[0] = static_cast<float>(impl.skinDraw.first + i);
                    uint32_t sent = 0;
                    const bool bBegun = impl.world.Begin(worldKey, impl.worldValues, sent);
                    cache.Count(sent);
                    if (!bBegun)
                        return kFail;
                }
                glDrawElements(GL_TRIANGLES, count, indexType, first);
                CountDraw();
            }
        }
    } else if (indices != nullptr) {
        const uint32_t indexSize = indices->IndexSize();
        glDrawElements(mode, static_cast<GLsizei>(draw.indexCount),
                       indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(uintptr_t{startIndex} * indexSize));
    } else {
        glDrawArrays(mode, static_cast<GLint>(firstVertex), static_cast<GLsizei>(draw.indexCount));
    }
    if (bSizes)
        cache.Count(impl.points.End());
    if (bWorldSizes) {
        Gl().DisableVertexAttribArray(GlWorldProgram::kSizeAttribute);
        cache.Count();
    }
    if (!impl.skinDraw.bOn)
        CountDraw();
    // A draw from colour or normal arrays leaves the current ones undefined.
    if (fvf & kFvfDiffuse)
        cache.Forget(C::kCurrentColour);
    if (fvf & kFvfNormal)
        cache.Forget(C::kCurrentNormal);
    const GLenum err = glGetError();
    if (err != GL_NO_ERROR) {
        LogLine("gl: draw failed (0x%x)", err);
        return kFail;
    }
    return kOk;
}

// What the sprite and text draws expect of the pipeline: only the first unit
// textures, without generated coordinates or a texture matrix; polygons
// filled, every colour channel written, no colour material. They keep and
// restore the rest themselves.
void GlDevice::PrepareSpriteState() {
    using C = GlStateCache;
    GlStateCache& cache = m_impl->cache;
    cache.Count(m_impl->skin.End());
    cache.Count(m_impl->world.End());
    for (int unit = m_impl->textureUnits - 1; unit >= 1; --unit)
        EnableOnUnit(cache, unit, C::kTexture2D, GL_TEXTURE_2D, false);
    static constexpr GLenum kGens[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R,
                                        GL_TEXTURE_GEN_Q};
    for (int c = 0; c < 4; ++c)
        EnableOnUnit(cache, 0, C::kTexGenEnable + c, kGens[c], false);
    if (cache.ChangesOnUnit(0, C::kTextureMatrix, 1)) {
        SelectUnit(cache, 0);
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
    }
    SelectUnit(cache, 0);
    if (cache.Changes(C::kPolygonMode, GL_FILL))
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    if (cache.Changes(C::kColorMask, 15))
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    Enable(cache, C::kColorMaterial, GL_COLOR_MATERIAL, false);
    // Left on by a point sprite, it has the driver replace the quads'
    // coordinates.
    Enable(cache, C::kPointSprite, GL_POINT_SPRITE, false);
    glMatrixMode(GL_MODELVIEW);
}

bool GlDevice::OpenSprites(GlTexture& texture, const GfxSpriteDraw& draw) {
    using C = GlStateCache;
    GlStateCache& cache = m_impl->cache;
    // The revision before the copy: one made meanwhile opens a new run.
    const uint64_t revision = texture.PixelRevision();
    // It stays bound on the first unit until the run's draw (every other
    // bind flushes the run first), and after it: the cache knows.
    SelectUnit(cache, 0);
    if (!(texture.Current() && cache.HoldsOnUnit(0, C::kBoundTexture, texture.Name()))) {
        cache.ForgetOnUnit(0, C::kBoundTexture);
        if (!texture.Bind())
            return false;
        cache.ChangesOnUnit(0, C::kBoundTexture, texture.Name());
    }
    cache.Count(texture.Sampling().Apply(GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, nullptr));
    Impl::SpriteRun& run = m_impl->sprites;
    run.texture = &texture;
    run.name = texture.Name();
    run.revision = revision;
    run.bClip = draw.bClip;
    run.clip = draw.clip;
    run.vertices.clear();
    return true;
}

// What every sprite run draws with (pushed by the caller): blended, no
// depth, culling, alpha or stencil test, the run's clip as the scissor.
void GlDevice::SetSpriteRunStates() {
    const Impl::SpriteRun& run = m_impl->sprites;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (run.bClip) {
        // GL counts scissor rows from the bottom.
        glEnable(GL_SCISSOR_TEST);
        const int w = std::max(0, run.clip.right - run.clip.left);
        const int h = std::max(0, run.clip.bottom - run.clip.top);
        glScissor(run.clip.left, m_height - run.clip.bottom, w, h);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
}

// The run's quads from the memory stream at `at`; the array state is put
// back as it was, the cache forgets the array buffer bound.
void GlDevice::DrawSpriteArrays(uintptr_t at) {
    const Impl::SpriteRun& run = m_impl->sprites;
    constexpr GLsizei kStride = sizeof(Impl::SpriteVertex);
    const auto pointer = [at](size_t offset) { return reinterpret_cast<const void*>(at + offset); };
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glDisableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, kStride, pointer(offsetof(Impl::SpriteVertex, x)));
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_UNSIGNED_BYTE, kStride, pointer(offsetof(Impl::SpriteVertex, rgba)));
    Gl().ClientActiveTexture(GL_TEXTURE0);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, kStride, pointer(offsetof(Impl::SpriteVertex, u)));
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(run.vertices.size()));
    glPopClientAttrib();
    m_impl->cache.Forget(GlStateCache::kArrayBuffer);
}

// The open run through the world program: one unit, texture x colour,
// top-down pixels in the block. The states it changes are pushed and popped
// around its one draw, as the fixed pipeline's are. False (nothing drawn)
// where the program or the stream cannot.
bool GlDevice::DrawSpriteRun() {
    using C = GlStateCache;
    using P = GlWorldProgram;
    Impl& impl = *m_impl;
    GlStateCache& cache = impl.cache;
    Impl::SpriteRun& run = impl.sprites;
    P::Key key;
    key.units = 1;
    key.coordArrays = 1;
    key.bColourArray = true;
    key.stages[0] = {kTopModulate, kTaTexture, kTaDiffuse, kTopModulate, kTaTexture, kTaDiffuse};
    P::Values values{};
    const Matrix4 projection =
        GlOrtho(0.0f, static_cast<float>(m_width), static_cast<float>(m_height), 0.0f, -1.0f, 1.0f);
    const Matrix4 modelView = Matrix4::Identity();
    std::memcpy(values.modelView, &modelView.m[0][0], sizeof(values.modelView));
    std::memcpy(values.projection, &projection.m[0][0], sizeof(values.projection));
    GlProduct(projection, modelView, values.modelViewProjection);
    const size_t bytes = run.vertices.size() * sizeof(Impl::SpriteVertex);
    uintptr_t at = 0;
    uint32_t sent = 0;
    if (!impl.StreamMemory(run.vertices.data(), bytes, at) || !impl.world.Begin(key, values, sent))
        return false;
    cache.Count(sent);
    if (cache.Changes(C::kPolygonMode, GL_FILL))
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    if (cache.Changes(C::kColorMask, 15))
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    Enable(cache, C::kPointSprite, GL_POINT_SPRITE, false); // as PrepareSpriteState
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT | GL_SCISSOR_BIT | GL_DEPTH_BUFFER_BIT);
    SetSpriteRunStates();
    DrawSpriteArrays(at);
    CountDraw();
    CountUploadBytes(bytes); // the driver copies the vertices
    cache.Forget(C::kCurrentColour);
    glPopAttrib();
    const GLenum err = glGetError();
    if (err != GL_NO_ERROR)
        LogLine("gl: sprite draw failed (0x%x)", err);
    return true;
}

// The run's state is pushed and popped here, around its one draw: nothing
// stays pushed past this call. The run's texture is still bound (its name
// is deleted no sooner than the next scene, after this flush, even when the
// texture went).
void GlDevice::FlushSprites() {
    using C = GlStateCache;
    Impl::SpriteRun& run = m_impl->sprites;
    if (run.name == 0)
        return;
    run.name = 0;
    run.texture = nullptr;
    if (run.vertices.empty())
        return;
    m_impl->cache.Count(m_impl->skin.End());
    const bool bProgram = m_impl->world.Ready() && DrawSpriteRun();
    if (!m_impl->setupsPath.empty())
        ++m_impl->setups[bProgram ? "sprites program 1" : "sprites program 0"];
    if (bProgram) {
        run.vertices.clear();
        return;
    }
    // The fixed pipeline draws them.
    m_impl->cache.Count(m_impl->world.End());
    PrepareSpriteState();
    GlStateCache& cache = m_impl->cache;
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT | GL_SCISSOR_BIT | GL_DEPTH_BUFFER_BIT |
                 GL_TRANSFORM_BIT);
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, m_width, m_height, 0.0, -1.0, 1.0); // top-down pixels
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    SetSpriteRunStates();
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glEnable(GL_TEXTURE_2D);
    EnvOnUnit(cache, 0, C::kEnvMode, GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GLint(GL_MODULATE));

    // The quads from the memory stream, as every draw from memory: neither
    // arrays in client memory (runs drawn from those left Mesa's no-op
    // driver crashing as the context went) nor a begin/end pair, whose
    // vertices go to a store of the driver's own that it replaces whenever
    // it fills (the no-op driver gave each fresh memory). The array state is
    // put back as it was; the cache forgets the array buffer bound.
    const size_t bytes = run.vertices.size() * sizeof(Impl::SpriteVertex);
    uintptr_t at = 0;
    if (m_impl->StreamMemory(run.vertices.data(), bytes, at)) {
        DrawSpriteArrays(at);
    } else {
        glBegin(GL_QUADS);
        for (const Impl::SpriteVertex& v : run.vertices) {
            glColor4ub(v.rgba[0], v.rgba[1], v.rgba[2], v.rgba[3]);
            glTexCoord2f(v.u, v.v);
            glVertex2f(v.x, v.y);
        }
        glEnd();
    }
    CountDraw();
    CountUploadBytes(run.vertices.size() * sizeof(Impl::SpriteVertex)); // the driver copies the vertices
    cache.Forget(C::kCurrentColour);

    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glPopAttrib();
    run.vertices.clear();
    const GLenum err = glGetError();
    if (err != GL_NO_ERROR)
        LogLine("gl: sprite draw failed (0x%x)", err);
}

} // namespace plat
