/*
 * Draws the world with GLSL programs written to match the fixed pipeline, one for each distinct
 * Key. Build must succeed first; it makes one large uniform buffer used as a ring. For a draw,
 * Begin finds or makes the program for the key, has Write place the values in the ring, binds that
 * range and starts the program, which stays running until End or another Begin. The source texts
 * are put together from the key's fields, so two keys share no program. Fences at the borders of
 * the ring's parts guard blocks that the card may still be reading.
 */
#include "platform/GlWorldProgram.h"

#include "platform/GfxStates.h"
#include "platform/GlApi.h"
#include "platform/GlSkinProgram.h"
#include "platform/Log.h"

#include <SDL.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace plat {
namespace {

// Write copies a Values into the buffer byte for byte, so this block and that struct must agree in
// order and size. With only vec4 and mat4 members std140 adds no padding: uLightDirection starts
// at byte 352 (two matrices 128, then fourteen vec4 224), and the whole takes 1328 bytes. Both
// shaders begin with this text, since a block shared by two stages must be declared alike in each.
constexpr const char* kBlock = "#version 120\n"
                               "#extension GL_ARB_uniform_buffer_object : require\n"
                               "layout(std140) uniform Draw {\n"
                               "    mat4 uModelView;\n"
                               "    mat4 uProjection;\n"
                               "    vec4 uModelViewProjection[4];\n"
                               "    vec4 uNormal[3];\n"
                               "    vec4 uMaterialAmbient;\n"
                               "    vec4 uMaterialDiffuse;\n"
                               "    vec4 uMaterialEmissive;\n"
                               "    vec4 uSceneAmbient;\n"
                               "    vec4 uFactor;\n"
                               "    vec4 uFogColour;\n"
                               "    vec4 uFog;\n"
                               "    vec4 uLightDirection[8];\n"
                               "    vec4 uLightAmbient[8];\n"
                               "    vec4 uLightDiffuse[8];\n"
                               "    mat4 uTextureMatrix[4];\n"
                               "    vec4 uLightPosition[8];\n"
                               "    vec4 uLightAttenuation[8];\n"
                               "    vec4 uPaletteSize;\n"
                               "    vec4 uInstanceSize;\n"
                               "    vec4 uInstance;\n"
                               "    vec4 uPointSize;\n"
                               "    vec4 uPointAttenuation;\n"
                               "};\n";

// Skinning: a texel of a data texture by its number (the textures a power
// of two wide), the instance's records and the vertex by its bone.
constexpr const char* kSkinHead =
    "attribute float aBone;\n"
    "uniform sampler2D uPalettes;\n"
    "uniform sampler2D uInstances;\n"
    "vec4 Texel(sampler2D s, vec4 size, float i) {\n"
    "    float y = floor(i * size.z);\n"
    "    float x = i - y * size.x;\n"
    "    return texture2DLod(s, vec2((x + 0.5) * size.z, (y + 0.5) * size.w), 0.0);\n"
    "}\n";

// The instance's world (w0 .. w2, columns) and its palette's place and size.
constexpr const char* kSkinPosition =
    "    float at = instance * 7.0;\n"
    "    vec4 w0 = Texel(uInstances, uInstanceSize, at);\n"
    "    vec4 w1 = Texel(uInstances, uInstanceSize, at + 1.0);\n"
    "    vec4 w2 = Texel(uInstances, uInstanceSize, at + 2.0);\n"
    "    vec4 palette = Texel(uInstances, uInstanceSize, at + 6.0);\n"
    "    vec4 bp = vec4(gl_Vertex.xyz, 1.0);\n"
    "    if (aBone >= 0.0 && aBone < palette.y) {\n"
    "        float b = palette.x + floor(aBone + 0.5) * 3.0;\n"
    "        vec4 b0 = Texel(uPalettes, uPaletteSize, b);\n"
    "        vec4 b1 = Texel(uPalettes, uPaletteSize, b + 1.0);\n"
    "        vec4 b2 = Texel(uPalettes, uPaletteSize, b + 2.0);\n"
    "        bp = vec4(dot(bp, b0), dot(bp, b1), dot(bp, b2), 1.0);\n"
    "    }\n"
    "    vec4 position = vec4(dot(bp, w0), dot(bp, w1), dot(bp, w2), 1.0);\n";

// The unmoved normal through the inverse transpose of the instance's
// world: the cross products of its rows over the determinant.
constexpr const char* kSkinNormal =
    "    vec3 r0 = vec3(w0.x, w1.x, w2.x);\n"
    "    vec3 r1 = vec3(w0.y, w1.y, w2.y);\n"
    "    vec3 r2 = vec3(w0.z, w1.z, w2.z);\n"
    "    vec3 c0 = cross(r1, r2);\n"
    "    float det = dot(r0, c0);\n"
    "    vec3 normal = det != 0.0 ? (gl_Normal.x * c0 + gl_Normal.y * cross(r2, r0) +\n"
    "                                gl_Normal.z * cross(r0, r1)) / det : vec3(0.0);\n";

// One argument of a stage: its source, then the complement or the alpha
// copied into the colour.
std::string Arg(uint8_t arg, int unit, bool bAlpha) {
    // Gives GLSL text, not a value. For unit 1 a complemented texture argument becomes "(vec3(1.0)
    // - t1.rgb)" as a colour and "(1.0 - t1.a)" as an alpha. The names t0, t1 .. and current are
    // variables that FragmentSource declares.
    std::string source;
    switch (arg & kTaSelectMask) {
    case kTaDiffuse:
        source = "gl_Color";
        break;
    case kTaTexture:
        source = "t" + std::to_string(unit);
        break;
    case kTaTFactor:
        source = "uFactor";
        break;
    // The running result of the stages before, and also the answer for a source not listed above.
    default:
        source = "current";
        break;
    }
    const bool bComplement = (arg & kTaComplement) != 0;
    // The alpha half returns first, so the replicate flag matters to colours alone.
    if (bAlpha)
        return bComplement ? "(1.0 - " + source + ".a)" : source + ".a";
    const std::string value = (arg & kTaAlphaReplicate) != 0 ? "vec3(" + source + ".a)" : source + ".rgb";
    return bComplement ? "(vec3(1.0) - " + value + ")" : value;
}

// One half (colour or alpha) of a stage as the texture combiner reckons it,
// held within 0 .. 1.
std::string Operation(uint8_t op, uint8_t arg1, uint8_t arg2, int unit, bool bAlpha) {
    // A choice or a plain product of arguments within 0 .. 1 stays within it and goes out
    // unclamped; the sums, differences and scaled products can leave it. The text must be a vec3
    // for the colour half and a float for the alpha half, which is why the clamp and the constant
    // come in two forms.
    auto a = [&](uint8_t arg) { return Arg(arg, unit, bAlpha); };
    auto clamped = [&](const std::string& e) {
        return bAlpha ? "clamp(" + e + ", 0.0, 1.0)" : "clamp(" + e + ", vec3(0.0), vec3(1.0))";
    };
    const std::string half = bAlpha ? "0.5" : "vec3(0.5)";
    // The weight is an alpha even in the colour half. With a weight of 0.25, 0.8 and 0.4 blend to
    // 0.8 * 0.25 + 0.4 * 0.75 = 0.5.
    auto blend = [&](uint8_t by) {
        const std::string s = Arg(by, unit, true);
        return clamped(a(arg1) + " * " + s + " + " + a(arg2) + " * (1.0 - " + s + ")");
    };
    switch (op) {
    case kTopSelectArg1:
        return a(arg1);
    case kTopSelectArg2:
        return a(arg2);
    case kTopModulate:
        return a(arg1) + " * " + a(arg2);
    case kTopModulate2x:
        return clamped(a(arg1) + " * " + a(arg2) + " * 2.0");
    case kTopModulate4x:
        return clamped(a(arg1) + " * " + a(arg2) + " * 4.0");
    case kTopAdd:
        return clamped(a(arg1) + " + " + a(arg2));
    case kTopAddSigned:
        return clamped(a(arg1) + " + " + a(arg2) + " - " + half);
    case kTopAddSigned2x:
        // The bias comes off before the doubling, hence the brackets: 0.75 and 0.5 give (1.25 -
        // 0.5) * 2 = 1.5, held at 1.
        return clamped("(" + a(arg1) + " + " + a(arg2) + " - " + half + ") * 2.0");
    case kTopSubtract:
        return clamped(a(arg1) + " - " + a(arg2));
    case kTopAddSmooth:
        // arg1 + arg2 * (1 - arg1): 0.5 and 0.5 give 0.75. Flipping the complement bit, rather
        // than setting it, turns an argument that is already complemented back into the plain one.
        return clamped(a(arg2) + " * " + a(static_cast<uint8_t>(arg1 ^ kTaComplement)) + " + " + a(arg1));
    case kTopModulateAlphaAddColor:
        return clamped(a(arg2) + " * " + Arg(arg1, unit, true) + " + " + a(arg1));
    case kTopBlendDiffuseAlpha:
        return blend(kTaDiffuse);
    case kTopBlendTextureAlpha:
        return blend(kTaTexture);
    case kTopBlendFactorAlpha:
        return blend(kTaTFactor);
    case kTopBlendCurrentAlpha:
        return blend(kTaCurrent);
    default: // disabled alpha: passed on
        return Arg(kTaCurrent, unit, bAlpha);
    }
}

} // namespace

bool GlWorldProgram::Wanted() {
    const char* value = std::getenv("VERHOLT_GL_PROGRAMS");
    // Only the exact text "0" turns the programs off; an unset variable or another value leaves
    // them on.
    return value == nullptr || std::strcmp(value, "0") != 0;
}

std::string GlWorldProgram::VertexSource(const Key& key) {
    // The text grows in the order GLSL needs: extensions, declarations, then the body of main,
    // where later pieces use variables that earlier ones declared (position, eye, colour, and at
    // and w0 .. w2 when skinned). Moving a piece can leave a name undeclared.
    std::string s = kBlock;
    // An #extension line must come before the declarations, so it is put right after the #version
    // line at the head of the block.
    if (key.skin == 2)
        s.insert(s.find('\n') + 1, "#extension GL_ARB_draw_instanced : require\n");
    // An instance's record is seven texels: three of world, then ambient, diffuse, emissive and
    // palette. Instance 2 starts at texel 14, with its diffuse at 18 and its palette at 20. A
    // drawn instance adds its own number to uInstance.x, while the other kind takes uInstance.x
    // alone.
    if (key.skin != 0) {
        s += kSkinHead;
        s += key.skin == 2 ? "#define instance (uInstance.x + float(gl_InstanceIDARB))\n"
                           : "#define instance uInstance.x\n";
    }
    if (key.pointSizes == 2)
        s += "attribute float aSize;\n";
    s += "void main() {\n";
    s += key.skin != 0 ? kSkinPosition : "    vec4 position = gl_Vertex;\n";
    s += "    vec4 eye = uModelView * position;\n"
         // The position by the product's columns in the fixed pipeline's
         // order, so that its depths and ours are the same (decals drawn
         // one way over ground drawn the other).
         "    vec4 p = uModelViewProjection[0] * position.x;\n"
         "    p = uModelViewProjection[1] * position.y + p;\n"
         "    p = uModelViewProjection[2] * position.z + p;\n"
         "    gl_Position = uModelViewProjection[3] * position.w + p;\n"
         "    gl_FogFragCoord = abs(eye.z);\n";
    // Either mask being nonzero means that at least one unit reads eyeNormal or reflected, so both
    // are worked out once for all units.
    if ((key.normalCoords | key.reflectCoords) != 0)
        // The eye-space normal as it comes (no rescale), and the view's
        // reflection in it.
        s += "    vec3 eyeNormal = vec3(dot(uNormal[0].xyz, gl_Normal), dot(uNormal[1].xyz, gl_Normal),\n"
             "                          dot(uNormal[2].xyz, gl_Normal));\n"
             "    vec3 towards = normalize(eye.xyz);\n"
             "    vec3 reflected = towards - 2.0 * eyeNormal * dot(eyeNormal, towards);\n";
    // The first mask with the unit's bit set wins, in the order eye, normal, reflection, own
    // coordinates. With eyeCoords and coordArrays both 2, unit 1 takes the eye position. The
    // fallback has a last component of 1 because the fragment program divides by it.
    for (int unit = 0; unit < key.units; ++unit) {
        const std::string n = std::to_string(unit);
        // The eye-space position (planes of the identity), normal or
        // reflection, the vertex's own coordinates or none; then the
        // unit's texture matrix.
        const std::string coords = (key.eyeCoords >> unit) & 1       ? std::string("eye")
                                   : (key.normalCoords >> unit) & 1  ? std::string("vec4(eyeNormal, 1.0)")
                                   : (key.reflectCoords >> unit) & 1 ? std::string("vec4(reflected, 1.0)")
                                   : (key.coordArrays >> unit) & 1   ? "gl_MultiTexCoord" + n
                                                                   : std::string("vec4(0.0, 0.0, 0.0, 1.0)");
        s += "    gl_TexCoord[" + n +
             "] = " + ((key.texMatrices >> unit) & 1 ? "uTextureMatrix[" + n + "] * " + coords : coords) +
             ";\n";
    }
    // Vertices without a colour are white.
    s += key.bColourArray ? "    vec4 colour = gl_Color;\n" : "    vec4 colour = vec4(1.0);\n";
    // Lighting replaces the colour chosen above, which then counts only where it serves as the
    // diffuse material.
    if (key.bLit) {
        // Emission + ambient x scene ambient + each light's ambient and
        // diffuse (a point light's attenuated by its distance); the alpha
        // the diffuse's. The normal as it comes (no rescale), through the
        // inverse transpose of the model-view. A skinned instance's
        // material is its own.
        if (key.skin != 0)
            s += kSkinNormal;
        else
            s += key.bNormalArray ? "    vec3 normal = gl_Normal;\n" : "    vec3 normal = vec3(0.0);\n";
        // This n is the GLSL normal; the n in the C++ loops is a number turned to text. The lights
        // below all read the GLSL one.
        s += "    vec3 n = vec3(dot(uNormal[0].xyz, normal), dot(uNormal[1].xyz, normal),\n"
             "                  dot(uNormal[2].xyz, normal));\n";
        if (key.skin != 0)
            s += "    vec4 ambient = Texel(uInstances, uInstanceSize, at + 3.0);\n"
                 "    vec4 diffuse = Texel(uInstances, uInstanceSize, at + 4.0);\n"
                 "    vec4 emissive = Texel(uInstances, uInstanceSize, at + 5.0);\n";
        else
            s += std::string("    vec4 ambient = uMaterialAmbient;\n") +
                 (key.bColourMaterial ? "    vec4 diffuse = colour;\n"
                                      : "    vec4 diffuse = uMaterialDiffuse;\n") +
                 "    vec4 emissive = uMaterialEmissive;\n";
        s += "    vec3 c = emissive.rgb + ambient.rgb * uSceneAmbient.rgb;\n";
        for (int i = 0; i < key.lights; ++i) {
            const std::string n = std::to_string(i);
            // Bit i marks light i as a point light: a mask of 4 makes light 2 one, and the rest
            // directional.
            if ((key.pointLights >> i) & 1) {
                // The braces give each point light its own l, d and k. Without them a second light
                // would declare them again, and d would clash with the one the point size uses.
                // The divisor weakens ambient and diffuse alike: with k = (1, 0.5, 0) and a
                // distance of 2 it is 1 + 2 * 0.5 = 2, so half the light arrives.
                s += "    {\n"
                     "        vec3 l = uLightPosition[" +
                     n +
                     "].xyz - eye.xyz / eye.w;\n"
                     "        float d = length(l);\n"
                     "        l = l / d;\n"
                     "        vec4 k = uLightAttenuation[" +
                     n +
                     "];\n"
                     "        c += (ambient.rgb * uLightAmbient[" +
                     n + "].rgb + max(dot(n, l), 0.0) * diffuse.rgb * uLightDiffuse[" + n +
                     "].rgb) /\n"
                     "             (k.x + d * (k.y + d * k.z));\n"
                     "    }\n";
                continue;
            }
            // The direction is used as it is sent, neither normalised nor negated, so it has to
            // point from the surface towards the light. max keeps a light behind the surface from
            // taking light away.
            s += "    c += ambient.rgb * uLightAmbient[" + n +
                 "].rgb +\n"
                 "         max(dot(n, uLightDirection[" +
                 n + "].xyz), 0.0) * diffuse.rgb * uLightDiffuse[" + n + "].rgb;\n";
        }
        // The clamp comes after the whole sum, so a light that overshoots 1 is not cut before the
        // others are added.
        s += "    colour = clamp(vec4(c, diffuse.a), 0.0, 1.0);\n";
    }
    // The test !(size > 0.0) is also true for a NaN, which size <= 0.0 would let through.
    if (key.pointSizes != 0) {
        // As the fixed pipeline sizes points: the size (a vertex's scaled,
        // and held first where unscaled; none or a bad one the smallest or
        // 1) over the attenuation at the eye depth, held within smallest ..
        // largest.
        s += key.pointSizes == 2 ? "    float size = aSize * uPointSize.y;\n"
                                   "    if (uPointAttenuation.w > 0.5)\n"
                                   "        size = clamp(size, uPointSize.z, uPointSize.w);\n"
                                   "    if (!(size > 0.0) || size > 3.0e38)\n"
                                   "        size = uPointSize.z > 0.0 ? uPointSize.z : 1.0;\n"
                                 : "    float size = uPointSize.x;\n";
        // At a depth of 4 with an attenuation of (0, 0, 1) the factor is 1 / sqrt(16) = 0.25, so a
        // size of 32 becomes 8; (1, 0, 0) leaves the size unchanged at every depth.
        s += "    float d = abs(eye.z);\n"
             "    vec3 a = uPointAttenuation.xyz;\n"
             "    size *= inversesqrt(a.x + d * (a.y + d * a.z));\n"
             "    gl_PointSize = clamp(size, uPointSize.z, uPointSize.w);\n";
    }
    // Both faces get the same colour, so gl_Color in the fragment program does not depend on which
    // way a triangle faces.
    s += "    gl_FrontColor = colour;\n"
         "    gl_BackColor = colour;\n"
         "}\n";
    return s;
}

std::string GlWorldProgram::FragmentSource(const Key& key) {
    // Follows the texture stages in order: current starts as the vertex colour, each unit's stage
    // rewrites it, and fog comes last.
    std::string s = kBlock;
    for (int unit = 0; unit < key.units; ++unit)
        s += "uniform sampler2D uTexture" + std::to_string(unit) + ";\n";
    s += "void main() {\n"
         "    vec4 current = gl_Color;\n";
    for (int unit = 0; unit < key.units; ++unit) {
        const std::string n = std::to_string(unit);
        // The first three entries are the colour's operation and two arguments, the next three the
        // alpha's.
        const auto& st = key.stages[static_cast<size_t>(unit)];
        // A sprite takes the texture across the point, (0, 0) where the
        // replaced coordinates have it.
        s += key.bSprite
                 ? "    vec4 t" + n + " = texture2D(uTexture" + n + ", gl_PointCoord);\n"
                 : "    vec4 t" + n + " = texture2DProj(uTexture" + n + ", gl_TexCoord[" + n + "]);\n";
        // Both halves sit in one expression, so the alpha half still reads the current of the
        // stage before. Assigning colour and alpha in turn would let the second see the first's
        // result.
        s += "    current = vec4(" + Operation(st[0], st[1], st[2], unit, false) + ", " +
             Operation(st[3], st[4], st[5], unit, true) + ");\n";
    }
    // f is the share of the unfogged colour: 1 is clear, 0 all fog.
    switch (key.fogMode) {
    case kFogLinear:
        // uFog.y is the depth of full fog and uFog.z the scale: with 100 and 0.02, a depth of 75
        // gives 25 * 0.02 = 0.5.
        s += "    float f = clamp((uFog.y - gl_FogFragCoord) * uFog.z, 0.0, 1.0);\n";
        break;
    case kFogExp:
        s += "    float f = clamp(exp(-uFog.w * gl_FogFragCoord), 0.0, 1.0);\n";
        break;
    case kFogExp2:
        // Squaring the product thins the near fog: for a density times depth of 0.5 this gives
        // exp(-0.25), about 0.78, where the plain exponential gives about 0.61.
        s +=
            "    float f = clamp(exp(-(uFog.w * gl_FogFragCoord) * (uFog.w * gl_FogFragCoord)), 0.0, 1.0);\n";
        break;
    default:
        s += "    float f = 1.0;\n";
        break;
    }
    // Fog changes the colour alone; the alpha goes on to blending as the stages left it.
    s += "    gl_FragColor = vec4(mix(uFogColour.rgb, current.rgb, f), current.a);\n"
         "}\n";
    return s;
}

bool GlWorldProgram::Build() {
    // Frees what an earlier Build made, so building again does not leak. After a failure m_buffer
    // is 0, and Begin then refuses each draw.
    Release();
    const GlApi& a = Gl();
    if (!a.HasVertexPrograms() || a.BindBufferRange == nullptr || a.MapBufferRange == nullptr ||
        !a.HasFences()) {
        LogLine("gl: no uniform buffers, range maps or fences: the world draws through the fixed pipeline");
        return false;
    }
    // The starting value stands if the query fails and writes nothing.
    GLint alignment = 256;
    glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &alignment);
    // Emptying the error queue here keeps a refused query from being taken for a failure of the
    // buffer below.
    while (glGetError() != GL_NO_ERROR) {
    }
    alignment = std::clamp(alignment, 16, 4096);
    GLint bindings = 1;
    glGetIntegerv(GL_MAX_UNIFORM_BUFFER_BINDINGS, &bindings);
    while (glGetError() != GL_NO_ERROR) {
    }
    m_bindings = static_cast<GLuint>(std::clamp<GLint>(bindings, 1, kMaxBindings));
    // -1 is no possible offset, so the first use of each binding point does bind.
    std::fill(std::begin(m_boundAt), std::end(m_boundAt), GLintptr{-1});
    const auto bytes = static_cast<GLintptr>(sizeof(Values));
    // Rounds up to a multiple of the alignment, as a range may only be bound at one: 1328 bytes at
    // 256 become 6 * 256 = 1536. The ring then takes 1536 * 8192 bytes, or 12 MiB.
    m_slot = (bytes + alignment - 1) / alignment * alignment;
    // Room for some frames of a crowded world's draws.
    m_size = m_slot * 8192;
    a.GenBuffers(1, &m_buffer);
    a.BindBuffer(GL_UNIFORM_BUFFER, m_buffer);
    a.BufferData(GL_UNIFORM_BUFFER, m_size, nullptr, GL_STREAM_DRAW);
    a.BindBuffer(GL_UNIFORM_BUFFER, 0);
    if (glGetError() != GL_NO_ERROR) {
        LogLine("gl: no uniform buffer for the world program");
        Release();
        return false;
    }
    // Zero also tells Write that nothing has been written yet, so that no part is being left.
    m_used = 0;
    // The programs of points write their sizes (read only while a program
    // runs).
    glEnable(GL_VERTEX_PROGRAM_POINT_SIZE);
    while (glGetError() != GL_NO_ERROR) {
    }
    return true;
}

void GlWorldProgram::Release() {
    const GlApi& a = Gl();
    // Stops the running program first; GL keeps a deleted program alive for as long as it is in
    // use.
    if (m_running != 0)
        End();
    for (auto& [key, program] : m_programs)
        if (program.id != 0)
            a.DeleteProgram(program.id);
    // Forgets failed keys too, so a later Build gives them another try.
    m_programs.clear();
    for (GLsync& fence : m_fences) {
        if (fence != nullptr)
            a.DeleteSync(fence);
        fence = nullptr;
    }
    if (m_buffer != 0)
        a.DeleteBuffers(1, &m_buffer);
    m_buffer = 0;
    // Deleting the buffer undoes its bindings, so the remembered offsets no longer hold.
    std::fill(std::begin(m_boundAt), std::end(m_boundAt), GLintptr{-1});
}

GLuint GlWorldProgram::Make(const Key& key, GLuint binding) {
    const GlApi& a = Gl();
    const GLuint vertex = CompileShader(GL_VERTEX_SHADER, VertexSource(key), "world");
    // The fragment shader is not compiled once the vertex shader has failed, so the single test
    // below covers both.
    const GLuint fragment = vertex != 0 ? CompileShader(GL_FRAGMENT_SHADER, FragmentSource(key), "world") : 0;
    if (fragment == 0) {
        if (vertex != 0)
            a.DeleteShader(vertex);
        return 0;
    }
    const GLuint program = a.CreateProgram();
    a.AttachShader(program, vertex);
    a.AttachShader(program, fragment);
    // Attribute places take effect at linking, so they must be set before LinkProgram.
    if (key.skin != 0)
        a.BindAttribLocation(program, GlSkinProgram::kBoneAttribute, "aBone");
    if (key.pointSizes == 2)
        a.BindAttribLocation(program, kSizeAttribute, "aSize");
    a.LinkProgram(program);
    // The linked program no longer depends on these shader objects; being attached, they last
    // until the program is deleted.
    a.DeleteShader(vertex);
    a.DeleteShader(fragment);
    GLint ok = GL_FALSE;
    a.GetProgramiv(program, GL_LINK_STATUS, &ok);
    const GLuint block = ok == GL_TRUE ? a.GetUniformBlockIndex(program, "Draw") : GL_INVALID_INDEX;
    if (ok != GL_TRUE || block == GL_INVALID_INDEX) {
        char log[512] = {};
        a.GetProgramInfoLog(program, sizeof(log), nullptr, log);
        LogLine("gl: the world program does not link: %s", log);
        a.DeleteProgram(program);
        return 0;
    }
    a.UniformBlockBinding(program, block, binding);
    // Uniform1i writes to the program in use, so this one is started briefly. Unit i's sampler
    // reads texture unit i, and the skin data have their own two units.
    a.UseProgram(program);
    for (int unit = 0; unit < key.units; ++unit) {
        const std::string name = "uTexture" + std::to_string(unit);
        a.Uniform1i(a.GetUniformLocation(program, name.c_str()), unit);
    }
    if (key.skin != 0) {
        a.Uniform1i(a.GetUniformLocation(program, "uPalettes"), GlSkinProgram::kDataUnit);
        a.Uniform1i(a.GetUniformLocation(program, "uInstances"), GlSkinProgram::kDataUnit + 1);
    }
    // Puts back the program that was running (or none), so that m_running still tells the truth
    // when Begin compares it.
    a.UseProgram(m_running);
    while (glGetError() != GL_NO_ERROR) {
    }
    return program;
}

bool GlWorldProgram::Write(Program& program, const Values& values, GLintptr& at) {
    const GlApi& a = Gl();
    // A block of a part not yet left is covered by the fence set when the
    // part is left.
    if (program.bWritten && program.part == m_partSerial &&
        std::memcmp(&program.last, &values, sizeof(Values)) == 0) {
        // The same values as this program's last draw need no new block: the old one is still in
        // place, and its offset may even be bound already.
        at = program.lastAt;
        return true;
    }
    const GLintptr part = m_size / kParts;
    // A block is never split: one that would pass the end of the buffer goes to the start instead.
    GLintptr next = m_used;
    if (next + m_slot > m_size)
        next = 0;
    // Entering another part: the part left is fenced, and the draws that
    // read the one entered before are waited for.
    const auto entered = static_cast<size_t>(next / part);
    if (m_used > 0) {
        // m_used is the end of the last block, so a slot is taken off to find the part that block
        // lies in. When the last block filled its part exactly, m_used already points into the
        // next one, and the change would be missed.
        const auto left = static_cast<size_t>((m_used - m_slot) / part);
        if (entered != left) {
            // Ends the reuse of blocks written before: the test at the top compares this number,
            // and the part just left will be overwritten when the ring comes round.
            ++m_partSerial;
            if (m_fences[left] != nullptr)
                a.DeleteSync(m_fences[left]);
            // Set once the last draw from the part has been sent, since the caller is now
            // preparing the first draw from another part.
            m_fences[left] = a.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
            if (m_fences[entered] != nullptr) {
                a.ClientWaitSync(m_fences[entered], GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000ull);
                a.DeleteSync(m_fences[entered]);
                m_fences[entered] = nullptr;
            }
        }
    }
    a.BindBuffer(GL_UNIFORM_BUFFER, m_buffer);
    // Unsynchronised, so the driver does not wait for draws that read other blocks of this buffer;
    // the fences above take over that duty.
    void* p = a.MapBufferRange(GL_UNIFORM_BUFFER, next, static_cast<GLsizeiptr>(sizeof(Values)),
                               GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
    if (p == nullptr)
        return false;
    std::memcpy(p, &values, sizeof(Values));
    a.UnmapBuffer(GL_UNIFORM_BUFFER);
    m_used = next + m_slot;
    // The comparison on the next call uses this copy in ordinary memory, so the mapped buffer is
    // only written and never read back.
    program.last = values;
    program.lastAt = next;
    program.part = m_partSerial;
    program.bWritten = true;
    at = next;
    return true;
}

bool GlWorldProgram::Begin(const Key& key, const Values& values, uint32_t& sent) {
    const GlApi& a = Gl();
    // Counts the GL state changes made for this draw, 0 to 2. On false it stays 0 and the program
    // that was running still is.
    sent = 0;
    if (m_buffer == 0)
        return false;
    auto found = m_programs.find(key);
    if (found == m_programs.end()) {
        // Binding points are dealt out in turn by the number of programs so far: with three points
        // the fourth program shares point 0 with the first.
        const auto binding = static_cast<GLuint>(m_programs.size() % m_bindings);
        found = m_programs.emplace(key, Program{}).first;
        // A failed Make is kept as id 0, so a key that does not compile is tried once and then
        // refused at once, not compiled again at each draw.
        found->second.id = Make(key, binding);
        found->second.binding = binding;
    }
    Program& program = found->second;
    const GLuint id = program.id;
    if (id == 0)
        return false;
    GLintptr at = 0;
    if (!Write(program, values, at))
        return false;
    // The offset is remembered for each binding point, not each program, because programs sharing
    // a point overwrite one another's range.
    if (at != m_boundAt[program.binding]) {
        a.BindBufferRange(GL_UNIFORM_BUFFER, program.binding, m_buffer, at,
                          static_cast<GLsizeiptr>(sizeof(Values)));
        m_boundAt[program.binding] = at;
        ++sent;
    }
    if (m_running != id) {
        a.UseProgram(id);
        m_running = id;
        ++sent;
    }
    ++m_draws;
    return true;
}

// Returns the number of state changes, as Begin does through sent: 1 if a program was stopped, 0
// if none was running. Afterwards draws go through the fixed pipeline again.
uint32_t GlWorldProgram::End() {
    if (m_running == 0)
        return 0;
    Gl().UseProgram(0);
    m_running = 0;
    return 1;
}

} // namespace plat
