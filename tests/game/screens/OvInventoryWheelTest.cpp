// The item wheel: opening from the player control, pad and pointer selection,
// choosing an item for the focused interactable, the close, the layouts of the
// two tags, and the inventory manager's refusals and forced closes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OvInventoryTestFixture.h"
#include "actor/OvActorIds.h"
#include "actor/OvActorState_Behaviour_HUMANCONTROL.h"
#include "core/OvStringIdHash.h"
#include "ui/CTextObject.h"
#include "ui/CTextureObject.h"
#include "ui/CustomTextureManager.h"

using Names = std::vector<std::string>;


// Player() prepares an actor whose wheel can open at once, InventoryInput() gives it one press of
// the inventory input, and WheelSettled() runs frames until the wheel's transition is over.
class InventoryWheelTest : public InventoryTest
{
protected:
    // The player tagged "rovan" under player control, holding the items, its
    // wheel's package loaded, focused on a door whose script records "Use".
    OvSgActorNode* Player(const Names& items)
    {
        // The tag decides which wheel layout the actor gets, so it has to be "rovan" here.
        OvSgActorNode* pActor = MakeCarrier("hero", "rovan");
        for (const std::string& id : items)
            EXPECT_TRUE(pActor->AddInventoryItem(Item(id.c_str())));
        // The package is loaded before any test opens the wheel, so no opening has to wait for it.
        LoadedWheel(pActor);
        m_pDoor = MakeInteractable("door", m_pRoot);
        MakeChildScript("door_script", m_pDoor, RecordingScript("door").c_str());
        // The focus is set before the wheel opens, because an opening takes the focused object as
        // its use target.
        pActor->SetFocusObject(m_pDoor);
        return pActor;
    }
    // The player control's inventory input, as its update reads it.
    void InventoryInput(OvSgActorNode* pActor)
    {
        ActorStateMachine& rMachine = pActor->m_BehaviourMachine;
        // Built on the first call for an actor; a later call finds the ids in place and leaves the
        // machine alone.
        if (rMachine.GetIdCount() == 0)
            rMachine.Build(pActor, OV_ACTOR_BEHAVIOUR_COUNT);
        OvActorState_Behaviour_HUMANCONTROL control;
        control.m_pOwner = &rMachine;
        // The snapshot is emptied before the press and again after the update, so the control sees
        // this one input and later frames do not see it again.
        pActor->m_ControlInput = ActorInputSnapshot{};
        pActor->m_ControlInput.pressed[2] = 1.0f;
        control.Update();
        pActor->m_ControlInput = ActorInputSnapshot{};
    }
    bool WheelSettled(OvAdventureGame_Inventory& rWheel)
    {
        // Runs no frame if the wheel is already at rest, and returns false if it is still moving
        // after the default limit of 400 frames.
        return InventoryFramesUntil([&] { return !rWheel.m_bTransitioning; });
    }

    // Null until Player() makes the door.
    OvSgInteractableNode* m_pDoor = nullptr;
};

TEST_F(InventoryWheelTest, TheInventoryInputOpensTheWheelOverTheGame)
{
    // Listening starts before the opening, since its sound is the first one checked.
    ListenToSounds();
    OvSgActorNode* pActor = Player({"KEY", "MAP"});
    OvAdventureGame_Inventory& rWheel = *Inv(pActor);
    InventoryInput(pActor);
    EXPECT_EQ(m_HeardSounds.m_Played, std::vector<int32_t>{OV_INVENTORY_SOUND_OPEN});
    EXPECT_EQ(m_pGame->GetInventoryActiveActor(), pActor);
    EXPECT_TRUE(m_pGame->IsInventoryShown());
    EXPECT_EQ(rWheel.GetUseTarget(), m_pDoor) << "the focus becomes the use target";
    EXPECT_EQ(m_pGame->GetModalScreenCount(), m_uiModalBefore + 1);
    EXPECT_EQ(m_pHud->GetHideRequesterCount(), 1u);
    // Element names count from 01 and slots from 0, so ITEM_SLOT01 shows slot 0. Two items fill
    // slots 0 and 1, and the other two show the placeholder picture.
    EXPECT_EQ(TextureOf("INVENTORY\\ITEM_SLOT01"), StringIdHash("key.tga"));
    EXPECT_EQ(TextureOf("INVENTORY\\ITEM_SLOT02"), StringIdHash("map.tga"));
    EXPECT_EQ(TextureOf("INVENTORY\\ITEM_SLOT03"), StringIdHash("inv_item_none.tga"));
    EXPECT_EQ(TextureOf("INVENTORY\\ITEM_SLOT04"), StringIdHash("inv_item_none.tga"));
    EXPECT_STREQ(TextOf("INVENTORY\\ITEMNAME"), "No item selected");
    // The cursor is moved off mode 0 first, so the 0 found below must have been set while the
    // wheel was up.
    m_pOverlay->SetCursorMode(1);
    ASSERT_TRUE(WheelSettled(rWheel));
    EXPECT_EQ(Overlay().m_iCursorMode, 0) << "the arrow while the wheel shows";

    // The input that opened the wheel closes it when it is given again.
    InventoryInput(pActor);
    ASSERT_TRUE(InventoryFramesUntil([&] { return !rWheel.m_bSceneShown; }));
    EXPECT_EQ(m_pGame->GetModalScreenCount(), m_uiModalBefore);
    EXPECT_EQ(m_pHud->GetHideRequesterCount(), 0u);
    // Opened, the pad's cursor highlighting the held slot 0, closed.
    EXPECT_EQ(m_HeardSounds.m_Played, (std::vector<int32_t>{OV_INVENTORY_SOUND_OPEN, OV_INVENTORY_SOUND_CHOOSE,
                                                            OV_INVENTORY_SOUND_CLOSE}));
}

TEST_F(InventoryWheelTest, ThePadStartsOnSlotZeroAndMovesOnlyOntoHeldSlots)
{
    OvSgActorNode* pActor = Player({"KEY", "MAP", "GEM"});
    OvAdventureGame_Inventory& rWheel = *Inv(pActor);
    // Item() makes another node with the same name, so the removal has to match by name and not by
    // pointer. KEY leaves slot 0 and the rest move up: KEY, MAP, GEM, empty becomes MAP, GEM,
    // empty, empty.
    pActor->RemoveInventoryItem(Item("KEY"));   // MAP, GEM: slot 3 empty
    ASSERT_EQ(Slots(rWheel), (Names{"MAP", "GEM", "-", "-"}));
    m_pInventory->SetActiveActor(true, pActor);
    ASSERT_TRUE(WheelSettled(rWheel));
    InventoryFrame();
    EXPECT_EQ(rWheel.m_iSelected, 0);
    EXPECT_STREQ(TextOf("INVENTORY\\ITEMNAME"), "MAP_NAME");

    // Each step starts where the last one ended. With slots 0 and 1 held, down stays on 0, right
    // goes to 1, down stays on 1, left returns to 0, and up together with right stays on 0.
    struct Step
    {
        uint32_t m_uiHeld;
        int32_t m_iSelected;
    };
    // 1 up, 2 down, 4 left, 8 right.
    for (const Step& s : {Step{2, 0}, Step{8, 1}, Step{2, 1}, Step{4, 0}, Step{1 | 8, 0}})
    {
        // The pad timer is cleared so that the move before does not hold this one back in its
        // single frame.
        rWheel.m_fPadTimer = 0.0f;
        m_pPad->m_uiHeld = s.m_uiHeld;
        InventoryFrame();
        EXPECT_EQ(rWheel.m_iSelected, s.m_iSelected) << "held " << s.m_uiHeld;
    }
    m_pPad->m_uiHeld = 0;

    // An empty slot 0: the cursor sits there with nothing named.
    rWheel.SetOpen(false, true);
    // After the clear, the add and the removal no slot is held, so holding right for three frames
    // finds no slot to move to.
    rWheel.Clear();
    rWheel.AddItemByName("KEY");
    rWheel.RemoveItem(Item("KEY"));
    m_pInventory->SetActiveActor(true, pActor);
    ASSERT_TRUE(WheelSettled(rWheel));
    m_pPad->m_uiHeld = 8;
    InventoryFrame(3);
    m_pPad->m_uiHeld = 0;
    EXPECT_EQ(rWheel.m_iSelected, 0);
    EXPECT_EQ(rWheel.m_iHighlighted, 0);
    EXPECT_STREQ(TextOf("INVENTORY\\ITEMNAME"), "No item selected");
    EXPECT_STREQ(TextOf("INVENTORY\\ITEMDESC"), " ") << "said once, on the name's line";
}

TEST_F(InventoryWheelTest, AClickOnASlotUsesItsItemOnTheFocusedObjectAndThenCloses)
{
    UseSdlPointer(1280, 720);
    ListenToSounds();
    OvSgActorNode* pActor = Player({"KEY", "MAP", "GEM"});
    OvAdventureGame_Inventory& rWheel = *Inv(pActor);
    InventoryInput(pActor);
    ASSERT_TRUE(WheelSettled(rWheel));
    // Records from the setup are dropped, so the list below holds just what the click causes.
    g_PropRecords.clear();

    g_bPointerMode = 1;
    SdlMoveToLayout(517.97f, 461.93f);   // slot 2
    InventoryFrame();
    EXPECT_EQ(rWheel.m_iSelected, 2);
    // The selection is checked after one frame, the texts after a second one.
    InventoryFrame();
    EXPECT_STREQ(TextOf("INVENTORY\\ITEMNAME"), "GEM_NAME");
    EXPECT_STREQ(TextOf("INVENTORY\\ITEMDESC"), "GEM_DESC");
    SdlPressLeft(true);
    InventoryFrame();
    SdlPressLeft(false);
    InventoryFrame();
    EXPECT_EQ(g_PropRecords, (Names{"door:Use"})) << "the interactable's Use runs once";
    // Opened; slot 0 highlighted by the pad's cursor, then slot 2 under the
    // pointer; slot 2 chosen; the close started at once.
    EXPECT_EQ(m_HeardSounds.m_Played,
              (std::vector<int32_t>{OV_INVENTORY_SOUND_OPEN, OV_INVENTORY_SOUND_CHOOSE, OV_INVENTORY_SOUND_CHOOSE,
                                    OV_INVENTORY_SOUND_CHOOSE, OV_INVENTORY_SOUND_CLOSE}));
    // A new node named GEM counts as in use, so the check goes by the item's name and not by the
    // node that was added.
    EXPECT_TRUE(pActor->IsUsingInventoryItem(Item("GEM")));
    EXPECT_FALSE(pActor->IsUsingInventoryItem(Item("KEY")));
    EXPECT_EQ(rWheel.m_iSelected, OV_INVENTORY_NONE);
    // SLOT03 is the element of slot 2, the one clicked. Its press animation has to end before the
    // wheel's own play-out starts.
    EXPECT_FALSE(Done("INVENTORY\\SLOT03")) << "the press plays first";
    EXPECT_TRUE(Done("INVENTORY\\INVENTORY")) << "the wheel waits for the slots";

    // The UI tick that ends the press, then the update that starts the play-out.
    bool bPressDone = false;
    // InventoryFrame() would run the manager's update straight after the UI tick. Here the loop
    // stops between the two, in the very tick that ends the press, so the checks below can show
    // that the next Update() starts the play-out.
    for (int32_t i = 0; i < 200 && !bPressDone; ++i)
    {
        Frame();
        bPressDone = Done("INVENTORY\\SLOT03");
        if (!bPressDone)
            m_pInventory->Update();
    }
    ASSERT_TRUE(bPressDone);
    EXPECT_TRUE(Done("INVENTORY\\INVENTORY")) << "not yet playing out";
    m_pInventory->Update();
    EXPECT_FALSE(Done("INVENTORY\\INVENTORY")) << "playing out once the press is over";
    EXPECT_EQ(rWheel.m_iSelected, OV_INVENTORY_NONE);
    EXPECT_TRUE(rWheel.m_bSceneShown) << "playing out";
    EXPECT_EQ(m_pGame->GetModalScreenCount(), m_uiModalBefore + 1);
    ASSERT_TRUE(InventoryFramesUntil([&] { return !rWheel.m_bSceneShown; }));
    EXPECT_EQ(m_pGame->GetModalScreenCount(), m_uiModalBefore);
    EXPECT_EQ(m_pHud->GetHideRequesterCount(), 0u);
    // The count is still 1, so playing out did not run the door's Use a second time.
    EXPECT_EQ(g_PropRecords.size(), 1u);
    EXPECT_TRUE(pActor->IsUsingInventoryItem(Item("GEM"))) << "still in use after the close";
    // Closing the wheel leaves the item in use; clearing the inventory ends that.
    pActor->m_Inventory->Clear();
    EXPECT_FALSE(pActor->IsUsingInventoryItem(Item("GEM")));
}

TEST_F(InventoryWheelTest, EachOpeningRunsInventoryOpenedInTheScriptsBelowTheActorOnly)
{
    OvSgActorNode* pActor = Player({"KEY"});
    OvAdventureGame_Inventory& rWheel = *Inv(pActor);
    auto opened = [](const char* pcTag) {
        // opened("own") gives a script whose InventoryOpened records "own:Opened", so each record
        // names the script that ran.
        return std::string("global function InventoryOpened() PropRecord(\"") + pcTag + ":Opened\") end\n";
    };
    // One script sits directly below the actor, one below that script and one below the door. The
    // first two must hear of the opening, parent before child, and the door's must not, although
    // the door is the actor's focus.
    OvSgLuaScriptNode* pOwn = MakeChildScript("own_script", pActor, opened("own").c_str());
    MakeChildScript("nested_script", pOwn, opened("nested").c_str());
    MakeChildScript("door_opened", m_pDoor, opened("door").c_str());
    // The new scripts get two frames, and whatever is recorded during them is dropped by the
    // clear.
    InventoryFrame(2);
    g_PropRecords.clear();

    InventoryInput(pActor);
    EXPECT_EQ(g_PropRecords, (Names{"own:Opened", "nested:Opened"})) << "at once, though the clock is held";
    ASSERT_TRUE(WheelSettled(rWheel));
    InventoryInput(pActor);
    ASSERT_TRUE(InventoryFramesUntil([&] { return !rWheel.m_bSceneShown; }));
    EXPECT_EQ(g_PropRecords.size(), 2u) << "a close tells nothing";

    // The message pop-up stands in the way, so the opening is refused and the count stays at 2.
    m_pOverlay->ShowMessage(StringIdHash("OK"), 0, 0, 0);
    InventoryInput(pActor);
    EXPECT_EQ(g_PropRecords.size(), 2u) << "a refused opening tells nothing";
    Overlay().ClosePopup(true);
    InventoryInput(pActor);
    // Two scripts answer each accepted opening, so the second one brings the count from 2 to 4.
    EXPECT_EQ(g_PropRecords.size(), 4u) << "every opening tells";
}

TEST_F(InventoryWheelTest, KesraHasItsOwnLayoutAndOtherTagsNoWheel)
{
    OvSgActorNode* pKesra = MakeCarrier("kesra", "kesra");
    pKesra->AddInventoryItem(Item("MAP"));
    OvAdventureGame_Inventory& rKesra = *LoadedWheel(pKesra);
    // The tag "kesra" selects the second package; its elements sit below INVENTORY_KESRA instead
    // of INVENTORY, with the same slot names.
    EXPECT_EQ(rKesra.m_sLayoutPath, "Data/Episode_1/VelaTool/Inventory/Kesra");
    m_pInventory->SetActiveActor(true, pKesra);
    EXPECT_TRUE(rKesra.m_bSceneShown);
    EXPECT_EQ(TextureOf("INVENTORY_KESRA\\ITEM_SLOT01"), StringIdHash("map.tga"));
    m_pInventory->SetOpen(false, true);

    // This tag has no layout, so the inventory has no controls and refuses to open, yet it still
    // takes items.
    OvSgActorNode* pGuard = MakeCarrier("guard", "guard");
    OvAdventureGame_Inventory& rGuard = *Inv(pGuard);
    EXPECT_FALSE(rGuard.HasLayout());
    EXPECT_EQ(rGuard.m_iControlCount, 0);
    EXPECT_FALSE(m_pGame->IsInventoryScreenInitialised(pGuard)) << "nothing to load";
    EXPECT_FALSE(rGuard.SetOpen(true, false));
    EXPECT_TRUE(pGuard->AddInventoryItem(Item("KEY"))) << "its items still work";
}

TEST_F(InventoryWheelTest, OpeningIsRefusedWhileSomethingElseOwnsTheScreen)
{
    OvSgActorNode* pActor = Player({"KEY"});
    OvSgActorNode* pOther = MakeCarrier("other", "rovan");
    // The other actor is made active and its wheel closed again. Closing leaves it the active
    // actor, so a wrongly accepted opening below would show as a change to pActor.
    m_pInventory->SetActiveActor(true, pOther);
    m_pInventory->SetOpen(false, true);
    m_pOverlay->ShowMessage(StringIdHash("OK"), 0, 0, 0);
    m_pInventory->SetActiveActor(true, pActor);
    EXPECT_EQ(m_pInventory->GetActiveActor(), pOther) << "a pop-up keeps the active actor";
    EXPECT_FALSE(Inv(pActor)->m_bSceneShown);
    Overlay().ClosePopup(true);

    // Each flag is set alone and cleared again, so either one has to be enough to refuse the
    // opening.
    for (uint32_t* pFlag : {&m_pGame->m_bPlayerDead, &m_pGame->m_bActEnding})
    {
        *pFlag = 1;
        m_pInventory->SetActiveActor(true, pActor);
        EXPECT_EQ(m_pInventory->GetActiveActor(), pOther);
        *pFlag = 0;
    }
}

TEST_F(InventoryWheelTest, DuringActEndOnlyACloseWithoutAnActorCloses)
{
    OvSgActorNode* pActor = Player({"KEY"});
    m_pInventory->SetActiveActor(true, pActor);
    ASSERT_TRUE(Inv(pActor)->m_bSceneShown);
    m_pGame->m_bActEnding = 1;
    // During the act end a close that names the actor is dropped, while one with a null actor goes
    // through.
    m_pInventory->SetActiveActor(false, pActor);
    EXPECT_FALSE(Inv(pActor)->m_bClosing) << "ignored";
    m_pInventory->SetActiveActor(false, nullptr);
    EXPECT_TRUE(Inv(pActor)->m_bClosing);
    // The actor stays the active one while its wheel is still playing out.
    EXPECT_EQ(m_pInventory->GetActiveActor(), pActor);
}

TEST_F(InventoryWheelTest, TheWheelGoesAtOnceWhenPlayerControlEndsOnResetOrWhenTheActorGoes)
{
    OvSgActorNode* pActor = Player({"KEY"});
    OvAdventureGame_Inventory& rWheel = *Inv(pActor);

    m_pInventory->SetActiveActor(true, pActor);
    ASSERT_TRUE(WheelSettled(rWheel));
    pActor->Current_Behaviour = OV_ACTOR_BEHAVIOUR_DEFAULT;
    InventoryFrame();
    EXPECT_FALSE(rWheel.m_bSceneShown) << "gone in the next update";
    // An animated close would set this flag; here the wheel is hidden without passing through that
    // state.
    EXPECT_FALSE(rWheel.m_bClosing) << "without the close animation";
    EXPECT_EQ(m_pGame->GetModalScreenCount(), m_uiModalBefore);
    // Player control is given back so that the next opening is accepted.
    pActor->Current_Behaviour = OV_ACTOR_BEHAVIOUR_HUMANCONTROL;

    m_pInventory->SetActiveActor(true, pActor);
    // Counted after the opening, so the number includes the reference held for the active actor;
    // the reset drops it, taking n + 1 back to n.
    const int32_t iRefs = pActor->GetRefCount();
    // The reset reads the item table again, which needs an application that can open files.
    WithFiles([this] { m_pInventory->Reset(nullptr); });
    EXPECT_FALSE(rWheel.m_bSceneShown);
    EXPECT_EQ(m_pInventory->GetActiveActor(), nullptr);
    EXPECT_EQ(pActor->GetRefCount(), iRefs - 1) << "the reference goes";
    EXPECT_FALSE(m_pInventory->GetItemTable().empty()) << "the table is read again";

    m_pInventory->SetActiveActor(true, pActor);
    ASSERT_TRUE(rWheel.m_bSceneShown);
    // rWheel is read after this call, so the inventory object has to outlive the actor's runtime
    // data.
    pActor->DeleteRuntimeData();
    EXPECT_FALSE(rWheel.m_bSceneShown);
    EXPECT_EQ(m_pInventory->GetActiveActor(), nullptr);
    EXPECT_EQ(m_pGame->GetModalScreenCount(), m_uiModalBefore);
}

TEST_F(InventoryWheelTest, TheActEndResetLetsTheWheelsPackageGo)
{
    OvSgActorNode* pActor = Player({"KEY"});
    m_pInventory->SetActiveActor(true, pActor);
    // This reset comes through the game's screen manager and also drops the layout. After the
    // Reset(nullptr) in the test before, the wheel could open again without a new load.
    WithFiles([this] { m_pGame->Screens().ResetScreenManager(OvGameScreen_Inventory); });
    EXPECT_FALSE(Inv(pActor)->m_bSceneShown);
    EXPECT_FALSE(Inv(pActor)->HasLayout());
    EXPECT_EQ(m_pInventory->GetActiveActor(), nullptr);
    EXPECT_EQ(m_pGame->GetModalScreenCount(), m_uiModalBefore) << "the clock is given back";
    EXPECT_EQ(m_pHud->GetHideRequesterCount(), 0u);
    // The package goes, but the item table has been read again and is ready for use.
    EXPECT_FALSE(m_pInventory->GetItemTable().empty());
}
