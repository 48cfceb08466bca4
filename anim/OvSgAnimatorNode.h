#pragma once
// OvSgAnimatorNode ('OAMS'): the live animator. It keeps per channel two banks
// (one per frame buffer) of channel states, decomposed model states, model
// matrices (the published result, the bind poses until streams animate them) and
// local matrices; offset matrices that game code writes; overrides set through
// SetChannelMatrix; the attribute-player groups that streams fill; the bound of
// its bone channels; the root-motion accumulator that a "distance" channel fills;
// and the debug switches.
//
// It answers the views that the lower folders read animators through:
// OvAnimatorChannels (transform nodes: counts, state and matrix banks),
// OvSgAnimatorNodeInterface (cameras: the camera values of a channel's state and
// the attribute-player list of a channel, here the group of the same index),
// OvSkinningAnimator (the skinning palette: bone count, inverse bind matrices,
// bone world matrices = model matrix x the animator's world matrix) and
// OvAnimatorMorphWeights (the entity submit: word 16 of a channel's state).
//
// Ownership: reference counted, listed by the animation manager; its arrays are
// owned values made by its definition's CreateInstance (CreateArrays) and freed
// by DeleteRuntimeData. Group arrays list players the streams own.
// Thread: main thread. Errors: an index outside the channels is ignored by the
// override operations; an instance without a definition takes itself out of
// the traversals.
#include <cstdint>
#include <vector>

#include "anim/OvAnimChannelState.h"
#include "anim/Ov_TEventQueue.h"
#include "core/OvMatrix44.h"
#include "core/OvPtrArray.h"
#include "core/OvSgTransformNode.h"
#include "core/OvTransformNeighbours.h"
#include "core/OvVector3.h"
#include "render/OvSectionSubmitServices.h"
#include "render/gl/OvGLResEntity.h"
#include "world/OvSgAnimatorNodeInterface.h"

class OvDefAnimatorNode;
class OvSgAnimStreamNode;

// The five stream queues, stepped in this order.
enum : uint32_t
{
    OV_QUEUE_BASE = 0,
    OV_QUEUE_CUTSCENE = 1,
    OV_QUEUE_EXPRESSION = 2,
    OV_QUEUE_FACIAL_EXPRESSION = 3,
    OV_QUEUE_LIPSYNC = 4,
    OV_QUEUE_COUNT = 5,
};

class OvSgAnimatorNode : public OvSgTransformNode,
                         public OvAnimatorChannels,
                         public OvSgAnimatorNodeInterface,
                         public OvSkinningAnimator,
                         public OvAnimatorMorphWeights
{
    OV_DECLARE_NODE_CLASS(OvSgAnimatorNode)

public:
    OvSgAnimatorNode();
    ~OvSgAnimatorNode() override;

    // "MoveParentEntity" and the three debug switches; sets both icons.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Model matrices of both banks back to the bind poses, both state banks
    // zeroed, every group emptied (count and capacity 0), the queues purged, then
    // the transform-node reset.
    int Reset(OvMessage* pMessage) override;
    // The queues purged and the animator's own pre-update hook released, then the
    // transform-node version.
    int RemoveFromTree(int bRecursive, int bNotify) override;
    // Frees the arrays and the groups and purges the queues, then the node version.
    void DeleteRuntimeData() override;
    // The update traversal: the animator becomes its own pre-update hook (the
    // queues), carries the other bank's channel states over, resets the root-motion
    // accumulator, runs the node traversal (children, then the queues, then the
    // following siblings) and then its Update. An instance without a definition
    // sets its skip flag (0x400) the first time and is passed over from then on.
    void UpdateTree(uint32_t uiMask) override;
    // As the node version, after zeroing the current bank's channel states.
    void GatherUpdateTree(uint32_t uiMask, OvUpdateFilter* pFilter, OvClassId cStopClassId) override;
    // The pre-update hook: UpdateQueues.
    void PreUpdateHook(OvNodeBase* pNode) override { UpdateQueues(); }
    // Channel states to model matrices (L x O x P), overrides, the bone bound, the
    // one-frame hold after the last animated frame, the world-dirty flag and root motion.
    void Update() override;
    OvAnimatorChannels* GetAnimatorChannels() override { return this; }

    // Makes the arrays for the definition's rig (see the header comment).
    void CreateArrays(const OvDefAnimatorNode& def);

    // --- Overrides -----------------------------------------------------------------------
    // Stores an override for a channel below the channel count (others: nothing).
    // With bWorld the matrix is in world space: under a transform parent it is
    // brought into the parent's space (m x W^-1, W the parent's current world matrix).
    void SetChannelMatrix(int32_t iChannel, float fRotationWeight, float fTranslationWeight, float fScaleWeight,
                          const OvMatrix44& m, bool bWorld);
    // The identity transform with all weights 0 (a channel outside: nothing).
    void ClearChannelMatrix(int32_t iChannel);
    void ClearAllChannelMatrices();
    // Zeroes the channel states of both banks.
    void ClearChannelStates();

    // The root-motion step of the update: moves the parent entity (else the
    // nearest entity above) by the accumulated rotation and second translation
    // delta, when "MoveParentEntity" is set and the rig has a distance channel.
    void ApplyRootMotion();

    // --- Queues ----------------------------------------------------------------------------
    // Queues a stream (a stream definition is instantiated, reset and post-reset;
    // an instance is taken as it is) on queue uiQueue with a behaviour, play speed,
    // blend times and play length (0 or less: until stopped). FLUSH stops the queue
    // and answers null. Answers the stream with a reference for the caller, or null.
    OvSgAnimStreamNode* QueueStream(uint32_t uiQueue, OvNodeBase* pObject, uint32_t uiBehaviour, float fSpeed,
                                    float fBlendIn, float fBlendOut, float fPlayLength);
    // The queue's StopAll.
    void StopQueue(uint32_t uiQueue, int bBlendOut, float fTime);
    void PurgeQueues();
    // Update on each queue in order, with the animator's own delta time.
    void UpdateQueues();
    Ov_TEventQueue<OvSgAnimStreamNode>* GetQueue(uint32_t uiQueue)
    {
        return uiQueue < OV_QUEUE_COUNT ? &m_aQueues[uiQueue] : nullptr;
    }

    // Players of a group (the attribute-chunk flag word's bits 23-31); nothing for
    // a group the rig does not have.
    void AddAttributePlayer(uint32_t uiGroup, OvAttributeAnimPlayer* pPlayer);
    void RemoveAttributePlayer(uint32_t uiGroup, OvAttributeAnimPlayer* pPlayer);

    // --- Views -----------------------------------------------------------------------------
    uint32_t GetChannelCount() const override { return m_uiChannelCount; }
    uint16_t GetExtraChannelCount() const override { return m_uiExtraCount; }
    const OvAnimatorChannelState* GetChannelStates(uint32_t uiBuffer) const override;
    const OvMatrix44* GetChannelMatrices(uint32_t uiBuffer) const override;
    const OvMatrix44* GetRenderChannelMatrices(uint32_t uiBuffer) const override;
    const OvCameraChannelSample* GetChannelSample(uint32_t uiBuffer, uint32_t uiChannel) const override;
    int HasAttributePlayerLists() const override { return m_Groups.empty() ? 0 : 1; }
    uint32_t GetAttributePlayerCount(uint32_t uiChannel) const override;
    OvAttributeAnimPlayer* GetAttributePlayer(uint32_t uiChannel, uint32_t uiIndex) const override;
    uint32_t GetBoneCount() const override { return m_uiChannelCount; }
    const OvMatrix44* GetInverseBindMatrices() const override;
    const OvMatrix44* GetBoneWorldMatrices(uint32_t uiBuffer) const override;
    uint32_t GetMorphChannelCount() const override { return m_uiChannelCount; }
    float GetChannelWeight(uint32_t uiBuffer, uint32_t uiChannel) const override;

    // --- Fields ----------------------------------------------------------------------------
    std::vector<OvAnimChannelState> m_aStates[2];        // channels + extras, per frame buffer
    std::vector<OvAnimChannelState> m_aModelStates[2];   // channels, per frame buffer
    std::vector<OvMatrix44> m_aModelMatrices[2];         // channels, per frame buffer
    std::vector<OvMatrix44> m_aLocalMatrices[2];         // channels, per frame buffer
    std::vector<OvMatrix44> m_OffsetMatrices;            // channels; identity until game code turns one
    std::vector<OvAnimChannelOverride> m_Overrides;      // channels
    std::vector<OvPtrArray> m_Groups;                    // OvAttributeAnimPlayer*, not owning, grow step 1
    uint32_t m_bAnimatedLastFrame = 0;
    uint32_t MoveParentEntity = 0;
    OvVector3 m_BoundMin, m_BoundMax;                    // of the bone channels, this frame
    OvVector3 m_BoundMinCopy, m_BoundMaxCopy;
    // Root motion: the rotation and two translation deltas the streams accumulate.
    OvQuaternion m_RootRotation;
    OvVector3 m_RootDelta[2];
    uint32_t DebugDrawChannelName = 1;
    uint32_t DebugDrawChannelPosition = 0;
    uint32_t DebugDrawAnims = 1;
    Ov_TEventQueue<OvSgAnimStreamNode> m_aQueues[OV_QUEUE_COUNT];

private:
    void FreeArrays();
    void EmptyGroups();
    const OvDefAnimatorNode* GetAnimatorDefinition() const;

    uint32_t m_uiChannelCount = 0;
    uint16_t m_uiExtraCount = 0;
    // Filled when asked: the camera values and the bone world matrices.
    mutable std::vector<OvCameraChannelSample> m_aCameraSamples[2];
    mutable std::vector<OvMatrix44> m_aBoneWorld[2];
};
