/*
 * Runs a particle system over the pools it owns. Update advances the pools and, while CullRender
 * is set, measures the box that Render later tests against the active camera's planes before the
 * pools build geometry. Advance drives the listed emitters and then Update in fixed steps, with
 * GetTimeStep switched to that step. Each instance is in a process-wide list from constructor to
 * destructor, which is how ForgetEmitter and ForgetParticleOwner reach all systems. FreeLists cuts
 * the emitters' links back to the system before the emitter list is freed.
 */
#include "fx/OvSgParticleSystemNode.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/OV_RTTI.h"
#include "core/OvAttributeDeclarer.h"
#include "core/OvBoundingBox.h"
#include "core/OvMatrix44.h"
#include "core/OvPlaneSet.h"
#include "fx/OvDefParticleNodeBase.h"
#include "fx/OvParticleAttributeVolume.h"
#include "fx/OvParticleCollision.h"
#include "fx/OvParticleContainerBase.h"
#include "fx/OvParticleForce.h"
#include "fx/OvParticleManager.h"
#include "fx/OvSgBasicParticle.h"
#include "fx/OvSgParticleNodeBase.h"
#include "fx/classic/OvSgParticleEmitterNode.h"
#include "render/OvEntityStandIns.h"
#include "render/OvWindowDisplayLists.h"
#include "render/gl/OvSgWindowNodeBase.h"
#include "render/gl/OvWindowManagerBase.h"
#include "world/OvCameraManager.h"
#include "world/OvSgCameraNode.h"

namespace
{
// Nothing is drawn into a shadow map, an off-screen view, or while particles are off.
bool DrawingSuppressed()
{
    // Without a window manager or a current window, only the global particle switch can suppress
    // drawing.
    OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
    OvSgWindowNodeBase* pWindow = pWindows ? pWindows->GetCurrentWindowNode() : nullptr;
    if (pWindow && (pWindow->GetFlags() & OV_WINDOW_SHADOW_MAP))
        return true;
    if (OvParticleManager::ParticlesDisabled())
        return true;
    return pWindow && (pWindow->m_uiBaseFlags & OV_WINDOW_BASE_OFFSCREEN);
}

// The active camera's view planes unless box culling is switched off.
const OvPlaneSet* CullingPlanes()
{
    // The result is also null without a camera manager, or when the active camera is not an
    // OvSgCameraNode. Render takes null as no culling and draws the system.
    OvCameraManager* pCameras = OvCameraManager::Get();
    if (!pCameras || (pCameras->m_uiFlags & OV_CAMERA_FLAG_CULLING_OFF))
        return nullptr;
    auto* pCamera = dynamic_cast<OvSgCameraNode*>(pCameras->m_pActiveCamera);
    return pCamera ? pCamera->GetViewPlanes() : nullptr;
}
}  // namespace

namespace
{
// Every system instance alive, so that a going particle type can take its
// records out of whichever pools hold them.
std::vector<OvSgParticleSystemNode*>& LiveSystems()
{
    // Never destroyed: a system may outlive static destruction at exit.
    static auto* s_pSystems = new std::vector<OvSgParticleSystemNode*>;
    return *s_pSystems;
}
}  // namespace

void OvSgParticleSystemNode::ForgetEmitter(const OvSgParticleEmitterNode* pEmitter)
{
    // RemoveEmitter changes only the system's own emitter array, not the list walked here, so the
    // loop stays valid.
    for (OvSgParticleSystemNode* pSystem : LiveSystems())
        pSystem->RemoveEmitter(pEmitter);
}

void OvSgParticleSystemNode::ForgetParticleOwner(const OvSgNode* pOwner)
{
    for (OvSgParticleSystemNode* pSystem : LiveSystems())
    {
        for (uint32_t i = 0; i < pSystem->m_Pools.GetCount(); ++i)
        {
            if (OvParticleContainerBase* pPool = pSystem->GetPool(i))
                pPool->RemoveOwner(pOwner);
        }
    }
}

OvSgParticleSystemNode::OvSgParticleSystemNode()
{
    LiveSystems().push_back(this);
    GrowArrayInit(&m_Pools);
    GrowArrayInit(&m_LocalCollisions);
    GrowArrayInit(&m_LocalForces);
    GrowArrayInit(&m_LocalAntiCollisions);
    GrowArrayInit(&m_Emitters);
}

OvSgParticleSystemNode::~OvSgParticleSystemNode()
{
    std::vector<OvSgParticleSystemNode*>& rSystems = LiveSystems();
    // The system leaves the list before FreeLists runs, so a ForgetEmitter or ForgetParticleOwner
    // call made during the teardown no longer reaches its half-freed arrays.
    rSystems.erase(std::remove(rSystems.begin(), rSystems.end(), this), rSystems.end());
    FreeLists();
}

void OvSgParticleSystemNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // The test is for this exact class, so an instance of a derived class gets neither the icon
    // nor these attributes from here.
    if (GetRtti() != &s_Rtti)
        return;
    // The icon belongs to the shared class record and is set even without a root; only the
    // attributes need pRoot.
    s_Rtti.m_pcIcon = OV_PARTICLE_SYSTEM_ICON;
    s_Rtti.m_pcIcon2 = OV_PARTICLE_SYSTEM_ICON;
    if (!pRoot)
        return;
    const OvAttributeDeclarer decl{pRoot};
    decl.Add("CallBaseOnStopTrigger", 0x405u, &CallBaseOnStopTrigger);
    decl.Add("CullRender", 0x405u, &CullRender);
    decl.Add("CullUpdate", 0x405u, &CullUpdate);
}

// DeleteRuntimeData calls this and the destructor calls it again, so a second run must find
// nothing left to delete. That rests on m_Pools being empty after GrowArrayFree and on m_pBounds
// being set to null.
void OvSgParticleSystemNode::FreeLists()
{
    for (uint32_t i = 0; i < m_Pools.GetCount(); ++i)
    {
        if (OvParticleContainerBase* pPool = GetPool(i))
        {
            pPool->Clear();
            pPool->Release();
            delete pPool;
        }
    }
    GrowArrayFree(&m_Pools);
    // Every emitter feeding this system forgets it, listed or not (an emitter
    // moved here keeps the system it found without joining its list), so
    // nothing keeps a pointer to it.
    for (uint32_t i = 0; i < m_Emitters.GetCount(); ++i)
    {
        OvSgParticleEmitterNode* pEmitter = GetEmitter(i);
        // The link is cut only while it still points here; an emitter that has since been given
        // another system keeps that one.
        if (pEmitter && pEmitter->m_pSystem == this)
            pEmitter->m_pSystem = nullptr;
    }
    if (OvParticleManager* pManager = OvParticleManager::Get())
    {
        for (OvSgNode* pNode = pManager->GetFirstSgNode(); pNode; pNode = pNode->m_pNextInstance)
        {
            auto* pEmitter = dynamic_cast<OvSgParticleEmitterNode*>(pNode);
            if (pEmitter && pEmitter->m_pSystem == this)
                pEmitter->m_pSystem = nullptr;
        }
    }
    OvForgetParticleAffectorOwners(this);
    GrowArrayFree(&m_LocalCollisions);
    GrowArrayFree(&m_LocalForces);
    GrowArrayFree(&m_LocalAntiCollisions);
    GrowArrayFree(&m_Emitters);
    delete m_pBounds;
    m_pBounds = nullptr;
}

void OvSgParticleSystemNode::DeleteRuntimeData()
{
    FreeLists();
    OvSgTransformNode::DeleteRuntimeData();
}

int OvSgParticleSystemNode::Reset(OvMessage* pMessage)
{
    OvSgTransformNode::Reset(pMessage);
    m_fRunningTime = 0.0f;
    m_bStepping = 0;
    // The pools are emptied before the emitters are reset, so nothing an emitter's Reset might put
    // into a pool is wiped. The bounds are not touched here and keep their old box until the next
    // ComputeBounds.
    for (uint32_t i = 0; i < m_Pools.GetCount(); ++i)
    {
        if (OvParticleContainerBase* pPool = GetPool(i))
            pPool->Clear();
    }
    for (uint32_t i = 0; i < m_Emitters.GetCount(); ++i)
    {
        if (OvSgParticleEmitterNode* pEmitter = GetEmitter(i))
            pEmitter->Reset(nullptr);
    }
    return 1;
}

void OvSgParticleSystemNode::DebugRender()
{
    if (!(m_uiBaseFlags & Bnf_Enabled))
        return;
    for (uint32_t i = 0; i < m_Pools.GetCount(); ++i)
    {
        if (OvParticleContainerBase* pPool = GetPool(i))
            pPool->DebugDraw();
    }
    // The marker is a single character, so the second element ends the string.
    const char acMarker[2] = {OV_PARTICLE_SYSTEM_MARKER, 0};
    // Drawn by the debug overlay's world text (through the render folder's drawer).
    OvDrawDebugWorldText(OV_PARTICLE_SYSTEM_MARKER_COLOUR, GetWorldPosition(), 4, acMarker, 1.0f);
    if (m_pBounds)
        DrawDebugBox(*m_pBounds, OV_PARTICLE_SYSTEM_MARKER_COLOUR, 1.0f);
}

void OvSgParticleSystemNode::SetEmitterFlag(uint32_t uiFlag, bool bOn)
{
    for (uint32_t i = 0; i < m_Emitters.GetCount(); ++i)
    {
        if (OvSgParticleEmitterNode* pEmitter = GetEmitter(i))
            pEmitter->m_uiBaseFlags = bOn ? (pEmitter->m_uiBaseFlags | uiFlag) : (pEmitter->m_uiBaseFlags & ~uiFlag);
    }
}

void OvSgParticleSystemNode::Render()
{
    if (DrawingSuppressed())
        return;
    // The bounds do not exist before the first ComputeBounds, so until then the system is drawn
    // without culling.
    if (m_pBounds && CullRender)
    {
        // The flag is raised before the test, so emitters switched off in an earlier frame draw
        // again once the box is back in view.
        SetEmitterFlag(Bnf_ActiveRender, true);
        const OvPlaneSet* pPlanes = CullingPlanes();
        // Only a result of 0 culls the system. Missing planes or an empty plane set let it draw.
        if (pPlanes && pPlanes->m_uiCount != 0 && ClassifyBoxAgainstPlanes(*m_pBounds, *pPlanes) == 0)
        {
            // The render traversal then skips the emitters' subtrees too.
            SetEmitterFlag(Bnf_ActiveRender, false);
            return;
        }
    }
    for (uint32_t i = 0; i < m_Pools.GetCount(); ++i)
    {
        if (OvParticleContainerBase* pPool = GetPool(i))
            pPool->BuildGeometry();
    }
}

void OvSgParticleSystemNode::Update()
{
    if (OvParticleManager::ParticlesDisabled())
        return;
    SetEmitterFlag(Bnf_ActiveUpdate, true);
    for (uint32_t i = 0; i < m_Pools.GetCount(); ++i)
    {
        if (OvParticleContainerBase* pPool = GetPool(i))
            pPool->UpdateAll(this);
    }
    // While Advance runs this adds the fixed step, so ten steps of 0.1 add about one second.
    m_fRunningTime += GetTimeStep();
    // Bounds made here let CullRender act in this frame's render.
    if (CullRender)
        ComputeBounds();
}

int OvSgParticleSystemNode::Trigger(OvMessage* pMessage)
{
    OvNodeBase::Trigger(pMessage);
    for (uint32_t i = 0; i < m_Emitters.GetCount(); ++i)
    {
        if (OvSgParticleEmitterNode* pEmitter = GetEmitter(i))
            pEmitter->Trigger(nullptr);
    }
    return 1;
}

int OvSgParticleSystemNode::StopTrigger(OvMessage* pMessage)
{
    StopEmitters();
    // With CallBaseOnStopTrigger at 0 the system's own flags stay as they are, so particles
    // already alive can play out after the emitters stop.
    if (CallBaseOnStopTrigger)
        m_uiBaseFlags &= ~Bnf_TriggerMask;
    return 1;
}

void OvSgParticleSystemNode::StopEmitters()
{
    for (uint32_t i = 0; i < m_Emitters.GetCount(); ++i)
    {
        if (OvSgParticleEmitterNode* pEmitter = GetEmitter(i))
            pEmitter->StopTrigger(nullptr);
    }
}

// The box is both input and output: it comes in local and goes out as an axis-aligned world box.
// All eight corners are transformed because a rotation can make any of them the new extreme. A
// cube of half width 1 turned 45 degrees about z, for example, reaches about 1.414 in x and y.
int OvSgParticleSystemNode::GetBoundingBox(OvBoundingBox& box)
{
    const OvVector3 unit(1.0f, 1.0f, 1.0f);
    OvBoundingBox local(box.vMin, box.vMax);
    GrowBoxByCentreExtent(local, OvVector3(), unit);
    OvVector3 corners[8];
    GetBoxCorners(local, corners);
    const OvMatrix44& world = WorldMatrix();
    OvBoundingBox out;
    for (const OvVector3& corner : corners)
        GrowBoxByCentreExtent(out, TransformPoint(corner, world), OvVector3());
    box = out;
    return 1;
}

float OvSgParticleSystemNode::GetTimeStep() const
{
    return m_bStepping ? m_fFixedStep : GetDeltaTime();
}

void OvSgParticleSystemNode::Advance(float fTime, float fStep)
{
    if (!(m_uiBaseFlags & Bnf_Enabled))
        return;
    // A step that is not above 0 would run forever; none is run.
    if (!(fStep > 0.0f))
        return;
    m_fFixedStep = fStep;
    m_bStepping = 1;
    // In float, as the step count is meant: 1.0 / 0.1 is ten steps.
    const float fSteps = fTime / fStep;
    // The count is limited before the cast, because converting a float too large for uint32_t is
    // undefined. The cast drops the fraction, so 0.25 seconds at a step of 0.1 runs two steps and
    // the rest is lost. A negative or not-a-number fTime gives 0 steps.
    const uint32_t uiSteps =
        fSteps > 0.0f ? uint32_t(std::min(fSteps, float(OV_PARTICLE_MAX_ADVANCE_STEPS))) : 0u;
    for (uint32_t uiStep = 0; uiStep < uiSteps; ++uiStep)
    {
        for (uint32_t i = 0; i < m_Emitters.GetCount(); ++i)
        {
            OvSgParticleEmitterNode* pEmitter = GetEmitter(i);
            // Emitters are updated by a direct call, so Enabled has to be tested here. They go
            // before the system, so that a particle spawned in a step is already in its pool when
            // that step's Update runs.
            if (pEmitter && (pEmitter->m_uiBaseFlags & Bnf_Enabled))
                pEmitter->Update();
        }
        Update();
    }
    // Both early returns come before the flag is set, so neither can leave the system on the fixed
    // step.
    m_bStepping = 0;
}

// Only the definitions count; the instances' LifeMultiplier and DeathMultiplier are not applied.
// MaxLife 2 and MaxDeath 0.5 give 2.5 even for an instance with a LifeMultiplier of 3. Without any
// registered type the result is 0.
float OvSgParticleSystemNode::GetMaxParticleLifetime() const
{
    float fMax = 0.0f;
    for (uint32_t i = 0; i < m_Emitters.GetCount(); ++i)
    {
        const OvSgParticleEmitterNode* pEmitter = GetEmitter(i);
        for (uint32_t t = 0; pEmitter && t < pEmitter->m_uiTypeCount; ++t)
        {
            const OvSgParticleNodeBase* pType = pEmitter->m_ppTypes[t];
            const auto* pDef = pType ? dynamic_cast<const OvDefParticleNodeBase*>(pType->m_pDefinition) : nullptr;
            if (pDef)
                fMax = std::max(fMax, pDef->MaxLife + pDef->MaxDeath);
        }
    }
    return fMax;
}

int OvSgParticleSystemNode::ComputeBounds()
{
    // Without pools the old bounds, or null, are left as they were.
    if (m_Pools.GetCount() == 0)
        return 1;
    // The box starts inside out, so the first record replaces both corners. If pools exist but
    // hold no live record, it is stored that way, with lo above hi.
    OvVector3 lo(OV_PARTICLE_BOUNDS_LIMIT, OV_PARTICLE_BOUNDS_LIMIT, OV_PARTICLE_BOUNDS_LIMIT);
    OvVector3 hi(-OV_PARTICLE_BOUNDS_LIMIT, -OV_PARTICLE_BOUNDS_LIMIT, -OV_PARTICLE_BOUNDS_LIMIT);
    for (uint32_t p = 0; p < m_Pools.GetCount(); ++p)
    {
        const OvParticleContainerBase* pPool = GetPool(p);
        for (uint32_t i = 0; pPool && i < pPool->GetLiveCount(); ++i)
        {
            const OvSgStaticParticle* pParticle = pPool->GetLiveParticle(i);
            if (!pParticle)
                continue;
            // The larger of the two scales serves as radius on all three axes, and fabs keeps a
            // negative scale from turning the box inside out. Scale (-2, 1) gives r = 2, so a
            // centre at x = 5 covers 3 to 7.
            const float r = std::max(std::fabs(pParticle->m_Scale.x), std::fabs(pParticle->m_Scale.y));
            OvVector3 c = pParticle->m_Position;
            if (pParticle->m_pOwner)
            {
                // Only the translation of the owner's local matrix is added; its rotation and
                // scale do not enter. A record at (1, 0, 0) with an owner offset of (0, 3, 0) is
                // centred at (1, 3, 0).
                if (const OvMatrix44* pLocal = pParticle->m_pOwner->GetLocalMatrix())
                    c = c + pLocal->GetTranslation();
            }
            lo = OvVector3(std::min(lo.x, c.x - r), std::min(lo.y, c.y - r), std::min(lo.z, c.z - r));
            hi = OvVector3(std::max(hi.x, c.x + r), std::max(hi.y, c.y + r), std::max(hi.z, c.z + r));
        }
    }
    // The box is allocated once and then overwritten in place, so the pointer from
    // GetParticleBounds stays the same until FreeLists deletes it.
    if (!m_pBounds)
        m_pBounds = new OvBoundingBox;
    *m_pBounds = OvBoundingBox(lo, hi);
    return 1;
}

void OvSgParticleSystemNode::AddEmitter(OvSgParticleEmitterNode* pEmitter)
{
    // A second entry for the same emitter would make Advance update it twice in each step and
    // Trigger start it twice.
    if (pEmitter && !OvPtrArrayContains(m_Emitters, pEmitter))
        m_Emitters.Append(static_cast<void*>(pEmitter));
}

void OvSgParticleSystemNode::RemoveEmitter(const OvSgParticleEmitterNode* pEmitter)
{
    OvRemoveFromPtrArray(m_Emitters, pEmitter);
}
