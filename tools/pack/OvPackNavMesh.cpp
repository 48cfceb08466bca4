/*
 * Writes a navigation mesh by way of the collision mesh packer: a copy of the input gets this
 * chunk's class ids and object size, and the header that comes back is then completed in place.
 */
#include "tools/pack/OvPackNavMesh.h"

#include <cstddef>
#include <cstring>

#include "actor/OvNavMeshRecords.h"

bool OvPackAddNavMesh(OvImageWriter& rWriter, const OvPackNavMeshInput& input, uint32_t* puiHeader,
                      std::string& rError)
{
    OvPackCollMeshInput mesh = input.m_Mesh;
    mesh.m_cOwnerHeaderClassId = OvMakeClassId("ONDH");
    mesh.m_cOwnerDefClassId = OvMakeClassId("ONDN");
    mesh.m_cMeshClassId = OvMakeClassId("ONRN");
    mesh.m_uiMeshObjectSize = OV_RES_NAV_MESH_STORED_SIZE;
    mesh.m_OwnerName = input.m_Name;
    uint32_t uiHeader = 0;
    // On failure *puiHeader is left untouched.
    if (!OvPackAddCollisionMesh(rWriter, mesh, &uiHeader, rError))
        return false;

    OvPackHeader& rHeader = rWriter.m_Headers[uiHeader];
    rHeader.m_bHasTag = input.m_bHasTag;
    rHeader.m_Tag = input.m_Tag;
    // The extra bytes start behind the common base, so its size is taken off the record offset:
    // flags at 104 land at byte 0. Whatever the mesh packer stored here is replaced.
    rHeader.m_Extra.assign(sizeof(OvDefNavMeshHeaderRecord) - sizeof(OvChunkHeaderRecord), 0);
    const uint32_t uiFlags = input.m_uiCollisionFlags;
    std::memcpy(rHeader.m_Extra.data() + offsetof(OvDefNavMeshHeaderRecord, m_uiCollisionFlags) -
                    sizeof(OvChunkHeaderRecord),
                &uiFlags, sizeof(uiFlags));
    rHeader.m_Attributes = input.m_Attributes;
    if (puiHeader)
        *puiHeader = uiHeader;
    return true;
}

bool OvPackDumpNavMeshes(const std::vector<uint8_t>& file, std::string& rOut)
{
    return OvPackDumpMeshBlocks(file, OvMakeClassId("ONRN"), OV_RES_NAV_MESH_STORED_SIZE, rOut);
}
