/*
 * Runs a character as a node of the scene tree, with a behaviour machine and an action machine
 * that step in that order. Init fills both machines with their states, and BindParts, called from
 * Init and again from Link, attaches the parent transform, the entities, a camera, the skeleton
 * channels and the animation controller. Reset drops the controller and the camera and clears the
 * machines, and the next Link binds them again. Most links to other nodes are counted references,
 * so they are changed through setters or helpers that pair each AddRef with a Release. Inventory,
 * objectives, audio and many lookups may be absent, and the methods test for that.
 */
#include "actor/OvSgActorNode.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "actor/OvActorAudio.h"
#include "actor/OvActorIds.h"
#include "actor/OvActorState_Action_Generic.h"
#include "actor/OvActorState_Action_Ledge.h"
#include "actor/OvActorState_Action_MOVING.h"
#include "actor/OvActorState_Action_Stealth.h"
#include "actor/OvActorState_Behaviour_HUMANCONTROL.h"
#include "actor/OvActorState_Behaviour_PATHFINDTO.h"
#include "actor/OvActorState_Behaviour_Simple.h"
#include "actor/OvDefActorNode.h"
#include "anim/OvAnimController.h"
#include "anim/OvDefAnimatorNode.h"
#include "anim/OvSgAnimStreamNode.h"
#include "anim/OvSgAnimatorNode.h"
#include "core/OV_RTTI.h"
#include "core/OvDefNodeRecord.h"
#include "core/OvMatrix44.h"
#include "core/OvNodeSearch.h"
#include "core/OvSgTransformNode.h"
#include "core/OvfRGBA.h"
#include "platform/OvPlayerInputOptions.h"
#include "render/OvEntityStandIns.h"
#include "render/OvResEntity.h"
#include "render/OvSgEntityNode.h"
#include "render/OvSgRenderNode.h"
#include "script/OvLuaNodeMethods.h"
#include "script/OvLuaScriptManager.h"
#include "script/OvScriptGameServices.h"
#include "world/OvDefCameraNode.h"
#include "world/OvSgCameraNode.h"


OV_RTTI OvSgActorNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgActorNode", &OvSgNode::s_Rtti, OvMakeClassId("OARS"), 0,
                              uint32_t(sizeof(OvSgActorNode)),
                              &g_pAdventureGameManagerSlot, &OvNewObject<OvSgActorNode>);

namespace
{
// Setting the link to null gives back the reference it held. The cast is needed so that the
// template can deduce its type from a null argument.
template <class T>
void Drop(T*& rpLink)
{
    OvSetCountedLink(rpLink, static_cast<T*>(nullptr));
}

// Releases the array's counted items and empties it, keeping the storage.
void ReleaseItems(OvPtrArray& rArray)
{
    // The caller must own one reference per item, as BindParts arranges for m_Entities.
    for (uint32_t i = 0; i < rArray.GetCount(); ++i)
        OvNodeBase::Release(static_cast<OvNodeBase*>(rArray.Get(i)));
    rArray.m_uiCount = 0;
}
}  // namespace

OvSgActorNode::OvSgActorNode()
{
    ActorArrayInit(&m_Entities);
    ActorArrayInit(&m_FocusCandidates);
    ActorArrayInit(&m_FocusCandidateRenderables);
    // Without a factory the inventory and objectives stay null, which is why later methods test
    // m_Inventory before using it.
    if (OvActorScreenFactory* pFactory = OvGetActorScreenFactory())
    {
        m_Inventory = pFactory->CreateInventory(this);
        m_Objectives = pFactory->CreateObjectiveList(this);
    }
    for (OvMatrix44& rMatrix : m_GroundedHistory)
        for (auto& rRow : rMatrix.m)
            for (float& f : rRow)
                f = 0.0f;
    ResetMotionVectors();
}

// Releases in this order: the wait stream, the callback, both machines
// (behaviours first), the objectives, the inventory, the focus, the camera,
// expression and sound references, the entities, the transform node and the
// controller; the AI and physics objects go with the members.
OvSgActorNode::~OvSgActorNode()
{
    Drop(m_pWaitStream);
    m_CallbackFunction = OvString();
    Drop(m_pCallbackNode);
    m_BehaviourMachine.Teardown();
    m_ActionMachine.Teardown();
    m_Objectives.reset();
    m_Inventory.reset();
    Drop(m_pFocusRenderable);
    SetFocusObject(nullptr);
    ActorArrayFree(&m_FocusCandidateRenderables);
    ActorArrayFree(&m_FocusCandidates);
    Drop(m_pActorCamera);
    Drop(m_pExpression);
    Drop(m_pPrevExpression);
    Drop(m_pSpeechAudio);
    Drop(m_pDialogAudioDef);
    ReleaseItems(m_Entities);
    ActorArrayFree(&m_Entities);
    SetTransformNode(nullptr);
    SetAnimController(nullptr);
}

// Prepares both machines without registering states; Init does its own building and then adds
// them.
void OvSgActorNode::BuildStateMachines()
{
    m_ActionMachine.Build(this, OV_ACTOR_ACTION_COUNT);
    m_BehaviourMachine.Build(this, OV_ACTOR_BEHAVIOUR_COUNT);
}

// Returns 0, with nothing set up, unless the node has an actor definition; otherwise 1. Each
// machine is built, given its states and only then put into its first one.
int OvSgActorNode::Init()
{
    if (!GetActorDefinition())
        return 0;
    m_ActionMachine.Build(this, OV_ACTOR_ACTION_COUNT);
    for (OvActorStateBase* pState : std::initializer_list<OvActorStateBase*>{
             new OvActorState_Action_RESTING, new OvActorState_Action_MOVING, new OvActorState_Action_STEALTH,
             new OvActorState_Action_Turn90_L, new OvActorState_Action_Turn90_R, new OvActorState_Action_Turn180_L,
             new OvActorState_Action_Turn180_R, new OvActorState_Action_STEP_LEFT,
             new OvActorState_Action_STEP_RIGHT, new OvActorState_Action_STEP_BACK, new OvActorState_Action_DEATH,
             new OvActorState_Action_JUMP_2M, new OvActorState_Action_INTERACT_1M, new OvActorState_Action_CLIMB_1M,
             new OvActorState_Action_DROP_1M, new OvActorState_Action_WOBBLE_FRONT,
             new OvActorState_Action_MoveToStealth, new OvActorState_Action_StealthToMove})
        m_ActionMachine.RegisterState(pState);
    m_ActionMachine.ChangeState(OV_ACTOR_ACTION_RESTING, 2);

    m_BehaviourMachine.Build(this, OV_ACTOR_BEHAVIOUR_COUNT);
    for (OvActorStateBase* pState : std::initializer_list<OvActorStateBase*>{
             new OvActorState_Behaviour_DEFAULT, new OvActorState_Behaviour_HUMANCONTROL,
             new OvActorState_Behaviour_PATROL, new OvActorState_Behaviour_GUARD, new OvActorState_Behaviour_WAIT,
             new OvActorState_Behaviour_FOLLOW, new OvActorState_Behaviour_MOVE_AWAY,
             new OvActorState_Behaviour_PATHFINDTO, new OvActorState_Behaviour_MOVE, new OvActorState_Behaviour_FACE,
             new OvActorState_Behaviour_DEAD, new OvActorState_Behaviour_MOVE_NEARBY})
        m_BehaviourMachine.RegisterState(pState);
    m_BehaviourMachine.ChangeState(OV_ACTOR_BEHAVIOUR_DEFAULT, 2);

    BindSensorParams();
    m_bFalling = 0;
    m_fFallTime = 0.0f;
    AnimMotion = 1;
    ResetMotionVectors();
    CreateDialogAudio();
    // An actor not yet under a parent gets nothing bound here; Link calls BindParts again.
    BindParts();
    return 1;
}

// Makes the definition through which the actor's dialogue is played: streamed, not looped, not
// positional and not triggered by range. Without an audio service the present definition is kept.
void OvSgActorNode::CreateDialogAudio()
{
    OvActorAudio* pAudio = OvGetActorAudio();
    if (!pAudio)
        return;
    OvNodeBase* pDef = pAudio->CreateAudioDefinition();
    // The created definition's reference becomes the actor's.
    OvNodeBase::Release(m_pDialogAudioDef);
    m_pDialogAudioDef = pDef;
    // The old definition is already released by now, so when creation fails the actor simply has
    // none.
    if (!pDef)
        return;
    pAudio->SetDefinitionValue(pDef, "Streaming", 1.0f);
    pAudio->SetAudioFilename(pDef, "");
    pDef->SetName("Actor_Dialog");
    // Flags are passed as floats like the other values, with 0 for off.
    for (const char* pcFlag : {"PlayLooped", "TriggerWhenInRange", "Play3D"})
        pAudio->SetDefinitionValue(pDef, pcFlag, 0.0f);
    pAudio->SetDefinitionValue(pDef, "MinRadius", 5.0f);
    pAudio->SetDefinitionValue(pDef, "MaxRadius", 50.0f);
    pAudio->SetDefinitionValue(pDef, "Category", 3.0f);   // speech
    pAudio->SetDefinitionValue(pDef, "LeadOutTime", 0.1f);
}

namespace
{
// The world Z axis, normalised when long enough to normalise safely.
OvVector3 FacingOf(const OvMatrix44& world)
{
    OvVector3 facing = world.GetRow(2);
    // The limit corresponds to a length of about 1.2e-7. A shorter axis is returned as it is,
    // because dividing by so small a length would give a meaningless direction.
    if (facing.LengthSquared() >= 1.4210855e-14f)
        Vector3NormaliseGetLength(facing);
    return facing;
}

// The attribute of that name along the node's class chain, bound to the node,
// when it has the type code; else null. The interactables' highlight settings
// are read this way, their classes being above this folder.
OvAttribute* BoundAttribute(OvNodeBase* pNode, const char* pcName, uint32_t uiTypeCode)
{
    OvAttribute* pAttribute = LuaFindNodeAttribute(pNode, pcName);
    if (!pAttribute || pAttribute->GetTypeCode() != uiTypeCode)
        return nullptr;
    // Binding points the attribute's value into this node, so callers read it straight away,
    // before the attribute is bound to another one. The casts hand over the address of the
    // OvDummyBaseClass part.
    pAttribute->BindToObject(static_cast<void*>(static_cast<OvDummyBaseClass*>(pNode)));
    return pAttribute->m_pValue ? pAttribute : nullptr;
}

// A u32 attribute, or one bit of a word, as a flag; false when there is none.
bool ReadFlagAttribute(OvNodeBase* pNode, const char* pcName)
{
    const OvAttribute* pAttribute = BoundAttribute(pNode, pcName, ATTR_TYPE_U32);
    if (!pAttribute)
        return false;
    const uint32_t uiWord = *static_cast<const uint32_t*>(pAttribute->m_pValue);
    // For a word of 0x0A, bit index 3 gives true and bit index 2 gives false. A negative index
    // means the whole word is the flag, so 0x0A gives true.
    return pAttribute->m_iBitIndex >= 0 ? ((uiWord >> pAttribute->m_iBitIndex) & 1u) != 0 : uiWord != 0;
}

// The glow marks of a material: its render-state bit 0x40, base flag 0x20 and
// extension flag 0x80000000 (parameters changed).
void MarkMaterialForGlow(OvEntitySection&, OvEntityPacket& rPacket, void*)
{
    // The marks are set on the material itself, so other packets that use the same material get
    // them too. Packets without a material are skipped.
    OvNodeBase* pMaterial = rPacket.m_pMaterial;
    if (!pMaterial)
        return;
    if (uint32_t* puiWord = OvGetEntityMaterialAccess().GetKeyModifierWord(pMaterial))
        *puiWord |= 0x40u;
    pMaterial->m_uiBaseFlags |= 0x20u;
    pMaterial->m_uiExtFlags |= OV_MATERIAL_EXT_PARAMETERS_CHANGED;
}

// The glow queue (34) and colour for a render node, and the glow marks on the
// materials of an entity's sections.
void MarkForGlow(OvSgRenderNode* pRender, const OvVector4& colour)
{
    // The colour and queue are set on any render node, but only entity nodes have sections with
    // materials to mark.
    pRender->m_State.m_Colours.GlowColourMul = colour;
    pRender->RenderListOverride = 34;
    if (auto* pEntity = dynamic_cast<OvSgEntityNode*>(pRender))
        OvMarkEntityMaterialsForRefresh(pEntity);
}
}  // namespace

// Does nothing for a null entity or one without a resource. Only the first resource's packets are
// visited.
void OvMarkEntityMaterialsForRefresh(OvSgEntityNode* pEntity)
{
    if (OvResEntityBase* pResource = pEntity ? pEntity->GetFirstResource() : nullptr)
        pResource->ForEachPacket(&MarkMaterialForGlow, nullptr);
}

// Fills in the parts that are still missing, so it can be called repeatedly: a part already bound
// is kept. Without a parent it does nothing.
void OvSgActorNode::BindParts()
{
    OvSgNode* pParent = GetParent();
    if (!pParent)
        return;
    if (!m_pTransformNode)
    {
        if (auto* pTransform = dynamic_cast<OvSgTransformNode*>(pParent))
        {
            SetTransformNode(pTransform);
            m_vDesiredFacing = FacingOf(pTransform->WorldMatrix());
            ReleaseItems(m_Entities);
            // The transform goes first and the entities below it follow. A reference is added to
            // each item once the list is complete, to match the Release that ReleaseItems later
            // makes.
            m_Entities.Append(static_cast<void*>(static_cast<OvNodeBase*>(pTransform)));
            CollectDescendantsOfClass(pTransform, &OvSgEntityNode::s_Rtti, &m_Entities, nullptr);
            for (uint32_t i = 0; i < m_Entities.GetCount(); ++i)
                static_cast<OvNodeBase*>(m_Entities.Get(i))->AddRef();
        }
    }
    // Reset removes the camera but keeps the transform node, so this test is separate from the one
    // above and makes a new camera at the next Link.
    if (!m_pActorCamera && m_pTransformNode)
        CreateActorCamera();
    if (m_pTransformNode)
        BindChannels();
    // With the controller already bound, the move state and the action machine below are left
    // alone.
    if (m_pAnimController)
        return;
    // The search starts from the parent's first child, so the controller is expected among the
    // actor's siblings or below them.
    auto* pController = static_cast<OvSgAnimControllerNode*>(
        FindNodeOfTypeInTree(pParent->GetFirstChild(), OvSgAnimControllerNode::s_Rtti.GetClassId()));
    if (!pController)
        return;
    SetAnimController(pController);
    // A plain pointer into the controller's definition, with no reference of its own; Reset and
    // DeleteRuntimeData therefore clear it together with the controller. It stays null when no
    // state has "_Move" in its name.
    m_pMoveStateDef = nullptr;
    const OvDefNode* pDef = pController->GetDefinition();
    for (OvDefNode* pChild = pDef ? pDef->GetFirstChildDef() : nullptr; pChild; pChild = pChild->GetNextSiblingDef())
    {
        if (OV_RTTI::IsKindOfByName(pChild->GetRtti(), "OvDefACStateNode") &&
            std::strstr(pChild->GetNameOrDefault(), "_Move"))
        {
            m_pMoveStateDef = pChild;
            break;
        }
    }
    // Init leaves the machine in RESTING; finding a controller moves it to MOVING unless that
    // state is already on top.
    if (m_ActionMachine.GetTopId() != OV_ACTOR_ACTION_MOVING)
        m_ActionMachine.ChangeState(OV_ACTOR_ACTION_MOVING, 1);
}

void OvSgActorNode::RemoveActorCamera()
{
    if (!m_pActorCamera)
        return;
    // Read before the camera leaves the tree. The instance is removed first and its definition
    // second, while the actor's own reference keeps the camera alive until the final Drop.
    OvDefNode* pCameraDef = m_pActorCamera->GetDefinition();
    m_pActorCamera->RemoveFromTree(1, 0);
    if (pCameraDef)
        pCameraDef->RemoveFromTree(1, 0);
    Drop(m_pActorCamera);
}

// Creates a camera definition under the actor's definition and an instance of it under the actor.
// RemoveActorCamera has to undo both, or definitions would pile up with each reset.
void OvSgActorNode::CreateActorCamera()
{
    OvDefActorNode* pActorDef = GetActorDefinition();
    if (!pActorDef)
        return;
    OvString name;
    // An actor named Guard gets a camera named Guard_ActorCameraNode.
    name.Format("%s%s", GetNameOrDefault(), "_ActorCameraNode");
    auto* pCameraDef = new OvDefCameraNode;
    // Holds the definition through the calls below; the matching Release follows once the instance
    // has been made.
    pCameraDef->AddRef();
    pCameraDef->NearZ = 1.0f;
    pCameraDef->FarZ = 2.5f;
    pCameraDef->HorizFov = 60.0f;
    pCameraDef->VertFov = 60.0f;
    pCameraDef->Perspective = 1;
    // Row 3 is the translation: 0.857 up and 1 back along Z from the actor.
    pCameraDef->m_LocalToWorld.SetRow(3, OvVector3(0.0f, 0.857f, -1.0f));
    pCameraDef->m_LocalToWorld.m[3][3] = 1.0f;
    pCameraDef->SetName(name.GetCString());
    pActorDef->AddChild(pCameraDef);
    // The instance's reference becomes the actor's; the definition is kept by
    // its parent definition and its instance.
    OvSgNode* pInstance = pCameraDef->CreateInstance(0, name.GetCString(), this, 1);
    OvNodeBase::Release(pCameraDef);
    m_pActorCamera = dynamic_cast<OvSgCameraNode*>(pInstance);
    // If the instance is not a camera, the reference taken on it is given back and the actor goes
    // without.
    if (!m_pActorCamera)
    {
        OvNodeBase::Release(pInstance);
        return;
    }
    m_pActorCamera->m_uiTransformFlags |= OV_TF_INHERIT_TRANSFORM;
    // The actor makes its camera again at every reset, so the camera never goes
    // back under a saved parent; a counted one would be the actor itself, which
    // the camera would then keep alive after the act dropped it.
    OvSetCountedLink(m_pActorCamera->m_pSavedParent, static_cast<OvSgNode*>(nullptr));
}

// Looks up the head, neck and torso channels by name in the animator's rig. m_pTransformNode must
// be set, which BindParts checks before calling.
void OvSgActorNode::BindChannels()
{
    if (!m_pTransformNode->GetAnimator())
        m_pTransformNode->FindAnimatorNode();
    auto* pAnimator = dynamic_cast<OvSgAnimatorNode*>(m_pTransformNode->GetAnimator());
    auto* pRig = pAnimator ? dynamic_cast<OvDefAnimatorNode*>(pAnimator->GetDefinition()) : nullptr;
    if (!pRig)
        return;
    std::vector<const char*> names(pRig->GetChannelCount());
    for (uint32_t i = 0; i < names.size(); ++i)
        names[i] = pRig->GetChannelName(i);
    const struct
    {
        // A reference to the actor's own field, so the loop below writes its result straight into
        // the actor.
        int32_t& riChannel;
        const char* pcName;
        const char* pcFallback;
    } channels[] = {{m_iHeadChannel, "Head", "OV_ENTITY_Head"},
                    {m_iNeckChannel, "Neck", "OV_ENTITY_Neck"},
                    {m_iTorsoChannel, "Torso", "OV_ENTITY_torso"}};
    for (const auto& c : channels)
    {
        // A channel found earlier is kept. For the rest the short name is tried first and the
        // prefixed one second; -1 remains when neither exists, and a later call tries again.
        if (c.riChannel != -1)
            continue;
        c.riChannel = FindNameIndexByLeaf(uint32_t(names.size()), names.data(), c.pcName);
        if (c.riChannel == -1)
            c.riChannel = FindNameIndexByLeaf(uint32_t(names.size()), names.data(), c.pcFallback);
    }
}

// Puts the focused object's renderable, and normally every entity below it, into the glow queue
// with the object's highlight colour. Nothing happens unless the object is a scene node and its
// renderable a render node.
void OvSgActorNode::HighlightFocusObject()
{
    auto* pObject = dynamic_cast<OvSgNode*>(m_pFocusObject);
    auto* pRenderable = dynamic_cast<OvSgRenderNode*>(m_pFocusRenderable);
    if (!pObject || !pRenderable)
        return;
    // Both flags are required, so a renderable that is disabled or not being rendered is left
    // unmarked.
    if ((pRenderable->m_uiBaseFlags & (Bnf_Enabled | Bnf_ActiveRender)) != (Bnf_Enabled | Bnf_ActiveRender))
        return;
    // The interactables answer the colour once they are installed; until then
    // the definition's "HighlightColour" is read by name.
    float afColour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (!OvGetActorGameServices().GetHighlightColour(pObject, afColour))
    {
        OvDefNode* pObjectDef = pObject->GetDefinition();
        const OvAttribute* pAttribute = pObjectDef ? BoundAttribute(pObjectDef, "HighlightColour", ATTR_TYPE_FRGBA) : nullptr;
        if (!pAttribute)
            return;
        const auto* pColour = static_cast<const OvfRGBA*>(pAttribute->m_pValue);
        afColour[0] = pColour->r;
        afColour[1] = pColour->g;
        afColour[2] = pColour->b;
        afColour[3] = pColour->a;
    }
    // An alpha of exactly 0 means the object wants no highlight.
    if (afColour[3] == 0.0f)
        return;
    const OvVector4 colour(afColour[0], afColour[1], afColour[2], afColour[3]);
    MarkForGlow(pRenderable, colour);
    if (ReadFlagAttribute(pObject, "OnlyGlowTopEntity"))
        return;
    // Holds plain pointers for the length of this call only, so the array is freed without
    // releasing its items.
    OvPtrArray entities;
    CollectDescendantsOfClass(pRenderable, &OvSgEntityNode::s_Rtti, &entities, nullptr);
    for (uint32_t i = 0; i < entities.GetCount(); ++i)
        MarkForGlow(static_cast<OvSgEntityNode*>(entities.Get(i)), colour);
    GrowArrayFree(&entities);
}

// Takes the actor into play after a load or reset: it registers the player, binds the parts,
// enters the default behaviour and refreshes the values that depend on the parent.
void OvSgActorNode::Link()
{
    if (m_AIManager.Stealth)
        m_AIManager.UpdatePlayerDetection();
    // Type 0 is the player's actor. OnRemovingFromTree clears the same two registrations for that
    // type.
    if (Current_ActorType == 0)
    {
        OvGetActorGameServices().SetPlayerActor(this);
        OvGetActorGameServices().SetCameraTargetActor(this);
    }
    BindParts();
    m_BehaviourMachine.ChangeState(OV_ACTOR_BEHAVIOUR_DEFAULT, 1);
    // A cosine curve from invisibility to visibility that never falls to zero: 0 gives 1.0, 0.5
    // gives 0.55 and 1 gives 0.1.
    m_fVisibility = 0.1f + 0.45f * (1.0f + std::cos(3.14159265f * m_fInvisibility));
    m_ParentTag = GetParent() ? GetParent()->GetTagOrDefault() : "NoTag";
    if (m_Inventory)
        m_Inventory->EnsureInit();
    if (ReturnToOriginOnLoad)
        if (OvSgTransformNode* pTransform = GetTransformNode())
            pTransform->ApplyManipulators();
    // Read again after the manipulators have been applied, so that the desired facing matches the
    // transform as it now stands.
    if (m_pTransformNode)
        m_vDesiredFacing = FacingOf(m_pTransformNode->WorldMatrix());
}

// Writes the opacity into the colour alpha of the transform node and the render nodes below it.
// m_fVisibility is not touched, so callers that want both to agree set it themselves.
void OvSgActorNode::SetVisibility(float fOpacity)
{
    OvSgTransformNode* pTransform = GetTransformNode();
    if (!pTransform)
        return;
    // The node itself, then its subtree in pre-order.
    std::vector<OvSgNode*> pending{pTransform};
    while (!pending.empty())
    {
        OvSgNode* pNode = pending.back();
        pending.pop_back();
        if (auto* pRender = dynamic_cast<OvSgRenderNode*>(pNode))
            pRender->m_State.m_Colours.ColourMul.w = fOpacity;
        std::vector<OvSgNode*> children;
        for (OvSgNode* pChild = pNode->GetFirstChild(); pChild; pChild = pChild->GetNextSibling())
            children.push_back(pChild);
        // Children go on the stack in reverse so that the first is popped first: for A and B, A
        // and its whole subtree are handled before B.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
}

// The fade values, focus and ambient dialogue are handled for every actor, but the machines are
// restarted only when InCutscene is 1.
void OvSgActorNode::OnCutSceneStart()
{
    if (InCutscene == 1)
    {
        // Both machines are emptied and the controller reset before the new states are entered, so
        // nothing from earlier play is left beneath them. The actor then waits, with MOVING as its
        // action.
        m_ActionMachine.Clear();
        m_BehaviourMachine.Clear();
        if (m_pAnimController)
            m_pAnimController->Reset(nullptr);
        m_ActionMachine.ChangeState(OV_ACTOR_ACTION_MOVING, 1);
        m_BehaviourMachine.ChangeState(OV_ACTOR_BEHAVIOUR_WAIT, 1);
        if (m_pAnimController)
            m_pAnimController->Update();
        if (OvSgAnimatorNode* pAnimator = GetTransformAnimator())
            pAnimator->ClearAllChannelMatrices();
        ReleaseHeadLook();
    }
    ClearFocusObject();
    // Returns the fade to its fully visible start, and the opacity is written to the render nodes
    // as well.
    m_bVisibilityFadeFadingOut = 1;
    m_fInvisibility = 0.0f;
    m_fInvisibilityTimer = 0.0f;
    m_fVisibility = 1.0f;
    SetVisibility(1.0f);
    OvGetActorGameServices().SetAmbientDialogueEnabled(false);
}

// Zero weights take the head and neck aim out of the pose, and the cleared target and velocity
// give the next look a fresh start.
void OvSgActorNode::ReleaseHeadLook()
{
    m_fHeadIKWeight = m_fHeadIKNeckWeight = 0.0f;
    m_vLookAtTarget = m_vLookAtVelocity = OvVector3();
}

// The part of the teardown that Reset and DeleteRuntimeData share. Behaviours are cleared before
// actions, the same order in which they step.
void OvSgActorNode::ReleaseRuntimeState()
{
    // The next update makes the collision body and its listener again.
    m_Physics.ReleaseBody();
    m_AIManager.Reset();
    StopAnimatorQueues(1);
    m_BehaviourMachine.Clear();
    m_ActionMachine.Clear();
}

// Returns the actor to its starting values and leaves the parts it dropped for the next Link to
// bind.
int OvSgActorNode::Reset(OvMessage* pMessage)
{
    m_fTurnSpeedOverride = -1.0f;
    // With no controller bound, the next BindParts searches again, finds the move state anew and
    // puts the action machine into MOVING.
    SetAnimController(nullptr);
    m_pMoveStateDef = nullptr;
    m_ControlInput = ActorInputSnapshot{};
    m_PrevControlInput = ActorInputSnapshot{};
    // Link makes both again.
    RemoveActorCamera();
    CurrentSpeedMps = m_fSpeedRate = TargetSpeedMps = 0.0f;
    m_vMoveDirection = OvVector3();
    m_vUp = OvVector3(0.0f, 1.0f, 0.0f);
    ReleaseRuntimeState();
    SaveGame_Behaviour = Start_Behaviour;
    if (m_Inventory)
        m_Inventory->Clear();
    if (OvSgTransformNode* pTransform = GetTransformNode())
        m_vDesiredFacing = FacingOf(pTransform->WorldMatrix());
    m_Physics.ClearProbes();
    m_bFalling = 0;
    m_fFallTime = 0.0f;
    AnimMotion = 1;
    m_vPrevPosition = OvVector3();
    ResetMotionVectors();
    ReleaseSpeech();
    ClearCallback();
    // The current type may have changed during play; it returns to the configured one, which Link
    // then uses to decide whether this is the player.
    Current_ActorType = m_ActorType;
    if (OvSgTransformNode* pTransform = GetTransformNode())
    {
        // Ends a glow: the model and every entity below it back to their own queues.
        if (auto* pRender = dynamic_cast<OvSgRenderNode*>(pTransform))
            pRender->RenderListOverride = 0;
        // A plain stack is enough here, since the order in which the queues are restored does not
        // matter.
        std::vector<OvSgNode*> pending;
        for (OvSgNode* pChild = pTransform->GetFirstChild(); pChild; pChild = pChild->GetNextSibling())
            pending.push_back(pChild);
        while (!pending.empty())
        {
            OvSgNode* pNode = pending.back();
            pending.pop_back();
            if (auto* pEntity = dynamic_cast<OvSgEntityNode*>(pNode))
                pEntity->RenderListOverride = 0;
            for (OvSgNode* pChild = pNode->GetFirstChild(); pChild; pChild = pChild->GetNextSibling())
                pending.push_back(pChild);
        }
    }
    InCutscene = 0;
    // Visibility is set to 1 for now, and Link works out the value that belongs to this
    // invisibility.
    m_fInvisibility = Invisibility;
    m_fInvisibilityTimer = 0.0f;
    m_bVisibilityFadeActive = m_bVisibilityFadeStopping = m_bVisibilityFadeFadingOut = 0;
    m_fVisibilityFadeVisibleTime = m_fVisibilityFadeOutTime = 0.0f;
    m_fVisibilityFadeInvisibleTime = m_fVisibilityFadeInTime = 0.0f;
    m_fVisibility = 1.0f;
    m_GlowColour = OvVector3(1.0f, 0.6f, 0.0f);
    m_fGlowLevel = m_fGlowRate = 0.0f;
    // The actor must update before its sibling animator.
    OvSgNode* pParent = GetParent();
    // Nothing is moved when the actor is already the first child.
    if (pParent && pParent->GetFirstChild() != this)
    {
        AddRef();   // the tree's reference goes while the actor is unlinked
        RemoveFromTree(0, 0);
        pParent->AddChildFirst(this);
        OvNodeBase::Release(this);
    }
    ReleaseHeadLook();
    // The base class comes last, after the actor's own state and its place in the tree are
    // settled.
    return OvSgNode::Reset(pMessage);
}

void OvSgActorNode::ReleaseSpeech()
{
    Drop(m_pPrevExpression);
    Drop(m_pExpression);
    Drop(m_pSpeechAudio);
}

// Gives up what the actor holds at run time and withdraws it from the game services, so that they
// keep no pointer to it.
void OvSgActorNode::DeleteRuntimeData()
{
    ReleaseRuntimeState();
    if (m_Inventory)
        m_Inventory->Clear();
    ReleaseSpeech();
    SetAnimController(nullptr);
    m_pMoveStateDef = nullptr;
    // The camera's definition hangs under the actor's, which may outlive this
    // actor: it goes with the camera rather than linger there.
    RemoveActorCamera();
    OvActorGameServices& rServices = OvGetActorGameServices();
    // The services are cleared only where they still name this actor, so another actor that took
    // over a role keeps it. The player registration goes along with the camera target.
    if (rServices.GetCameraTargetActor() == this)
    {
        rServices.SetCameraTargetActor(nullptr);
        rServices.SetPlayerActor(nullptr);
    }
    if (rServices.GetInventoryActiveActor() == this)
        rServices.ReleaseInventoryActor(this);
    if (rServices.GetPausingActor() == this)
        rServices.OpenPauseForActor(false, nullptr);
    OvSgNode::DeleteRuntimeData();
}

// Returns the inventory's result, or 0 when there is no inventory. A failure also prints a script
// message, which tolerates a null item and a missing name.
int OvSgActorNode::AddInventoryItem(OvNodeBase* pItem)
{
    const int iResult = m_Inventory ? m_Inventory->AddItem(pItem) : 0;
    if (!iResult)
    {
        const char* pcName = pItem ? OvGetActorGameServices().GetInventoryItemName(pItem) : "";
        if (OvLuaScriptManager* pScripts = OvLuaScriptManager::Get())
            pScripts->PrintMessage(
                "Unable to add inventory item \"%s\" (%s); have you added the item with the item editor?\n",
                pcName ? pcName : "", pItem ? pItem->GetNameOrDefault() : "NoName");
    }
    return iResult;
}

// This and the two queries below answer false when the actor has no inventory.
bool OvSgActorNode::RemoveInventoryItem(OvNodeBase* pItem)
{
    return m_Inventory && m_Inventory->RemoveItem(pItem);
}

bool OvSgActorNode::IsInventoryItem(OvNodeBase* pItem)
{
    return m_Inventory && m_Inventory->HasItem(pItem);
}

bool OvSgActorNode::IsUsingInventoryItem(OvNodeBase* pItem)
{
    return m_Inventory && m_Inventory->IsItemSelected(pItem);
}

// Returns 0 without a weapon, otherwise what the weapon service reports.
int OvSgActorNode::Fire()
{
    return m_pWeapon ? OvGetActorGameServices().FireWeapon(m_pWeapon, nullptr) : 0;
}

// Gives back the player camera and the ambient dialogue that OnCutSceneStart turned off. The state
// machines stay as the cutscene left them.
void OvSgActorNode::OnCutSceneEnd()
{
    if (OvScriptAdventureGame* pGame = OvGetScriptGameServices().m_pAdventureGame)
        pGame->ResetPlayerCamera(1);
    OvGetActorGameServices().SetAmbientDialogueEnabled(true);
}

// Stores the four durations and starts a cycle from fully visible, discarding any fade in
// progress. The render nodes' opacity is not changed here.
void OvSgActorNode::StartInvisibilityFading(float fVisibleTime, float fInvisibleTime, float fFadeOutTime,
                                            float fFadeInTime)
{
    m_bVisibilityFadeActive = 1;
    m_bVisibilityFadeStopping = 0;
    m_bVisibilityFadeFadingOut = 1;
    m_fVisibilityFadeVisibleTime = fVisibleTime;
    m_fVisibilityFadeInvisibleTime = fInvisibleTime;
    m_fVisibilityFadeOutTime = fFadeOutTime;
    m_fVisibilityFadeInTime = fFadeInTime;
    m_fInvisibility = 0.0f;
    m_fInvisibilityTimer = 0.0f;
    m_fVisibility = 1.0f;
}

void OvSgActorNode::FadeGlowUp(float fTime)
{
    const bool bTimed = std::fabs(fTime) > 0.001f;
    m_fGlowLevel = bTimed ? 0.0f : 1.0f;
    m_fGlowRate = bTimed ? 1.0f / fTime : 1.0f;
}

// The mirror of FadeGlowUp: a time of 4 starts at 1 with a rate of -0.25, and a time near zero
// sets the level to 0 at once.
void OvSgActorNode::FadeGlowDown(float fTime)
{
    const bool bTimed = std::fabs(fTime) > 0.001f;
    m_fGlowLevel = bTimed ? 1.0f : 0.0f;
    m_fGlowRate = bTimed ? -1.0f / fTime : -1.0f;
}

// Behaviours step first, so the action machine sees what they changed in the same update.
void OvSgActorNode::UpdateStateMachines()
{
    m_BehaviourMachine.Step();
    m_ActionMachine.Step();
}

// Null when there is no definition or it is of another class, so callers test the result.
OvDefActorNode* OvSgActorNode::GetActorDefinition() const
{
    return dynamic_cast<OvDefActorNode*>(GetDefinition());
}

// The new controller is referenced before the old one is released. Passing the one already bound
// would otherwise risk destroying it in between.
void OvSgActorNode::SetAnimController(OvSgAnimControllerNode* pController)
{
    if (pController)
        pController->AddRef();
    if (m_pAnimController)
        OvNodeBase::Release(m_pAnimController);
    m_pAnimController = pController;
}

// Takes and gives back references in the same order as SetAnimController, for the same reason.
void OvSgActorNode::SetTransformNode(OvSgTransformNode* pNode)
{
    if (pNode)
        pNode->AddRef();
    if (m_pTransformNode)
        OvNodeBase::Release(m_pTransformNode);
    m_pTransformNode = pNode;
}

// Falls back to an ancestor of the transform class until BindParts has bound one. The result can
// be null and carries no extra reference.
OvSgTransformNode* OvSgActorNode::GetTransformNode()
{
    if (m_pTransformNode)
        return m_pTransformNode;
    return static_cast<OvSgTransformNode*>(OvSgNode::FindParentOfClass(this, &OvSgTransformNode::s_Rtti));
}

OvMatrix44 OvSgActorNode::GetModelWorldMatrix()
{
    if (OvSgTransformNode* pNode = GetTransformNode())
        return pNode->WorldMatrix();
    return OvMatrix44::Identity;
}

void OvSgActorNode::SetPosition(const OvVector3& point)
{
    m_Physics.SyncBodyToActor();
    OvSgTransformNode* pNode = GetTransformNode();
    if (!pNode)
        return;
    // Only the translation row changes, so rotation and scale are kept. This is the local matrix,
    // so the point is relative to the transform's parent.
    OvMatrix44* pLocal = pNode->GetLocalMatrixForWrite();
    pLocal->m[3][0] = point.x;
    pLocal->m[3][1] = point.y;
    pLocal->m[3][2] = point.z;
}

// The sensors point into the definition's parameters and do not copy them. Without a definition
// the pointers are null.
void OvSgActorNode::BindSensorParams()
{
    const OvDefActorNode* pDef = GetActorDefinition();
    for (uint32_t i = 0; i < OV_SENSOR_COUNT; ++i)
        m_AIManager.m_aSensors[i].m_pParams = pDef ? &pDef->m_aSensors[i] : nullptr;
}

OvSgActorNode* OvSgActorNode::GetMostAlarmingDetectedActor() const
{
    // The order of this list is the ranking: an actor detected by the attack sensor is returned
    // even when others have detected someone too.
    for (uint32_t i : {OV_SENSOR_ATTACK, OV_SENSOR_SIGHT_DANGER, OV_SENSOR_HEARING_DANGER, OV_SENSOR_SIGHT_WARNING,
                       OV_SENSOR_MOTION, OV_SENSOR_HEARING_WARNING})
    {
        if (OvSgActorNode* pActor = m_AIManager.m_aSensors[i].m_pDetected)
            return pActor;
    }
    return nullptr;
}

// An actor is stored as its transform node, so the saved target is the model's place in the world.
// An actor without one stores null.
void OvSgActorNode::SetSaveTargetNode(OvNodeBase* pNode)
{
    if (auto* pActor = dynamic_cast<OvSgActorNode*>(pNode))
        pNode = pActor->GetTransformNode();
    OvActorAIManager::SetNode(m_AIManager.SaveTargetNode, pNode);
}

void OvSgActorNode::OnRemovingFromTree()
{
    if (Current_ActorType == 0)
    {
        OvGetActorGameServices().SetCameraTargetActor(nullptr);
        OvGetActorGameServices().SetPlayerActor(nullptr);
    }
    if (OvSgTransformNode* pTransform = GetTransformNode())
    {
        if (!pTransform->GetAnimator())
            pTransform->FindAnimatorNode();
        OvSgTransformNode* pAnimator = pTransform->GetAnimator();
        // The hook is cleared only if it is this actor, since it may belong to another node. Left
        // in place, it would have the animator keep pointing at an actor that has left the tree.
        if (pAnimator && pAnimator->m_pPostUpdateHook == this)
            pAnimator->SetPostUpdateHook(nullptr);
    }
    OvSgNode::OnRemovingFromTree();
}

// The present input becomes the previous one before it is overwritten, so the two can be compared
// to find changes. One call per input sample is needed for that to hold.
void OvSgActorNode::SetControlInput(const ActorInputSnapshot& rInput)
{
    m_PrevControlInput = m_ControlInput;
    m_ControlInput = rInput;
    // The vectors carry four floats; the last is zeroed so that whatever the caller left there
    // does not enter later vector arithmetic.
    for (float* pVector : {m_ControlInput.look, m_ControlInput.move, m_ControlInput.inputMove,
                           m_ControlInput.cameraForward, m_ControlInput.cameraRight})
        pVector[3] = 0.0f;
}
