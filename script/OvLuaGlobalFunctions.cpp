/*
 * Gives scripts their global functions, for finding nodes, waiting, speech, cut scenes, fades,
 * camera shots, music and objectives. RegisterGlobalFunctions puts plain C++ functions into the
 * globals table, and their parameter and result types tell the wrapper what to convert. Functions
 * that need a game service fetch it through Services() and do nothing, or return a neutral value,
 * when it is absent. The state kept here is the say-async flag; the cut-scene flag belongs to the
 * adventure-game service and is switched by LuaEnterCutSceneMode and LuaLeaveCutSceneMode. Wait
 * and WaitFrame yield the calling coroutine and are entered again when it resumes.
 */
#include "script/OvLuaGlobalFunctions.h"

#include <cmath>
#include <cstring>
#include <iterator>

#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"
#include "core/OvCString.h"
#include "core/OvDefNode.h"
#include "core/OvManagerBase.h"
#include "core/OvMatrix44.h"
#include "core/OvRandom.h"
#include "core/OvSgNode.h"
#include "core/OvSgTransformNode.h"
#include "core/OvVector3.h"
#include "runtime/OvGameNeighbours.h"
#include "script/LuaBoundObject.h"
#include "script/OvLuaBindingRegistrar.h"
#include "script/OvLuaScriptManager.h"
#include "script/OvLuaVector.h"
#include "script/OvLuaWrapper.h"
#include "script/OvScriptGameServices.h"
#include "script/OvSgLuaScriptNode.h"
#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"

// A node argument whose class lives in a higher folder: accepted when the
// node's class, or one of its parents, has the given name.
template <const char* pcClassName>
struct OvLuaNamedClassNode
{
    // Null until Arg::Get fills it from the script argument.
    OvNodeBase* m_pNode = nullptr;
};

namespace OvLuaDetail
{
// Teaches the wrapper this argument type. The class name is a template argument, so it must be a
// named array with static storage, not a string literal.
template <const char* pcClassName>
struct Arg<OvLuaNamedClassNode<pcClassName>>
{
    using Stored = OvLuaNamedClassNode<pcClassName>;
    static void Check(lua_State* L, int i, int k)
    {
        OvNodeBase* pNode = nullptr;
        // The class test runs after the lookup has succeeded, because it dereferences the node.
        // The error text names the general "Orvane object" class, not the class that was wanted.
        if (!LuaGetBoundNode(L, i, &pNode) || !OV_RTTI::IsKindOfByName(pNode->GetClassRtti(), pcClassName))
            OvLuaRaiseNotA(L, k, g_OrvaneObjectBindingClass.m_pcName, "");
    }
    // Repeats the lookup without testing its result, so it relies on Check having accepted the
    // same stack slot.
    static Stored Get(lua_State* L, int i)
    {
        Stored node;
        LuaGetBoundNode(L, i, &node.m_pNode);
        return node;
    }
};
}  // namespace OvLuaDetail

namespace
{
// Holds 0 or 1. SayPrep sets it from its second argument; code outside reaches it through
// LuaGetSayAsyncFlag and LuaSetSayAsyncFlag.
int32_t g_bSayAsync = 0;

// Asked for anew on each use, and its pointers are tested by the callers, since a service may be
// absent.
OvScriptGameServices& Services()
{
    return OvGetScriptGameServices();
}

void PrintMessage(const char* pcFormat, const char* pcText)
{
    // Without a script manager the message is dropped. The format must take exactly one string.
    if (OvLuaScriptManager* pManager = OvLuaScriptManager::Get())
        pManager->PrintMessage(pcFormat, pcText);
}

// The manager whose name equals the text, exactly or ignoring case.
OvManagerBase* FindManager(const char* pcName, bool bIgnoreCase)
{
    OvApplicationInterface* pApp = OvGetApplication();
    if (!pApp || !pcName)
        return nullptr;
    for (OvManagerBase* pManager = pApp->GetFirstManager(); pManager; pManager = pManager->m_pNextManager)
    {
        const char* pcOwn = pManager->GetNameOrDefault();
        if (bIgnoreCase ? StringCompareNoCase(pcOwn, pcName) == 0 : std::strcmp(pcOwn, pcName) == 0)
            return pManager;
    }
    return nullptr;
}

// Accepts null and answers false, which lets GetActor pass a missing parent straight in.
bool IsKindOfName(const OvNodeBase* pNode, const char* pcClassName)
{
    return pNode && OV_RTTI::IsKindOfByName(pNode->GetClassRtti(), pcClassName);
}

// The application's searches, manager by manager over the manager list; each
// answer carries a reference for the caller.
template <class Search>
OvNodeBase* SearchManagers(Search search)
{
    OvApplicationInterface* pApp = OvGetApplication();
    if (!pApp)
        return nullptr;
    for (OvManagerBase* pManager = pApp->GetFirstManager(); pManager; pManager = pManager->m_pNextManager)
    {
        // The first manager with a match ends the search, so the order of the manager list decides
        // between nodes of the same name.
        if (OvNodeBase* pFound = search(pManager))
            return pFound;
    }
    return nullptr;
}

OvScriptFollowCamera* FollowCamera()
{
    OvScriptAdventureGame* pGame = Services().m_pAdventureGame;
    return pGame ? pGame->GetFollowCamera() : nullptr;
}

// Calls the function on the actors of an instance chain. The class is tested by name because it
// lives in a higher folder, and the cast then reaches the operations interface; nodes that fail
// either test are skipped. The next pointer is read after the call returns, so the call must not
// unlink or free the node.
template <class Call>
void ForEachActor(OvSgNode* pFirst, Call call)
{
    for (OvSgNode* pNode = pFirst; pNode; pNode = pNode->m_pNextInstance)
    {
        if (!IsKindOfName(pNode, OV_ACTOR_NODE_CLASS))
            continue;
        if (auto* pActor = dynamic_cast<OvScriptActorOps*>(pNode))
            call(pActor);
    }
}

// --- Finding nodes and managers ------------------------------------------------------

OvManagerBase* FindManagerByName(const char* pcName)
{
    // Ignores case, unlike the lookups of the adventure-game manager in GetActor and
    // ClearCallbacks. A miss returns null without a message.
    return FindManager(pcName, true);
}

OvLuaCountedRef<OvNodeBase> FindNodeByName(const char* pcName)
{
    OvApplicationInterface* pApp = OvGetApplication();
    OvNodeBase* pFound = pApp ? pApp->FindNodeByName(pcName) : nullptr;
    // A miss prints a message and raises no script error, so the script goes on with an empty
    // result. The other FindNode functions do the same; GetActor raises an error instead.
    if (!pFound)
        PrintMessage("FindNodeByName error: unable to find - %s\n", pcName);
    return {pFound};
}

OvLuaCountedRef<OvNodeBase> FindNodeByShortName(const char* pcName)
{
    OvNodeBase* pFound = SearchManagers([pcName](OvManagerBase* pManager) -> OvNodeBase* {
        // Within one manager a definition beats a scene node, but a scene node of an earlier
        // manager still beats a definition of a later one.
        if (OvNodeBase* pDef = pManager->FindDefNodeByShortName(pcName))
            return pDef;
        return pManager->FindSgNodeByShortName(pcName);
    });
    if (!pFound)
        PrintMessage("FindNodeByShortName error: unable to find - %s\n", pcName);
    return {pFound};
}

OvLuaCountedRef<OvNodeBase> FindNodeByPartialName(const char* pcName)
{
    OvNodeBase* pFound = SearchManagers([pcName](OvManagerBase* pManager) -> OvNodeBase* {
        // Same precedence as in FindNodeByShortName: definitions first, then scene nodes, manager
        // by manager.
        if (OvNodeBase* pDef = pManager->FindDefNodeByPartialName(pcName, 0))
            return pDef;
        return pManager->FindSgNodeByPartialName(pcName, 0);
    });
    if (!pFound)
        PrintMessage("FindNodeByPartialName error: unable to find - %s\n", pcName);
    return {pFound};
}

OvLuaCountedRef<OvNodeBase> FindNodeByTag(const char* pcTag)
{
    OvNodeBase* pFound = SearchManagers([pcTag](OvManagerBase* pManager) -> OvNodeBase* {
        for (OvDefNode* pDef = pManager->m_pDefNodes; pDef; pDef = pDef->m_pNextDef)
        {
            if (StringCompareNoCase(pDef->GetTagOrDefault(), pcTag) == 0)
            {
                // This search walks the node lists itself, so it must add the reference that
                // SearchManagers promises its caller.
                pDef->AddRef();
                return pDef;
            }
        }
        for (OvSgNode* pNode = pManager->m_pSgNodes; pNode; pNode = pNode->m_pNextInstance)
        {
            if (StringCompareNoCase(pNode->GetTagOrDefault(), pcTag) == 0)
            {
                // Taken for the same reason as for a definition above.
                pNode->AddRef();
                return pNode;
            }
        }
        return nullptr;
    });
    if (!pFound)
        PrintMessage("FindNodeByTag error: unable to find - %s\n", pcTag);
    return {pFound};
}

// Returns a plain pointer and takes no reference here, unlike the FindNode functions with their
// counted result.
OvSgNode* FindPlayer()
{
    OvScriptAdventureGame* pGame = Services().m_pAdventureGame;
    return pGame ? pGame->GetPlayerActor() : nullptr;
}

// An actor of the adventure-game manager whose tag, or whose parent entity's
// tag, is the name ignoring case; a script error when there is none. Nothing
// with a destructor lives here when the error unwinds.
OvSgNode* GetActor(lua_State* pState, const char* pcName)
{
    if (OvManagerBase* pManager = FindManager(OV_ADVENTURE_GAME_MANAGER_NAME, false))
    {
        for (OvSgNode* pNode = pManager->GetFirstSgNode(); pNode; pNode = pNode->m_pNextInstance)
        {
            if (!IsKindOfName(pNode, OV_ACTOR_NODE_CLASS))
                continue;
            // An actor's own tag is tried before its parent entity's. The first actor in the list
            // to match either way wins, so an early actor matched through its parent beats a later
            // one whose own tag fits.
            if (StringCompareNoCase(pNode->GetTagOrDefault(), pcName) == 0)
                return pNode;
            OvSgNode* pParent = pNode->GetParent();
            if (IsKindOfName(pParent, OV_ENTITY_NODE_CLASS) &&
                StringCompareNoCase(pParent->GetTagOrDefault(), pcName) == 0)
                return pNode;
        }
    }
    // luaL_error does not return; the line after it just gives the function a result on paper.
    luaL_error(pState, "actor \"%s\" not found.", pcName);
    return nullptr;
}

OvSgNode* GetTriggerNode()
{
    OvScriptTriggerVolumes* pTriggers = Services().m_pTriggerVolumes;
    return pTriggers ? pTriggers->GetTriggerNode() : nullptr;
}

// --- Speech and subtitles ------------------------------------------------------------

void SayPrep(const char* pcMode, const char* pcFlag)
{
    // "skip" finishes the lines being spoken and "stick" prepares the narrative for the next one;
    // another mode does neither. Case is ignored.
    if (OvScriptNarrative* pNarrative = Services().m_pNarrative)
    {
        if (StringCompareNoCase(pcMode, "skip") == 0)
            pNarrative->FinishAllLines();
        else if (StringCompareNoCase(pcMode, "stick") == 0)
            pNarrative->SayPrep();
    }
    // Set on each call, even without a narrative service, so a flag text other than "async" clears
    // an earlier request. SayPrep("skip", "async") leaves 1, and a following SayPrep("stick",
    // "wait") leaves 0.
    g_bSayAsync = StringCompareNoCase(pcFlag, "async") == 0 ? 1 : 0;
}

void SetSayCallback(OvSgLuaScriptNode* pScript, const char* pcFunction)
{
    if (OvScriptNarrative* pNarrative = Services().m_pNarrative)
        pNarrative->SetSayCallback(pScript, pcFunction);
}

void SetSubtitlesPosition(float fA, float fB)
{
    if (OvScriptNarrative* pNarrative = Services().m_pNarrative)
        pNarrative->SetSubtitlesPosition(fA, fB);
}

// --- Save games, objectives and acts ----------------------------------------------------

bool IsLoadingSavedGame()
{
    OvLuaScriptManager* pManager = OvLuaScriptManager::Get();
    // True while a restore is running and also while a save document still waits to be applied, so
    // a script sees the load before it has begun.
    return pManager && (pManager->IsRestoring() || pManager->HasPendingSaveDocument());
}

void SaveCheckpoint()
{
    if (OvScriptAdventureGame* pGame = Services().m_pAdventureGame)
        pGame->WriteSaveGame();
}

void AddGlobalObjective(const OvString& name)
{
    if (OvScriptObjectives* pObjectives = Services().m_pObjectives)
        pObjectives->AddGlobalObjective(name);
}

void SetGlobalObjectiveState(const OvString& name, int32_t iState)
{
    if (OvScriptObjectives* pObjectives = Services().m_pObjectives)
        pObjectives->SetGlobalObjectiveState(name, iState);
}

void UseGlobalObjectives(bool bOn)
{
    if (OvScriptObjectives* pObjectives = Services().m_pObjectives)
        pObjectives->SetUseGlobalObjectives(bOn ? 1 : 0);
}

// Answers 0 without the objectives service, so a script loop over the count does not run.
int32_t GetNumberOfQueryableObjectives()
{
    OvScriptObjectives* pObjectives = Services().m_pObjectives;
    return pObjectives ? pObjectives->GetNumberOfQueryableObjectives() : 0;
}

// The index is handed on without a range check here; the matching count comes from
// GetNumberOfQueryableObjectives.
OvString QueryObjective(uint32_t uiIndex)
{
    OvScriptObjectives* pObjectives = Services().m_pObjectives;
    return pObjectives ? pObjectives->QueryObjective(uiIndex) : OvString("");
}

void EndAct()
{
    if (OvScriptAdventureGame* pGame = Services().m_pAdventureGame)
        pGame->RequestEndAct();
}

// 0 stands for a missing game service here and in GetAct, so a script cannot tell that case from
// an episode or act numbered 0.
int32_t GetEpisode()
{
    OvScriptAdventureGame* pGame = Services().m_pAdventureGame;
    return pGame ? pGame->GetEpisode() : 0;
}

int32_t GetAct()
{
    OvScriptAdventureGame* pGame = Services().m_pAdventureGame;
    return pGame ? pGame->GetAct() : 0;
}

// --- Time, waiting and randomness -------------------------------------------------------

float GetTimeStep()
{
    // Without an application the step is 0, and a running Wait then makes no progress.
    OvApplicationInterface* pApp = OvGetApplication();
    return pApp ? pApp->GetFrameTime() : 0.0f;
}

// Continued on every resume until the summed frame deltas reach the time; the
// elapsed time waits on the stack above the argument between the calls.
void Wait(lua_State* pState, float fSeconds)
{
    double dElapsed = 0.0;
    // The first call skips this block and yields with 0 elapsed, so even Wait(0) lasts until the
    // next resume. With steps of 0.02, Wait(0.05) sees 0.02, 0.04 and 0.06 and returns on the
    // third resume.
    if (!lua_isfirstcall(pState))
    {
        dElapsed = lua_tonumber(pState, -1);
        // The old sum is removed before the new one is pushed, so the stack holds a single number
        // above the argument however many frames pass.
        lua_pop(pState, 1);
        dElapsed += double(GetTimeStep());
        if (dElapsed >= double(fSeconds))
            return;
    }
    lua_pushnumber(pState, dElapsed);
    lua_yield2(pState);
}

void WaitFrame(lua_State* pState)
{
    // The first entry yields; the entry after the resume falls through and returns, which makes
    // the wait one resume long.
    if (lua_isfirstcall(pState))
        lua_yield2(pState);
}

void Yield(lua_State* pState)
{
    lua_yield(pState, 0);
}

int32_t Random(int32_t iHigh)
{
    // The lower bound is fixed, so Random(6) asks for the range 1 to 6.
    return RandomIntRange(1, iHigh);
}

// Bound so that scripts which call it keep running; the text is discarded.
void DebugPrint(const char*) {}

void RunAsync(OvSgLuaScriptNode* pScript, const char* pcFunction)
{
    pScript->CallScriptFunction(pcFunction, 1);
}

// --- Overlay, cut-scene mode, titles -------------------------------------------------------

void SetLetterBox(uint32_t uiValue)
{
    if (OvScriptOverlay* pOverlay = Services().m_pOverlay)
        pOverlay->SetLetterBox(uiValue);
}

// Cut-scene mode is entered first and does not depend on the overlay, so actors are told even when
// no bars can be shown.
void ShowLetterBox()
{
    LuaEnterCutSceneMode();
    SetLetterBox(1);
}

void CutToLetterBox()
{
    LuaEnterCutSceneMode();
    if (OvScriptOverlay* pOverlay = Services().m_pOverlay)
        pOverlay->CutLetterBox(1);
}

// Leaves cut-scene mode whoever entered it, since there is a flag and no nesting count. After
// StartCutScene, ShowLetterBox and HideLetterBox the mode is already off, and a later EndCutScene
// does nothing.
void HideLetterBox()
{
    SetLetterBox(0);
    LuaLeaveCutSceneMode();
}

// Changes the bars alone, without touching cut-scene mode as ShowLetterBox and HideLetterBox do.
void LetterBoxOverride(uint32_t uiValue)
{
    SetLetterBox(uiValue);
}

// 1 fades out and 0 fades back in; ShowFade and HideFade are the script names for the two.
void Fade(int32_t bOut)
{
    if (OvScriptOverlay* pOverlay = Services().m_pOverlay)
        pOverlay->Fade(bOut);
}

void CutFade(int32_t bOn)
{
    if (OvScriptOverlay* pOverlay = Services().m_pOverlay)
        pOverlay->CutFade(bOn);
}

void ShowFade()
{
    Fade(1);
}
void HideFade()
{
    Fade(0);
}
void CutToFade()
{
    CutFade(1);
}
void CutFromFade()
{
    CutFade(0);
}

void StartCutScene()
{
    LuaEnterCutSceneMode();
}

void EndCutScene()
{
    LuaLeaveCutSceneMode();
}

// Shares ShowTitleText with ShowEpisodeTitle; the argument selects the title, 1 for the intro and
// 0 for the episode.
void ShowIntroTitle()
{
    if (OvScriptAdventureGame* pGame = Services().m_pAdventureGame)
        pGame->ShowTitleText(1);
}

void ShowEpisodeTitle()
{
    if (OvScriptAdventureGame* pGame = Services().m_pAdventureGame)
        pGame->ShowTitleText(0);
}

void ShowEndCredits()
{
    if (OvScriptAdventureGame* pGame = Services().m_pAdventureGame)
        pGame->ShowEndCredits();
}

void HideEndCredits()
{
    if (OvScriptAdventureGame* pGame = Services().m_pAdventureGame)
        pGame->HideEndCredits();
}

void ClearCallbacks()
{
    OvManagerBase* pManager = FindManager(OV_ADVENTURE_GAME_MANAGER_NAME, false);
    if (!pManager)
        return;
    for (OvSgNode* pNode = pManager->GetFirstSgNode(); pNode; pNode = pNode->m_pNextInstance)
    {
        // A node is treated as an actor or as a prop, not both. Nodes of other classes, and those
        // without the matching interface, keep their callbacks.
        if (IsKindOfName(pNode, OV_ACTOR_NODE_CLASS))
        {
            if (auto* pActor = dynamic_cast<OvScriptActorOps*>(pNode))
                pActor->ClearCallback();
        }
        else if (IsKindOfName(pNode, OV_PROP_NODE_CLASS))
        {
            if (auto* pProp = dynamic_cast<OvScriptPropCallbackOps*>(pNode))
                pProp->ClearCallbacks();
        }
    }
}

// --- Follow camera and point of interest ----------------------------------------------------

void ResetPlayerCamera()
{
    if (OvScriptAdventureGame* pGame = Services().m_pAdventureGame)
        pGame->ResetPlayerCamera(1);
}

void SetPOILookAtNode(OvSgTransformNode* pNode)
{
    if (OvScriptFollowCamera* pCamera = FollowCamera())
        pCamera->SetPOILookAtNode(pNode);
}

void SetPOIPositionNode(OvSgTransformNode* pNode)
{
    if (OvScriptFollowCamera* pCamera = FollowCamera())
        pCamera->SetPOIPositionNode(pNode);
}

void SetPOIPosAndLookZ(OvSgTransformNode* pNode)
{
    OvScriptFollowCamera* pCamera = FollowCamera();
    if (!pCamera)
        return;
    // Rows 3 and 2 of the world matrix are the position and the Z axis. The camera looks at the
    // point one axis length ahead: position (1, 2, 3) with axis (0, 0, 1) gives the target (1, 2,
    // 4).
    const OvMatrix44& world = pNode->WorldMatrix();
    const OvVector3 position = world.GetRow(3);
    const OvVector3 axisZ = world.GetRow(2);
    pCamera->SetPOIPosition(position);
    pCamera->SetPOILookAt(OvVector3(position.x + axisZ.x, position.y + axisZ.y, position.z + axisZ.z));
}

void SetPOILookAt(const OvVector3& point)
{
    if (OvScriptFollowCamera* pCamera = FollowCamera())
        pCamera->SetPOILookAt(point);
}

void SetPOIPosition(const OvVector3& point)
{
    if (OvScriptFollowCamera* pCamera = FollowCamera())
        pCamera->SetPOIPosition(point);
}

// Starts the shot from targets set beforehand with the SetPOI functions. A node target survives
// just when its keep flag is true; otherwise it is cleared, so a script that aims at a node must
// pass true for it.
void BeginPOI(float fBlendIn, float fHold, float fBlendOut, bool bKeepLookAtNode, bool bKeepPositionNode)
{
    OvScriptFollowCamera* pCamera = FollowCamera();
    if (!pCamera)
        return;
    if (!bKeepLookAtNode)
        pCamera->SetPOILookAtNode(nullptr);
    if (!bKeepPositionNode)
        pCamera->SetPOIPositionNode(nullptr);
    pCamera->SetPOITimes(fBlendIn, fHold, fBlendOut);
    pCamera->SetPOIShot(0.0f, 1);
    pCamera->ZeroPOIMotion();
}

void LockActorCamera()
{
    if (OvScriptAdventureGame* pGame = Services().m_pAdventureGame)
        pGame->LockActorCamera();
}

// "FreeActorCamera" and "StopPOIWait".
void FreeActorCamera()
{
    if (OvScriptAdventureGame* pGame = Services().m_pAdventureGame)
        pGame->FreeActorCamera();
}

// Sets one bit in the flags read back from the camera, so its other flags keep their values;
// EnableActorCameraCollision clears the same bit.
void DisableActorCameraCollision()
{
    if (OvScriptFollowCamera* pCamera = FollowCamera())
        pCamera->SetCameraFlags(pCamera->GetCameraFlags() | OV_FOLLOW_CAMERA_NO_COLLISION);
}

void EnableActorCameraCollision()
{
    if (OvScriptFollowCamera* pCamera = FollowCamera())
        pCamera->SetCameraFlags(pCamera->GetCameraFlags() & ~OV_FOLLOW_CAMERA_NO_COLLISION);
}

// --- Music, transforms, interaction -----------------------------------------------------------

void PlayMusic(OvLuaNamedClassNode<OV_AUDIO_DEFINITION_CLASS> definition)
{
    OvScriptAudio* pAudio = Services().m_pAudio;
    if (!pAudio)
        return;
    // A looped definition plays until it is stopped, any other for its own length.
    const float fDuration = (pAudio->GetAudioFlags(definition.m_pNode) & OV_AUDIO_FLAG_PLAY_LOOPED)
                                ? -1.0f
                                : pAudio->GetAudioDuration(definition.m_pNode);
    pAudio->QueueAudioNode(definition.m_pNode, OvVector3(0.0f, 0.0f, 0.0f), 0, 3, 2.0f, 2.0f, fDuration);
}

void StopMusic()
{
    if (OvScriptAudio* pAudio = Services().m_pAudio)
        pAudio->FadeOutQueue(0, 1, 0.5f);
}

void SetLocalTransform(OvSgTransformNode* pTarget, OvSgTransformNode* pSource)
{
    OvMatrix44* pTo = pTarget->GetLocalMatrixForWrite();
    const OvMatrix44* pFrom = pSource->GetLocalMatrixForWrite();
    // Copies when both nodes supply a matrix. The pointer comparison skips a node that is given as
    // its own source.
    if (pTo && pFrom && pTo != pFrom)
        *pTo = *pFrom;
}

const char* GetInteractType()
{
    // Indexed by the interaction type, so the order of the words is fixed: type 4 gives "pickup"
    // and type 9 "collect". The strings are static, so the returned pointer stays valid.
    static const char* const s_apcTypes[] = {"",     "examine", "climb", "push",   "pickup",
                                             "jump", "talk",    "use",   "fact",   "collect"};
    OvScriptAdventureGame* pGame = Services().m_pAdventureGame;
    // dynamic_cast of a null player gives null, so a missing game, a missing player and a player
    // without the interface end in the same test below.
    auto* pActor = pGame ? dynamic_cast<OvScriptActorOps*>(pGame->GetPlayerActor()) : nullptr;
    uint32_t uiType = 0;
    // The order matters: the actor is tested before the call, and the type is compared with the
    // table size after the call has written it. Type 10 or above gives an empty string.
    if (!pActor || !pActor->GetTargetInteractType(&uiType) || uiType >= std::size(s_apcTypes))
        return "";
    return s_apcTypes[uiType];
}

void Start2dMode()
{
    if (OvScriptInteractables* p = Services().m_pInteractables)
        p->Start2dMode();
}
void Stop2dMode()
{
    if (OvScriptInteractables* p = Services().m_pInteractables)
        p->Stop2dMode();
}
void StartHighlight()
{
    if (OvScriptInteractables* p = Services().m_pInteractables)
        p->StartHighlight();
}
void StopHighlight()
{
    if (OvScriptInteractables* p = Services().m_pInteractables)
        p->StopHighlight();
}
}  // namespace

int32_t LuaGetSayAsyncFlag()
{
    return g_bSayAsync;
}

void LuaSetSayAsyncFlag(int32_t bAsync)
{
    // Reduces any non-zero value to 1, so readers see just 0 or 1.
    g_bSayAsync = bAsync ? 1 : 0;
}

void LuaEnterCutSceneMode()
{
    OvScriptAdventureGame* pGame = Services().m_pAdventureGame;
    // The flag makes repeated calls harmless: actors get BeginCutScene once per change, not once
    // per call.
    if (!pGame || pGame->GetCutSceneFlag())
        return;
    // Set before the actors are told, so a call to this function from within BeginCutScene returns
    // at once.
    pGame->SetCutSceneFlag(1);
    ForEachActor(pGame->GetFirstInstance(), [](OvScriptActorOps* pActor) { pActor->BeginCutScene(); });
}

void LuaLeaveCutSceneMode()
{
    OvScriptAdventureGame* pGame = Services().m_pAdventureGame;
    // Mirrors LuaEnterCutSceneMode: without the flag set there is nothing to end, and actors get
    // no unmatched EndCutScene.
    if (!pGame || !pGame->GetCutSceneFlag())
        return;
    pGame->SetCutSceneFlag(0);
    ForEachActor(pGame->GetFirstInstance(), [](OvScriptActorOps* pActor) { pActor->EndCutScene(); });
}

float LuaGetDistanceBetweenTransforms(OvSgTransformNode* pA, OvSgTransformNode* pB)
{
    // -1 marks a missing node, a value that no real distance can take.
    if (!pA || !pB)
        return -1.0f;
    const OvMatrix44& a = pA->WorldMatrix();
    const OvMatrix44& b = pB->WorldMatrix();
    float fSum = 0.0f;
    // Sums over the whole translation row; the fourth components cancel when they are equal.
    // Positions (0, 0, 0) and (3, 4, 0) then give 9 + 16 = 25 and a distance of 5.
    for (int i = 0; i < 4; ++i)
    {
        const float fDelta = a.m[3][i] - b.m[3][i];
        fSum += fDelta * fDelta;
    }
    return std::sqrt(fSum);
}

void RegisterGlobalFunctions(lua_State* pState)
{
    // The globals table stays on the stack as the target for the registrations that follow. They
    // must leave the stack height unchanged, or the pop at the end would remove something else.
    lua_pushvalue(pState, LUA_GLOBALSINDEX);
    OvLuaRegisterFunction(pState, "FindManagerByName", &FindManagerByName);
    OvLuaRegisterFunction(pState, "FindNodeByName", &FindNodeByName);
    OvLuaRegisterFunction(pState, "FindNodeByShortName", &FindNodeByShortName);
    OvLuaRegisterFunction(pState, "FindNodeByPartialName", &FindNodeByPartialName);
    OvLuaRegisterFunction(pState, "FindNodeByTag", &FindNodeByTag);
    OvLuaRegisterFunction(pState, "FindPlayer", &FindPlayer);
    OvLuaRegisterFunction(pState, "SayPrep", &SayPrep);
    OvLuaRegisterFunction(pState, "SetSayCallback", &SetSayCallback);
    OvLuaRegisterFunction(pState, "SetSubtitlesPosition", &SetSubtitlesPosition);
    OvLuaRegisterFunction(pState, "IsLoadingSavedGame", &IsLoadingSavedGame);
    OvLuaRegisterFunction(pState, "SaveCheckpoint", &SaveCheckpoint);
    OvLuaRegisterFunction(pState, "AddGlobalObjective", &AddGlobalObjective);
    OvLuaRegisterFunction(pState, "SetGlobalObjectiveState", &SetGlobalObjectiveState);
    OvLuaRegisterFunction(pState, "UseGlobalObjectives", &UseGlobalObjectives);
    OvLuaRegisterFunction(pState, "EndAct", &EndAct);
    OvLuaRegisterFunction(pState, "GetTimeStep", &GetTimeStep);
    OvLuaRegisterFunction(pState, "Wait", &Wait);
    OvLuaRegisterFunction(pState, "WaitFrame", &WaitFrame);
    OvLuaRegisterFunction(pState, "Random", &Random);
    OvLuaRegisterFunction(pState, "ShowLetterBox", &ShowLetterBox);
    OvLuaRegisterFunction(pState, "CutToLetterBox", &CutToLetterBox);
    OvLuaRegisterFunction(pState, "HideLetterBox", &HideLetterBox);
    OvLuaRegisterFunction(pState, "ShowFade", &ShowFade);
    OvLuaRegisterFunction(pState, "CutToFade", &CutToFade);
    OvLuaRegisterFunction(pState, "HideFade", &HideFade);
    OvLuaRegisterFunction(pState, "CutFromFade", &CutFromFade);
    OvLuaRegisterFunction(pState, "GetNumberOfQueryableObjectives", &GetNumberOfQueryableObjectives);
    OvLuaRegisterFunction(pState, "QueryObjective", &QueryObjective);
    OvLuaRegisterFunction(pState, "Yield", &Yield);
    OvLuaRegisterFunction(pState, "GetActor", &GetActor);
    OvLuaRegisterFunction(pState, "ClearCallbacks", &ClearCallbacks);
    // "Normalize", "Dot", "Cross", "Lerp", "vector".
    RegisterVectorFunctions(pState);
    OvLuaRegisterFunction(pState, "ResetPlayerCamera", &ResetPlayerCamera);
    OvLuaRegisterFunction(pState, "SetPOILookAtNode", &SetPOILookAtNode);
    OvLuaRegisterFunction(pState, "SetPOIPositionNode", &SetPOIPositionNode);
    OvLuaRegisterFunction(pState, "SetPOIPosAndLookZ", &SetPOIPosAndLookZ);
    OvLuaRegisterFunction(pState, "SetPOILookAt", &SetPOILookAt);
    OvLuaRegisterFunction(pState, "SetPOIPosition", &SetPOIPosition);
    OvLuaRegisterFunction(pState, "BeginPOI", &BeginPOI);
    OvLuaRegisterFunction(pState, "LockActorCamera", &LockActorCamera);
    OvLuaRegisterFunction(pState, "FreeActorCamera", &FreeActorCamera);
    // A second script name for the same function, so ending a wait on a camera shot also frees the
    // actor camera.
    OvLuaRegisterFunction(pState, "StopPOIWait", &FreeActorCamera);
    OvLuaRegisterFunction(pState, "DisableActorCameraCollision", &DisableActorCameraCollision);
    OvLuaRegisterFunction(pState, "EnableActorCameraCollision", &EnableActorCameraCollision);
    OvLuaRegisterFunction(pState, "StartCutScene", &StartCutScene);
    OvLuaRegisterFunction(pState, "EndCutScene", &EndCutScene);
    OvLuaRegisterFunction(pState, "GetTriggerNode", &GetTriggerNode);
    OvLuaRegisterFunction(pState, "PlayMusic", &PlayMusic);
    OvLuaRegisterFunction(pState, "StopMusic", &StopMusic);
    OvLuaRegisterFunction(pState, "SetLocalTransform", &SetLocalTransform);
    // Bound directly from the exported function, so scripts and C++ callers get the same result,
    // including -1 for a missing node.
    OvLuaRegisterFunction(pState, "GetDistanceBetweenTransforms", &LuaGetDistanceBetweenTransforms);
    OvLuaRegisterFunction(pState, "RunAsync", &RunAsync);
    OvLuaRegisterFunction(pState, "GetInteractType", &GetInteractType);
    OvLuaRegisterFunction(pState, "Start2dMode", &Start2dMode);
    OvLuaRegisterFunction(pState, "Stop2dMode", &Stop2dMode);
    OvLuaRegisterFunction(pState, "StartHighlight", &StartHighlight);
    OvLuaRegisterFunction(pState, "StopHighlight", &StopHighlight);
    OvLuaRegisterFunction(pState, "DebugPrint", &DebugPrint);
    OvLuaRegisterFunction(pState, "ShowIntroTitle", &ShowIntroTitle);
    OvLuaRegisterFunction(pState, "ShowEpisodeTitle", &ShowEpisodeTitle);
    OvLuaRegisterFunction(pState, "ShowEndCredits", &ShowEndCredits);
    OvLuaRegisterFunction(pState, "HideEndCredits", &HideEndCredits);
    OvLuaRegisterFunction(pState, "LetterBoxOverride", &LetterBoxOverride);
    OvLuaRegisterFunction(pState, "GetEpisode", &GetEpisode);
    OvLuaRegisterFunction(pState, "GetAct", &GetAct);
    lua_pop(pState, 1);
}
