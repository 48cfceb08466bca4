// The interactables manager: the actors' candidate arrays, the two modes,
// the debug lines; the interaction messages to the scripts; and the whole
// road from an actor's focus choice to a script function.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OvInteractableTestFixture.h"
#include "actor/OvActorGameServices.h"
#include "actor/OvActorIds.h"
#include "actor/OvActorState_Behaviour_HUMANCONTROL.h"
#include "core/OvMessage.h"
#include "game/OvAdventureGameManager.h"
#include "render/OvSgEntityNode.h"
#include "render/debug/OvRecordingDebugManager.h"
#include "script/OvScriptGameServices.h"
#include "world/OvSgCameraNode.h"

namespace
{
// Camera behind and above the actor at the origin, which faces +Z; the eye
// point is (0, 2, 0).
class InteractablesManagerTest : public InteractableFixture
{
protected:
    // The base fixture is set up first, because the camera and the actor are made with its
    // helpers.
    void SetUp() override
    {
        InteractableFixture::SetUp();
        MakeActiveCamera(Translation(0, 3, -5));
        m_pActor = MakeGameActor("rovan", OvVector3());
    }
    // An interactable on a fresh entity at the position.
    OvSgInteractableNode* Place(const char* pcName, const OvVector3& at, OvDefInteractableNode* pDef = nullptr)
    {
        // The entity carries the position and the interactable hangs below it. With a null pDef
        // the object still ends up with a definition, which the message tests read back and
        // change.
        const std::string entity = std::string(pcName) + "_entity";
        return MakeInteractable(pcName, MakeEntity(entity.c_str(), Translation(at.x, at.y, at.z)), pDef);
    }
    // Each call runs a whole manager frame before reading the names, so two calls in a row are two
    // frames.
    std::vector<std::string> Update()
    {
        m_pManager->Update();
        return CandidateNames(m_pActor);
    }
    // Projects the world point through the current camera and puts the pointer there, so the
    // camera has to be in place first.
    void PointAt(const OvVector3& point)
    {
        const OvVector3 screen = m_pCamera->WorldToScreen(point);
        m_Screens.m_fX = screen.x;
        m_Screens.m_fY = screen.y;
    }
    using Names = std::vector<std::string>;

    OvSgActorNode* m_pActor = nullptr;
};

// A node that records the messages it receives.
class RecordingNode : public OvSgNode
{
public:
    // Text and number are stored at the same index of the two vectors. Nothing is passed on to the
    // base class.
    void HandleMessage(OvMessage* pMessage) override
    {
        m_Texts.push_back(pMessage->m_Text.GetCString());
        m_Params.push_back(pMessage->m_uiParam);
    }
    std::vector<std::string> m_Texts;
    std::vector<uint32_t> m_Params;
};

// A channel that records what reaches it.
class RecordingChannel : public OvMessageHandlerBase
{
public:
    RecordingChannel()
    {
        // The SYSTEM part of the destination test finds this channel by these two names, so they
        // must match the category and message name set there.
        m_Name = "INTERACT_TEST";
        AddMessage("PING", 0);
    }
    void HandleMessage(OvMessage* pMessage) override { m_Texts.push_back(pMessage->m_Text.GetCString()); }
    std::vector<std::string> m_Texts;
};
}  // namespace

// Objects are listed in reverse order of creation. From the eye point (0, 2, 0), "first" is about
// 1.9 away and is listed, while "far" is about 6.1 away and is left out.
TEST_F(InteractablesManagerTest, CandidatesKeepTheListOrderAndPairEachObjectWithItsEntity)
{
    Place("first", OvVector3(0.5f, 1, 1.5f));
    Place("second", OvVector3(-0.5f, 1, 1.5f));
    Place("far", OvVector3(0, 1, 6));
    MakeInteractable("loose", m_pRoot);   // no entity: skipped
    EXPECT_EQ(Update(), (Names{"second", "first"})) << "newest first";
    // The storage is reused: a second frame gives the same lists, not doubled ones.
    EXPECT_EQ(Update(), (Names{"second", "first"}));
}

// Three outcomes are told apart by planting a list the manager could not build: still there means
// the actor was skipped, crate and barrel mean it was rebuilt, and empty means the pause cleared
// it.
TEST_F(InteractablesManagerTest, IneligibleActorsKeepTheirListsAndAPausedClockEmptiesThem)
{
    Place("crate", OvVector3(0, 1, 1.5f));
    Place("barrel", OvVector3(0.5f, 1, 1.5f));
    // Last frame's lists, as something the manager would never list itself.
    OvSgNode* pOld = MakeNode<OvSgNode>("old", m_pRoot);
    OvSgNode* pOldEntity = MakeNode<OvSgNode>("old_entity", m_pRoot);
    // Resets both counts before appending, so the planted object and its entity sit alone at index
    // 0 of their arrays, paired as the manager pairs them.
    auto setOld = [&] {
        m_pActor->m_FocusCandidates.m_uiCount = 0;
        m_pActor->m_FocusCandidateRenderables.m_uiCount = 0;
        m_pActor->m_FocusCandidates.Append(static_cast<OvNodeBase*>(pOld));
        m_pActor->m_FocusCandidateRenderables.Append(static_cast<OvNodeBase*>(pOldEntity));
    };
    // Checks the count and the pointer in both arrays, since a change to only one of them would
    // break the pairing.
    auto keptOld = [&] {
        return m_pActor->m_FocusCandidates.GetCount() == 1 &&
               m_pActor->m_FocusCandidates.Get(0) == static_cast<OvNodeBase*>(pOld) &&
               m_pActor->m_FocusCandidateRenderables.GetCount() == 1 &&
               m_pActor->m_FocusCandidateRenderables.Get(0) == static_cast<OvNodeBase*>(pOldEntity);
    };
    struct Case
    {
        const char* pcName;
        int32_t iBehaviour;
        uint32_t uiClearFlags;
    };
    // Each case spoils a single condition: the first only the behaviour number, the others one
    // flag each with the behaviour left at 0.
    const Case cases[] = {{"another behaviour", 1, 0},
                          {"disabled", 0, Bnf_Enabled},
                          {"not updating", 0, Bnf_ActiveUpdate},
                          {"not rendering", 0, Bnf_ActiveRender}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcName);
        m_pActor->Current_Behaviour = c.iBehaviour;
        m_pActor->m_uiBaseFlags &= ~c.uiClearFlags;
        setOld();
        m_pManager->Update();
        EXPECT_TRUE(keptOld()) << "last frame's lists, untouched";
        m_pManager->StartHighlight();
        EXPECT_EQ(Update(), (Names{"barrel", "crate"})) << "in a mode every actor takes part";
        // The flag is cleared directly because StopHighlight would do more than leave the mode.
        // The behaviour and the flag are then restored, so the next case starts from an eligible
        // actor.
        m_pManager->m_bHighlight = 0;
        m_pActor->Current_Behaviour = 0;
        m_pActor->m_uiBaseFlags |= c.uiClearFlags;
    }
    // The counterpart to the cases above: once the actor is eligible again, the planted lists are
    // replaced.
    setOld();
    EXPECT_EQ(Update(), (Names{"barrel", "crate"}));
    SetPaused(true);
    setOld();
    EXPECT_EQ(Update(), Names{}) << "paused: emptied";
    SetPaused(true, 1);
    EXPECT_EQ(Update(), (Names{"barrel", "crate"})) << "the single-step frame runs";
}

// One scene is run through the normal, highlight and 2-D modes, so each difference between the
// expected lists comes from the mode and not from the objects.
TEST_F(InteractablesManagerTest, PerObjectRulesInEachMode)
{
    auto* pClimbDef = MakeInteractableDef("climb_def");
    pClimbDef->Interact_Type = OV_INTERACT_CLIMB;
    auto* pJumpDef = MakeInteractableDef("jump_def");
    pJumpDef->Interact_Type = OV_INTERACT_JUMP;
    // The actor faces +Z and this offset has z = 0, so nothing of it lies ahead and the climb
    // object is dropped in normal mode. The plain object mirrored at x = -1.5 is kept, so the rule
    // depends on the interact type.
    Place("climb_side", OvVector3(1.5f, 1, 0), pClimbDef);     // on the actor's sideways plane
    Place("jump_ahead", OvVector3(1.0f, 1, 0.5f), pJumpDef);
    Place("use_side", OvVector3(-1.5f, 1, 0));                 // facing does not matter
    Place("between", OvVector3(0, 1, -1.5f));                  // between the camera and the actor
    OvSgNode* pHidden = MakeNode<OvSgNode>("hidden_folder", m_pRoot);
    OvSgEntityNode* pHiddenEntity = MakeNode<OvSgEntityNode>("hidden_entity", pHidden);
    PropSceneFixture::Place(pHiddenEntity, Translation(0, 1, 2));
    MakeInteractable("hidden", pHiddenEntity);
    // Only the folder is switched off; the entity below it keeps its own flag. This drops the
    // object in normal mode but not in highlight mode, whereas "off", whose entity itself is
    // disabled, is dropped in both.
    pHidden->m_uiBaseFlags &= ~Bnf_Enabled;
    // The actor stands inside this one's entity.
    OvSgEntityNode* pBoat = MakeEntity("boat", Translation(0, 1, 1));
    MakeInteractable("boat_use", pBoat);
    // Holds the actor while it is moved under the boat, and gives the reference back afterwards.
    m_pActor->AddRef();
    pBoat->AddChild(m_pActor);
    OvNodeBase::Release(m_pActor);
    OvSgEntityNode* pOff = MakeEntity("off", Translation(0.2f, 1, 1));
    MakeInteractable("off_use", pOff);
    pOff->m_uiBaseFlags &= ~Bnf_Enabled;

    EXPECT_EQ(Update(), (Names{"use_side", "jump_ahead"}));
    m_pManager->StartHighlight();
    m_Screens.m_fX = m_Screens.m_fY = 1.0f;   // away from everything
    // Highlighting lifts the facing, camera and disabled-folder rules and ignores the pointer. The
    // boat the actor stands in and the disabled entity are still left out.
    EXPECT_EQ(Update(), (Names{"hidden", "between", "use_side", "jump_ahead", "climb_side"}));
    m_pManager->m_bHighlight = 0;
    // Set directly rather than through Start2dMode, so only the listing rule changes and the
    // overlay is not involved.
    m_pManager->m_b2dMode = 1;
    EXPECT_EQ(Update(), Names{}) << "2-D mode needs the pointer";
    // The pointer now lies on the object between the camera and the actor. Normal mode refused it,
    // but here only what is under the pointer counts.
    PointAt(OvVector3(0, 1, -1.5f));
    EXPECT_EQ(Update(), Names{"between"});

    // An actor without a transform node gets none.
    m_pManager->m_b2dMode = 0;
    OvSgActorNode* pGhost = MakeNode<OvSgActorNode>("ghost", nullptr);
    // The ghost is given every flag and the behaviour an eligible actor needs, so an empty list
    // can only come from the missing transform node.
    pGhost->m_uiBaseFlags |= Bnf_Enabled | Bnf_ActiveUpdate | Bnf_ActiveRender;
    pGhost->Current_Behaviour = 0;
    m_pGame->AddSgNode(pGhost);
    m_pManager->Update();
    EXPECT_EQ(pGhost->m_FocusCandidates.GetCount(), 0u);
}

// The candidate arrays must not keep an object that has gone, even when no frame rebuilds them.
// Removal from the tree and destruction are checked separately.
TEST_F(InteractablesManagerTest, AnInteractableLeavingTheTreeLeavesEveryList)
{
    OvSgInteractableNode* pCrate = Place("crate", OvVector3(0, 1, 1.5f));
    Place("barrel", OvVector3(0.5f, 1, 1.5f));
    ASSERT_EQ(Update(), (Names{"barrel", "crate"}));
    // The actor is no longer eligible, so nothing rebuilds its lists.
    m_pActor->Current_Behaviour = 1;
    // No Update follows, so the removal itself has to take the crate out of the actor's list.
    pCrate->RemoveFromTree(1, 1);
    EXPECT_EQ(CandidateNames(m_pActor), Names{"barrel"});

    // Destroyed outright.
    OvSgInteractableNode* pTemp = Place("temp", OvVector3(-0.5f, 1, 1.5f));
    // Eligible for one frame so that "temp" gets into the lists, then ineligible again so that
    // they stay frozen while it is destroyed.
    m_pActor->Current_Behaviour = 0;
    ASSERT_EQ(Update(), (Names{"temp", "barrel"}));
    m_pActor->Current_Behaviour = 1;
    // Takes the node out of the fixture's own list, because it will be gone before the fixture is
    // torn down.
    m_Nodes.erase(std::find(m_Nodes.begin(), m_Nodes.end(), pTemp));
    // Read before the node leaves the tree, as the parent cannot be asked for afterwards.
    OvNodeBase* pTempEntity = pTemp->GetParent();
    pTemp->RemoveFromTree(1, 0);   // unnoticed
    OvNodeBase::Release(pTemp);    // the last reference
    // Deferred work is run before the lists are looked at.
    m_App.FlushDeferred();
    EXPECT_EQ(CandidateNames(m_pActor), Names{"barrel"});
    // Before the removal the entity array began with temp's entity, then barrel's. Had only the
    // object array closed up, index 0 would now pair barrel with the wrong entity.
    EXPECT_NE(CandidateEntity(m_pActor, 0), pTempEntity);
}

// The two modes are independent flags. Only the 2-D one drives the screens, and Reset has to end
// both.
TEST_F(InteractablesManagerTest, ModesSwitchTheOverlayAndStopHighlightClearsTheGlow)
{
    m_pManager->StartHighlight();
    EXPECT_TRUE(m_pManager->IsHighlighting());
    EXPECT_TRUE(m_Screens.m_Calls.empty()) << "StartHighlight only sets the flag";
    m_pManager->Start2dMode();
    m_pManager->Stop2dMode();
    m_pManager->Start2dMode();
    m_pManager->Reset(nullptr);
    // Four switches with two calls each. The last pair comes from Reset, which leaves 2-D mode
    // just as Stop2dMode does.
    EXPECT_EQ(m_Screens.m_Calls, (Names{"EnterPointerMode", "ShowVehicleButtons(1)", "LeavePointerMode",
                                        "ShowVehicleButtons(0)", "EnterPointerMode", "ShowVehicleButtons(1)",
                                        "LeavePointerMode", "ShowVehicleButtons(0)"}));
    EXPECT_FALSE(m_pManager->Is2dMode());
    EXPECT_FALSE(m_pManager->IsHighlighting());

    // Highlight mode makes every candidate glow through the actor's focus update.
    OvSgInteractableNode* pCrate = Place("crate", OvVector3(0, 1, 1.5f));
    OvSgInteractableNode* pBarrel = Place("barrel", OvVector3(0.5f, 1, 1.5f));
    m_pManager->StartHighlight();
    ASSERT_EQ(Update(), (Names{"barrel", "crate"}));
    // The manager only fills the lists; this call is what reads them and sets the override to 34
    // on the candidates' entities.
    m_pActor->UpdateFocusObject();
    EXPECT_EQ(pCrate->GetEntity()->RenderListOverride, 34u);
    EXPECT_EQ(pBarrel->GetEntity()->RenderListOverride, 34u);
    // Stopping while already off still clears the glow and the lists.
    m_pManager->m_bHighlight = 0;
    m_pActor->Current_Behaviour = 1;   // the behaviour is not tested here
    // The glow has to be cleared while the lists still name the entities, so both are checked
    // after a single call, along with the focus object.
    m_pManager->StopHighlight();
    EXPECT_EQ(pCrate->GetEntity()->RenderListOverride, 0u);
    EXPECT_EQ(pBarrel->GetEntity()->RenderListOverride, 0u);
    EXPECT_EQ(m_pActor->m_FocusCandidates.GetCount(), 0u);
    EXPECT_EQ(m_pActor->m_FocusCandidateRenderables.GetCount(), 0u);
    EXPECT_EQ(m_pActor->m_pFocusObject, nullptr);
}

// Scripts and actors reach the manager through two separate service interfaces. A mode set through
// one must be seen through the other.
TEST_F(InteractablesManagerTest, WhileOpenTheScriptsModesAreTheOnesTheActorsAsksAbout)
{
    // Opening the manager is what publishes it to the scripts, and Close takes the pointer away
    // again.
    ASSERT_EQ(m_pManager->Open(), 1);
    OvScriptInteractables* pScripts = OvGetScriptGameServices().m_pInteractables;
    // The cast gives the manager's address as the script interface sees it, which is the pointer
    // the services hold.
    ASSERT_EQ(pScripts, static_cast<OvScriptInteractables*>(m_pManager));
    OvActorGameServices& rGame = OvGetActorGameServices();
    pScripts->Start2dMode();
    pScripts->StartHighlight();
    EXPECT_TRUE(rGame.IsInteractables2dMode());
    EXPECT_TRUE(rGame.IsInteractablesHighlighting());
    pScripts->Stop2dMode();
    pScripts->StopHighlight();
    EXPECT_FALSE(rGame.IsInteractables2dMode());
    EXPECT_FALSE(rGame.IsInteractablesHighlighting());

    // The actor's questions about one object; a node that is not an interactable answers nothing.
    auto* pDef = MakeInteractableDef("door_def");
    pDef->Interact_Type = OV_INTERACT_PUSH;
    OvSgInteractableNode* pDoor = Place("door", OvVector3(0, 1, 1.5f), pDef);
    uint32_t uiType = 0;
    float afColour[4] = {};
    EXPECT_TRUE(rGame.HasInteractMessage(pDoor));
    EXPECT_TRUE(rGame.GetInteractType(pDoor, &uiType));
    EXPECT_EQ(uiType, uint32_t(OV_INTERACT_PUSH));
    EXPECT_TRUE(rGame.GetHighlightColour(pDoor, afColour));
    EXPECT_FLOAT_EQ(afColour[2], 0.8f);
    // The entity is a scene node like the door but not an interactable, so every query has to
    // decline it instead of reading it as one.
    OvSgNode* pPlain = pDoor->GetEntity();
    EXPECT_FALSE(rGame.HasInteractMessage(pPlain));
    EXPECT_FALSE(rGame.GetInteractType(pPlain, &uiType));
    EXPECT_FALSE(rGame.GetHighlightColour(pPlain, afColour));
    EXPECT_EQ(rGame.GetHighlightNode(pPlain), nullptr);

    m_pManager->Close();
    EXPECT_EQ(OvGetScriptGameServices().m_pInteractables, nullptr);
}

// Objects that fail are drawn too, so the colour shows why a candidate is missing. No Update is
// needed first: DebugRender does its own testing.
TEST_F(InteractablesManagerTest, DebugLinesAreColouredByTheFirstFailingTest)
{
    // Never handed to the manager: the draw calls arrive here just because this object exists, so
    // it must be made before DebugRender.
    OvRecordingDebugManager debug;
    struct Case
    {
        const char* pcName;
        OvVector3 at;
        uint32_t uiColour;
    };
    const Case cases[] = {{"passes", OvVector3(0, 1, 1.5f), 0xFFFFFFFFu},
                          {"behind", OvVector3(0, 1, -1.5f), 0xFFFFFF00u},
                          {"far", OvVector3(0, 1, 6), 0xFFFF0000u},
                          {"narrow", OvVector3(0.3f, 1, 1.5f), 0xFF00FF00u},
                          {"asleep", OvVector3(-0.3f, 1, 1.5f), 0xFF0000FFu},
                          {"off", OvVector3(0.6f, 1, 1.5f), 0xFF000000u}};
    for (const Case& c : cases)
    {
        OvSgInteractableNode* pObject = Place(c.pcName, c.at);
        const std::string name = c.pcName;
        if (name == "narrow")
        {
            pObject->FOV = 10.0f;   // faces +Z, the actor is behind it
        }
        // This clears a flag on the interactable itself, while "off" below disables the entity it
        // hangs on; the two get different colours.
        if (name == "asleep")
            pObject->m_uiBaseFlags &= ~Bnf_ActiveUpdate;
        if (name == "off")
            pObject->GetEntity()->m_uiBaseFlags &= ~Bnf_Enabled;
    }
    m_pManager->DebugRender();
    ASSERT_EQ(debug.m_Calls.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
    {
        const Case& c = cases[5 - i];   // newest first
        SCOPED_TRACE(c.pcName);
        EXPECT_EQ(debug.m_Calls[i].m_Name, "DrawLine");
        EXPECT_EQ(debug.m_Calls[i].m_Colours[0], c.uiColour);
        EXPECT_EQ(debug.m_Calls[i].m_Points[0].y, 2.0f) << "from the eye point";
        EXPECT_NEAR(debug.m_Calls[i].m_Points[1].z, c.at.z, 1e-4f) << "to the focus point";
    }
}

// --- Messages --------------------------------------------------------------------------------

TEST_F(InteractablesManagerTest, DefaultMessagesRunTheChildScriptsInOrder)
{
    OvSgInteractableNode* pObject = Place("crate", OvVector3(0, 1, 1.5f));
    // Each script records its tag and the name of the function called, so the records show both
    // who was reached and in which order.
    MakeChildScript("first", pObject, RecordingScript("a").c_str());
    MakeChildScript("second", pObject, RecordingScript("b").c_str());
    pObject->SendInteractMessage();
    pObject->SendUseMessage();
    EXPECT_EQ(g_PropRecords, (Names{"a:Interact", "b:Interact", "a:Use", "b:Use"}));

    g_PropRecords.clear();
    // The text set on the instance replaces the default one and becomes the name of the function
    // the scripts run. The destination still comes from the definition.
    pObject->m_InteractMessage.m_Text = "Examine";
    pObject->SendInteractMessage();
    EXPECT_EQ(g_PropRecords, (Names{"a:Examine", "b:Examine"}));

    g_PropRecords.clear();
    // The getter returns a const definition, and the cast lets the test change the destination
    // there. The instance keeps its "Examine" text, so the silence is due to the destination
    // alone.
    auto* pDef = const_cast<OvDefInteractableNode*>(pObject->GetInteractableDef());
    pDef->m_InteractMessage.m_uiDestination = OV_EVENT_DEST_NONE;
    pObject->SendInteractMessage();
    EXPECT_TRUE(g_PropRecords.empty()) << "destination NONE";

    // Without a definition nothing is sent.
    OvSgInteractableNode* pBare = MakeNode<OvSgInteractableNode>("bare", MakeEntity("bare_entity"));
    MakeChildScript("third", pBare, RecordingScript("c").c_str());
    pBare->SendInteractMessage();
    EXPECT_TRUE(g_PropRecords.empty());
}

// The destination is set on the definition each time, and the same interactable sends through it
// to a recipient node, to a script found nearby and to a message channel.
TEST_F(InteractablesManagerTest, InstanceNearbyAndSystemDestinations)
{
    auto* pDef = MakeInteractableDef("def");
    OvSgInteractableNode* pObject = Place("crate", OvVector3(0, 1, 1.5f), pDef);
    pObject->m_InteractMessage.m_iNumber = 42;
    RecordingNode* pDefRecipient = MakeNode<RecordingNode>("def_recipient", m_pRoot);
    RecordingNode* pOwnRecipient = MakeNode<RecordingNode>("own_recipient", m_pRoot);
    pDef->m_InteractMessage.m_uiDestination = OV_EVENT_DEST_INSTANCE;
    pDef->m_InteractMessage.SetRecipient(pDefRecipient);
    // The instance has no recipient yet, so this goes to the definition's. The second send goes to
    // the instance's own, and the definition's recipient must still have just one text.
    pObject->SendInteractMessage();
    pObject->m_InteractMessage.SetRecipient(pOwnRecipient);
    pObject->SendInteractMessage();
    EXPECT_EQ(pDefRecipient->m_Texts, Names{"Interact"});
    EXPECT_EQ(pOwnRecipient->m_Texts, Names{"Interact"}) << "the instance's recipient first";
    EXPECT_EQ(pOwnRecipient->m_Params, std::vector<uint32_t>{42}) << "the number travels";
    // Both messages let go of the recording nodes before the next destination is set up.
    pObject->m_InteractMessage.SetRecipient(nullptr);
    pDef->m_InteractMessage.SetRecipient(nullptr);

    // NEARBY INSTANCE: going up from the interactable, the first node below an
    // ancestor whose definition is the recipient; here a script beside the entity.
    OvSgNode* pFolder = MakeNode<OvSgNode>("folder", m_pRoot);
    OvSgLuaScriptNode* pNearby = MakeChildScript("nearby_script", pFolder, RecordingScript("n").c_str());
    MakeChildScript("other_script", pFolder, RecordingScript("o").c_str());
    OvSgNode* pEntity = pObject->GetParent();
    // Keeps the entity and the interactable below it alive between leaving the old parent and
    // joining the folder.
    pEntity->AddRef();
    pEntity->RemoveFromTree(0, 0);
    pFolder->AddChild(pEntity);
    OvNodeBase::Release(pEntity);
    pDef->m_InteractMessage.m_uiDestination = OV_EVENT_DEST_NEARBY_INSTANCE;
    // The recipient is a definition here, not a node. The other script in the same folder has a
    // different one, so it must stay silent.
    pDef->m_InteractMessage.SetRecipient(pNearby->GetDefinition());
    g_PropRecords.clear();
    pObject->SendInteractMessage();
    pDef->m_InteractMessage.SetRecipient(nullptr);
    EXPECT_EQ(g_PropRecords, Names{"n:Interact"});

    // SYSTEM: the category's handler.
    RecordingChannel channel;
    // The channel is a local object, so the entry is taken out again before the function ends. It
    // was appended last, so removing the last index removes exactly this one.
    m_pManager->m_MessageHandlers.Append(static_cast<void*>(&channel));
    pDef->m_UseMessage.m_CategoryName = "INTERACT_TEST";
    pDef->m_UseMessage.m_MessageName = "PING";
    // The names are turned into ids here, so this has to follow both assignments and come before
    // the send.
    pDef->m_UseMessage.ResolveIds();
    pDef->m_UseMessage.m_uiDestination = OV_EVENT_DEST_SYSTEM;
    pObject->SendUseMessage();
    m_pManager->m_MessageHandlers.RemoveAt(m_pManager->m_MessageHandlers.GetCount() - 1);
    // PING only selects the channel's message; the text that arrives is still the use message's
    // own.
    EXPECT_EQ(channel.m_Texts, Names{"Use"});
}

TEST_F(InteractablesManagerTest, NodeCommandsSendUseAndInteractUnlessPaused)
{
    OvSgInteractableNode* pObject = Place("crate", OvVector3(0, 1, 1.5f));
    MakeChildScript("script", pObject, RecordingScript("s").c_str());
    // The lowest bit of the packed value marks a command and the bits above it give its number. So
    // 3 is command 1 (interact), 1 is command 0 (use), 2 is number 1 without the mark, and 5 is
    // command 2.
    auto command = [pObject](uint16_t uiPacked, uint32_t uiClass) {
        OvMessage message;
        message.m_uiKind = OV_MSG_KIND_COMMAND;
        message.m_uiCommand = uiPacked;
        message.m_uiParam = uiClass;
        pObject->HandleMessage(&message);
    };
    // The command also names the class it is meant for, and the interactable acts only on its own
    // id.
    const uint32_t uiClass = uint32_t(OvMakeClassId("OIAS"));
    command(3, uiClass);
    command(1, uiClass);
    EXPECT_EQ(g_PropRecords, (Names{"s:Interact", "s:Use"}));
    g_PropRecords.clear();
    command(2, uiClass);                       // not flagged as a command
    command(3, uint32_t(OvMakeClassId("OPRS")));   // another class's
    command(5, uiClass);                       // command 2: the node base's
    EXPECT_TRUE(g_PropRecords.empty());
    // A command that arrives while paused is dropped, not queued: the single-step frame below
    // yields one record, not two.
    SetPaused(true);
    command(3, uiClass);
    EXPECT_TRUE(g_PropRecords.empty()) << "paused";
    SetPaused(true, 1);
    command(3, uiClass);
    EXPECT_EQ(g_PropRecords, Names{"s:Interact"}) << "the single-step frame";
}

// --- The whole road --------------------------------------------------------------------------

TEST_F(InteractablesManagerTest, TheActorFocusesOnWhatTheCameraLooksAtAndItsInteractionReachesTheScript)
{
    // The camera looks straight down +Z past the actor.
    MakeActiveCamera(Translation(0, 1, -5));
    auto* pDef = MakeInteractableDef("lever_def");
    pDef->Interact_Type = OV_INTERACT_PUSH;
    // Seen from the camera at (0, 1, -5), "aside" is 1.5 off the view line at depth 6, a slope of
    // 0.25, and "ahead" is 0.1 off at depth 6.5, about 0.015. Both are candidates, but the second
    // is much nearer the centre of the view.
    OvSgInteractableNode* pAside = Place("aside", OvVector3(1.5f, 1, 1.0f), pDef);
    OvSgInteractableNode* pAhead = Place("ahead", OvVector3(0.1f, 1, 1.5f), pDef);
    MakeChildScript("aside_script", pAside, RecordingScript("aside").c_str());
    MakeChildScript("ahead_script", pAhead, RecordingScript("ahead").c_str());

    ASSERT_EQ(Update(), (Names{"ahead", "aside"}));
    // Picks one object from the list the manager has just built, so an Update has to come before
    // it.
    m_pActor->UpdateFocusObject();
    EXPECT_EQ(m_pActor->m_pFocusObject, static_cast<OvNodeBase*>(pAhead));
    EXPECT_EQ(m_pActor->m_pFocusRenderable, static_cast<OvNodeBase*>(pAhead->GetEntity()));
    EXPECT_EQ(pAhead->GetEntity()->RenderListOverride, 34u) << "glows";
    EXPECT_NE(pAside->GetEntity()->RenderListOverride, 34u);
    const OvVector4& rGlow = pAhead->GetEntity()->m_State.m_Colours.GlowColourMul;
    EXPECT_FLOAT_EQ(rGlow.z, 0.8f) << "the definition's colour";
    uint32_t uiType = 0;
    EXPECT_TRUE(m_pActor->GetTargetInteractType(&uiType));
    EXPECT_EQ(uiType, uint32_t(OV_INTERACT_PUSH));

    // The player-control behaviour: no input, no message; the interact input sends it.
    m_pActor->BuildStateMachines();
    m_pActor->m_BehaviourMachine.RegisterState(new OvActorState_Behaviour_HUMANCONTROL);
    ASSERT_EQ(m_pActor->m_BehaviourMachine.ChangeState(OV_ACTOR_BEHAVIOUR_HUMANCONTROL, 0), 1);
    m_pActor->UpdateStateMachines();
    EXPECT_TRUE(g_PropRecords.empty());
    // Entry 0 of the pressed inputs is the interact input. Only the focused object's script may
    // answer, though "aside" has one too.
    m_pActor->m_ControlInput.pressed[0] = 1.0f;
    m_pActor->UpdateStateMachines();
    EXPECT_EQ(g_PropRecords, Names{"ahead:Interact"});
    // Not in 2-D mode.
    m_pManager->m_b2dMode = 1;
    // The single earlier record must remain alone: in 2-D mode the behaviour leaves interaction to
    // the pointer.
    m_pActor->UpdateStateMachines();
    EXPECT_EQ(g_PropRecords, Names{"ahead:Interact"});
}

// The offset is read from the interactable through the actor services, and a zero vector stands
// for having none.
TEST_F(InteractablesManagerTest, TheHeadLookAimsAtTheFocusObjectsOwnOffset)
{
    OvSgInteractableNode* pLever = Place("lever", OvVector3(0, 1, 1));
    OvSgInteractableNode* pDoor = Place("door", OvVector3(1, 1, 1));
    // Only the lever gets an offset. The door keeps its default, which must read as none.
    pLever->LookAtOffset = OvVector3(0.0f, 0.25f, -0.5f);
    OvActorGameServices& rServices = OvGetActorGameServices();
    // The game object itself answers the actors' questions, so the services are the same object
    // seen through another base.
    ASSERT_EQ(&rServices, static_cast<OvActorGameServices*>(m_pGame));
    const OvVector3 offset = rServices.GetLookAtOffset(pLever);
    EXPECT_EQ(offset.x, 0.0f);
    EXPECT_EQ(offset.y, 0.25f);
    EXPECT_EQ(offset.z, -0.5f);
    // No offset of its own, or no interactable at all: the renderable's centre.
    for (OvNodeBase* pObject : {static_cast<OvNodeBase*>(pDoor), static_cast<OvNodeBase*>(pLever->GetEntity()),
                                static_cast<OvNodeBase*>(nullptr)})
    {
        const OvVector3 none = rServices.GetLookAtOffset(pObject);
        // A sum of squares is zero only when all three components are, so one check covers the
        // whole vector.
        EXPECT_EQ(none.x * none.x + none.y * none.y + none.z * none.z, 0.0f);
    }
}
