/*
 * Steps and draws the containers of one particle system and keeps its lists of emitters and
 * forces. In a frame, Update only queues the node; the late pass then runs UpdateBounds, which
 * empties the working box, steps the containers and copies the finished box to the published one,
 * the only box OutsideView reads. SetRowCount has to run before GetTypeContainer can make a
 * container, since a row index is checked against the row count. Teardown goes through
 * ReleaseRuntimeData, which unhooks styles, emitters and forces before it deletes the containers.
 */
#include "fx/vparticle/OvSgVParticleSystemNode.h"

#include <strings.h>

#include <algorithm>
#include <cmath>

#include "core/OV_RTTI.h"
#include "core/OvAttributeDeclarer.h"
#include "core/OvBoundingBox.h"
#include "core/OvDefTransformNode.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OvMatrix44.h"
#include "core/OvPlaneSet.h"
#include "fx/OvParticleManager.h"
#include "fx/vparticle/OvDefVParticleSystemNode.h"
#include "fx/vparticle/OvSgVParticleStyleBase.h"
#include "world/OvCameraManager.h"
#include "world/OvSgCameraNode.h"
#include "fx/vparticle/OvVParticleEmitter.h"
#include "fx/vparticle/OvVParticleForce.h"
#include "fx/vparticle/OvVParticleManager.h"
#include "fx/vparticle/OvVParticleTypeContainerBase.h"
#include "render/OvWindowDisplayLists.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvSgWindowNodeBase.h"
#include "render/gl/OvWindowManagerBase.h"
#include "runtime/OvApp.h"
#include "runtime/OvClockManager.h"
#include "runtime/OvClockManagerBase.h"

namespace
{
// The scan keeps a pointer from being listed twice, which would trigger an emitter twice or apply
// a force twice per step. Adding B to {A, B} answers 1 and changes nothing; adding C answers 2,
// the count read before Append raises it.
int32_t AddOnce(OvPtrArray& rList, void* pItem)
{
    for (uint32_t i = 0; i < rList.GetCount(); ++i)
    {
        if (rList.Get(i) == pItem)
            return int32_t(i);
    }
    const uint32_t uiIndex = rList.GetCount();
    return rList.Append(pItem) ? int32_t(uiIndex) : -1;
}

void RemoveOnce(OvPtrArray& rList, const void* pItem)
{
    for (uint32_t i = 0; i < rList.GetCount(); ++i)
    {
        if (rList.Get(i) == pItem)
        {
            // Stopping at the first hit is enough, because AddOnce lets a pointer in only once. An
            // index handed out earlier by AddOnce may no longer fit after a removal.
            rList.RemoveAt(i);
            return;
        }
    }
}

// Two materials key one container when they are one node or carry one name,
// whatever its letter case. A name that merely contains the other does not
// match: "FireSmoke" particles must not be drawn with "Fire".
bool SameMaterial(const OvDefMaterialNode* pHeld, const OvDefMaterialNode* pWanted)
{
    // Comparing nodes first lets two null materials match, and lets a material with an empty name
    // match itself, which the name test below refuses.
    if (pHeld == pWanted)
        return true;
    const char* pcHeld = pHeld ? pHeld->GetNameOrDefault() : "NoName";
    const char* pcWanted = pWanted ? pWanted->GetNameOrDefault() : "NoName";
    return pcHeld[0] != '\0' && ::strcasecmp(pcHeld, pcWanted) == 0;
}
}  // namespace

OvSgVParticleSystemNode* OvFindVParticleSystem(OvSgNode* pParent)
{
    if (!pParent)
        return nullptr;
    // The class test covers derived systems too and is what makes the static cast valid.
    if (pParent->IsKindOf(&OvSgVParticleSystemNode::s_Rtti))
        return static_cast<OvSgVParticleSystemNode*>(pParent);
    return static_cast<OvSgVParticleSystemNode*>(OvSgNode::FindParentOfClass(pParent, &OvSgVParticleSystemNode::s_Rtti));
}

OvSgNode* OvInstantiateVParticleTransform(OvDefTransformNode* pDef, OvSgTransformNode* pInstance, uint32_t uiId,
                                          const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    pDef->Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
    pDef->InitInstance(pInstance, pDef->m_iAnimatorControlChannelIndex);
    pInstance->AddRef();
    return pInstance;
}

// Works out the new box without visiting its eight corners: for each output axis, every input axis
// adds its smaller product to the low side and its larger one to the high side. With x from -1 to
// 2 and a matrix entry of -3 the products are 3 and -6, so -6 goes to the low side and 3 to the
// high side. The inputs are copied first, so the outputs may be the same vectors as the inputs.
void OvTransformVParticleBox(const OvVector3& vLo, const OvVector3& vHi, const OvMatrix44& m, bool bTranslate,
                             OvVector3& rOutLo, OvVector3& rOutHi)
{
    float afLo[3], afHi[3];
    const float afIn[2][3] = {{vLo.x, vLo.y, vLo.z}, {vHi.x, vHi.y, vHi.z}};
    for (int j = 0; j < 3; ++j)
    {
        afLo[j] = afHi[j] = bTranslate ? m.m[3][j] : 0.0f;
        for (int i = 0; i < 3; ++i)
        {
            const float a = afIn[0][i] * m.m[i][j];
            const float b = afIn[1][i] * m.m[i][j];
            afLo[j] += std::min(a, b);
            afHi[j] += std::max(a, b);
        }
    }
    rOutLo = OvVector3(afLo[0], afLo[1], afLo[2]);
    rOutHi = OvVector3(afHi[0], afHi[1], afHi[2]);
}

namespace
{
constexpr uint32_t LABEL_COLOUR = 0xFF00FFFFu;   // cyan
constexpr uint32_t BOX_COLOUR = 0xFFFFFFFFu;
constexpr int32_t LABEL_CENTRED = 4;
constexpr float BOX_HALF = 0.1f;          // the cube around the system, half its side
constexpr uint32_t MAX_PREWARM_STEPS = 10000;

// Without a clock manager the clock counts as running.
bool ClockHolds()
{
    const OvClockManager* pClock = OvClockManager::Get();
    return pClock && pClock->IsFrozen();
}

// Works from an inverted start box (minimum 1000000, maximum -1000000): the first point, say x =
// 5, replaces both ends and gives 5..5.
void Grow(OvVector3& rMin, OvVector3& rMax, const OvVector3& p)
{
    rMin = OvVector3(std::min(rMin.x, p.x), std::min(rMin.y, p.y), std::min(rMin.z, p.z));
    rMax = OvVector3(std::max(rMax.x, p.x), std::max(rMax.y, p.y), std::max(rMax.z, p.z));
}

// A null row array is fine as long as uiRows is 0, the state before SetRowCount. Null entries are
// skipped, so f can use its container unchecked.
template <typename F>
void ForEachContainer(const OvPtrArray* pRows, uint32_t uiRows, F f)
{
    for (uint32_t r = 0; r < uiRows; ++r)
        for (uint32_t i = 0; i < pRows[r].GetCount(); ++i)
            if (auto* pContainer = static_cast<OvVParticleTypeContainerBase*>(pRows[r].Get(i)))
                f(pContainer);
}
}  // namespace

// Only here is the row array itself freed. If the runtime data went earlier, the lists and rows
// are already empty and their loops do nothing.
OvSgVParticleSystemNode::~OvSgVParticleSystemNode()
{
    ReleaseRuntimeData(true);
}

void OvSgVParticleSystemNode::DeclareAttributes(OvAttribute* pRoot, OvMenu*)
{
    if (!OvDeclareVParticleClass(s_Rtti, GetRtti(), pRoot, OV_VPARTICLE_SYSTEM_ICON))
        return;
    const OvAttributeDeclarer decl{pRoot};
    // The widget kind is shifted into the bits above the data type, so one word describes both a
    // 32-bit value and its check box.
    constexpr uint32_t CHECK_BOX = ATTR_TYPE_U32 | (ATTR_WIDGET_FLAG_BIT << ATTR_WIDGET_SHIFT);
    decl.Add("CullRender", CHECK_BOX, &CullRender);
    decl.Add("CullUpdate", CHECK_BOX, &CullUpdate);
}

const OvDefVParticleSystemNode* OvSgVParticleSystemNode::GetSystemDefinition() const
{
    return dynamic_cast<const OvDefVParticleSystemNode*>(GetDefinition());
}

void OvSgVParticleSystemNode::DeleteRuntimeData()
{
    // With false the emptied rows stay allocated, so GetTypeContainer can fill them again later.
    ReleaseRuntimeData(false);
    OvSgTransformNode::DeleteRuntimeData();
}

int OvSgVParticleSystemNode::RemoveFromTree(int bRecursive, int bNotify)
{
    if (bRecursive)
        ReleaseRuntimeData(false);
    return OvSgTransformNode::RemoveFromTree(bRecursive, bNotify);
}

// The order matters: styles leave their containers while these still exist, the back pointers to
// this node are cleared while the lists still name their holders, and the containers are deleted
// last. A second call finds empty lists and does no harm.
void OvSgVParticleSystemNode::ReleaseRuntimeData(bool bFreeRows)
{
    for (uint32_t e = 0; e < m_Emitters.GetCount(); ++e)
    {
        OvSgVParticleEmitterNode* pEmitter = GetEmitter(e);
        while (pEmitter->m_Styles.GetCount() != 0)
        {
            const uint32_t uiBefore = pEmitter->m_Styles.GetCount();
            pEmitter->GetStyle(uiBefore - 1)->DetachFromEmitter();
            // The loop ends only when the list is empty. Should DetachFromEmitter leave the count
            // as it was, the entry is taken out by hand, or the same style would be tried forever.
            if (pEmitter->m_Styles.GetCount() == uiBefore)
                pEmitter->m_Styles.RemoveAt(uiBefore - 1);
        }
        // The pointer is cleared only if it still names this node, so an emitter that has since
        // joined another system keeps its new one.
        if (pEmitter->m_pSystem == this)
            pEmitter->m_pSystem = nullptr;
    }
    GrowArrayFree(&m_Emitters);
    for (uint32_t f = 0; f < m_Forces.GetCount(); ++f)
        if (GetForce(f)->m_pSystem == this)
            GetForce(f)->m_pSystem = nullptr;
    GrowArrayFree(&m_Forces);
    for (uint32_t r = 0; r < m_uiRowCount; ++r)
    {
        OvPtrArray& rRow = m_pRows[r];
        for (uint32_t i = 0; i < rRow.GetCount(); ++i)
        {
            auto* pContainer = static_cast<OvVParticleTypeContainerBase*>(rRow.Get(i));
            if (!pContainer)
                continue;
            pContainer->Detach();
            delete pContainer;
        }
        // Emptying the row drops the pointers to the containers just deleted.
        GrowArrayFree(&rRow);
    }
    if (!bFreeRows)
        return;
    delete[] m_pRows;
    m_pRows = nullptr;
    // The count has to fall to 0 together with the array, because GetRow and ForEachContainer rely
    // on it alone before they index the rows.
    m_uiRowCount = 0;
}

int32_t OvSgVParticleSystemNode::AddEmitter(OvSgVParticleEmitterNode* pEmitter)
{
    return AddOnce(m_Emitters, pEmitter);
}

int32_t OvSgVParticleSystemNode::AddForce(OvSgVParticleForceBase* pForce)
{
    return AddOnce(m_Forces, pForce);
}

void OvSgVParticleSystemNode::RemoveEmitter(OvSgVParticleEmitterNode* pEmitter)
{
    RemoveOnce(m_Emitters, pEmitter);
}

void OvSgVParticleSystemNode::RemoveForce(OvSgVParticleForceBase* pForce)
{
    RemoveOnce(m_Forces, pForce);
}

OvVParticleTypeContainerBase* OvSgVParticleSystemNode::FindTypeContainer(uint32_t uiRow,
                                                                         const OvDefMaterialNode* pMaterial) const
{
    const OvPtrArray* pRow = GetRow(uiRow);
    if (!pRow)
        return nullptr;
    for (uint32_t i = 0; i < pRow->GetCount(); ++i)
    {
        auto* pContainer = static_cast<OvVParticleTypeContainerBase*>(pRow->Get(i));
        // A match by name is enough, so two material nodes called "Smoke" and "SMOKE" share the
        // container that was made first.
        if (SameMaterial(pContainer->m_pMaterial, pMaterial))
            return pContainer;
    }
    return nullptr;
}

OvVParticleTypeContainerBase* OvSgVParticleSystemNode::GetTypeContainer(uint32_t uiRow, OvDefMaterialNode* pMaterial)
{
    // Checked up front because the row is indexed directly further down, and a container without a
    // row would have no owner.
    if (uiRow >= m_uiRowCount)
        return nullptr;
    if (OvVParticleTypeContainerBase* pFound = FindTypeContainer(uiRow, pMaterial))
        return pFound;
    // Row numbers and registry indices are the same thing: the prototype at uiRow makes the
    // containers of row uiRow.
    auto* pPrototype = static_cast<OvVParticleTypeContainerBase*>(OvGetVParticleContainerRegistry().Get(uiRow));
    OvVParticleTypeContainerBase* pContainer = pPrototype ? pPrototype->CreateNew() : nullptr;
    if (!pContainer)
        return nullptr;
    pContainer->Attach(this, pMaterial);
    // Until Append succeeds no row owns the container, so a failure has to undo Attach and delete
    // it here.
    if (!m_pRows[uiRow].Append(static_cast<void*>(pContainer)))
    {
        pContainer->Detach();
        delete pContainer;
        return nullptr;
    }
    return pContainer;
}

void OvSgVParticleSystemNode::SetRowCount(uint32_t uiRows)
{
    // The first call decides; later ones change nothing, so containers already in the rows are not
    // lost.
    if (m_pRows)
        return;
    // Even 0 rows allocate one entry, which leaves m_pRows non-null and marks the call as done.
    // The count stays 0, so the spare entry is not read.
    m_pRows = new OvPtrArray[uiRows == 0 ? 1 : uiRows];
    for (uint32_t r = 0; r < uiRows; ++r)
        GrowArrayInit(&m_pRows[r]);
    m_uiRowCount = uiRows;
}

// Both corners are added as plain points, so a caller must not pass an empty, inverted box:
// 1000000 and -1000000 would stretch the working box over that whole range.
void OvSgVParticleSystemNode::GrowBox(const OvVector3& vLo, const OvVector3& vHi)
{
    Grow(m_BoxMin, m_BoxMax, vLo);
    Grow(m_BoxMin, m_BoxMax, vHi);
}

void OvSgVParticleSystemNode::Update()
{
    if (OvParticleManager::ParticlesDisabled() || ClockHolds())
        return;
    // No duplicate check: a node queued twice in a frame steps twice.
    if (OvWindowManagerBase* pWindows = OvVParticleWindowManager())
        pWindows->AppendLateUpdate(this);
}

void OvSgVParticleSystemNode::UpdateBounds()
{
    constexpr uint32_t RUNNING = Bnf_Enabled | Bnf_ActiveUpdate;
    // The clock is tested again because it may have stopped since Update queued the node. Both
    // flags are required, and leaving before the boxes are emptied keeps the last published box
    // for culling.
    if (ClockHolds() || (m_uiBaseFlags & RUNNING) != RUNNING)
        return;
    const OvClockManager* pClock = OvClockManager::Get();
    const float fTimeStep = pClock ? pClock->m_fFrameTime : 0.0f;
    const OvBoundingBox empty;
    // Both boxes start inverted on each step; otherwise they could only grow and would keep places
    // the particles have left.
    m_BoxMin = m_PublishedMin = empty.vMin;
    m_BoxMax = m_PublishedMax = empty.vMax;
    ForEachContainer(m_pRows, m_uiRowCount, [this, fTimeStep](OvVParticleTypeContainerBase* pContainer) {
        // A container gets every force before its own update, so the update works with the forces
        // of this same step.
        for (uint32_t f = 0; f < m_Forces.GetCount(); ++f)
            pContainer->ApplyForce(GetForce(f), fTimeStep);
        pContainer->Update(fTimeStep);
    });

    const OvDefVParticleSystemNode* pDef = GetSystemDefinition();
    const OvVector3 half(BOX_HALF, BOX_HALF, BOX_HALF);
    if (pDef && pDef->SystemSpace)
    {
        // The containers gathered in the system's space: the cube around its
        // origin joins, then last frame's committed placement moves both boxes.
        GrowBox(-half, half);
        // Only the translation is applied, so neither rotation nor scale changes the box. A system
        // at x = 10 with no particle extents ends up with 9.9..10.1.
        const OvVector3 t = GetWorldMatrix(OtherFrameBufferIndex.load()).GetTranslation();
        m_BoxMin = m_BoxMin + t;
        m_BoxMax = m_BoxMax + t;
    }
    else
    {
        const OvVector3 p = GetWorldMatrix(FrameBufferIndex.load()).GetTranslation();
        GrowBox(p - half, p + half);
    }
    // Copied only once the box is complete, cube included, so culling after a step has a box with
    // a real extent to test.
    m_PublishedMin = m_BoxMin;
    m_PublishedMax = m_BoxMax;
}

bool OvSgVParticleSystemNode::OutsideView() const
{
    const OvCameraManager* pCameras = OvCameraManager::Get();
    // Answers false whenever there is nothing to test against, so a missing manager, camera or
    // plane set leads to drawing, not to a vanished effect.
    if (!pCameras || (pCameras->m_uiFlags & OV_CAMERA_FLAG_CULLING_OFF))
        return false;
    const auto* pCamera = dynamic_cast<const OvSgCameraNode*>(pCameras->m_pActiveCamera);
    const OvPlaneSet* pPlanes = pCamera ? pCamera->GetViewPlanes() : nullptr;
    if (!pPlanes)
        return false;
    // The cap keeps the loop inside the plane array whatever count the set holds.
    const uint32_t uiPlanes = std::min(pPlanes->m_uiCount, OvPlaneSet::kMaxPlanes);
    for (uint32_t i = 0; i < uiPlanes; ++i)
    {
        const float* n = pPlanes->m_afPlanes[i];
        // The corner farthest along the plane's normal.
        const float x = n[0] >= 0.0f ? m_PublishedMax.x : m_PublishedMin.x;
        const float y = n[1] >= 0.0f ? m_PublishedMax.y : m_PublishedMin.y;
        const float z = n[2] >= 0.0f ? m_PublishedMax.z : m_PublishedMin.z;
        // If even the farthest corner is behind the plane, the whole box is. For the plane (1, 0,
        // 0, -5), a box reaching x = 4 gives -1 and is outside, while one reaching x = 6 gives 1
        // and is kept. A box that is off screen but behind no single plane still counts as
        // visible.
        if (n[0] * x + n[1] * y + n[3] + n[2] * z < 0.0f)
            return true;
    }
    return false;
}

void OvSgVParticleSystemNode::Render()
{
    if (const OvWindowManagerBase* pWindows = OvVParticleWindowManager())
    {
        // A missing window manager or window does not stop drawing; only a current window with one
        // of these flags does.
        if (const OvSgWindowNodeBase* pWindow = pWindows->GetCurrentWindowNode())
        {
            if ((pWindow->m_uiFlags & OV_WINDOW_SHADOW_MAP) || (pWindow->m_uiBaseFlags & OV_WINDOW_BASE_OFFSCREEN))
                return;
        }
    }
    if (OvParticleManager::ParticlesDisabled())
        return;
    // Only CullRender skips a culled system; CullUpdate alone only gathers its box.
    if (GathersBounds() && CullRender && OutsideView())
        return;
    ForEachContainer(m_pRows, m_uiRowCount, [](OvVParticleTypeContainerBase* pContainer) { pContainer->BuildGeometry(); });
}

int OvSgVParticleSystemNode::Reset(OvMessage* pMessage)
{
    OvSgTransformNode::Reset(pMessage);
    uint32_t uiContainers = 0;
    // Counted before the loop below, which divides by it. The division runs only for a container
    // that was found, so the count is at least 1 there.
    for (uint32_t r = 0; r < m_uiRowCount; ++r)
        uiContainers += m_pRows[r].GetCount();
    const OvDefVParticleSystemNode* pDef = GetSystemDefinition();
    const uint32_t uiReservation = pDef ? pDef->m_uiParticleReservation : 0;
    ForEachContainer(m_pRows, m_uiRowCount, [&](OvVParticleTypeContainerBase* pContainer) {
        pContainer->Reset();
        if (uiReservation == 0)
            return;
        // The share is rounded down: 1000 particles over 3 containers give 333 each and leave 1
        // unused. With 2 over 3 the share is 0, and the container keeps its present limit.
        m_uiReservationShare = uiReservation / uiContainers;
        if (m_uiReservationShare == 0)
            return;
        pContainer->Reserve(m_uiReservationShare);
        // The share also becomes the hard limit that spawning checks. It is capped because the
        // field is signed and a value past INT32_MAX could turn negative, where -1 stands for no
        // limit.
        pContainer->m_iMaxParticles = int32_t(std::min<uint32_t>(m_uiReservationShare, INT32_MAX));
    });
    for (uint32_t e = 0; e < m_Emitters.GetCount(); ++e)
        GetEmitter(e)->Reset(pMessage);
    return 1;
}

void OvSgVParticleSystemNode::Prewarm(float fDuration, float fStep)
{
    if (!(m_uiBaseFlags & Bnf_Enabled) || !(fStep > 0.0f))
        return;
    const float fQuotient = fDuration / fStep;
    // Turns away zero, negative, NaN and infinite quotients, as from a duration of 0 or a step so
    // small that the division overflows.
    if (!(fQuotient > 0.0f) || !std::isfinite(fQuotient))
        return;
    // The comparison comes before the cast, since converting a float too large for the integer
    // type is undefined. Fractions are dropped: 1.0 / 0.3 runs 3 steps, and a duration shorter
    // than the step runs none.
    const uint32_t uiSteps = fQuotient >= float(MAX_PREWARM_STEPS) ? MAX_PREWARM_STEPS : uint32_t(fQuotient);
    for (uint32_t k = 0; k < uiSteps; ++k)
    {
        // The emitters count and hand over their particles at once, as a frame's
        // update and post-transform step would.
        for (uint32_t e = 0; e < m_Emitters.GetCount(); ++e)
        {
            OvSgVParticleEmitterNode* pEmitter = GetEmitter(e);
            if (!pEmitter || !(pEmitter->m_uiBaseFlags & Bnf_Enabled))
                continue;
            pEmitter->Update();
            // Called after Update, because it hands over the particles that Update has just
            // counted.
            pEmitter->PostTransformUpdate();
        }
        Update();
    }
}

void OvSgVParticleSystemNode::SetPosition(const OvVector3& position)
{
    if (OvMatrix44* pLocal = GetLocalMatrixForWrite())
    {
        *pLocal = OvMatrix44();
        pLocal->m[3][0] = position.x;
        pLocal->m[3][1] = position.y;
        pLocal->m[3][2] = position.z;
        pLocal->m[3][3] = 1.0f;
    }
    // The node's own matrices are brought up to date before the emitters below it, whose world
    // matrices follow from their parent's.
    UpdateWorldMatrix();
    CommitWorldMatrix();
    UpdateWorldMatrix();
    for (uint32_t e = 0; e < m_Emitters.GetCount(); ++e)
    {
        GetEmitter(e)->UpdateWorldMatrix();
        GetEmitter(e)->CommitWorldMatrix();
    }
}

int OvSgVParticleSystemNode::GetBoundingBox(OvBoundingBox& box)
{
    // The particles play no part: the answer is the unit cube about the node.
    Grow(box.vMin, box.vMax, OvVector3(1.0f, 1.0f, 1.0f));
    Grow(box.vMin, box.vMax, OvVector3(-1.0f, -1.0f, -1.0f));
    // For an unrotated, unscaled node at x = 5 and an empty box passed in, the world box runs from
    // 4 to 6 on x.
    OvTransformVParticleBox(box.vMin, box.vMax, GetWorldMatrix(FrameBufferIndex.load()), true, box.vMin2, box.vMax2);
    return 1;
}

void OvSgVParticleSystemNode::DebugRender()
{
    if (!(m_uiBaseFlags & Bnf_Enabled))
        return;
    ForEachContainer(m_pRows, m_uiRowCount, [](OvVParticleTypeContainerBase* pContainer) { pContainer->DebugDraw(); });
    const OvVector3 at = GetWorldMatrix(FrameBufferIndex.load()).GetTranslation();
    OvApp* pApp = OvGetApp();
    // Without an application or a text sink only the label is left out; the box below is still
    // drawn.
    if (auto* pText = pApp ? dynamic_cast<OvDebugTextSink*>(pApp->GetCachedManager(OvCached_ROS)) : nullptr)
    {
        const float afAt[3] = {at.x, at.y, at.z};
        pText->DrawWorldText(LABEL_COLOUR, afAt, LABEL_CENTRED, OV_VPARTICLE_SYSTEM_LABEL, -1, 1.0f);
    }
    DrawDebugBox(OvBoundingBox(m_BoxMin, m_BoxMax), BOX_COLOUR, 1.0f);
}

int OvSgVParticleSystemNode::Trigger(OvMessage* pMessage)
{
    // Paused is cleared and the running flags are set before the emitters are triggered, so
    // UpdateBounds will step what they emit.
    m_uiBaseFlags = (m_uiBaseFlags & ~Bnf_Paused) | Bnf_TriggerMask;
    for (uint32_t e = 0; e < m_Emitters.GetCount(); ++e)
        GetEmitter(e)->Trigger(pMessage);
    return 1;
}

int OvSgVParticleSystemNode::StopTrigger(OvMessage* pMessage)
{
    // Because the node's running flags stay set, UpdateBounds goes on stepping the particles
    // already alive after the emitters stop.
    for (uint32_t e = 0; e < m_Emitters.GetCount(); ++e)
        GetEmitter(e)->StopTrigger(pMessage);
    return 1;
}
