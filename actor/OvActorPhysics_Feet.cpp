// The actor's foot rays and the footstep messages they raise.
#include <bit>
#include <cstring>

#include "actor/OvActorPhysics.h"
#include "actor/OvActorSurface.h"
#include "actor/OvDefActorNode.h"
#include "actor/OvSgActorNode.h"
#include "anim/OvDefAnimatorNode.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OvMessage.h"
#include "core/OvSgTransformNode.h"
#include "core/OvTransformNeighbours.h"
#include "runtime/OvMessageManager.h"

namespace
{
// SendFootstepEvents puts one of these two in command word 0 of the message, chosen by comparing
// the actor's AnimDepth with the run threshold.
constexpr uint16_t kFootDownWalk = 1;
constexpr uint16_t kFootDownRun = 2;

// The kept animator is checked again each time: it is not counted.
OvSgTransformNode* FindAnimator(OvSgTransformNode* pTransform)
{
    pTransform->FindAnimatorNode();
    return pTransform->GetAnimator();
}

// The first rig channel named exactly pcName (terminating zero included), or -1.
int32_t FindChannel(const OvSgTransformNode& rAnimator, const char* pcName)
{
    // A missing definition, or one of another type, fails the cast and ends in -1, the same answer
    // as an unknown name.
    const auto* pDef = dynamic_cast<const OvDefAnimatorNode*>(rAnimator.GetDefinition());
    if (!pDef)
        return -1;
    for (uint32_t i = 0; i < pDef->GetChannelCount(); ++i)
    {
        const char* pcChannel = pDef->GetChannelName(i);
        if (pcChannel && std::memcmp(pcChannel, pcName, std::strlen(pcName) + 1) == 0)
            return int32_t(i);
    }
    return -1;
}

// The channel's world matrix this frame: its matrix relative to the animator,
// carried by the animator's transform parent; the identity when there is none.
OvMatrix44 ChannelWorldMatrix(OvSgTransformNode& rAnimator, int32_t iChannel)
{
    OvAnimatorChannels* pChannels = rAnimator.GetAnimatorChannels();
    const OvMatrix44* pMatrices = pChannels ? pChannels->GetChannelMatrices(FrameBufferIndex.load()) : nullptr;
    // The cast makes a negative index huge, so one comparison rejects both -1 and an index past
    // the last channel.
    if (!pMatrices || uint32_t(iChannel) >= pChannels->GetChannelCount())
        return OvMatrix44::Identity;
    // Work on a copy: the product below must not be written back into the animator's own channel
    // matrices.
    OvMatrix44 m = pMatrices[iChannel];
    OvSgNode* pParent = rAnimator.GetParent();
    if (pParent && (pParent->m_uiExtFlags & Bnf_TransformNode))
        if (auto* pParentTransform = dynamic_cast<OvSgTransformNode*>(pParent))
            m = m * pParentTransform->GetWorldMatrix(OtherFrameBufferIndex.load());
    return m;
}
}  // namespace

// Casts a short ray down from each foot's height. It creates no rays itself, so it does nothing
// until CastProbeRays has made them, and it has to run before SendFootstepEvents, which reads the
// hit flags that Cast updates.
void OvActorPhysics::CastFootRays()
{
    if (m_Rays.empty() || !m_pOwner)
        return;
    OvSgTransformNode* pTransform = m_pOwner->GetTransformNode();
    OvSgTransformNode* pAnimator = pTransform ? FindAnimator(pTransform) : nullptr;
    if (pAnimator)
    {
        // -1 means not found yet, so a failed lookup is tried again on the next call, while a
        // found index is kept and spares the search by name.
        if (m_iLeftFootBone == -1)
            m_iLeftFootBone = FindChannel(*pAnimator, "Foot_L");
        if (m_iRightFootBone == -1)
            m_iRightFootBone = FindChannel(*pAnimator, "Foot_R");
    }
    OvActorProbeRay* apRecords[2] = {GetRay(OV_PROBE_FOOT_LEFT), GetRay(OV_PROBE_FOOT_RIGHT)};
    if (!apRecords[0] || !apRecords[1])
        return;
    const OvDefActorNode* pDef = m_pOwner->GetActorDefinition();
    const float fLength = pDef ? pDef->FootDownDistance : 0.16f;
    const int32_t aiBones[2] = {m_iLeftFootBone, m_iRightFootBone};
    for (uint32_t i = 0; i < 2; ++i)
    {
        OvActorProbeRay& rRecord = *apRecords[i];
        rRecord.Clear();
        if (aiBones[i] == -1 || !pTransform)
            continue;
        const OvMatrix44 channel = pAnimator ? ChannelWorldMatrix(*pAnimator, aiBones[i]) : OvMatrix44::Identity;
        // The foot's height under the actor's own position.
        const OvVector3 actor = pTransform->WorldMatrix().GetTranslation();
        // Both rays share the actor's x and z and differ in height alone. With the default length
        // of 0.16, a foot at height 0.10 casts from 0.10 to -0.06 and reaches a floor at 0; a foot
        // at 0.30 stops at 0.14 and misses it.
        const OvVector3 start(actor.x, channel.m[3][1], actor.z);
        rRecord.SetPoints(start, start - OvVector3(0.0f, fLength, 0.0f));
        rRecord.Cast();
    }
}

void OvActorPhysics::SendFootstepEvents()
{
    if (m_Rays.empty() || !m_pOwner)
        return;
    OvSgTransformNode* pTransform = m_pOwner->GetTransformNode();
    OvActorProbeRay* apRecords[2] = {GetRay(OV_PROBE_FOOT_LEFT), GetRay(OV_PROBE_FOOT_RIGHT)};
    if (!pTransform || !apRecords[0] || !apRecords[1])
        return;
    const OvDefActorNode* pDef = m_pOwner->GetActorDefinition();
    const float fRunThreshold = pDef ? pDef->m_fRunThresholdForAudioFootDowns : 0.7f;
    for (OvActorProbeRay* pRecord : apRecords)
    {
        // Only the update in which the foot touches down.
        if (!pRecord->m_bHit || pRecord->m_bPrevHit)
            continue;
        uint32_t uiSound = 0;
        if (!OvActorSurfaceWords(pRecord->HitTriangle(), &uiSound, nullptr))
            continue;
        OvMessage message;
        message.m_fDueFraction = -1.0f;
        message.m_pHandler = FindMessageHandler("NAV_CHARACTER_EVENTS", nullptr);
        // The threshold itself counts as running: with the default 0.7, a depth of 0.7 sends 2 and
        // 0.69 sends 1.
        message.SetCommand(0, m_pOwner->AnimDepth >= fRunThreshold ? kFootDownRun : kFootDownWalk);
        // Bits 4 to 11 of the sound word become the kind: 0x1234 shifts to 0x123 and is masked to
        // 0x23.
        message.m_uiKind = uint16_t((uiSound >> 4) & 0xFFu);
        // The parameter is an integer field, so the float travels as its bit pattern (1.0 as
        // 0x3F800000) and has to be read back the same way, not converted as a number.
        message.m_uiParam = std::bit_cast<uint32_t>(m_pOwner->m_AIManager.Stealth ? 0.2f : 1.0f);
        message.SetSender(pTransform);
        DeliverMessageNow(&message);
        // Released after the delivery, so the sender is still set while the message is being
        // handled.
        message.ReleaseNodes();
    }
}
