/*
 * Sets up and draws textured triangle strips in virtual-screen units through the shared primitive
 * manager. A strip object changes the manager's screen-space, list-position and transform state
 * when it is built and puts it back when it is destroyed. Between the two, the caller sets each
 * vertex and then commits once.
 */
#include "render/post/OvSfxPrimHelpers.h"

#include "core/OvVector4.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvWindowManagerBase.h"
#include "render/post/OvScreenEffect.h"
#include "runtime/OvClockManager.h"

void OvSfxSetPrimMaterial(OvDefMaterialNode* pMaterial)
{
    if (!pMaterial)
        return;
    // The program changes but the list bit is taken from the material's own key, so the material
    // stays in its present list.
    OvSfxSetProgram(pMaterial, pMaterial->m_Key.GetListBit(), OV_GENERAL_PROGRAM_2D);
    pMaterial->m_BasicState_m_uiState |= OV_MS_ALPHA_BLEND;
    // The strips run left-right then down the screen: both faces are drawn.
    pMaterial->m_BasicState_m_uiState &= ~(OV_MS_ALPHA_TEST | OV_MS_DEPTH_WRITE | OV_MS_DEPTH | OV_MS_CULL_MASK);
    OvSfxSetBlend(pMaterial, OV_BLEND_OVER);
    pMaterial->m_ConstantBlock.m_Constants[0] = 1.0f;    // m_fSpecularMul
    pMaterial->m_ConstantBlock.m_Constants[1] = 10.0f;   // m_fSpecularPower
    pMaterial->ColourMul = OvfRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    pMaterial->ColourAdd = OvfRGBA(0.0f, 0.0f, 0.0f, 0.0f);
}

bool OvSfxClockFrozen()
{
    const OvClockManager* pClock = OvClockManager::Get();
    // Without a clock manager, time counts as running.
    return pClock && pClock->IsFrozen();
}

float OvSfxVirtualWidth()
{
    const OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
    return pWindows ? pWindows->m_fVirtualWidth : 1000.0f;
}

float OvSfxVirtualHeight()
{
    const OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
    return pWindows ? pWindows->m_fVirtualHeight : 1000.0f;
}

// The manager's state stays changed for the strip's whole life, so primitives added meanwhile by
// others inherit it. Keep the strip in a short scope, and end nested strips in reverse order.
OvSfxPrimStrip::OvSfxPrimStrip(OvDefMaterialNode* pMaterial, uint32_t uiVertices, uint32_t uiListCode,
                               bool bUnderList)
    : m_pPrims(OvPrimManager::Get()), m_uiVertices(uiVertices)
{
    if (!m_pPrims)
        return;
    // Virtual-screen units over the whole window, whatever the camera.
    m_bWasScreen = m_pPrims->IsScreenSpace();
    m_bWasUnderList = m_pPrims->IsUnderList();
    m_SavedTransform = *m_pPrims->GetTransform();
    m_pPrims->SetScreenSpace(true);
    m_pPrims->SetUnderList(bUnderList);
    m_pPrims->SetTransform(OvMatrix44());
    // A refused reservation resets the handle, which makes IsValid false and turns SetVertex and
    // Commit into no-ops; the destructor still restores the state.
    if (!m_pPrims->AddPrims(pMaterial, OV_PRIM_TRIANGLE_STRIP, uiVertices, uiVertices, &m_Handle, uiListCode))
        m_Handle = OvPrimHandle();
}

OvSfxPrimStrip::~OvSfxPrimStrip()
{
    if (!m_pPrims)
        return;
    m_pPrims->SetTransform(m_SavedTransform);
    m_pPrims->SetScreenSpace(m_bWasScreen);
    m_pPrims->SetUnderList(m_bWasUnderList);
}

void OvSfxPrimStrip::SetVertex(uint32_t i, const OvVector4& position, uint32_t uiColour, float fU, float fV)
{
    if (!IsValid() || i >= m_uiVertices)
        return;
    m_Handle.GetPositions()[i] = OvVector3(position.x, position.y, position.z);
    m_Handle.GetColours()[i] = uiColour;
    // Two floats for each vertex: vertex 3 writes floats 6 and 7.
    float* pfUv = m_Handle.GetUvs(0) + 2 * i;
    pfUv[0] = fU;
    pfUv[1] = fV;
    // Indices count from the start of the shared vertex block, not of this strip: with a first
    // vertex of 100, vertex 2 gets index 102.
    m_Handle.GetIndices()[i] = uint16_t(m_Handle.m_uiFirstVertex + i);
}

void OvSfxPrimStrip::Commit()
{
    // Ten vertices give eight triangles. Below three there is no triangle, and with one vertex the
    // unsigned subtraction would wrap. All vertices are handed over, so each must have been set.
    if (IsValid() && m_uiVertices >= 3)
        m_pPrims->CommitPrims(m_Handle, m_uiVertices, m_uiVertices - 2, -1);
}
