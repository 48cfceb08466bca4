#pragma once
// OvCollObject_Mesh ('OCMN'): the static triangle mesh of level collision, stored in
// a definition image and used there in place: a vertex array, triangle records and
// a box tree over the triangles (at most two children a node, one triangle a
// leaf, node 0 the root). The image loader makes the object from the stored
// 240-byte record (OvCollObject_MeshRecord) after checking it; Init (the node's
// CreateRuntimeData, run on the main thread while the mesh's image is the current
// one) links each triangle to the mesh and resolves its material against the
// chunk headers of that image.
//
// Load checks (a mesh that fails refuses its image, naming file, mesh and
// offset): the arrays lie inside the block; vertex indices are below the vertex
// count; child indices are -1 or below the node count; leaf triangles are below
// the triangle count; each triangle's own index equals its position; no node is
// reached twice from node 0. A material index past the image's chunk-header list,
// or naming a header that made no definition, gives no material and a message.
//
// Ownership: the image block (owned through the node base) holds the arrays; the
// mesh holds one counted reference per resolved material, given back by
// ReleaseResources and the destructor. Mesh shapes and triangles link to the mesh
// without a reference. Thread: main thread. Errors: messages on the standard
// output; no operation fails.
#include <cstdint>
#include <string>
#include <vector>

#include "core/OvNodeBase.h"
#include "core/OvNodeBaseRecord.h"
#include "core/OvResNode.h"
#include "physics/OvCollMeshTriangle.h"

class OvDefNode;
class OvDefFileNode;
class OvImageBlockView;
class OvImageCheck;
class OvMatrix44;

// The stored record, 240 bytes; pointer slots are eight bytes.
struct OvCollObject_MeshRecord
{
    OvNodeBaseRecord m_Base;
    OvStoredPointer m_pOwningDefinition;   // 96
    uint32_t m_uiWord104;
    uint32_t m_uiWord108;
    uint32_t m_uiWord112;
    uint32_t m_auiUnset116[3];
    float m_afVector128[4];
    uint32_t m_uiExtraCount;               // 144
    uint32_t m_uiExtraCapacity;            // 148
    uint16_t m_usExtraGrowStep;            // 152
    uint16_t m_usExtraFlags;               // 154
    uint32_t m_uiUnset156;
    OvStoredPointer m_pExtraRecords;       // 160
    uint32_t m_uiTintCount;                // 168
    uint32_t m_uiWord172;
    OvStoredPointer m_pTintTable;          // 176
    uint32_t m_uiNodeCount;                // 184
    uint32_t m_uiWord188;
    OvStoredPointer m_pNodes;              // 192
    uint32_t m_uiVertexCount;              // 200
    uint32_t m_uiWord204;
    OvStoredPointer m_pVertices;           // 208
    uint32_t m_uiTriangleCount;            // 216
    uint32_t m_uiWord220;
    OvStoredPointer m_pTriangles;          // 224
    uint32_t m_auiUnset232[2];
};

static_assert(std::is_standard_layout_v<OvCollObject_MeshRecord>);
static_assert(sizeof(OvCollObject_MeshRecord) == 240);
static_assert(offsetof(OvCollObject_MeshRecord, m_pOwningDefinition) == 96 &&
              offsetof(OvCollObject_MeshRecord, m_afVector128) == 128 &&
              offsetof(OvCollObject_MeshRecord, m_uiExtraCount) == 144 &&
              offsetof(OvCollObject_MeshRecord, m_usExtraGrowStep) == 152 &&
              offsetof(OvCollObject_MeshRecord, m_usExtraFlags) == 154 &&
              offsetof(OvCollObject_MeshRecord, m_pExtraRecords) == 160 &&
              offsetof(OvCollObject_MeshRecord, m_uiTintCount) == 168 &&
              offsetof(OvCollObject_MeshRecord, m_pTintTable) == 176 &&
              offsetof(OvCollObject_MeshRecord, m_uiNodeCount) == 184 &&
              offsetof(OvCollObject_MeshRecord, m_pNodes) == 192 &&
              offsetof(OvCollObject_MeshRecord, m_uiVertexCount) == 200 &&
              offsetof(OvCollObject_MeshRecord, m_pVertices) == 208 &&
              offsetof(OvCollObject_MeshRecord, m_uiTriangleCount) == 216 &&
              offsetof(OvCollObject_MeshRecord, m_pTriangles) == 224);

inline constexpr uint32_t OV_COLL_OBJECT_MESH_STORED_SIZE = sizeof(OvCollObject_MeshRecord);
// GetResourceKind of a collision mesh.
inline constexpr uint32_t OV_RESOURCE_KIND_COLLISION_MESH = 5;

// The two words a triangle's material carries for collision: the particle word
// (bits 4-11 the surface kind) and the surface flags. Answers false for a node
// that is not a material definition.
bool OvCollReadMaterialWords(const OvNodeBase* pMaterial, uint32_t* puiParticleWord, uint32_t* puiSurfaceFlags);

class OvCollObject_Mesh : public OvResNode
{
    OV_DECLARE_NODE_CLASS(OvCollObject_Mesh)
public:
    OvCollObject_Mesh() = default;
    ~OvCollObject_Mesh() override;

    // Links triangles to the mesh and resolves their materials against the current
    // image (the file manager's); answers 1.
    int CreateRuntimeData() override { return Init(); }
    int Init();
    // The same against a given image root (null: every triangle gets no material).
    int InitWithImage(const OvDefFileNode* pImage);
    // Drops every material reference and empties the extra-record list.
    void DeleteRuntimeData() override { ReleaseResources(); }
    void ReleaseResources();
    uint32_t GetResourceKind() const { return OV_RESOURCE_KIND_COLLISION_MESH; }

    // Draws the mesh in its owning definition's colour (dark red without an
    // instance, dark green with one; white and solid while highlighted).
    void DebugRender() override;
    // Draws the triangles with the matrix and colour word; solid non-zero draws one
    // shaded pass, else a flat pass and a shaded wire pass.
    void DrawDebug(const OvMatrix44& world, uint32_t uiColour, int iSolid) const;
    // True when the name (or "NoName") holds "OV_PVS" in any letter case.
    bool IsVisibilityMesh() const;
    // The colour of triangle i for the caller's colour and the light direction.
    uint32_t GetTriangleDebugColour(uint32_t i, uint32_t uiColour, bool bShading, const OvVector3& light) const;

    // Navigation-mesh queries of the debug layers; a plain collision mesh answers
    // "not a navigation mesh" (false, 0).
    virtual bool IsNavigationMesh() const { return false; }
    virtual bool HasMissingNeighbour(uint32_t uiPolygon) const { return false; }
    virtual bool IsPolygonBlocked(uint32_t uiPolygon) const { return false; }
    virtual bool IsNearBoundary(uint32_t uiPolygon, uint32_t uiMask) const { return false; }
    virtual float GetPolygonClearance(uint32_t uiPolygon, uint32_t uiMask) const { return 0.0f; }

    // Arrays in place (the image block's), counts as stored.
    uint32_t GetTriangleCount() const { return m_uiTriangleCount; }
    uint32_t GetNodeCount() const { return m_uiNodeCount; }
    uint32_t GetVertexCount() const { return m_uiVertexCount; }
    OvCollMeshTriangle* GetTriangle(uint32_t i) const { return m_pTriangles + i; }
    const OvCollMeshNode* GetNode(uint32_t i) const { return m_pNodes + i; }
    const OvCollMeshVertex* GetVertices() const { return m_pVertices; }
    // The material definition of triangle i, or null.
    OvNodeBase* GetMaterial(uint32_t i) const { return i < m_Materials.size() ? m_Materials[i] : nullptr; }
    // Gives triangle i a material (counted; null clears it). For meshes built in
    // code; loaded meshes resolve theirs in Init.
    void SetTriangleMaterial(uint32_t i, OvNodeBase* pMaterial);
    // Surface flags of triangle i's material; a triangle without one passes every
    // mask (all bits set).
    uint32_t GetSurfaceFlags(uint32_t i) const;
    // The owning definition (its instances colour the debug view), or null.
    // Falls back to the resource's back link (the definition that holds it).
    OvDefNode* GetOwningDefinition() const { return m_pOwningDefinition ? m_pOwningDefinition : GetDefinition(); }
    void SetOwningDefinition(OvDefNode* pDef) { m_pOwningDefinition = pDef; }

    // Mesh built in code (tests, tools): the arrays are not owned and must outlive
    // the mesh. Runs the load checks; false (and nothing kept) when they fail.
    bool SetArrays(OvCollMeshVertex* pVertices, uint32_t uiVertexCount, OvCollMeshTriangle* pTriangles,
                   uint32_t uiTriangleCount, OvCollMeshNode* pNodes, uint32_t uiNodeCount);
    // Checks the arrays as the loader does; false with a message in rMessage and,
    // when the fault is a stored word, its address in *ppBadWord (else null).
    static bool CheckArrays(const OvCollMeshVertex* pVertices, uint32_t uiVertexCount,
                            const OvCollMeshTriangle* pTriangles, uint32_t uiTriangleCount,
                            const OvCollMeshNode* pNodes, uint32_t uiNodeCount, std::string& rMessage,
                            const void** ppBadWord);

    // Reads the stored record out of a checked block into the object (loader).
    // The debug tint values, one a triangle (the end of the stored tint table's
    // chain); null or a count of 0: no tint.
    void SetTintValues(const int32_t* piValues, uint32_t uiCount)
    {
        m_piTintValues = piValues;
        m_uiTintCount = uiCount;
    }
    // The loader's record function: checks (pObject null) or reads the stored mesh.
    static bool ReadImageRecord(OvDummyBaseClass* pObject, const OvImageBlockView& block, uint32_t uiOffset,
                                OvImageCheck& rCheck);

private:
    void ReleaseMaterials();

    OvDefNode* m_pOwningDefinition = nullptr;  // not counted
    uint32_t m_uiTintCount = 0;
    const int32_t* m_piTintValues = nullptr;   // in the block; read only by the debug view
    uint32_t m_uiNodeCount = 0;
    OvCollMeshNode* m_pNodes = nullptr;
    uint32_t m_uiVertexCount = 0;
    OvCollMeshVertex* m_pVertices = nullptr;
    uint32_t m_uiTriangleCount = 0;
    OvCollMeshTriangle* m_pTriangles = nullptr;
    std::vector<OvNodeBase*> m_Materials;      // one counted reference per resolved triangle
};
