/*
 * Pushes classic particles with forces placed in the scene, each adding a velocity change along a
 * direction its kind works out. A definition holds the tuning values and makes instances; an
 * instance is entered either in its particle system's list or in the manager's global one, and
 * leaves that list when its runtime data or the instance itself goes. Update moves the random
 * offsets that ForceFalloff and DebugRender then read. For a particle, Apply asks Acts whether to
 * go on, finds a direction from the world matrix, and hands it to Push, which scales it by
 * strength and time step. The strength rule is thus shared, and a new kind needs only its own
 * direction.
 */
#include "fx/OvParticleForce.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "core/OV_RTTI.h"
#include "core/OvAttributeDeclarer.h"
#include "core/OvRandom.h"
#include "fx/OvParticleAffectorSupport.h"
#include "fx/OvParticleManager.h"
#include "fx/OvSgBasicParticle.h"
#include "fx/OvSgParticleSystemNode.h"
#include "render/OvEntityStandIns.h"
#include "render/debug/OvDebugManager.h"

namespace
{
constexpr const char* FORCE_ICON = "Icons/OvParticleForceNode.bmp";
constexpr uint32_t KIND_CHECK_BOX = 0x405u;
constexpr uint32_t KIND_ENUM = 0x705u;
// Compared with a squared length, so distances below about 1.2e-7 count as zero.
constexpr float TINY_SQUARED_DISTANCE = 1.4210855e-14f;
constexpr float DEG_TO_RAD = 0.017453292f;
constexpr uint32_t YELLOW = 0xFFFFFF00u;
constexpr uint32_t WHITE = 0xFFFFFFFFu;
constexpr uint32_t GREEN = 0xFF00FF00u;
constexpr uint32_t DARK_GREEN = 0xFF008000u;
constexpr uint32_t DEBUG_SEGMENTS = 16;
constexpr int32_t ALIGN_CENTRE = 4;
// The overlay font's force marker.
constexpr char MARKER_TEXT[] = {char(242), 0};
// The order must follow the FalloffType values 0, 1 and 2, since ForceFalloff switches on those
// numbers while the editor shows these texts.
const char* const FALLOFF_TEXTS[] = {"Infinite", "Point", "Gravity 1/D*D"};

// The callers with attributes of their own add them only when this answers true. Each
// DeclareAttributes here adds just the fields of its own class.
bool DeclareForceClass(OV_RTTI& rClass, const OV_RTTI* pActual, const OvAttribute* pRoot)
{
    return OvDeclareAffectorClass(rClass, pActual, pRoot, FORCE_ICON);
}

// The matrices keep their axes in rows: row 2 is the node's local Z axis in world space and row 3
// its world position. The fourth column is dropped.
OvVector3 Row(const OvMatrix44& m, int i)
{
    return OvVector3(m.m[i][0], m.m[i][1], m.m[i][2]);
}

// One step of a random walk: a draw in [-1, 1) times the step, clamped from above first.
float Walk(float fOffset, float fStep, float fMin, float fMax)
{
    // Filling the 23 mantissa bits under the exponent of 1.0 gives a float in [1, 2) without a
    // division; taking 1 off, doubling and taking 1 off again spreads it over [-1, 1).
    const float u = std::bit_cast<float>((OvRandom::Engine().Next() >> 9) | 0x3F800000u);
    fOffset += (2.0f * (u - 1.0f) - 1.0f) * fStep;
    // The lower limit is applied last, so it wins if the two are crossed. With offset 0, step 0.5,
    // u = 1.9 and limits -0.3 and 0.3, the sum 0.4 comes back as 0.3. Limits that are both 0, the
    // defaults, hold the offset at 0.
    return std::max(std::min(fOffset, fMax), fMin);
}

// Picks the list an affector of this system belongs to: the system's local forces, or the
// manager's global ones when there is no system. The destructor tests the result for null before
// using it.
OvPtrArray* ListOf(OvSgParticleSystemNode* pSystem)
{
    return OvAffectorList(pSystem, &OvSgParticleSystemNode::m_LocalForces, &OvParticleManager::m_GlobalForces);
}
}  // namespace

// --- Definitions --------------------------------------------------------------------------------

void OvDefParticleForceBase::DeclareAttributes(OvAttribute* pRoot, OvMenu*)
{
    if (!DeclareForceClass(s_Rtti, GetRtti(), pRoot))
        return;
    const OvAttributeDeclarer decl{pRoot};
    decl.Add("GlobalAffectorGroupId", ATTR_TYPE_U32, &GlobalAffectorGroupId);
    decl.Add("Force", ATTR_TYPE_F32, &Force);
    // The labels are added only if the attribute was really made, as Add can answer null.
    if (OvAttribute* pType = decl.Add("FalloffType", KIND_ENUM, &FalloffType))
        for (const char* pcText : FALLOFF_TEXTS)
            pType->m_EnumNames.Add(OvString(pcText));
    decl.Add("FalloffPower", ATTR_TYPE_U32, &FalloffPower);
    decl.Add("FalloffDistance", ATTR_TYPE_F32, &FalloffDistance);
    decl.Add("InverseFalloff", KIND_CHECK_BOX, &InverseFalloff);
    decl.Add("Randomise", KIND_CHECK_BOX, &Randomise);
    decl.Add("RandomiseForceMin", ATTR_TYPE_F32, &RandomiseForceMin);
    decl.Add("RandomiseForceMax", ATTR_TYPE_F32, &RandomiseForceMax);
    decl.Add("RandomiseForceMultipler", ATTR_TYPE_F32, &RandomiseForceMultipler);
    decl.Add("RandomiseFalloffMin", ATTR_TYPE_F32, &RandomiseFalloffMin);
    decl.Add("RandomiseFalloffMax", ATTR_TYPE_F32, &RandomiseFalloffMax);
    decl.Add("RandomiseFalloffMultipler", ATTR_TYPE_F32, &RandomiseFalloffMultipler);
    decl.Add("WorldSpaceForceMultipler", ATTR_TYPE_VECTOR3, WorldSpaceForceMultipler);
    decl.Add("IgnoreResting", KIND_CHECK_BOX, &IgnoreResting);
}

// Shared by all the CreateInstance methods, which differ only in the instance they allocate and in
// whether the name counts as taken.
OvSgNode* OvDefParticleForceBase::InstantiateForce(OvSgParticleForceBase* pInstance, uint32_t uiId,
                                                   const char* pcName, OvSgNode* pParent, int bWithChildren,
                                                   bool bNameTaken)
{
    OvSgNode* pNode = OvInstantiateAffector(this, pInstance, uiId, pcName, pParent, bWithChildren,
                                            &OvSgParticleSystemNode::m_LocalForces,
                                            &OvParticleManager::m_GlobalForces, bNameTaken);
    // Must follow OvInstantiateAffector, which settles m_pSystem. The flag outlives that pointer:
    // once m_pSystem has been cleared, it is what still tells DeleteRuntimeData that the force was
    // never a global one.
    pInstance->m_bMadeLocal = pInstance->m_pSystem != nullptr;
    return pNode;
}

OvSgNode* OvDefParticleForceBase::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                 int bWithChildren)
{
    return InstantiateForce(new OvSgParticleForceBase, uiId, pcName, pParent, bWithChildren, false);
}

OvSgNode* OvDefParticleForcePointNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                      int bWithChildren)
{
    // A global point force under a name already in use stays out of the list
    // until the manager next rebuilds it.
    bool bTaken = false;
    // The search runs before the new instance is allocated, so the instance cannot find itself. An
    // empty or null name is never looked up and so never counts as taken.
    OvParticleManager* pManager = OvParticleManager::Get();
    if (pcName && *pcName && pManager)
    {
        // The look-up hands back a counted reference.
        OvSgNode* pNamesake = pManager->FindSgNodeByName(pcName);
        // Only the fact that a namesake exists is kept; the pointer is not used after its
        // reference is given back.
        bTaken = pNamesake != nullptr;
        OvNodeBase::Release(pNamesake);
    }
    return InstantiateForce(new OvSgParticleForcePointNode, uiId, pcName, pParent, bWithChildren, bTaken);
}

// The five kinds made here pass false for the taken name, so unlike point forces they are listed
// even when another node already has the same name.
#define OV_FORCE_CREATE(Kind)                                                                                  \
    OvSgNode* OvDefParticleForce##Kind##Node::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, \
                                                             int bWithChildren)                               \
    {                                                                                                          \
        return InstantiateForce(new OvSgParticleForce##Kind##Node, uiId, pcName, pParent, bWithChildren, false); \
    }
OV_FORCE_CREATE(Directional)
OV_FORCE_CREATE(Twist)
OV_FORCE_CREATE(Cone)
OV_FORCE_CREATE(Bidirectional)
OV_FORCE_CREATE(Funnel)
#undef OV_FORCE_CREATE

// The classes without attributes of their own only set their icons.
#define OV_FORCE_ICON_ONLY(Class)                          \
    void Class::DeclareAttributes(OvAttribute* pRoot, OvMenu*) \
    {                                                      \
        DeclareForceClass(s_Rtti, GetRtti(), pRoot);       \
    }
OV_FORCE_ICON_ONLY(OvDefParticleForcePointNode)
OV_FORCE_ICON_ONLY(OvDefParticleForceDirectionalNode)
OV_FORCE_ICON_ONLY(OvDefParticleForceTwistNode)
OV_FORCE_ICON_ONLY(OvSgParticleForcePointNode)
OV_FORCE_ICON_ONLY(OvSgParticleForceDirectionalNode)
OV_FORCE_ICON_ONLY(OvSgParticleForceTwistNode)
OV_FORCE_ICON_ONLY(OvSgParticleForceConeNode)
OV_FORCE_ICON_ONLY(OvSgParticleForceBidirectionalNode)
OV_FORCE_ICON_ONLY(OvSgParticleForceFunnelNode)
#undef OV_FORCE_ICON_ONLY

void OvDefParticleForceConeNode::DeclareAttributes(OvAttribute* pRoot, OvMenu*)
{
    if (!DeclareForceClass(s_Rtti, GetRtti(), pRoot))
        return;
    const OvAttributeDeclarer decl{pRoot};
    decl.Add("ConeAngle", ATTR_TYPE_F32, &ConeAngle);
    decl.Add("FalloffAngle", ATTR_TYPE_F32, &FalloffAngle);
}

void OvDefParticleForceBidirectionalNode::DeclareAttributes(OvAttribute* pRoot, OvMenu*)
{
    if (!DeclareForceClass(s_Rtti, GetRtti(), pRoot))
        return;
    const OvAttributeDeclarer decl{pRoot};
    decl.Add("DirectionalFalloff", KIND_CHECK_BOX, &DirectionalFalloff);
}

void OvDefParticleForceFunnelNode::DeclareAttributes(OvAttribute* pRoot, OvMenu*)
{
    if (!DeclareForceClass(s_Rtti, GetRtti(), pRoot))
        return;
    const OvAttributeDeclarer decl{pRoot};
    decl.Add("InnerRadius", ATTR_TYPE_F32, &InnerRadius);
    decl.Add("OuterRadius", ATTR_TYPE_F32, &OuterRadius);
    decl.Add("DragMultiplier", ATTR_TYPE_F32, &DragMultiplier);
    decl.Add("PushMultiplier", ATTR_TYPE_F32, &PushMultiplier);
}

// --- Instances: attributes, lists, random walk, debug drawing ------------------------------------

OvSgParticleForceBase::~OvSgParticleForceBase()
{
    // A last removal for an instance whose runtime data were not deleted first. Without it the
    // list would keep a plain pointer to freed memory. If the force has already left the list,
    // nothing matches and nothing happens.
    if (OvPtrArray* pList = ListOf(m_pSystem))
        OvRemoveFromPtrArray(*pList, this);
}

void OvSgParticleForceBase::DeclareAttributes(OvAttribute* pRoot, OvMenu*)
{
    if (!DeclareForceClass(s_Rtti, GetRtti(), pRoot))
        return;
    const OvAttributeDeclarer decl{pRoot};
    decl.Add("GlobalAffectorGroupIdOverride", ATTR_TYPE_U32, &GlobalAffectorGroupIdOverride);
    decl.Add("ForceMultiplier", ATTR_TYPE_F32, &ForceMultiplier);
    decl.Add("FalloffDistanceMultiplier", ATTR_TYPE_F32, &FalloffDistanceMultiplier);
}

void OvSgParticleForceBase::DeleteRuntimeData()
{
    OvSgTransformNode::DeleteRuntimeData();
    OvParticleManager* pManager = OvParticleManager::Get();
    // Without a manager there is no global list to clean, and the method stops before it touches
    // m_pSystem.
    if (!pManager)
        return;
    // A local force leaves its system's list too, so the system never pushes with
    // a force whose data are gone.
    if (m_pSystem)
        OvRemoveFromPtrArray(m_pSystem->m_LocalForces, this);
    else if (m_bMadeLocal)
        ;   // its system has emptied its list already; a global namesake is not its own
    else if (OvPtrArrayContains(pManager->m_GlobalForces, this))
        OvRemoveFromPtrArray(pManager->m_GlobalForces, this);
    else
    {
        // Not listed (a point force under a taken name): the listed namesake goes.
        OvPtrArray& rList = pManager->m_GlobalForces;
        const char* pcName = GetNameOrDefault();
        for (uint32_t i = 0; i < rList.GetCount(); ++i)
        {
            // The list stores untyped pointers, so this cast relies on every entry having been
            // appended as an OvSgParticleForceBase pointer.
            const auto* pOther = static_cast<const OvSgParticleForceBase*>(rList.Get(i));
            if (std::strcmp(pOther->GetNameOrDefault(), pcName) == 0)
            {
                OvRemoveFromPtrArray(rList, pOther);
                // Only the first namesake goes, and the loop must stop here because the removal
                // has changed the list under the index.
                break;
            }
        }
    }
    // Cleared last because the branches above choose the list by it. A second call then finds no
    // system and, for a local force, stops at the m_bMadeLocal branch.
    m_pSystem = nullptr;
}

const OvDefParticleForceBase* OvSgParticleForceBase::GetForceDef() const
{
    // Answers null both without a definition and with one of another class, so the callers test
    // the result before they read it.
    return dynamic_cast<const OvDefParticleForceBase*>(m_pDefinition);
}

int32_t OvSgParticleForceBase::GetGroupId() const
{
    // The default override 0xFFFFFFFF reads as -1 and so falls through to the definition's group.
    // An override of 0 is valid and selects group 0.
    if (int32_t(GlobalAffectorGroupIdOverride) >= 0)
        return int32_t(GlobalAffectorGroupIdOverride);
    const OvDefParticleForceBase* pDef = GetForceDef();
    return pDef ? int32_t(pDef->GlobalAffectorGroupId) : 0;
}

void OvSgParticleForceBase::Update()
{
    const OvDefParticleForceBase* pDef = GetForceDef();
    if (!pDef)
        return;
    // Both offsets go back to 0 when Randomise is off, so switching it off at run time leaves no
    // remainder of the walk in the strength or the range.
    if (!pDef->Randomise)
    {
        m_fForceOffset = 0.0f;
        m_fFalloffOffset = 0.0f;
        return;
    }
    // Each walk starts from its own last offset, so strength and range drift independently from
    // update to update instead of jumping to unrelated values.
    m_fForceOffset = Walk(m_fForceOffset, pDef->RandomiseForceMultipler, pDef->RandomiseForceMin,
                          pDef->RandomiseForceMax);
    m_fFalloffOffset = Walk(m_fFalloffOffset, pDef->RandomiseFalloffMultipler, pDef->RandomiseFalloffMin,
                            pDef->RandomiseFalloffMax);
}

void OvSgParticleForceBase::DebugRender()
{
    const OvDefParticleForceBase* pDef = GetForceDef();
    OvDebugManager* pDebug = OvDebugManager::Get();
    if (!(m_uiBaseFlags & Bnf_Enabled) || !pDef || !pDebug)
        return;
    const OvMatrix44& W = WorldMatrix();
    // The sphere and the line are given in the force's local space; the transform places them in
    // the world and has to be reset before other debug drawing.
    pDebug->SetTransform(W);
    const OvVector4 origin(0.0f, 0.0f, 0.0f, 1.0f);
    pDebug->DrawSphereRingsRGB(origin, (pDef->FalloffDistance + m_fFalloffOffset) * FalloffDistanceMultiplier,
                               DEBUG_SEGMENTS);
    // The same sum and multiplier as in ForceFalloff, without the particle's own factor. Force 3,
    // offset 0.5 and multiplier 2 give 7, drawn as the local point (7, 7, 7), so the line shows
    // strength and not direction.
    const float v = (m_fForceOffset + pDef->Force) * ForceMultiplier;
    pDebug->DrawLine(YELLOW, origin, OvVector4(v, v, v, 1.0f));
    pDebug->ResetTransform();
    OvDrawDebugWorldText(WHITE, Row(W, 3), ALIGN_CENTRE, MARKER_TEXT, 1.0f);
}

void OvSgParticleForceConeNode::DebugRender()
{
    const auto* pDef = dynamic_cast<const OvDefParticleForceConeNode*>(GetForceDef());
    OvDebugManager* pDebug = OvDebugManager::Get();
    if (!(m_uiBaseFlags & Bnf_Enabled) || !pDef || !pDebug)
        return;
    const OvMatrix44& W = WorldMatrix();
    pDebug->SetTransform(W);
    const OvVector4 origin(0.0f, 0.0f, 0.0f, 1.0f);
    // Draws four lines of length 1 that lean away from the local Z axis by the given angle, two in
    // the YZ plane and two in the XZ plane. At 45 degrees s and c are both about 0.707.
    const auto spokes = [&](uint32_t uiColour, float fAngle) {
        const float s = std::sin(fAngle);
        const float c = std::cos(fAngle);
        for (const OvVector4& p : {OvVector4(0.0f, s, c, 1.0f), OvVector4(0.0f, -s, c, 1.0f),
                                   OvVector4(s, 0.0f, c, 1.0f), OvVector4(-s, 0.0f, c, 1.0f)})
            pDebug->DrawLine(uiColour, origin, p);
    };
    const float fCone = pDef->ConeAngle * DEG_TO_RAD;
    spokes(GREEN, fCone);
    // The circle lies at height cos and has radius sin, so it passes through the tips of the four
    // green spokes.
    pDebug->DrawSpokedCircleXY(GREEN, GREEN, GREEN, OvVector4(0.0f, 0.0f, std::cos(fCone), 1.0f), std::sin(fCone),
                               1.0f, 0, DEBUG_SEGMENTS);
    // The outer angle is the sum of both, as in Apply: 45 and 10 degrees draw at 55. FalloffAngle
    // is a margin added to the cone, not an angle from the axis.
    spokes(DARK_GREEN, (pDef->ConeAngle + pDef->FalloffAngle) * DEG_TO_RAD);
    // The debug transform is still set, but the world-text drawer takes world
    // positions: the force's own position is where the origin lands.
    OvDrawDebugWorldText(WHITE, Row(W, 3), ALIGN_CENTRE, MARKER_TEXT, 1.0f);
    pDebug->ResetTransform();
}

// --- Strength and the shared frame of Apply ---------------------------------------------------

float OvSgParticleForceBase::ForceFalloff(const OvSgBasicParticle* pParticle, const OvMatrix44& W) const
{
    const OvDefParticleForceBase* pDef = GetForceDef();
    if (!pDef || !pParticle)
        return 0.0f;
    // Signed: a negative Force or multiplier reverses the push. The falloff below only scales this
    // value.
    const float s = pParticle->m_fAffectorMultiplier * ForceMultiplier * (pDef->Force + m_fForceOffset);
    const float dx = pParticle->m_Position.x - W.m[3][0];
    const float dy = pParticle->m_Position.y - W.m[3][1];
    const float dz = pParticle->m_Position.z - W.m[3][2];
    const float d2 = (dy * dy + dx * dx) + dz * dz;
    const float d = d2 >= TINY_SQUARED_DISTANCE ? std::sqrt(d2) : 0.0f;
    // The distance is measured in world units from the force's position, so the node's scale does
    // not change the range. A type outside the three known values gives strength 0.
    switch (pDef->FalloffType)
    {
    case OV_FORCE_FALLOFF_INFINITE:
        return s;
    case OV_FORCE_FALLOFF_POINT:
    {
        const float R = pDef->FalloffDistance * FalloffDistanceMultiplier;
        // Beyond the range there is no push, and a range of 0 switches the force off.
        if (d > R || R == 0.0f)
            return 0.0f;
        // With FalloffDistance 4, multiplier 1, no offset and d = 1, t is 0.25 and f is 0.75;
        // FalloffPower 2 then gives 0.5625 of s. InverseFalloff uses t itself, so the push grows
        // from the centre to the edge. A power of 0 gives the full s everywhere in range.
        const float t = d / ((pDef->FalloffDistance + m_fFalloffOffset) * FalloffDistanceMultiplier);
        const float f = pDef->InverseFalloff ? t : 1.0f - t;
        return float(std::pow(double(f), double(int32_t(pDef->FalloffPower)))) * s;
    }
    case OV_FORCE_FALLOFF_GRAVITY:
    {
        // Leaves before the division by d2 below; a particle at the force's own position gets no
        // push.
        if (d2 < TINY_SQUARED_DISTANCE || d == 0.0f)
            return 0.0f;
        // Capped at 1, so closer than one unit the strength stops rising. At d = 2, g is 0.25, and
        // InverseFalloff turns that into 0.75.
        const float g = std::min(1.0f, 1.0f / d2);
        return s * (pDef->InverseFalloff ? 1.0f - g : g);
    }
    default:
        return 0.0f;
    }
}

// Every Apply calls this first and stops on null, which keeps matrix work away from particles that
// will not be pushed.
const OvDefParticleForceBase* OvSgParticleForceBase::Acts(const OvSgBasicParticle* pParticle) const
{
    // NaN needs its own test because it compares unequal to 0 and would otherwise spread into the
    // velocity, where it stays.
    if (!(m_uiBaseFlags & Bnf_Enabled) || !pParticle || ForceMultiplier == 0.0f || std::isnan(ForceMultiplier))
        return nullptr;
    const OvDefParticleForceBase* pDef = GetForceDef();
    if (!pDef || (pParticle->m_uiResting && pDef->IgnoreResting))
        return nullptr;
    return pDef;
}

float OvSgParticleForceBase::TimeStep() const
{
    // A local force follows its system's own time step, so it keeps pace with that system's
    // particles.
    if (m_pSystem)
        return m_pSystem->GetTimeStep();
    // The application's clock: scaled, 0 while paused, the same for every system.
    return GetClockDeltaTime();
}

void OvSgParticleForceBase::Push(OvSgBasicParticle* pParticle, const OvDefParticleForceBase& rDef,
                                 const OvVector3& D, const OvMatrix44& W) const
{
    // The strength is turned into a velocity change here. With strength 2, a step of 0.5 s, D =
    // (0, 0, 1) and multipliers of 1, the Z velocity grows by 1. D need not have unit length: the
    // cone passes a shorter one to weaken the push.
    const float k = ForceFalloff(pParticle, W) * TimeStep();
    // One factor for each world axis, applied after the direction is in world space; a 0 stops the
    // push along that axis. The fourth element is not read.
    const float* m = rDef.WorldSpaceForceMultipler;
    pParticle->m_Velocity.x += D.x * m[0] * k;
    pParticle->m_Velocity.y += D.y * m[1] * k;
    pParticle->m_Velocity.z += D.z * m[2] * k;
}

// --- The kinds' directions ----------------------------------------------------------------------

void OvSgParticleForcePointNode::Apply(OvSgBasicParticle* pParticle)
{
    const OvDefParticleForceBase* pDef = Acts(pParticle);
    if (!pDef)
        return;
    const OvMatrix44& W = WorldMatrix();
    // The direction runs from the force to the particle, so a positive strength repels and a
    // negative one attracts.
    Push(pParticle, *pDef, OvNormaliseIfLong(pParticle->m_Position - Row(W, 3)), W);
}

void OvSgParticleForceDirectionalNode::Apply(OvSgBasicParticle* pParticle)
{
    const OvDefParticleForceBase* pDef = Acts(pParticle);
    if (!pDef)
        return;
    const OvMatrix44& W = WorldMatrix();
    // The particle's position plays no part in the direction, only in the strength that Push works
    // out.
    Push(pParticle, *pDef, OvNormaliseIfLong(Row(W, 2)), W);
}

void OvSgParticleForceTwistNode::Apply(OvSgBasicParticle* pParticle)
{
    const OvDefParticleForceBase* pDef = Acts(pParticle);
    if (!pDef)
        return;
    const OvMatrix44& W = WorldMatrix();
    const OvVector3 d = pParticle->m_Position - Row(W, 3);
    const OvVector3 a = Row(W, 2);
    // The cross product of offset and axis is tangent to the circle around the axis. For d = (1,
    // 0, 0) and a = (0, 0, 1) it is (0, -1, 0). On the axis itself the product is zero and there
    // is no twist.
    Push(pParticle, *pDef, OvNormaliseIfLong(OvVector3(d.y * a.z - d.z * a.y, d.z * a.x - d.x * a.z, d.x * a.y - d.y * a.x)),
         W);
}

void OvSgParticleForceConeNode::Apply(OvSgBasicParticle* pParticle)
{
    const auto* pDef = dynamic_cast<const OvDefParticleForceConeNode*>(Acts(pParticle));
    if (!pDef)
        return;
    const OvMatrix44& W = WorldMatrix();
    const OvVector3 d = OvNormaliseIfLong(pParticle->m_Position - Row(W, 3));
    // The cosine of the angle between the local Z axis and the direction to the particle. A larger
    // u means closer to the axis, which is why the tests below use >=.
    const float u = OvDot3(OvNormaliseIfLong(Row(W, 2)), d);
    const float fCosCone = std::cos(pDef->ConeAngle * DEG_TO_RAD);
    OvVector3 D;
    if (u >= fCosCone)
        D = d;
    else
    {
        const float fCosOuter = std::cos((pDef->FalloffAngle + pDef->ConeAngle) * DEG_TO_RAD);
        // With 45 and 10 degrees the cosines are about 0.707 and 0.574, so u = 0.64 scales d by
        // about one half. A FalloffAngle of 0 makes both cosines equal, but then this test cannot
        // pass after the one above has failed, so the division by zero is not reached.
        if (u >= fCosOuter)
            D = d * ((u - fCosOuter) / (fCosCone - fCosOuter));
    }
    Push(pParticle, *pDef, D, W);
}

void OvSgParticleForceBidirectionalNode::Apply(OvSgBasicParticle* pParticle)
{
    const auto* pDef = dynamic_cast<const OvDefParticleForceBidirectionalNode*>(Acts(pParticle));
    if (!pDef || pDef->DirectionalFalloff)
        return;
    const OvMatrix44& W = WorldMatrix();
    const OvVector3 n = OvNormaliseIfLong(Row(W, 2));
    const float o = OvDot3(n, OvNormaliseIfLong(pParticle->m_Position - Row(W, 3)));
    // The sign of o tells on which side of the plane through the force the particle lies, and the
    // push leads away from that plane on both sides. A particle exactly on the plane gets none.
    const OvVector3 D = o < 0.0f ? n * -1.0f : o > 0.0f ? n : OvVector3();
    Push(pParticle, *pDef, D, W);
}

void OvSgParticleForceFunnelNode::Apply(OvSgBasicParticle* pParticle)
{
    const auto* pDef = dynamic_cast<const OvDefParticleForceFunnelNode*>(Acts(pParticle));
    // Equal radii leave the blend undefined: no push.
    if (!pDef || pDef->OuterRadius == pDef->InnerRadius)
        return;
    const OvMatrix44& W = WorldMatrix();
    OvMatrix44 inverse;
    // A world matrix without an inverse, such as one with a zero scale, gives no local position to
    // measure.
    if (!OvInvertAffine(W, inverse))
        return;
    // In local space the funnel's axis is Z, so the distance from the axis is simply the length of
    // x and y.
    const OvVector3 q = TransformPoint(pParticle->m_Position, inverse);
    OvVector3 r(q.x, q.y, 0.0f);
    float L = 0.0f;
    const float l2 = q.x * q.x + q.y * q.y;
    // A particle practically on the axis keeps L at 0, which avoids dividing by a vanishing
    // length.
    if (l2 != 0.0f && std::sqrt(l2) > OV_AFFECTOR_TINY)
    {
        L = std::sqrt(l2);
        r = r * (1.0f / L);
    }
    // Outside the outer radius these defaults stand: full drag towards the axis and no push along
    // it.
    float O = 1.0f;
    float P = 0.0f;
    if (L <= pDef->OuterRadius)
    {
        // The share of drag, rising from 0 at the inner radius to 1 at the outer one. With radii 1
        // and 3, L = 2 gives O = 0.5 and P = 0.5.
        O = L < pDef->InnerRadius ? 0.0f : (L - pDef->InnerRadius) / (pDef->OuterRadius - pDef->InnerRadius);
        P = 1.0f - O;
    }
    const OvVector3 rw = RotateVector(r, W);
    // r points outwards, so subtracting it pulls the particle inwards. The sum is normalised, so
    // the two multipliers set the mix of the directions and not the strength, which still comes
    // from ForceFalloff.
    Push(pParticle, *pDef, OvNormaliseIfLong(Row(W, 2) * (P * pDef->PushMultiplier) - rw * (O * pDef->DragMultiplier)), W);
}
