#pragma once
// The stored layouts of navigation meshes in definition images:
//   OvResNavMeshRecord (256 bytes): an 'ONRN' mesh - the 240-byte collision-mesh
//   record, then two eight-byte pointer slots (the polygons at 240, the search
//   record at 248) that are stored null and never read.
//   OvDefNavMeshHeaderRecord (112 bytes): the 'ONDH' chunk - the chunk-header
//   base's 104 bytes, the collision flags (default 0xF0000) and a reserved word.
// Plain standard-layout records, read and checked as bytes; the run-time objects
// are made by their classes from them. Thread: any. Errors: none here.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "physics/OvCollObject_Mesh.h"
#include "physics/OvDefCollisionRecords.h"

struct OvResNavMeshRecord
{
    OvCollObject_MeshRecord m_Mesh;
    OvStoredPointer m_pPolygons;        // 240: null on disk, never read
    OvStoredPointer m_pSearchRecord;    // 248: null on disk, never read
};

static_assert(std::is_standard_layout_v<OvResNavMeshRecord>);
static_assert(sizeof(OvResNavMeshRecord) == 256);
static_assert(offsetof(OvResNavMeshRecord, m_pPolygons) == 240 &&
              offsetof(OvResNavMeshRecord, m_pSearchRecord) == 248);

inline constexpr uint32_t OV_RES_NAV_MESH_STORED_SIZE = sizeof(OvResNavMeshRecord);

// The nav-mesh chunk has the collision chunk's layout.
using OvDefNavMeshHeaderRecord = OvDefCollisionHeaderRecord;
static_assert(sizeof(OvDefNavMeshHeaderRecord) == 112 &&
              offsetof(OvDefNavMeshHeaderRecord, m_uiCollisionFlags) == 104 &&
              offsetof(OvDefNavMeshHeaderRecord, m_uiReserved) == 108);

inline constexpr uint32_t OV_DEF_NAV_MESH_HEADER_STORED_SIZE = sizeof(OvDefNavMeshHeaderRecord);
