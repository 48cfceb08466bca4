/*
 * Holds the state shared by a running game: the player actor, the camera nodes, the cut-scene
 * flag, the open modal screens and the profiles. Its collaborators for engine, screens, lights and
 * profiles are replaceable pointers with built-in defaults. CreateRuntimeData builds the camera
 * and speech objects, Open registers the manager with the update lists and as the service behind
 * scripts, actors and props, and PostOpen hangs the camera controller in the scene. Close records
 * and saves progress before it withdraws the services. Questions about actors are answered by
 * walking the manager's instance list on each call, with no cached result to go stale.
 */
#include "game/OvAdventureGameManager.h"

#include <algorithm>

#include "actor/OvDefActorNode.h"
#include "actor/OvSgActorNode.h"
#include "audio/OvDefAudioNode.h"
#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvDataTypes.h"
#include "core/OvFile.h"
#include "core/OvSgTransformNode.h"
#include "core/OvXmlDocument.h"
#include "game/OvAdventureGameActorHooks.h"
#include "game/OvAdventureGameEngine.h"
#include "game/OvFoeWeaponOps.h"
#include "game/OvGameXmlFiles.h"
#include "game/OvSgAdventureGame_CameraController.h"
#include "physics/OvSgBodyNode.h"
#include "platform/OvPlayerInputOptions.h"
#include "render/OvSgLocatorNode.h"
#include "runtime/OvApp.h"
#include "ui/OvAdventureGame_VelaBase.h"

// Ties the class to g_pAdventureGameManagerSlot. Get reads that slot, and CreateRuntimeData uses
// its address to recognise the classes whose instances belong to this manager.
OV_RTTI OvAdventureGameManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvAdventureGameManager", &OvManagerBase::s_Rtti,
                                       OvMakeClassId("OAGM"), 0, 192, &g_pAdventureGameManagerSlot,
                                       &OvNewObject<OvAdventureGameManager>);

namespace
{
// Defaults with static storage. The constructor points the manager at the first four and a setter
// given null returns to them, so the code can call through those pointers without a null test.
OvAdventureGameEngine g_Engine;
OvAdventureGameScreens g_Screens;
OvAdventureGameLights g_Lights;
OvAdventureGameProfileServices g_ProfileServices;
// While this is null, CreateRuntimeData builds the plain OvAdventureGameSpeechController.
OvSpeechControllerFactory g_pfnSpeechFactory = nullptr;

// The player options the input node reads: the manager's fields.
OvPlayerInputOptions ReadPlayerOptions()
{
    OvPlayerInputOptions options;
    // The input node calls this as a plain function with no object, so the manager is looked up
    // each time. Without one the options keep their default values.
    if (OvAdventureGameManager* pManager = OvAdventureGameManager::Get())
    {
        options.m_bInvertMouseX = pManager->m_bInvertMouseX;
        options.m_bInvertMouseY = pManager->m_bInvertMouseY;
        options.m_uiMouseSensitivity = uint32_t(pManager->m_uiMouseSensitivity);
    }
    return options;
}

// The new node gains its reference before the old one loses its own. With the same node on both
// sides and a count of 1, this goes 1, 2, 1; the reverse order would reach 0 and could destroy the
// node being stored.
template <typename T>
void Hold(T*& rpField, T* pNode)
{
    if (pNode)
        pNode->AddRef();
    T* pOld = rpField;
    rpField = pNode;
    OvNodeBase::Release(pOld);
}

// The field is emptied before the release, so code that runs as the node dies finds null there and
// not a dying node.
template <typename T>
void Drop(T*& rpField)
{
    T* pOld = rpField;
    rpField = nullptr;
    OvNodeBase::Release(pOld);
}
}  // namespace

// --- The scripts' view ------------------------------------------------------------------------

int32_t OvAdventureGameScriptView::GetCutSceneFlag() const
{
    return int32_t(m_rManager.m_bInCutScene);
}
void OvAdventureGameScriptView::SetCutSceneFlag(int32_t bOn)
{
    // Any non-zero value is stored as 1. This writes the flag alone: the actors' OnCutSceneStart
    // and OnCutSceneEnd are called from EnterCutScene and LeaveCutScene.
    m_rManager.m_bInCutScene = bOn ? 1 : 0;
}
OvSgNode* OvAdventureGameScriptView::GetFirstInstance() const
{
    return m_rManager.GetFirstSgNode();
}
int32_t OvAdventureGameScriptView::GetEpisode() const
{
    return m_rManager.GetEpisode();
}
int32_t OvAdventureGameScriptView::GetAct() const
{
    return m_rManager.m_iAct;
}
OvSgNode* OvAdventureGameScriptView::GetPlayerActor() const
{
    // A borrowed pointer: no reference is added, and it may be null while no player is set.
    return m_rManager.m_pPlayerActor;
}
void OvAdventureGameScriptView::RequestEndAct()
{
    m_rManager.RequestEndAct();
}
void OvAdventureGameScriptView::WriteSaveGame()
{
    m_rManager.WriteSaveGame();
}
void OvAdventureGameScriptView::ShowTitleText(int32_t bWriterLine)
{
    m_rManager.ShowTitleText(bWriterLine);
}
void OvAdventureGameScriptView::ShowEndCredits()
{
    m_rManager.ShowEndCredits();
}
void OvAdventureGameScriptView::HideEndCredits()
{
    m_rManager.HideEndCredits();
}
void OvAdventureGameScriptView::ResetPlayerCamera(int32_t iMode)
{
    m_rManager.SnapCamera(iMode);
}
void OvAdventureGameScriptView::LockActorCamera()
{
    m_rManager.LockActorCamera();
}
void OvAdventureGameScriptView::FreeActorCamera()
{
    m_rManager.FreeActorCamera();
}

// --- Construction -------------------------------------------------------------------------------

OvAdventureGameManager* OvAdventureGameManager::Get()
{
    // Null both when the slot is empty and when the node in it is of another class.
    return dynamic_cast<OvAdventureGameManager*>(g_pAdventureGameManagerSlot);
}

OvAdventureGameManager::OvAdventureGameManager()
    : m_MessageHandler(this),
      m_pEngine(&g_Engine),
      m_pScreens(&g_Screens),
      m_pLights(&g_Lights),
      m_pProfileServices(&g_ProfileServices)
{
    m_iPriority = 1;
    m_SaveCheckpointName = "Temp.xml";
    m_LoadCheckpointName = "Temp.xml";
    SetName("OvAdventureGameManager");
}

OvAdventureGameManager::~OvAdventureGameManager()
{
    // The services go first, so scripts, actors and props cannot call into the manager while its
    // members are being taken apart.
    InstallServices(false);
    // Another bank may have been set since; only this manager's own is withdrawn, because it is a
    // member and ends with the object.
    if (GetUiSoundBank() == &m_SoundBank)
        SetUiSoundBank(nullptr);
    m_pSpeechController.reset();
    Drop(m_pCameraLookAtNode);
    Drop(m_pCameraPositionNode);
    // The controller was given a pointer to this manager, so it leaves the scene tree before its
    // reference is dropped; otherwise the scene could keep using it after the manager has gone.
    if (m_pCameraController && m_pCameraController->GetParent())
        m_pCameraController->RemoveFromTree(1, 0);
    Drop(m_pCameraController);
    Drop(m_pCameraControllerDef);
    Drop(m_pPlayerActor);
    m_SaveCheckpointName = OvString();
    m_LoadCheckpointName = OvString();
    for (ProfileTree& rProfile : m_Profiles)
        rProfile.Clear();
    m_Profiles.clear();
    m_DefaultProfile.Clear();
    m_bDefaultProfileRead = 0;
    GrowArrayFree(&m_ModalScreens);
    LetGoEndedActScenes();
    GrowArrayFree(&m_EndedActScenes);
    DropPendingSave();
    delete m_pRestoreState;
    m_pRestoreState = nullptr;
}

void OvAdventureGameManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = "Icons/Halcyx.bmp";
    s_Rtti.m_pcIcon2 = "Icons/Halcyx.bmp";
    s_Rtti.m_pcCategory = "AdventureGame";
    // The icon and category above are set on every call, but the attributes are added only for an
    // object of exactly this class. A derived class gets none of them from here.
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    // Each entry receives the address of a member, or null for the 0x900 rows, which have no value
    // of their own.
    auto declare = [pRoot](const char* pcName, uint32_t uiKind, void* pField, int32_t iCount) {
        pRoot->AddAttribute(pcName, MakeAttributeType(uiKind), pField, iCount, -1, 0xFFFFFFFFu, nullptr);
    };
    declare("Load_Checkpoint", 0x1000Bu, &m_LoadCheckpointName, -1);
    declare("Save_Checkpoint", 0x1000Bu, &m_SaveCheckpointName, -1);
    declare("CameraSettings", 0x900u, nullptr, -1);
    declare("FadeOutActorRadiusInner", 0x7u, &m_fFadeOutActorRadiusInner, 1);
    declare("FadeOutActorRadiusOutter", 0x7u, &m_fFadeOutActorRadiusOutter, 1);
    declare("CutScenes", 0x900u, nullptr, -1);
    declare("InCutScene", 0x50405u, &m_bInCutScene, 1);
    declare("Difficulty", 0x900u, nullptr, -1);
    declare("PursueDelay", 0x10407u, &m_fPursueDelay, 1);
    declare("GuardDelay", 0x10407u, &m_fGuardDelay, 1);
    declare("AUD", 0x10010u, &m_vAud, 1);
    declare("OffBlackOrAlpha", 0x10005u, &m_uiOffBlackOrAlpha, -1);
}

void OvAdventureGameManager::SetEngine(OvAdventureGameEngine* pEngine)
{
    m_pEngine = pEngine ? pEngine : &g_Engine;
}

void OvAdventureGameManager::SetScreens(OvAdventureGameScreens* pScreens)
{
    m_pScreens = pScreens ? pScreens : &g_Screens;
}

namespace
{
const OvFoeWeaponOps* g_pFoeWeaponOps = nullptr;
}  // namespace

// The table is stored by pointer, so it must outlive its use. The previous one is returned to let
// a caller put it back later.
const OvFoeWeaponOps* OvSetFoeWeaponOps(const OvFoeWeaponOps* pOps)
{
    const OvFoeWeaponOps* pPrevious = g_pFoeWeaponOps;
    g_pFoeWeaponOps = pOps;
    return pPrevious;
}

const OvFoeWeaponOps* OvGetFoeWeaponOps()
{
    return g_pFoeWeaponOps;
}

int OvAdventureGameManager::FireWeapon(FoeWeapon* pWeapon, OvSgActorNode* pTarget)
{
    // Answers 0 without a weapon or an installed table. Only the table pointer is tested, so an
    // installed table must have its functions filled in. The target is passed on as it is, null
    // included.
    return pWeapon && g_pFoeWeaponOps ? g_pFoeWeaponOps->m_pfnFireAt(pWeapon, pTarget) : 0;
}

void OvAdventureGameManager::SetPatrolPauseTime(FoeWeapon* pWeapon, float fSeconds)
{
    if (pWeapon && g_pFoeWeaponOps)
        g_pFoeWeaponOps->m_pfnSetPatrolPauseTime(pWeapon, fSeconds);
}

// Takes effect at the next CreateRuntimeData; a speech controller already built stays in use until
// then.
void OvAdventureGameManager::SetSpeechControllerFactory(OvSpeechControllerFactory pfnFactory)
{
    g_pfnSpeechFactory = pfnFactory;
}

void OvAdventureGameManager::SetDangerLights(OvAdventureGameLights* pLights)
{
    m_pLights = pLights ? pLights : &g_Lights;
}

void OvAdventureGameManager::SetProfileServices(OvAdventureGameProfileServices* pServices)
{
    m_pProfileServices = pServices ? pServices : &g_ProfileServices;
}

// --- Life ---------------------------------------------------------------------------------------------

int OvAdventureGameManager::CreateRuntimeData()
{
    m_iSoundBankState = 0;
    delete m_pRestoreState;
    m_pRestoreState = nullptr;
    // -1 in both fields means no act is loaded; Close relies on it to decide whether there is
    // played time to record.
    m_iEpisode = -1;
    m_iAct = -1;

    bool bListed = false;
    // CreateRuntimeData can run more than once on one object, so the list is searched first to
    // keep the handler from being entered twice and hearing each message twice.
    for (uint32_t i = 0; i < m_MessageHandlers.GetCount(); ++i)
        bListed = bListed || m_MessageHandlers.Get(i) == &m_MessageHandler;
    if (!bListed)
        m_MessageHandlers.Append(static_cast<void*>(&m_MessageHandler));

    // Actors and props are this manager's instances; classes numbered before the
    // manager existed are listed here.
    if (Get() == this)
    {
        // Takes the classes that name this manager's slot and leaves out the manager's own record,
        // which names it too.
        for (OV_RTTI* pRecord = OV_RTTI::GetFirstClass(); pRecord; pRecord = OV_RTTI::GetNextClass(pRecord))
            if (pRecord->GetManagerSlot() == &g_pAdventureGameManagerSlot && pRecord != &s_Rtti)
                AddClass(pRecord);
    }

    // This test and the two after it keep the nodes of an earlier call. Each reference taken here
    // is given back by a Drop in the destructor.
    if (!m_pCameraControllerDef)
    {
        m_pCameraControllerDef = new OvDefAdventureGame_CameraController;
        m_pCameraControllerDef->AddRef();
        // The static cast relies on this definition creating a camera controller instance; there
        // is no check at run time.
        m_pCameraController = static_cast<OvSgAdventureGame_CameraController*>(
            m_pCameraControllerDef->CreateInstance(0, "OvAdventureGame_CameraControllerInstance", nullptr, 0));
        m_pCameraController->SetGameManager(this);
    }
    if (!m_pCameraPositionNode)
    {
        m_pCameraPositionNode = new OvSgLocatorNode;
        m_pCameraPositionNode->AddRef();
        m_pCameraPositionNode->SetName("ActorCameraPositionNode");
    }
    if (!m_pCameraLookAtNode)
    {
        m_pCameraLookAtNode = new OvSgLocatorNode;
        m_pCameraLookAtNode->AddRef();
        m_pCameraLookAtNode->SetName("ActorCameraLookAtNode");
    }

    m_pSpeechController = g_pfnSpeechFactory ? g_pfnSpeechFactory() : nullptr;
    // One test covers both cases: no factory set, and a factory that returned null. From here on
    // the controller exists.
    if (!m_pSpeechController)
        m_pSpeechController = std::make_unique<OvAdventureGameSpeechController>();
    m_pSpeechController->Reset();

    SetUiSoundBank(&m_SoundBank);
    m_bInCutScene = 0;
    m_bEndActRequested = 0;
    m_bActEnding = 0;
    return 1;
}

// Releases the sound bank only. The camera nodes and the speech controller stay, to be reused or
// replaced by the next CreateRuntimeData or freed by the destructor.
void OvAdventureGameManager::DeleteRuntimeData()
{
    m_SoundBank.ReleaseAll();
}

int OvAdventureGameManager::Open()
{
    // Without an application the manager joins no update list, yet its services are still
    // installed and Open still reports 1.
    if (OvApp* pApp = OvGetApp())
    {
        pApp->JoinUpdateList(this);
        pApp->JoinPostUpdateList(this);
    }
    InstallServices(true);
    return 1;
}

void OvAdventureGameManager::PostOpen()
{
    OvApp* pApp = OvGetApp();
    OvManagerBase* pScenes = pApp ? pApp->GetCachedManager(OvCached_SceneGraph) : nullptr;
    OvSgNode* pScene = pScenes ? pScenes->FindSgNodeByName("OvDefaultScene") : nullptr;
    // The parent test keeps a second PostOpen from attaching the controller again. The scene's
    // reference from the lookup is released just below, whether or not the child was added.
    if (pScene && m_pCameraController && !m_pCameraController->GetParent())
        pScene->AddChild(m_pCameraController);
    OvNodeBase::Release(pScene);
    KeepFrontEndLens();
}

void OvAdventureGameManager::Close()
{
    // The game ended in the middle of an act: the time played in it counts.
    if (m_iAct != -1 && m_iEpisode != -1 && !m_bActEnding)
        RecordActProgress(GetCurrentProfile(), m_iEpisode, m_iAct, 0);
    // Comes after the progress is recorded, so the files include the act that was cut short.
    SaveAllProfiles();
    DropModalScreens();
    DropPendingSave();
    delete m_pRestoreState;
    m_pRestoreState = nullptr;
    InstallServices(false);
}

void OvAdventureGameManager::InstallServices(bool bInstall)
{
    // Installing or removing twice has no effect, which lets the destructor ask for removal even
    // after Close has already done it.
    if (bInstall == m_bServicesInstalled)
        return;
    m_bServicesInstalled = bInstall;
    OvScriptGameServices& rScripts = OvGetScriptGameServices();
    if (bInstall)
    {
        rScripts.m_pAdventureGame = &m_ScriptView;
        OvSetActorGameServices(this);
        OvSetPropGameServices(&m_PropView);
        OvSetPlayerInputOptionsQuery(&ReadPlayerOptions);
        return;
    }
    // Each registration is withdrawn only if it still points at this manager, so one that has
    // taken over in the meantime keeps its place.
    if (rScripts.m_pAdventureGame == &m_ScriptView)
        rScripts.m_pAdventureGame = nullptr;
    if (&OvGetActorGameServices() == this)
        OvSetActorGameServices(nullptr);
    if (&OvGetPropGameServices() == &m_PropView)
        OvSetPropGameServices(nullptr);
    // The query is a free function and cannot be compared with an object. It is removed when this
    // manager is the current one or none is left; if another holds the slot, the query stays and
    // reads that one.
    if (Get() == this || !Get())
        OvSetPlayerInputOptionsQuery(nullptr);
}

int OvAdventureGameManager::Reset(OvMessage* pMessage)
{
    SetCameraTargetActor(nullptr);
    m_bInCutScene = 0;
    DropModalScreens();
    // The pointer is forgotten with no release, as it holds no reference. PostReset therefore has
    // music to queue only if the field was set again after this point.
    m_pSavedMusic = nullptr;
    Drop(m_pPlayerActor);
    m_fDialogueCooldown = 0.0f;
    m_bAmbientDialogueEnabled = 1;
    return OvManagerBase::Reset(pMessage);
}

void OvAdventureGameManager::PostReset()
{
    if (!m_pSavedMusic)
        return;
    OvDefAudioNode* pMusic = m_pSavedMusic;
    // Cleared before queuing, so one saved piece is started once and not again at the next reset.
    m_pSavedMusic = nullptr;
    Engine().QueueAudioNode(pMusic, 0, 3, 0.5f, 0.5f, QueueDuration(pMusic));
}

void OvAdventureGameManager::PostUpdate()
{
    FadeActorsNearCamera();
}

// Gives the play time for QueueAudioNode, where -1 means until stopped. A definition with Duration
// 2.5 gives 2.5, or -1 if it is flagged as looped; a null definition also gives -1.
float OvAdventureGameManager::QueueDuration(const OvDefAudioNode* pDefinition)
{
    if (!pDefinition)
        return -1.0f;
    return pDefinition->HasFlag(OV_AUDIO_FLAG_PLAY_LOOPED) ? -1.0f : pDefinition->Duration;
}

// --- Actors ---------------------------------------------------------------------------------------

OvSgActorNode* OvAdventureGameManager::ActorOf(OvSgNode* pNode)
{
    return dynamic_cast<OvSgActorNode*>(pNode);
}

// An actor counts when it is not flagged out and its transform node exists and is enabled. pActor
// is read at once, so it must not be null.
bool OvAdventureGameManager::ActorCounts(OvSgActorNode* pActor)
{
    if (pActor->m_uiExtFlags & OV_ACTOR_EXT_NOT_COUNTED)
        return false;
    OvSgTransformNode* pTransform = pActor->GetTransformNode();
    return pTransform && (pTransform->m_uiBaseFlags & Bnf_Enabled);
}

OvSgActorNode* OvAdventureGameManager::SetPlayer(OvSgActorNode* pActor)
{
    Hold(m_pPlayerActor, pActor);
    // With actors A, B and C and B as the player, A and C are marked as non-players and B is
    // unmarked. Passing null drops the player but leaves every actor's mark as it was.
    if (pActor)
        ForEachActor([pActor](OvSgActorNode* pOther) { AgSetNonPlayer(pOther, pOther != pActor); });
    return m_pPlayerActor;
}

void OvAdventureGameManager::ResetGameManagers()
{
    // The index is cast straight to the enum, so the screen values must run from 0 without gaps up
    // to OvGameScreen_Count.
    for (int32_t i = 0; i < OvGameScreen_Count; ++i)
        Screens().ResetScreenManager(OvGameScreenManager(i));
}

OvSgActorNode* OvAdventureGamePropView::FindActorByBody(OvSgBodyNode* pBody)
{
    return m_rManager.FindActorByBody(pBody);
}

OvSgActorNode* OvAdventureGameManager::FindActorByBody(OvSgBodyNode* pBody) const
{
    OvSgActorNode* pFound = nullptr;
    ForEachActor([&](OvSgActorNode* pActor) {
        // The walk goes on after a match, so !pFound keeps the first actor. Without the pBody
        // test, a null body would match an actor that has no body.
        if (!pFound && pBody && AgGetPhysicsBody(pActor) == pBody)
            pFound = pActor;
    });
    return pFound;
}

bool OvAdventureGameManager::IsAnyFoeSensing() const
{
    bool bAny = false;
    ForEachActor([&](OvSgActorNode* pActor) {
        // ActorCounts is not asked here or in IsAnyFoeAtFullAlert, so a disabled foe with a raised
        // sensor still gives true, unlike in IsAnyFoeInBehaviour.
        bAny = bAny || (pActor->m_uiRelationshipToHumanPlayer == OV_ACTOR_RELATION_FOE && AgIsWarningSensorRaised(pActor));
    });
    return bAny;
}

bool OvAdventureGameManager::IsAnyFoeAtFullAlert() const
{
    bool bAny = false;
    ForEachActor([&](OvSgActorNode* pActor) {
        bAny = bAny || (pActor->m_uiRelationshipToHumanPlayer == OV_ACTOR_RELATION_FOE && AgIsWarningSensorFull(pActor));
    });
    return bAny;
}

OvSgActorNode* OvAdventureGameManager::FindAnyActorTarget() const
{
    OvSgActorNode* pTarget = nullptr;
    ForEachActor([&](OvSgActorNode* pActor) {
        // Takes the first target reported by an actor of whatever relationship, not only by foes.
        if (!pTarget)
            pTarget = AgGetWarningDetectedActor(pActor);
    });
    return pTarget;
}

bool OvAdventureGameManager::IsAnyFoeInBehaviour(int32_t iBehaviour) const
{
    bool bAny = false;
    ForEachActor([&](OvSgActorNode* pActor) {
        bAny = bAny || (pActor->m_uiRelationshipToHumanPlayer == OV_ACTOR_RELATION_FOE && ActorCounts(pActor) &&
                        AgGetBehaviourId(pActor) == iBehaviour);
    });
    return bAny;
}

uint32_t OvAdventureGameManager::GetHighestFoeAlertLevel()
{
    uint32_t uiHighest = 0;
    ForEachActor([&](OvSgActorNode* pActor) {
        // Starts from 0, which is also the answer with no counted foe. Foes at levels 0, 2 and 1
        // give 2.
        if (pActor->m_uiRelationshipToHumanPlayer == OV_ACTOR_RELATION_FOE && ActorCounts(pActor))
            uiHighest = std::max(uiHighest, AgGetAlertLevel(pActor));
    });
    return uiHighest;
}

bool OvAdventureGameManager::IsAnyAllyKilledByUmbrel() const
{
    bool bAny = false;
    ForEachActor([&](OvSgActorNode* pActor) {
        // The cause matters as well as the state: a friend who died in another way, or whose
        // transform node is disabled, does not count.
        bAny = bAny || (ActorCounts(pActor) && pActor->m_uiRelationshipToHumanPlayer == OV_ACTOR_RELATION_FRIEND &&
                        AgGetBehaviourId(pActor) == OV_BEHAVIOUR_DEAD && pActor->m_uiDeathCause == OV_DEATH_BY_UMBREL);
    });
    return bAny;
}

void OvAdventureGameManager::EnterCutScene()
{
    if (m_bInCutScene)
        return;
    // Set before the actors are told, so their handlers already see the cut-scene as running. The
    // test above makes a repeated start reach them only once.
    m_bInCutScene = 1;
    ForEachActor([](OvSgActorNode* pActor) { pActor->OnCutSceneStart(); });
}

void OvAdventureGameManager::LeaveCutScene()
{
    if (!m_bInCutScene)
        return;
    m_bInCutScene = 0;
    ForEachActor([](OvSgActorNode* pActor) { pActor->OnCutSceneEnd(); });
}

void OvAdventureGameManager::HandleMessage(OvMessage* pMessage)
{
    // Other message kinds, and messages whose flag is zero, are ignored before the text is
    // compared.
    if (!pMessage || pMessage->m_uiKind != 5 || !pMessage->GetFlag())
        return;
    if (pMessage->m_Text.IsEqualCString("OnCutSceneStart"))
        EnterCutScene();
    else if (pMessage->m_Text.IsEqualCString("OnCutSceneEnd"))
        LeaveCutScene();
}

// --- Screens, death and lights ---------------------------------------------------------------------

void OvAdventureGameManager::SetModalScreen(void* pScreen, int32_t bAdd)
{
    // Screens closing as the program quits still leave the list (a stale entry
    // would hold the next act's clock), but none joins it and the clock, which
    // may be going already, is left alone.
    const bool bQuitting = Engine().IsQuitRequested();
    if (bQuitting)
        bAdd = 0;
    // A screen is listed at most once, however often it is added. Removing one that is not listed
    // changes nothing in the list.
    bool bFound = false;
    for (uint32_t i = 0; i < m_ModalScreens.GetCount(); ++i)
    {
        if (m_ModalScreens.Get(i) != pScreen)
            continue;
        bFound = true;
        // Removal shifts the later entries, which does no harm because the loop ends right after
        // it.
        if (!bAdd)
            m_ModalScreens.RemoveAt(i);
        break;
    }
    // Add A, then B: the count goes 1, 2 and each asks for a pause. Remove A: one is left and the
    // clock is not touched. Remove B: the list is empty and a resume is requested.
    if (!bFound && bAdd)
        m_ModalScreens.Append(pScreen);
    if (bQuitting)
        return;
    // The world stands still behind every covering screen: nothing moves, times
    // out or hurts the player until the last one goes. The screens themselves run
    // on the clock's screen frame time, which the hold does not stop.
    if (m_ModalScreens.GetCount() == 0)
        Engine().RequestClockResume();
    else if (bAdd)
        Engine().RequestClockPause();
}

void OvAdventureGameManager::DropModalScreens()
{
    // Screens torn down with the act never say they have gone: let the world
    // run again rather than stay held with no screen up.
    if (m_ModalScreens.GetCount() == 0)
        return;
    // Only the count goes back to zero. The screens are not owned and so not deleted, and the
    // array's memory is kept until the destructor frees it.
    m_ModalScreens.m_uiCount = 0;
    Engine().RequestClockResume();
}

void OvAdventureGameManager::OnPlayerDeath()
{
    // The flag makes one death run once, however many times it is reported.
    if (m_bPlayerDead)
        return;
    // A pause that is asked for but not yet in force counts as well. Nothing has been recorded at
    // this point, so a later call can still start the death.
    if (Engine().IsClockFrozen() || Engine().IsPauseRequested())
        return;
    Screens().FinishAllLines();
    Screens().Fade(1);
    // The sound is optional: without it the death goes on in silence. The lookup's reference is
    // released once the sound is queued.
    if (OvDefAudioNode* pDie = Engine().FindAudioDefinition("ROVAN_DIE"))
    {
        Engine().QueueAudioNode(pDie, 0, 1, 0.5f, 0.5f, QueueDuration(pDie));
        OvNodeBase::Release(pDie);
    }
    m_bPlayerDead = 1;
    m_fDeathTimer = 0.0f;
    // These cap the delays and do not set them: a pursue delay of 10 becomes 6, while one of 3
    // stays 3. The guard delay is held to 4.5 in the same way.
    m_fPursueDelay = std::min(m_fPursueDelay, 6.0f);
    m_fGuardDelay = std::min(m_fGuardDelay, 4.5f);
}

// The save is loaded only if one exists, and a successful load ends the method. In the other cases
// the managers are reset first and linked afterwards.
void OvAdventureGameManager::RetryAfterDeath()
{
    // A save that cannot be read or applied restarts the act in place, as no save does.
    if (SaveGameExists(m_iProfile, GetEpisode()) && LoadSaveGame(m_iProfile, m_iEpisode))
        return;
    Engine().ResetManagers();
    Engine().LinkManagers();
}

void OvAdventureGameManager::UpdateDangerLights()
{
    const uint32_t uiAlert = GetHighestFoeAlertLevel();
    bool bAllyKilled = false;
    ForEachActor([&](OvSgActorNode* pActor) {
        if (!bAllyKilled && ActorCounts(pActor) && pActor->m_uiRelationshipToHumanPlayer == OV_ACTOR_RELATION_FRIEND &&
            AgGetBehaviourId(pActor) == OV_BEHAVIOUR_DEAD && pActor->m_uiDeathCause == OV_DEATH_BY_UMBREL)
            bAllyKilled = true;
    });
    // Either cause is enough: with all foes at level 0, a friend killed by an Umbrel still turns
    // the death lights on.
    const bool bDanger = uiAlert > 0 || bAllyKilled;
    for (OvSgNode* pNode = GetFirstSgNode(); pNode; pNode = pNode->m_pNextInstance)
    {
        // Actors and props share this list with the death lights, so nodes of other classes are
        // passed over by class name.
        if (!OV_RTTI::IsKindOfByName(pNode->GetRtti(), OV_DEATH_LIGHT_CLASS))
            continue;
        // When the danger ends, a light that reports a level stays enabled until that level reads
        // 0, so it is not cut off midway. One that reports no level is switched off at once.
        if (bDanger)
            pNode->m_uiBaseFlags |= Bnf_Enabled;
        else if (auto* pLevel = dynamic_cast<OvDeathLightLevel*>(pNode); !pLevel || pLevel->GetCurrentLevel() == 0)
            pNode->m_uiBaseFlags &= ~Bnf_Enabled;
    }
    // The remaining lights are touched only after such a killing; foe alert alone leaves them as
    // they are.
    if (!bAllyKilled)
        return;
    std::vector<OvDangerLight> lights;
    m_pLights->ListLights(lights);
    for (const OvDangerLight& light : lights)
    {
        // Either bit of 0x60 is enough: flags of 0x20 match, 0x10 do not. This method only
        // switches these lights off and does not turn them on again when the danger ends.
        if (light.m_pNode && (light.m_pNode->m_uiBaseFlags & Bnf_Enabled) && (light.m_uiDefinitionFlags & 0x60u))
            light.m_pNode->m_uiBaseFlags &= ~Bnf_Enabled;
    }
}

// --- Files ---------------------------------------------------------------------------------------------

std::unique_ptr<OvXmlDocument> OvAdventureGameManager::ReadXmlFile(const char* pcPath)
{
    // The caller owns the returned document; the manager keeps no pointer to it.
    return OvReadXmlFile(pcPath);
}

bool OvAdventureGameManager::WriteXmlFile(const char* pcPath, OvXmlDocument& rDocument)
{
    // The document stays the caller's, and the result of the write is passed back unchanged.
    return OvWriteXmlFile(pcPath, rDocument);
}
