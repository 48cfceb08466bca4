#pragma once
// OvPrimBatcher: what code outside render/debug (the portal walk's punch quad, the
// UI tool node, the full-screen fade) needs of the primitive batcher, which lives
// in render/debug: the transform reset and set, the clip rectangle, AddPrims
// (material name, primitive kind, vertex and index counts, the write pointers it
// answers, list code), the commit of the reserved prims and a quad over the whole
// screen. The prim manager installs its implementation when it opens (the material
// found by name, the vertices written into its block at the commit); until then,
// and in tools, a built-in batcher hands out scratch storage and draws nothing.
// Tests install a recording batcher.
//
// Ownership: the installed batcher is not owned by the slot. Thread: main thread.
// Errors: AddPrims answers 0 (and null pointers) when it cannot reserve.
#include <cstdint>

#include "core/OvRGBA.h"

class OvMatrix44;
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
    // Copies the matrix as the transform of the prims that follow.
    virtual void SetTransform(const OvMatrix44& matrix) {}
    // The clip rectangle (left, top, right, bottom) of the prims that follow; null clears it.
    virtual void SetClipRect(const float* pafRect) {}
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

// The installed batcher, or the built-in one; null installs the built-in one.
OvPrimBatcher* OvGetPrimBatcher();
void OvSetPrimBatcher(OvPrimBatcher* pBatcher);
