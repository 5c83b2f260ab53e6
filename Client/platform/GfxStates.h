#pragma once

#include <cstdint>

// The numbers of the drawing device's render states, texture-stage states,
// transforms and their values, as the game's code and data carry them. The
// device keeps every state by number; the gl backend translates the ones
// listed here when it draws.
namespace plat {

// Render states.
namespace rs {
constexpr uint32_t kZEnable = 7;       // kZFalse, kZTrue, kZUseW
constexpr uint32_t kFillMode = 8;      // 1 point, 2 wireframe, 3 solid
constexpr uint32_t kShadeMode = 9;     // 1 flat, 2 gouraud
constexpr uint32_t kZWriteEnable = 14; //
constexpr uint32_t kAlphaTestEnable = 15;
constexpr uint32_t kSrcBlend = 19;     // kBlend*
constexpr uint32_t kDestBlend = 20;    // kBlend*
constexpr uint32_t kCullMode = 22;     // kCullNone, kCullCw, kCullCcw
constexpr uint32_t kZFunc = 23;        // kCmp*
constexpr uint32_t kAlphaRef = 24;     // 0..255
constexpr uint32_t kAlphaFunc = 25;    // kCmp*
constexpr uint32_t kDitherEnable = 26; //
constexpr uint32_t kAlphaBlendEnable = 27;
constexpr uint32_t kFogEnable = 28;
constexpr uint32_t kSpecularEnable = 29;
constexpr uint32_t kFogColor = 34;       // 0xAARRGGBB
constexpr uint32_t kFogTableMode = 35;   // kFog*
constexpr uint32_t kFogStart = 36;       // float bits
constexpr uint32_t kFogEnd = 37;         // float bits
constexpr uint32_t kFogDensity = 38;     // float bits
constexpr uint32_t kEdgeAntialias = 40;  //
constexpr uint32_t kZBias = 47;          //
constexpr uint32_t kRangeFogEnable = 48; // fog by distance instead of depth
constexpr uint32_t kStencilEnable = 52;  //
constexpr uint32_t kTextureFactor = 60;  // 0xAARRGGBB
constexpr uint32_t kLighting = 137;      //
constexpr uint32_t kAmbient = 139;       // 0xAARRGGBB
constexpr uint32_t kFogVertexMode = 140; // kFog*
constexpr uint32_t kColorVertex = 141;   //
constexpr uint32_t kNormalizeNormals = 143;
constexpr uint32_t kSoftwareVertexProcessing = 153;
constexpr uint32_t kPointSize = 154;         // float bits
constexpr uint32_t kPointSizeMin = 155;      // float bits
constexpr uint32_t kPointSpriteEnable = 156; // the whole texture across each point
constexpr uint32_t kPointScaleEnable = 157;  // size by eye distance (A, B, C)
constexpr uint32_t kPointScaleA = 158;       // float bits
constexpr uint32_t kPointScaleB = 159;       // float bits
constexpr uint32_t kPointScaleC = 160;       // float bits
constexpr uint32_t kMultisampleAntialias = 161;
constexpr uint32_t kPointSizeMax = 166;     // float bits
constexpr uint32_t kColorWriteEnable = 168; // bits 0 red, 1 green, 2 blue, 3 alpha
constexpr uint32_t kCount = 256;            // numbers below this are kept
} // namespace rs

constexpr uint32_t kZFalse = 0;
constexpr uint32_t kZTrue = 1;
constexpr uint32_t kZUseW = 2;

constexpr uint32_t kFillPoint = 1;
constexpr uint32_t kFillWireframe = 2;
constexpr uint32_t kFillSolid = 3;

constexpr uint32_t kBlendZero = 1;
constexpr uint32_t kBlendOne = 2;
constexpr uint32_t kBlendSrcColor = 3;
constexpr uint32_t kBlendInvSrcColor = 4;
constexpr uint32_t kBlendSrcAlpha = 5;
constexpr uint32_t kBlendInvSrcAlpha = 6;
constexpr uint32_t kBlendDestAlpha = 7;
constexpr uint32_t kBlendInvDestAlpha = 8;
constexpr uint32_t kBlendDestColor = 9;
constexpr uint32_t kBlendInvDestColor = 10;
constexpr uint32_t kBlendSrcAlphaSat = 11;

constexpr uint32_t kCullNone = 1;
constexpr uint32_t kCullCw = 2;
constexpr uint32_t kCullCcw = 3;

constexpr uint32_t kCmpNever = 1;
constexpr uint32_t kCmpLess = 2;
constexpr uint32_t kCmpEqual = 3;
constexpr uint32_t kCmpLessEqual = 4;
constexpr uint32_t kCmpGreater = 5;
constexpr uint32_t kCmpNotEqual = 6;
constexpr uint32_t kCmpGreaterEqual = 7;
constexpr uint32_t kCmpAlways = 8;

constexpr uint32_t kFogNone = 0;
constexpr uint32_t kFogExp = 1;
constexpr uint32_t kFogExp2 = 2;
constexpr uint32_t kFogLinear = 3;

// Texture-stage states.
namespace tss {
constexpr uint32_t kColorOp = 1;
constexpr uint32_t kColorArg1 = 2;
constexpr uint32_t kColorArg2 = 3;
constexpr uint32_t kAlphaOp = 4;
constexpr uint32_t kAlphaArg1 = 5;
constexpr uint32_t kAlphaArg2 = 6;
constexpr uint32_t kTexCoordIndex = 11; // set number | kTci* generation
constexpr uint32_t kAddressU = 13;      // kAddress*
constexpr uint32_t kAddressV = 14;
constexpr uint32_t kBorderColor = 15;
constexpr uint32_t kMagFilter = 16; // kFilter*
constexpr uint32_t kMinFilter = 17;
constexpr uint32_t kMipFilter = 18;
constexpr uint32_t kMipMapLodBias = 19; // float bits
constexpr uint32_t kMaxMipLevel = 20;
constexpr uint32_t kTextureTransformFlags = 24; // count 0..4 | kTtfProjected
constexpr uint32_t kAddressW = 25;
constexpr uint32_t kCount = 32; // numbers below this are kept
} // namespace tss

constexpr uint32_t kStageCount = 8;

constexpr uint32_t kTopDisable = 1;
constexpr uint32_t kTopSelectArg1 = 2;
constexpr uint32_t kTopSelectArg2 = 3;
constexpr uint32_t kTopModulate = 4;
constexpr uint32_t kTopModulate2x = 5;
constexpr uint32_t kTopModulate4x = 6;
constexpr uint32_t kTopAdd = 7;
constexpr uint32_t kTopAddSigned = 8;
constexpr uint32_t kTopAddSigned2x = 9;
constexpr uint32_t kTopSubtract = 10;
constexpr uint32_t kTopAddSmooth = 11;
constexpr uint32_t kTopBlendDiffuseAlpha = 12;
constexpr uint32_t kTopBlendTextureAlpha = 13;
constexpr uint32_t kTopBlendFactorAlpha = 14;
constexpr uint32_t kTopBlendCurrentAlpha = 16;
constexpr uint32_t kTopModulateAlphaAddColor = 17; // arg1 + arg1 alpha x arg2

constexpr uint32_t kTaDiffuse = 0;
constexpr uint32_t kTaCurrent = 1;
constexpr uint32_t kTaTexture = 2;
constexpr uint32_t kTaTFactor = 3;
constexpr uint32_t kTaSelectMask = 0x0F;
constexpr uint32_t kTaComplement = 0x10;
constexpr uint32_t kTaAlphaReplicate = 0x20;

constexpr uint32_t kAddressWrap = 1;
constexpr uint32_t kAddressMirror = 2;
constexpr uint32_t kAddressClamp = 3;
constexpr uint32_t kAddressBorder = 4;

constexpr uint32_t kFilterNone = 0;
constexpr uint32_t kFilterPoint = 1;
constexpr uint32_t kFilterLinear = 2;
constexpr uint32_t kFilterAnisotropic = 3;

constexpr uint32_t kTciPassThru = 0x00000;
constexpr uint32_t kTciCameraSpaceNormal = 0x10000;
constexpr uint32_t kTciCameraSpacePosition = 0x20000;
constexpr uint32_t kTciCameraSpaceReflection = 0x30000;

constexpr uint32_t kTtfDisable = 0;
constexpr uint32_t kTtfProjected = 256;

// Transforms.
constexpr uint32_t kTransformView = 2;
constexpr uint32_t kTransformProjection = 3;
constexpr uint32_t kTransformTexture0 = 16; // stage n: 16 + n
constexpr uint32_t kTransformWorld = 256;

// Primitive types.
enum class GfxPrimitive : uint32_t {
    PointList = 1,
    LineList = 2,
    LineStrip = 3,
    TriangleList = 4,
    TriangleStrip = 5,
    TriangleFan = 6,
};

// Resource usage bits and memory pools.
constexpr uint32_t kUsageRenderTarget = 0x1;
constexpr uint32_t kUsageWriteOnly = 0x8;
constexpr uint32_t kUsageDynamic = 0x200;

enum class GfxPool : uint32_t {
    Default = 0, // lost with the device in the original; kept here
    Managed = 1,
    SystemMem = 2,
};

// Flexible vertex format bits.
constexpr uint32_t kFvfXyz = 0x002;
constexpr uint32_t kFvfXyzRhw = 0x004;
constexpr uint32_t kFvfNormal = 0x010;
constexpr uint32_t kFvfPSize = 0x020; // a float point size a vertex, after the normal
constexpr uint32_t kFvfDiffuse = 0x040;
constexpr uint32_t kFvfSpecular = 0x080;
constexpr uint32_t kFvfTexCountMask = 0xF00;
constexpr uint32_t kFvfTexCountShift = 8;

// Position, normal and one texture coordinate set: the vertices of ".msh" files.
constexpr uint32_t kFvfMeshVertex = kFvfXyz | kFvfNormal | (1u << kFvfTexCountShift);

struct MeshVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
static_assert(sizeof(MeshVertex) == 32);

// The byte size of one vertex of the format; 0 when the format has no position.
uint32_t FvfVertexSize(uint32_t fvf);

} // namespace plat
