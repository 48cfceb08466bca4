/*
 * Adjusts the finished picture with fixed-function blending alone: at most two full-viewport quads
 * scale and shift what the frame buffer already holds, with no shader and no copy of the picture.
 * OvDrawPictureLevels turns the levels into a scale and a shift, while SavedState brackets the
 * drawing so that the caller's GL state returns when the function ends. Apply works out the same
 * formula on the CPU for a single value.
 */
#include "render/gl/OvPictureLevels.h"

#include <algorithm>

#include "render/gl/OvGLEntryPoints.h"

OvPictureLevels OvPictureLevels::Clamped(int32_t iBrightness, int32_t iContrast)
{
    OvPictureLevels levels;
    levels.m_iBrightness = std::clamp(iBrightness, 0, OV_PICTURE_LEVEL_MAX);
    levels.m_iContrast = std::clamp(iContrast, 0, OV_PICTURE_LEVEL_MAX);
    return levels;
}

float OvPictureLevels::Apply(float fValue) const
{
    // With brightness 4 and contrast 5 the scale is 1.3 and the offset 0.08: 0.2 becomes -0.39 +
    // 0.58 = 0.19, and 0.9 becomes 1.10, which clamps to 1.
    return std::clamp((fValue - 0.5f) * Scale() + 0.5f + Offset(), 0.0f, 1.0f);
}

namespace
{
// The GL state the pass touches, read before and put back after.
class SavedState
{
public:
    SavedState()
    {
        OvGLEntryPoints& gl = OvGL();
        for (size_t i = 0; i < std::size(kCaps); ++i)
            m_abEnabled[i] = gl.IsEnabled(kCaps[i]);
        gl.GetIntegerv(GL_BLEND_SRC_RGB, &m_aiBlend[0]);
        gl.GetIntegerv(GL_BLEND_DST_RGB, &m_aiBlend[1]);
        gl.GetIntegerv(GL_BLEND_SRC_ALPHA, &m_aiBlend[2]);
        gl.GetIntegerv(GL_BLEND_DST_ALPHA, &m_aiBlend[3]);
        gl.GetIntegerv(GL_BLEND_EQUATION_RGB, &m_aiEquation[0]);
        gl.GetIntegerv(GL_BLEND_EQUATION_ALPHA, &m_aiEquation[1]);
        gl.GetIntegerv(GL_COLOR_WRITEMASK, m_aiColourMask);
        gl.GetIntegerv(GL_POLYGON_MODE, m_aiPolygonMode);
        gl.GetIntegerv(GL_VIEWPORT, m_aiViewport);
        gl.GetIntegerv(GL_MATRIX_MODE, &m_iMatrixMode);
        gl.GetFloatv(GL_MODELVIEW_MATRIX, m_afModelView);
        gl.GetFloatv(GL_PROJECTION_MATRIX, m_afProjection);
        gl.GetFloatv(GL_CURRENT_COLOR, m_afColour);
    }
    ~SavedState()
    {
        OvGLEntryPoints& gl = OvGL();
        for (size_t i = 0; i < std::size(kCaps); ++i)
            (m_abEnabled[i] ? gl.Enable : gl.Disable)(kCaps[i]);
        gl.BlendFuncSeparate(GLenum(m_aiBlend[0]), GLenum(m_aiBlend[1]), GLenum(m_aiBlend[2]), GLenum(m_aiBlend[3]));
        gl.BlendEquationSeparate(GLenum(m_aiEquation[0]), GLenum(m_aiEquation[1]));
        gl.ColorMask(GLboolean(m_aiColourMask[0]), GLboolean(m_aiColourMask[1]), GLboolean(m_aiColourMask[2]),
                     GLboolean(m_aiColourMask[3]));
        // The polygon mode query gives two values, front then back, so each side is restored by
        // itself.
        gl.PolygonMode(GL_FRONT, GLenum(m_aiPolygonMode[0]));
        gl.PolygonMode(GL_BACK, GLenum(m_aiPolygonMode[1]));
        gl.Viewport(m_aiViewport[0], m_aiViewport[1], m_aiViewport[2], m_aiViewport[3]);
        gl.MatrixMode(GL_PROJECTION);
        gl.LoadMatrixf(m_afProjection);
        gl.MatrixMode(GL_MODELVIEW);
        gl.LoadMatrixf(m_afModelView);
        // LoadMatrixf acts on the current matrix mode, so the saved mode can only come back after
        // both matrices are loaded.
        gl.MatrixMode(GLenum(m_iMatrixMode));
        gl.Color4f(m_afColour[0], m_afColour[1], m_afColour[2], m_afColour[3]);
    }
    SavedState(const SavedState&) = delete;
    SavedState& operator=(const SavedState&) = delete;

    // Everything that would change or skip a plain coloured quad.
    static constexpr GLenum kCaps[] = {GL_BLEND,        GL_DEPTH_TEST,        GL_ALPHA_TEST,           GL_CULL_FACE,
                                       GL_STENCIL_TEST, GL_SCISSOR_TEST,      GL_TEXTURE_2D,           GL_FOG,
                                       GL_LIGHTING,     GL_VERTEX_PROGRAM_ARB, GL_FRAGMENT_PROGRAM_ARB};

private:
    GLboolean m_abEnabled[std::size(kCaps)] = {};
    GLint m_aiBlend[4] = {};
    GLint m_aiEquation[2] = {};
    GLint m_aiColourMask[4] = {};
    GLint m_aiPolygonMode[2] = {};
    GLint m_aiViewport[4] = {};
    GLint m_iMatrixMode = GL_MODELVIEW;
    GLfloat m_afModelView[16] = {};
    GLfloat m_afProjection[16] = {};
    GLfloat m_afColour[4] = {};
};

// One quad over the whole viewport blended onto what is there, colour v in all
// three channels; alpha is kept.
void BlendQuad(GLenum eEquation, GLenum eSource, GLenum eDestination, float fValue)
{
    OvGLEntryPoints& gl = OvGL();
    gl.BlendEquationSeparate(eEquation, GL_FUNC_ADD);
    gl.BlendFuncSeparate(eSource, eDestination, GL_ZERO, GL_ONE);
    gl.Color4f(fValue, fValue, fValue, 1.0f);
    gl.Begin(GL_QUADS);
    // Both matrices are identity when this runs, so corners at -1 and 1 are the clip-space corners
    // and cover the viewport exactly.
    gl.Vertex4f(-1.0f, -1.0f, 0.0f, 1.0f);
    gl.Vertex4f(1.0f, -1.0f, 0.0f, 1.0f);
    gl.Vertex4f(1.0f, 1.0f, 0.0f, 1.0f);
    gl.Vertex4f(-1.0f, 1.0f, 0.0f, 1.0f);
    gl.End();
}

// dst * fScale: a multiply below one, dst + dst * (fScale - 1) above.
void ScalePass(float fScale)
{
    // A fixed-point colour cannot exceed one, so 1.3 is drawn as dst * 0.3 added to dst, while 0.7
    // is a plain multiply. A scale of exactly one draws nothing.
    if (fScale < 1.0f)
        BlendQuad(GL_FUNC_ADD, GL_ZERO, GL_SRC_COLOR, fScale);
    else if (fScale > 1.0f)
        BlendQuad(GL_FUNC_ADD, GL_DST_COLOR, GL_ONE, fScale - 1.0f);
}
} // namespace

void OvDrawPictureLevels(const OvPictureLevels& levels, int32_t iWidth, int32_t iHeight)
{
    if (levels.IsNeutral() || iWidth <= 0 || iHeight <= 0)
        return;
    // Built after the early return, so a neutral picture costs no GL queries, and before the first
    // state change, so its destructor restores the caller's values.
    const SavedState saved;
    OvGLEntryPoints& gl = OvGL();
    for (GLenum eCap : SavedState::kCaps)
        gl.Disable(eCap);
    // Has to follow the loop, which switches blending off along with the rest.
    gl.Enable(GL_BLEND);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    gl.PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    gl.Viewport(0, 0, iWidth, iHeight);
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();

    // out = in * s + k with k = 0.5 (1 - s) + offset. The frame buffer clamps
    // after every pass, so a lift goes after the scale and a cut before it
    // (as k / s): either way a value clamped early would have clamped anyway.
    const float fScale = levels.Scale();
    // Brightness 2 and contrast 5 give scale 1.3 and shift -0.15 - 0.08 = -0.23; brightness 4 and
    // contrast 2 give scale 0.85 and shift 0.075 + 0.08 = 0.155.
    const float fShift = 0.5f * (1.0f - fScale) + levels.Offset();
    if (fShift >= 0.0f)
    {
        ScalePass(fScale);
        if (fShift > 0.0f)
            BlendQuad(GL_FUNC_ADD, GL_ONE, GL_ONE, fShift);
    }
    else
    {
        // Reverse subtract computes dst - src. For scale 1.3 and shift -0.23 it takes off 0.177,
        // so 0.5 becomes 0.323 and then 0.42 after scaling, as Apply gives. Clamped levels keep
        // the scale between 0.55 and 1.3, so the divisor is not zero.
        BlendQuad(GL_FUNC_REVERSE_SUBTRACT, GL_ONE, GL_ONE, -fShift / fScale);
        ScalePass(fScale);
    }
}
