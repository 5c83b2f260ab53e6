/*
 * Builds GLSL 1.20 vertex programs that skin instanced meshes and feeds them through two float
 * textures, one of bone palettes, one of instance records. Build compiles a general program first;
 * Begin then asks ForLights for a variant fitted to the lights and arrays, which is compiled on
 * first use and falls back to a general one. A scene runs Upload, Begin, SetBonePointer and
 * SetFirstInstance before its draws, then End. Each Program remembers the uniform values it was
 * sent and the class remembers the running program and bone array, so repeated settings cost no GL
 * call; most methods return how many they sent.
 */
#include "platform/GlSkinProgram.h"

#include "platform/GlApi.h"
#include "platform/GlStateCache.h"
#include "platform/Log.h"

#include <SDL.h>
#include <algorithm>
#include <bit>
#include <cstring>

#ifndef GL_RGBA32F_ARB
#define GL_RGBA32F_ARB 0x8814
#endif

namespace plat {
namespace {

// A texel of a data texture by its number, the textures being a power of
// two wide (so that the row and column come out exact).
constexpr const char* kHead =
    "attribute float aBone;\n"
    "uniform sampler2D uPalettes;\n"
    "uniform sampler2D uInstances;\n"
    "uniform vec4 uPaletteSize;\n"  // width, height, 1 / width, 1 / height
    "uniform vec4 uInstanceSize;\n" // the same
    "uniform float uFirst;\n"
    "uniform float uLit;\n"
    "uniform float uLightOn[8];\n"
    "vec4 Texel(sampler2D s, vec4 size, float i) {\n"
    "    float y = floor(i * size.z);\n"
    "    float x = i - y * size.x;\n"
    "    return texture2DLod(s, vec2((x + 0.5) * size.z, (y + 0.5) * size.w), 0.0);\n"
    "}\n";

// The lighting sums of the fixed pipeline without specular and spot lights:
// emission + ambient x model ambient + each light's attenuated ambient and
// diffuse; alpha the diffuse's.
constexpr const char* kMain =
    "void main() {\n"
    "    float at = instance * 7.0;\n"
    "    vec4 w0 = Texel(uInstances, uInstanceSize, at);\n"
    "    vec4 w1 = Texel(uInstances, uInstanceSize, at + 1.0);\n"
    "    vec4 w2 = Texel(uInstances, uInstanceSize, at + 2.0);\n"
    "    vec4 palette = Texel(uInstances, uInstanceSize, at + 6.0);\n"
    "    vec4 p = vec4(gl_Vertex.xyz, 1.0);\n"
    "    if (aBone >= 0.0 && aBone < palette.y) {\n"
    "        float b = palette.x + floor(aBone + 0.5) * 3.0;\n"
    "        vec4 b0 = Texel(uPalettes, uPaletteSize, b);\n"
    "        vec4 b1 = Texel(uPalettes, uPaletteSize, b + 1.0);\n"
    "        vec4 b2 = Texel(uPalettes, uPaletteSize, b + 2.0);\n"
    "        p = vec4(dot(p, b0), dot(p, b1), dot(p, b2), 1.0);\n"
    "    }\n"
    "    vec4 eye = gl_ModelViewMatrix * vec4(dot(p, w0), dot(p, w1), dot(p, w2), 1.0);\n"
    "    gl_Position = gl_ProjectionMatrix * eye;\n"
    "    gl_FogFragCoord = abs(eye.z);\n"
    "    gl_TexCoord[0] = gl_TextureMatrix[0] * COORD0;\n"
    "    gl_TexCoord[1] = gl_TextureMatrix[1] * COORD1;\n"
    "    vec4 colour = COLOUR;\n"
    "    if (uLit > 0.5) {\n"
    // The normal through the inverse transpose of the world's 3 x 3: the
    // cross products of its rows over the determinant.
    "        vec3 r0 = vec3(w0.x, w1.x, w2.x);\n"
    "        vec3 r1 = vec3(w0.y, w1.y, w2.y);\n"
    "        vec3 r2 = vec3(w0.z, w1.z, w2.z);\n"
    "        vec3 c0 = cross(r1, r2);\n"
    "        float det = dot(r0, c0);\n"
    "        vec3 nw = det != 0.0 ? (gl_Normal.x * c0 + gl_Normal.y * cross(r2, r0) +\n"
    "                                gl_Normal.z * cross(r0, r1)) / det : vec3(0.0);\n"
    "        vec3 n = gl_NormalMatrix * nw;\n"
    "        vec4 ambient = Texel(uInstances, uInstanceSize, at + 3.0);\n"
    "        vec4 diffuse = Texel(uInstances, uInstanceSize, at + 4.0);\n"
    "        vec3 c = Texel(uInstances, uInstanceSize, at + 5.0).rgb + ambient.rgb * "
    "gl_LightModel.ambient.rgb;\n"
    "@LIGHTS@"
    "        colour = clamp(vec4(c, diffuse.a), 0.0, 1.0);\n"
    "    }\n"
    "    gl_FrontColor = colour;\n"
    "    gl_BackColor = colour;\n"
    "    gl_FrontSecondaryColor = vec4(0.0);\n"
    "    gl_BackSecondaryColor = vec4(0.0);\n"
    "}\n";

// The sums of one light (index n) onto c: directional when its position's
// w is 0, else a point light with its attenuation.
std::string LightSum(const std::string& n) {
    // The C++ l is the text of the light's expression: n "3" gives gl_LightSource[3], n "i" the
    // loop's light. The GLSL below has its own l, the direction to the light; the braces around
    // each sum keep those locals apart when several sums follow one another.
    const std::string l = "gl_LightSource[" + n + "]";
    return "        {\n"
           "            vec4 lp = " +
           l +
           ".position;\n"
           "            vec3 l = lp.xyz;\n"
           "            float att = 1.0;\n"
           "            if (lp.w == 0.0) {\n"
           "                l = normalize(l);\n"
           "            } else {\n"
           "                l = lp.xyz / lp.w - eye.xyz / eye.w;\n"
           "                float d = length(l);\n"
           "                l = l / d;\n"
           "                att = 1.0 / (" +
           l +
           ".constantAttenuation +\n"
           "                             d * (" +
           l + ".linearAttenuation + d * " + l +
           ".quadraticAttenuation));\n"
           "            }\n"
           "            c += att * (ambient.rgb * " +
           l +
           ".ambient.rgb +\n"
           "                        max(dot(n, l), 0.0) * diffuse.rgb * " +
           l +
           ".diffuse.rgb);\n"
           "        }\n";
}

// Writes the first three columns of m as three texels of four floats. The shader's dot(p, texel j)
// is then component j of the row vector p times m, so a translation in m[3][0..2] lands in the w
// of each texel (out[3], out[7], out[11]). The fourth column is dropped: the shader sets w to 1,
// so only affine matrices come through whole.
void Columns(const Matrix4& m, float* out) {
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i)
            out[j * 4 + i] = m.m[i][j];
}

} // namespace

// Read by Build alone: a change takes effect at the next Build, and the variants made later follow
// what that Build settled on.
bool GlSkinProgram::s_bInstancing = true;

// Puts the text together in the order GLSL demands: #version first, #extension before any
// declaration, then the shared head, the macros that kMain uses, and main itself.
std::string GlSkinProgram::Source(bool bInstanced, int lights, uint32_t arrays) {
    std::string s = "#version 120\n";
    if (bInstanced)
        s += "#extension GL_ARB_draw_instanced : require\n";
    s += kHead;
    // An attribute without an array is the constant the draws leave in it
    // (white, no coordinates): a current value read by a program goes to
    // the driver anew with every draw.
    s += (arrays & kColourArray) != 0 ? "#define COLOUR gl_Color\n" : "#define COLOUR vec4(1.0)\n";
    s += (arrays & kCoordArray0) != 0 ? "#define COORD0 gl_MultiTexCoord0\n"
                                      : "#define COORD0 vec4(0.0, 0.0, 0.0, 1.0)\n";
    s += (arrays & kCoordArray1) != 0 ? "#define COORD1 gl_MultiTexCoord1\n"
                                      : "#define COORD1 vec4(0.0, 0.0, 0.0, 1.0)\n";
    // gl_InstanceIDARB starts from 0 in every draw, so uFirst shifts it to the batch's records:
    // with uFirst 20 the third instance reads record 22. Without instancing uFirst alone picks the
    // record, one draw per instance.
    s += bInstanced ? "#define instance (uFirst + float(gl_InstanceIDARB))\n" : "#define instance uFirst\n";
    std::string main = kMain;
    // The lights on, each summed alone (the driver's code stays short), or
    // any of the eight by uLightOn.
    std::string sums;
    if (lights < 0) {
        sums = "        for (int i = 0; i < 8; ++i)\n"
               "            if (uLightOn[i] > 0.5)\n" +
               LightSum("i");
    } else {
        // lights 5 (bits 0 and 2) writes out the sums of lights 0 and 2 with no loop or test;
        // lights 0 leaves nothing but emission and model ambient.
        for (int i = 0; i < 8; ++i)
            if ((lights >> i) & 1)
                sums += LightSum(std::to_string(i));
    }
    // 8 is the length of the marker @LIGHTS@, which has to stay in kMain: replace throws when find
    // comes back with nothing.
    main.replace(main.find("@LIGHTS@"), 8, sums);
    return s + main;
}

// Can be called again, since it releases everything first. Only the program for any lights and all
// arrays is made here; it is the last resort of every later choice, so its success decides the
// result.
bool GlSkinProgram::Build() {
    Release();
    const GlApi& a = Gl();
    if (!a.HasVertexPrograms()) {
        LogLine("gl: no vertex programs: characters are skinned on the processor");
        return false;
    }
    GLint vertexUnits = 0, combinedUnits = 0, largest = 0;
    glGetIntegerv(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, &vertexUnits);
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &combinedUnits);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    // Empties GL's error flags, as a driver may not know one of the limits asked for; a stale
    // error would otherwise be blamed on a later call.
    while (glGetError() != GL_NO_ERROR) {
    }
    // Two samplers in the vertex stage, and units up to kDataUnit + 1, which takes at least 10
    // combined units.
    if (vertexUnits < 2 || combinedUnits < kDataUnit + 2 || largest < 256 ||
        SDL_GL_ExtensionSupported("GL_ARB_texture_float") != SDL_TRUE) {
        LogLine("gl: no float textures in vertex programs: characters are skinned on the processor");
        return false;
    }
    // A power of two makes 1 / width exact in a float, on which Texel's floor relies. A limit of
    // 600 gives 512. At width 1024, texel 2500 falls in row 2, column 452.
    m_width = std::min(1024, static_cast<int>(std::bit_floor(static_cast<uint32_t>(largest))));
    m_maxHeight = std::min(4096, static_cast<int>(largest));
    m_bInstanced = false;
    if (a.DrawElementsInstanced != nullptr && s_bInstancing) {
        // Set before the call because Make passes m_bInstanced on to Source; the result then
        // overwrites it. This try is quiet, and a failure leaves id 0, so the plain program is
        // tried next.
        m_bInstanced = true;
        m_bInstanced = Make(m_generic[kAllArrays], -1, kAllArrays, true);
    }
    if (m_generic[kAllArrays].id == 0 && !Make(m_generic[kAllArrays], -1, kAllArrays, false)) {
        LogLine("gl: characters are skinned on the processor");
        return false;
    }
    return true;
}

bool GlSkinProgram::Make(Program& program, int lights, uint32_t arrays, bool bQuiet) {
    const GlApi& a = Gl();
    // Cleared first, so that a failed link leaves id 0 and no uniform values believed sent.
    program = Program{};
    const GLuint id =
        LinkVertexProgram(Source(m_bInstanced, lights, arrays), kBoneAttribute, "aBone", "skinning", bQuiet);
    if (id == 0)
        return false;
    program.id = id;
    // A uniform the linker dropped as unused gets -1, and GL ignores a value sent to that place.
    program.firstAt = a.GetUniformLocation(id, "uFirst");
    program.litAt = a.GetUniformLocation(id, "uLit");
    program.lightsAt = a.GetUniformLocation(id, "uLightOn");
    program.paletteSizeAt = a.GetUniformLocation(id, "uPaletteSize");
    program.instanceSizeAt = a.GetUniformLocation(id, "uInstanceSize");
    // Uniforms go to the program in use, so the new one is bound for a moment. Its sampler units
    // never change and are set here once.
    a.UseProgram(id);
    a.Uniform1i(a.GetUniformLocation(id, "uPalettes"), kDataUnit);
    a.Uniform1i(a.GetUniformLocation(id, "uInstances"), kDataUnit + 1);
    // Puts the running program back, so making a variant in the middle of a scene leaves m_running
    // true.
    a.UseProgram(m_running != nullptr ? m_running->id : 0);
    while (glGetError() != GL_NO_ERROR) {
    }
    return true;
}

// arrays indexes the table directly and must be at most kAllArrays; ForLights masks it. The
// fallback is returned without a check, so Begin needs a Build that succeeded.
GlSkinProgram::Program& GlSkinProgram::Generic(uint32_t arrays) {
    Program& generic = m_generic[arrays];
    if (generic.id == 0 && !m_genericFailed[arrays] && !Make(generic, -1, arrays, false))
        m_genericFailed[arrays] = true;
    // The one of every array reads the others' attributes as they are.
    return generic.id != 0 ? generic : m_generic[kAllArrays];
}

GlSkinProgram::Program& GlSkinProgram::ForLights(uint32_t lights, uint32_t arrays) {
    arrays &= kAllArrays;
    // One slot for each pair of light mask and array mask: lights 5 with arrays 3 is 5 * 8 + 3 =
    // 43 of 2048.
    const uint32_t i = (lights & 0xFF) * (kAllArrays + 1) + arrays;
    Program& program = m_forLights[i];
    if (program.id != 0)
        return program;
    if (m_lightsFailed[i] || !Make(program, static_cast<int>(lights & 0xFF), arrays, false)) {
        // Remembered until Release, so a combination that does not build is compiled once and not
        // at every Begin.
        m_lightsFailed[i] = true;
        return Generic(arrays);
    }
    return program;
}

void GlSkinProgram::Release() {
    for (Program& program : m_generic) {
        if (program.id != 0)
            Gl().DeleteProgram(program.id);
        program = Program{};
    }
    std::fill(std::begin(m_genericFailed), std::end(m_genericFailed), false);
    for (Program& program : m_forLights) {
        if (program.id != 0)
            Gl().DeleteProgram(program.id);
        program = Program{};
    }
    std::fill(std::begin(m_lightsFailed), std::end(m_lightsFailed), false);
    m_running = nullptr;
    m_bBonePointer = false;
    m_bBoneArray = false;
    // Resetting the whole Data also puts its height back to 0, which makes the next Fill create
    // and size a texture again.
    for (Data* data : {&m_palettes, &m_instances}) {
        if (data->texture != 0)
            glDeleteTextures(1, &data->texture);
        *data = {};
    }
    m_nInstances = 0;
}

// Sends the first texels of data to its texture on the given unit, making or enlarging the texture
// when needed. Returns false before any GL call when the rows exceed m_maxHeight.
bool GlSkinProgram::Fill(GlStateCache& cache, Data& data, int unit, uint32_t texels, uint64_t& bytes,
                         uint32_t& sent) {
    // Rounded up, in 64 bits so that the sum cannot wrap: 2500 texels at width 1024 take 3 rows.
    const auto rows = static_cast<int>((uint64_t{texels} + static_cast<uint32_t>(m_width) - 1) /
                                       static_cast<uint32_t>(m_width));
    if (rows > m_maxHeight)
        return false;
    // The cache counts this change itself, so it is not added to sent.
    if (cache.Changes(GlStateCache::kActiveTexture, static_cast<uint32_t>(unit)))
        Gl().ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    // A texture that is large enough is not bound again: the updates below rely on it still being
    // bound to this unit from when it was last enlarged.
    if (data.texture == 0 || rows > data.height) {
        int height = std::max(data.height, 16);
        // Doubling keeps reallocations rare: 40 rows give a height of 64. The height never shrinks
        // before Release.
        while (height < rows)
            height *= 2;
        // Doubling can pass a limit that is no power of two: with a limit of 3000, 2500 rows
        // double to 4096 and are cut to 3000, which still holds them.
        height = std::min(height, m_maxHeight);
        if (data.texture == 0)
            glGenTextures(1, &data.texture);
        glBindTexture(GL_TEXTURE_2D, data.texture);
        // The texels are numbers, not colours: any filtering would mix neighbouring matrix rows.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        // Allocates without data; the old contents are lost, which does no harm because all texels
        // in use are sent below.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F_ARB, m_width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
        data.height = height;
        // One bind, five parameters and the allocation.
        sent += 7;
    }
    // The whole rows, then the rest of the last.
    const auto width = static_cast<uint32_t>(m_width);
    // 2500 texels at width 1024 go as 2 full rows and then 452 texels in row 2, read from float
    // 8192. A single rectangle of 3 rows would read past the texels filled in.
    const uint32_t full = texels / width, rest = texels % width;
    if (full > 0) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, m_width, static_cast<GLsizei>(full), GL_RGBA, GL_FLOAT,
                        data.texels.data());
        ++sent;
    }
    if (rest > 0) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, static_cast<GLint>(full), static_cast<GLsizei>(rest), 1, GL_RGBA,
                        GL_FLOAT, data.texels.data() + size_t{full} * width * 4);
        ++sent;
    }
    bytes += uint64_t{texels} * 16;
    return true;
}

uint32_t GlSkinProgram::Upload(GlStateCache& cache, const Matrix4* bones, uint32_t boneCount,
                               const GfxDevice::SkinInstance* instances, uint32_t instanceCount,
                               uint64_t& bytes, bool& bOk) {
    uint32_t sent = 0;
    bOk = false;
    // Stays 0 unless both textures are filled, so a refused upload leaves no instances to draw.
    m_nInstances = 0;
    const uint64_t limit = uint64_t{static_cast<uint32_t>(m_width)} * static_cast<uint32_t>(m_maxHeight);
    // Counted in 64 bits, so that huge counts are refused here and the 32-bit products below
    // cannot wrap.
    if (m_generic[kAllArrays].id == 0 || uint64_t{boneCount} * 3 > limit ||
        uint64_t{instanceCount} * kInstanceTexels > limit)
        return 0;
    const uint32_t paletteTexels = boneCount * 3;
    // The vector only grows, so its memory is reused from scene to scene; a stale tail is harmless
    // because Fill sends just the count it is given.
    m_palettes.texels.resize(std::max<size_t>(m_palettes.texels.size(), size_t{paletteTexels} * 4));
    for (uint32_t b = 0; b < boneCount; ++b)
        Columns(bones[b], &m_palettes.texels[size_t{b} * 12]);
    const uint32_t instanceTexels = instanceCount * kInstanceTexels;
    m_instances.texels.resize(std::max<size_t>(m_instances.texels.size(), size_t{instanceTexels} * 4));
    // Records are copied as they lie, so their layout is the shader's: texels 0 to 2 the world's
    // columns, 3 ambient, 4 diffuse, 5 emission, 6 the palette. The palette's x is a number of
    // texels, not bones, and its y the number of bones. A change to SkinInstance has to go with
    // one to kMain.
    static_assert(sizeof(GfxDevice::SkinInstance) == kInstanceTexels * 16);
    if (instanceCount > 0)
        std::memcpy(m_instances.texels.data(), instances,
                    size_t{instanceCount} * sizeof(GfxDevice::SkinInstance));
    // The bound texture of the data units is theirs alone: the cache keeps
    // nothing of them but the active unit.
    const bool bFilled = Fill(cache, m_palettes, kDataUnit, paletteTexels, bytes, sent) &&
                         Fill(cache, m_instances, kDataUnit + 1, instanceTexels, bytes, sent);
    // Textures are bound (and filled) on the active unit: never on these.
    if (cache.Changes(GlStateCache::kActiveTexture, 0))
        Gl().ActiveTexture(GL_TEXTURE0);
    if (!bFilled)
        return sent;
    m_nInstances = instanceCount;
    bOk = true;
    return sent;
}

// Sends only what differs from what the chosen program already holds. Uniforms belong to their
// program in GL and outlast a switch, which is why the kept values sit in Program and not in the
// class.
uint32_t GlSkinProgram::Begin(bool bLit, uint32_t lightsOn, uint32_t arrays) {
    const GlApi& a = Gl();
    uint32_t sent = 0;
    // Unlit draws take the variant without lights, shared with lit draws that have no light on;
    // uLit tells the two apart.
    Program& p = ForLights(bLit ? lightsOn : 0, arrays);
    if (m_running != &p) {
        a.UseProgram(p.id);
        ++sent;
        m_running = &p;
    }
    if (!m_bBoneArray) {
        a.EnableVertexAttribArray(kBoneAttribute);
        m_bBoneArray = true;
        ++sent;
    }
    if (!p.bKnown || p.bLit != bLit) {
        a.Uniform1f(p.litAt, bLit ? 1.0f : 0.0f);
        ++sent;
    }
    // Read by the program for any lights alone.
    if (bLit && p.lightsAt >= 0 && (!p.bKnown || p.lightsOn != lightsOn)) {
        // lightsOn 5 becomes 1, 0, 1 and five zeros. An unlit first Begin sets bKnown without
        // sending these; the kept 0 is still right, since GL starts uniforms at zero.
        float on[8];
        for (int i = 0; i < 8; ++i)
            on[i] = (lightsOn >> i) & 1 ? 1.0f : 0.0f;
        a.Uniform1fv(p.lightsAt, 8, on);
        p.lightsOn = lightsOn;
        ++sent;
    }
    const int heights[2] = {m_palettes.height, m_instances.height};
    const GLint at[2] = {p.paletteSizeAt, p.instanceSizeAt};
    for (int i = 0; i < 2; ++i) {
        // Height 0 means the texture was never filled, and 1 / h would divide by zero. Otherwise
        // the sizes are sent again only after a texture has grown.
        if (p.sizesSent[i] == heights[i] || heights[i] == 0)
            continue;
        const auto w = static_cast<float>(m_width), h = static_cast<float>(heights[i]);
        a.Uniform4f(at[i], w, h, 1.0f / w, 1.0f / h);
        p.sizesSent[i] = heights[i];
        ++sent;
    }
    // Done once for each program. Later Begins leave uFirst at its last value, so a draw that
    // starts at another instance needs SetFirstInstance.
    if (!p.bKnown) {
        a.Uniform1f(p.firstAt, 0.0f);
        p.first = 0.0f;
        ++sent;
    }
    p.bLit = bLit;
    p.bKnown = true;
    return sent;
}

uint32_t GlSkinProgram::SetFirstInstance(uint32_t first) {
    const auto f = static_cast<float>(first);
    // Does nothing when no program of this class runs, as after LendBones: the borrowing program
    // has to set its own first instance. The float is exact, as the textures hold far fewer than
    // 2^24 records.
    if (m_running == nullptr || m_running->first == f)
        return 0;
    Gl().Uniform1f(m_running->firstAt, f);
    m_running->first = f;
    return 1;
}

bool GlSkinProgram::BonePointerDiffers(GLuint buffer, GLsizei stride, const void* at) const {
    return !m_bBonePointer || m_boneBuffer != buffer || m_boneStride != stride || m_boneAt != at;
}

void GlSkinProgram::SetBonePointer(GLuint buffer, GLsizei stride, const void* at) {
    // GL takes the buffer bound to GL_ARRAY_BUFFER at this moment; the buffer argument is only
    // noted for BonePointerDiffers, so the caller binds it beforehand.
    Gl().VertexAttribPointer(kBoneAttribute, 1, GL_FLOAT, GL_FALSE, stride, at);
    m_boneBuffer = buffer;
    m_boneStride = stride;
    m_boneAt = at;
    m_bBonePointer = true;
}

// After LendBones m_running is null, so this turns off the bone array but leaves the other program
// bound.
uint32_t GlSkinProgram::End() {
    uint32_t sent = 0;
    if (m_bBoneArray) {
        Gl().DisableVertexAttribArray(kBoneAttribute);
        m_bBoneArray = false;
        // Buffers may go meanwhile: the pointer is set anew next time.
        m_bBonePointer = false;
        ++sent;
    }
    if (m_running != nullptr) {
        Gl().UseProgram(0);
        m_running = nullptr;
        ++sent;
    }
    return sent;
}

uint32_t GlSkinProgram::LendBones() {
    // Cleared without a GL call, as the other program has already replaced this one; the next
    // Begin therefore binds its program anew, even the same one.
    m_running = nullptr;
    if (m_bBoneArray)
        return 0;
    Gl().EnableVertexAttribArray(kBoneAttribute);
    m_bBoneArray = true;
    return 1;
}

void GlSkinProgram::Sizes(float palettes[4], float instances[4]) const {
    const int heights[2] = {m_palettes.height, m_instances.height};
    float* out[2] = {palettes, instances};
    for (int i = 0; i < 2; ++i) {
        // At least 1, so that before the first Upload the reciprocal stays finite.
        const auto w = static_cast<float>(m_width), h = static_cast<float>(std::max(heights[i], 1));
        out[i][0] = w;
        out[i][1] = h;
        out[i][2] = 1.0f / w;
        out[i][3] = 1.0f / h;
    }
}

} // namespace plat
