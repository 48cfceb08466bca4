// OvSgTransformNode: world matrices. The world matrix is local x parent world,
// or, for a node bound to an animator channel, local x channel x animator's parent
// part; a node under a transform ancestor bound to the same animator divides the
// ancestor's channel out, so a chain of bound nodes does not apply the chain twice.
#include <cmath>

#include "core/OvSgTransformNode.h"
#include "core/OvTransformNeighbours.h"

namespace
{
// The animator's channels when it has a definition and answers for them; null
// counts as "no definition".
OvAnimatorChannels* ChannelsOf(OvSgTransformNode* pAnimator)
{
    if (!pAnimator || !pAnimator->GetDefinition())
        return nullptr;
    return pAnimator->GetAnimatorChannels();
}

// Channel iChannel's matrix under the given frame index, or the identity when the
// index is not below the channel count (unsigned) or the array is missing.
OvMatrix44 ChannelMatrix(const OvAnimatorChannels* pChannels, int32_t iChannel, uint32_t uiBuffer)
{
    if (!pChannels || uint32_t(iChannel) >= pChannels->GetChannelCount())
        return OvMatrix44::Identity;
    const OvMatrix44* pMatrices = pChannels->GetChannelMatrices(uiBuffer);
    return pMatrices ? pMatrices[iChannel] : OvMatrix44::Identity;
}

uint32_t CurrentBuffer()
{
    return FrameBufferIndex.load() & 1u;
}

// Whether pNode is pWanted or lies on its parent chain. Compares pointers only, so
// a pointer kept without a reference is never followed before it is found alive.
bool IsOnParentChain(const OvSgNode* pFrom, const OvSgNode* pWanted)
{
    for (const OvSgNode* pUp = pFrom; pUp; pUp = pUp->GetParent())
    {
        if (pUp == pWanted)
            return true;
    }
    return false;
}
}  // namespace

int OvSgTransformNode::AffineInverse(const OvMatrix44& m, OvMatrix44& rOut)
{
    const float m00 = m.m[0][0], m01 = m.m[0][1], m02 = m.m[0][2];
    const float m10 = m.m[1][0], m11 = m.m[1][1], m12 = m.m[1][2];
    const float m20 = m.m[2][0], m21 = m.m[2][1], m22 = m.m[2][2];
    const OvVector3 t = m.GetTranslation();

    const float c00 = m11 * m22 - m21 * m12;
    const float c01 = m12 * m20 - m10 * m22;
    const float c02 = m10 * m21 - m11 * m20;
    const float fDet = m00 * c00 + m01 * c01 + m02 * c02;
    // Singular when the block's volume is negligible against its row lengths: a
    // division by such a determinant would flood the matrix with huge or infinite
    // values. The row lengths make the test independent of the node's scale.
    const float fRows = std::sqrt(m00 * m00 + m01 * m01 + m02 * m02) * std::sqrt(m10 * m10 + m11 * m11 + m12 * m12) *
                        std::sqrt(m20 * m20 + m21 * m21 + m22 * m22);
    const bool bSingular = !std::isfinite(fDet) || !(std::fabs(fDet) > OV_SINGULAR_DETERMINANT * fRows);

    float inv[3][3];
    if (bSingular)
    {
        for (int i = 0; i < 3; ++i)
        {
            for (int j = 0; j < 3; ++j)
                inv[i][j] = i == j ? 1.0f : 0.0f;
        }
    }
    else
    {
        const float fInv = 1.0f / fDet;
        inv[0][0] = c00 * fInv;
        inv[0][1] = (m21 * m02 - m01 * m22) * fInv;
        inv[0][2] = (m01 * m12 - m11 * m02) * fInv;
        inv[1][0] = c01 * fInv;
        inv[1][1] = (m22 * m00 - m02 * m20) * fInv;
        inv[1][2] = (m02 * m10 - m12 * m00) * fInv;
        inv[2][0] = c02 * fInv;
        inv[2][1] = (m20 * m01 - m21 * m00) * fInv;
        inv[2][2] = (m11 * m00 - m10 * m01) * fInv;
    }
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            rOut.m[i][j] = inv[i][j];
        rOut.m[i][3] = 0.0f;
    }
    for (int j = 0; j < 3; ++j)
        rOut.m[3][j] = -(t.x * inv[0][j] + t.y * inv[1][j] + t.z * inv[2][j]);
    rOut.m[3][3] = 1.0f;
    return bSingular ? 0 : 1;
}

// --- Finding the animator ------------------------------------------------------------------

void OvSgTransformNode::FindAnimatorNode()
{
    if (m_pAnimator)
    {
        // The animator is kept without a reference: it is used only while it is
        // still a child or an ancestor of this node, else it is looked for again.
        bool bReachable = IsOnParentChain(GetParent(), m_pAnimator);
        for (OvSgNode* pChild = GetFirstChild(); pChild && !bReachable; pChild = pChild->GetNextSibling())
            bReachable = pChild == m_pAnimator;
        if (bReachable && HasClassIdOnChain(m_pAnimator, OV_CLASS_ID_ANIMATOR))
            return;
        m_pAnimator = nullptr;
    }
    for (OvSgNode* pChild = GetFirstChild(); pChild; pChild = pChild->GetNextSibling())
    {
        if (!HasClassIdOnChain(pChild, OV_CLASS_ID_ANIMATOR))
            continue;
        if (OvSgTransformNode* pAnimator = dynamic_cast<OvSgTransformNode*>(pChild))
        {
            m_pAnimator = pAnimator;
            return;
        }
    }
    for (OvSgNode* pUp = GetParent(); pUp; pUp = pUp->GetParent())
    {
        if (!HasClassIdOnChain(pUp, OV_CLASS_ID_ANIMATOR))
            continue;
        if (OvSgTransformNode* pAnimator = dynamic_cast<OvSgTransformNode*>(pUp))
        {
            m_pAnimator = pAnimator;
            return;
        }
    }
}

// --- World matrix ------------------------------------------------------------------------------

void OvSgTransformNode::CommitWorldMatrix()
{
    const uint32_t uiBuffer = CurrentBuffer();
    m_WorldMatrix[uiBuffer ^ 1u] = m_WorldMatrix[uiBuffer];
}

void OvSgTransformNode::UpdateWorldMatrix()
{
    const uint32_t uiBuffer = CurrentBuffer();
    if (!(m_uiExtFlags & (Bnf_WorldChanged | Bnf_WorldChangedLastFrame)))
    {
        m_WorldMatrix[uiBuffer] = m_WorldMatrix[uiBuffer ^ 1u];
        return;
    }

    FindAnimatorNode();
    if (const OvAnimatorChannels* pChannels = ChannelsOf(m_pAnimator))
    {
        // A channel the animator does not have falls back to the definition's.
        if (m_iAnimatorControlChannelIndex >= int32_t(pChannels->GetChannelCount()))
            m_iAnimatorControlChannelIndex = GetDefinitionChannel();
    }

    OvSgTransformNode* pUsed = nullptr;
    if (!ComputeWorldMatrix(m_WorldMatrix[uiBuffer], &pUsed))
        return;

    // The channel's state record may carry the node's visibility.
    const int32_t iChannel = m_iAnimatorControlChannelIndex;
    if (const OvAnimatorChannels* pChannels = ChannelsOf(pUsed); pChannels && iChannel != -1)
    {
        const uint32_t uiCount = pChannels->GetChannelCount();
        const int64_t iAll = int64_t(uiCount) + int64_t(pChannels->GetExtraChannelCount());
        const OvAnimatorChannelState* pStates = pChannels->GetChannelStates(uiBuffer);
        if (int64_t(iChannel) < iAll && pStates && uint32_t(iChannel) < uiCount)
        {
            const OvAnimatorChannelState& state = pStates[iChannel];
            if (state.m_uiFlags & OV_CHANNEL_STATE_HAS_VISIBILITY)
            {
                if (state.m_uiVisibility & OV_CHANNEL_STATE_VISIBLE)
                    m_uiBaseFlags |= Bnf_ActiveRender;
                else
                    m_uiBaseFlags &= ~Bnf_ActiveRender;
            }
        }
    }

    m_uiWorldMatrixState = OV_WMS_COMPUTED | (InheritsTransform() ? OV_WMS_INHERITED : 0u);
    if (m_uiExtFlags & Bnf_SectionBounds)
        UpdateSectionBounds();
}

int OvSgTransformNode::ComputeWorldMatrix(OvMatrix44& rOut, OvSgTransformNode** ppAnimator)
{
    if (ppAnimator)
        *ppAnimator = nullptr;
    const uint32_t uiBuffer = CurrentBuffer();

    OvSgNode* pParent = GetParent();
    if (!pParent)
    {
        rOut = m_LocalToWorld;
        return 1;
    }
    if (!(pParent->m_uiExtFlags & Bnf_TransformNode))
    {
        // The ancestor is kept without a reference; it counts only while it is
        // still above this node.
        pParent = IsOnParentChain(pParent, m_pTransformAncestor) ? m_pTransformAncestor : nullptr;
    }
    OvSgTransformNode* pTransform = pParent ? pParent->GetTransformNode() : nullptr;
    if (!InheritsTransform() || !pTransform)
    {
        rOut = m_LocalToWorld;
        return 1;
    }
    const OvMatrix44& parentWorld = pTransform->m_WorldMatrix[uiBuffer];

    if (m_iAnimatorControlChannelIndex == -1)
    {
        rOut = m_LocalToWorld * parentWorld;
        return 1;
    }

    FindAnimatorNode();
    OvSgTransformNode* pAnimator = m_pAnimator;
    if (!pAnimator)
        return 0;
    const OvAnimatorChannels* pChannels = ChannelsOf(pAnimator);
    if ((pAnimator->m_uiExtFlags & Bnf_AnimatorChannelsOff) || !pChannels)
        return 0;
    if (ppAnimator)
        *ppAnimator = pAnimator;

    if (pTransform->m_iAnimatorControlChannelIndex != -1)
    {
        pTransform->FindAnimatorNode();
        if (pTransform->m_pAnimator == pAnimator)
        {
            const OvMatrix44 channel = ChannelMatrix(pChannels, m_iAnimatorControlChannelIndex, uiBuffer);
            OvMatrix44 parentChannelInverse;
            AffineInverse(ChannelMatrix(pChannels, pTransform->m_iAnimatorControlChannelIndex, uiBuffer),
                          parentChannelInverse);
            rOut = m_LocalToWorld * channel * parentChannelInverse * parentWorld;
            return 1;
        }
    }

    const uint32_t uiCount = pChannels->GetChannelCount();
    if (uiCount + uint32_t(pChannels->GetExtraChannelCount()) == 0)
    {
        rOut = OvMatrix44::Identity;
        return 0;
    }
    if (m_iAnimatorControlChannelIndex >= int32_t(uiCount))
        return 0;
    OvMatrix44 channel;
    if (m_iAnimatorControlChannelIndex >= 0)
    {
        if (const OvMatrix44* pMatrices = pChannels->GetChannelMatrices(uiBuffer))
            channel = pMatrices[m_iAnimatorControlChannelIndex];
    }
    rOut = m_LocalToWorld * channel * parentWorld;
    return 1;
}

void OvSgTransformNode::WorldToLocalMatrix(OvMatrix44& m)
{
    if (!InheritsTransform())
        return;
    OvMatrix44 world;
    if (ComputeWorldMatrix(world, nullptr) != 1)
        return;
    // X: the part of the world matrix that comes from above the node.
    OvMatrix44 localInverse;
    AffineInverse(m_LocalToWorld, localInverse);
    OvMatrix44 aboveInverse;
    AffineInverse(localInverse * world, aboveInverse);
    const OvMatrix44 result = m * aboveInverse;
    for (int iRow = 0; iRow < 4; ++iRow)
    {
        for (int iColumn = 0; iColumn < 3; ++iColumn)
            m.m[iRow][iColumn] = result.m[iRow][iColumn];
    }
}

OvMatrix44 OvSgTransformNode::GetParentSpaceMatrix()
{
    const uint32_t uiBuffer = CurrentBuffer();
    if (m_iAnimatorControlChannelIndex == -1)
    {
        if (!GetParent() || !InheritsTransform())
            return OvMatrix44::Identity;
        for (OvSgNode* pUp = GetParent(); pUp; pUp = pUp->GetParent())
        {
            if (!(pUp->m_uiExtFlags & Bnf_TransformNode))
                continue;
            if (OvSgTransformNode* pTransform = pUp->GetTransformNode())
                return pTransform->m_WorldMatrix[uiBuffer];
        }
        return OvMatrix44::Identity;
    }
    // The part of ComputeWorldMatrix's answer that comes after the local matrix
    // (world = local x X), whichever parent or channel form it took: a node
    // bound to a channel of its own child animator stands in its parent's
    // space, and taking the animator's world matrix (which hangs below the
    // node) as its parent space would carry the node's own turn into X.
    OvMatrix44 world;
    OvMatrix44 localInverse;
    if (ComputeWorldMatrix(world, nullptr) != 1 || !AffineInverse(m_LocalToWorld, localInverse))
        return OvMatrix44::Identity;
    return localInverse * world;
}
