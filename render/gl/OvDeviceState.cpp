/*
 * Keeps memory copies of the vertex and fragment program registers and sends the changed ranges to
 * OpenGL on request. Writers copy values into an array and note the range in its dirty list; a
 * flush walks the list and reads the array at that moment, so a register written twice goes out
 * with its newest value. InitGLState brings the arrays and OpenGL to the same zeros and loads the
 * default programs, which needs a current context. The arrays, lists and viewport are plain static
 * data without locks, so they rely on being used from one thread.
 */
#include "render/gl/OvDeviceState.h"

#include <pthread.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <mutex>
#include <string>

#include "platform/CocoaGame.h"
#include "render/gl/OvGLEntryPoints.h"
#include "render/gl/OvShaderCache.h"

// Unlike the standard assert this does not depend on NDEBUG, so a bad register range stops the
// program in every build. The do-while makes it a single statement, usable in an unbraced if.
#define OV_DEVICE_ASSERT(expr)                                                              \
    do                                                                                      \
    {                                                                                       \
        if (!(expr))                                                                        \
        {                                                                                   \
            std::fprintf(stderr, "%s:%u: failed assertion `%s'\n", __FILE__, __LINE__, #expr); \
            std::abort();                                                                   \
        }                                                                                   \
    } while (0)

// One row is one four-component register. The rows lie back to back, so the address of a row can
// be handed to OpenGL as the start of a run of registers.
float VertexProgramParameters[OV_VERTEX_PROGRAM_REGISTERS][4];
float FragmentProgramParameters[OV_FRAGMENT_PROGRAM_REGISTERS][4];
OvDirtyRangeList VertexProgramDirtyRanges;
OvDirtyRangeList FragmentProgramDirtyRanges;

namespace
{
float g_afViewport[4] = {0.0f, 0.0f, 0.0f, 0.0f};
std::once_flag g_RenderThreadOnce;
pthread_t g_RenderThread;
// A pthread_t has no portable value for "no thread", so this flag tells whether g_RenderThread
// holds anything. IsRenderThread tests it first.
bool g_bRenderThreadKnown = false;
GLuint g_uiDefaultVertexProgram = 0;
GLuint g_uiDefaultFragmentProgram = 0;

// Each line ends in a run of tabs before its line break; they mean nothing to OpenGL.
std::string ProgramText(std::initializer_list<const char*> lines)
{
    std::string text;
    for (const char* pcLine : lines)
    {
        text += pcLine;
        text += "\t\t\t\n";
    }
    return text;
}

const std::string& VertexText()
{
    // The position is x * env[1] + y * env[2] + z * env[3] + w * env[4], so registers 1-4 hold the
    // clip matrix by rows and component 1 of each row feeds clip y. The text is built on the first
    // call and lives for the rest of the run, which keeps the pointer from
    // GetDefaultVertexProgramText valid.
    static const std::string text = ProgramText({"!!ARBvp1.0", "PARAM env[] = { program.env[0..4] };", "TEMP R0;",
                                                 "MUL R0, vertex.position.y, env[2];",
                                                 "MAD R0, vertex.position.x, env[1], R0;",
                                                 "MAD R0, vertex.position.z, env[3], R0;",
                                                 "MAD result.position, vertex.position.w, env[4], R0;",
                                                 "MOV result.color, vertex.color;",
                                                 "MOV result.texcoord[0].xy, vertex.texcoord[0];", "END"});
    return text;
}

const std::string& FragmentText()
{
    // The output is the texel of unit 0 times the primary colour, alpha included.
    static const std::string text =
        ProgramText({"!!ARBfp1.0", "TEMP R0;", "TEX R0, fragment.texcoord[0], texture[0], 2D;",
                     "MUL result.color, fragment.color.primary, R0;", "END"});
    return text;
}

// Only the last range is tried for merging, so the order of marks matters: 1-4 followed by 5-6
// becomes one range of six registers, while 5-6 followed by 1-4 stays two. Overlapping ranges are
// kept as they are and cost a repeated upload.
void MarkDirty(OvDirtyRangeList& rList, uint32_t uiFirst, uint32_t uiCount, bool bVertex)
{
    if (rList.m_uiCount != 0)
    {
        OvParameterRange& rLast = rList.m_aRanges[rList.m_uiCount - 1];
        if (rLast.m_uiFirst + rLast.m_uiCount == uiFirst)
        {
            rLast.m_uiCount += uiCount;
            return;
        }
    }
    // A full list goes out before it takes more, so no range is lost.
    if (rList.m_uiCount >= OV_DIRTY_RANGE_CAPACITY)
    {
        // Flushing with bClear sets the count to 0, so the append below lands in slot 0. It also
        // means that a staging call can issue OpenGL calls and needs the context current.
        if (bVertex)
            FlushVertexProgramParameters(&rList, true);
        else
            FlushFragmentProgramParameters(&rList, true);
    }
    rList.m_aRanges[rList.m_uiCount++] = OvParameterRange{uiFirst, uiCount};
}

void LoadProgram(GLenum eTarget, GLuint* puiName, const std::string& text)
{
    OvGL().GenProgramsARB(1, puiName);
    OvLoadARBProgram(eTarget, *puiName, text.data(), uint32_t(text.size()), nullptr);
}
}  // namespace

void MarkVertexProgramParametersDirty(uint32_t uiFirst, uint32_t uiCount)
{
    // Comparing the count with the room left avoids the wrap-around that first + count could
    // suffer. With first 250 a count of 6 passes and 7 aborts.
    OV_DEVICE_ASSERT(uiFirst <= OV_VERTEX_PROGRAM_REGISTERS && uiCount <= OV_VERTEX_PROGRAM_REGISTERS - uiFirst);
    MarkDirty(VertexProgramDirtyRanges, uiFirst, uiCount, true);
}

void MarkFragmentProgramParametersDirty(uint32_t uiFirst, uint32_t uiCount)
{
    OV_DEVICE_ASSERT(uiFirst <= OV_FRAGMENT_PROGRAM_REGISTERS && uiCount <= OV_FRAGMENT_PROGRAM_REGISTERS - uiFirst);
    MarkDirty(FragmentProgramDirtyRanges, uiFirst, uiCount, false);
}

void StageVertexProgramParameters(uint32_t uiFirst, uint32_t uiCount, const float* pfValues)
{
    OV_DEVICE_ASSERT(uiFirst <= OV_VERTEX_PROGRAM_REGISTERS && uiCount <= OV_VERTEX_PROGRAM_REGISTERS - uiFirst);
    // A register is four floats, hence 16 bytes each. The copy comes before the marking and the
    // range is checked before both, so nothing is written outside the array.
    std::memcpy(VertexProgramParameters[uiFirst], pfValues, size_t(uiCount) * 16);
    MarkDirty(VertexProgramDirtyRanges, uiFirst, uiCount, true);
}

void StageFragmentProgramParameters(uint32_t uiFirst, uint32_t uiCount, const float* pfValues)
{
    OV_DEVICE_ASSERT(uiFirst <= OV_FRAGMENT_PROGRAM_REGISTERS && uiCount <= OV_FRAGMENT_PROGRAM_REGISTERS - uiFirst);
    std::memcpy(FragmentProgramParameters[uiFirst], pfValues, size_t(uiCount) * 16);
    MarkDirty(FragmentProgramDirtyRanges, uiFirst, uiCount, false);
}

void Stage3DVertexProgramParameters(uint32_t uiFirst, uint32_t uiCount, const float* pfValues)
{
    // The sign change is made in the staging array after the range is marked, which works because
    // the new range is sent by a later flush at the earliest. The caller's values stay untouched.
    // For first 3 and count 4, registers 3 and 4 are negated while 5 and 6 go in as given.
    StageVertexProgramParameters(uiFirst, uiCount, pfValues);
    for (uint32_t uiMatrix : OV_CLIP_MATRIX_FIRST_REGISTERS)
        for (uint32_t r = uiMatrix; r < uiMatrix + 4; ++r)
            if (r >= uiFirst && r - uiFirst < uiCount)
                VertexProgramParameters[r][1] = -VertexProgramParameters[r][1];
}

void SetFaceWinding3D(bool b3D)
{
    OvGL().FrontFace(b3D ? GL_CW : GL_CCW);
}

// Sends what the array holds now, not what it held when the range was marked. Without bClear the
// same ranges go out again at the next flush.
void FlushVertexProgramParameters(OvDirtyRangeList* pList, bool bClear)
{
    OvGLEntryPoints& gl = OvGL();
    for (uint32_t i = 0; i < pList->m_uiCount; ++i)
    {
        const OvParameterRange& range = pList->m_aRanges[i];
        const float* pfFirst = VertexProgramParameters[range.m_uiFirst];
        // Registers from 84 on are renumbered from 0 for the local parameters: a range starting at
        // 90 goes out at local 6. OpenGL keeps local parameters per program object, so the vertex
        // program they are meant for must be bound before the flush.
        if (range.m_uiFirst < OV_VERTEX_ENV_REGISTERS)
            gl.ProgramEnvParameters4fvEXT(GL_VERTEX_PROGRAM_ARB, range.m_uiFirst, GLsizei(range.m_uiCount), pfFirst);
        else
            gl.ProgramLocalParameters4fvEXT(GL_VERTEX_PROGRAM_ARB, range.m_uiFirst - OV_VERTEX_ENV_REGISTERS,
                                            GLsizei(range.m_uiCount), pfFirst);
    }
    if (bClear)
        pList->m_uiCount = 0;
}

void FlushFragmentProgramParameters(OvDirtyRangeList* pList, bool bClear)
{
    OvGLEntryPoints& gl = OvGL();
    for (uint32_t i = 0; i < pList->m_uiCount; ++i)
    {
        const OvParameterRange& range = pList->m_aRanges[i];
        // All 33 fragment registers are environment parameters, so no renumbering is needed here.
        gl.ProgramEnvParameters4fvEXT(GL_FRAGMENT_PROGRAM_ARB, range.m_uiFirst, GLsizei(range.m_uiCount),
                                      FragmentProgramParameters[range.m_uiFirst]);
    }
    if (bClear)
        pList->m_uiCount = 0;
}

void SetViewport(const float* pfRect)
{
    // The stored copy keeps the fractions that the OpenGL call drops.
    std::memcpy(g_afViewport, pfRect, sizeof(g_afViewport));
    OvGL().Viewport(GLint(pfRect[0]), GLint(pfRect[1]), GLsizei(pfRect[2]), GLsizei(pfRect[3]));
}

const float* GetViewport()
{
    return g_afViewport;
}

void BindTextureUnit(uint32_t uiUnit, uint32_t uiName)
{
    OvGLEntryPoints& gl = OvGL();
    // The unit stays active afterwards, so later texture calls act on it until another one is
    // chosen.
    gl.ActiveTexture(GL_TEXTURE0 + uiUnit);
    gl.BindTexture(GL_TEXTURE_2D, uiName);
}

void InitGLState()
{
    CaptureRenderThread();
    OvGLEntryPoints& gl = OvGL();
    // Both arrays are sent whole, past the dirty lists, so that memory and OpenGL start out equal.
    // The vertex array is split as in a flush: 84 environment registers, then the remaining 172 as
    // locals from 0.
    std::memset(VertexProgramParameters, 0, sizeof(VertexProgramParameters));
    std::memset(FragmentProgramParameters, 0, sizeof(FragmentProgramParameters));
    gl.ProgramEnvParameters4fvEXT(GL_VERTEX_PROGRAM_ARB, 0, GLsizei(OV_VERTEX_ENV_REGISTERS),
                                  VertexProgramParameters[0]);
    gl.ProgramLocalParameters4fvEXT(GL_VERTEX_PROGRAM_ARB, 0,
                                    GLsizei(OV_VERTEX_PROGRAM_REGISTERS - OV_VERTEX_ENV_REGISTERS),
                                    VertexProgramParameters[OV_VERTEX_ENV_REGISTERS]);
    gl.ProgramEnvParameters4fvEXT(GL_FRAGMENT_PROGRAM_ARB, 0, GLsizei(OV_FRAGMENT_PROGRAM_REGISTERS),
                                  FragmentProgramParameters[0]);
    CheckGLError();
    gl.Enable(GL_VERTEX_PROGRAM_ARB);
    gl.Enable(GL_FRAGMENT_PROGRAM_ARB);
    for (GLenum eUnit = 0; eUnit < 8; ++eUnit)
        gl.ActiveTextureARB(GL_TEXTURE0 + eUnit);
    gl.ActiveTextureARB(GL_TEXTURE0);
    gl.Disable(GL_LIGHTING);
    gl.Enable(GL_DEPTH_TEST);
    gl.Enable(GL_CULL_FACE);
    CheckGLError();
    gl.DisableClientState(GL_VERTEX_ARRAY);
    gl.DisableClientState(GL_NORMAL_ARRAY);
    gl.DisableClientState(GL_COLOR_ARRAY);
    gl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
    // The default programs are made last; until this point their getters return 0.
    LoadProgram(GL_VERTEX_PROGRAM_ARB, &g_uiDefaultVertexProgram, VertexText());
    LoadProgram(GL_FRAGMENT_PROGRAM_ARB, &g_uiDefaultFragmentProgram, FragmentText());
}

uint32_t GetDefaultVertexProgram()
{
    return g_uiDefaultVertexProgram;
}

uint32_t GetDefaultFragmentProgram()
{
    return g_uiDefaultFragmentProgram;
}

const char* GetDefaultVertexProgramText()
{
    return VertexText().c_str();
}

const char* GetDefaultFragmentProgramText()
{
    return FragmentText().c_str();
}

void ResetGLStateCache()
{
    // OpenGL is not told: it keeps its old values until the registers are marked and flushed.
    std::memset(VertexProgramParameters, 0, sizeof(VertexProgramParameters));
    std::memset(FragmentProgramParameters, 0, sizeof(FragmentProgramParameters));
}

void CaptureRenderThread()
{
    std::call_once(g_RenderThreadOnce, [] {
        g_RenderThread = pthread_self();
        g_bRenderThreadKnown = true;
    });
}

bool IsRenderThread()
{
    return g_bRenderThreadKnown && pthread_equal(g_RenderThread, pthread_self());
}

int32_t ParseOpenGLMajorVersion(const char* pcVersion)
{
    if (!pcVersion)
        return 0;
    // Version texts use '.' whatever the user's locale says.
    static locale_t s_CLocale = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
    char* pcEnd = nullptr;
    // Parsing stops at the first character that does not fit, so "2.1.3" is read as 2.1. If the
    // "C" locale could not be made, the current locale decides the decimal separator.
    double dValue = s_CLocale ? strtod_l(pcVersion, &pcEnd, s_CLocale) : std::strtod(pcVersion, &pcEnd);
    if (pcEnd == pcVersion)
        dValue = std::atoi(pcVersion);
    // "inf", "nan" or an absurd number is no version.
    if (!std::isfinite(dValue) || dValue < 0.0 || dValue > 1000.0)
        return 0;
    // The range test above keeps this cast defined, since converting a double that does not fit an
    // int32_t is undefined behaviour.
    return int32_t(dValue);
}

int32_t GetOpenGLMajorVersion()
{
    CocoaGameGLStrings* pStrings = CocoaGame_QueryDefaultGLStrings();
    if (!pStrings)
        return 0;
    // The number is taken out before the strings are freed, because the version text belongs to
    // them.
    const int32_t iMajor = ParseOpenGLMajorVersion(pStrings->version);
    CocoaGame_FreeGLStrings(pStrings);
    return iMajor;
}

void CheckGLError() {}

void GLDebugLog(uint32_t uiLevel, const char* pcFormat, ...) {}

void FramebufferBoundHook() {}

void EndRenderTargetHook() {}

void EndFrameHook() {}
