// OvSgTransformNode: what depends on the camera: turning towards it, choosing a
// level of detail by the squared distance to it, the default bounding box and
// the view tests.
#include <cmath>

#include "core/OvApplicationInterface.h"
#include "core/OvBoundingBox.h"
#include "core/OvDefNode.h"
#include "core/OvPlaneSet.h"
#include "core/OvSgTransformNode.h"
#include "core/OvTransformNeighbours.h"

namespace
{
OvSgTransformNode* ActiveCamera()
{
    OvApplicationInterface* pApp = OvGetApplication();
    return pApp ? pApp->GetActiveCamera() : nullptr;
}

// Normalises v unless it is too short to give a direction; a short vector is
// used as it is.
void NormaliseIfLong(OvVector3& v)
{
    const float fSquared = v.LengthSquared();
    if (!(fSquared >= 1.4210855e-14f))
        return;
    const float fLength = std::sqrt(fSquared);
    if (!(fLength > 1.1920929e-7f))
        return;
    v = v * (1.0f / fLength);
}

float RowLength(const OvMatrix44& m, int iRow)
{
    return m.GetRow(iRow).Length();
}

OvVector3 BoxCentre(const OvBoundingBox& box)
{
    return (box.vMin2 + box.vMax2) * 0.5f;
}

bool IsEntity(OvSgNode* pNode)
{
    return OvSgTransformNode::HasClassIdOnChain(pNode, OV_CLASS_ID_ENTITY);
}

OvEntitySections* SectionsOf(OvSgNode* pNode)
{
    OvSgTransformNode* pTransform = pNode ? pNode->GetTransformNode() : nullptr;
    return pTransform ? pTransform->GetEntitySections() : nullptr;
}
}  // namespace

// --- Facing the camera -------------------------------------------------------------------

void OvSgTransformNode::Render()
{
    if (FaceCameraOverride == 0)
    {
        // Nothing to do at all: the render walk stops calling.
        m_uiExtFlags |= Bnf_DisableRender;
        return;
    }
    OvSgTransformNode* pCamera = ActiveCamera();
    if (!pCamera)
        return;
    // Next frame the turn starts again from the local matrix.
    MarkWorldChanged();
    OvMatrix44& rWorld = WorldMatrix();
    const float afLengths[3] = {RowLength(rWorld, 0), RowLength(rWorld, 1), RowLength(rWorld, 2)};

    const OvMatrix44& cameraWorld = pCamera->WorldMatrix();
    OvVector3 z = cameraWorld.GetTranslation() - rWorld.GetTranslation();
    NormaliseIfLong(z);
    OvVector3 y = z.Cross(-cameraWorld.GetRow(0));
    NormaliseIfLong(y);
    rWorld.SetRow(0, y.Cross(z));
    rWorld.SetRow(1, y);
    rWorld.SetRow(2, z);

    if (m_iAnimatorControlChannelIndex >= 0)
    {
        FindAnimatorNode();
        OvSgTransformNode* pAnimator = GetAnimator();
        const OvAnimatorChannels* pChannels =
            pAnimator && pAnimator->GetDefinition() ? pAnimator->GetAnimatorChannels() : nullptr;
        if (pChannels && uint32_t(m_iAnimatorControlChannelIndex) < pChannels->GetChannelCount())
        {
            if (const OvMatrix44* pMatrices =
                    pChannels->GetRenderChannelMatrices(OtherFrameBufferIndex.load() & 1u))
            {
                const OvMatrix44 turned = pMatrices[m_iAnimatorControlChannelIndex] * rWorld;
                for (int iRow = 0; iRow < 3; ++iRow)
                {
                    for (int iColumn = 0; iColumn < 4; ++iColumn)
                        rWorld.m[iRow][iColumn] = turned.m[iRow][iColumn];
                }
            }
        }
    }

    // The node keeps its scale.
    for (int iRow = 0; iRow < 3; ++iRow)
    {
        for (int iColumn = 0; iColumn < 4; ++iColumn)
            rWorld.m[iRow][iColumn] *= afLengths[iRow];
    }
    if (m_uiExtFlags & Bnf_SectionBounds)
        UpdateSectionBounds();
    if (ChildrenFaceCameraOverride != 0 && GetFirstChild())
        GetFirstChild()->RefreshWorldMatricesTree(1, 1);
}

// --- Levels of detail ---------------------------------------------------------------------

void OvSgTransformNode::InsertLodNode(OvSgTransformNode* pLevel)
{
    if (!pLevel || pLevel == this)
        return;
    // A level is in at most one place of the list: inserting it twice would close
    // the chain into a loop.
    for (OvSgTransformNode* pAt = m_pFirstLod; pAt; pAt = pAt->m_pFirstLod)
    {
        if (pAt == pLevel)
            return;
    }
    if (!m_pFirstLod || pLevel->m_fLodFar > m_pFirstLod->m_fLodFar)
    {
        OvSetCountedLink(pLevel->m_pFirstLod, m_pFirstLod);
        OvSetCountedLink(m_pFirstLod, pLevel);
        return;
    }
    OvSgTransformNode* pAfter = m_pFirstLod;
    while (pAfter->m_pFirstLod && pAfter->m_pFirstLod->m_fLodFar >= pLevel->m_fLodFar)
        pAfter = pAfter->m_pFirstLod;
    OvSetCountedLink(pLevel->m_pFirstLod, pAfter->m_pFirstLod);
    OvSetCountedLink(pAfter->m_pFirstLod, pLevel);
}

void OvSgTransformNode::UpdateLod()
{
    OvSgTransformNode* pCamera = ActiveCamera();
    if (!pCamera)
        return;
    const OvVector3 cameraPosition = pCamera->GetWorldPosition();
    OvBoundingBox box;
    GetBoundingBox(box);
    float fDistance2 = (BoxCentre(box) - cameraPosition).LengthSquared();

    // The current level is kept without a reference; it is touched only while the
    // list still holds it (a level that left the list may be gone).
    for (OvSgTransformNode* pLevel = m_pFirstLod; pLevel && m_pCurrentLod; pLevel = pLevel->m_pFirstLod)
    {
        if (pLevel == m_pCurrentLod)
        {
            pLevel->m_uiBaseFlags &= ~Bnf_ActiveRender;
            break;
        }
    }

    const bool bEntity = IsEntity(this);
    OvSgTransformNode* pChosen = nullptr;
    for (OvSgTransformNode* pLevel = m_pFirstLod; pLevel; pLevel = pLevel->m_pFirstLod)
    {
        if (bEntity)
        {
            // An entity measures to each level's own box.
            pLevel->UpdateSectionBounds();
            OvBoundingBox levelBox;
            pLevel->GetBoundingBox(levelBox);
            fDistance2 = (BoxCentre(levelBox) - cameraPosition).LengthSquared();
        }
        if (fDistance2 < pLevel->m_fLodFar && fDistance2 > pLevel->m_fLodNear)
        {
            pChosen = pLevel;
            break;
        }
    }
    if (!pChosen)
        return;
    pChosen->m_uiBaseFlags |= Bnf_ActiveRender;
    m_pCurrentLod = pChosen;

    // The rest runs once per frame for a level.
    OvApplicationInterface* pApp = OvGetApplication();
    const uint32_t uiFrame = (pApp ? pApp->GetFrameCount() : 0u) & 0x0FFFFFFFu;
    if (((pChosen->m_uiLinkFlags & OV_SG_FRAME_STAMP_MASK) >> 1) == uiFrame)
        return;
    pChosen->m_uiLinkFlags = (pChosen->m_uiLinkFlags & ~OV_SG_FRAME_STAMP_MASK) | (uiFrame << 1);

    if (m_uiExtFlags & Bnf_WorldChanged)
    {
        pChosen->MarkWorldChanged();
        pChosen->WorldMatrix() = WorldMatrix();
        pChosen->CommitWorldMatrix();
        if (pChosen->m_uiExtFlags & Bnf_SectionBounds)
            pChosen->UpdateSectionBounds();
    }

    OvEntitySections* pSections = bEntity ? GetEntitySections() : nullptr;
    if (!pSections)
        return;
    if (pSections->GetSectionBoxCount() == 0)
        pSections->AddSectionBox(OvBoundingBox(OvVector3(), OvVector3()));
    OvEntitySections* pLevelSections = SectionsOf(pChosen);
    const bool bLevelHasBox = pLevelSections && pLevelSections->GetSectionBoxCount() != 0;
    if (bLevelHasBox && pSections->GetSectionBoxCount() != 0)
        *pSections->GetSectionBox(0) = *pLevelSections->GetSectionBox(0);

    // The nearest entity above passes its render words on to the level and takes
    // the level's box.
    for (OvSgNode* pUp = GetParent(); pUp; pUp = pUp->GetParent())
    {
        if (!IsEntity(pUp))
            continue;
        OvEntitySections* pAbove = SectionsOf(pUp);
        if (!pAbove)
            break;
        if (pLevelSections && pAbove->GetRenderWords() && pLevelSections->GetRenderWords())
            *pLevelSections->GetRenderWords() = *pAbove->GetRenderWords();
        if (bLevelHasBox && pAbove->GetSectionBoxCount() != 0)
            *pAbove->GetSectionBox(0) = *pLevelSections->GetSectionBox(0);
        break;
    }
}

// --- Bounds and view tests ---------------------------------------------------------------------

int OvSgTransformNode::GetBoundingBox(OvBoundingBox& box)
{
    const OvVector3 position = GetWorldPosition();
    const OvVector3 half(0.5f, 0.5f, 0.5f);
    box = OvBoundingBox(position - half, position + half);
    return 1;
}

int OvSgTransformNode::IsInView(OvSgTransformNode* pCamera)
{
    OvBoundingBox box;
    if (!GetBoundingBox(box))
        return 1;
    const OvPlaneSet* pPlanes = pCamera ? pCamera->GetViewPlanes() : nullptr;
    // A camera without planes sees everything.
    static const OvPlaneSet s_NoPlanes;
    return ClassifyBoxAgainstPlanes(box, pPlanes ? *pPlanes : s_NoPlanes);
}

int OvSgTransformNode::IsInCurrentView()
{
    return IsInView(ActiveCamera());
}
