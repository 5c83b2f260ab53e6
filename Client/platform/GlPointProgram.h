#pragma once

#include <SDL_opengl.h>
#include <cstdint>

// A vertex program that draws each point at the size its vertex carries,
// as the fixed pipeline draws a point of that size: the position through
// the same transforms, the vertex colour as it is (unlit), the texture
// coordinates through the texture matrices (no generated ones), fog by eye
// depth, the size scaled and held like the point-size state. Fragments go
// through the fixed pipeline.
namespace plat {

class GlPointProgram {
public:
    // How sizes become pixels: size x factor (held within smallest ..
    // largest first when bHoldFirst), over sqrt(A + B d + C d^2), held
    // within smallest .. largest.
    struct Sizing {
        float factor = 1.0f;
        float smallest = 0.0f;
        float largest = 1.0f;
        bool bHoldFirst = false;
        float attenuation[3] = {1.0f, 0.0f, 0.0f};
    };

    // Compiles and links it in the current context, with coordinates for
    // the first textureCoords units; false (logged) where it cannot.
    bool Build(int textureCoords);
    bool Ready() const { return m_program != 0; }
    // Deletes it (the context current).
    void Release();

    // Draws from now on with it, the sizes read as floats stride bytes
    // apart from sizes (an offset into the bound array buffer, or memory).
    // Returns the settings sent (the pointer not counted).
    uint32_t Begin(const Sizing& sizing, GLsizei stride, const void* sizes);
    // Back to the fixed pipeline.
    uint32_t End();

private:
    GLuint m_program = 0;
    GLint m_sizingAt = -1;
    GLint m_attenuationAt = -1;
    bool m_bSizingKnown = false;
    Sizing m_sent;
};

} // namespace plat
