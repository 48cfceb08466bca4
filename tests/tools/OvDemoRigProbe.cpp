/*
 * Copies out one joint's matrix by index, or identity when the lookup fails.
 */
#include "OvDemoRigProbe.h"

#include "anim/OvSgAnimatorNode.h"

OvMatrix44 OvDemoJointAdjustment(const OvSgAnimatorNode* pRig, int32_t iJoint)
{
    // With 20 matrices, index 19 is read and 20 gives identity.
    if (!pRig || iJoint < 0 || size_t(iJoint) >= pRig->m_OffsetMatrices.size())
        return OvMatrix44::Identity;
    return pRig->m_OffsetMatrices[size_t(iJoint)];
}

OvMatrix44 OvDemoJointChannel(const OvSgAnimatorNode* pRig, int32_t iJoint, uint32_t uiBuffer)
{
    const OvMatrix44* pChannels = pRig ? pRig->GetChannelMatrices(uiBuffer) : nullptr;
    // A null rig left pChannels null, so GetChannelCount is not reached.
    if (!pChannels || iJoint < 0 || uint32_t(iJoint) >= pRig->GetChannelCount())
        return OvMatrix44::Identity;
    return pChannels[iJoint];
}
