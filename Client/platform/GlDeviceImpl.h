#pragma once

#include "platform/GlApi.h"
#include "platform/GlDevice.h"
#include "platform/GlPointProgram.h"
#include "platform/GlRenderTarget.h"
#include "platform/GlSkinProgram.h"
#include "platform/GlStateCache.h"
#include "platform/GlTexture.h"
#include "platform/GlWorldProgram.h"
#include "platform/Log.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The OpenGL device's own state, shared by its source files.
namespace plat {

// One framebuffer object with its render buffers.
struct Target {
    GLuint fbo = 0;
    GLuint colour = 0;
    GLuint depthStencil = 0;
};

struct GlDevice::Impl {
    SDL_GLContext context = nullptr;
    std::shared_ptr<GlShared> shared = std::make_shared<GlShared>();
    Target back;   // what the game draws into
    Target screen; // what the window shows
    bool bInScene = false;
    bool bScreenValid = false;        // the screen copy holds what the window shows
    GLuint black = 0;                 // 1 x 1 opaque black: what a stage without a texture reads
    int textureUnits = 0;             // units the draws use (at most kStageCount)
    GlRenderTarget* target = nullptr; // the target of a running target scene
    GlStateCache cache;               // what the draws last sent
    // The render states are in the pipeline as they were at the last apply
    // while none changed (renderSerial), no render-state setting was sent or
    // forgotten elsewhere (the cache's epoch) and the target is the same.
    uint64_t renderSerial = 1;
    struct AppliedRenderStates {
        uint64_t serial = 0; // 0: none applied
        uint64_t epoch = 0;
        const GlRenderTarget* target = nullptr;
    } appliedRenderStates;
    // The stage settings (all but the textures) are in the pipeline as they
    // were at the last apply while no stage state, texture transform or
    // texture factor changed (stageSerial), none of their settings was sent
    // or forgotten elsewhere (the cache's stage epoch) and the same units
    // texture, from the same vertex format.
    uint64_t stageSerial = 1;
    struct AppliedStages {
        uint64_t serial = 0; // 0: none applied
        uint64_t epoch = 0;
        uint32_t unitsOn = 0;
        uint32_t fvf = 0;
    } appliedStages;
    // Grows with every change of a light, its switch, the material or the
    // view: while it stands still the lighting sends nothing new.
    uint64_t lightingSerial = 1;
    uint32_t unitsOn = 0;                 // the units the last draw textures with, one bit each
    GlSampling blackSampling;             // of the black texture
    GlPointProgram points;                // point lists with a size in each vertex
    GlPointProgram::Sizing pointSizing;   // as the last point draw's states say
    float pointStateSize = 1.0f;          // the size state in pixels (scaled, held), likewise
    GlSkinProgram skin;                   // skinned instances
    GlWorldProgram world;                 // common world draws (unless VERHOLT_GL_PROGRAMS=0)
    GlWorldProgram::Values worldValues{}; // the last world draw's
    // The world program's matrices as of transformSerial and the target.
    Matrix4 worldModelView;
    Matrix4 worldProjection;
    uint64_t worldSerial = 0;
    const GlRenderTarget* worldTarget = nullptr;
    // Development switch VERHOLT_GL_SETUPS=<file>: every distinct setup of
    // the draws (vertex format, lighting, fog, tests, stages, the program
    // or not) with its count, written to the file when the device goes.
    std::string setupsPath;
    std::map<std::string, uint64_t> setups;
    // The skinned draw under way: where its bone numbers are, its instances.
    struct SkinDraw {
        bool bOn = false;
        uint32_t boneOffset = 0;
        uint32_t first = 0;
        uint32_t count = 0;
    } skinDraw;
    // The lights (with the view they went through) and the material last
    // sent to the lighting, by value; each part known or not on its own (the
    // diffuse apart: the colour material overwrites it).
    struct LightingKey {
        bool bLightsKnown = false;
        bool bMaterialKnown = false;
        bool bDiffuseKnown = false;
        GfxLight lights[GfxDevice::kLightCount];
        bool on[GfxDevice::kLightCount];
        GfxMaterial material;
        Matrix4 view;
        // Of the last lighting sent or found the same: the lighting serial
        // then (0 none) and whether the vertex colours stood in for the
        // diffuse.
        uint64_t serial = 0;
        bool bColourMaterial = false;
    } lighting;
    // The projection and model-view matrices last loaded by a draw of
    // transformed vertices; unknown after anything else loads them. They
    // hold while the world, view and projection stay (transformSerial as
    // at that draw) and so does the target.
    struct TransformKey {
        bool bProjectionKnown = false;
        bool bModelViewKnown = false;
        Matrix4 projection;
        Matrix4 modelView;
        uint64_t serial = 0;
        const GlRenderTarget* target = nullptr;
    } xform;
    uint64_t transformSerial = 1; // grows with every world, view or projection set
    // The texture matrix of each unit last loaded when it is not the
    // identity (the state cache's texture-matrix slot holds 0 then).
    Matrix4 textureMatrix[GlStateCache::kUnits];
    // Sprites of one texture (its pixels as they were when the run opened)
    // and one clip drawn one after another: only their quads are kept (no GL
    // state is left changed between calls); the run goes out as one draw
    // when another texture or clip comes and before anything else that
    // draws, reads or changes the buffers, and is dropped with the device.
    struct SpriteVertex {
        float x, y, u, v;
        uint8_t rgba[4];
    };
    struct SpriteRun {
        const GlTexture* texture = nullptr;
        unsigned name = 0; // 0: none open
        uint64_t revision = 0;
        bool bClip = false;
        GfxRect clip;
        std::vector<SpriteVertex> vertices;
    } sprites;
    // Vertices drawn from memory are copied into this stream first, one
    // draw after another until its store is full, then into the next store:
    // no draw reads the caller's memory through a client array (Mesa's no-op
    // driver under its threaded context takes such an array for a buffer
    // object and writes into the bytes beside it).
    struct MemoryStream {
        GlStores stores;
        size_t used = 0;
    } memoryStream;

    // Copies bytes of memory into the memory stream and binds it as the
    // array buffer; offset: where they start in it. False: no buffer.
    bool StreamMemory(const void* memory, size_t bytes, uintptr_t& offset);

    // What clears and draws go into.
    GLuint DrawFramebuffer() const { return target ? target->Framebuffer() : back.fbo; }

    void Release(Target& t) {
        if (t.fbo)
            Gl().DeleteFramebuffers(1, &t.fbo);
        if (t.colour)
            Gl().DeleteRenderbuffers(1, &t.colour);
        if (t.depthStencil)
            Gl().DeleteRenderbuffers(1, &t.depthStencil);
        t = {};
    }

    bool Make(Target& t, int w, int h, bool bDepth) {
        Gl().GenFramebuffers(1, &t.fbo);
        Gl().BindFramebuffer(GL_FRAMEBUFFER, t.fbo);
        Gl().GenRenderbuffers(1, &t.colour);
        Gl().BindRenderbuffer(GL_RENDERBUFFER, t.colour);
        Gl().RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        Gl().FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.colour);
        if (bDepth) {
            Gl().GenRenderbuffers(1, &t.depthStencil);
            Gl().BindRenderbuffer(GL_RENDERBUFFER, t.depthStencil);
            Gl().RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
            Gl().FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                         t.depthStencil);
            Gl().FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                         t.depthStencil);
        }
        GLenum status = Gl().CheckFramebufferStatus(GL_FRAMEBUFFER);
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            LogLine("gl: framebuffer %dx%d incomplete (0x%x)", w, h, status);
            return false;
        }
        return true;
    }

    bool MakeBuffers(int w, int h) {
        Release(back);
        Release(screen);
        bool ok = Make(back, w, h, true) && Make(screen, w, h, false);
        bScreenValid = false;
        Gl().BindFramebuffer(GL_FRAMEBUFFER, back.fbo);
        glViewport(0, 0, w, h);
        return ok;
    }
};

} // namespace plat
