/*
 * Measures drawing by swapping four entries of the OvGL() table for wrappers that report to
 * OvFrameProfile::CountDraw and then call the saved driver entry with the same arguments.
 * OvGLFrameProfileInstall makes the swap and hands over the finish function; it has to follow a
 * successful load.
 */
#include "render/gl/OvGLFrameProfile.h"

#include "render/OvFrameProfile.h"
#include "render/gl/OvGLEntryPoints.h"

namespace
{
// The driver's own entries the wrappers call.
decltype(&::glDrawElements) g_pfnDrawElements = nullptr;
decltype(&::glDrawArrays) g_pfnDrawArrays = nullptr;
PFNGLDRAWRANGEELEMENTSPROC g_pfnDrawRangeElements = nullptr;
decltype(&::glBegin) g_pfnBegin = nullptr;

// Seven vertices as GL_TRIANGLES give 2, as the odd one is dropped; a strip of six gives 4, and
// eight vertices as GL_QUADS give 4. Points and lines count as 0.
uint64_t Triangles(GLenum eMode, GLsizei iCount)
{
    if (iCount <= 0)
        return 0;
    switch (eMode)
    {
    case GL_TRIANGLES:
        return uint64_t(iCount / 3);
    case GL_TRIANGLE_STRIP:
    case GL_TRIANGLE_FAN:
    case GL_POLYGON:
        return iCount >= 3 ? uint64_t(iCount - 2) : 0;
    case GL_QUADS:
        return uint64_t(iCount / 4) * 2;
    case GL_QUAD_STRIP:
        return iCount >= 4 ? uint64_t(iCount - 2) : 0;
    default:
        return 0;
    }
}

void GLAPIENTRY CountedDrawElements(GLenum eMode, GLsizei iCount, GLenum eType, const void* pIndices)
{
    OvFrameProfile::CountDraw(Triangles(eMode, iCount));
    g_pfnDrawElements(eMode, iCount, eType, pIndices);
}

void GLAPIENTRY CountedDrawArrays(GLenum eMode, GLint iFirst, GLsizei iCount)
{
    OvFrameProfile::CountDraw(Triangles(eMode, iCount));
    g_pfnDrawArrays(eMode, iFirst, iCount);
}

void GLAPIENTRY CountedDrawRangeElements(GLenum eMode, GLuint uiStart, GLuint uiEnd, GLsizei iCount, GLenum eType,
                                         const void* pIndices)
{
    OvFrameProfile::CountDraw(Triangles(eMode, iCount));
    g_pfnDrawRangeElements(eMode, uiStart, uiEnd, iCount, eType, pIndices);
}

// Immediate-mode primitives (full-screen quads, debug lines) count as calls;
// their few triangles are not counted.
void GLAPIENTRY CountedBegin(GLenum eMode)
{
    OvFrameProfile::CountDraw(0);
    g_pfnBegin(eMode);
}

void Finish()
{
    if (OvGLIsLoaded() && OvGL().Finish)
        OvGL().Finish();
}

template <typename T>
void Wrap(T& rEntry, T& rSaved, T pfnWrapper)
{
    // An entry already wrapped is left alone: saving it again would store the wrapper as the
    // driver's function, and the wrapper would then call itself without end.
    if (!rEntry || rEntry == pfnWrapper)
        return;
    rSaved = rEntry;
    rEntry = pfnWrapper;
}
}  // namespace

void OvGLFrameProfileInstall()
{
    if (!OvFrameProfile::IsOn() || !OvGLIsLoaded())
        return;
    OvFrameProfile::SetFinish(&Finish);
    OvGLEntryPoints& gl = OvGL();
    Wrap(gl.DrawElements, g_pfnDrawElements, &CountedDrawElements);
    Wrap(gl.DrawArrays, g_pfnDrawArrays, &CountedDrawArrays);
    Wrap(gl.DrawRangeElements, g_pfnDrawRangeElements, &CountedDrawRangeElements);
    Wrap(gl.Begin, g_pfnBegin, &CountedBegin);
}
