#pragma once
// Reading and filling the effect pictures' targets: a pixel colour with a
// tolerance test, a target read back (rows bottom up) and a two-colour fill.
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <vector>

#include "render/gl/OvDefRenderTargetTextureNode.h"
#include "render/gl/OvGLEntryPoints.h"
#include "render/gl/OvResTexture.h"

struct Rgba
{
    int r, g, b, a;
};
inline std::ostream& operator<<(std::ostream& rOut, const Rgba& c)
{
    return rOut << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}
inline bool Near(const Rgba& x, const Rgba& y, int iTolerance = 2)
{
    return std::abs(x.r - y.r) <= iTolerance && std::abs(x.g - y.g) <= iTolerance &&
           std::abs(x.b - y.b) <= iTolerance && std::abs(x.a - y.a) <= iTolerance;
}

// A render target's pixels, rows bottom up.
struct Pixels
{
    int32_t m_iWidth = 0;
    std::vector<uint8_t> m_Bytes;
    Rgba At(int32_t x, int32_t y) const
    {
        const size_t i = (size_t(y) * size_t(m_iWidth) + size_t(x)) * 4;
        return Rgba{m_Bytes[i], m_Bytes[i + 1], m_Bytes[i + 2], m_Bytes[i + 3]};
    }
};

inline Pixels ReadTarget(OvDefRenderTargetTextureNode* pTarget)
{
    Pixels pixels;
    const OvResTexture* pResource = pTarget ? pTarget->GetResource() : nullptr;
    if (!pResource)
        return pixels;
    pTarget->CreateFramebuffer();
    pixels.m_iWidth = pResource->m_uiWidth;
    pixels.m_Bytes.resize(size_t(pResource->m_uiWidth) * pResource->m_uiHeight * 4);
    GLint iBound = 0;
    OvGL().GetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &iBound);
    OvGL().BindFramebufferEXT(GL_FRAMEBUFFER_EXT, pTarget->m_uiFramebuffer);
    OvGL().PixelStorei(GL_PACK_ALIGNMENT, 1);
    OvGL().ReadPixels(0, 0, pResource->m_uiWidth, pResource->m_uiHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                      pixels.m_Bytes.data());
    OvGL().BindFramebufferEXT(GL_FRAMEBUFFER_EXT, GLuint(iBound));
    return pixels;
}

// Fills the target with the background, then the rectangle (pixels, from the
// bottom left) with the colour.
inline void FillRect(OvDefRenderTargetTextureNode* pTarget, OvRGBA background, OvRGBA colour, int32_t x, int32_t y,
                     int32_t iWidth, int32_t iHeight)
{
    pTarget->BeginRender(0);
    pTarget->Clear(1, background);
    OvGL().Enable(GL_SCISSOR_TEST);
    OvGL().Scissor(x, y, iWidth, iHeight);
    pTarget->Clear(1, colour);
    OvGL().Disable(GL_SCISSOR_TEST);
    pTarget->EndRender();
}

// Fills the target: the left half one colour, the right half another.
inline void FillHalves(OvDefRenderTargetTextureNode* pTarget, OvRGBA left, OvRGBA right)
{
    const OvResTexture* pResource = pTarget->GetResource();
    FillRect(pTarget, right, left, 0, 0, int32_t(pResource->m_uiWidth / 2), int32_t(pResource->m_uiHeight));
}
