#pragma once

#include "platform/GfxDevice.h"

#include <SDL_opengl.h>
#include <cstdint>
#include <string>
#include <vector>

// A vertex program that skins and places instances of a mesh, as the fixed
// pipeline would draw the posed vertices: each vertex by one bone matrix of
// its instance's palette (a bone outside it leaves the vertex), then by the
// instance's world, the model-view and the projection; lit like the fixed
// pipeline (directional and point lights, no specular) with the instance's
// material and the unmoved normal (through the inverse transpose of the
// world), fog by eye depth, texture coordinates of
// the first two units through the texture matrices. Bone matrices and
// instance records live in two float textures on units kDataUnit and
// kDataUnit + 1. Fragments go through the fixed pipeline.
namespace plat {

class GlStateCache;

class GlSkinProgram {
public:
    static constexpr GLuint kBoneAttribute = 6;
    static constexpr int kDataUnit = 8;
    static constexpr int kInstanceTexels = 7;
    // The attributes a draw reads from arrays (Begin, Source), one bit each.
    static constexpr uint32_t kColourArray = 1;
    static constexpr uint32_t kCoordArray0 = 2;
    static constexpr uint32_t kCoordArray1 = 4;
    static constexpr uint32_t kAllArrays = 7;

    // Compiles and links it in the current context (instanced where the
    // driver draws instances); false (logged) where it cannot.
    bool Build();
    bool Ready() const { return m_generic[kAllArrays].id != 0; }
    bool Instanced() const { return m_bInstanced; }
    // Deletes it and its textures (the context current).
    void Release();
    // The program's source, with or without instanced draws, for the
    // lights on (one bit each; -1: any, by a uniform), reading the
    // attributes in arrays from them.
    static std::string Source(bool bInstanced, int lights, uint32_t arrays = kAllArrays);
    // Off: programs built from now on draw each instance on its own, as
    // where the driver lacks instanced draws.
    static bool s_bInstancing;

    // Copies the palettes and instances into the textures. Returns the
    // settings sent; false in bOk where they do not fit.
    uint32_t Upload(GlStateCache& cache, const Matrix4* bones, uint32_t boneCount,
                    const GfxDevice::SkinInstance* instances, uint32_t instanceCount, uint64_t& bytes,
                    bool& bOk);
    uint32_t Instances() const { return m_nInstances; }

    // Draws from now on with it (until End), lit (or not) by the lights on
    // (one bit each), the attributes in arrays as said (kColourArray ...).
    // Returns the settings sent.
    uint32_t Begin(bool bLit, uint32_t lightsOn, uint32_t arrays = kAllArrays);
    // Where the bone numbers are read (floats, stride bytes apart, from
    // the buffer bound when set): whether that differs from the last.
    bool BonePointerDiffers(GLuint buffer, GLsizei stride, const void* at) const;
    void SetBonePointer(GLuint buffer, GLsizei stride, const void* at);
    // The instance the next draw starts with.
    uint32_t SetFirstInstance(uint32_t first);
    // Back to the fixed pipeline (nothing where it is not running).
    uint32_t End();
    // Another program, bound already, skins with the data and the bone
    // numbers: this one stops, the bone numbers' array goes on (until End).
    // Returns the settings sent.
    uint32_t LendBones();
    // The data textures' sizes: width, height, 1 / width, 1 / height.
    void Sizes(float palettes[4], float instances[4]) const;

private:
    struct Data {
        GLuint texture = 0;
        int height = 0;
        std::vector<float> texels;
    };
    bool Fill(GlStateCache& cache, Data& data, int unit, uint32_t texels, uint64_t& bytes, uint32_t& sent);

    // A program with its uniforms' places and what they hold.
    struct Program {
        GLuint id = 0;
        GLint firstAt = -1;
        GLint litAt = -1;
        GLint lightsAt = -1;
        GLint paletteSizeAt = -1;
        GLint instanceSizeAt = -1;
        bool bKnown = false; // the values below are sent
        bool bLit = false;
        uint32_t lightsOn = 0;
        float first = 0.0f;
        int sizesSent[2] = {0, 0};
    };
    bool Make(Program& program, int lights, uint32_t arrays, bool bQuiet);
    // The program for the lights on and the arrays: made on first use, the
    // one for any lights where it does not build.
    Program& ForLights(uint32_t lights, uint32_t arrays);
    // The program for any lights with the arrays (made on first use).
    Program& Generic(uint32_t arrays);

    bool m_bInstanced = false;
    int m_width = 1024;
    int m_maxHeight = 1024;
    Program m_generic[kAllArrays + 1];
    bool m_genericFailed[kAllArrays + 1] = {};
    Program m_forLights[256 * (kAllArrays + 1)];
    bool m_lightsFailed[256 * (kAllArrays + 1)] = {};
    Program* m_running = nullptr;
    Data m_palettes;
    Data m_instances;
    uint32_t m_nInstances = 0;
    GLuint m_boneBuffer = 0;
    GLsizei m_boneStride = 0;
    const void* m_boneAt = nullptr;
    bool m_bBonePointer = false;
    bool m_bBoneArray = false; // the bone numbers' array is on
};

} // namespace plat
