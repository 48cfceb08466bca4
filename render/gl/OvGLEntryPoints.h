#pragma once
// OvGLEntryPoints: the one table through which the OpenGL back-end reaches the
// driver. Every OpenGL call of render/gl goes through OvGL(); the table is filled
// by OvGLLoadEntryPoints once the context exists (the window layer after it makes
// the context, the test harness after it makes its own). Tests may replace single
// entries with recording wrappers and put the saved table back afterwards.
//
// Ownership: one static table; entries are plain driver addresses, never owned.
// Thread: the main thread, which owns the context.
// Errors: OvGLLoadEntryPoints answers false and names the entry points the driver
// does not offer; OvGLCheckRequirements names missing extensions and limits. A
// call through an entry that was not loaded is a programmer error.
#include <GL/gl.h>
#include <GL/glext.h>

#include <string>

struct OvGLEntryPoints
{
    // Core entry points (OpenGL 1.1 to 1.3).
    decltype(&::glGetError) GetError = nullptr;
    decltype(&::glGetString) GetString = nullptr;
    decltype(&::glGetIntegerv) GetIntegerv = nullptr;
    decltype(&::glEnable) Enable = nullptr;
    decltype(&::glDisable) Disable = nullptr;
    decltype(&::glIsEnabled) IsEnabled = nullptr;
    decltype(&::glGetFloatv) GetFloatv = nullptr;
    decltype(&::glPolygonOffset) PolygonOffset = nullptr;
    decltype(&::glDisableClientState) DisableClientState = nullptr;
    decltype(&::glViewport) Viewport = nullptr;
    decltype(&::glBindTexture) BindTexture = nullptr;
    decltype(&::glGenTextures) GenTextures = nullptr;
    decltype(&::glDeleteTextures) DeleteTextures = nullptr;
    decltype(&::glTexParameteri) TexParameteri = nullptr;
    decltype(&::glTexImage2D) TexImage2D = nullptr;
    decltype(&::glGetTexImage) GetTexImage = nullptr;
    decltype(&::glGetTexLevelParameteriv) GetTexLevelParameteriv = nullptr;
    decltype(&::glGetTexParameteriv) GetTexParameteriv = nullptr;
    decltype(&::glPixelStorei) PixelStorei = nullptr;
    decltype(&::glClear) Clear = nullptr;
    decltype(&::glClearColor) ClearColor = nullptr;
    decltype(&::glClearStencil) ClearStencil = nullptr;
    decltype(&::glDrawBuffer) DrawBuffer = nullptr;
    decltype(&::glReadBuffer) ReadBuffer = nullptr;
    decltype(&::glReadPixels) ReadPixels = nullptr;
    decltype(&::glFinish) Finish = nullptr;
    decltype(&::glBegin) Begin = nullptr;
    decltype(&::glEnd) End = nullptr;
    decltype(&::glVertex4f) Vertex4f = nullptr;
    decltype(&::glColor4f) Color4f = nullptr;
    decltype(&::glTexCoord2f) TexCoord2f = nullptr;
    PFNGLACTIVETEXTUREPROC ActiveTexture = nullptr;
    PFNGLACTIVETEXTUREARBPROC ActiveTextureARB = nullptr;
    PFNGLCOMPRESSEDTEXIMAGE2DARBPROC CompressedTexImage2DARB = nullptr;

    // ARB vertex and fragment programs with the batched parameter calls.
    PFNGLGENPROGRAMSARBPROC GenProgramsARB = nullptr;
    PFNGLDELETEPROGRAMSARBPROC DeleteProgramsARB = nullptr;
    PFNGLBINDPROGRAMARBPROC BindProgramARB = nullptr;
    PFNGLPROGRAMSTRINGARBPROC ProgramStringARB = nullptr;
    PFNGLGETPROGRAMIVARBPROC GetProgramivARB = nullptr;
    PFNGLGETPROGRAMENVPARAMETERFVARBPROC GetProgramEnvParameterfvARB = nullptr;
    PFNGLGETPROGRAMLOCALPARAMETERFVARBPROC GetProgramLocalParameterfvARB = nullptr;
    PFNGLPROGRAMENVPARAMETERS4FVEXTPROC ProgramEnvParameters4fvEXT = nullptr;
    PFNGLPROGRAMLOCALPARAMETERS4FVEXTPROC ProgramLocalParameters4fvEXT = nullptr;

    // Material state: culling, depth, alpha test, blending, fill and write masks.
    decltype(&::glCullFace) CullFace = nullptr;
    decltype(&::glDepthMask) DepthMask = nullptr;
    decltype(&::glDepthFunc) DepthFunc = nullptr;
    decltype(&::glAlphaFunc) AlphaFunc = nullptr;
    decltype(&::glPolygonMode) PolygonMode = nullptr;
    decltype(&::glColorMask) ColorMask = nullptr;
    PFNGLBLENDFUNCSEPARATEPROC BlendFuncSeparate = nullptr;
    PFNGLBLENDEQUATIONSEPARATEPROC BlendEquationSeparate = nullptr;

    // Frame-buffer and render-buffer objects.
    PFNGLGENFRAMEBUFFERSEXTPROC GenFramebuffersEXT = nullptr;
    PFNGLDELETEFRAMEBUFFERSEXTPROC DeleteFramebuffersEXT = nullptr;
    PFNGLBINDFRAMEBUFFEREXTPROC BindFramebufferEXT = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DEXTPROC FramebufferTexture2DEXT = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC CheckFramebufferStatusEXT = nullptr;
    PFNGLGENRENDERBUFFERSEXTPROC GenRenderbuffersEXT = nullptr;
    PFNGLBINDRENDERBUFFEREXTPROC BindRenderbufferEXT = nullptr;
    PFNGLRENDERBUFFERSTORAGEEXTPROC RenderbufferStorageEXT = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC FramebufferRenderbufferEXT = nullptr;
    PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVEXTPROC GetFramebufferAttachmentParameterivEXT = nullptr;
    PFNGLBLITFRAMEBUFFEREXTPROC BlitFramebufferEXT = nullptr;

    // Geometry: client arrays, buffer objects and element draws; immediate-mode
    // helpers and fixed matrices for screen quads.
    decltype(&::glEnableClientState) EnableClientState = nullptr;
    decltype(&::glVertexPointer) VertexPointer = nullptr;
    decltype(&::glNormalPointer) NormalPointer = nullptr;
    decltype(&::glColorPointer) ColorPointer = nullptr;
    decltype(&::glTexCoordPointer) TexCoordPointer = nullptr;
    decltype(&::glDrawElements) DrawElements = nullptr;
    decltype(&::glDrawArrays) DrawArrays = nullptr;
    decltype(&::glVertex3f) Vertex3f = nullptr;
    decltype(&::glColor4ub) Color4ub = nullptr;
    decltype(&::glClearDepth) ClearDepth = nullptr;
    decltype(&::glScissor) Scissor = nullptr;
    decltype(&::glBlendFunc) BlendFunc = nullptr;
    decltype(&::glDepthRange) DepthRange = nullptr;
    decltype(&::glFlush) Flush = nullptr;
    decltype(&::glMatrixMode) MatrixMode = nullptr;
    decltype(&::glLoadIdentity) LoadIdentity = nullptr;
    decltype(&::glLoadMatrixf) LoadMatrixf = nullptr;
    decltype(&::glFrontFace) FrontFace = nullptr;
    PFNGLCLIENTACTIVETEXTUREARBPROC ClientActiveTexture = nullptr;
    PFNGLSECONDARYCOLORPOINTEREXTPROC SecondaryColorPointer = nullptr;
    PFNGLDRAWRANGEELEMENTSPROC DrawRangeElements = nullptr;
    PFNGLGENBUFFERSARBPROC GenBuffersARB = nullptr;
    PFNGLDELETEBUFFERSARBPROC DeleteBuffersARB = nullptr;
    PFNGLBINDBUFFERARBPROC BindBufferARB = nullptr;
    PFNGLBUFFERDATAARBPROC BufferDataARB = nullptr;
    PFNGLBUFFERSUBDATAARBPROC BufferSubDataARB = nullptr;
    PFNGLPROGRAMENVPARAMETER4FVARBPROC ProgramEnvParameter4fvARB = nullptr;
    PFNGLPROGRAMLOCALPARAMETER4FVARBPROC ProgramLocalParameter4fvARB = nullptr;
    PFNGLMAPBUFFERARBPROC MapBufferARB = nullptr;
    PFNGLUNMAPBUFFERARBPROC UnmapBufferARB = nullptr;
};

// The table the back-end calls through.
OvGLEntryPoints& OvGL();

// Finds an entry point by name; null when the driver has none.
using OvGLProcLoader = void* (*)(const char* pcName);

// Fills the table through the loader (null: the platform layer's, which asks the
// current SDL driver). True when every entry was found; otherwise the table keeps
// what was found and rMissing lists the names that were not, separated by blanks.
bool OvGLLoadEntryPoints(OvGLProcLoader pfnLoader, std::string* pMissing = nullptr);
// True once OvGLLoadEntryPoints filled every entry.
bool OvGLIsLoaded();

// What the window layer calls once its context exists: loads the table (null
// loader: the platform's) and checks the requirements; when something is missing
// it prints one line naming it ("OpenGL: ...") to the error stream. True when the
// back-end can run.
bool OvGLOpen(OvGLProcLoader pfnLoader);

// Checks what the back-end needs of the current context: the extensions
// GL_ARB_vertex_program, GL_ARB_fragment_program, GL_EXT_gpu_program_parameters,
// GL_EXT_framebuffer_object, GL_EXT_texture_compression_s3tc and
// GL_ARB_texture_float, at least 84 vertex and 33 fragment environment parameters
// and 172 vertex local parameters. True when all are there; otherwise rMissing
// says, in one line, everything that is missing. Needs a loaded table.
bool OvGLCheckRequirements(std::string* pMissing);
