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

    // The attributes a draw reads from arrays (Begin), one bit each: the
    // colour, then the coordinates of unit 0, 1 ...
    static constexpr uint32_t kColourArray = 1;
    static constexpr uint32_t kCoordArray0 = 2;
    static constexpr uint32_t kAllArrays = 0x1FF;

    // Compiles and links it in the current context, with coordinates for
    // the first textureCoords units; false (logged) where it cannot.
    bool Build(int textureCoords);
    bool Ready() const { return m_variants[kAllArrays].program != 0; }
    // Deletes it (the context current).
    void Release();

    // Draws from now on with it, the sizes read as floats stride bytes
    // apart from sizes (an offset into the bound array buffer, or memory),
    // the attributes in arrays as said (kColourArray ...). Returns the
    // settings sent (the pointer not counted).
    uint32_t Begin(const Sizing& sizing, GLsizei stride, const void* sizes, uint32_t arrays = kAllArrays);
    // Back to the fixed pipeline.
    uint32_t End();

private:
    // The program for one set of arrays, with its uniforms' places and
    // what they hold.
    struct Variant {
        GLuint program = 0;
        bool bFailed = false;
        GLint sizingAt = -1;
        GLint attenuationAt = -1;
        bool bSizingKnown = false;
        Sizing sent;
    };
    bool Make(Variant& variant, uint32_t arrays, bool bQuiet);
    // Made on first use; the one of every array where it does not build.
    Variant& ForArrays(uint32_t arrays);

    int m_textureCoords = 0;
    Variant m_variants[kAllArrays + 1];
};

} // namespace plat
