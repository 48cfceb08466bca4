#pragma once
// OvPackCollisionDefs: writes collision definitions for the image writer.
//   The collision chunk: an 'OCDH' chunk header (the 104-byte base, collision
//   flags at 104, reserved 0) that owns a collision mesh written by the
//   collision-mesh writer; the loader makes an 'OCDN' definition from it and the
//   mesh becomes its associated node. Without a stored definition the collision
//   fields keep their defaults; with one, the chunk carries the definition stored
//   whole (the 256-byte 'OCDN' record: definition record, then the collision
//   fields at 208-248) in its "OvDefCollisionNode" attribute chunk, and the
//   definition takes its fields from it.
//   A stored definition as a data block: the same record, from which the
//   engine's class makes a run-time definition
//   (OvDefCollisionNode::CreateFromStoredRecord).
// The chunk takes an optional "m_iAnimatorControlChannelIndex" attribute chunk.
//
// Ownership: plain values. Thread: any. Errors: answers false with a message.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/pack/OvImageWriter.h"
#include "tools/pack/OvPackCollisionMesh.h"

struct OvPackStoredCollisionDef
{
    std::string m_Name = "CollisionDef";
    bool m_bHasTag = false;
    std::string m_Tag;
    uint32_t m_uiBaseFlags = 0x40080383u;   // FromFile with the constructor value
    uint32_t m_uiCollisionFlags = 0xF0000u;
    uint32_t m_uiShapeKind = 4;
    float m_fRestitution = 0.1f;
    float m_fFriction = 0.5f;
    float m_fSecondFriction = 0.5f;
    uint32_t m_uiDynamic = 0;
    float m_fMass = 10.0f;
    float m_fLinearDamping = 0.0f;
    float m_fAngularDamping = 0.0f;
    uint32_t m_uiUserWord = 0;
};

struct OvPackCollisionChunkInput
{
    OvPackCollMeshInput m_Mesh;                 // the mesh; its name names the definition unless m_Name is set
    std::string m_Name;                         // empty: the mesh's name
    bool m_bHasTag = false;
    std::string m_Tag;
    uint32_t m_uiCollisionFlags = 0xF0000u;
    std::optional<int32_t> m_iChannel;          // the "m_iAnimatorControlChannelIndex" chunk
    // The definition stored whole in the "OvDefCollisionNode" chunk (its name,
    // tag, base and collision flags are the chunk's); none: the defaults.
    std::optional<OvPackStoredCollisionDef> m_Definition;
    std::vector<OvPackAttribute> m_Attributes;  // further chunks, behind the channel chunk
};

// Adds the mesh's materials, the mesh block and the 'OCDH' header that owns it;
// the header's index in *puiHeader.
bool OvPackAddCollisionChunk(OvImageWriter& rWriter, const OvPackCollisionChunkInput& input, uint32_t* puiHeader,
                             std::string& rError);


// The 256-byte record of a stored definition: node and definition record with
// the name and tag slots empty, the instance array usable, the collision fields.
std::vector<uint8_t> OvPackStoredCollisionDefinitionRecord(const OvPackStoredCollisionDef& def);
// The data block of a stored definition: class 'OCDN', object size 256, the
// instance array usable (grow step 1), the collision fields set.
OvPackDataBlock OvPackStoredCollisionDefinitionBlock(const OvPackStoredCollisionDef& def);
