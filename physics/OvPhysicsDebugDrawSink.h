#pragma once
// OvPhysicsDebugDrawSink: the interface through which the collision shapes and
// meshes draw their debug views: the debug-draw manager's box, sphere and
// cylinder, the prim manager's reservation, commit and world matrix, the camera's
// view axis, the highlight word and a temporary material. Physics' own
// implementation (OvPhysicsDebugDraw) forwards to those managers and is what the
// slot holds by default; tests install recorders. It sits beside the core
// debug-line sink (OvDebugLineSink), which the tree view's boxes use.
//
// Ownership: the installer keeps the implementation alive while installed and
// uninstalls it before destroying it; physics never deletes it.
// Thread: main thread, like all debug drawing. Errors: none.
#include <cstdint>

class OvMatrix44;
class OvNodeBase;
class OvVector3;

// What AddPrims hands back: the first vertex number and the streams to fill.
struct OvPhysicsPrimStream
{
    uint32_t m_uiFirstVertex = 0;
    uint16_t* m_pusIndices = nullptr;   // index count entries
    float* m_pfPositions = nullptr;     // four floats a vertex
    uint32_t* m_puiColours = nullptr;   // one colour word a vertex
};

class OvPhysicsDebugDrawSink
{
public:
    virtual ~OvPhysicsDebugDrawSink() = default;

    // The debug manager's box: full sizes placed by the matrix; the extra words as
    // the caller passes them.
    virtual void DrawBox(const OvMatrix44& world, float fSizeX, float fSizeY, float fSizeZ, int iArg5, int iArg6,
                         int iArg7, int iArg8, uint32_t uiColour, int iArg10, int iArg11) = 0;
    virtual void DrawSphere(uint32_t uiColour, const OvMatrix44& world, float fRadius, uint32_t uiSegments) = 0;
    // A Y-axis cylinder.
    virtual void DrawCylinder(uint32_t uiColour, const OvMatrix44& world, float fHalfHeight, float fRadius) = 0;
    // The debug manager's wire sphere: uiCircles circles of uiSegments segments
    // around the centre (the audio directors' ranges); nothing by default.
    virtual void DrawWireSphere(uint32_t uiColour, const OvVector3& centre, float fRadius, uint32_t uiCircles,
                                uint32_t uiSegments)
    {
    }

    // The prim manager: reserves vertices and 16-bit indices; false when nothing
    // could be reserved (the caller then skips the batch).
    virtual bool AddPrims(OvNodeBase* pMaterial, uint32_t uiPrimitiveKind, uint32_t uiVertexCount,
                          uint32_t uiIndexCount, OvPhysicsPrimStream& rStream, uint32_t uiList) = 0;
    virtual void Commit(OvPhysicsPrimStream& rStream, uint32_t uiVertexCount, uint32_t uiPrimitiveCount,
                        int32_t iArg) = 0;
    virtual void SetWorldMatrix(const OvMatrix44& world) = 0;

    // Scene and camera state the mesh view reads: the current camera's view axis
    // (third row of its world matrix) and the scene-graph manager's highlight word.
    virtual OvVector3 GetCameraViewAxis() = 0;
    virtual uint32_t GetHighlightWord() = 0;
    // A temporary material from the material definitions' pool with its
    // render-state word; null when none can be had.
    virtual OvNodeBase* TakeTemporaryMaterial(uint32_t** ppuiRenderState) = 0;
};

// Installs the implementation (nullptr: none); returns the one installed before.
OvPhysicsDebugDrawSink* OvSetPhysicsDebugDraw(OvPhysicsDebugDrawSink* pDraw);
OvPhysicsDebugDrawSink* OvGetPhysicsDebugDraw();

// Process-wide debug values of the collision and navigation mesh views (the
// navigation-mesh manager binds its attributes to them).
uint32_t& OvCollDebugInfo();   // "DebugInfo": 0 none, 1-8 a layer
uint32_t& OvCollShowPvs();     // "ShowPvs"
uint32_t& OvCollShowOpaque();  // "ShowOpaque"
