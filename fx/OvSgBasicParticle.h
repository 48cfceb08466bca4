#pragma once
// The records of classic particles. Particles are not nodes: each is plain data
// in its particle system's pool, with no virtual table, copied member by member
// (a vector copy writes 0 into its fourth component). The three records nest:
// OvSgParticleBase (state, index, flags, owner, ages, colour), OvSgStaticParticle
// (placement, scale and texture rectangle) and OvSgBasicParticle (motion). State,
// index and flags share the first 32-bit word: state in the low byte, the pool
// index in the next two, the flags in the top byte.
//
// Ownership: the pool owns the record; the owner pointer names the particle type
// instance that spawned it and holds no reference. An instance takes its records
// out of every pool when its runtime data go or it is destroyed, so no record
// outlives its owner.
// Thread: main thread. Errors: none.
#include <cstddef>
#include <cstdint>

#include "core/OvVector3.h"

class OvSgNode;

enum : uint8_t
{
    OV_PARTICLE_STATE_NEW = 0,
    OV_PARTICLE_STATE_ALIVE = 1,
    OV_PARTICLE_STATE_DYING = 2,
    OV_PARTICLE_STATE_DEAD = 3,
};

inline constexpr uint8_t OV_PARTICLE_FLAG_DRAWN = 0x1u;
inline constexpr uint8_t OV_PARTICLE_FLIP_U = 0x2u;
inline constexpr uint8_t OV_PARTICLE_FLIP_V = 0x4u;
inline constexpr uint8_t OV_PARTICLE_FLIP_SHIFT = 1;
inline constexpr uint8_t OV_PARTICLE_FLIP_MASK = OV_PARTICLE_FLIP_U | OV_PARTICLE_FLIP_V;

// The copy every record uses for its vectors: x, y, z and a fourth component of 0.
inline OvVector3 OvCopyParticleVector(const OvVector3& v)
{
    return OvVector3(v.x, v.y, v.z);
}

struct OvSgParticleBase
{
    uint8_t m_uiState = OV_PARTICLE_STATE_NEW;
    uint8_t m_auiIndex[2] = {0, 0};             // position in the pool's pointer array, low byte first
    uint8_t m_uiFlags = OV_PARTICLE_FLAG_DRAWN;
    OvSgNode* m_pOwner = nullptr;               // the particle type instance; not counted
    float m_fAge = 0.0f;                        // seconds since birth, dying phase included
    float m_fLife = -1.0f;                      // seconds alive; below 0 never ends
    float m_fDyingTime = 0.0f;                  // seconds of the dying phase; 0: dead at once
    uint32_t m_uiColour = 0;                    // 0xAARRGGBB; set by InitParticle

    uint32_t GetIndex() const { return uint32_t(m_auiIndex[0]) | (uint32_t(m_auiIndex[1]) << 8); }
    void SetIndex(uint32_t uiIndex)
    {
        m_auiIndex[0] = uint8_t(uiIndex);
        m_auiIndex[1] = uint8_t(uiIndex >> 8);
    }
    uint32_t GetFlipState() const { return (m_uiFlags & OV_PARTICLE_FLIP_MASK) >> OV_PARTICLE_FLIP_SHIFT; }
    void SetFlipState(uint32_t uiState)
    {
        m_uiFlags = uint8_t((m_uiFlags & ~OV_PARTICLE_FLIP_MASK) | ((uiState & 3u) << OV_PARTICLE_FLIP_SHIFT));
    }
    bool IsDrawn() const { return (m_uiFlags & OV_PARTICLE_FLAG_DRAWN) != 0; }
    void SetDrawn(bool bDrawn)
    {
        m_uiFlags = uint8_t(bDrawn ? (m_uiFlags | OV_PARTICLE_FLAG_DRAWN) : (m_uiFlags & ~OV_PARTICLE_FLAG_DRAWN));
    }
};

struct OvSgStaticParticle : OvSgParticleBase
{
    OvSgStaticParticle() = default;
    OvSgStaticParticle(const OvSgStaticParticle& o) { *this = o; }
    OvSgStaticParticle& operator=(const OvSgStaticParticle& o)
    {
        static_cast<OvSgParticleBase&>(*this) = o;
        m_uiResting = o.m_uiResting;
        m_fAffectorMultiplier = o.m_fAffectorMultiplier;
        m_Position = OvCopyParticleVector(o.m_Position);
        m_Scale = OvCopyParticleVector(o.m_Scale);
        m_BaseScale = OvCopyParticleVector(o.m_BaseScale);
        for (int i = 0; i < 4; ++i)
            m_afUV[i] = o.m_afUV[i];
        return *this;
    }

    uint32_t m_uiResting = 0;                   // 0 or 1, set by collisions (Basic records)
    float m_fAffectorMultiplier = 1.0f;         // strength of forces and collisions (Basic records)
    OvVector3 m_Position;                       // world space, or system space with SystemSpace
    OvVector3 m_Scale;                          // x half width, y half height, z cross size
    OvVector3 m_BaseScale;                      // the scale at birth
    float m_afUV[4] = {0.0f, 0.0f, 1.0f, 1.0f};  // U0, V0, U1, V1
};

struct OvSgBasicParticle : OvSgStaticParticle
{
    OvSgBasicParticle() = default;
    OvSgBasicParticle(const OvSgBasicParticle& o) : OvSgStaticParticle() { *this = o; }
    OvSgBasicParticle& operator=(const OvSgBasicParticle& o)
    {
        static_cast<OvSgStaticParticle&>(*this) = o;
        m_Velocity = OvCopyParticleVector(o.m_Velocity);
        m_fAcceleration = o.m_fAcceleration;
        m_fRotationSpeed = o.m_fRotationSpeed;
        m_fRotation = o.m_fRotation;
        m_fSpeed = o.m_fSpeed;
        return *this;
    }

    OvVector3 m_Velocity;                       // units per second
    float m_fAcceleration = 0.0f;               // relative rate per second
    float m_fRotationSpeed = 0.0f;              // turns per second
    float m_fRotation = 0.0f;                   // radians
    float m_fSpeed = 0.0f;                      // length of the velocity at the last living update
};

static_assert(offsetof(OvSgParticleBase, m_auiIndex) == 1 && offsetof(OvSgParticleBase, m_uiFlags) == 3 &&
                  offsetof(OvSgParticleBase, m_pOwner) == 8,
              "state, index and flags share the first word");
