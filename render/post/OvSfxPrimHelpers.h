#pragma once
// What the effects that draw their own geometry share (the heat haze, the
// television effect): the 2D-textured material recipe, the frozen-clock test,
// the virtual screen size and a triangle strip reserved from the primitive
// manager on the virtual screen.
//
// Ownership: the strip holds no references; the material is the caller's.
// Thread: main thread. Errors: a refused reservation leaves the strip invalid
// and nothing is written or committed.
#include <cstdint>

#include "render/debug/OvPrimManager.h"

class OvDefMaterialNode;
class OvVector4;

// The pooled screen copy the executor refreshes once per frame.
inline constexpr uint32_t OV_SFX_SCREEN_COPY_CATEGORY = 7;
inline constexpr uint32_t OV_SFX_SCREEN_COPY_SIZE = 512;
// The most rows a 16-bit strip reservation of one block can take.
inline constexpr uint32_t OV_SFX_MAX_STRIP_ROWS = 1500;

// The general table's 2D program, "Over (SrcModDst)" with alpha blend on;
// alpha test, depth write, depth test and face culling off; specular 1 and 10,
// ColourMul white and ColourAdd zero.
void OvSfxSetPrimMaterial(OvDefMaterialNode* pMaterial);
// The clock is paused and not on its single-step frame.
bool OvSfxClockFrozen();
// The window manager's virtual screen (1000 by 1000 without one).
float OvSfxVirtualWidth();
float OvSfxVirtualHeight();

// A triangle strip of n vertices and n indices (index i is vertex i) drawn on
// the virtual screen with the material into the list code; Commit hands over
// n vertices and n - 2 triangles.
class OvSfxPrimStrip
{
public:
    // bUnderList: the strip goes at the head of its list (OvPrimManager::SetUnderList).
    OvSfxPrimStrip(OvDefMaterialNode* pMaterial, uint32_t uiVertices, uint32_t uiListCode, bool bUnderList = false);
    ~OvSfxPrimStrip();
    OvSfxPrimStrip(const OvSfxPrimStrip&) = delete;
    OvSfxPrimStrip& operator=(const OvSfxPrimStrip&) = delete;

    bool IsValid() const { return m_Handle.IsValid(); }
    void SetVertex(uint32_t i, const OvVector4& position, uint32_t uiColour, float fU, float fV);
    void Commit();

private:
    OvPrimManager* m_pPrims = nullptr;
    OvPrimHandle m_Handle;
    uint32_t m_uiVertices = 0;
    bool m_bWasScreen = false;
    bool m_bWasUnderList = false;
    OvMatrix44 m_SavedTransform;
};
