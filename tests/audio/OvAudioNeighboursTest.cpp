// What the audio layer serves to the layers below it, end to end with real nodes on
// OpenAL Soft's null back end: footstep sounds from character events sent through
// the message manager to the nav-mesh manager play a real audio definition's
// instance, and a sound bound to a real animator's channel starts on the rising
// pulses of that channel's trigger value.
#include <gtest/gtest.h>

#include <bit>

#include "actor/OvNavMeshManager.h"
#include "actor/OvNavNeighbours.h"
#include "anim/OvDefAnimatorHeader.h"
#include "anim/OvDefAnimatorNode.h"
#include "anim/OvSgAnimatorNode.h"
#include "audio/OvAudioAnimTrigger.h"
#include "audio/OvDefDirectorNode.h"
#include "core/OvFrameBufferIndex.h"
#include "render/OvSgEntityNode.h"
#include "runtime/OvMessageManager.h"

#include "core/OvTestApplication.h"

#include "OvAudioTestSupport.h"

namespace
{
// A real animator of uiChannels identity channels and uiExtras extra entries; one
// reference for the caller (its definition is held by it).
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
        rig.m_Links.push_back(OvAnimatorLink{0, i && i < uiChannels ? 0 : -1});
        rig.m_Names.push_back("Channel" + std::to_string(i));
        rig.m_HasName.push_back(1);
    }
    pDef->SetRig(rig);
    OvSgNode* pAnimator = pDef->CreateInstance(0, nullptr, nullptr, 1);
    OvNodeBase::Release(pDef);   // the instance keeps its definition
    return static_cast<OvSgAnimatorNode*>(pAnimator);
}

// Writes the channel's state in both banks as a stream's step curve on the
// trigger word leaves it: the value, and the trigger bit when bCarried.
void OvTestSetChannelTrigger(OvSgTransformNode* pAnimator, uint32_t uiChannel, float fValue, bool bCarried)
{
    for (std::vector<OvAnimChannelState>& bank : static_cast<OvSgAnimatorNode*>(pAnimator)->m_aStates)
    {
        OvAnimChannelState& rState = bank.at(uiChannel);
        rState.SetFloat(OV_STATE_WORD_TRIGGER, fValue);
        rState.Flags() = OV_STATE_WRITTEN | (bCarried ? OV_STATE_TRIGGER : 0u);
    }
}

uint32_t OvTestAnimatorChannelCount(OvSgTransformNode* pAnimator)
{
    return static_cast<OvSgAnimatorNode*>(pAnimator)->GetChannelCount();
}

class OvAudioNeighboursTest : public OvAudioTest
{
protected:
    OvAudioNeighboursTest()
    {
        OpenAudio();
        OvWriteTestFile("Sounds/step.wav", OvMakeWav(OvToneWav(2000, 1, 22050)));
    }
    ~OvAudioNeighboursTest() override { CloseAudio(); }

    template <class T>
    T* Own(T* p)
    {
        p->AddRef();
        m_Held.push_back(p);
        return p;
    }
};
}  // namespace

TEST_F(OvAudioNeighboursTest, TheOpenManagerServesTheNavigationLayerUntilItCloses)
{
    OvNavAudio* pNav = OvGetNavAudio();
    ASSERT_NE(pNav, nullptr) << "the open manager installed nothing";
    EXPECT_TRUE(pNav->IsEnabled());
    // A lookup hands out a reference to the audio definition of that name.
    OvDefAudioNode* pStep = Sound("Sounds/step.wav");
    pStep->SetName("STEP");
    const int32_t iRefs = pStep->GetRefCount();
    OvNodeBase* pFound = pNav->FindDefinition("STEP");
    EXPECT_EQ(pFound, pStep);
    EXPECT_EQ(pStep->GetRefCount(), iRefs + 1);
    OvNodeBase::Release(pFound);
    auto* pDirector = Own(new OvDefDirectorNode);
    EXPECT_EQ(pNav->FindDefinition("NOTHING"), nullptr);
    EXPECT_EQ(pNav->FindDefinition(nullptr), nullptr);
    EXPECT_TRUE(pNav->IsAudioDefinition(pStep));
    EXPECT_FALSE(pNav->IsAudioDefinition(pDirector));

    m_pAudio->m_uiBaseFlags &= ~Bnf_Enabled;
    EXPECT_FALSE(pNav->IsEnabled());
    m_pAudio->m_uiBaseFlags |= Bnf_Enabled;
    m_pAudio->Close();
    EXPECT_EQ(OvGetNavAudio(), nullptr) << "a closed manager is still installed";
}

TEST_F(OvAudioNeighboursTest, AFootstepEventThroughTheMessageManagerPlaysTheSurfacesSound)
{
    OvTestBuildAndNumberClasses();   // the handler asks whether the sender is an entity
    OvDefAudioNode* pStep = Sound("Sounds/step.wav");
    pStep->SetName("COMMON_STONE_FOOTDOWN_MOVE");
    ASSERT_EQ(pStep->GetChannels(), 1u);

    OvNavMeshManager navigation;
    navigation.m_uiExtFlags |= Bnf_Static;
    auto* pEntity = Own(new OvSgEntityNode);
    pEntity->SetName("Villager");
    pEntity->GetWorldMatrix(FrameBufferIndex.load()).m[3][2] = 4.0f;
    auto send = [&](float fVolume) {
        OvMessage message;
        message.m_pHandler = &navigation.m_MessageHandler;
        message.SetCommand(0, 1);   // "FOOTDOWN_WALK"
        message.m_uiKind = 2;       // "STONE"
        message.m_uiParam = std::bit_cast<uint32_t>(fVolume);
        message.m_fDueFraction = -1.0f;
        message.SetSender(pEntity);
        DeliverMessageNow(&message);
        message.ReleaseNodes();
    };
    send(0.5f);

    // The instance the cache holds is the definition's, placed at the entity and playing.
    ASSERT_EQ(navigation.GetSoundCaches().size(), 1u);
    const std::vector<OvNodeBase*>& cell = navigation.GetSoundCaches()[0]->m_Cells[1][2];
    ASSERT_EQ(cell.size(), 1u);
    auto* pNode = dynamic_cast<OvSgAudioNode*>(cell[0]);
    ASSERT_NE(pNode, nullptr);
    EXPECT_EQ(pNode->GetAudioDefinition(), pStep);
    EXPECT_TRUE(pNode->IsPlaying());
    EXPECT_EQ(pNode->GetState(), uint32_t(Ov_SgAn_Playing));
    EXPECT_TRUE(m_pAudio->IsInActiveList(pNode));
    EXPECT_EQ(pNode->VolumeMul, 0.5f);
    EXPECT_EQ(pNode->GetWorldMatrix(FrameBufferIndex.load()).m[3][2], 4.0f);
    ASSERT_NE(pNode->GetHandle(), nullptr);

    // A second step while it plays takes a second instance; once both have ended
    // the first is played again.
    send(1.0f);
    ASSERT_EQ(cell.size(), 2u);
    EXPECT_TRUE(dynamic_cast<OvSgAudioNode*>(cell[1])->IsPlaying());
    for (OvNodeBase* p : cell)
        static_cast<OvSgAudioNode*>(p)->Stop();
    send(1.0f);
    EXPECT_EQ(cell.size(), 2u);
    EXPECT_TRUE(pNode->IsPlaying());
    for (OvNodeBase* p : cell)
        static_cast<OvSgAudioNode*>(p)->Stop();
    navigation.DeleteRuntimeData();
}

TEST_F(OvAudioNeighboursTest, ARealAnimatorsChannelTriggerStartsTheSoundOnEachRisingPulse)
{
    // A rig of two channels and one extra entry; the sound follows channel 1.
    OvSgTransformNode* pAnimator = OvTestMakeAnimator(2, 1);
    m_Held.push_back(pAnimator);
    ASSERT_EQ(OvTestAnimatorChannelCount(pAnimator), 2u);

    OvDefAudioNode* pDef = Sound("Sounds/step.wav");
    pDef->m_iAnimatorControlChannelIndex = 1;
    auto* pNode = static_cast<OvSgAudioNode*>(pDef->CreateInstance(0, nullptr, pAnimator, 1));
    m_Held.push_back(pNode);
    ASSERT_EQ(pNode->m_iAnimatorControlChannelIndex, 1);

    auto setTrigger = [pAnimator](uint32_t uiChannel, float fValue, bool bCarried) {
        OvTestSetChannelTrigger(pAnimator, uiChannel, fValue, bCarried);
    };
    const uint32_t uiBuffer = FrameBufferIndex.load();
    float fValue = -1.0f;
    setTrigger(1, 1.0f, false);
    EXPECT_FALSE(OvReadAudioChannelTrigger(pAnimator, uiBuffer, 1, fValue)) << "a state without the trigger bit";
    setTrigger(2, 1.0f, true);
    EXPECT_FALSE(OvReadAudioChannelTrigger(pAnimator, uiBuffer, 2, fValue)) << "an extra entry";
    EXPECT_FALSE(OvReadAudioChannelTrigger(pAnimator, uiBuffer, -1, fValue));
    EXPECT_FALSE(OvReadAudioChannelTrigger(pNode, uiBuffer, 1, fValue)) << "not an animator";
    EXPECT_EQ(fValue, -1.0f);

    int iStarts = 0;
    for (float fPulse : {0.0f, 1.0f, 1.0f, 0.0f, 0.5f, 0.0f})
    {
        setTrigger(1, fPulse, true);
        pNode->m_uiBaseFlags |= Bnf_TriggerMask;
        pNode->Update();   // WaitingToPlay -> WaitingForAnimTrigger, or the trigger test
        pNode->Update();
        if (pNode->IsPlaying())
        {
            ++iStarts;
            EXPECT_TRUE(m_pAudio->IsInActiveList(pNode));
            pNode->Stop();   // the sound ends before the next value
        }
    }
    EXPECT_EQ(iStarts, 2);
    EXPECT_TRUE(OvReadAudioChannelTrigger(pAnimator, uiBuffer, 1, fValue));
    EXPECT_EQ(fValue, 0.0f);
    // A child counts its parent: out of the tree before the references go.
    pNode->Stop();
    pNode->RemoveFromTree(1, 0);
}
