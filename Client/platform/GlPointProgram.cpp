#include "platform/GlPointProgram.h"

#include "platform/GlApi.h"
#include "platform/Log.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace plat {
namespace {

// The generic attribute the sizes come in: one that no fixed-function
// attribute aliases.
constexpr GLuint kSizeAttribute = 7;

// ftransform() places the point exactly where the fixed pipeline does. The
// eye depth is the fixed pipeline's fog coordinate and point distance. An
// attribute without an array is the constant the draws leave in it (white,
// no coordinates, no secondary colour): a current value read by a program
// goes to the driver anew with every draw.
std::string Source(int textureCoords, uint32_t arrays) {
    const bool bColour = (arrays & GlPointProgram::kColourArray) != 0;
    std::string s = std::string("#version 120\n") + "#define COLOUR " +
                    (bColour ? "gl_Color\n" : "vec4(1.0)\n") +
                    "#define SECONDARY vec4(0.0, 0.0, 0.0, 1.0)\n"
                    "attribute float aSize;\n"
                    "uniform vec4 uSizing;\n" // factor, smallest, largest, hold first (1)
                    "uniform vec3 uAttenuation;\n"
                    "void main() {\n"
                    "    gl_Position = ftransform();\n"
                    "    float d = abs((gl_ModelViewMatrix * gl_Vertex).z);\n"
                    "    gl_FogFragCoord = d;\n"
                    "    gl_FrontColor = COLOUR;\n"
                    "    gl_BackColor = COLOUR;\n"
                    "    gl_FrontSecondaryColor = SECONDARY;\n"
                    "    gl_BackSecondaryColor = SECONDARY;\n";
    for (int i = 0; i < textureCoords; ++i) {
        const std::string n = std::to_string(i);
        const bool bCoords = (arrays & (GlPointProgram::kCoordArray0 << i)) != 0;
        s += "    gl_TexCoord[" + n + "] = gl_TextureMatrix[" + n + "] * " +
             (bCoords ? "gl_MultiTexCoord" + n : std::string("vec4(0.0, 0.0, 0.0, 1.0)")) + ";\n";
    }
    s += "    float size = aSize * uSizing.x;\n"
         "    if (uSizing.w > 0.5)\n"
         "        size = clamp(size, uSizing.y, uSizing.z);\n"
         "    if (!(size > 0.0) || size > 3.0e38)\n"
         "        size = uSizing.y > 0.0 ? uSizing.y : 1.0;\n"
         "    size *= inversesqrt(uAttenuation.x + d * (uAttenuation.y + d * uAttenuation.z));\n"
         "    gl_PointSize = clamp(size, uSizing.y, uSizing.z);\n"
         "}\n";
    return s;
}

} // namespace

bool GlPointProgram::Build(int textureCoords) {
    Release();
    if (!Gl().HasVertexPrograms()) {
        LogLine("gl: no vertex programs: points take the size state");
        return false;
    }
    m_textureCoords = std::clamp(textureCoords, 0, 8);
    if (!Make(m_variants[kAllArrays], kAllArrays, false))
        return false;
    // Read only while a program runs.
    glEnable(GL_VERTEX_PROGRAM_POINT_SIZE);
    while (glGetError() != GL_NO_ERROR) {
    }
    return true;
}

bool GlPointProgram::Make(Variant& variant, uint32_t arrays, bool bQuiet) {
    variant = Variant{};
    const GLuint program =
        LinkVertexProgram(Source(m_textureCoords, arrays), kSizeAttribute, "aSize", "point", bQuiet);
    if (program == 0) {
        variant.bFailed = true;
        return false;
    }
    variant.program = program;
    const GlApi& a = Gl();
    variant.sizingAt = a.GetUniformLocation(program, "uSizing");
    variant.attenuationAt = a.GetUniformLocation(program, "uAttenuation");
    return true;
}

void GlPointProgram::Release() {
    for (Variant& variant : m_variants) {
        if (variant.program != 0)
            Gl().DeleteProgram(variant.program);
        variant = Variant{};
    }
}

GlPointProgram::Variant& GlPointProgram::ForArrays(uint32_t arrays) {
    // Coordinates past the program's units are not read.
    arrays &= kColourArray | (((1u << m_textureCoords) - 1) * kCoordArray0);
    Variant& variant = m_variants[arrays];
    if (variant.program == 0 && !variant.bFailed)
        Make(variant, arrays, false);
    // The one of every array reads the others' attributes as they are.
    return variant.program != 0 ? variant : m_variants[kAllArrays];
}

uint32_t GlPointProgram::Begin(const Sizing& sizing, GLsizei stride, const void* sizes, uint32_t arrays) {
    const GlApi& a = Gl();
    Variant& v = ForArrays(arrays);
    // The program and its array; the array's pointer, like the fixed
    // arrays' pointers, is no state change.
    uint32_t sent = 2;
    a.UseProgram(v.program);
    a.VertexAttribPointer(kSizeAttribute, 1, GL_FLOAT, GL_FALSE, stride, sizes);
    a.EnableVertexAttribArray(kSizeAttribute);
    const float hold = sizing.bHoldFirst ? 1.0f : 0.0f;
    const Sizing& s = v.sent;
    if (!v.bSizingKnown || s.factor != sizing.factor || s.smallest != sizing.smallest ||
        s.largest != sizing.largest || s.bHoldFirst != sizing.bHoldFirst) {
        a.Uniform4f(v.sizingAt, sizing.factor, sizing.smallest, sizing.largest, hold);
        ++sent;
    }
    if (!v.bSizingKnown || std::memcmp(s.attenuation, sizing.attenuation, sizeof(s.attenuation)) != 0) {
        a.Uniform3f(v.attenuationAt, sizing.attenuation[0], sizing.attenuation[1], sizing.attenuation[2]);
        ++sent;
    }
    v.sent = sizing;
    v.bSizingKnown = true;
    return sent;
}

uint32_t GlPointProgram::End() {
    Gl().DisableVertexAttribArray(kSizeAttribute);
    Gl().UseProgram(0);
    return 2;
}

} // namespace plat
