#pragma once

#include <SDL_opengl.h>
#include <array>
#include <cstdint>
#include <map>
#include <string>

// Generated programs that draw what the fixed pipeline draws for the common
// world draws: transformed vertices (or skinned instances, placed as
// GlSkinProgram places them), unlit or lit by directional and point lights
// (ambient and diffuse, the vertex colour as the diffuse or not), the
// texture stages' colour and alpha operations on up to kUnits units reading
// their coordinates as they come, and fog by eye depth; points sized as the
// fixed pipeline sizes them (sprites textured across). With the matrices of
// screen vertices or of sprite runs the same programs draw those. Every
// value a draw needs goes into one block of a uniform buffer written in
// place (a ring behind fences), so the driver is handed no constants of its
// own per draw.
// Depth, blending, alpha test, culling and the bound textures stay the
// pipeline's. VERHOLT_GL_PROGRAMS=0 leaves every draw to the fixed pipeline.
namespace plat {

class GlWorldProgram {
public:
    static constexpr int kUnits = 4;
    static constexpr int kLights = 8;

    // What a program does (the values apart).
    struct Key {
        uint8_t units = 0;       // texturing units, from unit 0 on
        uint8_t coordArrays = 0; // units whose coordinates come from the vertices, one bit each
        uint8_t eyeCoords = 0;   // units whose coordinates are the eye-space position, one bit each
        uint8_t texMatrices = 0; // units whose coordinates go through their texture matrix, one bit each
        uint8_t lights = 0;      // directional lights summed (0 .. kLights)
        uint8_t fogMode = 0;     // 0 none, 1 exp, 2 exp2, 3 linear
        bool bLit = false;
        bool bColourArray = false;
        bool bNormalArray = false;
        bool bColourMaterial = false; // the vertex colour is the diffuse
        // Per unit: colour op, arg1, arg2, alpha op, arg1, arg2.
        std::array<std::array<uint8_t, 6>, kUnits> stages{};
        uint8_t pointLights = 0;   // of the lights summed, the point lights (by their place), one bit each
        uint8_t skin = 0;          // skinned instances: 0 none, 1 one a draw, 2 instanced
        uint8_t normalCoords = 0;  // units whose coordinates are the eye-space normal, one bit each
        uint8_t reflectCoords = 0; // units whose coordinates are the eye-space reflection, one bit each
        uint8_t pointSizes = 0;    // points: 0 none (not points), 1 the size state, 2 the vertices' sizes
        bool bSprite = false;      // points textured across (every unit's coordinates replaced)
        auto operator<=>(const Key&) const = default;
    };

    // The block every draw fills (std140: vec4s alone).
    struct Values {
        float modelView[16]; // as GL takes it (column after column)
        float projection[16];
        float modelViewProjection[16]; // the product as the fixed pipeline makes it
        float normal[12];              // rows of the normal matrix (w unused)
        float materialAmbient[4];
        float materialDiffuse[4];
        float materialEmissive[4];
        float sceneAmbient[4];
        float factor[4];
        float fogColour[4];
        float fog[4];                     // start, end, 1 / (end - start), density
        float lightDirection[kLights][4]; // towards the light, eye space, unit length
        float lightAmbient[kLights][4];
        float lightDiffuse[kLights][4];
        float textureMatrix[kUnits][16];    // as GL takes them
        float lightPosition[kLights][4];    // point lights: eye space (w 1)
        float lightAttenuation[kLights][4]; // constant, linear, quadratic
        float paletteSize[4];               // skinning data: width, height, 1 / width, 1 / height
        float instanceSize[4];
        float instance[4];         // the first instance a skinned draw draws (x)
        float pointSize[4];        // the size state (in pixels), factor, smallest, largest
        float pointAttenuation[4]; // A, B, C, hold within smallest .. largest first (1)
    };

    // The generic attribute the vertices' point sizes come in (one that no
    // fixed-function attribute aliases).
    static constexpr GLuint kSizeAttribute = 7;

    // Unless VERHOLT_GL_PROGRAMS=0 (read by each device made).
    static bool Wanted();
    // Makes the ring in the current context; false (logged) where the driver
    // lacks uniform buffers, range maps or fences.
    bool Build();
    bool Ready() const { return m_buffer != 0; }
    void Release();

    // The sources of one program.
    static std::string VertexSource(const Key& key);
    static std::string FragmentSource(const Key& key);

    // Draws from now on with the program of the key (until End) and the
    // values; false where it cannot (the fixed pipeline draws then). Returns
    // the settings sent in sent.
    bool Begin(const Key& key, const Values& values, uint32_t& sent);
    // Back to the fixed pipeline (nothing where no program runs).
    uint32_t End();
    bool Running() const { return m_running != 0; }
    // Draws set up by Begin so far.
    uint64_t Draws() const { return m_draws; }

private:
    // A program with its block's binding point (programs drawn by turns
    // keep their own blocks bound) and the values it was last given.
    struct Program {
        GLuint id = 0; // 0: failed to build
        GLuint binding = 0;
        bool bWritten = false; // last is in the ring at lastAt, in the part of serial part
        uint64_t part = 0;
        GLintptr lastAt = 0;
        Values last{};
    };
    GLuint Make(const Key& key, GLuint binding);
    // A place in the ring for the program's values (the one it was last
    // given where they are the same and their part is still being
    // written), waiting for the draws that read the part it lies in; false
    // where the ring cannot be written.
    bool Write(Program& program, const Values& values, GLintptr& at);

    std::map<Key, Program> m_programs;
    GLuint m_running = 0;
    GLuint m_buffer = 0;
    GLintptr m_size = 0;
    GLintptr m_slot = 0; // bytes a block takes in the ring (aligned)
    GLintptr m_used = 0;
    static constexpr int kParts = 8;
    GLsync m_fences[kParts] = {};
    uint64_t m_partSerial = 0; // counts the parts entered
    static constexpr GLuint kMaxBindings = 24;
    GLuint m_bindings = 1;
    GLintptr m_boundAt[kMaxBindings] = {};
    uint64_t m_draws = 0;
};

} // namespace plat
