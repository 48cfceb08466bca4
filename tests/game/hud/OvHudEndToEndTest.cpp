// The HUD driven by the player's actor through the adventure-game manager's
// services: the focus on an interactable shows its verb, moving away hides it,
// and the actor's update in a stealth area shows the stealth icon coloured by
// the foes' highest alert level.
#include <gtest/gtest.h>

#include "OvHudTestFixture.h"
#include "OvInteractableTestFixture.h"
#include "actor/OvActorState_Behaviour_HUMANCONTROL.h"
#include "actor/OvSgActorNode.h"
#include "core/OvSgTransformNode.h"
#include "render/OvSgEntityNode.h"
#include "world/OvSgCameraNode.h"
#include "game/OvAdventureGameActorHooks.h"
#include "game/OvAdventureGameManager.h"
#include "ui/CTextObject.h"

namespace
{
// Joins two fixtures into one world so that the player's actor, not the test, drives the HUD. Each
// test sets up actors or objects, runs the actor's focus or full update, then reads the outcome
// from Screen() and from the UI objects looked up by path.
class HudEndToEndTest : public InteractableFixture, public HudFixture
{
protected:
    void SetUp() override
    {
        InteractableFixture::SetUp();
        // The package is written, but the HUD makes no application of its own, so FirstUpdate() is
        // one plain manager update with no frame stepper. The scene must be up before a test
        // starts.
        SetUpHud(true, false);
        FirstUpdate();
        ASSERT_EQ(Screen().m_bSceneShown, 1);
        MakeActiveCamera(Translation(0, 1, -5));
        m_pPlayer = MakeGameActor("rovan", OvVector3());
    }
    void TearDown() override
    {
        // Reverse of the set-up: the HUD restores the singletons it replaced while the
        // interactable world still stands.
        TearDownHud();
        InteractableFixture::TearDown();
    }
    OvSgActorNode* m_pPlayer = nullptr;
};
}  // namespace

TEST_F(HudEndToEndTest, TheFocusShowsTheExaminePromptAndMovingAwayHidesIt)
{
    auto* pDef = MakeInteractableDef("box_def");
    pDef->Interact_Type = OV_INTERACT_EXAMINE;
    MakeInteractable("box", MakeEntity("box_entity", Translation(0.1f, 1, 1.5f)), pDef);
    m_pManager->Update();
    // The test calls no HUD update itself; the prompt state is expected straight after this call.
    m_pPlayer->UpdateFocusObject();
    EXPECT_TRUE(m_pGame->IsInteractIconShown());
    EXPECT_EQ(Screen().m_iInteractType, 1);
    EXPECT_TRUE(Visible("HUD\\INT_ANIM_BLU"));
    EXPECT_FALSE(Visible("HUD\\INT_ANIM__GREEN"));
    auto* pText = dynamic_cast<CTextObject*>(Find("HUD\\STRING_BLU"));
    ASSERT_NE(pText, nullptr);
    EXPECT_STREQ(pText->m_pcString, "EXAMINE");

    // Far from the box: no candidate, the focus goes and the prompt plays out.
    OvSgTransformNode* pTransform = m_pPlayer->GetTransformNode();
    pTransform->GetLocalMatrixForWrite()->SetTranslation(OvVector3(0, 0, 40));
    // Transform nodes hold two world matrix copies; the second update keeps the old position from
    // lingering in one.
    pTransform->UpdateWorldMatrix();
    pTransform->UpdateWorldMatrix();
    m_pManager->Update();
    m_pPlayer->UpdateFocusObject();
    EXPECT_FALSE(m_pGame->IsInteractIconShown());
    EXPECT_EQ(Screen().m_bInteractShown, 0);
    EXPECT_EQ(Find("HUD\\INT_ANIM_BLU")->m_uiEndFrame, 0u) << "played out";
}

TEST_F(HudEndToEndTest, AnActorInAStealthAreaShowsTheIconColouredByTheHighestAlert)
{
    OvSgActorNode* pFoe = MakeGameActor("foe", OvVector3(0, 0, 30));
    pFoe->m_uiRelationshipToHumanPlayer = OV_ACTOR_RELATION_FOE;
    // The only foe made here, so its level 2 is the highest and should arrive unchanged as
    // m_iStealthLevel.
    pFoe->m_AIManager.m_uiAlertLevel = 2;
    pFoe->GetTransformNode()->m_uiBaseFlags |= Bnf_Enabled;
    m_pPlayer->BuildStateMachines();
    // The state has to be registered before ChangeState can enter it.
    m_pPlayer->m_BehaviourMachine.RegisterState(new OvActorState_Behaviour_HUMANCONTROL);
    ASSERT_EQ(m_pPlayer->m_BehaviourMachine.ChangeState(OV_ACTOR_BEHAVIOUR_HUMANCONTROL, 0), 1);
    m_pPlayer->m_pActorCamera = m_pCamera;
    m_pCamera->AddRef();   // the actor's reference
    m_pPlayer->m_AIManager.StealthArea = 1;
    m_pPlayer->Update();
    EXPECT_EQ(Screen().m_bStealthShown, 1);
    EXPECT_TRUE(Visible("HUD\\STEALTH_ICON_ANIMIN"));
    EXPECT_EQ(Screen().m_iStealthLevel, 2);
    // The actor's update sets the level; the colour segment is checked only after the HUD's own
    // update, where level 2 gives the red loop.
    m_pHud->Update();
    EXPECT_EQ(Screen().m_uiStealthSegment, StringIdHash("RED_LOOP_START")) << "turning red";

    m_pPlayer->m_AIManager.StealthArea = 0;
    m_pPlayer->Update();
    EXPECT_EQ(Screen().m_bStealthShown, 0);
}
