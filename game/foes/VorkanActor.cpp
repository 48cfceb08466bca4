/*
 * Runs the Vorkan foe: its colour materials, movement sounds, facing and the turn of its dome and
 * torso. The definition looks the colour materials up and holds them; each instance fetches them
 * from there and puts them on its entities as an extra override set. In each frame Update steps
 * the foe part, works out from the motion since the last frame which sounds should run, and then
 * updates the actor; the late update turns the joints afterwards. Objects at file scope register
 * the script method and the speech controller during static initialisation.
 */
#include "game/foes/VorkanActor.h"

#include <cmath>
#include <cstdio>
#include <strings.h>

#include "actor/OvActorIds.h"
#include "anim/OvSgAnimatorNode.h"
#include "audio/OvSgAudioNode.h"
#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"
#include "core/OvAttribute.h"
#include "core/OvDefNodeRecord.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OvSgTransformNode.h"
#include "game/OvAdventureGameManager.h"
#include "game/foes/FoeKindSupport.h"
#include "game/foes/FoeNodeSearch.h"
#include "game/foes/Starwake_VorkanSpeechController.h"
#include "game/foes/VorkanActorBehaviours.h"
#include "platform/OvPlayerInputOptions.h"
#include "render/OvSgEntityNode.h"
#include "render/gl/OvWindowManagerBase.h"
#include "script/OvLuaEngineBindings.h"
#include "script/OvLuaNodeMethods.h"

OV_RTTI Starwake_DefVorkanActorNode::s_Rtti(OV_CLASS_KIND_NODE, "Starwake_DefVorkanActorNode",
                                            &OvDefActorNode::s_Rtti, OvMakeClassId("VKDD"), 0,
                                            OV_DEF_NODE_STORED_SIZE, &g_pAdventureGameManagerSlot,
                                            &OvNewObject<Starwake_DefVorkanActorNode>);
OV_RTTI Starwake_SgVorkanActorNode::s_Rtti(OV_CLASS_KIND_NODE, "Starwake_SgVorkanActorNode", &OvSgActorNode::s_Rtti,
                                           OvMakeClassId("VKDS"), 0, uint32_t(sizeof(Starwake_SgVorkanActorNode)),
                                           &g_pAdventureGameManagerSlot, &OvNewObject<Starwake_SgVorkanActorNode>);

// The names complete the material names and fill the attribute's list, so their order decides
// which colour a VorkanColour number means. Index 0 stands for the model's own materials.
const char* const g_apcVorkanColours[VORKAN_COLOUR_COUNT] = {"Red", "Orange", "Blue", "White"};

namespace
{
// Compared with a squared speed, which saves the square root. At 60 frames per second the limit is
// about 0.17 mm of movement per frame.
constexpr float kMovingSquared = 0.0001f;      // (0.01 m/s)^2
constexpr float kTurningDegreesPerSecond = 1.0f;
constexpr float kShortest = 1.1920929e-7f;
// Used twice: in the names of the colour materials the definition looks up, and to recognise the
// material slots of an entity they replace.
const char* const g_apcParts[2] = {"Body", "Part"};
// The order must match the SOUND_ values: group base + 0 is the start, + 1 the loop and + 2 the
// stop sound.
const char* const g_apcSoundNames[Starwake_SgVorkanActorNode::SOUND_COUNT] = {
    "Audio_Move_Start",       "Audio_Move_Loop",       "Audio_Move_Stop",
    "Audio_Dome_Move_Start",  "Audio_Dome_Move_Loop",  "Audio_Dome_Move_Stop",
    "Audio_Torso_Move_Start", "Audio_Torso_Move_Loop", "Audio_Torso_Move_Stop",
};

bool IsEnabled(const OvSgNode* pNode)
{
    return (pNode->m_uiBaseFlags & Bnf_Enabled) != 0;
}

// Linked in the audio manager's active list (or its head); other nodes never are.
bool IsActive(const OvSgNode* pNode)
{
    const auto* pAudio = dynamic_cast<const OvSgAudioNode*>(pNode);
    return pAudio && pAudio->IsInActiveListWord();
}

// Degrees per second a yaw channel turned in its last step; a jump of a full
// turn or more is a snap, not a motion.
bool IsTurning(const FoeYawChannel& rYaw, float fFrameTime)
{
    float fStep = std::fabs(rYaw.GetPrevious() - rYaw.GetCurrent());
    if (fStep >= 360.0f)
        fStep = 0.0f;
    // The frame time must not be zero; Update sees to that. In 1/60 s a step of 0.02 degrees is
    // 1.2 degrees per second and counts as turning, while 0.01 degrees is 0.6 and does not.
    return fStep / fFrameTime > kTurningDegreesPerSecond;
}

// --- Script row: the Vorkan's one method ---------------------------------------------------

constexpr char kVorkanClass[] = "Starwake_SgVorkanActorNode";
// Holds until the next Reset, which clears the flag; a script has to call it again after that.
void VorkanEnableRandomFire(Starwake_SgVorkanActorNode* pVorkan)
{
    pVorkan->Random_Fire = 1;
}
void RegisterVorkanMethods(lua_State* pState)
{
    OvLuaRegisterMemberForm<kVorkanClass>(pState, "EnableRandomFire", &VorkanEnableRandomFire);
}
const OvLuaClassMethods g_VorkanMethods(kVorkanClass, &RegisterVorkanMethods);

// The game's speech lights are the Vorkan's: installed with the kind.
std::unique_ptr<OvAdventureGameSpeechController> MakeSpeechController()
{
    return std::make_unique<Starwake_VorkanSpeechController>();
}
// The constructor of the global object sets the factory, so no other code has to call anything for
// the kind's lights to be installed.
struct InstallSpeechController
{
    InstallSpeechController() { OvAdventureGameManager::SetSpeechControllerFactory(&MakeSpeechController); }
} g_InstallSpeechController;
}  // namespace

// --- Definition ----------------------------------------------------------------------------

Starwake_DefVorkanActorNode::Starwake_DefVorkanActorNode()
{
    CameraFadeOutRadiusInner = 0.6f;
    CameraFadeOutRadiusOutter = 0.85f;
}

Starwake_DefVorkanActorNode::~Starwake_DefVorkanActorNode()
{
    ReleaseColourMaterials();
}

// The flag must fall together with the references: left at 1, it would make LoadColourMaterials
// return early and the definition would hand out null materials.
void Starwake_DefVorkanActorNode::ReleaseColourMaterials()
{
    for (int c = int(VORKAN_COLOUR_COUNT) - 1; c >= 0; --c)
    {
        for (int p = 1; p >= 0; --p)
            FoeHold(m_apColourMaterials[c][p], static_cast<OvNodeBase*>(nullptr));
    }
    m_bColourMaterialsFound = 0;
}

void Starwake_DefVorkanActorNode::DeleteRuntimeData()
{
    OvDefActorNode::DeleteRuntimeData();
    ReleaseColourMaterials();
}

int Starwake_DefVorkanActorNode::Reset(OvMessage* pMessage)
{
    // Released first, because LoadColourMaterials does nothing while the found flag is set.
    ReleaseColourMaterials();
    LoadColourMaterials();
    m_uiBaseFlags |= Bnf_ResetPending;
    return 1;
}

uint32_t Starwake_DefVorkanActorNode::LoadColourMaterials()
{
    // One material found is enough to end the search until the next release. While none is found,
    // each call searches again.
    if (m_bColourMaterialsFound)
        return 1;
    OvApplicationInterface* pApp = OvGetApplication();
    if (!pApp)
        return 0;
    for (uint32_t c = 0; c < VORKAN_COLOUR_COUNT; ++c)
    {
        for (uint32_t p = 0; p < 2; ++p)
        {
            char acName[64];
            // Colour 2 and part 0 give "OvMaterial_Uid_Vorkan_Body_Blue".
            std::snprintf(acName, sizeof(acName), "OvMaterial_Uid_Vorkan_%s_%s", g_apcParts[p], g_apcVorkanColours[c]);
            // The search hands a reference over: the field takes it.
            OvNodeBase* pFound = pApp->FindNodeByName(acName);
            if (!pFound)
                continue;
            FoeHold(m_apColourMaterials[c][p], pFound);
            // Comes after FoeHold, so the material is held throughout; without it each lookup
            // would leave one reference too many.
            OvNodeBase::Release(pFound);
            m_bColourMaterialsFound = 1;
        }
    }
    return m_bColourMaterialsFound;
}

OvSgNode* Starwake_DefVorkanActorNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                      int bWithChildren)
{
    return FoeCreateActorInstance(this, Starwake_SgVorkanActorNode::s_Rtti, uiId, pcName, pParent, bWithChildren);
}

// --- Instance ------------------------------------------------------------------------------

Starwake_SgVorkanActorNode::Starwake_SgVorkanActorNode()
{
    m_bTurnOnSpotAllowed = 0;
}

Starwake_SgVorkanActorNode::~Starwake_SgVorkanActorNode()
{
    // The sound pointers are plain, so the references PostReset took must be given back by hand.
    for (int i = SOUND_COUNT - 1; i >= 0; --i)
        FoeHold(m_apSounds[i], static_cast<OvSgNode*>(nullptr));
}

void Starwake_SgVorkanActorNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // Only an object of exactly this class declares these; for a derived class nothing is added
    // here.
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    FoeDeclareGuardAndPatrolAttributes(pRoot, m_Part, 360.0f);
    const OvAttributeType syncedFlag = MakeAttributeType(0x405u | ATTR_STATE | ATTR_NOT_SAVED);
    const OvAttributeType syncedReal = MakeAttributeType(ATTR_TYPE_F32 | ATTR_STATE | ATTR_NOT_SAVED);
    pRoot->AddAttribute("Random_Fire", syncedFlag, &Random_Fire);
    pRoot->AddAttribute("OnPatrolSpline", syncedFlag, &m_Part.OnPatrolSpline);
    pRoot->AddAttribute("PatrolSplineTime", syncedReal, &m_Part.PatrolSplineTime);
    // The names are added in array order, so the position in the list is the number stored: "Blue"
    // is 2.
    if (OvAttribute* pColour = pRoot->AddAttribute("VorkanColour", MakeAttributeType(0x705u), &VorkanColour))
        for (const char* pcName : g_apcVorkanColours)
            pColour->AddEnumName(pcName);
}

void Starwake_SgVorkanActorNode::RegisterKindStates()
{
    m_BehaviourMachine.RegisterState(new FoeActorBehaviour_DEFAULT);
    m_BehaviourMachine.RegisterState(new VorkanActorBehaviour_GUARD);
    m_BehaviourMachine.RegisterState(new VorkanActorBehaviour_PATROL);
    m_BehaviourMachine.RegisterState(new VorkanActorBehaviour_PURSUE);
    // AttackClimbingPlayer looks for this prototype and does nothing without it.
    m_BehaviourMachine.RegisterState(new VorkanActorBehaviour_ATTACK);
}

int Starwake_SgVorkanActorNode::Init()
{
    FoeKindNode::Init();
    // Set after the base Init, so the value holds whatever that call does to it.
    m_bTurnOnSpotAllowed = 0;
    return 1;
}

int Starwake_SgVorkanActorNode::Reset(OvMessage* pMessage)
{
    for (OvSgNode* pSound : m_apSounds)
        FoeStopSound(pSound);
    FoeKindNode::Reset(pMessage);
    // Matches the silence made above. A word left at 1 would play the stop sound of a Vorkan that
    // is standing still.
    m_auiSoundPlaying[0] = m_auiSoundPlaying[1] = m_auiSoundPlaying[2] = 0;
    Random_Fire = 0;
    ApplyColourVariant();
    if (OvSgAnimatorNode* pAnimator = GetTransformAnimator())
        pAnimator->ClearAllChannelMatrices();
    return 1;
}

void Starwake_SgVorkanActorNode::PostReset()
{
    OvSgActorNode::PostReset();
    m_Part.Setup(1);
    for (uint32_t i = 0; i < SOUND_COUNT; ++i)
        FoeFindSound(this, m_apSounds[i], g_apcSoundNames[i]);
    // The link may have just listed the entities (at the start of play the
    // reset ran before it): they take the colour now. Applying again adds nothing.
    ApplyColourVariant();
    auto* pParent = dynamic_cast<OvSgTransformNode*>(GetParent());
    if (!pParent)
        return;
    // The gun joint is searched in the parent's animator, so that one is looked up first if the
    // parent has none yet. Without a transform parent the joint index keeps its value.
    if (!pParent->GetAnimator())
        pParent->FindAnimatorNode();
    m_iGunJoint = FoeFindJointByLeaf(dynamic_cast<OvSgAnimatorNode*>(pParent->GetAnimator()), "OV_ENTITY_exterminator");
}

void Starwake_SgVorkanActorNode::Update()
{
    if (OvWindowManagerBase* pWindows = OvWindowManagerBase::Get())
        pWindows->AppendLateUpdate(this);
    m_Part.Update();
    const float fFrameTime = OvActorStateBase::GetFrameTime();
    // IsTurning divides by the frame time. When no time passes, the sounds and their state words
    // stay as they are.
    if (fFrameTime != 0.0f)
    {
        const bool bMoving = IsMovingThisFrame();
        UpdateLoopSound(m_apSounds[SOUND_MOVE], m_apSounds[SOUND_MOVE + 1], m_apSounds[SOUND_MOVE + 2], bMoving,
                        m_auiSoundPlaying[0]);
        UpdateLoopSound(m_apSounds[SOUND_DOME], m_apSounds[SOUND_DOME + 1], m_apSounds[SOUND_DOME + 2],
                        IsTurning(m_Part.GetFocusYaw(), fFrameTime), m_auiSoundPlaying[1]);
        UpdateLoopSound(m_apSounds[SOUND_TORSO], m_apSounds[SOUND_TORSO + 1], m_apSounds[SOUND_TORSO + 2],
                        IsTurning(m_Part.GetAimYaw(), fFrameTime), m_auiSoundPlaying[2]);
        // Only a standing Vorkan is turned to its target here; while it moves, its facing is left
        // to the code that moves it. The facing is written before the actor's update below.
        if (!bMoving)
            FaceAimTarget();
    }
    OvSgActorNode::Update();
    AttackClimbingPlayer();
}

bool Starwake_SgVorkanActorNode::IsMovingThisFrame()
{
    OvSgTransformNode* pTransform = GetTransformNode();
    if (!pTransform)
        return false;
    const float fFrameTime = OvActorStateBase::GetFrameTime();
    if (!(fFrameTime > 0.0f))
        return false;
    // The two frame buffers hold the positions of this frame and the one before, so their
    // difference over the frame time is the velocity. 1 mm in 1/60 s is 0.06 m/s; squared that is
    // 0.0036, well over the limit.
    const OvVector3 v = (pTransform->GetWorldMatrix(FrameBufferIndex.load()).GetTranslation() -
                         pTransform->GetWorldMatrix(OtherFrameBufferIndex.load()).GetTranslation()) *
                        (1.0f / fFrameTime);
    return v.LengthSquared() > kMovingSquared;
}

void Starwake_SgVorkanActorNode::FaceAimTarget()
{
    auto* pTarget = dynamic_cast<OvSgTransformNode*>(m_AIManager.m_pAimTarget);
    OvSgTransformNode* pTransform = GetTransformNode();
    if (!pTarget || !pTransform)
        return;
    OvVector3 d = pTarget->WorldMatrix().GetTranslation() - pTransform->WorldMatrix().GetTranslation();
    // Flattened so that a target higher or lower does not tilt the facing: an offset of (3, 5, 4)
    // becomes (3, 0, 4), has length 5 and ends as (0.6, 0, 0.8).
    d.y = 0.0f;
    const float fLength = d.Length();
    // A target straight above or below leaves no length to divide by; the vector is then written
    // as it is.
    if (fLength > kShortest)
        d = d * (1.0f / fLength);
    m_vDesiredFacing = d;
    m_vMoveDirection = d;
}

void Starwake_SgVorkanActorNode::AttackClimbingPlayer()
{
    // A Vorkan that has not been alerted ignores the climb.
    if (m_AIManager.m_uiAlertLevel == 0)
        return;
    const OvAdventureGameManager* pGame = OvAdventureGameManager::Get();
    const OvSgActorNode* pPlayer = pGame ? pGame->GetPlayerActorNode() : nullptr;
    if (!pPlayer || !pPlayer->m_ActionMachine.GetTop() ||
        pPlayer->m_ActionMachine.GetTopId() != OV_ACTOR_ACTION_CLIMB_1M)
        return;
    // The climb lasts many frames and this runs in each of them; without the test for ATTACK on
    // top the attack would be requested again every time.
    if (m_BehaviourMachine.GetTopId() == OV_ACTOR_BEHAVIOUR_ATTACK ||
        !m_BehaviourMachine.GetPrototype(OV_ACTOR_BEHAVIOUR_ATTACK))
        return;
    m_BehaviourMachine.ChangeState(OV_ACTOR_BEHAVIOUR_ATTACK, 1, 0);
}

// Acts on changes of the on flag, with ruiState as its memory. Over the frames on, on, off, off
// the first triggers start and loop together, the second only keeps the loop alive, the third
// stops both and plays the stop sound, and the fourth does nothing.
void Starwake_SgVorkanActorNode::UpdateLoopSound(OvSgNode* pStart, OvSgNode* pLoop, OvSgNode* pStop, bool bOn,
                                                 uint32_t& ruiState)
{
    // The group works only as a whole: if one of its three sounds is missing, the other two stay
    // untouched as well.
    if (!GetTransformNode() || !pStart || !pLoop || !pStop)
        return;
    if (bOn && ruiState == 0)
    {
        if (!IsActive(pStart))
            pStart->Trigger(nullptr);
        if (!IsActive(pLoop))
            pLoop->Trigger(nullptr);
        // Motion that resumes while the stop sound still runs cuts that sound off.
        if (IsEnabled(pStop))
            pStop->StopTrigger(nullptr);
        ruiState = 1;
    }
    else if (bOn)
    {
        // A loop that ended while on starts again.
        if (!IsActive(pLoop))
            pLoop->Trigger(nullptr);
    }
    else if (ruiState == 1)
    {
        if (IsEnabled(pStart))
            pStart->StopTrigger(nullptr);
        pLoop->StopTrigger(nullptr);
        if (!IsActive(pStop))
            pStop->Trigger(nullptr);
        ruiState = 0;
    }
}

void Starwake_SgVorkanActorNode::LateUpdate()
{
    // The look must come first: the joints are turned from the yaws of the foe part.
    m_Part.UpdateLook();
    TurnHeadAndNeckJoints();
}

// Can be called any number of times: the set appended on the first call is found again through
// m_EntityOverrideSets and filled anew, so the entities do not collect sets.
void Starwake_SgVorkanActorNode::ApplyColourVariant()
{
    auto* pDef = dynamic_cast<Starwake_DefVorkanActorNode*>(GetDefinition());
    if (!pDef || !pDef->LoadColourMaterials())
        return;
    // Runs parallel to m_Entities by index and only grows; new entries start at 0, which means no
    // set appended yet.
    if (m_EntityOverrideSets.size() < m_Entities.m_uiCount)
        m_EntityOverrideSets.resize(m_Entities.m_uiCount, 0u);
    for (uint32_t i = 0; i < m_Entities.m_uiCount; ++i)
    {
        // The list opens with the transform node, which need not be an entity.
        auto* pEntity = dynamic_cast<OvSgEntityNode*>(static_cast<OvNodeBase*>(m_Entities.m_ppItems[i]));
        // Set 0 holds the entity's own materials and is read below, so an entity without sets is
        // passed over.
        if (!pEntity || pEntity->m_OverrideSets.empty())
            continue;
        const size_t uiMaterials = pEntity->m_OverrideSets[0].size();
        uint32_t& ruiSet = m_EntityOverrideSets[i];
        // 0 can mean "none" because that set is the entity's own. A number past the end means the
        // entity has fewer sets than when it was stored, so a new one is appended. With one set
        // present, the new one gets number 1.
        if (ruiSet == 0 || ruiSet >= pEntity->m_OverrideSets.size())
        {
            // One empty record per material of the entity.
            pEntity->m_OverrideSets.emplace_back(uiMaterials);
            ruiSet = uint32_t(pEntity->m_OverrideSets.size() - 1);
        }
        // One byte per material slot; it names the set the slot draws from, 0 being the entity's
        // own.
        if (pEntity->m_OverrideFlagBytes.size() < uiMaterials)
            pEntity->m_OverrideFlagBytes.resize(uiMaterials, 0u);
        // Both references are taken only now, because appending a set above may move the others in
        // memory.
        const OvMaterialOverrideSet& rOwn = pEntity->m_OverrideSets[0];
        OvMaterialOverrideSet& rSet = pEntity->m_OverrideSets[ruiSet];
        // "Red" and numbers outside the list go back to the model's own materials: the appended
        // set lets go of what an earlier colour put there and each slot points to set 0 again. The
        // emptied set stays for the next colour.
        if (VorkanColour == 0 || VorkanColour >= VORKAN_COLOUR_COUNT)
        {
            for (OvMaterialOverrideEntry& rEntry : rSet)
                FoeHold(rEntry.m_pMaterial, static_cast<OvNodeBase*>(nullptr));
            std::fill(pEntity->m_OverrideFlagBytes.begin(), pEntity->m_OverrideFlagBytes.end(), uint8_t(0));
            continue;
        }
        for (uint32_t p = 0; p < 2; ++p)
        {
            OvNodeBase* pMaterial = pDef->GetColourMaterial(VorkanColour, p);
            // A colour may lack one of its two materials; the slot for that part is then left as
            // it is.
            if (!pMaterial)
                continue;
            char acText[16];
            std::snprintf(acText, sizeof(acText), "Vorkan_%s", g_apcParts[p]);
            for (uint32_t f = 0; f < rOwn.size() && f < rSet.size(); ++f)
            {
                const OvNodeBase* pOwn = rOwn[f].m_pMaterial;
                // A slot without a material gets a name that matches neither part, so it is never
                // replaced.
                const char* pcName = pOwn ? pOwn->GetNameOrDefault() : "NoName";
                if (!strcasestr(pcName, acText))
                    continue;
                // The slot is matched by the entity's own material but written in the appended
                // set, so the original stays for the way back to "Red". If slot 0 is the "Part"
                // material, slot 1 the "Body" and the set is number 1, the bytes end as 1, 1.
                FoeHold(rSet[f].m_pMaterial, pMaterial);
                pEntity->m_OverrideFlagBytes[f] = uint8_t(ruiSet);
                // Each part replaces only the first slot whose name matches.
                break;
            }
        }
    }
}
