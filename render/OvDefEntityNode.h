#pragma once
// OvDefEntityNode: the definition of an entity, a placed drawable mesh. It holds
// the first mesh resource of a chain of levels of detail (its associated node),
// the render-node values its instances copy, the render flags and the PVS data
// list, makes OvSgEntityNode instances, and offers the copy and material
// operations that build new definitions from it.
// OvDefEntityHeader: the entity chunk ('OEDH', 336 bytes) from which a loaded
// entity definition is made; read from a definition image (its stored record is
// OvDefEntityHeaderRecord) or made at run time with the chunk's defaults.
//
// Ownership: definitions are counted nodes listed by the entity manager; the
// resource chain is counted by the definition. A header belongs to its image,
// keeps a plain link to the definition made from it and a counted node reference
// that it releases when destroyed. Thread: main thread.
// Errors: nothing is reported; operations on missing resources do nothing.
#include <cstdint>
#include <vector>

#include "core/OvChunkHeaderBase.h"
#include "core/OvPtrArray.h"
#include "render/OvDefRenderNode.h"
#include "render/OvEntityRecords.h"

class OvResEntityBase;
class OvSgEntityNode;

// Render flags of an entity definition (m_uiRenderFlags) beyond the render node's.
inline constexpr uint32_t OV_DEF_RAYCAST_LIGHT_OFF = 0x1u;          // bit 0 clear: "RayCastLight"
inline constexpr uint32_t OV_DEF_NO_FOG = 0x2u;                     // bit 1
inline constexpr uint32_t OV_DEF_NO_SCATTERING = 0x4u;              // bit 2
inline constexpr uint32_t OV_DEF_REFLECTION_RENDER = 0x8u;          // bit 3 "ReflectionRender"
inline constexpr uint32_t OV_DEF_PROJECTED_SHADOW_CAST = 0x20u;     // bit 5 "ProjectedShadowCast"
inline constexpr uint32_t OV_DEF_PROJECTED_SHADOW_RECEIVE = 0x40u;  // bit 6
inline constexpr uint32_t OV_DEF_PROJECTOR_RECEIVE = 0x80u;         // bit 7
inline constexpr uint32_t OV_DEF_SHADOW_FOCUS = 0x100u;             // bit 8
inline constexpr uint32_t OV_DEF_RENDER_DEFAULT = 0x2000u;          // bit 13, the constructor's value
inline constexpr uint32_t OV_DEF_RESET_LIGHT_STACK = 0x200000u;     // bit 21
inline constexpr uint32_t OV_DEF_EXCLUDE_CUBE_ENV = 0x400000u;      // bit 22
inline constexpr uint32_t OV_DEF_DISABLE_PLS_LIGHTING = 0x1000000u; // bit 24
// Base flag of entity definitions and instances: "RuntimeLit".
inline constexpr uint32_t Bnf_RuntimeLit = 0x02000000u;             // bit 25

class OvDefEntityNode : public OvDefRenderNode
{
    OV_DECLARE_NODE_CLASS(OvDefEntityNode)

public:
    OvDefEntityNode();
    // Destroys the PVS data items it owns, then the render definition's part.
    ~OvDefEntityNode() override;

    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // A definition draws nothing itself.
    void Render() override {}
    // An entity instance (see InstantiateEntity).
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;

    // The instantiation of an entity: flags, render values, transform, boxes and
    // material overrides; the instance is returned with one reference.
    OvSgEntityNode* InstantiateEntity(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren);
    // The instance InstantiateEntity fills: an OvSgEntityNode here; entity kinds
    // with an instance class of their own (render targets) make theirs.
    virtual OvSgEntityNode* NewInstance() const;

    // The first resource of the chain, or null.
    OvResEntityBase* GetResource() const;

    // --- Copy and material operations -------------------------------------------------
    // A new registered definition holding a copy of all geometry.
    virtual OvDefEntityNode* Duplicate();
    // Swaps the material of every packet that uses pOld; 0 when either is null.
    virtual int ReplaceMaterial(OvNodeBase* pOld, OvNodeBase* pNew);
    // A new definition holding only the packets that use pMaterial.
    virtual OvDefEntityNode* SplitMaterial(OvNodeBase* pMaterial);
    // A new registered copy whose every packet draws with pMaterial (the copy's
    // material list is that one material); one reference for the caller. Null
    // without a material.
    virtual OvDefEntityNode* CreateCopyWithMaterials(OvNodeBase* pMaterial);
    // A new definition filtered by the list (see CopyInto).
    virtual OvDefEntityNode* DuplicateFiltered(const std::vector<OvNodeBase*>* pMaterials, int bExclude);
    // Copies flags, placement, render values and every level of geometry into
    // pTarget. With a list, only the packets whose material is in it (bExclude 0)
    // or not in it (bExclude 1) are copied; without one, every packet. Each copied
    // section keeps its bounds, shadow bit and distance class. 0 for a null target.
    virtual int CopyInto(OvDefEntityNode* pTarget, const std::vector<OvNodeBase*>* pMaterials, int bExclude);
    // The distinct packet materials of the chain appended to rArray (emptied first
    // unless bAppend); answers the array's count.
    virtual uint32_t CollectMaterials(OvPtrArray& rArray, int bAppend);
    // An instance's render flags with the bits this definition decides (light
    // stack reset, reflection, render target, cube-map exclusion, default
    // rendering, shadow-map casting) set from the definition's flags.
    uint32_t InstanceRenderFlags(uint32_t uiInstanceFlags) const;

    // --- Fields -------------------------------------------------------------------------
    OvPtrArray m_PvsData;   // PVS data items; Render tests only whether it is empty
};

class OvDefEntityHeader : public OvChunkHeaderBase
{
public:
    static OV_RTTI s_Rtti;

    // Class id 'OEDH', version 0, size 336, the chunk's defaults.
    OvDefEntityHeader();
    // Releases the node reference.
    ~OvDefEntityHeader() override;
    OvDefEntityHeader* CreateNew() override { return new OvDefEntityHeader; }
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    // Builds, names, lists and links an OvDefEntityNode with every field copied and
    // the attribute chunks bound.
    OvDefNode* CreateDefNode() override;
    // The definition CreateDefNode fills: an OvDefEntityNode here; the headers
    // that share this layout (reflectors, render targets) make their own class.
    virtual OvDefEntityNode* NewDefinition() const;

    // The fields of a stored record (the base's words are read by the loader).
    void ReadStoredSettings(const OvDefEntityHeaderRecord& record);

    uint32_t m_uiTransformFlags = 0;
    OvMatrix44 m_LocalToWorld;
    int32_t m_iAnimatorChannel = 0;
    uint32_t m_uiRenderFlags = 0;
    OvRenderLodBlock m_Lod;
    OvNodeBase* m_pNodeReference = nullptr;  // counted; never copied
    OvFogBlock m_Fog;
    OvScatterBlock m_Scatter;
};
