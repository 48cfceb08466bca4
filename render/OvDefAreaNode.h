#pragma once
// OvDefAreaNode: the definition of an area, a zone of a level joined to others by
// portals. It is an entity definition (its own geometry, when it has a resource,
// draws as an entity's) that owns the zone's portal array and carries the zone's
// fog and scattering settings. An area is placed in world space: it never
// inherits its parent's transform.
// OvDefAreaHeader: the area chunk ('OVAH', 320 bytes) an area definition is built
// from; read from a definition image (its stored record is OvDefAreaHeaderRecord;
// the portal records are checked and copied when the image is read) or built in
// code with the chunk's defaults.
//
// Ownership: definitions are counted nodes listed by the area manager; the portal
// array belongs to the definition and goes with DeleteRuntimeData or the
// destructor. A header belongs to its image, keeps a plain link to the definition
// made from it and a counted node reference that it releases when destroyed.
// Thread: main thread (the image check runs on the loader thread and touches no node).
// Errors: a chunk whose portal records do not lie in the image refuses the image
// with a message naming the file and the chunk; nothing else is reported.
#include <cstdint>
#include <vector>

#include "core/OvChunkHeaderBase.h"
#include "render/OvAreaRecords.h"
#include "render/OvDefEntityNode.h"

class OvAreaPortal;
class OvSgAreaNode;

class OvDefAreaNode : public OvDefEntityNode
{
    OV_DECLARE_NODE_CLASS(OvDefAreaNode)

public:
    // Entity definition defaults, entity flag bit 0 set, no portals.
    OvDefAreaNode();
    // Destroys the portal array, then the entity definition's part.
    ~OvDefAreaNode() override;

    // "FogNear", "FogFar", "FogMin", "FogMax", "FogColour".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Answers 1 and does nothing else.
    int CreateRuntimeData() override { return 1; }
    void Render() override {}
    // Destroys the portal array (last portal first), then the definition's part.
    void DeleteRuntimeData() override;
    // An area instance (see the .cpp), with one reference for the caller.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;

    // A new array of uiCount portals in their initial state (the old one destroyed).
    void AllocatePortals(uint32_t uiCount);
    void DestroyPortals();
    uint32_t GetPortalCount() const { return m_uiPortalArrayCount; }
    // Portal i, or null past the count.
    OvAreaPortal* GetPortal(uint32_t i) const;

    // --- Fields ---------------------------------------------------------------------
    uint32_t m_uiPortalCountWord = 0;       // the chunk's count word, copied whole
    uint32_t m_uiPortalArrayCount = 0;      // portals in m_pPortals (the word's low byte)
    OvAreaPortal* m_pPortals = nullptr;     // owned, new[]
};

class OvDefAreaHeader : public OvChunkHeaderBase
{
public:
    static OV_RTTI s_Rtti;

    // Class id 'OVAH', size 320, the chunk's defaults.
    OvDefAreaHeader();
    // Releases the node reference.
    ~OvDefAreaHeader() override;
    OvDefAreaHeader* CreateNew() override { return new OvDefAreaHeader; }
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    // Builds, names, lists and links the OvDefAreaNode with its portals (see the .cpp).
    OvDefNode* CreateDefNode() override;

    // The fields of a stored record; the portal records are read by the image code.
    void ReadStoredSettings(const OvDefAreaHeaderRecord& record);

    float m_afBoundsA[4] = {1000000.0f, 1000000.0f, 1000000.0f, 0.0f};
    float m_afBoundsB[4] = {-1000000.0f, -1000000.0f, -1000000.0f, 0.0f};
    float m_afBoundsMin[4] = {1000000.0f, 1000000.0f, 1000000.0f, 0.0f};
    float m_afBoundsMax[4] = {-1000000.0f, -1000000.0f, -1000000.0f, 0.0f};
    std::vector<OvAreaPortalRecord> m_PortalRecords;   // what the portal data slot points at
    uint32_t m_uiPortalCount = 0;                      // low byte only
    uint32_t m_uiEntityFlags = 0;
    OvRenderLodBlock m_Lod;                            // the six entity words
    OvNodeBase* m_pNodeReference = nullptr;            // counted; never copied
    OvFogBlock m_Fog;
    OvScatterBlock m_Scatter;
};
