/*
 * Drives the adventure-game manager through two of its entries: messages handed to its message
 * handler, and the functions scripts call. The message test puts a recording collectables manager
 * in the global slot, sends messages with different senders and codes, and looks at which nodes
 * were collected. The script tests call Open first, then act through the script services or the
 * Lua cut-scene functions and compare the manager's own fields, its camera controller, an actor's
 * counters or the recorder's call list.
 */
#include <gtest/gtest.h>

#include "OvAdventureGameTestSupport.h"
#include "actor/OvSgActorNode.h"
#include "game/OvAdventureGameCollectables.h"
#include "script/OvLuaGlobalFunctions.h"

using namespace agtest;

namespace
{
// The collectables manager as the channel sees it: it records what it is handed.
class CollectablesRecorder : public OvNodeBase, public OvAdventureGameCollectables
{
public:
    // The recorder lives on the test's stack, so it is flagged static like the other nodes here
    // that are not made with new.
    CollectablesRecorder() { m_uiExtFlags |= Bnf_Static; }
    // Keeps duplicates on purpose: a message sent twice has to show up as two entries.
    void CollectItem(OvSgNode* pItem) override { m_Collected.push_back(pItem); }
    bool LoadCollectables() override { return false; }
    void MarkCollected(const char*, bool) override {}
    void ListCardNames(std::vector<std::string>&) const override {}
    void SetHadCollectedCards(uint32_t) override {}
    const char* GetItemName(const OvSgNode*) const override { return ""; }
    bool IsCollectionsShown() const override { return false; }
    void OpenCollections(bool, int32_t) override {}
    void ResetCollectables() override {}
    // Borrowed pointers, compared by address only; no reference is taken on a collected node.
    std::vector<OvNodeBase*> m_Collected;
};

OvMessage* Build(OvMessage& rMessage, uint16_t uiCode, OvNodeBase* pSender)
{
    // Command and sender are both overwritten, so one message object can serve several sends
    // without anything left from the previous one.
    rMessage.SetCommand(1, uiCode);
    rMessage.m_pSender = pSender;   // the test keeps the sender alive
    return &rMessage;
}
}  // namespace

TEST_F(AdventureGameTest, AddCollectableCollectsTheSendersParentOncePerMessage)
{
    OvAdventureGameMessageHandler& rHandler = m_pManager->m_MessageHandler;
    EXPECT_STREQ(rHandler.m_Name.GetCString(), "ADVENTURE_GAME");
    EXPECT_EQ(rHandler.FindMessageIndex("ADD_COLLECTABLE"), 1);
    EXPECT_EQ(rHandler.FindMessageIndex("INVALID"), 0);
    // Open has not been called here, so the handler has to be registered by construction or
    // CreateRuntimeData alone.
    ASSERT_EQ(m_pManager->m_MessageHandlers.GetCount(), 1u);
    CollectablesRecorder collectables;
    // The slot is global and outlives this test, so its old value is kept to be put back at the
    // end.
    OvNodeBase* pSavedSlot = g_pCollectablesManagerSlot;
    g_pCollectablesManagerSlot = &collectables;

    OvSgNode item;
    auto* pChild = new OvSgNode;
    item.m_uiExtFlags |= Bnf_Static;
    // The test's own reference keeps the child valid after RemoveFromTree, until the Release on
    // the last line.
    pChild->AddRef();
    item.AddChild(pChild);
    OvMessage message;
    rHandler.HandleMessage(Build(message, OV_ADVENTURE_MSG_ADD_COLLECTABLE, pChild));
    rHandler.HandleMessage(Build(message, OV_ADVENTURE_MSG_ADD_COLLECTABLE, pChild));
    // The child sends, but its parent is expected: two messages from pChild give item twice and
    // pChild not at all.
    EXPECT_EQ(collectables.m_Collected, (std::vector<OvNodeBase*>{&item, &item}));

    // No sender, a sender that is no scene-graph node, another code: nothing.
    OvNodeBase plain;
    plain.m_uiExtFlags |= Bnf_Static;
    rHandler.HandleMessage(Build(message, OV_ADVENTURE_MSG_ADD_COLLECTABLE, nullptr));
    rHandler.HandleMessage(Build(message, OV_ADVENTURE_MSG_ADD_COLLECTABLE, &plain));
    rHandler.HandleMessage(Build(message, OV_ADVENTURE_MSG_INVALID, pChild));
    rHandler.HandleMessage(Build(message, 2, pChild));
    EXPECT_EQ(collectables.m_Collected.size(), 2u);
    // Has to happen before the local recorder goes out of scope, or the slot would point at a dead
    // object.
    g_pCollectablesManagerSlot = pSavedSlot;
    // The message is destroyed after the child is released, so it must not still hold the child's
    // address.
    message.m_pSender = nullptr;
    // Detached first because item is a local that still lists the child; only then is the test's
    // reference dropped.
    pChild->RemoveFromTree(1, 0);
    OvNodeBase::Release(pChild);
}

TEST_F(AdventureGameTest, ScriptFunctionsReachTheirOperations)
{
    ASSERT_EQ(m_pManager->Open(), 1);
    OvScriptAdventureGame* pGame = OvGetScriptGameServices().m_pAdventureGame;
    ASSERT_NE(pGame, nullptr);
    // Written straight into the manager after Open, so the getters must read live values; 3 and 2
    // differ, so swapped getters would fail.
    m_pManager->m_iEpisode = 3;
    m_pManager->m_iAct = 2;
    EXPECT_EQ(pGame->GetEpisode(), 3);
    EXPECT_EQ(pGame->GetAct(), 2);
    EXPECT_EQ(pGame->GetFollowCamera(), static_cast<OvScriptFollowCamera*>(m_pManager->m_pCameraController));

    pGame->WriteSaveGame();
    // Compares the whole list, last cleared in SetUp, so Open and the getters above must have
    // logged nothing either.
    EXPECT_EQ(Calls(), std::vector<std::string>{"WriteSaveGame()"});
    // The camera operations reach the controller following the actor.
    TestActor actor(*m_pManager);
    m_pManager->SetCameraTargetActor(actor.m_pActor);
    OvSgAdventureGame_CameraController& rCamera = *m_pManager->m_pCameraController;
    // Moves the spring far from its goal: z starts at 50 while the target's z is negative, so the
    // two checks after the reset can only pass if the spring really jumped to the target.
    rCamera.m_PositionSpring.m_vValue = OvVector3(50.0f, 50.0f, 50.0f);
    pGame->ResetPlayerCamera(1);
    EXPECT_FLOAT_EQ(rCamera.m_PositionSpring.m_vValue.z, rCamera.m_vPositionTarget.z);
    EXPECT_LT(rCamera.m_PositionSpring.m_vValue.z, 0.0f);
    pGame->LockActorCamera();
    EXPECT_EQ(rCamera.m_iPoiState, OV_POI_BLEND_IN);
    EXPECT_EQ(rCamera.m_fPoiHoldTime, -1.0f);
    pGame->FreeActorCamera();
    // Freeing turns the hold time from the -1 set by the lock into 0.
    EXPECT_EQ(rCamera.m_fPoiHoldTime, 0.0f);
    EXPECT_EQ(rCamera.m_bFollowTarget, 1u);
    pGame->RequestEndAct();
    EXPECT_EQ(m_pManager->m_bEndActRequested, 1u);
}

namespace
{
// An actor as the script functions reach it.
class ScriptActor : public OvSgActorNode
{
public:
    // Counts without calling the base class, so the test sees just how often the manager told the
    // actor.
    void BeginCutScene() override { ++m_iBegins; }
    void EndCutScene() override { ++m_iEnds; }
    int m_iBegins = 0;
    int m_iEnds = 0;
};
}  // namespace

TEST_F(AdventureGameTest, ScriptCutSceneFunctionsKeepTheOncePerChangeRule)
{
    ASSERT_EQ(m_pManager->Open(), 1);
    auto* pActor = new ScriptActor;
    pActor->AddRef();
    m_pManager->AddSgNode(pActor);
    // Leaving while no cut scene runs must do nothing. In total there are two enters and three
    // leaves, yet each counter has to end at 1.
    LuaLeaveCutSceneMode();
    LuaEnterCutSceneMode();
    LuaEnterCutSceneMode();
    EXPECT_EQ(pActor->m_iBegins, 1);
    EXPECT_EQ(m_pManager->m_bInCutScene, 1u);
    LuaLeaveCutSceneMode();
    LuaLeaveCutSceneMode();
    EXPECT_EQ(pActor->m_iEnds, 1);
    EXPECT_EQ(m_pManager->m_bInCutScene, 0u);
    OvNodeBase::Release(pActor);
}
