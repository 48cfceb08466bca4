#pragma once
// Recording fakes of the game systems the global script functions reach
// through OvScriptGameServices, and test node classes under the class names
// those functions test for ("OvSgActorNode", "OvSgEntityNode", "OvSgPropNode",
// "OvDefAudioNode").
//
// Every fake writes one line per call into the shared log (g_GameLog), so a test
// sees the calls of all systems in their order. The adventure-game manager fake
// is a real manager named "OvAdventureGameManager" whose instance list holds the
// actors and props a test makes; the actor and prop classes name it as their
// manager (through GlbFakeGameManager::s_pSlot) so their last release unlinks
// them. The camera fake keeps its followed nodes in counted slots.
//
// Ownership: the fakes are fixture members; GlbInstallGameFakes puts them in the
// registry and GlbRemoveGameFakes empties it. Thread: the test's thread.
// Errors: none.
#include <string>
#include <vector>

#include "core/OvDefNode.h"
#include "core/OvManagerBase.h"
#include "core/OvSgTransformNode.h"
#include "core/OvVector3.h"
#include "script/OvScriptGameServices.h"

extern std::vector<std::string> g_GameLog;

// Formats a call for the log ("Name(1, 2.5, text)").
std::string GlbCall(const char* pcName, const std::string& args = "");
std::string GlbNum(double d);
std::string GlbNodeName(const OvNodeBase* pNode);

class GlbActorNode : public OvSgTransformNode, public OvScriptActorOps
{
    OV_DECLARE_NODE_CLASS(GlbActorNode)

public:
    void BeginCutScene() override { g_GameLog.push_back(GlbCall("BeginCutScene", GlbNodeName(this))); }
    void EndCutScene() override { g_GameLog.push_back(GlbCall("EndCutScene", GlbNodeName(this))); }
    void ClearCallback() override { g_GameLog.push_back(GlbCall("ClearCallback", GlbNodeName(this))); }
    bool GetTargetInteractType(uint32_t* puiType) override
    {
        *puiType = m_uiTargetType;
        return m_bHasTarget;
    }
    bool m_bHasTarget = false;
    uint32_t m_uiTargetType = 0;
};

class GlbEntityNode : public OvSgTransformNode
{
    OV_DECLARE_NODE_CLASS(GlbEntityNode)
};

class GlbPropNode : public OvSgNode, public OvScriptPropCallbackOps
{
    OV_DECLARE_NODE_CLASS(GlbPropNode)

public:
    void ClearCallbacks() override
    {
        g_GameLog.push_back(GlbCall("ClearCallbacks", GlbNodeName(this)));
        m_Callback.Clear();
    }
    OvScriptNodeRef m_Callback;
};

class GlbAudioDefNode : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(GlbAudioDefNode)

public:
    uint32_t m_uiFlags = 0;
    float m_fDuration = 1.0f;
};

class GlbFakeCamera : public OvScriptFollowCamera
{
public:
    void SetPOILookAtNode(OvSgTransformNode* pNode) override;
    void SetPOIPositionNode(OvSgTransformNode* pNode) override;
    void SetPOILookAt(const OvVector3& point) override { m_LookAt = point; }
    void SetPOIPosition(const OvVector3& point) override { m_Position = point; }
    void SetPOITimes(float fBlendIn, float fHold, float fBlendOut) override;
    void SetPOIShot(float fTimer, int32_t iPhase) override;
    void ZeroPOIMotion() override { m_bMotionZeroed = true; }
    uint32_t GetCameraFlags() const override { return m_uiFlags; }
    void SetCameraFlags(uint32_t uiFlags) override { m_uiFlags = uiFlags; }
    // The end of a shot: phase, times and both nodes cleared.
    void EndShot();
    // Back to the state of a new camera.
    void Reset();

    OvScriptNodeRef m_LookAtNode;
    OvScriptNodeRef m_PositionNode;
    OvVector3 m_LookAt;
    OvVector3 m_Position;
    float m_afTimes[3] = {};
    float m_fTimer = -1.0f;
    int32_t m_iPhase = 0;
    bool m_bMotionZeroed = false;
    uint32_t m_uiFlags = 0;
};

class GlbFakeGameManager : public OvManagerBase, public OvScriptAdventureGame
{
public:
    // The manager slot of the test actor and prop classes.
    static OvNodeBase* s_pSlot;

    int32_t GetCutSceneFlag() const override { return m_bCutScene; }
    void SetCutSceneFlag(int32_t bOn) override { m_bCutScene = bOn; }
    OvSgNode* GetFirstInstance() const override { return GetFirstSgNode(); }
    int32_t GetEpisode() const override { return m_iEpisode; }
    int32_t GetAct() const override { return m_iAct; }
    OvSgNode* GetPlayerActor() const override { return m_pPlayer; }
    void RequestEndAct() override { g_GameLog.push_back(GlbCall("RequestEndAct")); }
    void WriteSaveGame() override { g_GameLog.push_back(GlbCall("WriteSaveGame")); }
    void ShowTitleText(int32_t bWriterLine) override;
    void ShowEndCredits() override { g_GameLog.push_back(GlbCall("ShowEndCredits")); }
    void HideEndCredits() override { g_GameLog.push_back(GlbCall("HideEndCredits")); }
    void ResetPlayerCamera(int32_t iMode) override;
    void LockActorCamera() override { g_GameLog.push_back(GlbCall("LockActorCamera")); }
    // As the game: the shot's hold ends and the followed nodes are let go.
    void FreeActorCamera() override;
    OvScriptFollowCamera* GetFollowCamera() override { return m_bHasCamera ? &m_Camera : nullptr; }

    int32_t m_bCutScene = 0;
    int32_t m_iEpisode = 2;
    int32_t m_iAct = 3;
    OvSgNode* m_pPlayer = nullptr;   // no reference: the fixture holds the node
    bool m_bHasCamera = true;
    GlbFakeCamera m_Camera;
};

// The narrative, objectives, overlay, interactables, audio and trigger-volume managers.
class GlbFakeGameSystems : public OvScriptNarrative,
                           public OvScriptObjectives,
                           public OvScriptOverlay,
                           public OvScriptInteractables,
                           public OvScriptAudio,
                           public OvScriptTriggerVolumes
{
public:
    void FinishAllLines() override { g_GameLog.push_back(GlbCall("FinishAllLines")); }
    void SayPrep() override { g_GameLog.push_back(GlbCall("SayPrep")); }
    void SetSayCallback(OvSgLuaScriptNode* pScript, const char* pcFunction) override;
    void SetSubtitlesPosition(float fA, float fB) override;

    void AddGlobalObjective(const OvString& name) override;
    void SetGlobalObjectiveState(const OvString& name, int32_t iState) override;
    void SetUseGlobalObjectives(int32_t bOn) override;
    int32_t GetNumberOfQueryableObjectives() override { return int32_t(m_Objectives.size()); }
    OvString QueryObjective(uint32_t uiIndex) override;

    void SetLetterBox(uint32_t uiValue) override;
    void CutLetterBox(int32_t bOn) override;
    void Fade(int32_t bOut) override;
    void CutFade(int32_t bOn) override;

    void Start2dMode() override { g_GameLog.push_back(GlbCall("Start2dMode")); }
    void Stop2dMode() override { g_GameLog.push_back(GlbCall("Stop2dMode")); }
    void StartHighlight() override { g_GameLog.push_back(GlbCall("StartHighlight")); }
    void StopHighlight() override { g_GameLog.push_back(GlbCall("StopHighlight")); }

    int32_t QueueAudioNode(OvNodeBase* pDefinition, const OvVector3& position, int32_t iQueue, int32_t iMode,
                           float fFadeIn, float fFadeOut, float fVolume) override;
    void FadeOutQueue(int32_t iQueue, int32_t iFlag, float fSeconds) override;
    uint32_t GetAudioFlags(OvNodeBase* pDefinition) override;
    float GetAudioDuration(OvNodeBase* pDefinition) override;

    OvSgNode* GetTriggerNode() override { return m_pTriggerNode; }

    std::vector<std::string> m_Objectives;
    OvSgNode* m_pTriggerNode = nullptr;   // no reference
};

// Puts the fakes in the registry (either may be null to leave its slots empty)
// and makes pManager the manager of the test node classes.
void GlbInstallGameFakes(GlbFakeGameManager* pManager, GlbFakeGameSystems* pSystems);
void GlbRemoveGameFakes();
