/*
 * Lets the tests steer the events through plain public fields and read back what the events did.
 * Calls to the audio service end up as changes to a TestAudioNode or as lines of text in a list,
 * in call order. The sound's length sits in the definition and its position in the node, and the
 * service joins the two when asked for the play state. Nothing advances by itself: positions move
 * only when a test writes them. Recorded node pointers hold no reference, so the test must keep
 * those nodes alive.
 */
#pragma once
// Stand-ins of what the timeline event kinds reach in later folders: a recording
// audio service, an audio node and definition found by class name, an actor
// ("OvSgActorNode") that records its calls, an adventure game with an episode,
// a debug-text sink and a primitive batcher that record what they are given.
#include <map>
#include <string>
#include <vector>

#include "core/OvAttribute.h"
#include "core/OvDefNode.h"
#include "core/OvSgTransformNode.h"
#include "core/OvVector3.h"
#include "logic/OvTimelineServices.h"
#include "render/OvPrimBatcher.h"
#include "runtime/OvClockManagerBase.h"
#include "script/OvScriptGameServices.h"

class TestAudioDefinition : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(TestAudioDefinition)
public:
    // Counts deaths over the whole process, so a test compares two readings to find definitions
    // that were never released.
    ~TestAudioDefinition() override { ++s_iDestroyed; }
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
    static inline int s_iDestroyed = 0;
    float m_fDuration = 0.0f;
    bool m_bLooped = false;
};

// A sound instance whose state is plain data: the fake service and Trigger write it, and the tests
// set or read it.
class TestAudioNode : public OvSgTransformNode
{
    OV_DECLARE_NODE_CLASS(TestAudioNode)
public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
    int Trigger(OvMessage* pMessage) override
    {
        ++m_iTriggers;
        return 1;
    }
    int m_iTriggers = 0;
    // False makes GetPlayState fail, as for a sound with nothing playing behind it.
    bool m_bHandle = true;
    uint32_t m_uiPosition = 0;
    // With a size of 1000, positions are thousandths of the length: 250 in a 10 s sound is 2.5 s.
    uint32_t m_uiSize = 1000;
    bool m_bPaused = false;
    uint32_t m_uiAutoResume = 1;
    // Starts below the range the envelope gives, so a volume that was never set stands out.
    float m_fVolumeMul = -1.0f;
    int m_iStops = 0;
};

// Play and queue hand out the prepared m_pInstance instead of creating a sound, so a test must set
// it first or the event receives null.
class FakeTimelineAudio : public OvTimelineAudio
{
public:
    bool GetPlayState(OvNodeBase* pSound, uint32_t& ruiPosition, uint32_t& ruiSize, float& rfDuration) override
    {
        auto* pNode = dynamic_cast<TestAudioNode*>(pSound);
        auto* pDef = pNode ? dynamic_cast<TestAudioDefinition*>(pNode->GetDefinition()) : nullptr;
        // The outputs are left untouched on failure, so a caller may use them only after a true
        // result.
        if (!pNode || !pNode->m_bHandle || !pDef)
            return false;
        ruiPosition = pNode->m_uiPosition;
        ruiSize = pNode->m_uiSize;
        rfDuration = pDef->m_fDuration;
        return true;
    }
    void Pause(OvNodeBase* pSound) override { Node(pSound)->m_bPaused = true; }
    void Resume(OvNodeBase* pSound) override { Node(pSound)->m_bPaused = false; }
    void Stop(OvNodeBase* pSound) override { ++Node(pSound)->m_iStops; }
    void SetAutoResume(OvNodeBase* pSound, uint32_t uiOn) override { Node(pSound)->m_uiAutoResume = uiOn; }
    void SetVolumeMul(OvNodeBase* pSound, float fMul) override { Node(pSound)->m_fVolumeMul = fMul; }
    OvSgNode* PlayAudioNode(OvNodeBase* pDefinition, const OvVector3& position) override
    {
        m_Calls.push_back("play");
        return m_pInstance;
    }
    OvSgNode* QueueAudioNode(OvNodeBase* pDefinition, const OvVector3& position, uint32_t uiQueue,
                             uint32_t uiBehaviour, float fFadeIn, float fFadeOut, float fPlayTime) override
    {
        // to_string writes floats with six decimals, which is why the expected texts read like
        // 0.250000.
        m_Calls.push_back("queue " + std::to_string(uiQueue) + " " + std::to_string(uiBehaviour) + " " +
                          std::to_string(fFadeIn) + " " + std::to_string(fFadeOut) + " " + std::to_string(fPlayTime));
        return m_pInstance;
    }
    OvNodeBase* CreateAudioDefinition() override
    {
        auto* pDef = new TestAudioDefinition;
        // The caller receives one reference and has to release it; the dialogue test checks this
        // by comparing created and destroyed counts.
        pDef->AddRef();
        // The increment numbers the names from AudioDef0 and at the same time counts the
        // definitions made.
        pDef->SetName(("AudioDef" + std::to_string(m_iCreated++)).c_str());
        return pDef;
    }
    void LoadFile(OvNodeBase* pDefinition, const char* pcFileName) override
    {
        m_Loaded.push_back(pcFileName);
        auto it = m_Lengths.find(pcFileName);
        // A file that is not in m_Lengths gets length 0, which stands for one that could not be
        // loaded.
        static_cast<TestAudioDefinition*>(pDefinition)->m_fDuration = it == m_Lengths.end() ? 0.0f : it->second;
    }
    float GetDuration(OvNodeBase* pDefinition) override
    {
        // Null or a node of another class gives length 0 here, and not looped below, instead of a
        // failure.
        auto* pDef = dynamic_cast<TestAudioDefinition*>(pDefinition);
        return pDef ? pDef->m_fDuration : 0.0f;
    }
    bool IsLooped(OvNodeBase* pDefinition) override
    {
        auto* pDef = dynamic_cast<TestAudioDefinition*>(pDefinition);
        return pDef && pDef->m_bLooped;
    }
    // The cast is unchecked, so Pause, Resume, Stop and the setters must be given a TestAudioNode
    // and not null.
    static TestAudioNode* Node(OvNodeBase* pNode) { return static_cast<TestAudioNode*>(pNode); }

    TestAudioNode* m_pInstance = nullptr;   // what play and queue answer
    std::vector<std::string> m_Calls;
    std::vector<std::string> m_Loaded;
    std::map<std::string, float> m_Lengths;  // files that load, by name
    int m_iCreated = 0;
};

// Both a scene node, so it can be linked to an event, and an actor that receives the calls. These
// go into one list, so their order can be checked too.
class TestActorNode : public OvSgTransformNode, public OvTimelineActor
{
    OV_DECLARE_NODE_CLASS(TestActorNode)
public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
    void Say(const char* pcText, float fDisplayTime, float fLeadIn, float fLeadOut) override
    {
        m_Calls.push_back(std::string("say ") + pcText + " " + std::to_string(fDisplayTime) + " " +
                          std::to_string(fLeadIn) + " " + std::to_string(fLeadOut));
    }
    // The target must not be null and needs a name, since its name is what gets recorded; Teleport
    // does accept null.
    void SetTarget(OvNodeBase* pTarget) override { m_Calls.push_back(std::string("target ") + pTarget->GetName()); }
    void SetMoveTime(float fSeconds) override { m_Calls.push_back("time " + std::to_string(fSeconds)); }
    void SetBehaviour(const char* pcName) override { m_Calls.push_back(std::string("behaviour ") + pcName); }
    void Teleport(OvSgTransformNode* pPlace) override
    {
        m_Calls.push_back(std::string("teleport ") + (pPlace ? pPlace->GetName() : "null"));
    }
    std::vector<std::string> m_Calls;
};

// Only the episode can be varied; the other answers are fixed and the commands do nothing.
class FakeAdventureGame : public OvScriptAdventureGame
{
public:
    int32_t GetCutSceneFlag() const override { return 0; }
    void SetCutSceneFlag(int32_t bOn) override {}
    OvSgNode* GetFirstInstance() const override { return nullptr; }
    int32_t GetEpisode() const override { return m_iEpisode; }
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
    // The starting value of -1 counts as no episode: the dialogue test expects the Prototype
    // folder for it.
    int32_t m_iEpisode = -1;
};

// Keeps every text but only the latest colour and position.
class RecordingTextSink : public OvDebugTextSink
{
public:
    float DrawDebugText(uint32_t uiColour, const float afPosition[4], int32_t iBackground, const char* pcText,
                        int32_t iMaxChars) override
    {
        m_uiColour = uiColour;
        m_fX = afPosition[0];
        m_fY = afPosition[1];
        // Stored as a string of its own, so the caller's buffer may be reused after the call.
        m_Texts.push_back(pcText);
        return 0.0f;
    }
    uint32_t m_uiColour = 0;
    float m_fX = 0.0f;
    float m_fY = 0.0f;
    std::vector<std::string> m_Texts;
};

class RecordingQuadBatcher : public OvPrimBatcher
{
public:
    void DrawScreenQuad(const OvRGBA& colour, OvNodeBase* pMaterial, uint32_t uiQueue) override
    {
        // The colour is copied at the moment of the call, so later changes to the event do not
        // alter a recorded quad.
        m_Quads.push_back({colour, pMaterial, uiQueue});
    }
    struct Quad
    {
        OvRGBA colour;
        OvNodeBase* pMaterial;
        uint32_t uiQueue;
    };
    std::vector<Quad> m_Quads;
};
