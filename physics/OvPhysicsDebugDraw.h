#pragma once
// OvPhysicsDebugDraw: physics' own implementation of the collision views' debug
// drawing interface (OvPhysicsDebugDrawSink): boxes, spheres and cylinders go
// to the debug-draw manager, primitive batches, their commit and the world matrix
// to the prim manager, temporary materials come from the material manager's pool,
// the view axis from the active camera. It is what the interface's slot holds
// until a test installs another; with no debug or prim manager nothing is drawn.
//
// Ownership: one static object. Thread: main thread. Errors: none; a refused
// reservation answers false.
#include "physics/OvPhysicsDebugDrawSink.h"
#include "render/debug/OvPrimManager.h"

class OvPhysicsDebugDraw : public OvPhysicsDebugDrawSink
{
public:
    static OvPhysicsDebugDraw& Shared();

    void DrawBox(const OvMatrix44& world, float fSizeX, float fSizeY, float fSizeZ, int iFill, int iBlend,
                 int iDepthFunction, int iDepthWrite, uint32_t uiColour, int iShaded, int iList) override;
    void DrawSphere(uint32_t uiColour, const OvMatrix44& world, float fRadius, uint32_t uiSegments) override;
    void DrawCylinder(uint32_t uiColour, const OvMatrix44& world, float fHalfHeight, float fRadius) override;
    void DrawWireSphere(uint32_t uiColour, const OvVector3& centre, float fRadius, uint32_t uiCircles,
                        uint32_t uiSegments) override;
    bool AddPrims(OvNodeBase* pMaterial, uint32_t uiPrimitiveKind, uint32_t uiVertexCount, uint32_t uiIndexCount,
                  OvPhysicsPrimStream& rStream, uint32_t uiList) override;
    void Commit(OvPhysicsPrimStream& rStream, uint32_t uiVertexCount, uint32_t uiPrimitiveCount,
                int32_t iIndexCount) override;
    void SetWorldMatrix(const OvMatrix44& world) override;
    OvVector3 GetCameraViewAxis() override;
    uint32_t GetHighlightWord() override;
    OvNodeBase* TakeTemporaryMaterial(uint32_t** ppuiRenderState) override;

private:
    OvPrimHandle m_Handle;   // the reservation being written
};
