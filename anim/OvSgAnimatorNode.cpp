#include "anim/OvSgAnimatorNode.h"

#include <algorithm>

#include "anim/OvAnimationManager.h"
#include "anim/OvDefAnimatorNode.h"
#include "core/OV_RTTI.h"
#include "core/OvSgTransformNodeRecord.h"
#include "core/OvAttribute.h"

OV_RTTI OvSgAnimatorNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgAnimatorNode", &OvSgTransformNode::s_Rtti,
                                 OvMakeClassId("OAMS"), 0, OV_SG_TRANSFORM_NODE_STORED_SIZE,
                                 &OvAnimationManager::s_pInstance, &OvNewObject<OvSgAnimatorNode>);

namespace
{
constexpr const char* kAnimatorIcon = "Icons/OvAnimatorNode.bmp";
constexpr float kBoundStart = 1000000.0f;
}  // namespace

OvSgAnimatorNode::OvSgAnimatorNode()
{
    m_BoundMin = m_BoundMinCopy = OvVector3(kBoundStart, kBoundStart, kBoundStart);
    m_BoundMax = m_BoundMaxCopy = OvVector3(-kBoundStart, -kBoundStart, -kBoundStart);
}

OvSgAnimatorNode::~OvSgAnimatorNode()
{
    EmptyGroups();
}

void OvSgAnimatorNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    s_Rtti.m_pcIcon = kAnimatorIcon;
    s_Rtti.m_pcIcon2 = kAnimatorIcon;
    auto declare = [pRoot](const char* pcName, uint32_t uiKind, void* pField, int32_t iBit = -1) {
        OvAttributeType type;
        InitAttributeType(type, uiKind, 0, 0x7FFFFFFFu);
        return pRoot->AddAttribute(pcName, type, pField, 1, iBit, 0xFFFFFFFFu, nullptr);
    };
    declare("MoveParentEntity", 0x5u, &MoveParentEntity);
    declare("DebugDrawChannelName", 0x10405u, &DebugDrawChannelName, 0);
    declare("DebugDrawChannelPosition", 0x10405u, &DebugDrawChannelPosition, 0);
    declare("DebugDrawAnims", 0x10405u, &DebugDrawAnims, 0);
}

const OvDefAnimatorNode* OvSgAnimatorNode::GetAnimatorDefinition() const
{
    return dynamic_cast<const OvDefAnimatorNode*>(GetDefinition());
}

void OvSgAnimatorNode::CreateArrays(const OvDefAnimatorNode& def)
{
    m_uiChannelCount = def.GetChannelCount();
    m_uiExtraCount = def.GetExtraCount();
    const size_t uiAll = size_t(m_uiChannelCount) + m_uiExtraCount;
    for (int b = 0; b < 2; ++b)
    {
        m_aStates[b].assign(uiAll, OvAnimChannelState{});
        m_aModelStates[b].assign(m_uiChannelCount, OvAnimChannelState{});
        m_aModelMatrices[b] = def.GetBindMatrices();
        m_aLocalMatrices[b] = def.GetBindMatrices();
    }
    m_OffsetMatrices.assign(m_uiChannelCount, OvMatrix44::Identity);
    m_Overrides.assign(m_uiChannelCount, OvAnimChannelOverride{});
    EmptyGroups();
    m_Groups.assign(def.GetGroupCount(), OvPtrArray{});
    for (OvPtrArray& rGroup : m_Groups)
        GrowArrayInit(&rGroup);
}

void OvSgAnimatorNode::EmptyGroups()
{
    for (OvPtrArray& rGroup : m_Groups)
        GrowArrayFree(&rGroup);
}

void OvSgAnimatorNode::FreeArrays()
{
    EmptyGroups();
    m_Groups.clear();
    for (int b = 0; b < 2; ++b)
    {
        m_aStates[b].clear();
        m_aModelStates[b].clear();
        m_aModelMatrices[b].clear();
        m_aLocalMatrices[b].clear();
        m_aCameraSamples[b].clear();
        m_aBoneWorld[b].clear();
    }
    m_OffsetMatrices.clear();
    m_Overrides.clear();
    m_uiChannelCount = 0;
    m_uiExtraCount = 0;
}

int OvSgAnimatorNode::Reset(OvMessage* pMessage)
{
    if (const OvDefAnimatorNode* pDef = GetAnimatorDefinition())
    {
        for (int b = 0; b < 2; ++b)
        {
            if (m_aModelMatrices[b].size() == pDef->GetBindMatrices().size())
                m_aModelMatrices[b] = pDef->GetBindMatrices();
        }
    }
    ClearChannelStates();
    EmptyGroups();
    PurgeQueues();
    return OvSgTransformNode::Reset(pMessage);
}

int OvSgAnimatorNode::RemoveFromTree(int bRecursive, int bNotify)
{
    PurgeQueues();
    if (m_pPreUpdateHook == this)
        SetPreUpdateHook(nullptr);
    return OvSgTransformNode::RemoveFromTree(bRecursive, bNotify);
}

void OvSgAnimatorNode::DeleteRuntimeData()
{
    FreeArrays();
    PurgeQueues();
    OvSgTransformNode::DeleteRuntimeData();
}

void OvSgAnimatorNode::UpdateTree(uint32_t uiMask)
{
    if (!GetDefinition())
        m_uiExtFlags |= Bnf_AsyncOutOfService;
    OvSgTransformNode::UpdateTree(uiMask);
}

void OvSgAnimatorNode::SetChannelMatrix(int32_t iChannel, float fRotationWeight, float fTranslationWeight,
                                        float fScaleWeight, const OvMatrix44& m, bool bWorld)
{
    if (iChannel < 0 || uint32_t(iChannel) >= m_uiChannelCount || uint32_t(iChannel) >= m_Overrides.size())
        return;
    OvMatrix44 matrix = m;
    OvSgNode* pParent = GetParent();
    OvSgTransformNode* pTransform = pParent ? pParent->GetTransformNode() : nullptr;
    if (bWorld && pTransform)
    {
        OvMatrix44 inverse;
        AffineInverse(pTransform->WorldMatrix(), inverse);
        matrix = m * inverse;
    }
    OvAnimChannelOverride& rOverride = m_Overrides[iChannel];
    rOverride.SetFromMatrix(matrix);
    rOverride.m_fRotationWeight = fRotationWeight;
    rOverride.m_fTranslationWeight = fTranslationWeight;
    rOverride.m_fScaleWeight = fScaleWeight;
}

void OvSgAnimatorNode::ClearChannelMatrix(int32_t iChannel)
{
    if (iChannel < 0 || uint32_t(iChannel) >= m_Overrides.size())
        return;
    m_Overrides[iChannel].Clear();
}

void OvSgAnimatorNode::ClearAllChannelMatrices()
{
    for (OvAnimChannelOverride& rOverride : m_Overrides)
        rOverride.Clear();
}

void OvSgAnimatorNode::ClearChannelStates()
{
    for (int b = 0; b < 2; ++b)
        std::fill(m_aStates[b].begin(), m_aStates[b].end(), OvAnimChannelState{});
}

void OvSgAnimatorNode::ApplyRootMotion()
{
    const OvDefAnimatorNode* pDef = GetAnimatorDefinition();
    if (!MoveParentEntity || !pDef || pDef->m_iDistanceChannel < 0)
        return;
    OvSgNode* pEntity = GetParent();
    while (pEntity && !HasClassIdOnChain(pEntity, OV_CLASS_ID_ENTITY))
        pEntity = pEntity->GetParent();
    OvMatrix44* pLocal = pEntity ? pEntity->GetLocalMatrixForWrite() : nullptr;
    if (!pLocal)
        return;
    const float afTranslation[4] = {pLocal->m[3][0], pLocal->m[3][1], pLocal->m[3][2], pLocal->m[3][3]};
    const OvMatrix44 q = m_RootRotation.ToMatrix44();
    const OvMatrix44 old = *pLocal;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            pLocal->m[r][c] = old.m[r][0] * q.m[0][c] + old.m[r][1] * q.m[1][c] + old.m[r][2] * q.m[2][c] +
                              old.m[r][3] * q.m[3][c];
    const OvVector3& d = m_RootDelta[1];
    for (int c = 0; c < 3; ++c)
        pLocal->m[3][c] = afTranslation[c] + d.x * pLocal->m[0][c] + d.y * pLocal->m[1][c] + d.z * pLocal->m[2][c];
    pLocal->m[3][3] = afTranslation[3];
}

// --- Views ---------------------------------------------------------------------------------------

const OvAnimatorChannelState* OvSgAnimatorNode::GetChannelStates(uint32_t uiBuffer) const
{
    const std::vector<OvAnimChannelState>& states = m_aStates[uiBuffer & 1u];
    // The transform node reads two bytes of the same twenty-word record.
    static_assert(sizeof(OvAnimChannelState) == sizeof(OvAnimatorChannelState));
    return states.empty() ? nullptr : reinterpret_cast<const OvAnimatorChannelState*>(states.data());
}

const OvMatrix44* OvSgAnimatorNode::GetChannelMatrices(uint32_t uiBuffer) const
{
    const std::vector<OvMatrix44>& matrices = m_aModelMatrices[uiBuffer & 1u];
    return matrices.empty() ? nullptr : matrices.data();
}

const OvMatrix44* OvSgAnimatorNode::GetRenderChannelMatrices(uint32_t uiBuffer) const
{
    return GetChannelMatrices(uiBuffer);
}

const OvCameraChannelSample* OvSgAnimatorNode::GetChannelSample(uint32_t uiBuffer, uint32_t uiChannel) const
{
    const uint32_t b = uiBuffer & 1u;
    if (uiChannel >= m_uiChannelCount || uiChannel >= m_aStates[b].size())
        return nullptr;
    m_aCameraSamples[b].resize(m_uiChannelCount);
    const OvAnimChannelState& state = m_aStates[b][uiChannel];
    OvCameraChannelSample& rSample = m_aCameraSamples[b][uiChannel];
    rSample.m_uiFlags = state.GetFlags() & OV_SAMPLE_CAMERA_BITS;
    rSample.m_fNear = state.GetFloat(12);
    rSample.m_fFar = state.GetFloat(13);
    rSample.m_fFov = state.GetFloat(14);
    rSample.m_uiActive = state.GetFloat(15) != 0.0f ? 1u : 0u;
    return &rSample;
}

uint32_t OvSgAnimatorNode::GetAttributePlayerCount(uint32_t uiChannel) const
{
    return uiChannel < m_Groups.size() ? m_Groups[uiChannel].GetCount() : 0u;
}

OvAttributeAnimPlayer* OvSgAnimatorNode::GetAttributePlayer(uint32_t uiChannel, uint32_t uiIndex) const
{
    if (uiChannel >= m_Groups.size())
        return nullptr;
    return static_cast<OvAttributeAnimPlayer*>(m_Groups[uiChannel].Get(uiIndex));
}

const OvMatrix44* OvSgAnimatorNode::GetInverseBindMatrices() const
{
    const OvDefAnimatorNode* pDef = GetAnimatorDefinition();
    if (!pDef || pDef->GetInverseBindMatrices().size() < m_uiChannelCount || m_uiChannelCount == 0)
        return nullptr;
    return pDef->GetInverseBindMatrices().data();
}

const OvMatrix44* OvSgAnimatorNode::GetBoneWorldMatrices(uint32_t uiBuffer) const
{
    const uint32_t b = uiBuffer & 1u;
    const std::vector<OvMatrix44>& model = m_aModelMatrices[b];
    if (model.empty())
        return nullptr;
    std::vector<OvMatrix44>& rWorld = m_aBoneWorld[b];
    rWorld.resize(model.size());
    for (size_t i = 0; i < model.size(); ++i)
        rWorld[i] = model[i] * m_WorldMatrix[b];
    return rWorld.data();
}

float OvSgAnimatorNode::GetChannelWeight(uint32_t uiBuffer, uint32_t uiChannel) const
{
    const std::vector<OvAnimChannelState>& states = m_aStates[uiBuffer & 1u];
    if (uiChannel >= m_uiChannelCount || uiChannel >= states.size())
        return 0.0f;
    return states[uiChannel].GetFloat(OV_STATE_WORD_MORPH_WEIGHT);
}
