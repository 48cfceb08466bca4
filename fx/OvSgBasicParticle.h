#pragma once
// OvSgBasicParticle: the record of one classic particle. Particles are not nodes:
// each is plain data in its particle system's pool, copied member by member.
// State, index and flags share the first 32-bit word (state in the low byte, the
// pool index in the next two, the flags in the top byte).
//
// Ownership: the pool owns the record; the owner pointer names the particle type
// instance that spawned it and holds no reference.
// Thread: main thread. Errors: none.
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

struct OvSgBasicParticle
{
    uint8_t m_uiState = OV_PARTICLE_STATE_NEW;
    uint16_t m_uiIndex = 0;                     // position in the pool's pointer array
    uint8_t m_uiFlags = OV_PARTICLE_FLAG_DRAWN;
    OvSgNode* m_pOwner = nullptr;               // the particle type instance; not counted
    float m_fAge = 0.0f;                        // seconds since birth
    float m_fLife = -1.0f;                      // seconds alive; below 0 never ends
    float m_fDyingTime = 0.0f;                  // seconds of the dying phase
    uint32_t m_uiColour = 0;                    // 0xAARRGGBB
    uint32_t m_uiResting = 0;                   // 0 or 1, set by collisions
    float m_fAffectorMultiplier = 1.0f;
    OvVector3 m_Position;
    OvVector3 m_Scale;                          // x half width, y half height, z cross size
    OvVector3 m_BaseScale;                      // the scale at birth
    float m_afUV[4] = {0.0f, 0.0f, 1.0f, 1.0f};  // U0, V0, U1, V1
    OvVector3 m_Velocity;                       // units per second
    float m_fAcceleration = 0.0f;               // relative rate per second
    float m_fRotationSpeed = 0.0f;              // turns per second
    float m_fRotation = 0.0f;                   // radians
    float m_fSpeed = 0.0f;                      // length of the velocity at the last living update
};
