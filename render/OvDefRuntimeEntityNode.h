#pragma once
// OvDefRuntimeEntityNodeBase and OvDefRuntimeEntityNode: entity definitions whose
// mesh is built by code rather than loaded (the editor grid, the gadget cube, the
// fountain effect). The base names the node "Runtime Entities", carries the
// code-built render-flag mark (bit 22) and makes OvSgRuntimeEntityNode instances;
// OvDefRuntimeEntityNode adds the operations through which a derived class fills
// its mesh resource: counts, streams of each kind, upload. A derived class makes
// an OvResEntity, sets it as the associated node, sets the counts, creates and
// fills the streams, builds its sections and packets and uploads the geometry.
//
// Ownership: counted definitions like every entity definition; the resource is
// the associated node (counted). Thread: main thread.
// Errors: operations without a resource do nothing.
#include <cstdint>

#include "render/OvDefEntityNode.h"

class OvResEntity;

// Render flag of a code-built definition.
inline constexpr uint32_t OV_DEF_CODE_BUILT = 0x400000u;   // bit 22
// Ext flag of a code-built definition.
inline constexpr uint32_t Bnf_RuntimeEntityDef = 0x200u;

class OvDefRuntimeEntityNodeBase : public OvDefEntityNode
{
public:
    static OV_RTTI s_Rtti;
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    // Only derived classes are made.
    OvDefRuntimeEntityNodeBase* CreateNew() override { return nullptr; }

    // The entity definition's defaults, named "Runtime Entities", render flag bit
    // 22 and ext flag 0x200.
    OvDefRuntimeEntityNodeBase();

    // Declares nothing.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
    // A runtime entity instance: transform and level-of-detail flags, fog and
    // scattering (not the colour modifiers), material overrides when there is a
    // resource, the resource's boxes or a point box at the local origin, and
    // ResetLightStack from the definition's render flag bit 21. One reference.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};

class OvDefRuntimeEntityNode : public OvDefRuntimeEntityNodeBase
{
public:
    static OV_RTTI s_Rtti;
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    OvDefRuntimeEntityNode* CreateNew() override { return nullptr; }

    OvDefRuntimeEntityNode() = default;

    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
    // The resource's preparation (levels of detail and leaves); 1 without one.
    int CreateRuntimeData() override;

    // The resource's vertex or index count. Set them before creating streams.
    virtual void SetVertexCount(uint32_t uiCount);
    virtual void SetIndexCount(uint32_t uiCount);
    // uiCount streams of vertex count x 16 (positions, normals), x 4 (colours)
    // or x 8 (texture coordinates) bytes, or index count x 2 bytes (indices).
    // Texture coordinates start cleared; the other creates keep what a stream of
    // the same place already held (create each kind once).
    virtual void CreatePositionStreams(uint32_t uiCount);
    virtual void CreateColourStreams(uint32_t uiCount);
    virtual void CreateNormalStreams(uint32_t uiCount);
    virtual void CreateUvStreams(uint32_t uiCount);
    virtual void CreateIndexStreams(uint32_t uiCount);
    // The resource's upload of its vertices and indices.
    virtual void UploadGeometry();

    // The resource as a drawable resource, or null.
    OvResEntity* GetRuntimeResource() const;

private:
    void CreateStreams(uint32_t uiList, uint32_t uiCount, uint64_t uiBytes, bool bClear);
};
