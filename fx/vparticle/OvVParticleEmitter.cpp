// The V-particle emitters' attributes, links, schedule and hand-over. The
// spawn itself is in OvVParticleEmitterSpawn.cpp.
#include "fx/vparticle/OvVParticleEmitter.h"

#include <bit>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/OV_RTTI.h"
#include "core/OvAttributeDeclarer.h"
#include "core/OvRandom.h"
#include "fx/vparticle/OvDefVParticleStyleBase.h"
#include "fx/vparticle/OvDefVParticleSystemNode.h"
#include "fx/vparticle/OvSgVParticleStyleBase.h"
#include "fx/vparticle/OvSgVParticleSystemNode.h"
#include "fx/vparticle/OvVParticleManager.h"
#include "fx/vparticle/OvVParticleTypeContainerBase.h"
#include "logic/OvDefRamp.h"
#include "render/debug/OvDebugManager.h"
#include "render/gl/OvWindowManagerBase.h"
#include "runtime/OvClockManager.h"

namespace
{
constexpr uint32_t KIND_CHECK_BOX = ATTR_TYPE_U32 | (ATTR_WIDGET_FLAG_BIT << ATTR_WIDGET_SHIFT);
constexpr uint32_t KIND_LIST = ATTR_TYPE_U32 | (ATTR_WIDGET_ENUM << ATTR_WIDGET_SHIFT);
constexpr const char* FACE_AXIS_NAMES[] = {"Use DirMinMax", "Random", "+X", "+Y", "+Z", "-X", "-Y", "-Z"};
constexpr float SPAWN_RATE_MAX = 500.0f;
constexpr float TINY = 1.1920929e-7f;
constexpr uint32_t YELLOW = 0xFFFFFF00u;
constexpr uint32_t RED = 0xFFFF0000u;

// A fresh uniform value in [0, 1) from the engine generator: the schedule's draws.
float EngineUnit()
{
    return OvVParticleWordToFloat(OvRandom::Engine().Next());
}

bool ClockHolds()
{
    // Without a clock manager time counts as running, but ClockDelta then returns 0, so timers
    // stand still.
    const OvClockManager* pClock = OvClockManager::Get();
    return pClock && pClock->IsFrozen();
}

float ClockDelta()
{
    const OvClockManager* pClock = OvClockManager::Get();
    return pClock ? pClock->m_fFrameTime : 0.0f;
}

// Whether the name holds "spawnrate" in any letter case.
bool NamesSpawnRate(const char* pcName)
{
    static constexpr char KEY[] = "spawnrate";
    const size_t uiKey = sizeof(KEY) - 1;
    // Tries the key at every start position, so "MySpawnRate_2" matches. The inner loop stops at
    // the terminator and never reads past the name; an empty name gives false.
    for (const char* pc = pcName; *pc; ++pc)
    {
        size_t i = 0;
        // The cast to unsigned char is needed because tolower is undefined for negative values
        // other than EOF, which a signed char may hold.
        while (i < uiKey && pc[i] && std::tolower(static_cast<unsigned char>(pc[i])) == KEY[i])
            ++i;
        if (i == uiKey)
            return true;
    }
    return false;
}

// floor(F) as an unsigned count: negative gives 0, beyond the range saturates.
uint32_t WholeCount(float f)
{
    const double d = std::floor(double(f));
    // Written as a negated comparison so that NaN gives 0 as well. 2.9 gives 2, 0.9 gives 0.
    if (!(d > 0.0))
        return 0;
    // A double holds the largest 32-bit count exactly, so this test is exact and the conversion
    // below cannot overflow.
    if (d >= double(std::numeric_limits<uint32_t>::max()))
        return std::numeric_limits<uint32_t>::max();
    return uint32_t(d);
}

OvVector4 Translation(const OvMatrix44& m)
{
    // Row 3 holds the translation. The w of 0 makes the result a plain offset, so differences keep
    // w at 0; DebugRender sets it to 1 where it needs points.
    return {m.m[3][0], m.m[3][1], m.m[3][2], 0.0f};
}
}  // namespace

// --- Definitions --------------------------------------------------------------------------

OvDefVParticleEmitterNode::~OvDefVParticleEmitterNode()
{
    // Passing null drops the counted reference to the ramp. DeleteRuntimeData does the same, and a
    // second pass meets a link that is already null.
    OvSetCountedLink(m_pSpawnRateRamp, static_cast<OvDefRamp*>(nullptr));
}

void OvDefVParticleEmitterNode::DeleteRuntimeData()
{
    OvSetCountedLink(m_pSpawnRateRamp, static_cast<OvDefRamp*>(nullptr));
    OvDefTransformNode::DeleteRuntimeData();
}

void OvDefVParticleEmitterNode::DeclareAttributes(OvAttribute* pRoot, OvMenu*)
{
    if (!OvDeclareVParticleClass(s_Rtti, GetRtti(), pRoot, OV_VPARTICLE_EMITTER_ICON))
        return;
    const OvAttributeDeclarer decl{pRoot};
    decl.Add("ConstantSpawn", KIND_CHECK_BOX, &ConstantSpawn);
    // Added directly because its type word carries a range: the bounds 0 and 500 travel as the bit
    // patterns of floats. Update applies no such bound to the rate it reads.
    pRoot->AddAttribute("SpawnRate",
                        MakeAttributeType(ATTR_TYPE_F32, std::bit_cast<uint32_t>(0.0f),
                                          std::bit_cast<uint32_t>(SPAWN_RATE_MAX)),
                        &SpawnRate);
    decl.Add("WaitForTrigger", KIND_CHECK_BOX, &WaitForTrigger);
    decl.Add("SpawnLifeTime", ATTR_TYPE_F32, &SpawnLifeTime);
    decl.Add("NumSpawnings", ATTR_TYPE_S32, &NumSpawnings);
    decl.Add("InitialSpawnDelay", ATTR_TYPE_F32, &InitialSpawnDelay);
    decl.Add("InitialSpawnDelayRandom", ATTR_TYPE_F32, &InitialSpawnDelayRandom);
    decl.Add("SpawnDelay", ATTR_TYPE_F32, &SpawnDelay);
    decl.Add("SpawnDelayRandom", ATTR_TYPE_F32, &SpawnDelayRandom);
    decl.Add("SpawnOverDistance", KIND_CHECK_BOX, &SpawnOverDistance);
    decl.Group("");
    decl.Add("PosMin", ATTR_TYPE_VECTOR4, &PosMin);
    decl.Add("PosMax", ATTR_TYPE_VECTOR4, &PosMax);
    decl.Add("DirMin", ATTR_TYPE_VECTOR4, &DirMin);
    decl.Add("DirMax", ATTR_TYPE_VECTOR4, &DirMax);
    decl.Add("VelMin", ATTR_TYPE_F32, &VelMin);
    decl.Add("VelMax", ATTR_TYPE_F32, &VelMax);
    decl.Add("EmitterVelocity", KIND_CHECK_BOX, &EmitterVelocity);
    decl.Add("EmitterVelocityMul", ATTR_TYPE_F32, &EmitterVelocityMul);
    decl.Add("EmitterVelocityDamping", ATTR_TYPE_F32, &EmitterVelocityDamping);
    decl.Add("RandomSpawnRot", KIND_CHECK_BOX, &RandomSpawnRot);
    decl.Add("RotMin", ATTR_TYPE_F32, &RotMin);
    decl.Add("RotMax", ATTR_TYPE_F32, &RotMax);
    decl.Group("3DSpawn");
    if (OvAttribute* pAxis = decl.Add("3DSpawnFaceAxis", KIND_LIST, &SpawnFaceAxis3D))
        for (const char* pcName : FACE_AXIS_NAMES)
            pAxis->AddEnumName(pcName);
    decl.Group("GraphicQualitySettings");
    decl.Add("GQRangeLower", ATTR_TYPE_S32, &GQRangeLower);
    decl.Add("GQRangeUpper", ATTR_TYPE_S32, &GQRangeUpper);
}

// Looks up the ramp among the direct children by type and name. If several match, the last one
// wins; if none does, the link becomes null and Update falls back to the flat SpawnRate.
int OvDefVParticleEmitterNode::Reset(OvMessage*)
{
    OvDefRamp* pFound = nullptr;
    for (OvDefNode* pChild = GetFirstChildDef(); pChild; pChild = pChild->GetNextSiblingDef())
    {
        auto* pRamp = dynamic_cast<OvDefRamp*>(pChild);
        if (pRamp && NamesSpawnRate(pRamp->GetNameOrDefault()))
            pFound = pRamp;
    }
    OvSetCountedLink(m_pSpawnRateRamp, pFound);
    m_uiBaseFlags |= Bnf_ResetPending;
    return 1;
}

// Shared by the plain and radial definitions, which differ only in the instance object they pass
// in, so both kinds get the post-transform flag.
OvSgNode* OvDefVParticleEmitterNode::InstantiateEmitter(OvSgTransformNode* pInstance, uint32_t uiId,
                                                        const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    OvSgNode* pNode = OvInstantiateVParticleTransform(this, pInstance, uiId, pcName, pParent, bWithChildren);
    pNode->m_uiExtFlags |= OV_EXT_POST_TRANSFORM;
    return pNode;
}

OvSgNode* OvDefVParticleEmitterNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                    int bWithChildren)
{
    return InstantiateEmitter(new OvSgVParticleEmitterNode, uiId, pcName, pParent, bWithChildren);
}

void OvDefVParticleRadialEmitterNode::DeclareAttributes(OvAttribute* pRoot, OvMenu*)
{
    if (!OvDeclareVParticleClass(s_Rtti, GetRtti(), pRoot, OV_VPARTICLE_EMITTER_ICON))
        return;
    const OvAttributeDeclarer decl{pRoot};
    decl.Add("RadiusMin", ATTR_TYPE_F32, &RadiusMin);
    decl.Add("RadiusMax", ATTR_TYPE_F32, &RadiusMax);
    decl.Add("PolarLatMin", ATTR_TYPE_F32, &PolarLatMin);
    decl.Add("PolarLatMax", ATTR_TYPE_F32, &PolarLatMax);
    decl.Add("PolarLonMin", ATTR_TYPE_F32, &PolarLonMin);
    decl.Add("PolarLonMax", ATTR_TYPE_F32, &PolarLonMax);
    decl.Add("RadialPosition", ATTR_TYPE_U32, &RadialPosition);
    decl.Add("RadialVelocity", ATTR_TYPE_U32, &RadialVelocity);
    decl.Add("RadialOrientation", ATTR_TYPE_U32, &RadialOrientation);
}

OvSgNode* OvDefVParticleRadialEmitterNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                          int bWithChildren)
{
    return InstantiateEmitter(new OvSgVParticleRadialEmitterNode, uiId, pcName, pParent, bWithChildren);
}

// --- Instances: attributes and links -------------------------------------------------------

OvSgVParticleEmitterNode::~OvSgVParticleEmitterNode()
{
    Detach();
}

void OvSgVParticleEmitterNode::DeclareAttributes(OvAttribute* pRoot, OvMenu*)
{
    if (!OvDeclareVParticleClass(s_Rtti, GetRtti(), pRoot, OV_VPARTICLE_EMITTER_ICON))
        return;
    const OvAttributeDeclarer decl{pRoot};
    decl.Add("SpawnRateMultiplier", ATTR_TYPE_F32, &SpawnRateMultiplier);
    decl.Add("SpawnVelMultiplier", ATTR_TYPE_F32, &SpawnVelMultiplier);
}

void OvSgVParticleRadialEmitterNode::DeclareAttributes(OvAttribute* pRoot, OvMenu*)
{
    if (OvDeclareVParticleClass(s_Rtti, GetRtti(), pRoot, OV_VPARTICLE_EMITTER_ICON))
        OvAttributeDeclarer{pRoot}.Add("RadiusMultipler", ATTR_TYPE_F32, &RadiusMultipler);
}

const OvDefVParticleEmitterNode* OvSgVParticleEmitterNode::GetEmitterDef() const
{
    // Null when there is no definition or it is of another kind, so callers must test the result
    // before using it.
    return dynamic_cast<const OvDefVParticleEmitterNode*>(GetDefinition());
}

void OvSgVParticleEmitterNode::DeleteRuntimeData()
{
    Detach();
    OvSgTransformNode::DeleteRuntimeData();
}

void OvSgVParticleEmitterNode::Detach()
{
    // The system holds a pointer to this emitter, so it has to forget it before the emitter goes
    // away. Clearing the member lets Detach run again from the destructor without a second
    // removal.
    if (m_pSystem)
        m_pSystem->RemoveEmitter(this);
    m_pSystem = nullptr;
    for (uint32_t i = 0; i < m_Styles.GetCount(); ++i)
    {
        // A style may already point to another emitter; only a link that still leads here is cut.
        if (GetStyle(i)->m_pEmitter == this)
            GetStyle(i)->m_pEmitter = nullptr;
    }
    GrowArrayFree(&m_Styles);
}

void OvSgVParticleEmitterNode::SetParent(OvSgNode* pParent)
{
    if (pParent == GetParent())
        return;
    OvSgTransformNode::SetParent(pParent);
    // The old system must drop the emitter before the pointer to it is overwritten. A move inside
    // the same system removes and adds it again.
    if (m_pSystem)
        m_pSystem->RemoveEmitter(this);
    // Null when no system is found for the new parent; Update then spawns nothing.
    m_pSystem = OvFindVParticleSystem(pParent);
    if (m_pSystem)
        m_pSystem->AddEmitter(this);
    // Runs after the system link is renewed, so that styles resetting themselves meet the new
    // system.
    for (uint32_t i = 0; i < m_Styles.GetCount(); ++i)
        GetStyle(i)->Reset(nullptr);
}

// Adding a style twice returns its existing index, which keeps the list free of duplicates. The
// result is -1 when the array cannot take the entry.
int32_t OvSgVParticleEmitterNode::AddStyle(OvSgVParticleStyleBase* pStyle)
{
    for (uint32_t i = 0; i < m_Styles.GetCount(); ++i)
    {
        if (m_Styles.Get(i) == pStyle)
            return int32_t(i);
    }
    const uint32_t uiIndex = m_Styles.GetCount();
    return m_Styles.Append(static_cast<void*>(pStyle)) ? int32_t(uiIndex) : -1;
}

void OvSgVParticleEmitterNode::RemoveStyle(OvSgVParticleStyleBase* pStyle)
{
    for (uint32_t i = 0; i < m_Styles.GetCount(); ++i)
    {
        if (m_Styles.Get(i) == pStyle)
        {
            // Stopping at the first match is enough, since AddStyle admits no duplicates. Indices
            // handed out earlier may no longer fit after a removal.
            m_Styles.RemoveAt(i);
            return;
        }
    }
}

int OvSgVParticleEmitterNode::Reset(OvMessage* pMessage)
{
    OvSgTransformNode::Reset(pMessage);
    for (uint32_t i = 0; i < m_Styles.GetCount(); ++i)
    {
        OvSgVParticleStyleBase* pStyle = GetStyle(i);
        // Both the style and its definition are reset, so a definition shared by several styles is
        // reset once for each of them.
        pStyle->Reset(pMessage);
        if (OvDefNode* pStyleDef = pStyle->GetDefinition())
            pStyleDef->Reset(pMessage);
    }
    RestartSpawning();
    return 1;
}

int OvSgVParticleEmitterNode::Trigger(OvMessage* pMessage)
{
    OvSgTransformNode::Trigger(pMessage);
    RestartSpawning();
    // Must follow RestartSpawning, which clears the flag; in the other order an emitter with
    // WaitForTrigger would never start.
    m_bTriggered = 1;
    return 1;
}

void OvSgVParticleEmitterNode::DebugRender()
{
    if (!(m_uiBaseFlags & Bnf_Enabled) || !GetEmitterDef())
        return;
    OvDebugManager* pDebug = OvDebugManager::Get();
    if (!pDebug)
        return;
    // The two matrices are the emitter's world positions in the two frame buffers, the same pair
    // from which EmitParticles takes its displacement.
    OvVector4 now = Translation(GetWorldMatrix(FrameBufferIndex.load()));
    OvVector4 before = Translation(GetWorldMatrix(OtherFrameBufferIndex.load()));
    now.w = before.w = 1.0f;
    pDebug->DrawLineTwoColour(YELLOW, RED, now, before);
}

// --- Instances: the schedule ---------------------------------------------------------------

void OvSgVParticleEmitterNode::RestartSpawning()
{
    const OvDefVParticleEmitterNode* pDef = GetEmitterDef();
    if (!pDef)
        return;
    m_uiSpawningsDone = 0;
    m_fSpawnTimer = 0.0f;
    // The draw is below 1, so the delay lies from InitialSpawnDelay up to, but not including, that
    // plus InitialSpawnDelayRandom when the random part is positive. The fraction in m_fSpawnCarry
    // is not reset here.
    m_fInitialDelayLeft = pDef->InitialSpawnDelay + EngineUnit() * pDef->InitialSpawnDelayRandom;
    m_fFrameDelta = 0.0f;
    m_uiSpawnCount = 0;
    m_bTriggered = 0;
    if (!pDef->ConstantSpawn)
        m_fNextSpawnDelay = 0.0f;
    else
        m_fNextSpawnDelay = std::max(pDef->SpawnDelay + EngineUnit() * pDef->SpawnDelayRandom, pDef->SpawnLifeTime);
}

// Decides how many particles this frame should add and leaves the number in m_uiSpawnCount for
// EmitParticles. It first passes the gates (trigger, clock, quality, initial delay), then one of
// the schedules gives a fractional amount F, which is turned into a whole count and cut to the
// room left in the system.
void OvSgVParticleEmitterNode::Update()
{
    // Cleared before any test, so every early return leaves EmitParticles with nothing to spawn
    // instead of last frame's count.
    m_uiSpawnCount = 0;
    const OvDefVParticleEmitterNode* pDef = GetEmitterDef();
    if (!pDef || (pDef->WaitForTrigger && !m_bTriggered) || ClockHolds())
        return;
    if (const OvWindowManagerBase* pWindows = OvVParticleWindowManager())
    {
        const int32_t q = pWindows->GetCurrentGraphicsQuality();
        // A negative bound is open. Bounds of 1 and 2 admit qualities 1 and 2; outside them the
        // timers do not advance either.
        if (pDef->GQRangeUpper >= 0 && pDef->GQRangeUpper < q)
            return;
        if (pDef->GQRangeLower >= 0 && pDef->GQRangeLower > q)
            return;
    }
    const float dt = ClockDelta();
    m_fFrameDelta = dt;
    if (m_fInitialDelayLeft > 0.0f)
    {
        // The update that uses up the delay still returns, and the overshoot is not credited. With
        // 0.05 left and steps of 0.04, the third update is the first to go on.
        m_fInitialDelayLeft -= dt;
        return;
    }

    const OvVParticleManager* pManager = OvVParticleManager::Get();
    const float G = pManager ? pManager->GlobalSpawnMul : 1.0f;
    const float R = pDef->SpawnRate;
    const float M = SpawnRateMultiplier;
    const float L = pDef->SpawnLifeTime;
    // The cast turns a negative NumSpawnings into a huge count, so -1 means practically without
    // end, while 0 is finished at once.
    const auto finished = [&] { return m_uiSpawningsDone >= uint32_t(pDef->NumSpawnings); };
    float F = 0.0f;
    if (!pDef->ConstantSpawn)
    {
        if (finished())
            return;
        m_fSpawnTimer += dt;
        if (m_fSpawnTimer < m_fNextSpawnDelay)
            return;
        // Subtracting instead of zeroing keeps the overshoot: a delay of 1 reached at 1.05 leaves
        // 0.05 for the next wait. At most one burst goes off per update.
        m_fSpawnTimer -= m_fNextSpawnDelay;
        m_fNextSpawnDelay = pDef->SpawnDelay + EngineUnit() * pDef->SpawnDelayRandom;
        ++m_uiSpawningsDone;
        // No time step enters: in this mode SpawnRate is the size of a burst, not a rate per
        // second.
        F = R * M * G;
    }
    else if (pDef->SpawnOverDistance)
    {
        // With a lifetime the timed bookkeeping stays, but nothing advances the
        // timer here: emission follows the distance moved.
        if (!(L > 0.0f) || m_fSpawnTimer < L)
            F = R * m_fLastDistance * M * G;
    }
    else if (!(L > 0.0f))
    {
        F = dt * R * M * G;
    }
    else
    {
        if (finished())
            return;
        m_fSpawnTimer += dt;
        if (OvDefRamp* pRamp = pDef->GetSpawnRateRamp())
        {
            // The curve's value takes the place of both SpawnRate and the time step. Its argument
            // is the elapsed share of the lifetime, held at 1 once the timer passes L.
            F = G * M * pRamp->Curve(std::min(m_fSpawnTimer, L) / L);
            if (m_fSpawnTimer >= m_fNextSpawnDelay)
            {
                m_fSpawnTimer -= m_fNextSpawnDelay;
                m_fNextSpawnDelay = std::max(pDef->SpawnDelay + EngineUnit() * pDef->SpawnDelayRandom, L);
                ++m_uiSpawningsDone;
            }
        }
        else
        {
            // Emission runs for the first L seconds of a cycle and pauses until the delay is
            // reached: with a lifetime of 2 and a delay of 5, that is 2 seconds on and 3 off.
            F = m_fSpawnTimer < L ? R * dt * M * G : 0.0f;
            if (m_fSpawnTimer >= m_fNextSpawnDelay)
            {
                m_fSpawnTimer -= m_fNextSpawnDelay;
                m_fNextSpawnDelay = pDef->SpawnDelay + EngineUnit() * pDef->SpawnDelayRandom;
                ++m_uiSpawningsDone;
            }
        }
    }

    if (!(F > 0.0f))
        return;
    uint32_t n = WholeCount(F);
    // Fractions are saved up so low rates still emit. F of 2.6 in every update, starting from an
    // empty carry, gives 2, 3, 2, 3, with 0.4 left over.
    m_fSpawnCarry += std::fmod(F, 1.0f);
    // The carry is at most 1 and gains less than 1, so one subtraction suffices. A carry of
    // exactly 1 waits for the next fraction.
    if (m_fSpawnCarry > 1.0f)
    {
        ++n;
        m_fSpawnCarry -= 1.0f;
    }
    // Without a system there is no limit to read: nothing is spawned.
    if (!m_pSystem)
        return;
    const auto* pSystemDef = dynamic_cast<const OvDefVParticleSystemNode*>(m_pSystem->GetDefinition());
    const uint32_t uiLimit = pSystemDef ? pSystemDef->m_uiMaxParticles : OV_VPARTICLE_SYSTEM_MAX_PARTICLES;
    // Summed over all rows and containers of the system, in 64 bits so that the total cannot wrap
    // around.
    uint64_t uiLive = 0;
    for (uint32_t r = 0; r < m_pSystem->GetRowCount(); ++r)
    {
        const OvPtrArray* pRow = m_pSystem->GetRow(r);
        for (uint32_t i = 0; i < pRow->GetCount(); ++i)
            uiLive += static_cast<OvVParticleTypeContainerBase*>(pRow->Get(i))->GetTotalCount();
    }
    // The first test keeps the unsigned subtraction from wrapping when the system is already full.
    // With a limit of 1000, 990 live and 25 wanted, 10 remain; the other 15 are dropped and not
    // made up later.
    m_uiSpawnCount = uiLive < uiLimit ? uint32_t(std::min<uint64_t>(n, uiLimit - uiLive)) : 0;
}

// Measures the emitter's movement between the two frame buffers, then passes the count from Update
// to the styles. A frozen clock returns before anything is written, so the last velocity and
// distance stay as they were.
void OvSgVParticleEmitterNode::EmitParticles()
{
    if (ClockHolds())
        return;
    const float dt = ClockDelta();
    const OvVector4 D = Translation(GetWorldMatrix(FrameBufferIndex.load())) -
                        Translation(GetWorldMatrix(OtherFrameBufferIndex.load()));
    m_EmitterVelocity = D;
    m_LastDisplacement = D;
    // Stays 0 when the emitter did not move or the time step is 0, so spawning over distance
    // yields nothing in the next update.
    m_fLastDistance = 0.0f;
    if ((D.x != 0.0f || D.y != 0.0f || D.z != 0.0f) && dt > 0.0f)
    {
        const float s = std::sqrt(D.x * D.x + D.y * D.y + D.z * D.z);
        OvVector4 V;
        if (s > TINY)
        {
            V = {D.x / dt, D.y / dt, D.z / dt, 0.0f};
            m_fLastDistance = s;
        }
        const OvDefVParticleEmitterNode* pDef = GetEmitterDef();
        const float k = pDef ? pDef->EmitterVelocityDamping : 0.0f;
        // Blends from the displacement per frame at k = 0 to the velocity per second at k = 1. A
        // move of 0.5 in 0.1 seconds gives V = 5, and k = 0.5 gives 0.5 + 4.5 * 0.5 = 2.75.
        m_EmitterVelocity = D + (V - D) * k;
        m_EmitterVelocity.w = 0.0f;
    }
    // Tested only after the movement is recorded, because Update needs the distance even from
    // frames that spawn nothing.
    if (m_uiSpawnCount == 0)
        return;
    // Each style receives the whole count, not a share of it.
    for (uint32_t i = 0; i < m_Styles.GetCount(); ++i)
        GetStyle(i)->Spawn(m_uiSpawnCount, this, m_fFrameDelta);
}
