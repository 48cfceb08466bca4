/*
 * Turns elapsed time into particle spawns and gives each new record its place and velocity. Update
 * counts down the delays, makes a whole count from rate, multipliers and time step, and passes it
 * to SpawnParticles, which picks types from the counted list by the definition's strategy. A
 * picked type receives this emitter and can call back the Init methods, which draw random values
 * from the definition's ranges and apply the emitter matrix. Trigger and Reset restart the timers
 * that Update counts down. Detach cuts the links to systems and types, after which SpawnParticles
 * finds an empty list.
 */
#include "fx/classic/OvSgParticleEmitterNode.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

#include "core/OV_RTTI.h"
#include "core/OvAttributeDeclarer.h"
#include "core/OvBoundingBox.h"
#include "core/OvCRand.h"
#include "core/OvQuaternion.h"
#include "core/OvVector4.h"
#include "fx/OvDefParticleSystemNode.h"
#include "fx/OvParticleContainerBase.h"
#include "fx/OvParticleCurves.h"
#include "fx/OvParticleManager.h"
#include "fx/OvParticlePool.h"
#include "fx/OvSgBasicParticle.h"
#include "fx/OvSgParticleNodeBase.h"
#include "fx/OvSgParticleSystemNode.h"
#include "fx/classic/OvDefParticleEmitterNode.h"
#include "render/OvEntityStandIns.h"
#include "render/debug/OvDebugManager.h"
#include "render/debug/OvPrimManager.h"

namespace
{
// A random point of the box [lo, hi]: z drawn first, then y, then x.
OvVector3 DrawBoxPoint(const OvVector3& lo, const OvVector3& hi)
{
    // Three separate statements fix the order of the draws; C++ leaves the evaluation order of
    // function arguments open, so drawing inside the constructor call could swap them.
    const float z = OvParticleDrawRange(lo.z, hi.z);
    const float y = OvParticleDrawRange(lo.y, hi.y);
    const float x = OvParticleDrawRange(lo.x, hi.x);
    return OvVector3(x, y, z);
}

// The matrix's rotation part: translation row (0, 0, 0, 1), fourth column the identity's.
OvMatrix44 RotationPart(const OvMatrix44& m)
{
    // With no translation, TransformPoint turns a velocity without also moving it by the emitter's
    // position.
    return OvMatrix44(m.GetRow(0), m.GetRow(1), m.GetRow(2), OvVector3());
}

constexpr uint32_t Colour(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    // Alpha ends up in the top byte, then red, green and blue: Colour(255, 0, 0, 255) is
    // 0xFFFF0000. Each argument must stay within 0 to 255 or it spills into its neighbour.
    return (a << 24) | (r << 16) | (g << 8) | b;
}

OvVector4 Point(float x, float y, float z)
{
    return OvVector4(x, y, z, 0.0f);
}
}  // namespace

OvSgParticleEmitterNode::~OvSgParticleEmitterNode()
{
    Detach();
}

void OvSgParticleEmitterNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (!OvDeclareEmitterClass(s_Rtti, GetRtti(), pRoot))
        return;
    const OvAttributeDeclarer decl{pRoot};
    decl.Add("SpawnRateMultiplier", ATTR_TYPE_F32, &SpawnRateMultiplier);
    decl.Add("SpawnVelocityMultiplier", ATTR_TYPE_F32, &SpawnVelocityMultiplier);
    // The value shown is the countdown to the next burst: it falls towards 0 and is refilled from
    // SpawnDelay.
    decl.Add("InternalTimePassed", ATTR_NOT_SAVED | ATTR_READ_ONLY | ATTR_TYPE_F32, &m_fSpawnDelayTimer);
}

void OvSgParticleEmitterNode::DeleteRuntimeData()
{
    OvSgTransformNode::DeleteRuntimeData();
    Detach();
}

int OvSgParticleEmitterNode::RemoveFromTree(int bRecursive, int bNotify)
{
    if (bRecursive)
        Detach();
    return OvSgTransformNode::RemoveFromTree(bRecursive, bNotify);
}

// May run repeatedly, for example from DeleteRuntimeData and again from the destructor: a later
// pass finds a count of 0 and frees a null pointer, which does nothing.
void OvSgParticleEmitterNode::Detach()
{
    // A system this emitter is listed in may not be the one it feeds (a moved
    // emitter): every live system forgets it.
    OvSgParticleSystemNode::ForgetEmitter(this);
    m_pSystem = nullptr;
    // The members are cleared before any type is released, so code reached through Release sees an
    // empty list instead of one that is half torn down.
    OvSgParticleNodeBase** ppTypes = m_ppTypes;
    const uint32_t uiCount = m_uiTypeCount;
    m_ppTypes = nullptr;
    m_uiTypeCount = 0;
    m_uiTypeCapacity = 0;
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        // A type that already points at another emitter keeps that link. This must come before
        // Release, which may destroy the type.
        if (ppTypes[i]->m_pEmitter == this)
            ppTypes[i]->m_pEmitter = nullptr;
        OvNodeBase::Release(ppTypes[i]);
    }
    std::free(ppTypes);
}

bool OvSgParticleEmitterNode::HasParticleType(const OvSgParticleNodeBase* pType) const
{
    for (uint32_t i = 0; i < m_uiTypeCount; ++i)
    {
        if (m_ppTypes[i] == pType)
            return true;
    }
    return false;
}

bool OvSgParticleEmitterNode::AddParticleType(OvSgParticleNodeBase* pType)
{
    if (!pType || HasParticleType(pType))
        return false;
    if (m_uiTypeCount == m_uiTypeCapacity)
    {
        // Capacity runs 4, 6, 9, 13 and so on. Starting at 4 matters, since growing by half would
        // add nothing to a capacity of 1.
        const uint32_t uiCapacity = m_uiTypeCapacity == 0 ? 4u : m_uiTypeCount + m_uiTypeCount / 2;
        auto** ppTypes =
            static_cast<OvSgParticleNodeBase**>(std::realloc(m_ppTypes, uiCapacity * sizeof(OvSgParticleNodeBase*)));
        // A failed realloc leaves the old block valid, so the list stays usable as it was.
        if (!ppTypes)
            return false;
        m_ppTypes = ppTypes;
        m_uiTypeCapacity = uiCapacity;
    }
    m_ppTypes[m_uiTypeCount] = pType;
    // The slot is filled before the count is raised with release order, so a reader that acquires
    // the new count also sees the pointer.
    std::atomic_ref<uint32_t>(m_uiTypeCount).fetch_add(1, std::memory_order_release);
    pType->AddRef();
    return true;
}

const OvDefParticleEmitterNode* OvSgParticleEmitterNode::GetEmitterDefinition() const
{
    return dynamic_cast<const OvDefParticleEmitterNode*>(m_pDefinition);
}

bool OvSgParticleEmitterNode::InSystemSpace() const
{
    const auto* pSystemDef =
        m_pSystem ? dynamic_cast<const OvDefParticleSystemNode*>(m_pSystem->m_pDefinition) : nullptr;
    return pSystemDef && pSystemDef->SystemSpace;
}

const OvMatrix44& OvSgParticleEmitterNode::GetEmitterMatrix()
{
    return InSystemSpace() ? *GetLocalMatrix() : WorldMatrix();
}

float OvSgParticleEmitterNode::GetSpawnTimeStep() const
{
    return m_pSystem ? m_pSystem->GetTimeStep() : 0.0f;
}

OvVector3 OvSgParticleEmitterNode::GetFrameMotion() const
{
    // Flipping the lowest bit picks the other of the two matrix buffers: index 0 reads 1, and
    // index 1 reads 0.
    return GetWorldMatrix(FrameBufferIndex.load()).GetTranslation() -
           GetWorldMatrix(FrameBufferIndex.load() ^ 1u).GetTranslation();
}

bool OvSgParticleEmitterNode::CanUpdate() const
{
    return SpawnRateMultiplier > 0.0f && !OvParticleManager::ParticlesDisabled() && m_pDefinition && m_pSystem;
}

uint32_t OvSgParticleEmitterNode::WholeCount(double dValue)
{
    // Not a number, infinite or not above 0: nothing. A rate or multiplier from
    // data must not make one frame spawn without bound.
    if (!std::isfinite(dValue) || !(dValue > 0.0))
        return 0;
    // Rounds down, so 2.9 gives 2. The cap comes before the conversion because converting a double
    // beyond the range of uint32_t is undefined.
    const double dWhole = std::floor(dValue);
    return dWhole >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(dWhole);
}

uint32_t OvSgParticleEmitterNode::AccumulateCount(float fCount)
{
    uint32_t uiWhole = WholeCount(fCount);
    // With 0.7 carried and a count of 2.4, the whole part is 2 and the sum is 1.1, so 3 is
    // returned and about 0.1 stays. A sum of exactly 1 remains in the accumulator for the next
    // call.
    m_fAccumulator += std::fmod(fCount, 1.0f);
    if (m_fAccumulator > 1.0f)
    {
        // A saturated count must not be raised, as it would wrap to 0.
        if (uiWhole != 0xFFFFFFFFu)
            ++uiWhole;
        m_fAccumulator -= 1.0f;
    }
    return uiWhole;
}

void OvSgParticleEmitterNode::Update()
{
    if (!CanUpdate())
        return;
    const OvDefParticleEmitterNode& d = *GetEmitterDefinition();
    const float dt = GetSpawnTimeStep();
    // Runs before both spawning modes and the velocity step, so nothing else happens until the
    // initial delay is used up.
    m_fInitialDelayTimer -= dt;
    if (m_fInitialDelayTimer > 0.0f)
        return;
    const float fRate = d.SpawnRatePps;
    const OvParticleManager* pManager = OvParticleManager::Get();
    const float G = pManager ? pManager->GlobalSpawnRateMultiplier : 1.0f;
    const float S = SpawnRateMultiplier;
    if (fRate > 0.0f)
    {
        if (d.ConstantSpawn)
        {
            // Particles due this frame: a rate of 20 with both multipliers at 1 and a step of 0.02
            // gives 0.4, so the accumulator lets one through every two or three frames.
            const float n = fRate * S * G * dt;
            if (n < 0.0f)
                return;
            // A count that is not a number or infinite spawns nothing and is not carried.
            SpawnParticles(std::isfinite(n) ? AccumulateCount(n) : 0u);
        }
        else
        {
            if (m_uiSpawningsDone >= uint32_t(d.NumSpawnings))
                return;
            // Counts down only while bursts remain. From a timer of 0, the first update with a
            // positive step goes below 0 and fires at once.
            m_fSpawnDelayTimer -= dt;
            if (m_fSpawnDelayTimer >= 0.0f)
                return;
            // In burst mode the rate is the size of one burst, so the time step is left out: a
            // rate of 50 with multipliers of 1 spawns 50.
            SpawnParticles(WholeCount(double(S * fRate * G)));
            ++m_uiSpawningsDone;
            // The overshoot carries over, so the bursts keep to their schedule.
            m_fSpawnDelayTimer = d.SpawnDelay + m_fSpawnDelayTimer + d.SpawnDelayRandom * OvParticleDraw();
            return;
        }
    }
    if (!d.AddEmitterVelocity)
        return;
    // Previous minus current: the velocity points against the emitter's motion.
    const OvVector3 v = -GetFrameMotion();
    // Guards the division below; the last velocity is kept when no time has passed.
    if (dt == 0.0f)
        return;
    // Moving 0.5 along x in a step of 0.1 gives -5 with a multiplier of 1. It is set after the
    // spawning above, so this frame's particles were launched with the value from an earlier
    // Update.
    m_EmitterVelocity = v * (1.0f / dt) * d.AddVelocityMult;
}

void OvSgParticleEmitterNode::SpawnParticles(uint32_t uiCount)
{
    if (uiCount == 0 || m_uiTypeCount == 0)
        return;
    // No more than the system's pools can still take: spawns past that all fail.
    if (m_pSystem)
    {
        // Summed in 64 bits so that the room of many pools cannot wrap. The min keeps a pool whose
        // live count exceeds the maximum from underflowing; it adds 0.
        uint64_t uiRoom = 0;
        for (uint32_t i = 0; i < m_pSystem->m_Pools.GetCount(); ++i)
        {
            if (const OvParticleContainerBase* pPool = m_pSystem->GetPool(i))
                uiRoom += OV_PARTICLE_POOL_MAX_RECORDS - std::min(pPool->GetLiveCount(), OV_PARTICLE_POOL_MAX_RECORDS);
        }
        if (uiRoom < uiCount)
            uiCount = uint32_t(uiRoom);
    }
    // The const is dropped because the Ping-Pong case writes SpawnStrategy back to the definition.
    auto* pDef = const_cast<OvDefParticleEmitterNode*>(GetEmitterDefinition());
    // The type count is read again on each pass, so a list emptied during a spawn ends the loop
    // before the modulo or the indexing below.
    for (uint32_t n = 0; n < uiCount && m_uiTypeCount != 0; ++n)
    {
        if (m_iStrategyIndex < 0)
            m_iStrategyIndex = 0;
        // A list that shrank since the index was set starts again at its head.
        const auto iCount = int32_t(m_uiTypeCount);
        if (m_iStrategyIndex >= iCount)
            m_iStrategyIndex = 0;
        // Read at every spawn: Ping-Pong may turn the definition Sequential.
        switch (pDef ? pDef->SpawnStrategy : OV_SPAWN_SEQUENTIAL)
        {
        case OV_SPAWN_RANDOM:
            m_ppTypes[uint32_t(OvCRand()) % m_uiTypeCount]->SpawnParticle(this);
            break;
        case OV_SPAWN_ALL:
            // One count here means one spawn per listed type, so a count of 2 with three types
            // makes six SpawnParticle calls. They run from the end of the list to its head.
            for (uint32_t i = m_uiTypeCount; i-- > 0;)
                m_ppTypes[i]->SpawnParticle(this);
            break;
        case OV_SPAWN_PING_PONG:
            m_ppTypes[m_iStrategyIndex]->SpawnParticle(this);
            if (iCount <= 2)
            {
                // Two nodes or fewer: the shared definition becomes Sequential for
                // good (the editor shows it); the index stays for the next spawn.
                if (pDef)
                    pDef->SpawnStrategy = OV_SPAWN_SEQUENTIAL;
            }
            else if (!m_uiPingPongBackwards)
            {
                // With three types the order is 0, 1, 2, 1, 0, 1. Stepping past the end goes to
                // iCount - 2 and not to the last position, so the end types are not spawned twice
                // in a row.
                if (++m_iStrategyIndex >= iCount)
                {
                    m_iStrategyIndex = iCount - 2;
                    m_uiPingPongBackwards = 1;
                }
            }
            else if (--m_iStrategyIndex <= 0)
            {
                m_iStrategyIndex = 0;
                m_uiPingPongBackwards = 0;
            }
            break;
        default:
            m_ppTypes[m_iStrategyIndex]->SpawnParticle(this);
            // Steps to the next position and wraps at the end: with three types, 2 is followed by
            // 0.
            m_iStrategyIndex = m_iStrategyIndex + 1 >= iCount ? 0 : m_iStrategyIndex + 1;
            break;
        }
    }
}

void OvSgParticleEmitterNode::InitParticlePosition(OvSgStaticParticle* pParticle)
{
    const OvDefParticleEmitterNode* pDef = GetEmitterDefinition();
    if (!pParticle || !pDef)
        return;
    const OvVector3 p = DrawBoxPoint(pDef->PosMin, pDef->PosMax);
    pParticle->m_Position = p;
    pParticle->m_uiState = OV_PARTICLE_STATE_ALIVE;
    const OvMatrix44& M = GetEmitterMatrix();
    // Without EmitterSpace the box is only shifted to the emitter; its rotation and scale do not
    // touch the point.
    if (!pDef->EmitterSpace)
    {
        pParticle->m_Position = p + M.GetTranslation();
        return;
    }
    pParticle->m_Position = TransformPoint(p, M);
    // Pulls the point back along this frame's path so that a moving emitter leaves a trail and not
    // clumps: a motion of 2 and a draw of 0.25 move it back by 0.5. In system space the point is
    // relative to the system, so the world motion does not apply.
    if (pDef->MotionBackEmmit && !InSystemSpace())
        pParticle->m_Position -= GetFrameMotion() * OvParticleDraw();
}

OvVector3 OvSgParticleEmitterNode::LaunchVelocity(OvVector3 d, float fSpeed)
{
    // A direction of (0, 3, 4) has length 5, so a speed of 10 gives (0, 6, 8). A zero direction
    // skips the division and yields zero velocity.
    const float fLengthSquared = d.LengthSquared();
    if (fLengthSquared != 0.0f)
    {
        const float fLength = std::sqrt(fLengthSquared);
        if (fLength > OV_PARTICLE_DIRECTION_EPSILON)
            d = d * (1.0f / fLength);
    }
    return d * fSpeed;
}

OvVector3 OvSgParticleEmitterNode::AddedVelocity() const
{
    const OvDefParticleEmitterNode* pDef = GetEmitterDefinition();
    if (!pDef || !pDef->AddEmitterVelocity || InSystemSpace())
        return OvVector3();
    return OvCopyParticleVector(m_EmitterVelocity);
}

void OvSgParticleEmitterNode::InitParticleMotion(OvSgBasicParticle* pParticle)
{
    const OvDefParticleEmitterNode* pDef = GetEmitterDefinition();
    if (!pParticle || !pDef)
        return;
    InitParticlePosition(pParticle);
    const OvVector3 d = DrawBoxPoint(pDef->DirMin, pDef->DirMax);
    const float fSpeed = OvParticleDrawRange(pDef->VelMin, pDef->VelMax) * SpawnVelocityMultiplier;
    OvVector3 velocity = LaunchVelocity(d, fSpeed);
    if (pDef->EmitterSpace)
        velocity = TransformPoint(velocity, RotationPart(GetEmitterMatrix()));
    // Added after the rotation, because m_EmitterVelocity comes from world translations and must
    // not be turned again.
    velocity += AddedVelocity();
    pParticle->m_Velocity = velocity;
    // Particles born in one frame are spread over it.
    const float f = 0.001f * GetSpawnTimeStep() * float(OvCRand() % 1000);
    // Position and age advance by the same time: a step of 0.02 and a draw of 500 make f 0.01
    // seconds, as if the particle had been born that much earlier.
    pParticle->m_Position += velocity * f;
    pParticle->m_fAge += f;
}

OvVector3 OvSgParticleEmitterNode::MotionBackOffset()
{
    const OvDefParticleEmitterNode* pDef = GetEmitterDefinition();
    if (!pDef || !pDef->MotionBackEmmit || InSystemSpace())
        return OvVector3();
    return GetFrameMotion() * OvParticleDraw();
}

// The particle must not be null, as it is written without a test. A missing definition is allowed
// and is treated like one without EmitterSpace.
void OvSgParticleEmitterNode::FinishShapedLaunch(OvSgBasicParticle* pParticle, OvVector3 position, OvVector3 velocity)
{
    const OvDefParticleEmitterNode* pDef = GetEmitterDefinition();
    const float f = 0.001f * GetSpawnTimeStep() * float(OvCRand() % 1000);
    // The advance happens before the matrix is applied, so it needs the untransformed velocity.
    // The emitter velocity joins only at the end and adds nothing to this step.
    position += velocity * f;
    pParticle->m_fAge += f;
    pParticle->m_uiState = OV_PARTICLE_STATE_ALIVE;
    const OvMatrix44& M = GetEmitterMatrix();
    if (pDef && pDef->EmitterSpace)
    {
        velocity = TransformPoint(velocity, RotationPart(M));
        position = TransformPoint(position, M);
    }
    else
        position += M.GetTranslation();
    pParticle->m_Position = position;
    pParticle->m_Velocity = velocity + AddedVelocity();
}

void OvSgParticleEmitterNode::InitOrientatedParticle(OvSgBasicParticle* pParticle, OvQuaternion* pOrientation)
{
    const OvDefParticleEmitterNode* pDef = GetEmitterDefinition();
    if (!pParticle || !pDef)
        return;
    // The motion init places the particle again, as the type expects.
    OvSgParticleEmitterNode::InitParticlePosition(pParticle);
    // A virtual call, so a derived emitter's launch applies here too, such as the speed factor of
    // the extended one; the placement above is tied to this class.
    InitParticleMotion(pParticle);
    // Without EmitterSpace the orientation stays as the caller set it.
    if (pDef->EmitterSpace && pOrientation)
        pOrientation->SetFromMatrix(WorldMatrix());
}

void OvSgParticleEmitterNode::RestartBursts()
{
    m_uiSpawningsDone = 0;
    m_fSpawnDelayTimer = 0.0f;
    const OvDefParticleEmitterNode* pDef = GetEmitterDefinition();
    // A delay of 1, a random part of 2 and a draw of 0.5 give 2 seconds. The accumulator, strategy
    // index and ping-pong direction are left alone here.
    m_fInitialDelayTimer = pDef ? pDef->InitialSpawnDelay + pDef->InitialSpawnDelayRandom * OvParticleDraw() : 0.0f;
}

int OvSgParticleEmitterNode::Trigger(OvMessage* pMessage)
{
    OvNodeBase::Trigger(pMessage);
    UpdateWorldMatrix();
    RestartBursts();
    return 1;
}

int OvSgParticleEmitterNode::ResetEmitter(OvMessage* pMessage)
{
    OvSgTransformNode::Reset(pMessage);
    m_fSpawnDelayTimer = 0.0f;
    m_fInitialDelayTimer = 0.0f;
    const OvDefParticleEmitterNode* pDef = GetEmitterDefinition();
    if (!pDef)
        return 0;
    m_fInitialDelayTimer = pDef->InitialSpawnDelay + pDef->InitialSpawnDelayRandom * OvParticleDraw();
    for (uint32_t i = 0; i < m_uiTypeCount; ++i)
        m_ppTypes[i]->Reset(nullptr);
    m_uiSpawningsDone = 0;
    m_fAccumulator = 0.0f;
    m_uiPingPongBackwards = 0;
    return 1;
}

int OvSgParticleEmitterNode::Reset(OvMessage* pMessage)
{
    // The steps sit in a non-virtual helper so that a variant can run them from its own Reset and
    // then clear its own state.
    return ResetEmitter(pMessage);
}

void OvSgParticleEmitterNode::SetParent(OvSgNode* pParent)
{
    // The new parent is set first, so that the search for the owning system starts from the new
    // place in the tree.
    OvSgTransformNode::SetParent(pParent);
    if (OvSgParticleSystemNode* pSystem = OvParticleManager::FindOwningSystem(this))
        m_pSystem = pSystem;
}

int OvSgParticleEmitterNode::GetBoundingBox(OvBoundingBox& box)
{
    GrowBoxByCentreExtent(box, OvVector3(), OvVector3(0.5f, 0.5f, 0.5f));
    const OvMatrix44& m = WorldMatrix();
    const float afLo[3] = {box.vMin.x, box.vMin.y, box.vMin.z};
    const float afHi[3] = {box.vMax.x, box.vMax.y, box.vMax.z};
    float afOutLo[3];
    float afOutHi[3];
    for (int c = 0; c < 3; ++c)
    {
        // Row 3 holds the translation, which is where both bounds of this axis start.
        afOutLo[c] = afOutHi[c] = m.m[3][c];
        for (int r = 0; r < 3; ++r)
        {
            // Taking the smaller and larger product per term gives the tight box without
            // transforming eight corners, and a negative scale only swaps the two. With a scale of
            // 2, a translation of 10 and a range of -0.5 to 0.5, the axis runs from 9 to 11.
            const float a = m.m[r][c] * afLo[r];
            const float b = m.m[r][c] * afHi[r];
            afOutLo[c] += std::min(a, b);
            afOutHi[c] += std::max(a, b);
        }
    }
    box = OvBoundingBox(OvVector3(afOutLo[0], afOutLo[1], afOutLo[2]), OvVector3(afOutHi[0], afOutHi[1], afOutHi[2]));
    return 1;
}

OvDebugManager* OvSgParticleEmitterNode::BeginDebugShapes()
{
    // The transform stays set on the shared primitive manager until EndDebugShapes resets it, so
    // each Begin needs its End.
    if (OvPrimManager* pPrims = OvPrimManager::Get())
        pPrims->SetTransform(WorldMatrix());
    return OvDebugManager::Get();
}

void OvSgParticleEmitterNode::EndDebugShapes()
{
    if (OvPrimManager* pPrims = OvPrimManager::Get())
        pPrims->ResetTransform();
}

void OvSgParticleEmitterNode::DrawMarker(uint32_t uiColour) const
{
    // Drawn by the debug overlay's world text (through the render folder's drawer).
    OvDrawDebugWorldText(uiColour, GetWorldPosition(), 4, OV_PARTICLE_EMITTER_MARKER, 1.0f);
}

void OvSgParticleEmitterNode::DebugRender()
{
    const OvDefParticleEmitterNode* pDef = GetEmitterDefinition();
    if (!(m_uiBaseFlags & Bnf_Enabled) || !pDef)
        return;
    OvDebugManager* pDebug = BeginDebugShapes();
    DrawDebugBox(OvBoundingBox(pDef->PosMin, pDef->PosMax), Colour(128, 255, 0, 255), 1.0f);
    if (pDebug)
    {
        const OvVector4 o = Point(0.0f, 0.0f, 0.0f);
        // Bright lines show the upper end of the direction range on each axis and dark ones the
        // lower end, in red, green and blue for x, y and z.
        pDebug->DrawLine(Colour(255, 0, 0, 255), o, Point(pDef->DirMax.x, 0.0f, 0.0f));
        pDebug->DrawLine(Colour(128, 0, 0, 255), o, Point(pDef->DirMin.x, 0.0f, 0.0f));
        pDebug->DrawLine(Colour(0, 255, 0, 255), o, Point(0.0f, pDef->DirMax.y, 0.0f));
        pDebug->DrawLine(Colour(0, 128, 0, 255), o, Point(0.0f, pDef->DirMin.y, 0.0f));
        pDebug->DrawLine(Colour(0, 0, 255, 255), o, Point(0.0f, 0.0f, pDef->DirMax.z));
        pDebug->DrawLine(Colour(0, 0, 128, 255), o, Point(0.0f, 0.0f, pDef->DirMin.z));
    }
    // Reset before the marker and the velocity line, whose coordinates are already in world space
    // and would otherwise be transformed twice.
    EndDebugShapes();
    DrawMarker(0xFFFFFFFFu);
    if (pDef->AddEmitterVelocity && pDebug)
    {
        const OvVector3 at = GetWorldPosition();
        // The line ends where one second of the emitter velocity would lead.
        const OvVector3 to = at + m_EmitterVelocity;
        pDebug->DrawLine(Colour(0, 255, 255, 255), Point(at.x, at.y, at.z), Point(to.x, to.y, to.z));
    }
}
