#pragma once
// The stored layouts of collision definitions in definition images:
//   OvDefCollisionNodeRecord (256 bytes): a whole 'OCDN' definition - the
//   definition record's 208 bytes, then the collision fields at 208-248.
//   OvDefCollisionHeaderRecord (112 bytes): the 'OCDH' collision chunk - the
//   chunk-header base's 104 bytes, the collision flags and a reserved word.
// Plain standard-layout records: read and checked as bytes, never cast to nodes;
// the run-time objects are made by their classes from them.
// Thread: any (plain data). Errors: none here; the readers check the block.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/OvChunkHeaderRecord.h"
#include "core/OvDefNodeRecord.h"

// Shape kinds of a collision definition; every other value gives the mesh shape.
inline constexpr uint32_t OV_COLLISION_SHAPE_BOX = 0;
inline constexpr uint32_t OV_COLLISION_SHAPE_SPHERE = 2;
inline constexpr uint32_t OV_COLLISION_SHAPE_CYLINDER = 3;
inline constexpr uint32_t OV_COLLISION_SHAPE_MESH = 4;

// Collision flags of a new definition and of a new chunk; nothing reads them.
inline constexpr uint32_t OV_COLLISION_DEFAULT_FLAGS = 0xF0000u;

struct OvDefCollisionNodeRecord
{
    OvDefNodeRecord m_Def;
    uint32_t m_uiCollisionFlags;    // copied from the chunk; not read
    uint32_t m_uiWord212;           // not read
    uint32_t m_uiShapeKind;         // OV_COLLISION_SHAPE_...
    float m_fRestitution;
    float m_fFriction;
    float m_fSecondFriction;
    uint32_t m_uiDynamic;           // 0: the body is static
    float m_fMass;                  // kilograms
    float m_fLinearDamping;         // used clamped to [0, 1]
    float m_fAngularDamping;        // used clamped to [0, 1]
    uint32_t m_uiUserWord;          // handed to the body
    uint32_t m_uiPad252;
};

static_assert(std::is_standard_layout_v<OvDefCollisionNodeRecord>);
static_assert(std::is_trivially_copyable_v<OvDefCollisionNodeRecord>);
static_assert(sizeof(OvDefCollisionNodeRecord) == 256);
static_assert(offsetof(OvDefCollisionNodeRecord, m_uiCollisionFlags) == 208);
static_assert(offsetof(OvDefCollisionNodeRecord, m_uiWord212) == 212);
static_assert(offsetof(OvDefCollisionNodeRecord, m_uiShapeKind) == 216);
static_assert(offsetof(OvDefCollisionNodeRecord, m_fRestitution) == 220);
static_assert(offsetof(OvDefCollisionNodeRecord, m_fFriction) == 224);
static_assert(offsetof(OvDefCollisionNodeRecord, m_fSecondFriction) == 228);
static_assert(offsetof(OvDefCollisionNodeRecord, m_uiDynamic) == 232);
static_assert(offsetof(OvDefCollisionNodeRecord, m_fMass) == 236);
static_assert(offsetof(OvDefCollisionNodeRecord, m_fLinearDamping) == 240);
static_assert(offsetof(OvDefCollisionNodeRecord, m_fAngularDamping) == 244);
static_assert(offsetof(OvDefCollisionNodeRecord, m_uiUserWord) == 248);

inline constexpr uint32_t OV_DEF_COLLISION_NODE_STORED_SIZE = sizeof(OvDefCollisionNodeRecord);

// The attribute chunk of a collision chunk that carries the definition stored
// whole: an OvDefCollisionNodeRecord.
inline constexpr const char* OV_COLLISION_DEFINITION_CHUNK = "OvDefCollisionNode";

struct OvDefCollisionHeaderRecord
{
    OvChunkHeaderRecord m_Base;
    uint32_t m_uiCollisionFlags;    // copied into the definition
    uint32_t m_uiReserved;          // 0; not read
};

static_assert(std::is_standard_layout_v<OvDefCollisionHeaderRecord>);
static_assert(std::is_trivially_copyable_v<OvDefCollisionHeaderRecord>);
static_assert(sizeof(OvDefCollisionHeaderRecord) == 112);
static_assert(offsetof(OvDefCollisionHeaderRecord, m_uiCollisionFlags) == 104);
static_assert(offsetof(OvDefCollisionHeaderRecord, m_uiReserved) == 108);

inline constexpr uint32_t OV_DEF_COLLISION_HEADER_STORED_SIZE = sizeof(OvDefCollisionHeaderRecord);
