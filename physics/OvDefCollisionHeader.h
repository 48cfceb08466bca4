#pragma once
// OvDefCollisionHeader ('OCDH', 112 bytes): the collision chunk of definition
// images. It always makes an OvDefCollisionNode with the default collision
// fields, named, tagged and flagged from the chunk, with the chunk's collision
// flags; its data block (a collision mesh) becomes the definition's associated
// node when the image loads.
//
// Ownership: the header owns its name and tag texts; the image keeps its headers.
// Thread: main thread (CreateDefNode lists nodes).
// Errors: none reported.
#include <cstdint>

#include "core/OvChunkHeaderBase.h"
#include "physics/OvDefCollisionRecords.h"

class OvDefCollisionHeader : public OvChunkHeaderBase
{
public:
    static OV_RTTI s_Rtti;

    // The base defaults with the class words of 'OCDH', the definition class
    // 'OCDN', collision flags 0xF0000, reserved 0.
    OvDefCollisionHeader();
    ~OvDefCollisionHeader() override;
    OvDefCollisionHeader* CreateNew() override { return new OvDefCollisionHeader; }
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    // A new OvDefCollisionNode: the header's flags, name, tag and collision flags,
    // appended to its manager's definitions, linked with this header, and the
    // attribute chunks bound and registered.
    OvDefNode* CreateDefNode() override;

    void ReadStoredSettings(const OvDefCollisionHeaderRecord& record);

    uint32_t m_uiCollisionFlags = OV_COLLISION_DEFAULT_FLAGS;
    uint32_t m_uiReserved = 0;
};
