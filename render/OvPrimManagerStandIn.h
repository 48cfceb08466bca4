#pragma once
// STAND-IN for the primitive batcher (OvPrimManager) until primitive batching
// and debug drawing land: what the portal walk's punch quad and the full-screen
// fade need of it. The transform reset, AddPrims (material, primitive kind,
// vertex and index counts, the write pointers it answers, list code), the commit
// of the reserved prims and a quad over the whole screen.
// The built-in batcher hands out scratch storage and draws nothing; tests install
// a recording batcher. The real batcher resolves the material by name.
//
// Ownership: the installed batcher is not owned by the slot. Thread: main thread.
// Errors: AddPrims answers 0 (and null pointers) when it cannot reserve.
#include <cstdint>

#include "core/OvRGBA.h"

class OvNodeBase;

// One batched vertex: position (w 0), colour, texture coordinates.
struct OvPrimVertex
{
    float m_afPosition[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    OvRGBA m_Colour;
    float m_afUv[2] = {0.0f, 0.0f};
};

class OvPrimBatcher
{
public:
    virtual ~OvPrimBatcher() = default;
    // Loads the identity into the prim transform.
    virtual void ResetTransform() {}
    // Reserves uiVertices vertices and uiIndices indices of one batch; the write
    // pointers go to ppVertices and ppIndices and the batch's first vertex index to
    // puiBaseVertex. 1 when reserved.
    virtual int AddPrims(const char* pcMaterial, uint32_t uiKind, uint32_t uiVertices, uint32_t uiIndices,
                         OvPrimVertex** ppVertices, uint16_t** ppIndices, uint32_t* puiBaseVertex,
                         uint32_t uiListCode);
    // Commits the reserved prims (vertex count, primitive count, -1).
    virtual void Commit(uint32_t uiVertices, uint32_t uiPrimitives, int32_t iReserved) {}
    // A quad over the whole screen in the colour, drawn with the material (a
    // material definition node) on display-list queue uiQueue.
    virtual void DrawScreenQuad(const OvRGBA& colour, OvNodeBase* pMaterial, uint32_t uiQueue) {}
};

// The installed batcher, or the built-in one.
OvPrimBatcher* OvGetPrimBatcher();
void OvSetPrimBatcher(OvPrimBatcher* pBatcher);
