#pragma once
// OvDefNavMeshHeader ('ONDH', 112 bytes): the nav-mesh chunk of definition images,
// laid out as the collision chunk. It makes an OvDefNavMeshNode named, tagged and
// flagged from the chunk with its collision flags, appended to the nav-mesh
// manager's definitions in load order; its data block (an 'ONRN' mesh) becomes
// the definition's associated node when the image loads.
//
// Ownership: the header owns its name and tag texts; the image keeps its headers.
// Thread: main thread (CreateDefNode lists nodes). Errors: none reported.
#include <cstdint>

#include "actor/OvNavMeshRecords.h"
#include "core/OvChunkHeaderBase.h"

class OvDefNavMeshHeader : public OvChunkHeaderBase
{
public:
    static OV_RTTI s_Rtti;

    // The base defaults with the class words of 'ONDH' and 'ONDN', collision
    // flags 0xF0000, reserved 0.
    OvDefNavMeshHeader();
    ~OvDefNavMeshHeader() override;
    OvDefNavMeshHeader* CreateNew() override { return new OvDefNavMeshHeader; }
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    OvDefNode* CreateDefNode() override;

    void ReadStoredSettings(const OvDefNavMeshHeaderRecord& record);

    uint32_t m_uiCollisionFlags = OV_COLLISION_DEFAULT_FLAGS;
    uint32_t m_uiReserved = 0;
};
