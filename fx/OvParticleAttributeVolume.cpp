/*
 * The definitions build volume instances through one shared routine that attaches them, starts
 * them up and enters them in the manager's global list. Apply then tests a particle's position
 * against the instance's world matrix and answers 1 or 0. The sphere reaches that matrix through a
 * pointer which Update stores, so it needs one update with a running clock before it can contain
 * anything; the box reads the matrix afresh on each call and needs none. The list holds no
 * references, so both ways out of life take the volume off it.
 */
#include "fx/OvParticleAttributeVolume.h"

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvAttributeDeclarer.h"
#include "fx/OvParticleAffectorSupport.h"
#include "fx/OvParticlePool.h"
#include "fx/OvSgBasicParticle.h"
#include "render/debug/OvDebugManager.h"

namespace
{
constexpr const char* VOLUME_ICON = "Icons/OvParticleForceNode.bmp";
// The square of OV_AFFECTOR_TINY (1.1920929e-7 x 1.1920929e-7), because it is compared with a
// distance that is still squared.
constexpr float TINY_SQUARED_DISTANCE = 1.4210855e-14f;
constexpr uint32_t SPHERE_SEGMENTS = 16;

// True only when the object's actual class is the one whose record is passed and there is a root
// to declare on; a derived object reaching a parent's version gets false.
bool DeclareVolumeClass(OV_RTTI& rClass, const OV_RTTI* pActual, const OvAttribute* pRoot)
{
    return OvDeclareAffectorClass(rClass, pActual, pRoot, VOLUME_ICON);
}

// The address is compared as a plain pointer. It matches because volumes are entered and removed
// through the same base class pointer type.
void LeaveList(const void* pVolume)
{
    if (OvParticleManager* pManager = OvParticleManager::Get())
        OvRemoveFromPtrArray(pManager->m_GlobalAttributeVolumes, pVolume);
}
}  // namespace

// For classes without attributes of their own, so the answer is ignored. Inside each expansion
// s_Rtti is that class's own record, which is why the body cannot simply be inherited.
#define OV_VOLUME_ICON_ONLY(Class)                              \
    void Class::DeclareAttributes(OvAttribute* pRoot, OvMenu*) \
    {                                                          \
        DeclareVolumeClass(s_Rtti, GetRtti(), pRoot);          \
    }
OV_VOLUME_ICON_ONLY(OvDefParticleAttributeVolumeBase)
OV_VOLUME_ICON_ONLY(OvSgParticleAttributeVolumeBase)
OV_VOLUME_ICON_ONLY(OvDefParticleAttributeVolumeSphere)
OV_VOLUME_ICON_ONLY(OvDefParticleAttributeVolumeBox)
OV_VOLUME_ICON_ONLY(OvSgParticleAttributeVolumeBox)
#undef OV_VOLUME_ICON_ONLY

OvSgNode* OvDefParticleAttributeVolumeBase::InstantiateVolume(OvSgParticleAttributeVolumeBase* pInstance,
                                                              uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                              int bWithChildren)
{
    // Always global: no system keeps a list of volumes.
    Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
    InitInstance(pInstance, m_iAnimatorControlChannelIndex);
    if (OvParticleManager* pManager = OvParticleManager::Get())
        pManager->m_GlobalAttributeVolumes.Append(static_cast<void*>(pInstance));
    // This reference belongs to the caller. The list entry above takes none, so it does not keep
    // the volume alive.
    pInstance->AddRef();
    return pInstance;
}

OvSgNode* OvDefParticleAttributeVolumeBase::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                           int bWithChildren)
{
    return InstantiateVolume(new OvSgParticleAttributeVolumeBase, uiId, pcName, pParent, bWithChildren);
}

OvSgNode* OvDefParticleAttributeVolumeSphere::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                             int bWithChildren)
{
    return InstantiateVolume(new OvSgParticleAttributeVolumeSphere, uiId, pcName, pParent, bWithChildren);
}

OvSgNode* OvDefParticleAttributeVolumeBox::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                          int bWithChildren)
{
    return InstantiateVolume(new OvSgParticleAttributeVolumeBox, uiId, pcName, pParent, bWithChildren);
}

// Covers a volume destroyed without DeleteRuntimeData having run; the list must not keep a pointer
// to freed memory.
OvSgParticleAttributeVolumeBase::~OvSgParticleAttributeVolumeBase()
{
    LeaveList(this);
}

void OvSgParticleAttributeVolumeBase::DeleteRuntimeData()
{
    OvSgTransformNode::DeleteRuntimeData();
    // Out of the list, so nothing asks a volume whose data are gone.
    LeaveList(this);
}

void OvSgParticleAttributeVolumeSphere::DeclareAttributes(OvAttribute* pRoot, OvMenu*)
{
    if (!DeclareVolumeClass(s_Rtti, GetRtti(), pRoot))
        return;
    const OvAttributeDeclarer decl{pRoot};
    decl.Add("SphereRadius", ATTR_TYPE_F32 | ATTR_NOT_SAVED, &m_Shape.m_fRadius);
}

void OvSgParticleAttributeVolumeSphere::Update()
{
    // While the clock is frozen the pointer keeps its earlier value, which is null if no unfrozen
    // update has run yet.
    if (!OvParticleClockFrozen())
        m_Shape.m_pFrame = &WorldMatrix();
}

// Only the matrix's origin row is used, so scale and rotation do not change the sphere. With
// radius 1 a particle 0.5 away gives 0.5 - 1 < 0 and is inside; one exactly 1 away is outside, and
// a radius of 0 contains nothing.
int OvSgParticleAttributeVolumeSphere::Apply(const OvSgBasicParticle* pParticle)
{
    if (!(m_uiBaseFlags & Bnf_Enabled) || !m_Shape.m_pFrame || !pParticle)
        return 0;
    const OvMatrix44& M = *m_Shape.m_pFrame;
    const OvVector3 v = pParticle->m_Position - OvVector3(M.m[3][0], M.m[3][1], M.m[3][2]);
    const float d2 = OvDot3(v, v);
    const float d = d2 < TINY_SQUARED_DISTANCE ? 0.0f : std::sqrt(d2);
    return d - m_Shape.m_fRadius < 0.0f ? 1 : 0;
}

void OvSgParticleAttributeVolumeSphere::DebugRender()
{
    OvDebugManager* pDebug = OvDebugManager::Get();
    if (!(m_uiBaseFlags & Bnf_Enabled) || !pDebug)
        return;
    // Taken from the node and not from the shape's pointer, so the rings can be drawn before the
    // first update.
    const OvMatrix44& W = WorldMatrix();
    // The unit sphere is drawn whatever the radius.
    pDebug->DrawSphereRingsRGB(OvVector4(W.m[3][0], W.m[3][1], W.m[3][2], 1.0f), 1.0f, SPHERE_SEGMENTS);
}

int OvSgParticleAttributeVolumeBox::Apply(const OvSgBasicParticle* pParticle)
{
    if (!(m_uiBaseFlags & Bnf_Enabled) || !pParticle)
        return 0;
    const OvMatrix44& W = WorldMatrix();
    const OvVector3 v = pParticle->m_Position - OvVector3(W.m[3][0], W.m[3][1], W.m[3][2]);
    for (int i = 0; i < 3; ++i)
    {
        const OvVector3 row(W.m[i][0], W.m[i][1], W.m[i][2]);
        // The row's length is the box's half extent along this axis in world units, so scaling the
        // node scales the box.
        const float h = std::sqrt(OvDot3(row, row));
        // A vanishing axis gives no direction to measure along: nothing is inside.
        if (!(h >= OV_AFFECTOR_TINY))
            return 0;
        // The offset's component along the unit axis. For a row (2, 0, 0) h is 2: an offset of 1.5
        // in x passes both tests below, while 2 or -2 lies on a face and counts as outside.
        const float s = OvDot3(v, OvNormaliseIfLong(row * (1.0f / h)));
        // Written as negated comparisons so that a NaN position fails and is reported as outside.
        if (!(s - h < 0.0f) || !(-s - h < 0.0f))
            return 0;
    }
    return 1;
}
