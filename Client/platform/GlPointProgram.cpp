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
// eye depth is the fixed pipeline's fog coordinate and point distance.
std::string Source(int textureCoords) {
    std::string s = "#version 120\n"
                    "attribute float aSize;\n"
                    "uniform vec4 uSizing;\n" // factor, smallest, largest, hold first (1)
                    "uniform vec3 uAttenuation;\n"
                    "void main() {\n"
                    "    gl_Position = ftransform();\n"
                    "    float d = abs((gl_ModelViewMatrix * gl_Vertex).z);\n"
                    "    gl_FogFragCoord = d;\n"
                    "    gl_FrontColor = gl_Color;\n"
                    "    gl_BackColor = gl_Color;\n"
                    "    gl_FrontSecondaryColor = gl_SecondaryColor;\n"
                    "    gl_BackSecondaryColor = gl_SecondaryColor;\n";
    for (int i = 0; i < textureCoords; ++i) {
        const std::string n = std::to_string(i);
        s += "    gl_TexCoord[" + n + "] = gl_TextureMatrix[" + n + "] * gl_MultiTexCoord" + n + ";\n";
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
    const GLuint program =
        LinkVertexProgram(Source(std::clamp(textureCoords, 0, 8)), kSizeAttribute, "aSize", "point");
    if (program == 0)
        return false;
    m_program = program;
    const GlApi& a = Gl();
    m_sizingAt = a.GetUniformLocation(program, "uSizing");
    m_attenuationAt = a.GetUniformLocation(program, "uAttenuation");
    m_bSizingKnown = false;
    // Read only while a program runs.
    glEnable(GL_VERTEX_PROGRAM_POINT_SIZE);
    while (glGetError() != GL_NO_ERROR) {
    }
    return true;
}

void GlPointProgram::Release() {
    if (m_program != 0)
        Gl().DeleteProgram(m_program);
    m_program = 0;
}

uint32_t GlPointProgram::Begin(const Sizing& sizing, GLsizei stride, const void* sizes) {
    const GlApi& a = Gl();
    // The program and its array; the array's pointer, like the fixed
    // arrays' pointers, is no state change.
    uint32_t sent = 2;
    a.UseProgram(m_program);
    a.VertexAttribPointer(kSizeAttribute, 1, GL_FLOAT, GL_FALSE, stride, sizes);
    a.EnableVertexAttribArray(kSizeAttribute);
    const float hold = sizing.bHoldFirst ? 1.0f : 0.0f;
    const Sizing& s = m_sent;
    if (!m_bSizingKnown || s.factor != sizing.factor || s.smallest != sizing.smallest ||
        s.largest != sizing.largest || s.bHoldFirst != sizing.bHoldFirst) {
        a.Uniform4f(m_sizingAt, sizing.factor, sizing.smallest, sizing.largest, hold);
        ++sent;
    }
    if (!m_bSizingKnown || std::memcmp(s.attenuation, sizing.attenuation, sizeof(s.attenuation)) != 0) {
        a.Uniform3f(m_attenuationAt, sizing.attenuation[0], sizing.attenuation[1], sizing.attenuation[2]);
        ++sent;
    }
    m_sent = sizing;
    m_bSizingKnown = true;
    return sent;
}

uint32_t GlPointProgram::End() {
    Gl().DisableVertexAttribArray(kSizeAttribute);
    Gl().UseProgram(0);
    return 2;
}

} // namespace plat
