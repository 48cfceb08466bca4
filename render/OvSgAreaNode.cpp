/*
 * Updates and draws one zone of a level together with its subtree. The update traversal gates the
 * area on its portal flags and then posts a job or runs it in place; the job updates children
 * before the area itself. The render traversal recomputes the portal and visible flags that later
 * traversals read, after offering the area to the portal system. The scene graph manager's
 * updating and rendering area pointers are set around this work, so code called from it can tell
 * which area it belongs to.
 */
#include "render/OvSgAreaNode.h"

#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"
#include "core/OvAttribute.h"
#include "render/OvAreaManager.h"
#include "render/OvAreaPortal.h"
#include "render/OvAreaWindowServices.h"
#include "render/OvAreaWorkers.h"
#include "render/OvDefAreaNode.h"
#include "render/OvRenderFrameServices.h"
#include "world/OvCameraManager.h"
#include "world/OvSceneGraphManager.h"

// Not stored in images; the size is the class's recorded object size.
static constexpr uint32_t OV_SG_AREA_NODE_OBJECT_SIZE = 1504;

OV_RTTI OvSgAreaNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgAreaNode", &OvSgEntityNode::s_Rtti, OvMakeClassId("OSAN"), 0,
                             OV_SG_AREA_NODE_OBJECT_SIZE, &OvAreaManager::s_pInstance, &OvNewObject<OvSgAreaNode>);

namespace
{
// Requires every bit of the mask, not just one: flags 0x600 pass mask 0x200 but fail mask 0x1200.
// A mask of 0 passes for any flags.
bool HasMask(uint32_t uiFlags, uint32_t uiMask)
{
    return (uiFlags & uiMask) == uiMask;
}
}  // namespace

OvSgAreaNode::OvSgAreaNode()
{
    // Starting with both portal bits set lets a new area through the update gate before any render
    // traversal has counted its portals.
    m_uiBaseFlags |= OV_AREA_SEEN_THROUGH_PORTAL | OV_AREA_HAS_PORTALS | OV_AREA_BASE_CONSTRUCTION;
    m_uiExtFlags |= OV_AREA_EXT_CONSTRUCTION | Bnf_CustomRenderVisit;
}

OvSgAreaNode::~OvSgAreaNode() = default;

void OvSgAreaNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // The exact class is compared, so a derived class does not add these attributes or change the
    // icons through this method.
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    s_Rtti.m_pcIcon = "Icons/OvAreaNode.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvAreaNode.bmp";
    OvAttributeType type;
    InitAttributeType(type, 0x405u, 0, 0x7FFFFFFFu);
    pRoot->AddAttribute("SkyBox", type, &SkyBox, 1, -1, 0xFFFFFFFFu, nullptr);
}

OvDefAreaNode* OvSgAreaNode::GetAreaDefinition() const
{
    return dynamic_cast<OvDefAreaNode*>(m_pDefinition);
}

int OvSgAreaNode::CreateRuntimeData()
{
    OvGetAreaPortalSystem()->LinkAreaPortals(this);
    return 1;
}

int OvSgAreaNode::RemoveFromTree(int bRecursive, int bNotify)
{
    // Both systems let go of the area while it is still in the tree; the base removal comes last.
    if (OvCameraManager* pCameras = OvCameraManager::Get())
        pCameras->DetachArea(this);
    OvGetAreaPortalSystem()->DetachArea(this);
    return OvSgEntityNode::RemoveFromTree(bRecursive, bNotify);
}

int OvSgAreaNode::ContainsPoint(const OvVector3& point)
{
    return OvBoundsHoldPoint(*GetBounds(), point) ? 1 : 0;
}

// --- Update ------------------------------------------------------------------------------

void OvSgAreaNode::UpdateTree(uint32_t uiMask)
{
    // The separate test for 0 matters only for an empty mask, which HasMask would let through even
    // with no base flag set.
    if (!(m_uiExtFlags & Bnf_AsyncOutOfService) && m_uiBaseFlags != 0 && HasMask(m_uiBaseFlags, uiMask))
    {
        EmptyLists();
        m_uiUpdateMask = uiMask;
        // An area without portals updates each time. With portals it also needs the seen bit:
        // 0x1400 updates, 0x1000 alone does not.
        const bool bUpdate =
            !(m_uiBaseFlags & OV_AREA_HAS_PORTALS) || (m_uiBaseFlags & OV_AREA_SEEN_THROUGH_PORTAL);
        if (bUpdate)
        {
            // A full ring (or no worker) runs the update here rather than lose a job.
            OvAreaWorkers& rWorkers = OvAreaWorkers::Get();
            if (!rWorkers.CanPost() || !rWorkers.Post(this, 0))
                RunUpdateJob();
        }
    }
    // Only the first sibling walks the list, so each area is reached once per traversal. The walk
    // sits outside the gate above, so an area that is skipped or out of service does not hold back
    // its siblings.
    if (!m_pPrevSibling)
    {
        for (OvSgNode* pSibling = m_pNextSibling; pSibling; pSibling = pSibling->GetNextSibling())
            pSibling->UpdateTree(uiMask);
    }
}

void OvSgAreaNode::RunUpdateJob()
{
    OvSceneGraphManager* pScenes = OvSceneGraphManager::Get();
    // The previous area and scope are saved because an area nested in this subtree can run its own
    // job inside this one; restoring them hands the outer area its context back.
    OvSgNode* const pSavedArea = pScenes ? pScenes->m_pUpdatingArea : nullptr;
    OvSgNode* const pSavedScope = CurrentUpdateScope;
    if (m_uiExtFlags & Bnf_UpdateScope)
        CurrentUpdateScope = this;
    if (pScenes)
        pScenes->m_pUpdatingArea = this;
    if (m_pFirstChild)
        m_pFirstChild->UpdateTree(m_uiUpdateMask);
    if (pScenes)
        pScenes->m_pUpdatingArea = pSavedArea;
    CurrentUpdateScope = pSavedScope;

    // The parent's change is taken over only after the children have run, and before the test
    // below, so a moved parent also puts this area on the dirty list.
    const uint32_t uiParentExt = m_pParent ? m_pParent->m_uiExtFlags : 0u;
    if (uiParentExt & (Bnf_WorldChanged | Bnf_WorldChangedLastFrame))
        m_uiExtFlags |= Bnf_WorldChanged;
    if (m_uiExtFlags & (Bnf_WorldChanged | Bnf_WorldChangedLastFrame))
    {
        if (OvApplicationInterface* pApp = OvGetApplication())
            pApp->AppendDirtyTransform(this);
    }
    if (!(m_uiExtFlags & Bnf_DisableUpdate))
        Update();
    if (m_uiBaseFlags & Bnf_ResetPending)
    {
        PostResetUpdate();
        m_uiBaseFlags &= ~Bnf_ResetPending;
    }
}

// --- Render ------------------------------------------------------------------------------

void OvSgAreaNode::DrawAsRenderNode(uint32_t uiMask, bool bResetVisible)
{
    if (!HasMask(m_uiBaseFlags, uiMask))
        return;
    PushScopeAndRender();
    // The bit is reset after the area's own drawing but before its children are visited. An area
    // with portals loses it, one without keeps it.
    if (bResetVisible)
    {
        if (m_uiBaseFlags & OV_AREA_HAS_PORTALS)
            m_uiBaseFlags &= ~OV_AREA_VISIBLE;
        else
            m_uiBaseFlags |= OV_AREA_VISIBLE;
    }
    if (m_pFirstChild)
        VisitSceneNode(m_pFirstChild, uiMask);
    PopRenderScope();
}

void OvSgAreaNode::VisitRender(uint32_t uiMask)
{
    if (!(m_uiExtFlags & Bnf_AsyncOutOfService))
    {
        OvSceneGraphManager* pScenes = OvSceneGraphManager::Get();
        if (pScenes)
            pScenes->m_pRenderingArea = this;

        OvCameraManager* pCameras = OvCameraManager::Get();
        OvSgTransformNode* pActive = pCameras ? pCameras->GetActiveTransformCamera() : nullptr;
        if (SkyBox && pActive)
        {
            // Only the translation row is overwritten, so the sky box keeps its own rotation and
            // scale. The subtree's world matrices are then refreshed before anything is drawn with
            // them.
            const OvVector3 position = pActive->GetWorldMatrix(FrameBufferIndex.load()).GetTranslation();
            if (OvMatrix44* pLocal = GetLocalMatrixForWrite())
            {
                pLocal->m[3][0] = position.x;
                pLocal->m[3][1] = position.y;
                pLocal->m[3][2] = position.z;
                pLocal->m[3][3] = 1.0f;
            }
            RefreshWorldMatricesTree(0, 0);
        }

        OvRenderFrameServices* pServices = OvGetRenderFrameServices();
        OvWindowDisplayLists* pWindow = pServices ? pServices->GetCurrentWindow() : nullptr;
        OvNodeBase* pCamera = pWindow ? OvGetAreaWindowServices()->GetCurrentCamera(pWindow) : nullptr;
        if (!pCamera)
            pCamera = pActive;

        // A shadow map window skips the portal clipping and marks the area visible whatever its
        // portals say.
        if (pWindow && (pWindow->GetFlags() & OV_WINDOW_SHADOW_MAP))
        {
            m_uiBaseFlags |= OV_AREA_VISIBLE;
        }
        else
        {
            OvAreaPortalSystem* pPortals = OvGetAreaPortalSystem();
            // This reads the portal bit left by construction or an earlier traversal, since the
            // recount comes just after. Without a definition the bit stays as it was.
            if (m_uiBaseFlags & OV_AREA_HAS_PORTALS)
                pPortals->ClipAreaThroughPortals(this, pCamera, uiMask);
            if (OvDefAreaNode* pDef = GetAreaDefinition())
            {
                if (pDef->GetPortalCount() != 0)
                    m_uiBaseFlags |= OV_AREA_HAS_PORTALS;
                else
                    m_uiBaseFlags &= ~OV_AREA_HAS_PORTALS;
            }
            // With two portals in the definition, 0x1000 is set and 0x200 cleared; a disabled
            // portal system then puts 0x200 back, so the area counts as visible without being
            // found through a portal.
            if (m_uiBaseFlags & OV_AREA_HAS_PORTALS)
                m_uiBaseFlags &= ~OV_AREA_VISIBLE;
            else
                m_uiBaseFlags |= OV_AREA_VISIBLE;
            if (!pPortals->IsEnabled())
                m_uiBaseFlags |= OV_AREA_VISIBLE;
        }

        DrawAsRenderNode(uiMask, true);
        if (pScenes)
            pScenes->m_pRenderingArea = nullptr;
    }
    if (!m_pPrevSibling)
    {
        for (OvSgNode* pSibling = m_pNextSibling; pSibling; pSibling = pSibling->GetNextSibling())
            VisitSceneNode(pSibling, uiMask);
    }
}

void OvSgAreaNode::RenderThroughPortal(uint32_t uiMask)
{
    if (m_uiExtFlags & Bnf_AsyncOutOfService)
        return;
    OvSceneGraphManager* pScenes = OvSceneGraphManager::Get();
    if (pScenes)
        pScenes->m_pRenderingArea = this;
    // Passing false leaves the visible bit as the caller set it.
    DrawAsRenderNode(uiMask, false);
    if (pScenes)
        pScenes->m_pRenderingArea = nullptr;
}
