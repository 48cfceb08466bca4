/*
 * Passes the physics code's debug drawing on to the engine's debug, primitive, camera, scene and
 * material managers. Each manager is looked up at the time of the call, and while it does not
 * exist the call draws nothing or answers zero, false or null. Custom geometry takes two steps:
 * AddPrims opens a stream for the caller to fill, then Commit submits it. Both share m_Handle, so
 * one stream has to be committed before the next is opened.
 */
#include "physics/OvPhysicsDebugDraw.h"

#include "core/OvFrameBufferIndex.h"
#include "core/OvVector4.h"
#include "render/debug/OvDebugManager.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvMaterialManager.h"
#include "world/OvCameraManager.h"
#include "world/OvSceneGraphManager.h"
#include "world/OvSgCameraNode.h"

OvPhysicsDebugDraw& OvPhysicsDebugDraw::Shared()
{
    static OvPhysicsDebugDraw s_Draw;
    return s_Draw;
}

void OvPhysicsDebugDraw::DrawBox(const OvMatrix44& world, float fSizeX, float fSizeY, float fSizeZ, int iFill,
                                 int iBlend, int iDepthFunction, int iDepthWrite, uint32_t uiColour, int iShaded,
                                 int iList)
{
    if (OvDebugManager* pDebug = OvDebugManager::Get())
        pDebug->DrawSolidBox(world, fSizeX, fSizeY, fSizeZ, uint32_t(iFill), uint32_t(iBlend), uint32_t(iDepthFunction),
                             uint32_t(iDepthWrite), uiColour, iShaded, uint32_t(iList));
}

void OvPhysicsDebugDraw::DrawSphere(uint32_t uiColour, const OvMatrix44& world, float fRadius, uint32_t uiSegments)
{
    if (OvDebugManager* pDebug = OvDebugManager::Get())
        pDebug->DrawOrientedSphere(uiColour, world, fRadius, uiSegments);
}

void OvPhysicsDebugDraw::DrawCylinder(uint32_t uiColour, const OvMatrix44& world, float fHalfHeight, float fRadius)
{
    if (OvDebugManager* pDebug = OvDebugManager::Get())
        pDebug->DrawCylinder(uiColour, world, fHalfHeight, fRadius);
}

void OvPhysicsDebugDraw::DrawWireSphere(uint32_t uiColour, const OvVector3& centre, float fRadius, uint32_t uiCircles,
                                        uint32_t uiSegments)
{
    if (OvDebugManager* pDebug = OvDebugManager::Get())
        pDebug->DrawMeridianSphere(uiColour, OvVector4(centre.x, centre.y, centre.z, 1.0f), fRadius, uiCircles,
                                   uiSegments);
}

bool OvPhysicsDebugDraw::AddPrims(OvNodeBase* pMaterial, uint32_t uiPrimitiveKind, uint32_t uiVertexCount,
                                  uint32_t uiIndexCount, OvPhysicsPrimStream& rStream, uint32_t uiList)
{
    // Cleared first, so that a failed call leaves the caller no pointers from an earlier stream.
    rStream = OvPhysicsPrimStream();
    OvPrimManager* pPrims = OvPrimManager::Get();
    // The manager takes the index count before the vertex count, the reverse of this method's
    // order; a mix-up would still compile, as both are uint32_t.
    if (!pPrims || !pPrims->AddPrims(pMaterial, uiPrimitiveKind, uiIndexCount, uiVertexCount, &m_Handle, uiList))
        return false;
    rStream.m_uiFirstVertex = m_Handle.m_uiFirstVertex;
    rStream.m_pusIndices = m_Handle.GetIndices();
    rStream.m_pfPositions = reinterpret_cast<float*>(m_Handle.GetPositions());
    rStream.m_puiColours = m_Handle.GetColours();
    return true;
}

void OvPhysicsDebugDraw::Commit(OvPhysicsPrimStream& rStream, uint32_t uiVertexCount, uint32_t uiPrimitiveCount,
                                int32_t iIndexCount)
{
    OvPrimManager* pPrims = OvPrimManager::Get();
    if (pPrims && m_Handle.IsValid())
        pPrims->CommitPrims(m_Handle, uiVertexCount, uiPrimitiveCount, iIndexCount);
    // Forgets the stream; the pointers AddPrims handed out should not be written after this.
    m_Handle = OvPrimHandle();
}

void OvPhysicsDebugDraw::SetWorldMatrix(const OvMatrix44& world)
{
    if (OvPrimManager* pPrims = OvPrimManager::Get())
        pPrims->SetTransform(world);
}

OvVector3 OvPhysicsDebugDraw::GetCameraViewAxis()
{
    OvCameraManager* pCameras = OvCameraManager::Get();
    // The cast gives null both when no camera is active and when the active one is of another
    // type; either way the answer is a default vector.
    auto* pCamera = pCameras ? dynamic_cast<OvSgCameraNode*>(pCameras->m_pActiveCamera) : nullptr;
    if (!pCamera)
        return OvVector3();
    const OvMatrix44& world = pCamera->GetWorldMatrix(FrameBufferIndex.load());
    // The third row is the camera's z axis in world space. It is not normalised here, so any scale
    // in the matrix stays in the result.
    return OvVector3(world.m[2][0], world.m[2][1], world.m[2][2]);
}

uint32_t OvPhysicsDebugDraw::GetHighlightWord()
{
    const OvSceneGraphManager* pScenes = OvSceneGraphManager::Get();
    return pScenes ? pScenes->m_uiDebugHighlight : 0;
}

OvNodeBase* OvPhysicsDebugDraw::TakeTemporaryMaterial(uint32_t** ppuiRenderState)
{
    OvMaterialManager* pMaterials = OvMaterialManager::Get();
    OvDefMaterialNode* pMaterial = pMaterials ? pMaterials->TakePooledMaterial() : nullptr;
    // The state pointer is optional for the caller. It points into the material itself, so it
    // lasts no longer than that node.
    if (ppuiRenderState)
        *ppuiRenderState = pMaterial ? &pMaterial->m_BasicState_m_uiState : nullptr;
    return pMaterial;
}
