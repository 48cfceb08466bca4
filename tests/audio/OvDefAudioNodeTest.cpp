// The audio definition: when it loads its file and corrects Play3D, the reload
// command, its attribute table, and what its instances take from it.
#include <gtest/gtest.h>

#include "core/OvMessage.h"

#include "OvAudioTestSupport.h"

namespace
{
class OvDefAudioNodeTest : public OvAudioTest
{
protected:
    OvDefAudioNodeTest()
    {
        OvBuildAudioNodeRecords();
        OpenAudio();
        OvWriteTestFile("stereo.wav", OvMakeWav(OvToneWav(100, 2, 22050)));
        OvWriteTestFile("mono.wav", OvMakeWav(OvToneWav(100, 1, 11025)));
    }
    OvDefAudioNode* Definition(uint32_t uiFlags)
    {
        OvDefAudioNode* pDef = m_pAudio->CreateAudioDefinition();
        m_Held.push_back(pDef);
        pDef->m_uiFlags = uiFlags;
        return pDef;
    }
    static OvAttribute* AddText(OvAttribute* pParent, const char* pcName, const char* pcText)
    {
        OvAttribute* pChild = pParent->AddAttribute(pcName, OvAttributeType(), nullptr, -1);
        if (pcText)
            pChild->SetText(pcText);
        return pChild;
    }
};
}  // namespace

TEST_F(OvDefAudioNodeTest, AStereoFileLosesPlay3DOnEveryLoadButReadAttributes)
{
    OvDefAudioNode* pSet = Definition(OV_AUDIO_DEF_PLAY3D);
    EXPECT_EQ(pSet->SetAudioFilename("stereo.wav"), 1);
    EXPECT_FALSE(pSet->IsPlay3D());

    OvDefAudioNode* pMono = Definition(OV_AUDIO_DEF_PLAY3D);
    pMono->SetAudioFilename("mono.wav");
    EXPECT_TRUE(pMono->IsPlay3D());

    OvDefAudioNode* pRead = Definition(0);
    OvAttribute tree;
    OvAttribute* pSection = AddText(&tree, "OvDefAudioNode", nullptr);
    AddText(pSection, "AudioFilename", "stereo.wav");
    AddText(pSection, "m_uiFlags", "00000010");
    pRead->ReadAttributes(&tree);
    EXPECT_EQ(pRead->GetChannels(), 2u);   // loaded ...
    EXPECT_TRUE(pRead->IsPlay3D());        // ... without the correction
    pRead->Refresh();
    EXPECT_FALSE(pRead->IsPlay3D());

    OvDefAudioNode* pLoaded = Definition(OV_AUDIO_DEF_PLAY3D);
    pLoaded->AudioFilename = "stereo.wav";
    EXPECT_EQ(pLoaded->OnLoaded(), 1);
    EXPECT_FALSE(pLoaded->IsPlay3D());
}

TEST_F(OvDefAudioNodeTest, ChangedAttributesLoadOnlyWhileNothingIsLoaded)
{
    OvDefAudioNode* pDef = Definition(0);
    pDef->OnAttributesChanged(0);   // no name: nothing
    EXPECT_EQ(pDef->GetChannels(), 0u);
    pDef->AudioFilename = "mono.wav";
    pDef->OnAttributesChanged(0);
    EXPECT_EQ(pDef->GetChannels(), 1u);
    pDef->AudioFilename = "stereo.wav";
    pDef->OnAttributesChanged(0);   // loaded already
    EXPECT_EQ(pDef->GetChannels(), 1u);
}

TEST_F(OvDefAudioNodeTest, TheReloadCommandMeasuresAReplacedFileAndOtherMessagesDoNothing)
{
    OvDefAudioNode* pDef = Definition(0);
    pDef->SetAudioFilename("mono.wav");
    EXPECT_EQ(pDef->Pitch, 11025.0f);
    OvWriteTestFile("mono.wav", OvMakeWav(OvToneWav(300, 2, 44100)));

    OvMessage trigger;
    trigger.m_uiKind = OV_MSG_KIND_COMMAND;
    trigger.SetCommand(0, OV_CMD_TRIGGER);
    pDef->HandleMessage(&trigger);
    EXPECT_EQ(pDef->Pitch, 11025.0f);
    EXPECT_EQ(pDef->GetInstanceCount(), 0u);

    OvMessage reload;
    reload.m_uiKind = OV_MSG_KIND_COMMAND;
    reload.SetCommand(0, OV_CMD_AUDIO_RELOAD);
    pDef->HandleMessage(&reload);
    EXPECT_EQ(pDef->Pitch, 44100.0f);
    EXPECT_EQ(pDef->GetChannels(), 2u);
    EXPECT_EQ(pDef->Size, 1200u);

    // A failed load keeps what the last one measured.
    pDef->SetAudioFilename("gone.wav");
    EXPECT_EQ(pDef->Pitch, 44100.0f);
    EXPECT_EQ(pDef->Size, 1200u);
    EXPECT_STREQ(pDef->AudioFilename.GetCString(), "gone.wav");

    // Its own buffer is not copied onto itself; null reloads.
    pDef->AudioFilename = "stereo.wav";
    EXPECT_EQ(pDef->SetAudioFilename(pDef->AudioFilename.GetCString()), 1);
    EXPECT_EQ(pDef->Pitch, 22050.0f);
    EXPECT_EQ(pDef->SetAudioFilename(nullptr), 1);
    EXPECT_STREQ(pDef->AudioFilename.GetCString(), "stereo.wav");
}

TEST_F(OvDefAudioNodeTest, TheAttributeTablesKeepTheirOrderAndKindWords)
{
    const std::vector<std::pair<std::string, uint32_t>> definition = {
        {"AudioFilename", 0x13},   {"Information", 0x900},   {"Channels", 0x50005},
        {"Size", 0x50005},         {"Duration", 0x50007},    {"Loaded", 0x50005},
        {"Playback flags", 0x900}, {"PlayLooped", 0x10405},  {"Play3D", 0x10405},
        {"Attenuate3D", 0x10405},  {"Read Method", 0x900},   {"Streaming", 0x10405},
        {"Trigger Conditions", 0x900}, {"TriggerWhenInRange", 0x10405}, {"TriggerWhenInParentVolume", 0x10405},
        {"StopIfNotInParentVolume", 0x10405}, {"StopWhenOutOfRange", 0x10405}, {"m_uiFlags", 0x20005},
        {"Initial Attributes", 0x900}, {"Pitch", 0x7}, {"Volume", 0xA07}, {"Pan", 0x7}, {"Grouping", 0x900},
        {"Category", 0x705},       {"PlayList", 0x40705},    {"Priority", 0x40705},
        {"FlushQueue", 0x50405},   {"Trigger Ranges", 0x900}, {"MinRadius", 0xA07},
        {"MaxRadius", 0xA07},      {"Attribute Relative Range", 0x900}, {"MinPitch", 0x100007},
        {"MaxPitch", 0x100007},    {"MinVolume", 0x100007},  {"MaxVolume", 0x100007},
        {"LeftPan", 0x100007},     {"RightPan", 0x100007},   {"RangeTolerance", 0x100007},
        {"Lead Fading", 0x900},    {"LeadInTime", 0xA07},    {"LeadOutTime", 0xA07},
        {"When paused", 0x900},    {"IgnorePause", 0x405},   {"Start Delay", 0x900},
        {"UseInitialDelay", 0x10405}, {"MinInitialDelay", 0xA07}, {"MaxInitialDelay", 0xA07},
        {"MinRepeatDelay", 0xA07}, {"MaxRepeatDelay", 0xA07}};
    EXPECT_EQ(OvAttributeKinds(OvDefAudioNode::s_Rtti), definition);
    const std::vector<std::pair<std::string, uint32_t>> instance = {
        {"Information", 0x900}, {"IsInitialised", 0x50005}, {"IsOnFirstPlay", 0x50005}, {"IsPaused", 0x50005},
        {"IsPlaying", 0x50005}, {"IsLoaded", 0x50005}, {"InactiveCounter", 0x50005}, {"Current Status", 0x900},
        {"CurrentPitch", 0x50007}, {"CurrentVolume", 0x50007}, {"CurrentPan", 0x50007},
        {"CurrentTriggerCount", 0x40005}, {"CurrentTriggerDelay", 0x50007}, {"CurrentLeadTime", 0x50007},
        {"CurrentMinDist", 0x50007}, {"CurrentMaxDist", 0x50007}, {"CurrentLeadInTime", 0x50007},
        {"CurrentLeadOutTime", 0x50007}, {"CurrentState", 0x10705}, {"Trigger Characteristics", 0x900},
        {"AutoRetrigger", 0x10405}, {"TriggerLimit", 0x5}, {"ResetTiggerLimitWhenInactive", 0x10405},
        {"Basic Override Multipliers", 0x900}, {"PitchMul", 0x7}, {"VolumeMul", 0xA07}, {"PanBias", 0x7},
        {"Range Override Multipliers", 0x900}, {"MinDistMul", 0xA07}, {"MaxDistMul", 0xA07},
        {"Lead Override Multipliers", 0x900}, {"LeadInMul", 0xA07}, {"LeadOutMul", 0xA07},
        {"Calculate Overrides", 0x900}, {"InitDelayFromDefFlag", 0x10405}, {"VolumeFromDefRange", 0x10405},
        {"PanFromDefRange", 0x10405}, {"PitchFromDefPitchRange", 0x10405}, {"DelayFromDefDelayRange", 0x10405},
        {"Inheritance", 0x900}, {"InheritPitch", 0x10405}, {"InheritVolume", 0x10405}, {"InheritPan", 0x10405},
        {"m_uiFlags", 0x20005}};
    EXPECT_EQ(OvAttributeKinds(OvSgAudioNode::s_Rtti), instance);

    const OvAttribute* pCategory = OvDefAudioNode::s_Rtti.m_RootAttribute.FindChild("Category");
    ASSERT_NE(pCategory, nullptr);
    const OvAttribute* pState = OvSgAudioNode::s_Rtti.m_RootAttribute.FindChild("CurrentState");
    ASSERT_NE(pState, nullptr);
}

TEST_F(OvDefAudioNodeTest, FlagBitsReachAWrittenFileOnlyThroughTheWholeWord)
{
    OvDefAudioNode* pDef = Definition(OV_AUDIO_DEF_PLAY_LOOPED | OV_AUDIO_DEF_STREAMING);
    pDef->AudioFilename = "mono.wav";
    pDef->Volume = 0.25f;
    OvAttribute tree;
    pDef->WriteAttributes(&tree, 0);
    const OvAttribute* pSection = tree.FindChild("OvDefAudioNode");
    ASSERT_NE(pSection, nullptr);
    EXPECT_EQ(pSection->FindChild("PlayLooped"), nullptr);
    EXPECT_EQ(pSection->FindChild("Channels"), nullptr);
    EXPECT_NE(pSection->FindChild("m_uiFlags"), nullptr);
    EXPECT_NE(pSection->FindChild("Volume"), nullptr);
    EXPECT_NE(pSection->FindChild("UseInitialDelay"), pSection->FindChild("MinInitialDelay"));
}

TEST_F(OvDefAudioNodeTest, InstancesTakeTheRangeFlagsFromTheDefinition)
{
    struct Case
    {
        const char* m_pcWhat;
        void (*m_pfnSet)(OvDefAudioNode&);
        uint32_t m_uiExpected;
    };
    const Case cases[] = {
        {"nothing", [](OvDefAudioNode&) {}, 0},
        {"MinInitialDelay", [](OvDefAudioNode& d) { d.MinInitialDelay = 0.5f; }, OV_AUDIO_SG_INIT_DELAY_FROM_DEF},
        {"MaxInitialDelay alone", [](OvDefAudioNode& d) { d.MaxInitialDelay = 2.0f; }, 0},
        {"MaxPitch", [](OvDefAudioNode& d) { d.MaxPitch = 1.2f; }, OV_AUDIO_SG_PITCH_FROM_DEF},
        {"MinVolume", [](OvDefAudioNode& d) { d.MinVolume = 0.5f; }, OV_AUDIO_SG_VOLUME_FROM_DEF},
        {"RightPan", [](OvDefAudioNode& d) { d.RightPan = 0.5f; }, OV_AUDIO_SG_PAN_FROM_DEF},
        {"MinRepeatDelay", [](OvDefAudioNode& d) { d.MinRepeatDelay = 1.0f; }, OV_AUDIO_SG_DELAY_FROM_DEF},
    };
    const uint32_t uiRangeFlags = OV_AUDIO_SG_INIT_DELAY_FROM_DEF | OV_AUDIO_SG_PITCH_FROM_DEF |
                                  OV_AUDIO_SG_VOLUME_FROM_DEF | OV_AUDIO_SG_PAN_FROM_DEF | OV_AUDIO_SG_DELAY_FROM_DEF;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_pcWhat);
        OvDefAudioNode* pDef = Definition(OV_AUDIO_DEF_STREAMING);
        pDef->AudioFilename = "mono.wav";
        pDef->Pitch = 123.0f;
        c.m_pfnSet(*pDef);
        auto* pNode = static_cast<OvSgAudioNode*>(pDef->CreateInstance(0, nullptr, nullptr, 1));
        m_Held.push_back(pNode);
        EXPECT_EQ(pNode->GetFlags() & uiRangeFlags, c.m_uiExpected);
        EXPECT_EQ(pNode->GetFlags() & 0xF, OV_AUDIO_SG_FIRST_PLAY);
        EXPECT_EQ(pNode->m_uiBaseFlags & Bnf_ActiveRender, 0u);
        EXPECT_EQ(pNode->m_uiExtFlags & 0x200080u, 0x200080u);
        EXPECT_EQ(pNode->CurrentState, uint32_t(Ov_SgAn_WaitingToPlay));
        EXPECT_EQ(pNode->m_fPitchBase, 123.0f);
        EXPECT_EQ(pNode->GetHandle(), nullptr);   // streamed: opened at the first start
    }
    // A flag the instance has already stays set.
    OvDefAudioNode* pDef = Definition(0);
    pDef->AudioFilename = "mono.wav";
    auto* pNode = new OvSgAudioNode;
    pNode->AddRef();
    m_Held.push_back(pNode);
    pNode->m_uiFlags |= OV_AUDIO_SG_PAN_FROM_DEF;
    pDef->Instantiate(pNode, 0, nullptr, nullptr, 1, 1);
    pNode->InitFromDefinition(*pDef);
    EXPECT_TRUE(pNode->HasFlag(OV_AUDIO_SG_PAN_FROM_DEF));
    // Not streamed: the handle opens at once.
    EXPECT_NE(pNode->GetHandle(), nullptr);
    EXPECT_TRUE(pNode->HasFlag(OV_AUDIO_SG_INITIALISED));
}
