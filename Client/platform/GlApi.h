#pragma once

#include <SDL_opengl.h>

#include <string>

// OpenGL entry points beyond 1.1, fetched from the driver when the first
// device is made (they are the same for every context of one driver).
namespace plat {

struct GlApi {
    // Framebuffer objects (GL 3.0 / ARB_framebuffer_object).
    PFNGLGENFRAMEBUFFERSPROC GenFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC BindFramebuffer = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC FramebufferRenderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus = nullptr;
    PFNGLGENRENDERBUFFERSPROC GenRenderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC DeleteRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC BindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC RenderbufferStorage = nullptr;
    PFNGLBLITFRAMEBUFFERPROC BlitFramebuffer = nullptr;
    // Buffer objects (GL 1.5).
    PFNGLGENBUFFERSPROC GenBuffers = nullptr;
    PFNGLDELETEBUFFERSPROC DeleteBuffers = nullptr;
    PFNGLBINDBUFFERPROC BindBuffer = nullptr;
    PFNGLBUFFERDATAPROC BufferData = nullptr;
    PFNGLBUFFERSUBDATAPROC BufferSubData = nullptr;
    // Mapping a range of a buffer (GL 3.0 / ARB_map_buffer_range); null
    // where the driver lacks it.
    PFNGLMAPBUFFERRANGEPROC MapBufferRange = nullptr;
    PFNGLUNMAPBUFFERPROC UnmapBuffer = nullptr;
    // Fences (GL 3.2 / ARB_sync); null where the driver lacks them.
    PFNGLFENCESYNCPROC FenceSync = nullptr;
    PFNGLCLIENTWAITSYNCPROC ClientWaitSync = nullptr;
    PFNGLDELETESYNCPROC DeleteSync = nullptr;
    // Texture units (GL 1.3).
    PFNGLACTIVETEXTUREPROC ActiveTexture = nullptr;
    void(APIENTRY* ClientActiveTexture)(GLenum) = nullptr;
    // Point parameters (GL 1.4).
    PFNGLPOINTPARAMETERFPROC PointParameterf = nullptr;
    PFNGLPOINTPARAMETERFVPROC PointParameterfv = nullptr;
    // Vertex programs (GL 2.0); all null where the driver lacks one of them.
    PFNGLCREATESHADERPROC CreateShader = nullptr;
    PFNGLSHADERSOURCEPROC ShaderSource = nullptr;
    PFNGLCOMPILESHADERPROC CompileShader = nullptr;
    PFNGLGETSHADERIVPROC GetShaderiv = nullptr;
    PFNGLGETSHADERINFOLOGPROC GetShaderInfoLog = nullptr;
    PFNGLDELETESHADERPROC DeleteShader = nullptr;
    PFNGLCREATEPROGRAMPROC CreateProgram = nullptr;
    PFNGLATTACHSHADERPROC AttachShader = nullptr;
    PFNGLBINDATTRIBLOCATIONPROC BindAttribLocation = nullptr;
    PFNGLLINKPROGRAMPROC LinkProgram = nullptr;
    PFNGLGETPROGRAMIVPROC GetProgramiv = nullptr;
    PFNGLGETPROGRAMINFOLOGPROC GetProgramInfoLog = nullptr;
    PFNGLDELETEPROGRAMPROC DeleteProgram = nullptr;
    PFNGLUSEPROGRAMPROC UseProgram = nullptr;
    PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation = nullptr;
    PFNGLUNIFORM4FPROC Uniform4f = nullptr;
    PFNGLUNIFORM3FPROC Uniform3f = nullptr;
    PFNGLVERTEXATTRIBPOINTERPROC VertexAttribPointer = nullptr;
    PFNGLENABLEVERTEXATTRIBARRAYPROC EnableVertexAttribArray = nullptr;
    PFNGLDISABLEVERTEXATTRIBARRAYPROC DisableVertexAttribArray = nullptr;
    PFNGLUNIFORM1FPROC Uniform1f = nullptr;
    PFNGLUNIFORM1FVPROC Uniform1fv = nullptr;
    PFNGLUNIFORM1IPROC Uniform1i = nullptr;
    // Uniform buffers (GL 3.1 / ARB_uniform_buffer_object); null where the
    // driver lacks them.
    PFNGLGETUNIFORMBLOCKINDEXPROC GetUniformBlockIndex = nullptr;
    PFNGLUNIFORMBLOCKBINDINGPROC UniformBlockBinding = nullptr;
    PFNGLBINDBUFFERRANGEPROC BindBufferRange = nullptr;
    // Instanced draws (GL_ARB_draw_instanced); null where the driver lacks them.
    void(APIENTRY* DrawElementsInstanced)(GLenum, GLsizei, GLenum, const void*, GLsizei) = nullptr;

    bool HasVertexPrograms() const { return CreateShader != nullptr; }
    bool HasFences() const { return FenceSync != nullptr; }
};

// Fetches the entry points (once); false when one is missing.
bool LoadGlApi();
const GlApi& Gl();

// A compiled shader of the stage; 0 when it does not compile (logged as
// "the <what> program does not compile" unless quiet).
GLuint CompileShader(GLenum stage, const std::string& source, const char* what, bool bQuiet = false);

// A program of a vertex stage alone, its one attribute bound at `attribute`;
// 0 when it does not compile or link (logged as "the <what> program ..."
// unless quiet).
GLuint LinkVertexProgram(const std::string& source, GLuint attribute, const char* attributeName,
                         const char* what, bool bQuiet = false);

} // namespace plat
