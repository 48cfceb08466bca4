// The audio manager's way in for the timeline events: installed while the
// manager is open; a dialogue line measured from its speech file; the play state
// and the auto-resume flag of a node.
#include "audio/OvAudioTimelineServices.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "OvAudioTestSupport.h"
#include "audio/OvAudioManager.h"
#include "audio/OvSgAudioNode.h"
#include "logic/OvTimeLineEvent_ActorDialog.h"
#include "script/OvScriptGameServices.h"

namespace
{
// The running episode as the dialogue event asks for it.
class EpisodeTwo : public OvScriptAdventureGame
{
public:
    int32_t GetCutSceneFlag() const override { return 0; }
    void SetCutSceneFlag(int32_t bOn) override {}
    OvSgNode* GetFirstInstance() const override { return nullptr; }
    // The number has to match the Episode_2 directory into which the first test writes its speech
    // file.
    int32_t GetEpisode() const override { return 2; }
    int32_t GetAct() const override { return 1; }
    OvSgNode* GetPlayerActor() const override { return nullptr; }
    void RequestEndAct() override {}
    void WriteSaveGame() override {}
    void ShowTitleText(int32_t bWriterLine) override {}
    void ShowEndCredits() override {}
    void HideEndCredits() override {}
    void ResetPlayerCamera(int32_t iMode) override {}
    void LockActorCamera() override {}
    void FreeActorCamera() override {}
    OvScriptFollowCamera* GetFollowCamera() override { return nullptr; }
};

class OvAudioTimelineServicesTest : public OvAudioTest
{
protected:
    OvAudioTimelineServicesTest() { OvBuildAudioNodeRecords(); }
};
}  // namespace

TEST_F(OvAudioTimelineServicesTest, ALineTakesTheLengthOfItsSpeechFile)
{
    OpenAudio();
    ASSERT_NE(OvGetTimelineServices().m_pAudio, nullptr);
    std::filesystem::create_directories("Data/Episode_2/Scripts/Audio");
    OvTestWav silence;
    silence.m_Pcm.assign(22050 * 2, '\0');   // 1 s of 16-bit mono silence
    // The file name is the first word of the line set in WhatToSay below, with .wav added; the
    // words after it are not part of the name.
    OvWriteTestFile("Data/Episode_2/Scripts/Audio/SID_1234.wav", OvMakeWav(silence));
    EpisodeTwo game;
    OvGetScriptGameServices().m_pAdventureGame = &game;

    auto* pEvent = new OvSgTimeLineEvent_ActorDialog;
    pEvent->AddRef();
    m_Held.push_back(pEvent);
    pEvent->WhatToSay = "SID_1234 Hello there!";
    OvAttribute attribute;
    attribute.SetName("WhatToSay");
    // The attribute carries nothing but its name, which tells the event which field was edited;
    // the new text is already in WhatToSay by then.
    pEvent->OnAttributeEdited(&attribute);
    // game lives on the stack, so the global pointer is cleared before the test can end and leave
    // it dangling.
    OvGetScriptGameServices().m_pAdventureGame = nullptr;
    EXPECT_FLOAT_EQ(pEvent->m_fAudioLength, 1.0f);
    EXPECT_FLOAT_EQ(pEvent->GetDuration(), 1.0f);

    CloseAudio();
    EXPECT_EQ(OvGetTimelineServices().m_pAudio, nullptr);
}

TEST_F(OvAudioTimelineServicesTest, PlayStateComesWithAHandleAndTheAutoResumeFlagIsSet)
{
    OvTimelineAudio* pServices = nullptr;
    OpenAudio();
    pServices = OvGetTimelineServices().m_pAudio;
    ASSERT_NE(pServices, nullptr);
    OvWriteTestFile("tone.wav", OvMakeWav(OvToneWav(22050)));
    OvDefAudioNode* pDef = Sound("tone.wav", OV_AUDIO_DEF_PLAY_LOOPED);
    EXPECT_TRUE(pServices->IsLooped(pDef));
    // 22,050 samples at 22,050 a second make one second.
    EXPECT_FLOAT_EQ(pServices->GetDuration(pDef), 1.0f);

    OvSgNode* pInstance = pDef->CreateInstance(0, nullptr, nullptr, 0);
    m_Held.push_back(pInstance);
    auto* pNode = static_cast<OvSgAudioNode*>(pInstance);
    uint32_t uiPosition = 0;
    uint32_t uiSize = 0;
    float fDuration = 0.0f;
    // The expected result is taken from the instance's own handle, so the check holds whether or
    // not a handle was opened; the size and length are compared just when there is one.
    ASSERT_EQ(pServices->GetPlayState(pNode, uiPosition, uiSize, fDuration), pNode->GetHandle() != nullptr);
    if (pNode->GetHandle())
    {
        EXPECT_EQ(uiSize, pDef->Size);
        EXPECT_FLOAT_EQ(fDuration, 1.0f);
    }
    // Clearing first and setting afterwards shows both directions, whatever value the flag had
    // after creation.
    pServices->SetAutoResume(pNode, 0);
    EXPECT_FALSE(pNode->ResumesAfterPause());
    pServices->SetAutoResume(pNode, 1);
    EXPECT_TRUE(pNode->ResumesAfterPause());
    pServices->SetVolumeMul(pNode, 0.25f);
    EXPECT_FLOAT_EQ(pNode->VolumeMul, 0.25f);
    // A definition is a node class too, but it is no playing instance. The service has to tell the
    // two apart and answer false instead of treating the definition as an OvSgAudioNode.
    EXPECT_FALSE(pServices->GetPlayState(pDef, uiPosition, uiSize, fDuration));    // not a node
}
