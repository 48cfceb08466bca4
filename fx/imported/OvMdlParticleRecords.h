#pragma once
// OvMdlParticleRecords: the stored layouts of the imported particle chunks in
// definition images, shared by the loader (fx/imported) and the image packer
// (tools/pack). Four chunk headers continue the 104-byte chunk-header record:
// the system (176 bytes), the emitter (352), the particle shape (320) and the
// field (288). All begin their own part with the transform fields (flags,
// animator channel, local matrix). The particle header carries five ramp
// pointer slots and a name-block slot at 4-byte-aligned offsets: they are read
// through the image view's checked operations, never through these structs.
//
// Ramp records: a 20-byte head (key count at 4, size minimum and maximum at 8
// and 12) followed by n keys of 8 bytes (value word, then the time).
//
// Thread: any (plain data). Errors: none; the loader checks every slot.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/OvChunkHeaderRecord.h"

// The transform part every imported-particle header starts its own bytes with.
struct OvMdlTransformRecord
{
    uint32_t m_uiTransformFlags;
    int32_t m_iAnimatorChannel;
    float m_afLocalMatrix[16];    // rows
};
static_assert(sizeof(OvMdlTransformRecord) == 72);

struct OvDefMdlParticleSystemNodeHeaderRecord
{
    OvChunkHeaderRecord m_Base;
    OvMdlTransformRecord m_Transform;
};

struct OvDefMdlEmitterHeaderRecord
{
    OvChunkHeaderRecord m_Base;
    OvMdlTransformRecord m_Transform;
    float m_afDirection[3];
    uint32_t m_uiPad188;
    float m_afSecond[3];
    uint32_t m_uiPad204;
    float m_aafBoxes[4][4];       // minimum, maximum, minimum, maximum (x, y, z, unused)
    uint32_t m_uiKind;
    uint32_t m_uiVolumeShape;
    float m_fRate;
    float m_fSpeedMin;
    float m_fSpeedMax;
    float m_fSpread;
    float m_fAroundAxisSpeed;
    float m_fKept300;
    float m_fAwayFromCentreSpeed;
    float m_fAlongAxisSpeed;
    float m_fAwayFromAxisSpeed;
    float m_fRandomSpeed;
    float m_fDirectionalSpeed;
    float m_fKept324;
    float m_fKept328;
    float m_fUScrollRate;
    float m_fVScrollRate;
    uint32_t m_uiKept340;
    uint32_t m_uiFlags;
    uint32_t m_uiPad348;
};

// Offsets of the particle header's pointer slots: five ramps in this order, then
// the name block.
enum OvMdlRampKind : uint32_t
{
    OV_MDL_RAMP_COLOUR = 0,
    OV_MDL_RAMP_OPACITY = 1,
    OV_MDL_RAMP_HEIGHT = 2,
    OV_MDL_RAMP_WIDTH = 3,
    OV_MDL_RAMP_ROTATION = 4,
};
inline constexpr uint32_t OV_MDL_RAMP_COUNT = 5;
inline constexpr uint32_t OV_MDL_RAMP_SLOT_OFFSET = 268;
inline constexpr uint32_t OV_MDL_NAME_BLOCK_SLOT_OFFSET = 308;

struct OvDefMdlParticleHeaderRecord
{
    OvChunkHeaderRecord m_Base;
    OvMdlTransformRecord m_Transform;
    float m_afColour[4];
    float m_fLifetimeMin;
    float m_fLifetimeMax;
    uint32_t m_uiMaxParticles;
    uint32_t m_uiColourTableRow;
    float m_fBaseRotation;
    float m_fWidth;
    float m_fHeight;
    uint32_t m_uiParticleFlags;
    uint32_t m_uiOrientationMode;
    uint32_t m_uiKept228;
    uint32_t m_uiNameCount;
    float m_fRotationMin;
    float m_fRotationMax;
    float m_fSpinMin;
    float m_fSpinMax;
    float m_fScaleMin;
    float m_fScaleMax;
    int32_t m_iMaterialIndex;
    uint32_t m_uiPad264;
    OvStoredPointer m_aRampSlots[OV_MDL_RAMP_COUNT];   // checked reads only
    OvStoredPointer m_NameBlockSlot;                   // checked reads only
    uint32_t m_uiPad316;
};

struct OvDefMdlParticleFieldHeaderRecord
{
    OvChunkHeaderRecord m_Base;
    OvMdlTransformRecord m_Transform;
    uint32_t m_uiKind;
    float m_fMagnitude;
    float m_fAttenuation;
    float m_fMaxDistance;
    uint32_t m_uiFieldFlags;
    uint32_t m_auiPad196[3];
    float m_afDirection[3];
    uint32_t m_uiPad220;
    float m_aafBoxes[4][4];
};

#define OV_MDL_RECORD_LAYOUT(T) static_assert(std::is_standard_layout_v<T> && std::is_trivially_copyable_v<T>)
OV_MDL_RECORD_LAYOUT(OvDefMdlParticleSystemNodeHeaderRecord);
OV_MDL_RECORD_LAYOUT(OvDefMdlEmitterHeaderRecord);
OV_MDL_RECORD_LAYOUT(OvDefMdlParticleHeaderRecord);
OV_MDL_RECORD_LAYOUT(OvDefMdlParticleFieldHeaderRecord);
#undef OV_MDL_RECORD_LAYOUT

static_assert(sizeof(OvDefMdlParticleSystemNodeHeaderRecord) == 176);
static_assert(offsetof(OvDefMdlParticleSystemNodeHeaderRecord, m_Transform) == 104);
static_assert(offsetof(OvDefMdlParticleSystemNodeHeaderRecord, m_Transform) + offsetof(OvMdlTransformRecord, m_iAnimatorChannel) == 108);
static_assert(offsetof(OvDefMdlParticleSystemNodeHeaderRecord, m_Transform) + offsetof(OvMdlTransformRecord, m_afLocalMatrix) == 112);

static_assert(sizeof(OvDefMdlEmitterHeaderRecord) == 352);
static_assert(offsetof(OvDefMdlEmitterHeaderRecord, m_afDirection) == 176);
static_assert(offsetof(OvDefMdlEmitterHeaderRecord, m_afSecond) == 192);
static_assert(offsetof(OvDefMdlEmitterHeaderRecord, m_aafBoxes) == 208);
static_assert(offsetof(OvDefMdlEmitterHeaderRecord, m_uiKind) == 272);
static_assert(offsetof(OvDefMdlEmitterHeaderRecord, m_uiVolumeShape) == 276);
static_assert(offsetof(OvDefMdlEmitterHeaderRecord, m_fRate) == 280);
static_assert(offsetof(OvDefMdlEmitterHeaderRecord, m_fSpread) == 292);
static_assert(offsetof(OvDefMdlEmitterHeaderRecord, m_fAroundAxisSpeed) == 296);
static_assert(offsetof(OvDefMdlEmitterHeaderRecord, m_fAwayFromCentreSpeed) == 304);
static_assert(offsetof(OvDefMdlEmitterHeaderRecord, m_fRandomSpeed) == 316);
static_assert(offsetof(OvDefMdlEmitterHeaderRecord, m_fDirectionalSpeed) == 320);
static_assert(offsetof(OvDefMdlEmitterHeaderRecord, m_fUScrollRate) == 332);
static_assert(offsetof(OvDefMdlEmitterHeaderRecord, m_fVScrollRate) == 336);
static_assert(offsetof(OvDefMdlEmitterHeaderRecord, m_uiFlags) == 344);

static_assert(sizeof(OvDefMdlParticleHeaderRecord) == 320);
static_assert(offsetof(OvDefMdlParticleHeaderRecord, m_afColour) == 176);
static_assert(offsetof(OvDefMdlParticleHeaderRecord, m_fLifetimeMin) == 192);
static_assert(offsetof(OvDefMdlParticleHeaderRecord, m_uiMaxParticles) == 200);
static_assert(offsetof(OvDefMdlParticleHeaderRecord, m_uiColourTableRow) == 204);
static_assert(offsetof(OvDefMdlParticleHeaderRecord, m_uiParticleFlags) == 220);
static_assert(offsetof(OvDefMdlParticleHeaderRecord, m_uiOrientationMode) == 224);
static_assert(offsetof(OvDefMdlParticleHeaderRecord, m_uiNameCount) == 232);
static_assert(offsetof(OvDefMdlParticleHeaderRecord, m_fRotationMin) == 236);
static_assert(offsetof(OvDefMdlParticleHeaderRecord, m_fScaleMax) == 256);
static_assert(offsetof(OvDefMdlParticleHeaderRecord, m_iMaterialIndex) == 260);
static_assert(offsetof(OvDefMdlParticleHeaderRecord, m_aRampSlots) == OV_MDL_RAMP_SLOT_OFFSET);
static_assert(offsetof(OvDefMdlParticleHeaderRecord, m_NameBlockSlot) == OV_MDL_NAME_BLOCK_SLOT_OFFSET);

static_assert(sizeof(OvDefMdlParticleFieldHeaderRecord) == 288);
static_assert(offsetof(OvDefMdlParticleFieldHeaderRecord, m_uiKind) == 176);
static_assert(offsetof(OvDefMdlParticleFieldHeaderRecord, m_fMaxDistance) == 188);
static_assert(offsetof(OvDefMdlParticleFieldHeaderRecord, m_uiFieldFlags) == 192);
static_assert(offsetof(OvDefMdlParticleFieldHeaderRecord, m_afDirection) == 208);
static_assert(offsetof(OvDefMdlParticleFieldHeaderRecord, m_aafBoxes) == 224);

inline constexpr uint32_t OV_MDL_SYSTEM_HEADER_SIZE = sizeof(OvDefMdlParticleSystemNodeHeaderRecord);
inline constexpr uint32_t OV_MDL_EMITTER_HEADER_SIZE = sizeof(OvDefMdlEmitterHeaderRecord);
inline constexpr uint32_t OV_MDL_PARTICLE_HEADER_SIZE = sizeof(OvDefMdlParticleHeaderRecord);
inline constexpr uint32_t OV_MDL_FIELD_HEADER_SIZE = sizeof(OvDefMdlParticleFieldHeaderRecord);

// Ramp records.
inline constexpr uint32_t OV_MDL_RAMP_HEAD_SIZE = 20;
inline constexpr uint32_t OV_MDL_RAMP_KEY_SIZE = 8;
inline constexpr uint32_t OV_MDL_RAMP_COUNT_OFFSET = 4;
inline constexpr uint32_t OV_MDL_RAMP_MIN_OFFSET = 8;
inline constexpr uint32_t OV_MDL_RAMP_MAX_OFFSET = 12;

// The two chunks of emitter and field definitions that no attribute declares.
inline constexpr const char* OV_MDL_NODE_COUNT_CHUNK = "ParticleNodeCount";
inline constexpr const char* OV_MDL_NODE_NAMES_CHUNK = "ParticleNodeNames";
inline constexpr const char* OV_MDL_RATE_CHUNK = "rate";
// The most particles a shape holds.
inline constexpr uint32_t OV_MDL_MAX_PARTICLES = 500;
