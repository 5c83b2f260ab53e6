#pragma once

#include <SDL.h>
#include <SDL_opengl.h>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>

// What the GL device last put into the fixed-function pipeline, so that a
// setting that changes nothing is not sent again; every setting sent is
// counted. It holds from scene to scene: only the device's own calls change
// the pipeline, and those that pass by the cache forget what they touch.
namespace plat {

class GlStateCache {
public:
    static constexpr int kUnits = 8;

    // Settings of the whole pipeline.
    enum Global : int {
        kDepthTest,
        kAlphaTest,
        kBlend,
        kCullFace,
        kFog,
        kStencilTest,
        kLighting,
        kColorMaterial,
        kNormalize,
        kDither,
        kPointSprite,
        kLight0, // .. kLight0 + 7
        kDepthMask = kLight0 + 8,
        kDepthFunc,
        kAlphaFunc,
        kBlendFunc,
        kFrontFace,
        kCullFaceMode,
        kPolygonMode,
        kShadeModel,
        kColorMask,
        kFogMode,
        kFogStart,
        kFogEnd,
        kFogDensity,
        kFogColour,
        kStencilFunc,
        kStencilWriteMask,
        kStencilOp, // the last render-state setting (kRenderStateSlots)
        kActiveTexture,
        kClientActiveTexture,
        kVertexArray,
        kNormalArray,
        kColorArray,
        kArrayBuffer,
        kElementBuffer,
        kLightModelAmbient,
        kLightModelTwoSide,
        kColorMaterialMode,
        kPointSize,
        kPointAttenuation,
        kPointSizeMin,
        kPointSizeMax,
        kCurrentColour, // the colour of vertices without one: white (1) or not known
        kCurrentNormal, // the normal of vertices without one: zero (1) or not known
        kVertexPointer, // array pointers: buffer, size and stride, address
        kNormalPointer,
        kColorPointer,
        kGlobalCount
    };
    // Settings of each texture unit.
    enum Unit : int {
        kTexture2D,
        kTexGenEnable, // S, T, R, Q
        kTexGenMode = kTexGenEnable + 4,
        kEyePlane = kTexGenMode + 4,
        kBoundTexture = kEyePlane + 4,
        kTexCoordArray,
        kEnvMode,
        kCombineRgb,
        kCombineAlpha,
        kSourceRgb, // 0, 1, 2
        kSourceAlpha = kSourceRgb + 3,
        kOperandRgb = kSourceAlpha + 3,
        kOperandAlpha = kOperandRgb + 3,
        kRgbScale = kOperandAlpha + 3,
        kAlphaScale,
        kEnvColour,
        kLodBias,
        kCoordReplace,
        kTextureMatrix, // identity or not: 1 / 0
        kTexCoordPointer,
        kUnitCount
    };

    // The settings that follow the device's render states alone (depth,
    // alpha test, blending, culling, fill, shading, dithering, colour mask,
    // fog, stencil), one bit each.
    static constexpr uint64_t kRenderStateSlots =
        (1ull << kDepthTest) | (1ull << kAlphaTest) | (1ull << kBlend) | (1ull << kCullFace) |
        (1ull << kFog) | (1ull << kStencilTest) | (1ull << kDither) |
        (((1ull << (kStencilOp + 1)) - 1) & ~((1ull << kDepthMask) - 1));
    static bool IsRenderStateSlot(int slot) { return slot < 64 && ((kRenderStateSlots >> slot) & 1) != 0; }
    // The settings of a unit that follow its stage states alone (all but the
    // bound texture, the coordinate array and pointer, the sprite
    // coordinates).
    static constexpr uint64_t kUnitTextureSlots = (1ull << kBoundTexture) | (1ull << kTexCoordArray) |
                                                  (1ull << kCoordReplace) | (1ull << kTexCoordPointer);
    static bool IsStageSlot(int slot) {
        return slot >= kGlobalCount && ((kUnitTextureSlots >> ((slot - kGlobalCount) % kUnitCount)) & 1) == 0;
    }

    // True when the value differs from the kept one (or none is kept): the
    // caller sends the setting; the value is kept and the change counted.
    // A value found kept counts as a hit.
    bool Changes(int slot, uint32_t a, uint32_t b = 0, uint32_t c = 0, uint32_t d = 0) {
        Entry& e = m_slots[static_cast<size_t>(slot)];
        if (e.bKnown && e.v[0] == a && e.v[1] == b && e.v[2] == c && e.v[3] == d) {
            ++m_hits;
            return false;
        }
        e = {true, {a, b, c, d}};
        ++m_changes;
        if (IsRenderStateSlot(slot))
            ++m_renderEpoch;
        else if (IsStageSlot(slot))
            ++m_stageEpoch;
        return true;
    }
    // The same for a setting not counted as a state change (array pointers).
    bool Differs(int slot, uint32_t a, uint32_t b = 0, uint32_t c = 0, uint32_t d = 0) {
        Entry& e = m_slots[static_cast<size_t>(slot)];
        if (e.bKnown && e.v[0] == a && e.v[1] == b && e.v[2] == c && e.v[3] == d)
            return false;
        e = {true, {a, b, c, d}};
        return true;
    }
    // An array pointer: where it reads (buffer name, address or offset) and how.
    bool PointerDiffers(int slot, uint32_t buffer, uint32_t sizeAndStride, const void* at) {
        const auto address = reinterpret_cast<uintptr_t>(at);
        return Differs(slot, buffer, sizeAndStride, static_cast<uint32_t>(address),
                       static_cast<uint32_t>(uint64_t{address} >> 32));
    }
    bool ChangesOnUnit(int unit, int slot, uint32_t a, uint32_t b = 0, uint32_t c = 0, uint32_t d = 0) {
        return Changes(kGlobalCount + unit * kUnitCount + slot, a, b, c, d);
    }
    // True when the kept value is known to be a (b, c, d 0).
    bool Holds(int slot, uint32_t a) const {
        const Entry& e = m_slots[static_cast<size_t>(slot)];
        return e.bKnown && e.v[0] == a && e.v[1] == 0 && e.v[2] == 0 && e.v[3] == 0;
    }
    bool HoldsOnUnit(int unit, int slot, uint32_t a) const {
        return Holds(kGlobalCount + unit * kUnitCount + slot, a);
    }
    // Forgets one setting: the next one is sent.
    void Forget(int slot) {
        m_slots[static_cast<size_t>(slot)].bKnown = false;
        if (IsRenderStateSlot(slot))
            ++m_renderEpoch;
        else if (IsStageSlot(slot))
            ++m_stageEpoch;
    }
    void ForgetOnUnit(int unit, int slot) { Forget(kGlobalCount + unit * kUnitCount + slot); }
    // After texture names were deleted (a deleted texture leaves its units
    // and its name may come back): the units' bindings.
    void ForgetBoundTextures() {
        for (int unit = 0; unit < kUnits; ++unit)
            ForgetOnUnit(unit, kBoundTexture);
    }
    // The same after buffer names were deleted: the bindings and the array
    // pointers, which name their buffer.
    void ForgetBoundBuffers() {
        for (const int slot : {kArrayBuffer, kElementBuffer, kVertexPointer, kNormalPointer, kColorPointer})
            Forget(slot);
        for (int unit = 0; unit < kUnits; ++unit)
            ForgetOnUnit(unit, kTexCoordPointer);
    }
    // Grows whenever a render-state setting is sent or forgotten: while it
    // stands still, the pipeline's render-state settings are those last
    // kept.
    uint64_t RenderEpoch() const { return m_renderEpoch; }
    // The same for the units' stage settings (IsStageSlot).
    uint64_t StageEpoch() const { return m_stageEpoch; }

    // Settings sent that the cache does not keep (matrices, pointers).
    void Count(uint32_t n = 1) { m_changes += n; }
    // The settings sent since the last call.
    uint32_t TakeChanges() { return std::exchange(m_changes, 0u); }
    // The settings found kept (not sent) since the last call.
    uint32_t TakeHits() { return std::exchange(m_hits, 0u); }

    static uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

private:
    struct Entry {
        bool bKnown = false;
        uint32_t v[4] = {};
    };
    std::array<Entry, kGlobalCount + kUnits * kUnitCount> m_slots{};
    uint32_t m_changes = 0;
    uint32_t m_hits = 0;
    uint64_t m_renderEpoch = 0;
    uint64_t m_stageEpoch = 0;
};

// The sampling parameters of one texture object as last sent.
struct GlSampling {
    GLint mag = -1, min = -1, wrapS = -1, wrapT = -1;
    uint32_t border[4] = {};
    bool bBorderKnown = false;

    // Sends what differs to the texture bound on the active unit; border may
    // be null (left as it is). Returns the settings sent.
    uint32_t Apply(GLint newMag, GLint newMin, GLint newWrapS, GLint newWrapT, const GLfloat* newBorder) {
        return Apply(newMag, newMin, newWrapS, newWrapT, newBorder, [] {});
    }
    // The same, calling select once before the first setting sent (to make
    // the texture's unit the active one): a texture that holds the settings
    // asked costs no call at all.
    template <typename Select>
    uint32_t Apply(GLint newMag, GLint newMin, GLint newWrapS, GLint newWrapT, const GLfloat* newBorder,
                   Select select) {
        uint32_t n = 0;
        auto param = [&n, &select](GLint& kept, GLenum pname, GLint value) {
            if (kept == value)
                return;
            if (n == 0)
                select();
            glTexParameteri(GL_TEXTURE_2D, pname, value);
            kept = value;
            ++n;
        };
        param(mag, GL_TEXTURE_MAG_FILTER, newMag);
        param(min, GL_TEXTURE_MIN_FILTER, newMin);
        param(wrapS, GL_TEXTURE_WRAP_S, newWrapS);
        param(wrapT, GL_TEXTURE_WRAP_T, newWrapT);
        if (newBorder != nullptr) {
            const uint32_t bits[4] = {
                std::bit_cast<uint32_t>(newBorder[0]), std::bit_cast<uint32_t>(newBorder[1]),
                std::bit_cast<uint32_t>(newBorder[2]), std::bit_cast<uint32_t>(newBorder[3])};
            if (!bBorderKnown || bits[0] != border[0] || bits[1] != border[1] || bits[2] != border[2] ||
                bits[3] != border[3]) {
                if (n == 0)
                    select();
                glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, newBorder);
                for (int i = 0; i < 4; ++i)
                    border[i] = bits[i];
                bBorderKnown = true;
                ++n;
            }
        }
        return n;
    }
};

} // namespace plat
