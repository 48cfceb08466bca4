/*
 * Turns collision definition settings into input for the image writer, either as a chunk header
 * that owns a mesh or as a stored record. The chunk path lets the mesh writer add materials, block
 * and header, then extends that header in place. Both stored forms take the bytes behind the node
 * record from DefinitionFields, so the attribute chunk and the data block agree on them. They
 * differ in the node part: the record function writes its own, while the block function hands over
 * name, tag and flags as members.
 */
#include "tools/pack/OvPackCollisionDefs.h"

#include <cstddef>
#include <cstring>

#include "core/OvAttribute.h"
#include "physics/OvDefCollisionRecords.h"

namespace
{
template <class T>
void Put(std::vector<uint8_t>& rBytes, size_t uiOffset, T value)
{
    std::memcpy(rBytes.data() + uiOffset, &value, sizeof(T));
}
}  // namespace

bool OvPackAddCollisionChunk(OvImageWriter& rWriter, const OvPackCollisionChunkInput& input, uint32_t* puiHeader,
                             std::string& rError)
{
    // The mesh input is copied because the owner's class ids and name are set on it; an empty name
    // makes the mesh writer fall back to the mesh's own.
    OvPackCollMeshInput mesh = input.m_Mesh;
    mesh.m_cOwnerHeaderClassId = OvMakeClassId("OCDH");
    mesh.m_cOwnerDefClassId = OvMakeClassId("OCDN");
    mesh.m_OwnerName = input.m_Name;
    uint32_t uiHeader = 0;
    if (!OvPackAddCollisionMesh(rWriter, mesh, &uiHeader, rError))
        return false;

    // This reference points into the writer's header vector, so no header may be added while it is
    // in use.
    OvPackHeader& rHeader = rWriter.m_Headers[uiHeader];
    rHeader.m_bHasTag = input.m_bHasTag;
    rHeader.m_Tag = input.m_Tag;
    // Behind the 104-byte base: the collision flags and the reserved word.
    rHeader.m_Extra.assign(sizeof(OvDefCollisionHeaderRecord) - sizeof(OvChunkHeaderRecord), 0);
    // m_Extra starts behind the chunk header, so the header's size is taken off the record offset:
    // the flags at 104 land at 0.
    Put(rHeader.m_Extra, offsetof(OvDefCollisionHeaderRecord, m_uiCollisionFlags) - sizeof(OvChunkHeaderRecord),
        input.m_uiCollisionFlags);
    // Tests whether a channel was given, not its value, so a channel of 0 or -1 is still written.
    if (input.m_iChannel)
        rHeader.m_Attributes.push_back(OvPackAttribute::Int("m_iAnimatorControlChannelIndex", *input.m_iChannel));
    if (input.m_Definition)
    {
        OvPackAttribute stored;
        stored.m_Name = OV_COLLISION_DEFINITION_CHUNK;
        stored.m_uiTypeCode = ATTR_TYPE_BYTES;
        stored.m_Data = OvPackStoredCollisionDefinitionRecord(*input.m_Definition);
        rHeader.m_Attributes.push_back(std::move(stored));
    }
    rHeader.m_Attributes.insert(rHeader.m_Attributes.end(), input.m_Attributes.begin(), input.m_Attributes.end());
    if (puiHeader)
        *puiHeader = uiHeader;
    return true;
}

namespace
{
// The definition's bytes behind the node record.
std::vector<uint8_t> DefinitionFields(const OvPackStoredCollisionDef& def)
{
    constexpr size_t kNodeRecord = sizeof(OvNodeBaseRecord);
    std::vector<uint8_t> fields(OV_DEF_COLLISION_NODE_STORED_SIZE - kNodeRecord, 0);
    // Turns an offset in the whole record into one in the field bytes, which start behind the node
    // record.
    auto at = [](size_t uiOffset) { return uiOffset - kNodeRecord; };
    // A usable instance array: count 0, no storage, grow step 1.
    Put(fields, at(offsetof(OvDefNodeRecord, m_Instances) + offsetof(OvStoredPtrArray, m_uiGrowStep)), uint16_t(1));
    using R = OvDefCollisionNodeRecord;
    Put(fields, at(offsetof(R, m_uiCollisionFlags)), def.m_uiCollisionFlags);
    Put(fields, at(offsetof(R, m_uiShapeKind)), def.m_uiShapeKind);
    Put(fields, at(offsetof(R, m_fRestitution)), def.m_fRestitution);
    Put(fields, at(offsetof(R, m_fFriction)), def.m_fFriction);
    Put(fields, at(offsetof(R, m_fSecondFriction)), def.m_fSecondFriction);
    Put(fields, at(offsetof(R, m_uiDynamic)), def.m_uiDynamic);
    Put(fields, at(offsetof(R, m_fMass)), def.m_fMass);
    Put(fields, at(offsetof(R, m_fLinearDamping)), def.m_fLinearDamping);
    Put(fields, at(offsetof(R, m_fAngularDamping)), def.m_fAngularDamping);
    Put(fields, at(offsetof(R, m_uiUserWord)), def.m_uiUserWord);
    return fields;
}
}  // namespace

std::vector<uint8_t> OvPackStoredCollisionDefinitionRecord(const OvPackStoredCollisionDef& def)
{
    std::vector<uint8_t> bytes(sizeof(OvNodeBaseRecord), 0);
    // Base flags are the one node field set here; the rest of the node record stays zero,
    // including the name and tag slots.
    Put(bytes, offsetof(OvNodeBaseRecord, m_uiBaseFlags), def.m_uiBaseFlags);
    const std::vector<uint8_t> fields = DefinitionFields(def);
    bytes.insert(bytes.end(), fields.begin(), fields.end());
    return bytes;
}

OvPackDataBlock OvPackStoredCollisionDefinitionBlock(const OvPackStoredCollisionDef& def)
{
    OvPackDataBlock block;
    block.m_cClassId = OvMakeClassId("OCDN");
    block.m_uiObjectSize = OV_DEF_COLLISION_NODE_STORED_SIZE;
    block.m_bHasName = true;
    block.m_Name = def.m_Name;
    block.m_bHasTag = def.m_bHasTag;
    block.m_Tag = def.m_Tag;
    block.m_uiBaseFlags = def.m_uiBaseFlags;
    block.m_Fields = DefinitionFields(def);
    return block;
}
