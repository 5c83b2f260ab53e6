// Draws of the OpenGL device: the kept render states, texture-stage states,
// lights, material and transforms are put into the fixed-function pipeline
// (texture combine) before each draw, and the pipeline is left as the sprite
// and text draws expect it.
#include "platform/GlDeviceImpl.h"
#include "platform/MathOps.h"

#include <algorithm>
#include <bit>
#include <cmath>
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
void Combine(bool bAlpha, uint32_t op, uint32_t arg1, uint32_t arg2) {
    const GLenum combine = bAlpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
    const GLenum source[3] = {bAlpha ? GLenum(GL_SOURCE0_ALPHA) : GLenum(GL_SOURCE0_RGB),
                              bAlpha ? GLenum(GL_SOURCE1_ALPHA) : GLenum(GL_SOURCE1_RGB),
                              bAlpha ? GLenum(GL_SOURCE2_ALPHA) : GLenum(GL_SOURCE2_RGB)};
    const GLenum operand[3] = {bAlpha ? GLenum(GL_OPERAND0_ALPHA) : GLenum(GL_OPERAND0_RGB),
                               bAlpha ? GLenum(GL_OPERAND1_ALPHA) : GLenum(GL_OPERAND1_RGB),
                               bAlpha ? GLenum(GL_OPERAND2_ALPHA) : GLenum(GL_OPERAND2_RGB)};
    auto arg = [&](int n, uint32_t a) {
        glTexEnvi(GL_TEXTURE_ENV, source[n], static_cast<GLint>(ArgSource(a)));
        glTexEnvi(GL_TEXTURE_ENV, operand[n], static_cast<GLint>(ArgOperand(a, bAlpha)));
    };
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
        glTexEnvi(GL_TEXTURE_ENV, source[2], static_cast<GLint>(ArgSource(by)));
        glTexEnvi(GL_TEXTURE_ENV, operand[2], GL_SRC_ALPHA);
        break;
    }
    default: // disabled alpha (or an operation without a counterpart): pass on
        arg(0, kTaCurrent);
        break;
    }
    glTexEnvi(GL_TEXTURE_ENV, combine, static_cast<GLint>(mode));
    glTexEnvf(GL_TEXTURE_ENV, bAlpha ? GL_ALPHA_SCALE : GL_RGB_SCALE, scale);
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

// The mip-map level bias of a stage. The W-buffer the game asks for is the
// ordinary depth buffer; range fog stays depth fog. Edge and multisample
// antialiasing, dithering and software vertex processing are kept as states
// and change nothing.
void ApplyLodBias(const uint32_t* stageStates) {
    glTexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS,
              std::bit_cast<float>(stageStates[tss::kMipMapLodBias]));
}

} // namespace

void GlDevice::ApplyRenderStates() {
    const uint32_t* r = m_renderStates;
    Enable(GL_DEPTH_TEST, r[rs::kZEnable] != kZFalse);
    glDepthMask(r[rs::kZWriteEnable] ? GL_TRUE : GL_FALSE);
    glDepthFunc(CompareFunc(r[rs::kZFunc]));
    Enable(GL_ALPHA_TEST, r[rs::kAlphaTestEnable] != 0);
    glAlphaFunc(CompareFunc(r[rs::kAlphaFunc]), static_cast<GLfloat>(r[rs::kAlphaRef] & 0xFF) / 255.0f);
    Enable(GL_BLEND, r[rs::kAlphaBlendEnable] != 0);
    // The back buffer and the shadow targets keep no alpha: it reads 1.
    const bool bDestAlpha = m_impl->target != nullptr && FormatHasAlpha(m_impl->target->Format());
    auto factor = [bDestAlpha](uint32_t v) {
        if (!bDestAlpha && v == kBlendDestAlpha)
            return GLenum(GL_ONE);
        if (!bDestAlpha && v == kBlendInvDestAlpha)
            return GLenum(GL_ZERO);
        return BlendFactor(v);
    };
    glBlendFunc(factor(r[rs::kSrcBlend]), factor(r[rs::kDestBlend]));
    // Faces of the given screen winding are culled. A target scene draws
    // upside down, which turns every winding: the faces culled stay those
    // the game sees.
    const uint32_t cull = r[rs::kCullMode];
    Enable(GL_CULL_FACE, cull == kCullCw || cull == kCullCcw);
    const bool bFlipped = m_impl->target != nullptr;
    glFrontFace((cull == kCullCw) != bFlipped ? GL_CCW : GL_CW);
    glCullFace(GL_BACK);
    const uint32_t fill = r[rs::kFillMode];
    glPolygonMode(GL_FRONT_AND_BACK, fill == kFillPoint       ? GL_POINT
                                     : fill == kFillWireframe ? GL_LINE
                                                              : GL_FILL);
    glShadeModel(r[rs::kShadeMode] == 1 ? GL_FLAT : GL_SMOOTH);
    glDisable(GL_DITHER);
    const uint32_t mask = r[rs::kColorWriteEnable];
    // A target without alpha keeps the 1 of its clear.
    const bool bNoTargetAlpha = m_impl->target != nullptr && !FormatHasAlpha(m_impl->target->Format());
    glColorMask((mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0 && !bNoTargetAlpha);
    GLfloat colour[4];
    const uint32_t fogMode = r[rs::kFogTableMode] != kFogNone ? r[rs::kFogTableMode] : r[rs::kFogVertexMode];
    Enable(GL_FOG, r[rs::kFogEnable] != 0 && fogMode != kFogNone);
    glFogi(GL_FOG_MODE, fogMode == kFogExp ? GL_EXP : fogMode == kFogExp2 ? GL_EXP2 : GL_LINEAR);
    glFogf(GL_FOG_START, std::bit_cast<float>(r[rs::kFogStart]));
    glFogf(GL_FOG_END, std::bit_cast<float>(r[rs::kFogEnd]));
    glFogf(GL_FOG_DENSITY, std::bit_cast<float>(r[rs::kFogDensity]));
    Colour(r[rs::kFogColor], colour);
    glFogfv(GL_FOG_COLOR, colour);
    Enable(GL_STENCIL_TEST, r[rs::kStencilEnable] != 0);
    glStencilFunc(CompareFunc(r[56]), static_cast<GLint>(r[57]), r[58]);
    glStencilMask(r[59]);
    glStencilOp(StencilOp(r[53]), StencilOp(r[54]), StencilOp(r[55]));
}

void GlDevice::ApplyStages(const IndexedDraw& draw) {
    Impl& impl = *m_impl;
    const GlApi& gl = Gl();
    if (impl.textureUnits == 0) {
        GLint units = 1;
        glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
        impl.textureUnits = std::clamp(static_cast<int>(units), 1, static_cast<int>(kStageCount));
    }
    if (impl.black == 0) {
        const uint32_t black = 0xFF000000u;
        glGenTextures(1, &impl.black);
        glBindTexture(GL_TEXTURE_2D, impl.black);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &black);
    }
    // Texture-coordinate planes are taken in eye space as they are given.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    (void)draw;
    bool bOn = true;
    for (int unit = 0; unit < impl.textureUnits; ++unit) {
        const uint32_t* s = m_stageStates[unit];
        gl.ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        auto* texture = bOn ? dynamic_cast<GlTexture*>(m_textures[unit]) : nullptr;
        if (texture != nullptr && (texture->Shared() != impl.shared.get() || !texture->Bind()))
            texture = nullptr;
        // A stage whose first colour argument is a missing texture ends the
        // cascade like a disabled one; other reads of it see opaque black.
        bOn = bOn && s[tss::kColorOp] != kTopDisable &&
              !(texture == nullptr && (s[tss::kColorArg1] & kTaSelectMask) == kTaTexture);
        if (!bOn) {
            glDisable(GL_TEXTURE_2D);
            continue;
        }
        if (texture == nullptr)
            glBindTexture(GL_TEXTURE_2D, impl.black);
        glEnable(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                        s[tss::kMagFilter] >= kFilterLinear ? GL_LINEAR : GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        texture != nullptr ? MinFilter(s[tss::kMinFilter], s[tss::kMipFilter]) : GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, Wrap(s[tss::kAddressU]));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, Wrap(s[tss::kAddressV]));
        GLfloat colour[4];
        Colour(s[tss::kBorderColor], colour);
        glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, colour);

        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        Colour(m_renderStates[rs::kTextureFactor], colour);
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, colour);
        Combine(false, s[tss::kColorOp], s[tss::kColorArg1], s[tss::kColorArg2]);
        Combine(true, s[tss::kAlphaOp], s[tss::kAlphaArg1], s[tss::kAlphaArg2]);
        ApplyLodBias(s);

        const uint32_t generation = s[tss::kTexCoordIndex] & 0xFFFF0000u;
        const GLenum coords[4] = {GL_S, GL_T, GL_R, GL_Q};
        const GLenum gens[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q};
        for (int c = 0; c < 4; ++c) {
            if (generation == kTciPassThru) {
                glDisable(gens[c]);
                continue;
            }
            if (generation == kTciCameraSpacePosition) {
                GLfloat plane[4] = {0, 0, 0, 0};
                plane[c] = 1.0f;
                glTexGeni(coords[c], GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
                glTexGenfv(coords[c], GL_EYE_PLANE, plane);
                glEnable(gens[c]);
            } else if (c < 3) {
                glTexGeni(coords[c], GL_TEXTURE_GEN_MODE,
                          generation == kTciCameraSpaceNormal ? GL_NORMAL_MAP : GL_REFLECTION_MAP);
                glEnable(gens[c]);
            } else {
                glDisable(gens[c]);
            }
        }
        const uint32_t flags = s[tss::kTextureTransformFlags];
        if ((flags & 0xFF) != 0) {
            const Matrix4 m = TextureMatrix(m_transforms.texture[unit], flags, generation == kTciPassThru);
            glLoadMatrixf(&m.m[0][0]);
        }
    }
    gl.ActiveTexture(GL_TEXTURE0);
}

void GlDevice::ApplyTransforms(bool bPretransformed) {
    glMatrixMode(GL_PROJECTION);
    if (bPretransformed) {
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
    // Depth 0 .. 1 of the game's projections into GL's -1 .. 1.
    Matrix4 depth = Matrix4::Identity();
    depth.m[2][2] = 2.0f;
    depth.m[3][2] = -1.0f;
    // Into a target upside down, so that its top row lands at v = 0.
    if (m_impl->target != nullptr)
        depth.m[1][1] = -1.0f;
    const Matrix4 projection = Multiply(m_transforms.projection, depth);
    glLoadMatrixf(&projection.m[0][0]);
    glMatrixMode(GL_MODELVIEW);
    const Matrix4 modelView = Multiply(m_transforms.world, m_transforms.view);
    glLoadMatrixf(&modelView.m[0][0]);
}

void GlDevice::ApplyLighting(uint32_t fvf, bool bPretransformed) {
    const uint32_t* r = m_renderStates;
    const bool bLit = r[rs::kLighting] != 0 && !bPretransformed;
    Enable(GL_LIGHTING, bLit);
    glDisable(GL_COLOR_MATERIAL);
    if (!bLit)
        return;
    GLfloat colour[4];
    Colour(r[rs::kAmbient], colour);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, colour);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    glDisable(GL_NORMALIZE);
    // Light positions and directions are in world space: GL takes them
    // through the current model-view matrix, here the view.
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(&m_transforms.view.m[0][0]);
    const GLfloat none[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (uint32_t i = 0; i < kLightCount; ++i) {
        const GLenum light = GL_LIGHT0 + i;
        const GfxLight& l = m_lights[i];
        if (!m_lightOn[i]) {
            glDisable(light);
            continue;
        }
        glEnable(light);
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
    Colour(m_material.ambient, colour);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, colour);
    Colour(m_material.diffuse, colour);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, colour);
    Colour(m_material.emissive, colour);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, colour);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0.0f);
    // A vertex's own colour stands in for the material's diffuse.
    if ((fvf & kFvfDiffuse) != 0 && r[rs::kColorVertex] != 0) {
        glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
        glEnable(GL_COLOR_MATERIAL);
    }
    if ((fvf & kFvfNormal) == 0)
        glNormal3f(0.0f, 0.0f, 0.0f);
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

// A point is viewport height x size x sqrt(1 / (A + B d + C d^2)) pixels
// with scaling on (d the eye distance), size pixels without; both held
// within the minimum, the maximum and GL's largest point. A sprite takes the
// whole texture across the point, (0, 0) at its top left. Every point is
// drawn on its own, as the game draws it: nothing is batched.
void GlDevice::ApplyPoints(bool bPoints) {
    const GlApi& gl = Gl();
    const uint32_t* r = m_renderStates;
    const bool bSprite = bPoints && r[rs::kPointSpriteEnable] != 0;
    Enable(GL_POINT_SPRITE, bSprite);
    for (int unit = 0; unit < m_impl->textureUnits; ++unit) {
        gl.ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, bSprite ? GL_TRUE : GL_FALSE);
    }
    gl.ActiveTexture(GL_TEXTURE0);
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
    glPointSize(size);
    const GLfloat attenuation[3] = {bScale ? value(rs::kPointScaleA) : 1.0f,
                                    bScale ? value(rs::kPointScaleB) : 0.0f,
                                    bScale ? value(rs::kPointScaleC) : 0.0f};
    gl.PointParameterfv(GL_POINT_DISTANCE_ATTENUATION, attenuation);
    gl.PointParameterf(GL_POINT_SIZE_MIN, lo);
    gl.PointParameterf(GL_POINT_SIZE_MAX, hi);
}

HResult GlDevice::DrawChecked(GfxPrimitive type, const IndexedDraw& draw, const void* memory,
                              uint32_t startIndex) {
    Impl& impl = *m_impl;
    auto* vertices = dynamic_cast<GlVertexBuffer*>(draw.vertices);
    auto* indices = dynamic_cast<GlIndexBuffer*>(draw.indices);
    if (memory == nullptr && (vertices == nullptr || vertices->Object().Shared() != impl.shared.get()))
        return kInvalidArg;
    if (draw.indices != nullptr && (indices == nullptr || indices->Object().Shared() != impl.shared.get()))
        return kInvalidArg;

    const GlApi& gl = Gl();
    const uint32_t fvf = draw.fvf;
    const bool bPretransformed = (fvf & 0x00E) == kFvfXyzRhw;
    ApplyRenderStates();
    ApplyLighting(fvf, bPretransformed);
    ApplyStages(draw);
    ApplyTransforms(bPretransformed);
    ApplyPoints(type == GfxPrimitive::PointList);

    bool bBound = true;
    if (memory != nullptr)
        gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    else
        bBound = vertices->Object().Bind(GL_ARRAY_BUFFER, *vertices);
    if (indices != nullptr)
        bBound = bBound && indices->Object().Bind(GL_ELEMENT_ARRAY_BUFFER, *indices);
    else
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    if (!bBound) {
        gl.BindBuffer(GL_ARRAY_BUFFER, 0);
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        return kFail;
    }
    // The base (or start) vertex moves every attribute.
    const uintptr_t base = reinterpret_cast<uintptr_t>(memory) + uintptr_t{draw.baseVertex} * draw.stride;
    const GLsizei stride = static_cast<GLsizei>(draw.stride);
    auto at = [&](uintptr_t offset) { return reinterpret_cast<const void*>(base + offset); };
    uintptr_t offset = 0;
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, at(0));
    offset += bPretransformed ? 16 : 12;
    if (fvf & kFvfNormal) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, stride, at(offset));
        offset += 12;
    }
    if (fvf & 0x020)
        offset += 4; // point size
    if (fvf & kFvfDiffuse) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, at(offset));
        offset += 4;
    } else {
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
    for (int unit = 0; unit < impl.textureUnits; ++unit) {
        const uint32_t index = m_stageStates[unit][tss::kTexCoordIndex] & 0xFFFF;
        gl.ClientActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        if (index < sets) {
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(setSize[index], GL_FLOAT, stride, at(setOffset[index]));
        } else {
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
    }

    static constexpr GLenum kModes[] = {GL_POINTS,    GL_POINTS,         GL_LINES,       GL_LINE_STRIP,
                                        GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN};
    const GLenum mode = kModes[static_cast<uint32_t>(type)];
    if (indices != nullptr) {
        const uint32_t indexSize = indices->IndexSize();
        glDrawElements(mode, static_cast<GLsizei>(draw.indexCount),
                       indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(uintptr_t{startIndex} * indexSize));
    } else {
        glDrawArrays(mode, 0, static_cast<GLsizei>(draw.indexCount));
    }

    // Back to what the sprite and text draws expect.
    for (int unit = impl.textureUnits - 1; unit >= 0; --unit) {
        gl.ClientActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        gl.ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        glDisable(GL_TEXTURE_GEN_R);
        glDisable(GL_TEXTURE_GEN_Q);
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        if (unit > 0)
            glDisable(GL_TEXTURE_2D);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_LIGHTING);
    glMatrixMode(GL_MODELVIEW);
    const GLenum err = glGetError();
    if (err != GL_NO_ERROR) {
        LogLine("gl: draw failed (0x%x)", err);
        return kFail;
    }
    return kOk;
}

} // namespace plat
