#pragma once
// OvPackNavMesh: writes navigation meshes for the image writer: the 'ONDH' chunk
// header (the 104-byte base, collision flags at 104, reserved 0) owning an 'ONRN'
// mesh block - the collision mesh's 240-byte record with its arrays, then the two
// null pointer slots of the polygons and the search record - with the materials
// before them, optional attribute chunks, and the no-weld option that keeps equal
// positions under different vertex indices. A listing of the nav meshes of an
// image serves the command line.
//
// Ownership: plain values. Thread: any. Errors: answers false with a message.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/pack/OvImageWriter.h"
#include "tools/pack/OvPackCollisionMesh.h"

struct OvPackNavMeshInput
{
    OvPackCollMeshInput m_Mesh;                 // the mesh; its name names the definition unless m_Name is set
    std::string m_Name;                         // empty: the mesh's name
    bool m_bHasTag = false;
    std::string m_Tag;
    uint32_t m_uiCollisionFlags = 0xF0000u;
    std::vector<OvPackAttribute> m_Attributes;  // attribute chunks of the definition
};

// Adds the materials, the 'ONRN' block and the 'ONDH' header that owns it; the
// header's index in *puiHeader.
bool OvPackAddNavMesh(OvImageWriter& rWriter, const OvPackNavMeshInput& input, uint32_t* puiHeader,
                      std::string& rError);
// Lists every nav mesh of an image file as stored (the mesh, its two slots, its
// arrays). False when the file holds none.
bool OvPackDumpNavMeshes(const std::vector<uint8_t>& file, std::string& rOut);
