/*
 * Gives the OpenGL tests one shared hidden-window context, reads textures back from it and logs
 * the GL calls made while a recorder lives. The first Acquire builds the context and keeps the
 * outcome for later calls; on success it also makes that context current, which the texture
 * readers depend on. A recorder swaps wrappers into the table returned by OvGL(); each wrapper
 * logs its arguments and forwards to a copy of the earlier table, which the destructor puts back.
 * The context state, forwarding table and call log are shared by the whole process.
 */
#include "OvGLTestContext.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "render/gl/OvDeviceState.h"
#include "render/gl/OvGLContext.h"

namespace
{
// Outcome of the single attempt to build a context. m_Message is filled only on the failing paths
// of MakeContext, so it stays empty when m_bUsable is true.
struct ContextState
{
    bool m_bTried = false;
    bool m_bUsable = false;
    std::string m_Message;
    SDL_Window* m_pWindow = nullptr;
    SDL_GLContext m_Context = nullptr;
};

// A function-local static is built on first use, so a caller running during static initialisation
// still gets a constructed object.
ContextState& State()
{
    static ContextState s_State;
    return s_State;
}

void* SdlLoader(const char* pcName)
{
    return SDL_GL_GetProcAddress(pcName);
}

// Each failing step stores its reason and returns with m_bUsable still false. A window or context
// that was already created stays in the state.
void MakeContext(ContextState& s)
{
    const char* pcDisplay = std::getenv("DISPLAY");
    // Unset and empty DISPLAY count the same. Checking before SDL starts lets the message name the
    // command that supplies a display.
    if (!pcDisplay || !pcDisplay[0])
    {
        s.m_Message = "no OpenGL context: no X display (run the tests under xvfb-run -a -s \"-screen 0 1280x1024x24\")";
        return;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        s.m_Message = std::string("no OpenGL context: SDL video did not start: ") + SDL_GetError();
        return;
    }
    // The attributes must be set before SDL_CreateWindow, because they select the window's pixel
    // format. The reset first drops values that other code in the process may have set.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    s.m_pWindow = SDL_CreateWindow("render_gl_tests", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!s.m_pWindow)
    {
        s.m_Message = std::string("no OpenGL context: no window with a GL visual (a 24-bit screen is needed): ") +
                      SDL_GetError();
        return;
    }
    s.m_Context = SDL_GL_CreateContext(s.m_pWindow);
    if (!s.m_Context)
    {
        s.m_Message = std::string("no OpenGL compatibility context: ") + SDL_GetError();
        return;
    }
    // Entry points are looked up and requirements checked against the current context, so this
    // comes before both.
    SDL_GL_MakeCurrent(s.m_pWindow, s.m_Context);
    std::string missing;
    if (!OvGLLoadEntryPoints(&SdlLoader, &missing))
    {
        s.m_Message = "the OpenGL driver lacks entry points: " + missing;
        return;
    }
    if (!OvGLCheckRequirements(&missing))
    {
        s.m_Message = "the OpenGL context lacks what the back-end needs: " + missing;
        return;
    }
    s.m_bUsable = true;
    OvGLContextReplaced();
}
}  // namespace

// Returns whether the context can be used; when it returns false, rMessage holds the reason. On
// success the context is bound again on every call, since another test may have left its own
// context current.
bool OvGLTestContext::Acquire(std::string& rMessage)
{
    ContextState& s = State();
    if (!s.m_bTried)
    {
        // Set before the attempt so that a failure counts too: later calls return the stored
        // message without retrying or printing to stderr again.
        s.m_bTried = true;
        MakeContext(s);
        if (!s.m_bUsable)
            std::fprintf(stderr, "render/gl tests: %s\n", s.m_Message.c_str());
    }
    if (s.m_bUsable)
        MakeCurrent();
    rMessage = s.m_Message;
    return s.m_bUsable;
}

void OvGLTestContext::MakeCurrent()
{
    ContextState& s = State();
    if (!s.m_pWindow || !s.m_Context)
        return;
    // Back from a window layer's context (a picture test's): what was made there
    // is not this context's.
    const bool bSwitched = SDL_GL_GetCurrentContext() != s.m_Context;
    // The comparison above has to come first; after this call the current context would always
    // look like ours. Without a switch no replacement is reported, so repeated Acquire calls do
    // not trigger one.
    SDL_GL_MakeCurrent(s.m_pWindow, s.m_Context);
    if (bSwitched)
        OvGLContextReplaced();
}

// Returns one mip level as tightly packed bytes. eBinding is the target to bind and eTarget the
// image to read; they differ for a cube map, where GL_TEXTURE_CUBE_MAP is bound but a face such as
// GL_TEXTURE_CUBE_MAP_POSITIVE_X is read. Texture unit 0 is left active with nothing bound to
// eBinding.
std::vector<uint8_t> OvGLTestContext::ReadTexture(uint32_t uiName, int32_t iLevel, uint32_t eFormat, uint32_t eType,
                                                  uint32_t eTarget, uint32_t eBinding)
{
    OvGLEntryPoints& gl = OvGL();
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(eBinding, uiName);
    GLint iWidth = 0;
    GLint iHeight = 0;
    gl.GetTexLevelParameteriv(eTarget, iLevel, GL_TEXTURE_WIDTH, &iWidth);
    gl.GetTexLevelParameteriv(eTarget, iLevel, GL_TEXTURE_HEIGHT, &iHeight);
    // Bytes per texel: GL_RGBA bytes take 4, GL_RGB bytes 3, GL_RGBA floats 16 and GL_RGB floats
    // 12.
    size_t uiTexel = 4;
    if (eFormat == GL_RGB)
        uiTexel = 3;
    if (eType == GL_FLOAT)
        uiTexel *= 4;
    // A 4x2 level read as GL_RGB floats needs 4 * 2 * 12 = 96 bytes. A level without an image
    // reports size 0 and gives an empty vector.
    std::vector<uint8_t> bytes(size_t(std::max(iWidth, 0)) * size_t(std::max(iHeight, 0)) * uiTexel);
    // With the default alignment of 4, a GL_RGB row 3 texels wide would be padded from 9 to 12
    // bytes and outgrow the buffer.
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    if (!bytes.empty())
        gl.GetTexImage(eTarget, iLevel, eFormat, eType, bytes.data());
    gl.BindTexture(eBinding, 0);
    return bytes;
}

// Binds and queries with the same target, which suits targets such as GL_TEXTURE_2D. The result
// stays 0 if GL rejects the query.
int32_t OvGLTestContext::TextureLevelParameter(uint32_t uiName, int32_t iLevel, uint32_t eName, uint32_t eTarget)
{
    OvGLEntryPoints& gl = OvGL();
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(eTarget, uiName);
    GLint iValue = 0;
    gl.GetTexLevelParameteriv(eTarget, iLevel, eName, &iValue);
    gl.BindTexture(eTarget, 0);
    return iValue;
}

// --- Recording -------------------------------------------------------------------------------

namespace
{
// The wrappers are plain functions with no recorder pointer, so their forwarding table lives here.
// End one recorder before starting another: a nested one would copy the wrappers into this table,
// and they would call themselves without end.
OvGLEntryPoints g_Forward;
std::vector<OvGLCall> g_Calls;

// Integers are widened to 64 bits so that negative GLint and large GLuint values both keep their
// value.
void Record(const char* pcName, std::vector<int64_t> ints, std::vector<float> floats = {}, std::string text = {})
{
    g_Calls.push_back(OvGLCall{pcName, std::move(ints), std::move(floats), std::move(text)});
}

void APIENTRY Viewport(GLint x, GLint y, GLsizei w, GLsizei h)
{
    Record("glViewport", {x, y, w, h});
    g_Forward.Viewport(x, y, w, h);
}
void APIENTRY ActiveTexture(GLenum e)
{
    Record("glActiveTexture", {e});
    g_Forward.ActiveTexture(e);
}
void APIENTRY ActiveTextureARB(GLenum e)
{
    Record("glActiveTextureARB", {e});
    g_Forward.ActiveTextureARB(e);
}
void APIENTRY BindTexture(GLenum eTarget, GLuint uiName)
{
    Record("glBindTexture", {eTarget, uiName});
    g_Forward.BindTexture(eTarget, uiName);
}
void APIENTRY GenTextures(GLsizei n, GLuint* puiNames)
{
    // Forwarded before recording, because the names exist only afterwards. Only the first is
    // logged: three textures named 5, 6 and 7 give {3, 5}, and a count of 0 gives {0, 0} without
    // reading the array.
    g_Forward.GenTextures(n, puiNames);
    Record("glGenTextures", {n, n > 0 ? int64_t(puiNames[0]) : 0});
}
void APIENTRY TexParameteri(GLenum eTarget, GLenum eName, GLint iValue)
{
    Record("glTexParameteri", {eTarget, eName, iValue});
    g_Forward.TexParameteri(eTarget, eName, iValue);
}
void APIENTRY TexImage2D(GLenum eTarget, GLint iLevel, GLint iInternal, GLsizei w, GLsizei h, GLint iBorder,
                         GLenum eFormat, GLenum eType, const void* pData)
{
    // The pixel pointer is reduced to 1 or 0, enough to tell an upload from a bare allocation.
    Record("glTexImage2D", {eTarget, iLevel, iInternal, w, h, iBorder, eFormat, eType, pData ? 1 : 0});
    g_Forward.TexImage2D(eTarget, iLevel, iInternal, w, h, iBorder, eFormat, eType, pData);
}
void APIENTRY CompressedTexImage2DARB(GLenum eTarget, GLint iLevel, GLenum eFormat, GLsizei w, GLsizei h,
                                      GLint iBorder, GLsizei iSize, const void* pData)
{
    Record("glCompressedTexImage2DARB", {eTarget, iLevel, eFormat, w, h, iBorder, iSize});
    g_Forward.CompressedTexImage2DARB(eTarget, iLevel, eFormat, w, h, iBorder, iSize, pData);
}
void APIENTRY ProgramEnvParameters4fvEXT(GLenum eTarget, GLuint uiIndex, GLsizei n, const GLfloat* pf)
{
    // Each parameter is a four-float vector, so n = 2 copies 8 floats. The copy keeps the log
    // valid after the caller reuses its array.
    Record("glProgramEnvParameters4fvEXT", {eTarget, uiIndex, n}, std::vector<float>(pf, pf + 4 * size_t(n)));
    g_Forward.ProgramEnvParameters4fvEXT(eTarget, uiIndex, n, pf);
}
void APIENTRY ProgramLocalParameters4fvEXT(GLenum eTarget, GLuint uiIndex, GLsizei n, const GLfloat* pf)
{
    Record("glProgramLocalParameters4fvEXT", {eTarget, uiIndex, n}, std::vector<float>(pf, pf + 4 * size_t(n)));
    g_Forward.ProgramLocalParameters4fvEXT(eTarget, uiIndex, n, pf);
}
void APIENTRY ProgramStringARB(GLenum eTarget, GLenum eFormat, GLsizei iLength, const void* pText)
{
    // The length is passed explicitly, so the program text need not end in a null character.
    Record("glProgramStringARB", {eTarget, eFormat, iLength}, {},
           std::string(static_cast<const char*>(pText), size_t(iLength)));
    g_Forward.ProgramStringARB(eTarget, eFormat, iLength, pText);
}
void APIENTRY Enable(GLenum e)
{
    Record("glEnable", {e});
    g_Forward.Enable(e);
}
void APIENTRY Disable(GLenum e)
{
    Record("glDisable", {e});
    g_Forward.Disable(e);
}
void APIENTRY DisableClientState(GLenum e)
{
    Record("glDisableClientState", {e});
    g_Forward.DisableClientState(e);
}
void APIENTRY ClearBuffers(GLbitfield uiMask)
{
    Record("glClear", {uiMask});
    g_Forward.Clear(uiMask);
}
void APIENTRY GenRenderbuffersEXT(GLsizei n, GLuint* puiNames)
{
    g_Forward.GenRenderbuffersEXT(n, puiNames);
    Record("glGenRenderbuffersEXT", {n, n > 0 ? int64_t(puiNames[0]) : 0});
}
void APIENTRY FramebufferRenderbufferEXT(GLenum eTarget, GLenum eAttachment, GLenum eRbTarget, GLuint uiName)
{
    Record("glFramebufferRenderbufferEXT", {eTarget, eAttachment, eRbTarget, uiName});
    g_Forward.FramebufferRenderbufferEXT(eTarget, eAttachment, eRbTarget, uiName);
}
void APIENTRY BindFramebufferEXT(GLenum eTarget, GLuint uiName)
{
    Record("glBindFramebufferEXT", {eTarget, uiName});
    g_Forward.BindFramebufferEXT(eTarget, uiName);
}
void APIENTRY DrawBuffer(GLenum e)
{
    Record("glDrawBuffer", {e});
    g_Forward.DrawBuffer(e);
}
void APIENTRY ReadBuffer(GLenum e)
{
    Record("glReadBuffer", {e});
    g_Forward.ReadBuffer(e);
}
void APIENTRY DeleteTextures(GLsizei n, const GLuint* puiNames)
{
    // The names are input here, so they can be logged before forwarding; again only the first is
    // kept.
    Record("glDeleteTextures", {n, n > 0 ? int64_t(puiNames[0]) : 0});
    g_Forward.DeleteTextures(n, puiNames);
}
void APIENTRY CullFace(GLenum e)
{
    Record("glCullFace", {e});
    g_Forward.CullFace(e);
}
void APIENTRY DepthMask(GLboolean b)
{
    Record("glDepthMask", {b});
    g_Forward.DepthMask(b);
}
void APIENTRY DepthFunc(GLenum e)
{
    Record("glDepthFunc", {e});
    g_Forward.DepthFunc(e);
}
void APIENTRY AlphaFunc(GLenum e, GLclampf fRef)
{
    // The reference value goes into the float list, apart from the comparison enum.
    Record("glAlphaFunc", {e}, {fRef});
    g_Forward.AlphaFunc(e, fRef);
}
void APIENTRY PolygonMode(GLenum eFace, GLenum eMode)
{
    Record("glPolygonMode", {eFace, eMode});
    g_Forward.PolygonMode(eFace, eMode);
}
void APIENTRY ColorMask(GLboolean r, GLboolean g, GLboolean b, GLboolean a)
{
    Record("glColorMask", {r, g, b, a});
    g_Forward.ColorMask(r, g, b, a);
}
void APIENTRY BlendFuncSeparate(GLenum eSrc, GLenum eDst, GLenum eSrcA, GLenum eDstA)
{
    Record("glBlendFuncSeparate", {eSrc, eDst, eSrcA, eDstA});
    g_Forward.BlendFuncSeparate(eSrc, eDst, eSrcA, eDstA);
}
void APIENTRY BlendEquationSeparate(GLenum eRgb, GLenum eAlpha)
{
    Record("glBlendEquationSeparate", {eRgb, eAlpha});
    g_Forward.BlendEquationSeparate(eRgb, eAlpha);
}
void APIENTRY BindProgramARB(GLenum eTarget, GLuint uiName)
{
    Record("glBindProgramARB", {eTarget, uiName});
    g_Forward.BindProgramARB(eTarget, uiName);
}
void APIENTRY GenProgramsARB(GLsizei n, GLuint* puiNames)
{
    g_Forward.GenProgramsARB(n, puiNames);
    Record("glGenProgramsARB", {n, n > 0 ? int64_t(puiNames[0]) : 0});
}
}  // namespace

// Both copies of the table are taken before any entry is patched, so they hold the real functions.
// Entries not listed here go straight to the driver unlogged. The entry points must already be
// loaded, since the wrappers forward without a null check.
OvGLRecorder::OvGLRecorder() : m_Saved(OvGL())
{
    g_Forward = m_Saved;
    g_Calls.clear();
    OvGLEntryPoints& gl = OvGL();
    gl.Viewport = &Viewport;
    gl.ActiveTexture = &ActiveTexture;
    gl.ActiveTextureARB = &ActiveTextureARB;
    gl.BindTexture = &BindTexture;
    gl.GenTextures = &GenTextures;
    gl.TexParameteri = &TexParameteri;
    gl.TexImage2D = &TexImage2D;
    gl.CompressedTexImage2DARB = &CompressedTexImage2DARB;
    gl.ProgramEnvParameters4fvEXT = &ProgramEnvParameters4fvEXT;
    gl.ProgramLocalParameters4fvEXT = &ProgramLocalParameters4fvEXT;
    gl.ProgramStringARB = &ProgramStringARB;
    gl.Enable = &Enable;
    gl.Disable = &Disable;
    gl.DisableClientState = &DisableClientState;
    gl.Clear = &ClearBuffers;
    gl.GenRenderbuffersEXT = &GenRenderbuffersEXT;
    gl.FramebufferRenderbufferEXT = &FramebufferRenderbufferEXT;
    gl.BindFramebufferEXT = &BindFramebufferEXT;
    gl.DrawBuffer = &DrawBuffer;
    gl.ReadBuffer = &ReadBuffer;
    gl.DeleteTextures = &DeleteTextures;
    gl.CullFace = &CullFace;
    gl.DepthMask = &DepthMask;
    gl.DepthFunc = &DepthFunc;
    gl.AlphaFunc = &AlphaFunc;
    gl.PolygonMode = &PolygonMode;
    gl.ColorMask = &ColorMask;
    gl.BlendFuncSeparate = &BlendFuncSeparate;
    gl.BlendEquationSeparate = &BlendEquationSeparate;
    gl.BindProgramARB = &BindProgramARB;
    gl.GenProgramsARB = &GenProgramsARB;
}

// Restores the whole table, so any other change made to it during recording is undone as well.
OvGLRecorder::~OvGLRecorder()
{
    OvGL() = m_Saved;
    g_Calls.clear();
}

// Returns the live log, not a snapshot: further GL calls extend it and may invalidate iterators,
// and Clear empties it.
const std::vector<OvGLCall>& OvGLRecorder::Calls() const
{
    return g_Calls;
}

// Returns copies in call order, which outlast Clear and the recorder. The name must match exactly,
// including prefix and suffix, as in "glActiveTextureARB"; no match gives an empty vector.
std::vector<OvGLCall> OvGLRecorder::Named(const std::string& name) const
{
    std::vector<OvGLCall> calls;
    for (const OvGLCall& call : g_Calls)
    {
        if (call.m_Name == name)
            calls.push_back(call);
    }
    return calls;
}

// Empties the log but leaves the wrappers in place, so a test can drop its set-up calls and go on
// recording.
void OvGLRecorder::Clear()
{
    g_Calls.clear();
}
