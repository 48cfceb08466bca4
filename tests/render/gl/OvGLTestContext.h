#pragma once
// The OpenGL fixtures of the render/gl tests.
//
// OvGLTestContext: one hidden SDL2 window with a compatibility-profile context
// for the whole test program (under xvfb-run with a 24-bit screen), the back-end's
// entry-point table loaded from it and the back-end's requirements checked. When
// there is no usable context, OV_REQUIRE_GL skips the test with a message that
// says what is missing instead of crashing.
//
// OvGLRecorder: while it lives, the entry points the tests look at go through
// recording wrappers that append each call (name, integer and float arguments,
// staged parameter values) to a list and then call the driver. The table is put
// back when it dies.
//
// Ownership: the context lives until the program ends. Thread: the test's thread.
// Errors: Acquire answers false with the message; nothing aborts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "render/gl/OvGLEntryPoints.h"

class OvGLTestContext
{
public:
    // Makes the context the first time; true when it is usable (current, table
    // loaded, requirements met), else false with the reason in rMessage.
    static bool Acquire(std::string& rMessage);
    // Makes the context current again (after something made another current).
    static void MakeCurrent();
    // Reads a 2D texture's level back as bytes of the format and type.
    static std::vector<uint8_t> ReadTexture(uint32_t uiName, int32_t iLevel, uint32_t eFormat = GL_RGBA,
                                            uint32_t eType = GL_UNSIGNED_BYTE, uint32_t eTarget = GL_TEXTURE_2D,
                                            uint32_t eBinding = GL_TEXTURE_2D);
    static int32_t TextureLevelParameter(uint32_t uiName, int32_t iLevel, uint32_t eName,
                                         uint32_t eTarget = GL_TEXTURE_2D);
};

#define OV_REQUIRE_GL()                                      \
    do                                                       \
    {                                                        \
        std::string ovGLMessage;                             \
        if (!OvGLTestContext::Acquire(ovGLMessage))          \
            GTEST_SKIP() << ovGLMessage;                     \
    } while (0)

// Puts back the material GL state a test changed, so later tests start from the
// defaults.
inline void RestoreMaterialGLState()
{
    std::string message;
    if (!OvGLTestContext::Acquire(message))
        return;
    OvGLEntryPoints& gl = OvGL();
    gl.ColorMask(1, 1, 1, 1);
    gl.DepthMask(GL_TRUE);
    gl.DepthFunc(GL_LESS);
    gl.AlphaFunc(GL_ALWAYS, 0.0f);
    gl.PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    gl.BlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
    gl.BlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    gl.CullFace(GL_BACK);
    for (GLenum eCap : {GL_BLEND, GL_ALPHA_TEST, GL_CULL_FACE, GL_DEPTH_TEST})
        gl.Disable(eCap);
}

struct OvGLCall
{
    std::string m_Name;
    std::vector<int64_t> m_Ints;
    std::vector<float> m_Floats;
    std::string m_Text;
};

class OvGLRecorder
{
public:
    OvGLRecorder();
    ~OvGLRecorder();
    OvGLRecorder(const OvGLRecorder&) = delete;
    OvGLRecorder& operator=(const OvGLRecorder&) = delete;

    const std::vector<OvGLCall>& Calls() const;
    // The calls of that name, in order.
    std::vector<OvGLCall> Named(const std::string& name) const;
    void Clear();

private:
    OvGLEntryPoints m_Saved;
};
