/*
 * Looks up OpenGL functions through SDL at run time, keeps them in one shared table and builds
 * vertex programs with them. LoadGlApi fills the table, and Gl, CompileShader and
 * LinkVertexProgram use it, so loading must succeed first, with a GL context current. One base
 * group decides whether loading succeeds; buffer mapping, sync, shaders, uniform blocks and
 * instancing are optional, and a null pointer shows that such a group cannot be used.
 */
#include "platform/GlApi.h"
#include "platform/Log.h"

#include <SDL.h>

namespace plat {
namespace {

// Static storage starts zeroed, so each pointer is null until its lookup succeeds.
GlApi g_api;
bool g_bLoaded = false;

template <typename F> bool Load(F& f, const char* name) {
    f = reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
    return f != nullptr;
}

} // namespace

bool LoadGlApi() {
    if (g_bLoaded)
        return true;
    GlApi& a = g_api;
    // The chain stops at the first missing function and leaves g_bLoaded false, so a later call
    // tries again. After a success the lookups are not repeated.
    g_bLoaded =
        Load(a.GenFramebuffers, "glGenFramebuffers") && Load(a.DeleteFramebuffers, "glDeleteFramebuffers") &&
        Load(a.BindFramebuffer, "glBindFramebuffer") &&
        Load(a.FramebufferRenderbuffer, "glFramebufferRenderbuffer") &&
        Load(a.CheckFramebufferStatus, "glCheckFramebufferStatus") &&
        Load(a.GenRenderbuffers, "glGenRenderbuffers") &&
        Load(a.DeleteRenderbuffers, "glDeleteRenderbuffers") &&
        Load(a.BindRenderbuffer, "glBindRenderbuffer") &&
        Load(a.RenderbufferStorage, "glRenderbufferStorage") &&
        Load(a.BlitFramebuffer, "glBlitFramebuffer") && Load(a.GenBuffers, "glGenBuffers") &&
        Load(a.DeleteBuffers, "glDeleteBuffers") && Load(a.BindBuffer, "glBindBuffer") &&
        Load(a.BufferData, "glBufferData") && Load(a.BufferSubData, "glBufferSubData") &&
        Load(a.ActiveTexture, "glActiveTexture") && Load(a.ClientActiveTexture, "glClientActiveTexture") &&
        Load(a.PointParameterf, "glPointParameterf") && Load(a.PointParameterfv, "glPointParameterfv");
    // The extension is asked for first because a non-null address alone does not prove that the
    // driver supports a function. If only one of the pair is found, both are cleared, so testing
    // either pointer is enough.
    if (g_bLoaded && SDL_GL_ExtensionSupported("GL_ARB_map_buffer_range") == SDL_TRUE &&
        !(Load(a.MapBufferRange, "glMapBufferRange") && Load(a.UnmapBuffer, "glUnmapBuffer"))) {
        a.MapBufferRange = nullptr;
        a.UnmapBuffer = nullptr;
    }
    if (g_bLoaded && SDL_GL_ExtensionSupported("GL_ARB_sync") == SDL_TRUE &&
        !(Load(a.FenceSync, "glFenceSync") && Load(a.ClientWaitSync, "glClientWaitSync") &&
          Load(a.DeleteSync, "glDeleteSync"))) {
        a.FenceSync = nullptr;
        a.ClientWaitSync = nullptr;
        a.DeleteSync = nullptr;
    }
    // Missing shader functions do not make loading fail. Only CreateShader is cleared, so that is
    // the pointer to test before using any of this group; others may still be set.
    if (g_bLoaded &&
        !(Load(a.CreateShader, "glCreateShader") && Load(a.ShaderSource, "glShaderSource") &&
          Load(a.CompileShader, "glCompileShader") && Load(a.GetShaderiv, "glGetShaderiv") &&
          Load(a.GetShaderInfoLog, "glGetShaderInfoLog") && Load(a.DeleteShader, "glDeleteShader") &&
          Load(a.CreateProgram, "glCreateProgram") && Load(a.AttachShader, "glAttachShader") &&
          Load(a.BindAttribLocation, "glBindAttribLocation") && Load(a.LinkProgram, "glLinkProgram") &&
          Load(a.GetProgramiv, "glGetProgramiv") && Load(a.GetProgramInfoLog, "glGetProgramInfoLog") &&
          Load(a.DeleteProgram, "glDeleteProgram") && Load(a.UseProgram, "glUseProgram") &&
          Load(a.GetUniformLocation, "glGetUniformLocation") && Load(a.Uniform4f, "glUniform4f") &&
          Load(a.Uniform3f, "glUniform3f") && Load(a.VertexAttribPointer, "glVertexAttribPointer") &&
          Load(a.EnableVertexAttribArray, "glEnableVertexAttribArray") &&
          Load(a.DisableVertexAttribArray, "glDisableVertexAttribArray") &&
          Load(a.Uniform1f, "glUniform1f") && Load(a.Uniform1fv, "glUniform1fv") &&
          Load(a.Uniform1i, "glUniform1i")))
        a.CreateShader = nullptr;
    if (g_bLoaded && SDL_GL_ExtensionSupported("GL_ARB_uniform_buffer_object") == SDL_TRUE &&
        !(Load(a.GetUniformBlockIndex, "glGetUniformBlockIndex") &&
          Load(a.UniformBlockBinding, "glUniformBlockBinding") &&
          Load(a.BindBufferRange, "glBindBufferRange"))) {
        a.GetUniformBlockIndex = nullptr;
        a.UniformBlockBinding = nullptr;
        a.BindBufferRange = nullptr;
    }
    // The extension's own entry point carries the ARB suffix, so the name looked up differs from
    // the field's.
    if (g_bLoaded && SDL_GL_ExtensionSupported("GL_ARB_draw_instanced") == SDL_TRUE &&
        !Load(a.DrawElementsInstanced, "glDrawElementsInstancedARB"))
        a.DrawElementsInstanced = nullptr;
    return g_bLoaded;
}

const GlApi& Gl() {
    return g_api;
}

// Returns a shader that the caller must delete, or 0, which GL does not use as a shader name.
// CreateShader must be non-null. With bQuiet a failure is not logged, which suits a caller that
// has something else to fall back on.
GLuint CompileShader(GLenum stage, const std::string& source, const char* what, bool bQuiet) {
    const GlApi& a = Gl();
    const GLchar* text = source.c_str();
    const GLuint shader = a.CreateShader(stage);
    // The null length array tells GL that the text ends at its terminating zero. GL copies the
    // text during the call, so source need not outlive it.
    a.ShaderSource(shader, 1, &text, nullptr);
    a.CompileShader(shader);
    GLint ok = GL_FALSE;
    a.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[512] = {};
        a.GetShaderInfoLog(shader, sizeof(log), nullptr, log);
        if (!bQuiet)
            LogLine("gl: the %s program does not compile: %s", what, log);
        a.DeleteShader(shader);
        return 0;
    }
    return shader;
}

// Attaches a vertex stage only, which leaves fragments to the fixed-function pipeline in a
// compatibility context. The caller owns the returned program; 0 means that compiling or linking
// failed.
GLuint LinkVertexProgram(const std::string& source, GLuint attribute, const char* attributeName,
                         const char* what, bool bQuiet) {
    const GlApi& a = Gl();
    const GLuint shader = CompileShader(GL_VERTEX_SHADER, source, what, bQuiet);
    if (shader == 0)
        return 0;
    GLint ok = GL_FALSE;
    char log[512] = {};
    const GLuint program = a.CreateProgram();
    a.AttachShader(program, shader);
    // Attribute locations take effect at link time, so this has to come before LinkProgram;
    // afterwards it would change nothing until another link.
    a.BindAttribLocation(program, attribute, attributeName);
    a.LinkProgram(program);
    // From here the shader lives only as long as the program, so deleting the program on the
    // failure path below frees both.
    a.DeleteShader(shader); // kept while attached
    a.GetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        a.GetProgramInfoLog(program, sizeof(log), nullptr, log);
        if (!bQuiet)
            LogLine("gl: the %s program does not link: %s", what, log);
        a.DeleteProgram(program);
        return 0;
    }
    return program;
}

} // namespace plat
