/*
 * Turns the channel states that streams blend into this node into model-space matrices, and hands
 * those to transform nodes, cameras, skinning and morphing. CreateArrays sizes the storage first;
 * until then the views answer null or 0. In a frame, UpdateTree prepares the current state bank
 * and clears the root motion, the base traversal steps queues and streams, and Update then
 * composes the matrices and ends with ApplyRootMotion. The low bit of FrameBufferIndex picks the
 * bank being written, while the other bank serves as the previous frame for the state carry-over
 * and the one-frame pose hold.
 */
#include "anim/OvSgAnimatorNode.h"

#include <algorithm>

#include "anim/OvAnimationManager.h"
#include "anim/OvDefAnimStreamNode.h"
#include "anim/OvDefAnimatorNode.h"
#include "anim/OvSgAnimStreamNode.h"
#include "core/OvAttributeDeclarer.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OV_RTTI.h"
#include "core/OvSgTransformNodeRecord.h"
#include "core/OvAttribute.h"

OV_RTTI OvSgAnimatorNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgAnimatorNode", &OvSgTransformNode::s_Rtti,
                                 OvMakeClassId("OAMS"), 0, OV_SG_TRANSFORM_NODE_STORED_SIZE,
                                 &OvAnimationManager::s_pInstance, &OvNewObject<OvSgAnimatorNode>);

namespace
{
constexpr const char* kAnimatorIcon = "Icons/OvAnimatorNode.bmp";
// The bound starts inside out, minimum at +1000000 and maximum at -1000000, so the first bone
// position within that range replaces both ends. A frame in which no bone channel was written
// leaves it inside out, which a reader has to expect.
constexpr float kBoundStart = 1000000.0f;
}  // namespace

OvSgAnimatorNode::OvSgAnimatorNode()
{
    m_BoundMin = m_BoundMinCopy = OvVector3(kBoundStart, kBoundStart, kBoundStart);
    m_BoundMax = m_BoundMaxCopy = OvVector3(-kBoundStart, -kBoundStart, -kBoundStart);
}

OvSgAnimatorNode::~OvSgAnimatorNode()
{
    PurgeQueues();
    EmptyGroups();
}

void OvSgAnimatorNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // The exact class test leaves a derived class without these attributes, and keeps it from
    // setting the icons on this class's record.
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    s_Rtti.m_pcIcon = kAnimatorIcon;
    s_Rtti.m_pcIcon2 = kAnimatorIcon;
    const OvAttributeDeclarer decl{pRoot};
    decl.Add("MoveParentEntity", 0x5u, &MoveParentEntity);
    decl.Add("DebugDrawChannelName", 0x10405u, &DebugDrawChannelName, 0);
    decl.Add("DebugDrawChannelPosition", 0x10405u, &DebugDrawChannelPosition, 0);
    decl.Add("DebugDrawAnims", 0x10405u, &DebugDrawAnims, 0);
}

const OvDefAnimatorNode* OvSgAnimatorNode::GetAnimatorDefinition() const
{
    return dynamic_cast<const OvDefAnimatorNode*>(GetDefinition());
}

// States cover channels plus extras, the other per-channel arrays just the channels: 60 channels
// and 4 extras give 64 states per bank but 60 offsets and overrides. The matrix banks take their
// size from the bind poses instead, which is why Update compares that size with the channel count
// before it indexes them.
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
    // The old group arrays are released before assign replaces them, since the new values know
    // nothing of the old storage.
    EmptyGroups();
    m_Groups.assign(def.GetGroupCount(), OvPtrArray{});
    for (OvPtrArray& rGroup : m_Groups)
        GrowArrayInit(&rGroup);
}

// Frees the pointer lists and not the players, which belong to the streams. The number of groups
// stays, so a later AddAttributePlayer still finds its group.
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
    // The counts drop to 0 together with the arrays, because loops and index checks elsewhere rely
    // on the count to stay inside them.
    m_uiChannelCount = 0;
    m_uiExtraCount = 0;
}

int OvSgAnimatorNode::Reset(OvMessage* pMessage)
{
    if (const OvDefAnimatorNode* pDef = GetAnimatorDefinition())
    {
        for (int b = 0; b < 2; ++b)
        {
            // The size test keeps banks that were not created, or were freed, from being filled
            // here behind the back of CreateArrays and FreeArrays.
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
    // A hook set by someone else is left in place. UpdateTree installs the animator again on its
    // next run if the hook is null.
    if (m_pPreUpdateHook == this)
        SetPreUpdateHook(nullptr);
    return OvSgTransformNode::RemoveFromTree(bRecursive, bNotify);
}

void OvSgAnimatorNode::DeleteRuntimeData()
{
    // With the groups gone first, a RemoveAttributePlayer call made during the purge finds no
    // group and returns.
    FreeArrays();
    PurgeQueues();
    OvSgTransformNode::DeleteRuntimeData();
}

void OvSgAnimatorNode::UpdateTree(uint32_t uiMask)
{
    // Read before the flag is raised below, so that a disable set from outside can be told apart
    // from the temporary one.
    const bool bUpdateDisabled = (m_uiExtFlags & Bnf_DisableUpdate) != 0;
    if (!(m_uiExtFlags & Bnf_AsyncOutOfService))
    {
        if (!m_pPreUpdateHook)
            SetPreUpdateHook(this);
        if (!GetDefinition())
        {
            // From the next call on this flag skips the preparation, and the test after the
            // traversal returns before Update.
            m_uiExtFlags |= Bnf_AsyncOutOfService;
            return;
        }
        // Written channels keep last frame's result until streams move them.
        const uint32_t b = FrameBufferIndex.load() & 1u;
        // Just the channels are carried over, not the extras. The written flag travels with the
        // state, so a channel animated earlier still counts as written in Update when no stream
        // touches it this frame. With b = 1, bank 0 is copied into bank 1.
        const size_t uiCount = std::min<size_t>(m_uiChannelCount, std::min(m_aStates[0].size(), m_aStates[1].size()));
        std::copy_n(m_aStates[b ^ 1u].begin(), uiCount, m_aStates[b].begin());
        // The streams add to these during the traversal and ApplyRootMotion reads them afterwards.
        // Without the reset here the entity would be moved again by the previous frame's motion.
        m_RootRotation = OvQuaternion();
        m_RootDelta[0] = m_RootDelta[1] = OvVector3();
        // Raised around the base traversal so that Update runs below, once the streams have
        // blended their samples, and not on the way down.
        m_uiExtFlags |= Bnf_DisableUpdate;
    }
    OvSgTransformNode::UpdateTree(uiMask);
    if (m_uiExtFlags & Bnf_AsyncOutOfService)
        return;
    // The node was disabled before this call: its flag stays set and the matrices are not rebuilt.
    if (bUpdateDisabled)
        return;
    m_uiExtFlags &= ~Bnf_DisableUpdate;
    Update();
}

void OvSgAnimatorNode::GatherUpdateTree(uint32_t uiMask, OvUpdateFilter* pFilter, OvClassId cStopClassId)
{
    if (!GetDefinition())
        m_uiExtFlags |= Bnf_AsyncOutOfService;
    std::vector<OvAnimChannelState>& bank = m_aStates[FrameBufferIndex.load() & 1u];
    // Unlike UpdateTree, this starts from zeroed states, so a channel that no stream writes
    // afterwards counts as unwritten and gets its bind pose in Update. The extras keep their
    // values.
    std::fill_n(bank.begin(), std::min<size_t>(m_uiChannelCount, bank.size()), OvAnimChannelState{});
    OvSgTransformNode::GatherUpdateTree(uiMask, pFilter, cStopClassId);
}

// Walks the channels in index order and builds each model matrix from its parent's finished one.
// Matrices act on row vectors, so local x offset x parent applies the channel's own transform
// first.
void OvSgAnimatorNode::Update()
{
    // Done ahead of the definition check, so the parent is marked even when nothing is animated.
    if (OvSgNode* pParent = GetParent(); pParent && pParent->GetTransformNode())
        pParent->m_uiExtFlags |= Bnf_WorldChanged;
    const OvDefAnimatorNode* pDef = GetAnimatorDefinition();
    // The loop reads a bind matrix for any unwritten channel, so a rig with fewer of them than
    // channels is refused as a whole.
    if (!pDef || pDef->GetBindMatrices().size() < m_uiChannelCount)
        return;
    m_BoundMin = m_BoundMinCopy = OvVector3(kBoundStart, kBoundStart, kBoundStart);
    m_BoundMax = m_BoundMaxCopy = OvVector3(-kBoundStart, -kBoundStart, -kBoundStart);
    const uint32_t b = FrameBufferIndex.load() & 1u;
    uint32_t uiWritten = 0;
    for (uint32_t j = 0; j < m_uiChannelCount; ++j)
    {
        const OvAnimChannelState& state = m_aStates[b][j];
        if (!(state.GetFlags() & OV_STATE_WRITTEN))
        {
            // The bind pose is already in model space, so parent, offset and override are all
            // passed over, and the channel does not enter the bound.
            m_aModelMatrices[b][j] = pDef->GetBindMatrices()[j];
            continue;
        }
        ++uiWritten;
        const OvMatrix44 local = state.ToMatrix();
        m_aLocalMatrices[b][j] = local;
        const int32_t iParent = pDef->GetLink(j)->m_iParent;
        OvMatrix44 model = local * m_OffsetMatrices[j];
        // A parent is used just when its index is lower, because then its matrix in this bank is
        // already done. Channel 5 with parent 2 becomes local x offset x model 2; with parent 7 it
        // would read last use's data, so it is treated as a root. The parent's matrix includes its
        // override, so children follow an overridden channel.
        if (iParent >= 0 && uint32_t(iParent) < j)
            model = model * m_aModelMatrices[b][iParent];
        const OvAnimChannelOverride& over = m_Overrides[j];
        // With the three weights at 0 the matrix skips the decomposition, and this bank's
        // decomposed state keeps its old contents.
        if (over.m_fRotationWeight != 0.0f || over.m_fTranslationWeight != 0.0f || over.m_fScaleWeight != 0.0f)
        {
            OvAnimChannelState& rDecomposed = m_aModelStates[b][j];
            rDecomposed.SetFromMatrix(model);
            const OvAnimChannelState target = over.GetState();
            auto lerp = [](const OvVector3& a, const OvVector3& c, float w) {
                return OvVector3(a.x + (c.x - a.x) * w, a.y + (c.y - a.y) * w, a.z + (c.z - a.z) * w);
            };
            // Scale, rotation and translation blend separately: weight 0 keeps the animated value
            // and 1 takes the override. A translation x of 10 with target 20 and weight 0.25 gives
            // 12.5. The weights are not clamped here.
            rDecomposed.SetScale(lerp(rDecomposed.GetScale(), target.GetScale(), over.m_fScaleWeight));
            OvQuaternion q = rDecomposed.GetRotation();
            q.Nlerp(target.GetRotation(), over.m_fRotationWeight);
            rDecomposed.SetRotation(q);
            rDecomposed.SetTranslation(
                lerp(rDecomposed.GetTranslation(), target.GetTranslation(), over.m_fTranslationWeight));
            m_aModelMatrices[b][j] = rDecomposed.ToMatrix();
        }
        else
        {
            m_aModelMatrices[b][j] = model;
        }
        if (pDef->GetLink(j)->m_uiFlags & OV_LINK_BONE)
        {
            // The position comes from the matrix before this channel's own override.
            const OvVector3 t = model.GetTranslation();
            m_BoundMin = m_BoundMinCopy =
                OvVector3(std::min(m_BoundMin.x, t.x), std::min(m_BoundMin.y, t.y), std::min(m_BoundMin.z, t.z));
            m_BoundMax = m_BoundMaxCopy =
                OvVector3(std::max(m_BoundMax.x, t.x), std::max(m_BoundMax.y, t.y), std::max(m_BoundMax.z, t.z));
        }
    }
    // The last animated pose is held for one more frame.
    if (uiWritten == 0 && m_bAnimatedLastFrame)
        m_aModelMatrices[b] = m_aModelMatrices[b ^ 1u];
    m_uiExtFlags = uiWritten ? (m_uiExtFlags | Bnf_WorldChanged) : (m_uiExtFlags & ~Bnf_WorldChanged);
    m_bAnimatedLastFrame = uiWritten ? 1u : 0u;
    ApplyRootMotion();
}

// --- Queues --------------------------------------------------------------------------------------

OvSgAnimStreamNode* OvSgAnimatorNode::QueueStream(uint32_t uiQueue, OvNodeBase* pObject, uint32_t uiBehaviour,
                                                  float fSpeed, float fBlendIn, float fBlendOut, float fPlayLength)
{
    Ov_TEventQueue<OvSgAnimStreamNode>* pQueue = GetQueue(uiQueue);
    if (!pQueue)
        return nullptr;
    // A flush looks at neither the object nor the speed, and its null answer does not mean
    // failure.
    if (uiBehaviour == OV_QUEUE_FLUSH)
    {
        pQueue->Add(nullptr, OV_QUEUE_FLUSH, fBlendIn, fBlendOut, fPlayLength);
        return nullptr;
    }
    OvSgAnimStreamNode* pStream = nullptr;
    if (auto* pDef = dynamic_cast<OvDefAnimStreamNode*>(pObject))
    {
        pStream = dynamic_cast<OvSgAnimStreamNode*>(pDef->CreateInstance(0, nullptr, nullptr, 1));
        if (!pStream)
            return nullptr;
        OvSgNode::ResetTree(pStream);
        OvSgNode::PostResetTree(pStream);
    }
    else if ((pStream = dynamic_cast<OvSgAnimStreamNode*>(pObject)))
    {
        // Matches the reference that a newly created instance brings, so both paths end with one
        // reference to hand to the caller or give back.
        pStream->AddRef();
    }
    else
    {
        return nullptr;
    }
    if (!pStream->GetDefinition())
    {
        // Gives back the reference gained above, whether by creation or by AddRef.
        OvNodeBase::Release(pStream);
        return nullptr;
    }
    // Queues 2 to 4 add their rotation on top of what the animator holds; queues 0 and 1 leave the
    // stream's mode as it is.
    if (uiQueue >= OV_QUEUE_EXPRESSION)
        pStream->m_uiRotaionBlendMode = OV_STREAM_BLEND_ADD;
    // Parent and speed are set before Add, so the queue receives a stream that is already attached
    // to this animator.
    pStream->SetParent(this);
    pStream->LocalTimeScale = fSpeed;
    pQueue->Add(pStream, uiBehaviour, fBlendIn, fBlendOut, fPlayLength);
    return pStream;
}

void OvSgAnimatorNode::StopQueue(uint32_t uiQueue, int bBlendOut, float fTime)
{
    if (Ov_TEventQueue<OvSgAnimStreamNode>* pQueue = GetQueue(uiQueue))
        pQueue->StopAll(bBlendOut != 0, fTime);
}

void OvSgAnimatorNode::PurgeQueues()
{
    for (Ov_TEventQueue<OvSgAnimStreamNode>& rQueue : m_aQueues)
        rQueue.Purge();
}

void OvSgAnimatorNode::UpdateQueues()
{
    const float dt = GetDeltaTime();
    for (Ov_TEventQueue<OvSgAnimStreamNode>& rQueue : m_aQueues)
        rQueue.Update(dt);
}

// Stores the bare pointer without a duplicate check: a player added twice is listed twice and has
// to be removed twice.
void OvSgAnimatorNode::AddAttributePlayer(uint32_t uiGroup, OvAttributeAnimPlayer* pPlayer)
{
    if (uiGroup < m_Groups.size())
        m_Groups[uiGroup].Append(static_cast<void*>(pPlayer));
}

void OvSgAnimatorNode::RemoveAttributePlayer(uint32_t uiGroup, OvAttributeAnimPlayer* pPlayer)
{
    if (uiGroup >= m_Groups.size())
        return;
    OvPtrArray& rGroup = m_Groups[uiGroup];
    for (uint32_t i = 0; i < rGroup.m_uiCount; ++i)
    {
        if (rGroup.m_ppItems[i] != pPlayer)
            continue;
        // The last entry fills the gap, so the order is not kept: removing B from A, B, C, D
        // leaves A, D, C. Code that walks a group by index must not remove from it on the way.
        rGroup.m_ppItems[i] = rGroup.m_ppItems[rGroup.m_uiCount - 1];
        rGroup.m_ppItems[rGroup.m_uiCount - 1] = nullptr;
        --rGroup.m_uiCount;
        return;
    }
}

void OvSgAnimatorNode::SetChannelMatrix(int32_t iChannel, float fRotationWeight, float fTranslationWeight,
                                        float fScaleWeight, const OvMatrix44& m, bool bWorld)
{
    // The sign is tested first, since a negative index would turn into a huge one in the unsigned
    // comparisons.
    if (iChannel < 0 || uint32_t(iChannel) >= m_uiChannelCount || uint32_t(iChannel) >= m_Overrides.size())
        return;
    OvMatrix44 matrix = m;
    OvSgNode* pParent = GetParent();
    OvSgTransformNode* pTransform = pParent ? pParent->GetTransformNode() : nullptr;
    if (bWorld && pTransform)
    {
        OvMatrix44 inverse;
        AffineInverse(pTransform->WorldMatrix(), inverse);
        // The inverse cancels the parent's world matrix when that is applied later. Under an
        // unrotated, unscaled parent at x = 10, a world x of 12 is stored as 2. The parent's
        // matrix is the one at the time of the call, so the override moves along with the parent
        // until it is set again.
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
    // Covers the extras as well as the channels, unlike the partial fill in GatherUpdateTree.
    for (int b = 0; b < 2; ++b)
        std::fill(m_aStates[b].begin(), m_aStates[b].end(), OvAnimChannelState{});
}

void OvSgAnimatorNode::ApplyRootMotion()
{
    const OvDefAnimatorNode* pDef = GetAnimatorDefinition();
    if (!MoveParentEntity || !pDef || pDef->m_iDistanceChannel < 0)
        return;
    OvSgNode* pEntity = GetParent();
    // Climbs past parents of other classes until one has the entity class on its chain; without
    // one, nothing is moved.
    while (pEntity && !HasClassIdOnChain(pEntity, OV_CLASS_ID_ENTITY))
        pEntity = pEntity->GetParent();
    OvMatrix44* pLocal = pEntity ? pEntity->GetLocalMatrixForWrite() : nullptr;
    if (!pLocal)
        return;
    const float afTranslation[4] = {pLocal->m[3][0], pLocal->m[3][1], pLocal->m[3][2], pLocal->m[3][3]};
    const OvMatrix44 q = m_RootRotation.ToMatrix44();
    // The copy is needed because a row's first columns are overwritten while its later columns
    // still need the old values.
    const OvMatrix44 old = *pLocal;
    // Turns the three axis rows and leaves the translation row alone, so the entity rotates about
    // its own origin.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            pLocal->m[r][c] = old.m[r][0] * q.m[0][c] + old.m[r][1] * q.m[1][c] + old.m[r][2] * q.m[2][c] +
                              old.m[r][3] * q.m[3][c];
    // The delta is measured along the entity's axes after the turn, so the rotation has to come
    // first. If row 0 is now (0, 0, 1), a delta of (2, 0, 0) moves the entity by 2 along z. A
    // scale in the axis rows scales the step too.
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
    // The extras follow the channels in this array. The pointer holds until the arrays are rebuilt
    // or freed.
    return states.empty() ? nullptr : reinterpret_cast<const OvAnimatorChannelState*>(states.data());
}

const OvMatrix44* OvSgAnimatorNode::GetChannelMatrices(uint32_t uiBuffer) const
{
    // Masking lets a caller pass a running frame number: 7 reads bank 1.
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
    // Sized for the full channel count at once, so asking for further channels does not move
    // records handed out earlier. A repeated request for the same channel and buffer rewrites the
    // same record.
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
    // Fewer matrices than channels answers null, because a caller may index the result up to
    // GetBoneCount, which is the channel count.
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
    // The whole bank is recomputed on each call, from the model and world matrices of the same
    // buffer. The next call for that buffer overwrites the result in place.
    rWorld.resize(model.size());
    for (size_t i = 0; i < model.size(); ++i)
        rWorld[i] = model[i] * m_WorldMatrix[b];
    return rWorld.data();
}

float OvSgAnimatorNode::GetChannelWeight(uint32_t uiBuffer, uint32_t uiChannel) const
{
    const std::vector<OvAnimChannelState>& states = m_aStates[uiBuffer & 1u];
    // A channel outside the range weighs 0, the same as one whose state was cleared.
    if (uiChannel >= m_uiChannelCount || uiChannel >= states.size())
        return 0.0f;
    return states[uiChannel].GetFloat(OV_STATE_WORD_MORPH_WEIGHT);
}
