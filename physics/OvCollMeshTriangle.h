#pragma once
// OvCollMeshTriangle, OvCollMeshNode and OvCollMeshVertex: the stored records of a
// collision mesh (OvCollObject_Mesh), used in place inside the loaded image block.
// Their sizes and offsets are part of the image format and pinned below.
//
// Ownership: the records belong to the mesh's image block; the triangle's owner
// link is written when the mesh's runtime data is created and is not counted.
// Thread: main thread. Errors: none; the mesh's load checks make every index valid
// before anything reads them.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/OvVector3.h"

class OvCollObject_Mesh;
struct OvCollisionBounds;

// One vertex: x, y, z and a fourth word nobody reads.
struct OvCollMeshVertex
{
    float x;
    float y;
    float z;
    uint32_t m_uiUnused;
};

struct OvCollMeshTriangle
{
    float m_afNormal[4];              // unit plane normal, fourth word not read
    OvCollObject_Mesh* m_pOwner;      // eight-byte slot: written at runtime-data creation
    uint32_t m_uiOwnIndex;            // position in the triangle array
    uint32_t m_auiVertex[3];          // vertex indices
    int32_t m_iMaterial;              // chunk-header index of the image, negative: none
    uint32_t m_uiUnused;

    // The record's own address: its first 16 bytes are the normal.
    const OvVector3* GetNormal() const { return reinterpret_cast<const OvVector3*>(this); }
    // The entry of vertex index 0 in the owner mesh's vertex array.
    const OvVector3* GetVertex0() const;
    // Vertex i as a vector (w 0).
    OvVector3 GetVertex(uint32_t i) const;
    OvVector3 GetEdge1() const;   // vertex 1 - vertex 0, w 0
    OvVector3 GetEdge2() const;   // vertex 2 - vertex 0, w 0
    // Writes x, y, z of the centroid; the fourth word of rOut is left as it was.
    void GetCentroid(OvVector3& rOut) const;
    // The empty box grown by the three vertices, both pairs.
    void GetBounds(OvCollisionBounds& rOut) const;
};

struct OvCollMeshNode
{
    float m_afCentre[4];       // box centre, fourth word not read
    float m_afHalfExtents[4];  // box half extents, fourth word not read
    int32_t m_iChildA;         // node index, -1 none; visited first
    int32_t m_iChildB;         // node index, -1 none
    int32_t m_iTriangle;       // triangle index of a leaf, -1 for an inner node
    uint32_t m_uiUnused;
};

static_assert(std::is_standard_layout_v<OvCollMeshTriangle> && std::is_standard_layout_v<OvCollMeshNode>);
static_assert(sizeof(OvCollMeshVertex) == 16);
static_assert(sizeof(OvCollMeshTriangle) == 48);
static_assert(offsetof(OvCollMeshTriangle, m_pOwner) == 16 && offsetof(OvCollMeshTriangle, m_uiOwnIndex) == 24 &&
              offsetof(OvCollMeshTriangle, m_auiVertex) == 28 && offsetof(OvCollMeshTriangle, m_iMaterial) == 40 &&
              offsetof(OvCollMeshTriangle, m_uiUnused) == 44);
static_assert(sizeof(OvCollMeshNode) == 48);
static_assert(offsetof(OvCollMeshNode, m_afHalfExtents) == 16 && offsetof(OvCollMeshNode, m_iChildA) == 32 &&
              offsetof(OvCollMeshNode, m_iChildB) == 36 && offsetof(OvCollMeshNode, m_iTriangle) == 40);
