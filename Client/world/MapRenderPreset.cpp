// The render-state presets: every drawing pass puts the device into a known
// state through one of them. Each preset re-sends every value it names.
#include "app/D3DApplication.h"
#include "platform/GfxDevice.h"
#include "world/Map.h"

#include <cstdint>
#include <initializer_list>

namespace {

using namespace plat;

// One device call of a preset.
struct PresetStep {
    // The kind decides which fields count: Render ignores the stage, and NoTexture uses nothing
    // but the stage.
    enum Kind : uint8_t { Render, Stage, NoTexture } kind;
    uint32_t stage;
    uint32_t state;
    uint32_t value;
};

constexpr PresetStep R(uint32_t state, uint32_t value) {
    return {PresetStep::Render, 0, state, value};
}
constexpr PresetStep S(uint32_t stage, uint32_t type, uint32_t value) {
    return {PresetStep::Stage, stage, type, value};
}
constexpr PresetStep NoTexture(uint32_t stage) {
    return {PresetStep::NoTexture, stage, 0, 0};
}

void RunPresetSteps(GfxDevice& d, std::initializer_list<PresetStep> steps) {
    // Steps go out in list order, so a state named twice keeps its last value; preset 2 thus ends
    // with the not-equal alpha function.
    for (const PresetStep& s : steps) {
        switch (s.kind) {
        case PresetStep::Render:
            d.SetRenderState(s.state, s.value);
            break;
        case PresetStep::Stage:
            d.SetTextureStageState(s.stage, s.state, s.value);
            break;
        case PresetStep::NoTexture:
            d.SetTexture(s.stage, nullptr);
            break;
        }
    }
}

// Four coordinates with the projected flag: Direct3D divides the first three by the fourth before
// sampling.
constexpr uint32_t kProjected4 = 4 | kTtfProjected;

// Gives lit, alpha-blended drawing with texture times diffuse on stage 0, no culling, and depth
// testing with writes. It leaves the alpha reference and function, stage 0 addressing and texture
// transform, and all of stage 1 as the preset before left them.
void BaseState(GfxDevice& d) {
    RunPresetSteps(d, {R(rs::kFogEnable, 0), R(rs::kLighting, 1), R(rs::kSrcBlend, kBlendSrcAlpha),
                       R(rs::kDestBlend, kBlendInvSrcAlpha), R(rs::kAlphaTestEnable, 1),
                       R(rs::kAlphaBlendEnable, 1), S(0, tss::kColorOp, kTopModulate),
                       S(0, tss::kColorArg1, kTaTexture), S(0, tss::kColorArg2, kTaDiffuse),
                       S(0, tss::kAlphaOp, kTopModulate), S(0, tss::kAlphaArg1, kTaTexture),
                       S(0, tss::kAlphaArg2, kTaDiffuse), S(0, tss::kMipFilter, kFilterLinear),
                       S(0, tss::kMagFilter, kFilterLinear), S(0, tss::kMinFilter, kFilterLinear),
                       R(rs::kCullMode, kCullNone), R(rs::kZEnable, kZTrue), R(rs::kZFunc, kCmpLessEqual),
                       R(rs::kZWriteEnable, 1)});
}

// Sets just the blend factors and lighting. Depth, culling, fog, alpha test and the stages carry
// over, so the result depends on the preset before: after preset 24, preset 3 still draws without
// depth writes.
void LightStep(GfxDevice& d) {
    RunPresetSteps(
        d, {R(rs::kSrcBlend, kBlendSrcAlpha), R(rs::kDestBlend, kBlendInvSrcAlpha), R(rs::kLighting, 1)});
}

// The presets that start from the light step instead of the base state.
bool StartsWithLightStep(int n) {
    // Taking a number off this list also resets its fog, culling, depth and stage 0 state, which
    // it now inherits.
    switch (n) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 9:
    case 12:
    case 14:
    case 16:
    case 19:
    case 21:
    case 28:
    case 38:
        return true;
    default:
        return false;
    }
}

void Stage0Linear(GfxDevice& d) {
    // Preset 28 needs these because the light step names no filters; for 0, 17 and 25 they repeat
    // the base state.
    RunPresetSteps(d, {S(0, tss::kMipFilter, kFilterLinear), S(0, tss::kMagFilter, kFilterLinear),
                       S(0, tss::kMinFilter, kFilterLinear)});
}

void AddressStage(GfxDevice& d, uint32_t stage, uint32_t mode) {
    // Clamp repeats the edge texel outside 0 to 1, while wrap tiles the texture.
    RunPresetSteps(
        d, {S(stage, tss::kAddressU, mode), S(stage, tss::kAddressV, mode), S(stage, tss::kAddressW, mode)});
}

// Stage 1 projects camera-space positions through its texture transform.
void Stage1Projected(GfxDevice& d) {
    // The coordinates are generated from the vertex position in camera space, not read from the
    // mesh. The stage 1 texture matrix must therefore lead from camera space to the projected
    // image, and no preset sets that matrix.
    RunPresetSteps(d, {S(1, tss::kTexCoordIndex, kTciCameraSpacePosition),
                       S(1, tss::kTextureTransformFlags, kProjected4)});
}

void Stage1SelectTexture(GfxDevice& d) {
    // Selecting the texture alone discards what stage 0 produced, in colour and in alpha.
    RunPresetSteps(d, {S(1, tss::kColorOp, kTopSelectArg1), S(1, tss::kColorArg1, kTaTexture),
                       S(1, tss::kAlphaOp, kTopSelectArg1), S(1, tss::kAlphaArg1, kTaTexture)});
}

// The changes of a preset after its first step; false for a number without a preset.
bool PresetChanges(GfxDevice& d, int n) {
    switch (n) {
    case 0:
        // Clamping keeps linear filtering from mixing in texels of the opposite edge. With
        // reference 0 and not-equal, only pixels of alpha 0 are dropped.
        AddressStage(d, 0, kAddressClamp);
        RunPresetSteps(d, {R(rs::kAlphaTestEnable, 1), R(rs::kAlphaRef, 0), R(rs::kAlphaFunc, kCmpNotEqual),
                           R(rs::kLighting, 0), R(rs::kEdgeAntialias, 1), R(rs::kZFunc, kCmpLessEqual),
                           R(rs::kAlphaFunc, kCmpNotEqual), R(rs::kAlphaTestEnable, 1),
                           R(rs::kAlphaBlendEnable, 1), R(rs::kSrcBlend, kBlendSrcAlpha),
                           R(rs::kDestBlend, kBlendInvSrcAlpha), R(rs::kZEnable, kZTrue),
                           S(0, tss::kTextureTransformFlags, kTtfDisable), S(0, tss::kColorOp, kTopModulate),
                           S(0, tss::kColorArg1, kTaTexture), S(0, tss::kColorArg2, kTaDiffuse),
                           S(0, tss::kAlphaOp, kTopModulate), S(0, tss::kAlphaArg1, kTaTexture),
                           S(0, tss::kAlphaArg2, kTaDiffuse)});
        Stage0Linear(d);
        RunPresetSteps(d, {R(rs::kFogEnable, 0), R(rs::kLighting, 0)});
        return true;
    case 1:
        // This is the only preset that puts stage 0 back to wrapping; after preset 0 every other
        // one draws clamped.
        AddressStage(d, 0, kAddressWrap);
        return true;
    case 2:
        RunPresetSteps(d, {R(rs::kFogEnable, 1), R(rs::kLighting, 0), R(rs::kAlphaRef, 111),
                           R(rs::kAlphaFunc, kCmpGreaterEqual), R(rs::kAlphaFunc, kCmpNotEqual)});
        return true;
    case 3:
    case 5:
    case 7:
    case 10:
    case 19:
    case 33:
        // Presets 3, 5, 7 and 19 are the light step alone, 10 and 33 the base state alone.
        return true;
    case 4:
        RunPresetSteps(d, {R(rs::kLighting, 0), R(rs::kAlphaRef, 0), R(rs::kAlphaFunc, kCmpNotEqual)});
        return true;
    case 6:
        RunPresetSteps(d, {R(rs::kFogEnable, 1), R(rs::kLighting, 1)});
        return true;
    case 8:
        // A pixel of alpha 79 is dropped and one of 80 is drawn.
        RunPresetSteps(d, {R(rs::kLighting, 0), R(rs::kAlphaRef, 80), R(rs::kAlphaFunc, kCmpGreaterEqual)});
        return true;
    case 9:
        RunPresetSteps(d, {R(rs::kLighting, 1)});
        return true;
    case 11:
        // The diffuse alpha mixes texture and diffuse colour: at 0.25 a quarter is texture and the
        // rest diffuse. The target is then scaled by its own alpha instead of by the inverse
        // source alpha.
        RunPresetSteps(d, {R(rs::kFogEnable, 1), S(0, tss::kColorOp, kTopBlendDiffuseAlpha),
                           R(rs::kDestBlend, kBlendDestAlpha)});
        return true;
    case 12:
        // Starting from the light step, this leaves its blend operation on stage 0 until a
        // base-state preset or preset 16 restores modulation.
        RunPresetSteps(d, {R(rs::kLighting, 0), R(rs::kAlphaTestEnable, 0), R(rs::kAlphaBlendEnable, 1),
                           R(rs::kDestBlend, kBlendInvSrcAlpha), S(0, tss::kColorOp, kTopBlendDiffuseAlpha)});
        return true;
    case 13:
        RunPresetSteps(d, {R(rs::kAlphaTestEnable, 1), R(rs::kAlphaRef, 0), R(rs::kAlphaFunc, kCmpNotEqual)});
        return true;
    case 14:
        RunPresetSteps(d, {R(rs::kLighting, 0), R(rs::kFogEnable, 0)});
        return true;
    case 15:
        // Projects the stage 1 texture without filtering. Its colour replaces the stage 0 result,
        // while its alpha is multiplied by the stage's second alpha argument, which no preset
        // sets.
        RunPresetSteps(d, {S(1, tss::kMipFilter, kFilterNone), S(1, tss::kMagFilter, kFilterNone),
                           S(1, tss::kMinFilter, kFilterNone)});
        AddressStage(d, 1, kAddressClamp);
        Stage1Projected(d);
        RunPresetSteps(d, {R(rs::kDestBlend, kBlendDestAlpha), S(1, tss::kColorOp, kTopSelectArg1),
                           S(1, tss::kColorArg1, kTaTexture), S(1, tss::kAlphaOp, kTopModulate),
                           S(1, tss::kAlphaArg1, kTaTexture)});
        return true;
    case 16:
        // The only preset that switches stage 1 off. The base state does not touch that stage, so
        // after 15, 17 or 41 a projected texture stays active until this one runs.
        RunPresetSteps(d, {NoTexture(1), S(0, tss::kAlphaOp, kTopModulate), S(0, tss::kAlphaArg1, kTaTexture),
                           S(0, tss::kColorOp, kTopModulate), S(0, tss::kColorArg1, kTaTexture),
                           S(1, tss::kColorOp, kTopDisable), S(1, tss::kColorArg1, kTaTexture),
                           S(1, tss::kAlphaOp, kTopDisable), S(1, tss::kAlphaArg1, kTaTexture),
                           S(1, tss::kTexCoordIndex, 0), S(1, tss::kTextureTransformFlags, kTtfDisable)});
        AddressStage(d, 1, kAddressWrap);
        return true;
    case 17:
        Stage0Linear(d);
        RunPresetSteps(d, {S(0, tss::kTextureTransformFlags, kTtfDisable), S(0, tss::kColorOp, kTopModulate),
                           S(0, tss::kColorArg1, kTaTexture), S(0, tss::kColorArg2, kTaDiffuse),
                           S(0, tss::kAlphaOp, kTopModulate), S(0, tss::kAlphaArg1, kTaTexture),
                           S(0, tss::kAlphaArg2, kTaDiffuse)});
        Stage1SelectTexture(d);
        AddressStage(d, 1, kAddressClamp);
        RunPresetSteps(d, {S(1, tss::kMagFilter, kFilterLinear), S(1, tss::kMinFilter, kFilterLinear)});
        Stage1Projected(d);
        // Depth by W and the counterclockwise culling last until a base-state preset; a light-step
        // preset keeps them. The fog modes take effect only once a preset such as 2 enables fog,
        // as the base state has just turned it off.
        RunPresetSteps(d, {R(rs::kFillMode, kFillSolid), R(rs::kCullMode, kCullCcw), R(rs::kLighting, 1),
                           R(rs::kZEnable, kZUseW), R(rs::kZFunc, kCmpLessEqual),
                           R(rs::kMultisampleAntialias, 1), R(rs::kEdgeAntialias, 1), R(rs::kDitherEnable, 1),
                           R(rs::kFogTableMode, kFogLinear), R(rs::kFogVertexMode, kFogLinear)});
        return true;
    case 18:
        RunPresetSteps(d, {R(rs::kLighting, 0), R(rs::kDestBlend, kBlendDestAlpha)});
        return true;
    case 20:
        // Source plus target times (1 - source) brightens without overflowing: 0.5 over 0.5 gives
        // 0.75.
        RunPresetSteps(d, {R(rs::kAlphaTestEnable, 1), R(rs::kAlphaRef, 8),
                           R(rs::kAlphaFunc, kCmpGreaterEqual), R(rs::kSrcBlend, kBlendOne),
                           R(rs::kDestBlend, kBlendInvSrcColor), S(0, tss::kColorArg2, kTaCurrent)});
        return true;
    case 21:
        // Draws opaque. The always function outlives this preset: a later base state turns the
        // alpha test back on, but it passes every pixel until a preset names another function.
        RunPresetSteps(
            d, {R(rs::kAlphaTestEnable, 0), R(rs::kAlphaBlendEnable, 0), R(rs::kAlphaFunc, kCmpAlways)});
        return true;
    case 22:
        // On stage 0 the current argument reads the diffuse colour, so the texture is still
        // modulated as in the base state.
        RunPresetSteps(d, {R(rs::kAlphaFunc, kCmpNotEqual), R(rs::kAlphaRef, 0), R(rs::kAlphaBlendEnable, 1),
                           S(0, tss::kColorArg2, kTaCurrent), S(0, tss::kAlphaArg2, kTaCurrent)});
        return true;
    case 23:
        // Pure addition: 0.75 over 0.5 saturates at 1. Alpha only decides whether a pixel is
        // drawn, not how strongly. Depth is tested but not written, so overlapping layers all add
        // up.
        RunPresetSteps(d,
                       {S(0, tss::kColorOp, kTopModulate), S(0, tss::kColorArg1, kTaTexture),
                        S(0, tss::kColorArg2, kTaCurrent), S(0, tss::kAlphaOp, kTopModulate),
                        S(0, tss::kAlphaArg1, kTaTexture), S(0, tss::kAlphaArg2, kTaCurrent),
                        R(rs::kAlphaTestEnable, 1), R(rs::kAlphaFunc, kCmpNotEqual), R(rs::kAlphaRef, 0),
                        R(rs::kAlphaBlendEnable, 1), R(rs::kSrcBlend, kBlendOne),
                        R(rs::kDestBlend, kBlendOne), R(rs::kLighting, 0), R(rs::kZWriteEnable, 0),
                        R(rs::kCullMode, kCullNone), R(rs::kZEnable, kZTrue), R(rs::kZFunc, kCmpLessEqual)});
        return true;
    case 24:
        RunPresetSteps(d, {R(rs::kZEnable, kZTrue), R(rs::kZWriteEnable, 0), R(rs::kZFunc, kCmpLessEqual),
                           R(rs::kSrcBlend, kBlendSrcAlpha), R(rs::kDestBlend, kBlendDestAlpha)});
        return true;
    case 25:
        // On top of the base state this ends in the same state as preset 24.
        Stage0Linear(d);
        RunPresetSteps(d, {R(rs::kCullMode, kCullNone), R(rs::kZWriteEnable, 0), R(rs::kZFunc, kCmpLessEqual),
                           R(rs::kAlphaBlendEnable, 1), R(rs::kSrcBlend, kBlendSrcAlpha),
                           R(rs::kDestBlend, kBlendDestAlpha)});
        return true;
    case 26:
        RunPresetSteps(d, {R(rs::kZEnable, kZTrue), R(rs::kCullMode, kCullCcw), R(rs::kZWriteEnable, 2),
                           R(rs::kSrcBlend, kBlendSrcAlpha), R(rs::kDestBlend, kBlendInvSrcAlpha),
                           R(rs::kAlphaTestEnable, 1), R(rs::kAlphaFunc, kCmpNotEqual), R(rs::kAlphaRef, 0)});
        return true;
    case 27:
        RunPresetSteps(d, {R(rs::kAlphaTestEnable, 0)});
        return true;
    case 28:
        Stage0Linear(d);
        RunPresetSteps(d, {R(rs::kAlphaTestEnable, 1)});
        return true;
    case 29:
        RunPresetSteps(d, {R(rs::kCullMode, kCullCw)});
        return true;
    case 30:
        // The blend factor repeats the base state, so the result equals preset 29.
        RunPresetSteps(d, {R(rs::kCullMode, kCullCw), R(rs::kDestBlend, kBlendInvSrcAlpha)});
        return true;
    case 31:
        RunPresetSteps(d, {R(rs::kCullMode, kCullNone)});
        return true;
    case 32:
        // Colour comes from the constant factor alone, 150 of 255 in each channel, and the texture
        // supplies only alpha. Blending is off but the base state's alpha test stays on, which
        // gives a flat grey shape with the texture's outline.
        RunPresetSteps(d, {R(rs::kTextureFactor, 0x96969696u), S(0, tss::kAlphaOp, kTopSelectArg1),
                           S(0, tss::kColorArg1, kTaTFactor), S(0, tss::kColorOp, kTopSelectArg1),
                           R(rs::kAlphaBlendEnable, 0)});
        return true;
    case 34:
        RunPresetSteps(d, {R(rs::kDestBlend, kBlendDestAlpha)});
        return true;
    case 35:
        // No other preset names this state, so it stays on through later ones.
        RunPresetSteps(d, {R(rs::kSoftwareVertexProcessing, 1)});
        return true;
    case 36:
    case 38:
        // Both make the same changes, but 36 resets to the base state first and 38 keeps the
        // depth, culling and fog it finds.
        RunPresetSteps(d, {R(rs::kAlphaBlendEnable, 0), S(0, tss::kTextureTransformFlags, kTtfDisable)});
        return true;
    case 37:
        // The base state does not turn the stage 0 texture transform off again; presets 0, 17, 36
        // and 38 do.
        RunPresetSteps(d, {R(rs::kSrcBlend, kBlendOne), R(rs::kDestBlend, kBlendInvSrcColor),
                           S(0, tss::kColorArg2, kTaCurrent), S(0, tss::kTextureTransformFlags, 2)});
        return true;
    case 39:
        // The alpha reference is not sent, so the last one set still applies.
        RunPresetSteps(
            d, {R(rs::kAlphaTestEnable, 1), R(rs::kAlphaBlendEnable, 1), R(rs::kAlphaFunc, kCmpNotEqual)});
        return true;
    case 40:
        RunPresetSteps(d, {R(rs::kDestBlend, kBlendInvSrcAlpha), S(1, tss::kAlphaOp, kTopModulate)});
        return true;
    case 41:
        // The target is multiplied by the source: 0.8 under 0.5 becomes 0.4, and white leaves it
        // unchanged. The source colour is the projected stage 1 texture.
        RunPresetSteps(d, {R(rs::kSrcBlend, kBlendZero), R(rs::kDestBlend, kBlendSrcColor)});
        Stage1SelectTexture(d);
        AddressStage(d, 1, kAddressClamp);
        Stage1Projected(d);
        return true;
    case 42:
        // Replaces the unfiltered sampling that preset 15 leaves on stage 1.
        RunPresetSteps(d, {S(1, tss::kMipFilter, kFilterLinear), S(1, tss::kMagFilter, kFilterLinear),
                           S(1, tss::kMinFilter, kFilterLinear)});
        return true;
    default:
        return false;
    }
}

} // namespace

void CMap::SetRenderPreset(int nPreset) {
    // Only the low byte counts: 259 selects preset 3, and -1 becomes 255, which is ignored below.
    const int n = static_cast<int>(static_cast<unsigned>(nPreset) % 256u);
    if (g_pDevice == nullptr || n > 42)
        return;
    GfxDevice& d = *g_pDevice;
    // The starting state must go first, since the changes override parts of it: preset 14 turns
    // off the lighting that the light step turns on.
    if (StartsWithLightStep(n))
        LightStep(d);
    else
        BaseState(d);
    PresetChanges(d, n);
}
