/*
 * Resolves the OpenGL functions by name into one static table and decides whether the current
 * context can run the back-end. OvGLOpen joins the two steps: OvGLLoadEntryPoints fills the table
 * through a loader, then OvGLCheckRequirements queries extensions and program limits by calling
 * through that table, so the load has to come first and a context has to be current. Both steps go
 * on after a miss and gather the names, so one printed line can tell everything that step found
 * lacking. The loaded flag speaks for the entry points alone, not for the requirements.
 */
#include "render/gl/OvGLEntryPoints.h"

#include <cstdio>
#include <cstring>

#include "platform/CocoaGame.h"

namespace
{
OvGLEntryPoints g_GL;
// Rewritten by each load, so a failed reload turns it back to false even though the table then
// still holds the entries that were found.
bool g_bLoaded = false;

// The platform layer's loader: the current SDL driver's entry points.
void* PlatformLoader(const char* pcName)
{
    return CocoaGame_GetGLProcAddress(pcName);
}

// T is deduced from the table field, which gives the loader's untyped address the exact function
// type of that entry. Nothing checks that the name belongs to the field, so the pair passed in has
// to agree.
template <class T>
void Load(OvGLProcLoader pfnLoader, T& rEntry, const char* pcName, std::string& rMissing)
{
    // Stored before the test, so a miss overwrites an address left by an earlier load with null.
    rEntry = reinterpret_cast<T>(pfnLoader(pcName));
    if (!rEntry)
    {
        if (!rMissing.empty())
            rMissing += ' ';
        rMissing += pcName;
    }
}

// Looks for a whole word in a blank-separated list, since a plain substring search would accept a
// longer name. Searching "GL_AB GL_A" for "GL_A", the hit at 0 is followed by 'B' and refused; the
// search resumes at 4, finds the hit at 6 with a blank before it and the terminator after it, and
// answers true. A null list answers false.
bool HasExtension(const char* pcList, const char* pcName)
{
    const size_t uiLength = std::strlen(pcName);
    for (const char* p = pcList; p && (p = std::strstr(p, pcName)) != nullptr; p += uiLength)
    {
        // The comparison with the list's start comes first, so p[-1] is not read in front of the
        // string.
        const bool bStart = p == pcList || p[-1] == ' ';
        const bool bEnd = p[uiLength] == ' ' || p[uiLength] == '\0';
        if (bStart && bEnd)
            return true;
    }
    return false;
}
}  // namespace

OvGLEntryPoints& OvGL()
{
    return g_GL;
}

bool OvGLIsLoaded()
{
    return g_bLoaded;
}

// A reload replaces wrappers that were put into the table since the last one, so those have to be
// installed again afterwards.
bool OvGLLoadEntryPoints(OvGLProcLoader pfnLoader, std::string* pMissing)
{
    if (!pfnLoader)
        pfnLoader = &PlatformLoader;
    std::string missing;
    OvGLEntryPoints& gl = g_GL;
// Pairs a table field with its driver name. A field added to the struct without a line here stays
// null and is not reported as missing, while each line here makes its entry mandatory.
#define OV_GL_LOAD(field, name) Load(pfnLoader, gl.field, name, missing)
    OV_GL_LOAD(GetError, "glGetError");
    OV_GL_LOAD(GetString, "glGetString");
    OV_GL_LOAD(GetIntegerv, "glGetIntegerv");
    OV_GL_LOAD(Enable, "glEnable");
    OV_GL_LOAD(Disable, "glDisable");
    OV_GL_LOAD(IsEnabled, "glIsEnabled");
    OV_GL_LOAD(GetFloatv, "glGetFloatv");
    OV_GL_LOAD(PolygonOffset, "glPolygonOffset");
    OV_GL_LOAD(DisableClientState, "glDisableClientState");
    OV_GL_LOAD(Viewport, "glViewport");
    OV_GL_LOAD(BindTexture, "glBindTexture");
    OV_GL_LOAD(GenTextures, "glGenTextures");
    OV_GL_LOAD(DeleteTextures, "glDeleteTextures");
    OV_GL_LOAD(TexParameteri, "glTexParameteri");
    OV_GL_LOAD(TexImage2D, "glTexImage2D");
    OV_GL_LOAD(GetTexImage, "glGetTexImage");
    OV_GL_LOAD(GetTexLevelParameteriv, "glGetTexLevelParameteriv");
    OV_GL_LOAD(GetTexParameteriv, "glGetTexParameteriv");
    OV_GL_LOAD(PixelStorei, "glPixelStorei");
    OV_GL_LOAD(Clear, "glClear");
    OV_GL_LOAD(ClearColor, "glClearColor");
    OV_GL_LOAD(ClearStencil, "glClearStencil");
    OV_GL_LOAD(DrawBuffer, "glDrawBuffer");
    OV_GL_LOAD(ReadBuffer, "glReadBuffer");
    OV_GL_LOAD(ReadPixels, "glReadPixels");
    OV_GL_LOAD(Finish, "glFinish");
    OV_GL_LOAD(Begin, "glBegin");
    OV_GL_LOAD(End, "glEnd");
    OV_GL_LOAD(Vertex4f, "glVertex4f");
    OV_GL_LOAD(Color4f, "glColor4f");
    OV_GL_LOAD(TexCoord2f, "glTexCoord2f");
    OV_GL_LOAD(ActiveTexture, "glActiveTexture");
    OV_GL_LOAD(ActiveTextureARB, "glActiveTextureARB");
    OV_GL_LOAD(CompressedTexImage2DARB, "glCompressedTexImage2DARB");
    OV_GL_LOAD(GenProgramsARB, "glGenProgramsARB");
    OV_GL_LOAD(DeleteProgramsARB, "glDeleteProgramsARB");
    OV_GL_LOAD(BindProgramARB, "glBindProgramARB");
    OV_GL_LOAD(ProgramStringARB, "glProgramStringARB");
    OV_GL_LOAD(GetProgramivARB, "glGetProgramivARB");
    OV_GL_LOAD(GetProgramEnvParameterfvARB, "glGetProgramEnvParameterfvARB");
    OV_GL_LOAD(GetProgramLocalParameterfvARB, "glGetProgramLocalParameterfvARB");
    OV_GL_LOAD(ProgramEnvParameters4fvEXT, "glProgramEnvParameters4fvEXT");
    OV_GL_LOAD(ProgramLocalParameters4fvEXT, "glProgramLocalParameters4fvEXT");
    OV_GL_LOAD(CullFace, "glCullFace");
    OV_GL_LOAD(DepthMask, "glDepthMask");
    OV_GL_LOAD(DepthFunc, "glDepthFunc");
    OV_GL_LOAD(AlphaFunc, "glAlphaFunc");
    OV_GL_LOAD(PolygonMode, "glPolygonMode");
    OV_GL_LOAD(ColorMask, "glColorMask");
    OV_GL_LOAD(BlendFuncSeparate, "glBlendFuncSeparate");
    OV_GL_LOAD(BlendEquationSeparate, "glBlendEquationSeparate");
    OV_GL_LOAD(GenFramebuffersEXT, "glGenFramebuffersEXT");
    OV_GL_LOAD(DeleteFramebuffersEXT, "glDeleteFramebuffersEXT");
    OV_GL_LOAD(BindFramebufferEXT, "glBindFramebufferEXT");
    OV_GL_LOAD(FramebufferTexture2DEXT, "glFramebufferTexture2DEXT");
    OV_GL_LOAD(CheckFramebufferStatusEXT, "glCheckFramebufferStatusEXT");
    OV_GL_LOAD(GenRenderbuffersEXT, "glGenRenderbuffersEXT");
    OV_GL_LOAD(BindRenderbufferEXT, "glBindRenderbufferEXT");
    OV_GL_LOAD(RenderbufferStorageEXT, "glRenderbufferStorageEXT");
    OV_GL_LOAD(FramebufferRenderbufferEXT, "glFramebufferRenderbufferEXT");
    OV_GL_LOAD(GetFramebufferAttachmentParameterivEXT, "glGetFramebufferAttachmentParameterivEXT");
    OV_GL_LOAD(BlitFramebufferEXT, "glBlitFramebufferEXT");
    OV_GL_LOAD(EnableClientState, "glEnableClientState");
    OV_GL_LOAD(VertexPointer, "glVertexPointer");
    OV_GL_LOAD(NormalPointer, "glNormalPointer");
    OV_GL_LOAD(ColorPointer, "glColorPointer");
    OV_GL_LOAD(TexCoordPointer, "glTexCoordPointer");
    OV_GL_LOAD(DrawElements, "glDrawElements");
    OV_GL_LOAD(DrawArrays, "glDrawArrays");
    OV_GL_LOAD(Vertex3f, "glVertex3f");
    OV_GL_LOAD(Color4ub, "glColor4ub");
    OV_GL_LOAD(ClearDepth, "glClearDepth");
    OV_GL_LOAD(Scissor, "glScissor");
    OV_GL_LOAD(BlendFunc, "glBlendFunc");
    OV_GL_LOAD(DepthRange, "glDepthRange");
    OV_GL_LOAD(Flush, "glFlush");
    OV_GL_LOAD(MatrixMode, "glMatrixMode");
    OV_GL_LOAD(LoadIdentity, "glLoadIdentity");
    OV_GL_LOAD(LoadMatrixf, "glLoadMatrixf");
    OV_GL_LOAD(FrontFace, "glFrontFace");
    // This field and the next have ARB and EXT pointer types but load the core names; the
    // signatures are the same.
    OV_GL_LOAD(ClientActiveTexture, "glClientActiveTexture");
    OV_GL_LOAD(SecondaryColorPointer, "glSecondaryColorPointer");
    OV_GL_LOAD(DrawRangeElements, "glDrawRangeElements");
    OV_GL_LOAD(GenBuffersARB, "glGenBuffersARB");
    OV_GL_LOAD(DeleteBuffersARB, "glDeleteBuffersARB");
    OV_GL_LOAD(BindBufferARB, "glBindBufferARB");
    OV_GL_LOAD(BufferDataARB, "glBufferDataARB");
    OV_GL_LOAD(BufferSubDataARB, "glBufferSubDataARB");
    OV_GL_LOAD(ProgramEnvParameter4fvARB, "glProgramEnvParameter4fvARB");
    OV_GL_LOAD(ProgramLocalParameter4fvARB, "glProgramLocalParameter4fvARB");
    OV_GL_LOAD(MapBufferARB, "glMapBufferARB");
    OV_GL_LOAD(UnmapBufferARB, "glUnmapBufferARB");
#undef OV_GL_LOAD
    g_bLoaded = missing.empty();
    // Written on success too, so the caller's string ends up empty rather than keeping older text.
    if (pMissing)
        *pMissing = missing;
    return g_bLoaded;
}

bool OvGLCheckRequirements(std::string* pMissing)
{
    std::string missing;
    // Joins with a comma because the limit texts contain blanks themselves.
    auto Add = [&missing](const std::string& text) {
        if (!missing.empty())
            missing += ", ";
        missing += text;
    };
    OvGLEntryPoints& gl = OvGL();
    // Before a load these entries are null, so the answer is a message of its own instead of a
    // call through them.
    if (!gl.GetString || !gl.GetProgramivARB)
    {
        if (pMissing)
            *pMissing = "the OpenGL entry points are not loaded";
        return false;
    }
    // If the driver returns null here, HasExtension refuses each name and all six are reported.
    const char* pcExtensions = reinterpret_cast<const char*>(gl.GetString(GL_EXTENSIONS));
    for (const char* pcName : {"GL_ARB_vertex_program", "GL_ARB_fragment_program", "GL_EXT_gpu_program_parameters",
                               "GL_EXT_framebuffer_object", "GL_EXT_texture_compression_s3tc",
                               "GL_ARB_texture_float"})
    {
        if (!HasExtension(pcExtensions, pcName))
            Add(pcName);
    }
    struct Limit
    {
        GLenum eTarget;
        GLenum eName;
        GLint iNeeded;
        const char* pcWhat;
    };
    // A context offering 64 vertex environment parameters adds "84 vertex environment parameters
    // (the context offers 64)".
    for (const Limit& limit :
         {Limit{GL_VERTEX_PROGRAM_ARB, GL_MAX_PROGRAM_ENV_PARAMETERS_ARB, 84, "vertex environment parameters"},
          Limit{GL_FRAGMENT_PROGRAM_ARB, GL_MAX_PROGRAM_ENV_PARAMETERS_ARB, 33, "fragment environment parameters"},
          Limit{GL_VERTEX_PROGRAM_ARB, GL_MAX_PROGRAM_LOCAL_PARAMETERS_ARB, 172, "vertex local parameters"}})
    {
        // Starts at zero because a query that OpenGL rejects leaves the output unwritten; the
        // limit then counts as not met.
        GLint iValue = 0;
        gl.GetProgramivARB(limit.eTarget, limit.eName, &iValue);
        // Takes away the error such a rejected query raises, so that a later error check does not
        // blame another call.
        gl.GetError();
        if (iValue < limit.iNeeded)
            Add(std::to_string(limit.iNeeded) + " " + limit.pcWhat + " (the context offers " +
                std::to_string(iValue) + ")");
    }
    if (pMissing)
        *pMissing = missing;
    return missing.empty();
}

// The requirements are not examined after a failed load, because their queries go through the
// table.
bool OvGLOpen(OvGLProcLoader pfnLoader)
{
    std::string missing;
    if (!OvGLLoadEntryPoints(pfnLoader, &missing))
    {
        std::fprintf(stderr, "OpenGL: the driver lacks the entry points %s\n", missing.c_str());
        return false;
    }
    if (!OvGLCheckRequirements(&missing))
    {
        std::fprintf(stderr, "OpenGL: the context lacks %s\n", missing.c_str());
        return false;
    }
    return true;
}
