/*
 * Hands out an animator as a plain transform node pointer, which the other two functions cast back
 * to reach its channel states and count.
 */
#include "OvAudioTestAnimator.h"

#include "anim/OvDefAnimatorHeader.h"
#include "anim/OvDefAnimatorNode.h"
#include "anim/OvSgAnimatorNode.h"

OvSgTransformNode* OvTestMakeAnimator(uint32_t uiChannels, uint16_t uiExtras)
{
    auto* pDef = new OvDefAnimatorNode;
    pDef->AddRef();
    OvAnimatorRig rig;
    rig.m_uiChannelCount = uiChannels;
    rig.m_uiExtraCount = uiExtras;
    rig.m_BindMatrices.assign(uiChannels, OvMatrix44::Identity);
    for (uint32_t i = 0; i < uiChannels + uiExtras; ++i)
    {
        // With 3 channels and 2 extras the second values run -1, 0, 0, -1, -1.
        rig.m_Links.push_back(OvAnimatorLink{0, i && i < uiChannels ? 0 : -1});
        rig.m_Names.push_back("Channel" + std::to_string(i));
        rig.m_HasName.push_back(1);
    }
    pDef->SetRig(rig);
    OvSgNode* pAnimator = pDef->CreateInstance(0, nullptr, nullptr, 1);
    OvNodeBase::Release(pDef);   // the instance keeps its definition
    return static_cast<OvSgAnimatorNode*>(pAnimator);
}

void OvTestSetChannelTrigger(OvSgTransformNode* pAnimator, uint32_t uiChannel, float fValue, bool bCarried)
{
    for (std::vector<OvAnimChannelState>& bank : static_cast<OvSgAnimatorNode*>(pAnimator)->m_aStates)
    {
        // at() throws for a channel outside the bank.
        OvAnimChannelState& rState = bank.at(uiChannel);
        rState.SetFloat(OV_STATE_WORD_TRIGGER, fValue);
        // Assigning the whole word drops a trigger bit left by an earlier call.
        rState.Flags() = OV_STATE_WRITTEN | (bCarried ? OV_STATE_TRIGGER : 0u);
    }
}

uint32_t OvTestAnimatorChannelCount(OvSgTransformNode* pAnimator)
{
    // The cast is unchecked, so pAnimator must really be an OvSgAnimatorNode.
    return static_cast<OvSgAnimatorNode*>(pAnimator)->GetChannelCount();
}
