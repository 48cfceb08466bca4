/*
 * Gives script tests a game to talk to: commands sent to the manager and the other systems become
 * text lines in one shared log, while the camera keeps what it is told in its fields. Queries are
 * not logged and answer from members a test can fill or from the definition node passed in.
 * GlbInstallGameFakes points the script services at these objects and has to run before a script
 * reaches them; GlbRemoveGameFakes empties the service table again. The node classes register
 * under the engine's class names, with factories that create the types defined for the tests.
 */
#include "OvScriptGameFakes.h"

#include <cstdio>

#include "core/OV_RTTI.h"
#include "script/OvSgLuaScriptNode.h"

// The manager and the other systems append to the same list, so the order of calls across both can
// be checked. Nothing here clears it, so lines add up until a test does.
std::vector<std::string> g_GameLog;
// The node descriptions below take the address of this pointer, not its value, so they can be
// built while it is still null and see the manager once it is installed.
OvNodeBase* GlbFakeGameManager::s_pSlot = nullptr;

OV_RTTI GlbActorNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgActorNode", &OvSgTransformNode::s_Rtti, OvMakeClassId("OgAC"),
                             0, 240, &GlbFakeGameManager::s_pSlot, &OvNewObject<GlbActorNode>);
OV_RTTI GlbEntityNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgEntityNode", &OvSgTransformNode::s_Rtti, OvMakeClassId("OgEN"),
                              0, 240, &GlbFakeGameManager::s_pSlot, &OvNewObject<GlbEntityNode>);
// The parent is the plain scene node, not the transform node as for the actor and the entity, so a
// cast to a transform must fail for it.
OV_RTTI GlbPropNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgPropNode", &OvSgNode::s_Rtti, OvMakeClassId("OgPR"), 0, 240,
                            &GlbFakeGameManager::s_pSlot, &OvNewObject<GlbPropNode>);
// A definition node, not part of the scene node family; it passes no manager slot.
OV_RTTI GlbAudioDefNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefAudioNode", &OvDefNode::s_Rtti, OvMakeClassId("OgAU"), 0,
                                240, nullptr, &OvNewObject<GlbAudioDefNode>);

// Builds the one format of the log: GlbCall("Fade", "1") gives "Fade(1)".
std::string GlbCall(const char* pcName, const std::string& args)
{
    return std::string(pcName) + "(" + args + ")";
}

// %g keeps six significant digits and drops trailing zeros, so 2.0 logs as "2" and a float 0.1 as
// "0.1" despite its widening to double.
std::string GlbNum(double d)
{
    char ac[64];
    std::snprintf(ac, sizeof(ac), "%g", d);
    return ac;
}

// A null node gets a readable name, so a call made with no node can still be logged and compared.
std::string GlbNodeName(const OvNodeBase* pNode)
{
    return pNode ? pNode->GetNameOrDefault() : "null";
}

// --- Camera --------------------------------------------------------------------------------

void GlbFakeCamera::SetPOILookAtNode(OvSgTransformNode* pNode)
{
    m_LookAtNode.Set(pNode);
}

void GlbFakeCamera::SetPOIPositionNode(OvSgTransformNode* pNode)
{
    m_PositionNode.Set(pNode);
}

// The order matters to other code: index 1 is the hold time, the one FreeActorCamera sets to zero.
void GlbFakeCamera::SetPOITimes(float fBlendIn, float fHold, float fBlendOut)
{
    m_afTimes[0] = fBlendIn;
    m_afTimes[1] = fHold;
    m_afTimes[2] = fBlendOut;
}

void GlbFakeCamera::SetPOIShot(float fTimer, int32_t iPhase)
{
    m_fTimer = fTimer;
    m_iPhase = iPhase;
}

// Ends the shot only: the timer, the stored points, the motion mark and the flags stay as they
// are. Reset clears those as well.
void GlbFakeCamera::EndShot()
{
    m_iPhase = 0;
    SetPOITimes(0.0f, 0.0f, 0.0f);
    m_LookAtNode.Clear();
    m_PositionNode.Clear();
}

void GlbFakeCamera::Reset()
{
    EndShot();
    m_LookAt = OvVector3();
    m_Position = OvVector3();
    // Reset leaves the timer at -1, not 0, so a test can tell an untouched timer from one set to
    // zero.
    m_fTimer = -1.0f;
    m_bMotionZeroed = false;
    m_uiFlags = 0;
}

// --- Adventure-game manager --------------------------------------------------------------

void GlbFakeGameManager::ShowTitleText(int32_t bWriterLine)
{
    g_GameLog.push_back(GlbCall("ShowTitleText", std::to_string(bWriterLine)));
}

void GlbFakeGameManager::ResetPlayerCamera(int32_t iMode)
{
    g_GameLog.push_back(GlbCall("ResetPlayerCamera", std::to_string(iMode)));
}

void GlbFakeGameManager::FreeActorCamera()
{
    // Logged before the camera check, so the call shows up even when there is no camera.
    g_GameLog.push_back(GlbCall("FreeActorCamera"));
    if (!m_bHasCamera)
        return;
    // Only the hold time is cleared and both nodes let go. The blend times and the phase keep
    // their values, unlike in EndShot.
    m_Camera.m_afTimes[1] = 0.0f;
    m_Camera.m_LookAtNode.Clear();
    m_Camera.m_PositionNode.Clear();
}

// --- Other systems ---------------------------------------------------------------------------

void GlbFakeGameSystems::SetSayCallback(OvSgLuaScriptNode* pScript, const char* pcFunction)
{
    // The callback is recorded, not kept or called. The function name is appended to a string, so
    // it must not be null.
    g_GameLog.push_back(GlbCall("SetSayCallback", GlbNodeName(pScript) + ", " + pcFunction));
}

void GlbFakeGameSystems::SetSubtitlesPosition(float fA, float fB)
{
    g_GameLog.push_back(GlbCall("SetSubtitlesPosition", GlbNum(fA) + ", " + GlbNum(fB)));
}

void GlbFakeGameSystems::AddGlobalObjective(const OvString& name)
{
    g_GameLog.push_back(GlbCall("AddGlobalObjective", name.GetCString()));
}

void GlbFakeGameSystems::SetGlobalObjectiveState(const OvString& name, int32_t iState)
{
    g_GameLog.push_back(GlbCall("SetGlobalObjectiveState", std::string(name.GetCString()) + ", " +
                                                               std::to_string(iState)));
}

void GlbFakeGameSystems::SetUseGlobalObjectives(int32_t bOn)
{
    g_GameLog.push_back(GlbCall("SetUseGlobalObjectives", std::to_string(bOn)));
}

OvString GlbFakeGameSystems::QueryObjective(uint32_t uiIndex)
{
    // An index past the end gives an empty string: with two objectives, 0 and 1 answer their names
    // and 2 answers "".
    return OvString(uiIndex < m_Objectives.size() ? m_Objectives[uiIndex].c_str() : "");
}

void GlbFakeGameSystems::SetLetterBox(uint32_t uiValue)
{
    g_GameLog.push_back(GlbCall("SetLetterBox", std::to_string(uiValue)));
}

void GlbFakeGameSystems::CutLetterBox(int32_t bOn)
{
    g_GameLog.push_back(GlbCall("CutLetterBox", std::to_string(bOn)));
}

void GlbFakeGameSystems::Fade(int32_t bOut)
{
    g_GameLog.push_back(GlbCall("Fade", std::to_string(bOut)));
}

void GlbFakeGameSystems::CutFade(int32_t bOn)
{
    g_GameLog.push_back(GlbCall("CutFade", std::to_string(bOn)));
}

int32_t GlbFakeGameSystems::QueueAudioNode(OvNodeBase* pDefinition, const OvVector3& position, int32_t iQueue,
                                           int32_t iMode, float fFadeIn, float fFadeOut, float fVolume)
{
    // The position is written with spaces inside its brackets, as in "(1 2.5 0)", so the commas
    // separate arguments only.
    g_GameLog.push_back(GlbCall("QueueAudioNode", GlbNodeName(pDefinition) + ", (" + GlbNum(position.x) + " " +
                                                      GlbNum(position.y) + " " + GlbNum(position.z) + "), " +
                                                      std::to_string(iQueue) + ", " + std::to_string(iMode) + ", " +
                                                      GlbNum(fFadeIn) + ", " + GlbNum(fFadeOut) + ", " +
                                                      GlbNum(fVolume)));
    // The answer is the same for every call, whatever was queued, so a test can expect this value
    // in the script.
    return 7;
}

void GlbFakeGameSystems::FadeOutQueue(int32_t iQueue, int32_t iFlag, float fSeconds)
{
    g_GameLog.push_back(GlbCall("FadeOutQueue", std::to_string(iQueue) + ", " + std::to_string(iFlag) + ", " +
                                                    GlbNum(fSeconds)));
}

uint32_t GlbFakeGameSystems::GetAudioFlags(OvNodeBase* pDefinition)
{
    // The cast gives null for a null pointer and for a node of another class alike, and both then
    // answer 0.
    auto* pAudio = dynamic_cast<GlbAudioDefNode*>(pDefinition);
    return pAudio ? pAudio->m_uiFlags : 0;
}

float GlbFakeGameSystems::GetAudioDuration(OvNodeBase* pDefinition)
{
    auto* pAudio = dynamic_cast<GlbAudioDefNode*>(pDefinition);
    return pAudio ? pAudio->m_fDuration : 0.0f;
}

void GlbInstallGameFakes(GlbFakeGameManager* pManager, GlbFakeGameSystems* pSystems)
{
    OvScriptGameServices& services = OvGetScriptGameServices();
    // Starting from a fresh table drops whatever an earlier test installed, including services not
    // assigned below.
    services = OvScriptGameServices();
    services.m_pAdventureGame = pManager;
    // One object plays all the remaining roles. The table only borrows both pointers, so the
    // objects must outlive their use by scripts.
    services.m_pNarrative = pSystems;
    services.m_pObjectives = pSystems;
    services.m_pOverlay = pSystems;
    services.m_pInteractables = pSystems;
    services.m_pAudio = pSystems;
    services.m_pTriggerVolumes = pSystems;
    // The node classes reach the manager through this slot, so it must name the same object as the
    // service table.
    GlbFakeGameManager::s_pSlot = pManager;
}

void GlbRemoveGameFakes()
{
    OvGetScriptGameServices() = OvScriptGameServices();
}
