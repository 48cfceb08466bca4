/*
 * Collisions test a particle's path for the coming step against a shape and answer with one of
 * several responses; anti-collision spheres only say whether a particle lies inside. A definition
 * creates the instance together with its shape, and the instance is entered in its system's list
 * or the global one. Update then gives the shape its matrix and sizes, which must happen before
 * Collide can give a meaningful result. Collide runs from the distance test through the ray test
 * and AcceptsCrossing to Respond. m_pSystem decides which list an instance is taken out of, so it
 * must match the list it was entered in.
 */
#include "fx/OvParticleCollision.h"

#include "core/OV_RTTI.h"
#include "core/OvAttributeDeclarer.h"
#include "fx/OvFxRandom.h"
#include "fx/OvParticleAffectorSupport.h"
#include "fx/OvParticleForce.h"
#include "fx/OvParticleManager.h"
#include "fx/OvParticlePool.h"
#include "fx/OvSgBasicParticle.h"
#include "fx/OvSgParticleSystemNode.h"
#include "logic/OvShapeBase.h"
#include "render/OvEntityStandIns.h"
#include "render/debug/OvDebugManager.h"

namespace
{
constexpr const char* COLL_ICON = "Icons/OvCollisionNode.bmp";
constexpr uint32_t KIND_ENUM = 0x705u;
constexpr uint32_t KIND_S32 = 6u;
// How far in front of the surface a bounced particle is put back.
constexpr float BOUNCE_LIFT = 0.001f;
constexpr uint32_t WHITE = 0xFFFFFFFFu;
constexpr int32_t ALIGN_CENTRE = 4;
// The overlay font's marker of the world-physics kind and the anti-collision sphere.
constexpr char WORLD_PHYSICS_MARKER[] = {char(0xEE), 0};
// The texts stand in the order of the cases in Respond. A new response needs both a text here and
// a case there.
const char* const TYPE_TEXTS[] = {"Kill", "Bounce", "Start Dying", "Stop Motion", "Stop Drawing", "Start Drawing"};

bool DeclareCollClass(OV_RTTI& rClass, const OV_RTTI* pActual, const OvAttribute* pRoot)
{
    return OvDeclareAffectorClass(rClass, pActual, pRoot, COLL_ICON);
}

OvVector3 Row(const OvMatrix44& m, int i)
{
    return OvVector3(m.m[i][0], m.m[i][1], m.m[i][2]);
}

// Null when there is neither a system nor a manager; callers check for that before removing
// themselves.
OvPtrArray* ListOf(OvSgParticleSystemNode* pSystem)
{
    return OvAffectorList(pSystem, &OvSgParticleSystemNode::m_LocalCollisions, &OvParticleManager::m_GlobalCollisions);
}

// rand() % 1000 x 0.001, in [0, 0.999].
float Thousandths()
{
    return float(OvFxRand() % 1000) * 0.001f;
}
}  // namespace

// --- Definitions --------------------------------------------------------------------------------

void OvDefParticleCollBase::DeclareAttributes(OvAttribute* pRoot, OvMenu*)
{
    if (!DeclareCollClass(s_Rtti, GetRtti(), pRoot))
        return;
    const OvAttributeDeclarer decl{pRoot};
    // The names are added only when the attribute was really created.
    if (OvAttribute* pType = decl.Add("Type", KIND_ENUM, &Type))
        for (const char* pcText : TYPE_TEXTS)
            pType->m_EnumNames.Add(OvString(pcText));
    decl.Add("BounceMult", ATTR_TYPE_F32, &BounceMult);
    decl.Add("BounceMultRandom", ATTR_TYPE_F32, &BounceMultRandom);
    decl.Add("BounceReflectionRandomSpread", ATTR_TYPE_F32, &BounceReflectionRandomSpread);
    decl.Add("ReflectionVelocityThreshold", ATTR_TYPE_F32, &ReflectionVelocityThreshold);
    decl.Add("ReflectionDistanceThreshold", ATTR_TYPE_F32, &ReflectionDistanceThreshold);
}

// The instance takes ownership of the shape, which may be null, and deletes it in
// DeleteRuntimeData or in its destructor.
OvSgNode* OvDefParticleCollBase::InstantiateColl(OvSgParticleCollBase* pInstance, OvShapeBase* pShape, uint32_t uiId,
                                                 const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    pInstance->m_pShape = pShape;
    return OvInstantiateAffector(this, pInstance, uiId, pcName, pParent, bWithChildren,
                                 &OvSgParticleSystemNode::m_LocalCollisions, &OvParticleManager::m_GlobalCollisions);
}

OvSgNode* OvDefParticleCollBase::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                int bWithChildren)
{
    return InstantiateColl(new OvSgParticleCollBase, nullptr, uiId, pcName, pParent, bWithChildren);
}

// The shapes start without a matrix; the first update gives them one.
#define OV_COLL_CREATE(Kind, Shape)                                                                            \
    OvSgNode* OvDefParticleColl##Kind##Node::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, \
                                                            int bWithChildren)                                \
    {                                                                                                          \
        return InstantiateColl(new OvSgParticleColl##Kind##Node, Shape, uiId, pcName, pParent, bWithChildren); \
    }
// The sizes given here are only starting values: for the kinds with a size, CopySizes replaces
// them on the first update. The world-physics kind has no shape at all.
OV_COLL_CREATE(Plane, new OvShapePlane(nullptr))
OV_COLL_CREATE(PlaneQuad, new OvShapePlaneQuad(nullptr, 1.0f, 1.0f))
OV_COLL_CREATE(Disk, new OvShapeDisk(nullptr, 1.0f))
OV_COLL_CREATE(Cylinder, new OvShapeCylinder(nullptr, 1.0f, 1.0f))
OV_COLL_CREATE(Sphere, new OvShapeSphere(nullptr, 0.0f))
OV_COLL_CREATE(WorldPhysicsObjects, nullptr)
#undef OV_COLL_CREATE

#define OV_COLL_ICON_ONLY(Class)                              \
    void Class::DeclareAttributes(OvAttribute* pRoot, OvMenu*) \
    {                                                          \
        DeclareCollClass(s_Rtti, GetRtti(), pRoot);            \
    }
OV_COLL_ICON_ONLY(OvDefParticleCollPlaneNode)
OV_COLL_ICON_ONLY(OvSgParticleCollPlaneNode)
OV_COLL_ICON_ONLY(OvDefParticleCollPlaneQuadNode)
OV_COLL_ICON_ONLY(OvDefParticleCollWorldPhysicsObjectsNode)
OV_COLL_ICON_ONLY(OvSgParticleCollWorldPhysicsObjectsNode)
#undef OV_COLL_ICON_ONLY

// The classes that declare floats of their own.
#define OV_COLL_FLOATS(Class, ...)                                \
    void Class::DeclareAttributes(OvAttribute* pRoot, OvMenu*)     \
    {                                                              \
        if (!DeclareCollClass(s_Rtti, GetRtti(), pRoot))           \
            return;                                                \
        const OvAttributeDeclarer decl{pRoot};                     \
        for (const auto& [pcName, pfField] : {__VA_ARGS__})        \
            decl.Add(pcName, ATTR_TYPE_F32, pfField);              \
    }
using Field = std::pair<const char*, float*>;
// Each entry is spelled out as Field because the braced list in the loop needs elements of one
// type that can be deduced. The addresses point into this very object, so each instance declares
// its own values.
OV_COLL_FLOATS(OvSgParticleCollPlaneQuadNode, Field{"WidthX", &WidthX}, Field{"HeightY", &HeightY})
OV_COLL_FLOATS(OvDefParticleCollDiskNode, Field{"Radius", &Radius})
OV_COLL_FLOATS(OvSgParticleCollDiskNode, Field{"RadiusMultiplier", &RadiusMultiplier})
OV_COLL_FLOATS(OvDefParticleCollCylinderNode, Field{"Radius", &Radius}, Field{"Height", &Height})
OV_COLL_FLOATS(OvSgParticleCollCylinderNode, Field{"RadiusMultiplier", &RadiusMultiplier},
               Field{"HeightMultiplier", &HeightMultiplier})
OV_COLL_FLOATS(OvDefParticleCollSphereNode, Field{"Radius", &Radius})
OV_COLL_FLOATS(OvSgParticleCollSphereNode, Field{"RadiusMultiplier", &RadiusMultiplier})
#undef OV_COLL_FLOATS

// --- Instances ----------------------------------------------------------------------------------

OvSgParticleCollBase::~OvSgParticleCollBase()
{
    // After DeleteRuntimeData the system is null, so this looks in the global list, and the shape
    // pointer is null, which delete accepts.
    if (OvPtrArray* pList = ListOf(m_pSystem))
        OvRemoveFromPtrArray(*pList, this);
    delete m_pShape;
}

void OvSgParticleCollBase::DeclareAttributes(OvAttribute* pRoot, OvMenu*)
{
    if (!DeclareCollClass(s_Rtti, GetRtti(), pRoot))
        return;
    const OvAttributeDeclarer decl{pRoot};
    // A negative value means that the definition's Type applies; Collide takes any value from 0 up
    // as the response.
    decl.Add("TypeOverride", KIND_S32, &TypeOverride);
    decl.Add("m_fRefVelThresholdOverride", ATTR_TYPE_F32, &m_fRefVelThresholdOverride);
    decl.Add("m_fRefDistThresholdOverride", ATTR_TYPE_F32, &m_fRefDistThresholdOverride);
}

void OvSgParticleCollBase::DeleteRuntimeData()
{
    OvSgTransformNode::DeleteRuntimeData();
    delete m_pShape;
    // Cleared because the destructor deletes the shape again and because Update, DebugRender and
    // Collide take null to mean that there is nothing to do.
    m_pShape = nullptr;
    // Out of its list too, so no particle update calls a collision without data.
    if (OvPtrArray* pList = ListOf(m_pSystem))
        OvRemoveFromPtrArray(*pList, this);
    // Only after the removal above: with a null system ListOf would name the global list, and the
    // entry in the system's list would remain.
    m_pSystem = nullptr;
}

const OvDefParticleCollBase* OvSgParticleCollBase::GetCollDef() const
{
    // Null when the definition is missing or of another class; Collide then leaves the particle
    // alone.
    return dynamic_cast<const OvDefParticleCollBase*>(m_pDefinition);
}

void OvSgParticleCollBase::Update()
{
    // This check also protects the CopySizes overrides, which cast and write through the shape
    // without testing it.
    if (!m_pShape)
        return;
    if (!OvParticleClockFrozen())
        m_pShape->m_pFrame = &WorldMatrix();
    // Runs even while the clock is frozen, so a changed size reaches the shape at once although
    // the matrix pointer is left as it was.
    CopySizes();
}

void OvSgParticleCollBase::DebugRender()
{
    if ((m_uiBaseFlags & Bnf_Enabled) && m_pShape)
        m_pShape->DebugDraw();
}

// Returns 1 only when the particle's path meets the surface within this step and a response was
// made. A particle that is too close comes to rest and returns 0, as do the cases where nothing is
// hit.
int OvSgParticleCollBase::Collide(OvSgBasicParticle* pParticle)
{
    const OvDefParticleCollBase* pDef = GetCollDef();
    if (!(m_uiBaseFlags & Bnf_Enabled) || !m_pShape || !pParticle || !pDef)
        return 0;
    OvSgBasicParticle& r = *pParticle;
    const uint32_t uiType = TypeOverride >= 0 ? uint32_t(TypeOverride) : pDef->Type;
    // The system's own time step is used where there is a system, so the reach tested below agrees
    // with its clock.
    const float dt = m_pSystem ? m_pSystem->GetTimeStep() : GetClockDeltaTime();
    const float d = m_pShape->SignedDistance(r.m_Position);
    const float fThreshold =
        m_fRefDistThresholdOverride >= 0.0f ? m_fRefDistThresholdOverride : pDef->ReflectionDistanceThreshold;
    // The distance is signed, so a particle behind the surface also falls below a threshold of 0
    // or more and is stopped.
    if (d < fThreshold)
    {
        // The velocity is cleared only on the pass where the particle comes to rest. On later
        // passes whatever velocity it has been given since is left alone, so it can move away
        // again.
        if (!r.m_uiResting)
        {
            r.m_Velocity = OvVector3();
            r.m_uiResting = 1;
        }
        return 0;
    }
    // Far enough away again, so the next approach will stop it once more.
    r.m_uiResting = 0;
    const OvVector3 v = r.m_Velocity;
    const float v2 = OvDot3(v, v);
    // A particle that stands still has no direction to cast a ray along.
    if (v2 == 0.0f)
        return 0;
    const OvVector3 u = OvNormaliseIfLong(v);
    float t = 0.0f;
    // u has unit length, so t is a distance and must not exceed speed x dt; squares avoid a root.
    // At speed 10 and dt 0.02 the reach is 0.2: a hit at 0.15 counts (0.0225 <= 0.04), one at 0.25
    // does not (0.0625 > 0.04). A hit at or behind the start is dropped too.
    if (!m_pShape->IntersectRay(t, r.m_Position, u) || !(t > 0.0f) || t * t > v2 * dt * dt)
        return 0;
    const OvVector3 h = r.m_Position + u * t;
    // Lets a kind refuse a crossing that its shape reports but that lies outside its real extent,
    // as the cylinder does.
    if (!AcceptsCrossing(h))
        return 0;
    return Respond(r, *pDef, uiType, u, h);
}

// u is the direction of flight and h the crossing point. Every response returns 1, including those
// that leave the motion unchanged.
int OvSgParticleCollBase::Respond(OvSgBasicParticle& r, const OvDefParticleCollBase& rDef, uint32_t uiType,
                                  const OvVector3& u, const OvVector3& h) const
{
    switch (uiType)
    {
    case OV_COLL_KILL:
        r.m_Velocity = OvVector3();
        r.m_Position = h;
        r.m_uiState = OV_PARTICLE_STATE_DEAD;
        break;
    case OV_COLL_BOUNCE:
    {
        const float B = rDef.BounceMult;
        const float R = rDef.BounceMultRandom;
        // With nothing to bounce with, the particle stops on the surface, and no random number is
        // drawn.
        if (B + R == 0.0f)
        {
            r.m_Velocity = OvVector3();
            r.m_Position = h;
            break;
        }
        // Lies between B and B + 0.999 R. With B 0.5, R 0.2 and a draw of 500 it is 500 x 0.0002 +
        // 0.5 = 0.6. The spin is scaled by the same factor as the speed.
        const float m = float(OvFxRand() % 1000) * (0.001f * R) + B;
        r.m_fRotationSpeed *= m;
        const OvVector4 n4 = m_pShape->GetNormal(h);
        const OvVector3 n(n4.x, n4.y, n4.z);
        // Mirrors the direction at the surface. For u (0.6, 0, -0.8) and n (0, 0, 1) the dot
        // product is -0.8 and the result (0.6, 0, 0.8).
        OvVector3 rDir = u - n * (2.0f * OvDot3(n, u));
        const float S = rDef.BounceReflectionRandomSpread;
        // Each axis is shifted by -0.5 S to 0.499 S. The draws go z, y, x; another order would
        // give the axes different numbers from the same random sequence.
        rDir.z += (Thousandths() - 0.5f) * S;
        rDir.y += (Thousandths() - 0.5f) * S;
        rDir.x += (Thousandths() - 0.5f) * S;
        // Normalised again because the spread changes the length. The new speed comes from the
        // particle's m_fSpeed and not from the velocity it arrived with.
        r.m_Velocity = OvNormaliseIfLong(rDir) * (m * r.m_fSpeed);
        r.m_Position = h + n * BOUNCE_LIFT;
        break;
    }
    // The age is set to the full life along with the state; position and velocity are not touched,
    // so the particle dies while still moving.
    case OV_COLL_START_DYING:
        r.m_uiState = OV_PARTICLE_STATE_DYING;
        r.m_fAge = r.m_fLife;
        break;
    // Unlike the kill response this leaves the state alone: the particle lives on at the crossing
    // point, with its spin, acceleration and affector multiplier cleared as well as its velocity.
    case OV_COLL_STOP_MOTION:
        r.m_Position = h;
        r.m_Velocity = OvVector3();
        r.m_fRotationSpeed = 0.0f;
        r.m_fAffectorMultiplier = 0.0f;
        r.m_fAcceleration = 0.0f;
        break;
    // Only the drawn flag changes in this case and the next; the particle flies on through the
    // surface.
    case OV_COLL_STOP_DRAWING:
        r.SetDrawn(false);
        break;
    case OV_COLL_START_DRAWING:
        r.SetDrawn(true);
        break;
    default:
        break;   // an unknown response still ends the scope's walk
    }
    return 1;
}

// --- The kinds' sizes ---------------------------------------------------------------------------

void OvSgParticleCollPlaneQuadNode::CopySizes()
{
    // The cast relies on CreateInstance having paired this class with a quad shape. The fields are
    // used as half extents, so a WidthX of 1 reaches from -1 to 1.
    auto* pQuad = static_cast<OvShapePlaneQuad*>(m_pShape);
    pQuad->m_fHalfWidth = WidthX;
    pQuad->m_fHalfHeight = HeightY;
}

void OvSgParticleCollDiskNode::CopySizes()
{
    // With a definition of another class the shape keeps the radius it has.
    if (const auto* pDef = dynamic_cast<const OvDefParticleCollDiskNode*>(GetCollDef()))
        static_cast<OvShapeDisk*>(m_pShape)->m_fRadius = RadiusMultiplier * pDef->Radius;
}

void OvSgParticleCollSphereNode::CopySizes()
{
    if (const auto* pDef = dynamic_cast<const OvDefParticleCollSphereNode*>(GetCollDef()))
        static_cast<OvShapeSphere*>(m_pShape)->m_fRadius = RadiusMultiplier * pDef->Radius;
}

void OvSgParticleCollCylinderNode::CopySizes()
{
    if (const auto* pDef = dynamic_cast<const OvDefParticleCollCylinderNode*>(GetCollDef()))
    {
        auto* pCylinder = static_cast<OvShapeCylinder*>(m_pShape);
        pCylinder->m_fRadius = RadiusMultiplier * pDef->Radius;
        // Height acts as a half height: a Height of 2 with a multiplier of 1 puts the caps at -2
        // and 2 on the local axis.
        pCylinder->m_fHalfHeight = HeightMultiplier * pDef->Height;
    }
}

bool OvSgParticleCollCylinderNode::AcceptsCrossing(const OvVector3& h) const
{
    // The shape's side is unbounded: a crossing counts only between the caps.
    const auto* pCylinder = static_cast<const OvShapeCylinder*>(m_pShape);
    OvMatrix44 inverse;
    if (!pCylinder->m_pFrame || !OvInvertAffine(*pCylinder->m_pFrame, inverse))
        return false;
    // Measured in the cylinder's own space, where the height is defined. If its z axis is scaled
    // by 3, a crossing 2.4 along it in the world is at 0.8 locally and passes a half height of 1.
    // A missing or singular matrix refuses every crossing.
    return std::fabs(TransformPoint(h, inverse).z) <= pCylinder->m_fHalfHeight;
}

void OvSgParticleCollWorldPhysicsObjectsNode::DebugRender()
{
    // This kind has no shape to draw, so a text marker at the node's origin shows where it is.
    if (m_uiBaseFlags & Bnf_Enabled)
        OvDrawDebugWorldText(WHITE, Row(WorldMatrix(), 3), ALIGN_CENTRE, WORLD_PHYSICS_MARKER, 1.0f);
}

// Leaves the particle untouched and reports no hit.
int OvSgParticleCollWorldPhysicsObjectsNode::Collide(OvSgBasicParticle*)
{
    return 0;
}

// --- Anti-collision spheres ---------------------------------------------------------------------

namespace
{
// The counterpart of ListOf; the same rule holds that an instance leaves its list before its
// system pointer is cleared.
OvPtrArray* AntiListOf(OvSgParticleSystemNode* pSystem)
{
    return OvAffectorList(pSystem, &OvSgParticleSystemNode::m_LocalAntiCollisions,
                          &OvParticleManager::m_GlobalAntiCollisions);
}
constexpr uint32_t ANTI_SPHERE_SEGMENTS = 16;
}  // namespace

void OvDefParticleAntiCollisionBase::DeclareAttributes(OvAttribute* pRoot, OvMenu*)
{
    DeclareCollClass(s_Rtti, GetRtti(), pRoot);
}

OvSgNode* OvDefParticleAntiCollisionBase::InstantiateAnti(OvSgParticleAntiCollisionBase* pInstance,
                                                          OvShapeBase* pShape, uint32_t uiId, const char* pcName,
                                                          OvSgNode* pParent, int bWithChildren)
{
    pInstance->m_pShape = pShape;
    return OvInstantiateAffector(this, pInstance, uiId, pcName, pParent, bWithChildren,
                                 &OvSgParticleSystemNode::m_LocalAntiCollisions, &OvParticleManager::m_GlobalAntiCollisions);
}

OvSgNode* OvDefParticleAntiCollisionBase::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                         int bWithChildren)
{
    // Without a shape the plain base contains nothing and its Update does nothing.
    return InstantiateAnti(new OvSgParticleAntiCollisionBase, nullptr, uiId, pcName, pParent, bWithChildren);
}

void OvDefParticleAntiCollisionSphere::DeclareAttributes(OvAttribute* pRoot, OvMenu*)
{
    if (!DeclareCollClass(s_Rtti, GetRtti(), pRoot))
        return;
    const OvAttributeDeclarer decl{pRoot};
    decl.Add("Radius", ATTR_TYPE_F32, &Radius);
}

OvSgNode* OvDefParticleAntiCollisionSphere::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                           int bWithChildren)
{
    // The radius stays 0 and the matrix null until the first update with a running clock.
    return InstantiateAnti(new OvSgParticleAntiCollisionSphere, new OvShapeSphere(nullptr, 0.0f), uiId, pcName,
                           pParent, bWithChildren);
}

OvSgParticleAntiCollisionBase::~OvSgParticleAntiCollisionBase()
{
    if (OvPtrArray* pList = AntiListOf(m_pSystem))
        OvRemoveFromPtrArray(*pList, this);
    delete m_pShape;
}

void OvSgParticleAntiCollisionBase::DeclareAttributes(OvAttribute* pRoot, OvMenu*)
{
    DeclareCollClass(s_Rtti, GetRtti(), pRoot);
}

void OvSgParticleAntiCollisionBase::DeleteRuntimeData()
{
    OvSgTransformNode::DeleteRuntimeData();
    delete m_pShape;
    // From here on Collide answers 0 for this instance, even if something still holds a pointer to
    // it.
    m_pShape = nullptr;
    if (OvPtrArray* pList = AntiListOf(m_pSystem))
        OvRemoveFromPtrArray(*pList, this);
    m_pSystem = nullptr;
}

void OvSgParticleAntiCollisionBase::Update()
{
    if (m_pShape)
        m_pShape->m_pFrame = &WorldMatrix();
}

// Only reads the particle, unlike the collisions' method of the same name. A particle exactly on
// the surface, at distance 0, counts as outside.
int OvSgParticleAntiCollisionBase::Collide(OvSgBasicParticle* pParticle)
{
    return m_pShape && pParticle && m_pShape->SignedDistance(pParticle->m_Position) < 0.0f ? 1 : 0;
}

void OvSgParticleAntiCollisionSphere::DeclareAttributes(OvAttribute* pRoot, OvMenu*)
{
    if (!DeclareCollClass(s_Rtti, GetRtti(), pRoot))
        return;
    const OvAttributeDeclarer decl{pRoot};
    decl.Add("RadiusMultiplier", ATTR_TYPE_F32, &RadiusMultiplier);
}

// For example, a definition radius of 2 with a multiplier of 1.5 gives 3. A definition of another
// class gives 0.
float OvSgParticleAntiCollisionSphere::Radius() const
{
    const auto* pDef = dynamic_cast<const OvDefParticleAntiCollisionSphere*>(m_pDefinition);
    return pDef ? RadiusMultiplier * pDef->Radius : 0.0f;
}

void OvSgParticleAntiCollisionSphere::Update()
{
    // The radius waits for the clock here as well, whereas a collision sphere takes over its size
    // even while frozen.
    if (!m_pShape || OvParticleClockFrozen())
        return;
    m_pShape->m_pFrame = &WorldMatrix();
    static_cast<OvShapeSphere*>(m_pShape)->m_fRadius = Radius();
}

void OvSgParticleAntiCollisionSphere::DebugRender()
{
    if (!(m_uiBaseFlags & Bnf_Enabled))
        return;
    const OvVector3 p = Row(WorldMatrix(), 3);
    // The radius is worked out afresh and not read from the shape, so the rings show the current
    // value even while the clock is frozen or the shape is gone.
    if (OvDebugManager* pDebug = OvDebugManager::Get())
        pDebug->DrawSphereRingsRGB(OvVector4(p.x, p.y, p.z, 1.0f), Radius(), ANTI_SPHERE_SEGMENTS);
    OvDrawDebugWorldText(WHITE, p, ALIGN_CENTRE, WORLD_PHYSICS_MARKER, 1.0f);
}

// --- Owners -------------------------------------------------------------------------------------

namespace
{
// The list stores untyped pointers, so TInstance must be the very type through which the entries
// were added; a derived type could give a wrong address.
template <class TInstance>
void ForgetOwner(OvPtrArray& rList)
{
    for (uint32_t i = 0; i < rList.GetCount(); ++i)
        static_cast<TInstance*>(rList.Get(i))->m_pSystem = nullptr;
}
}  // namespace

// Must run while the system's lists still exist. The entries stay where they are, but each
// affector loses its pointer to the system, so its later clean-up looks in the global list and
// does not touch this one. pSystem must not be null.
void OvForgetParticleAffectorOwners(OvSgParticleSystemNode* pSystem)
{
    ForgetOwner<OvSgParticleForceBase>(pSystem->m_LocalForces);
    ForgetOwner<OvSgParticleCollBase>(pSystem->m_LocalCollisions);
    ForgetOwner<OvSgParticleAntiCollisionBase>(pSystem->m_LocalAntiCollisions);
}
