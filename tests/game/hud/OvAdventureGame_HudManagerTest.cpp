// The HUD manager and screen over the HUD package the demo writes: the first
// frame's wait, the hide list, the stealth colour loops, the prompt groups, a
// covered HUD and the act-end reset, stepped frame by frame.
#include <gtest/gtest.h>

#include "OvHudTestFixture.h"
#include "game/OvAdventureGameManager.h"
#include "ui/CTextObject.h"
#include "ui/OvAdventureGame_VelaBase.h"

namespace
{
// Element paths in the HUD scene. The fixture's Find, Visible and FrameOf take them as text, while
// SceneManager wants the hash that Id() makes of them.
const char kBlue[] = "HUD\\INT_ANIM_BLU";
// The double underscore belongs to the name. The path is matched as a whole, so tidying it would
// name a different element.
const char kGreen[] = "HUD\\INT_ANIM__GREEN";
const char kKeys[] = "HUD\\STEALTH_ICON_KEYS";
const char kAnimIn[] = "HUD\\STEALTH_ICON_ANIMIN";
const char kInteract[] = "HUD\\INTERACT";

// Gives each test a HUD that has started, with its scene shown and nothing requested, so a test's
// own calls account for what it sees afterwards.
class HudManagerTest : public ::testing::Test, public HudFixture
{
protected:
    // The ASSERTs are the precondition of the whole group: when one fails here, gtest skips the
    // test body but still runs TearDown.
    void SetUp() override
    {
        SetUpHud();
        FirstUpdate();
        m_pHud->Update();
        ASSERT_EQ(m_pHud->m_bStarted, 1);
        ASSERT_EQ(Screen().m_bSceneShown, 1);
    }
    void TearDown() override { TearDownHud(); }
    // The text the element shows.
    static std::string TextOf(const char* pcPath)
    {
        // The cast gives null both for a missing element and for one that isn't a text object.
        // Both cases read as "", so a wrong path fails the comparison with the expected word
        // instead of crashing.
        auto* pText = dynamic_cast<CTextObject*>(Find(pcPath));
        return pText && pText->m_pcString ? pText->m_pcString : "";
    }
    // Only the addresses matter: each element stands for a different requester on the hide list,
    // and the values are not read.
    int m_aiRequesters[3] = {};
};

// Hashes element paths, the scene's name and the loop segment names alike, so the tests can
// compare with the ids the HUD stores.
uint32_t Id(const char* pcText)
{
    return StringIdHash(pcText);
}
}  // namespace

// Uses HudFixture directly instead of HudManagerTest, whose SetUp would already have run the steps
// under test. The checks are EXPECTs, so a failed one still lets the test reach TearDownHud.
TEST(HudFirstFrameTest, TheFirstUpdateWaitsForThePackageAndShowsTheScene)
{
    HudFixture world;
    world.SetUpHud();
    world.FirstUpdate();
    EXPECT_EQ(world.Screen().m_bLoaded, 1);
    EXPECT_EQ(world.Screen().m_bLoadPending, 0);
    EXPECT_NE(SceneManager::Get().FindScene(Id("HUD")), nullptr);
    EXPECT_EQ(world.Screen().m_bSceneShown, 1);
    EXPECT_TRUE(HudFixture::Visible(kInteract));
    world.m_pHud->Update();
    EXPECT_EQ(world.m_pHud->m_bStarted, 1);
    world.TearDownHud();
}

TEST(HudFirstFrameTest, AMissingPackageEndsTheWaitWithOneMessageAndTheHudUnloaded)
{
    HudFixture world;
    // The false argument sets the HUD up without its package. Capturing starts after the setup, so
    // the text holds only what the updates report.
    world.SetUpHud(false);
    testing::internal::CaptureStderr();
    world.FirstUpdate();
    // Two frames beyond the first update, to give a message that is repeated on every update the
    // chance to appear twice.
    world.m_pStepper->Frame();
    world.m_pStepper->Frame();
    const std::string text = testing::internal::GetCapturedStderr();
    EXPECT_EQ(world.Screen().m_bLoaded, 0);
    EXPECT_EQ(world.Screen().m_bLoadPending, 0);
    EXPECT_EQ(world.Screen().m_pFileJob, nullptr);
    EXPECT_EQ(world.m_pHud->m_bStarted, 0);
    EXPECT_TRUE(world.m_pHud->IsPackageRefused());
    const std::string path = "\"Data/Common/VelaTool/HUD/HUD\"";
    ASSERT_NE(text.find(path), std::string::npos) << text;
    // The first and the last occurrence being at the same position means the path occurs exactly
    // once.
    EXPECT_EQ(text.find(path), text.rfind(path)) << "reported once: " << text;
    // Requests change the bits only.
    world.m_pHud->ShowInteractIcon(true);
    // The manager remembers the request although the screen has nothing to show it on, so these
    // two flags are expected to differ.
    EXPECT_TRUE(world.m_pHud->IsInteractIconShown());
    EXPECT_EQ(world.Screen().m_bInteractShown, 0);
    world.TearDownHud();
}

// --- The hide list ----------------------------------------------------------------------------

TEST_F(HudManagerTest, TheHudShowsOnlyOnceEveryRequesterHasReleasedIt)
{
    // Two requesters hide the HUD, so the list has to go from two to one to none. The scene
    // follows the list at the next frame, not inside ShowHud, which is why each step is followed
    // by a frame before the scene is checked.
    void* a = &m_aiRequesters[0];
    void* b = &m_aiRequesters[1];
    m_pHud->ShowHud(a, false);
    m_pHud->ShowHud(b, false);
    m_pStepper->Frame();
    EXPECT_EQ(Screen().m_bSceneShown, 0);
    EXPECT_FALSE(Visible(kInteract));
    m_pHud->ShowHud(a, true);
    m_pStepper->Frame();
    EXPECT_EQ(Screen().m_bSceneShown, 0) << "the second still hides it";
    m_pHud->ShowHud(b, true);
    EXPECT_EQ(Screen().m_bSceneShown, 0) << "shown by the next update";
    m_pStepper->Frame();
    EXPECT_EQ(Screen().m_bSceneShown, 1);
    EXPECT_TRUE(Visible(kInteract));
}

TEST_F(HudManagerTest, ReleasingTwiceOrWithoutHidingChangesNothing)
{
    void* a = &m_aiRequesters[0];
    void* b = &m_aiRequesters[1];
    // A release from a requester that isn't listed, here on an empty list, must not disturb the
    // count.
    m_pHud->ShowHud(b, true);
    m_pStepper->Frame();
    EXPECT_EQ(m_pHud->GetHideRequesterCount(), 0u);
    EXPECT_EQ(Screen().m_bSceneShown, 1);

    m_pHud->ShowHud(a, false);
    m_pHud->ShowHud(a, false);
    EXPECT_EQ(m_pHud->GetHideRequesterCount(), 1u) << "hiding twice lists it once";
    // The same stray release while another requester is listed: b was not hiding, so a's entry has
    // to stay and keep the HUD away.
    m_pHud->ShowHud(b, true);
    m_pStepper->Frame();
    EXPECT_EQ(Screen().m_bSceneShown, 0);
    m_pHud->ShowHud(a, true);
    m_pHud->ShowHud(a, true);
    m_pStepper->Frame();
    EXPECT_EQ(m_pHud->GetHideRequesterCount(), 0u);
    EXPECT_EQ(Screen().m_bSceneShown, 1);
}

TEST_F(HudManagerTest, ReleasingTheMiddleOfThreeKeepsTheOtherTwoHiding)
{
    // Lists the addresses in array order, so slots 0, 1 and 2 hold requesters 0, 1 and 2.
    // Releasing requester 1 leaves two entries, with requester 2 now in slot 1.
    for (int& r : m_aiRequesters)
        m_pHud->ShowHud(&r, false);
    m_pHud->ShowHud(&m_aiRequesters[1], true);
    ASSERT_EQ(m_pHud->GetHideRequesterCount(), 2u);
    EXPECT_EQ(m_pHud->m_HideRequesters.Get(0), &m_aiRequesters[0]);
    EXPECT_EQ(m_pHud->m_HideRequesters.Get(1), &m_aiRequesters[2]) << "the last moves into the gap";
    m_pStepper->Frame();
    EXPECT_EQ(Screen().m_bSceneShown, 0);
    m_pHud->ShowHud(&m_aiRequesters[0], true);
    m_pStepper->Frame();
    EXPECT_EQ(Screen().m_bSceneShown, 0);
    m_pHud->ShowHud(&m_aiRequesters[2], true);
    m_pStepper->Frame();
    EXPECT_EQ(Screen().m_bSceneShown, 1);
}

TEST_F(HudManagerTest, AHideReleasedBeforeAnyUpdateLeavesTheHudShown)
{
    // No frame runs between the hide and the release. Hiding raises the screen's m_bKeepHidden at
    // once, so this checks that the flag does not outlast the request that raised it.
    m_pHud->ShowHud(&m_aiRequesters[0], false);
    m_pHud->ShowHud(&m_aiRequesters[0], true);
    m_pStepper->Frame();
    m_pStepper->Frame();
    EXPECT_EQ(Screen().m_bKeepHidden, 0);
    EXPECT_EQ(Screen().m_bSceneShown, 1);
}

// --- Stealth loops ----------------------------------------------------------------------------

TEST_F(HudManagerTest, StealthLevelAndSegmentChooseTheColourLoop)
{
    // Short names for the ends of the three loops, so that the rows below read as paths: G1 to Y0
    // goes from the green loop's end to the yellow loop's start.
    const uint32_t G0 = OV_HUD_GREEN_LOOP_START, G1 = OV_HUD_GREEN_LOOP_END;
    const uint32_t Y0 = OV_HUD_YELLOW_LOOP_START, Y1 = OV_HUD_YELLOW_LOOP_END;
    const uint32_t R0 = OV_HUD_RED_LOOP_START, R1 = OV_HUD_RED_LOOP_END;
    struct Row
    {
        // Inputs of a row: the level to set and the segment the icon is supposed to be in. The
        // remaining fields are what one frame must make of them.
        int32_t iLevel;
        const char* pcSegment;     // "" none
        uint32_t uiFrom, uiTo;     // frames played
        const char* pcNewSegment;
    };
    // When the level matches the segment, the loop plays from its start to its end. Otherwise one
    // joining stretch is played: upwards from the current loop's end to the new loop's start
    // (green to red is G1 to R0), downwards from the current loop's start to the new loop's end
    // (yellow to green is Y0 to G1). With no segment, level 0 plays the same stretch as from red.
    const Row rows[] = {
        {0, "GREEN_LOOP_START", G0, G1, "GREEN_LOOP_START"}, {0, "YELLOW_LOOP_START", Y0, G1, "GREEN_LOOP_START"},
        {0, "RED_LOOP_START", R0, G1, "GREEN_LOOP_START"},   {0, "", R0, G1, "GREEN_LOOP_START"},
        {1, "GREEN_LOOP_START", G1, Y0, "YELLOW_LOOP_START"}, {1, "YELLOW_LOOP_START", Y0, Y1, "YELLOW_LOOP_START"},
        {1, "RED_LOOP_START", R0, Y1, "YELLOW_LOOP_START"},  {2, "GREEN_LOOP_START", G1, R0, "RED_LOOP_START"},
        {2, "RED_LOOP_START", R0, R1, "RED_LOOP_START"},     {2, "YELLOW_LOOP_START", Y1, R0, "RED_LOOP_START"},
    };
    m_pHud->ShowStealthIcon(true);
    // The keys must be at rest before the first row, so that the next frame is the one that picks
    // a new segment.
    ASSERT_TRUE(UntilDone(kKeys));
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.iLevel) + " " + row.pcSegment);
        m_pHud->SetStealthLevel(row.iLevel);
        // Written straight into the screen, so a row doesn't depend on where the one before it
        // ended. No segment is stored as 0, not as the hash of an empty name.
        Screen().m_uiStealthSegment = *row.pcSegment ? Id(row.pcSegment) : 0;
        m_pStepper->Frame();
        CObjectEntry* pKeys = Find(kKeys);
        ASSERT_NE(pKeys, nullptr);
        EXPECT_EQ(pKeys->m_uiStartFrame, row.uiFrom);
        EXPECT_EQ(pKeys->m_uiEndFrame, row.uiTo);
        EXPECT_EQ(Screen().m_uiStealthSegment, Id(row.pcNewSegment));
        // Plays the stretch out, which checks the frame it rests on and leaves the keys ready for
        // the next row.
        ASSERT_TRUE(UntilDone(kKeys));
        EXPECT_EQ(FrameOf(kKeys), row.uiTo);
    }
}

TEST_F(HudManagerTest, RedOnceThenRedLoopsBackToGreenAndALevelAboveTwoHolds)
{
    m_pHud->ShowStealthIcon(true);
    // The icon comes in green, so level 2 first plays the joining stretch from green end to red
    // start, and only after that the red loop.
    m_pHud->SetStealthLevel(2);
    m_pStepper->Frame();
    ASSERT_TRUE(UntilDone(kKeys));
    EXPECT_EQ(FrameOf(kKeys), OV_HUD_RED_LOOP_START) << "green end to red start once";
    // Two rounds, because a single one would also pass if red played once and then stopped.
    for (int i = 0; i < 2; ++i)
    {
        m_pStepper->Frame();
        EXPECT_EQ(Find(kKeys)->m_uiStartFrame, OV_HUD_RED_LOOP_START);
        ASSERT_TRUE(UntilDone(kKeys));
        EXPECT_EQ(FrameOf(kKeys), OV_HUD_RED_LOOP_END) << "loops red";
    }
    m_pHud->SetStealthLevel(0);
    m_pStepper->Frame();
    ASSERT_TRUE(UntilDone(kKeys));
    EXPECT_EQ(FrameOf(kKeys), OV_HUD_GREEN_LOOP_END) << "red start back to green end";
    m_pStepper->Frame();
    EXPECT_EQ(Find(kKeys)->m_uiStartFrame, OV_HUD_GREEN_LOOP_START) << "then loops green";

    // Level 3 lets the running segment finish and holds it.
    m_pHud->SetStealthLevel(3);
    // The green loop started by the last frame is still running when the level changes, so it is
    // waited out before the hold is checked.
    ASSERT_TRUE(UntilDone(kKeys));
    // No loop is chosen for level 3. Five frames later the animation must still be done and
    // resting on the green loop's last frame.
    for (int i = 0; i < 5; ++i)
        m_pStepper->Frame();
    EXPECT_TRUE(SceneManager::Get().IsObjectAnimationDone(Id(kKeys)));
    EXPECT_EQ(FrameOf(kKeys), OV_HUD_GREEN_LOOP_END);
}

TEST_F(HudManagerTest, TheStealthIconFadesInAndIsHiddenOnceItsOutAnimationEnds)
{
    m_pHud->ShowStealthIcon(true);
    EXPECT_TRUE(Visible(kAnimIn));
    ASSERT_TRUE(UntilDone(kAnimIn));
    EXPECT_EQ(FrameOf(kAnimIn), OV_HUD_ANIMIN_END);
    m_pHud->ShowStealthIcon(false);
    EXPECT_TRUE(Visible(kAnimIn)) << "plays out first";
    ASSERT_TRUE(UntilDone(kAnimIn));
    // Reaching the end of the out animation doesn't hide the element by itself here; a further
    // frame is run for the HUD to do it.
    m_pStepper->Frame();
    EXPECT_FALSE(Visible(kAnimIn));
    EXPECT_EQ(m_pHud->m_uiRequests, 0u);
}

// --- Prompt groups ----------------------------------------------------------------------------

TEST_F(HudManagerTest, AGreenTypeWhileABluePromptIsUpSwitchesAtOnce)
{
    // The type decides both the prompt's colour and its word: 1 is the blue prompt with EXAMINE, 8
    // the green one with FACT, 6 the blue one with TALK.
    m_pHud->SetInteractType(1);
    m_pHud->ShowInteractIcon(true);
    EXPECT_TRUE(Visible(kBlue));
    EXPECT_EQ(TextOf("HUD\\STRING_BLU"), "EXAMINE");
    ASSERT_TRUE(UntilDone(kBlue));

    // The blue prompt is fully in at this point, so green takes over at its end frame. The checks
    // run without a frame in between, which proves the switch happens inside the call.
    m_pHud->SetInteractType(8);
    EXPECT_FALSE(Visible(kBlue));
    EXPECT_TRUE(Visible(kGreen));
    EXPECT_TRUE(SceneManager::Get().IsObjectAnimationDone(Id(kGreen))) << "no in-animation";
    EXPECT_EQ(FrameOf(kGreen), OV_HUD_ANIMIN_END);
    EXPECT_EQ(TextOf("HUD\\STRING_GREEN"), "FACT");
    m_pStepper->Frame();
    EXPECT_FALSE(SceneManager::Get().IsObjectAnimationDone(Id("HUD\\INT_ICON_GREEN"))) << "the green icon loops";

    // And back to blue the same way.
    m_pHud->SetInteractType(6);
    EXPECT_TRUE(Visible(kBlue));
    EXPECT_FALSE(Visible(kGreen));
    EXPECT_EQ(FrameOf(kBlue), OV_HUD_ANIMIN_END);
    EXPECT_EQ(TextOf("HUD\\STRING_BLU"), "TALK");
}

TEST_F(HudManagerTest, ShowingTwiceRunsOnceAndHidingWithoutATypeHidesBothPrompts)
{
    m_pHud->SetInteractType(1);
    m_pHud->ShowInteractIcon(true);
    ASSERT_TRUE(UntilDone(kBlue));
    // The animation was done before this call, so finding it still done shows that it was not
    // restarted.
    m_pHud->ShowInteractIcon(true);
    EXPECT_TRUE(SceneManager::Get().IsObjectAnimationDone(Id(kBlue))) << "the second call plays nothing";
    EXPECT_EQ(FrameOf(kBlue), OV_HUD_ANIMIN_END);

    m_pHud->ShowInteractIcon(false);
    // Hiding also clears the type. A caller has to set it again before the next show, or no prompt
    // appears.
    EXPECT_EQ(Screen().m_iInteractType, OV_HUD_NO_TYPE);
    EXPECT_EQ(Find(kBlue)->m_uiEndFrame, 0u) << "plays out";
    ASSERT_TRUE(UntilDone(kBlue));

    m_pHud->ShowInteractIcon(true);   // no type: nothing shown
    EXPECT_EQ(Screen().m_bInteractShown, 1);
    // Puts the green prompt up by hand. With no type to tell which prompt is in use, the hide
    // below has to take both away.
    SceneManager::Get().ShowObject(Id(kGreen), true);
    m_pHud->ShowInteractIcon(false);
    EXPECT_FALSE(Visible(kBlue));
    EXPECT_FALSE(Visible(kGreen));
    EXPECT_FALSE(m_pHud->IsInteractIconShown());
}

TEST_F(HudManagerTest, TheClimbPromptIsTheBluePromptWithClimbAndRunsEvenWhenShown)
{
    // Type 9 belongs to the green prompt. Setting it first shows that the climb replaces the type
    // with its own, 2, and doesn't just use what is set.
    m_pHud->SetInteractType(9);
    m_pHud->ShowClimbIcon(true);
    EXPECT_TRUE(m_pHud->IsClimbIconShown());
    EXPECT_EQ(Screen().m_iInteractType, 2);
    EXPECT_TRUE(Visible(kBlue));
    EXPECT_FALSE(Visible(kGreen));
    EXPECT_EQ(TextOf("HUD\\STRING_BLU"), "CLIMB");
    ASSERT_TRUE(UntilDone(kBlue));
    // Unlike ShowInteractIcon, a second call starts the in-animation again even though the prompt
    // is already up.
    m_pHud->ShowClimbIcon(true);
    EXPECT_FALSE(SceneManager::Get().IsObjectAnimationDone(Id(kBlue))) << "plays in again";
    m_pHud->ShowClimbIcon(false);
    EXPECT_FALSE(m_pHud->IsClimbIconShown());
    EXPECT_EQ(Find(kBlue)->m_uiEndFrame, 0u);
}

// --- A covered HUD ----------------------------------------------------------------------------

TEST_F(HudManagerTest, ACoveredHudTurnsThePromptsOffAndKeepsTheRequestBits)
{
    m_pHud->ShowStealthIcon(true);
    m_pHud->ShowClimbIcon(true);
    m_pHud->ShowHud(&m_aiRequesters[0], false);
    // Checked before any frame: covering turns the prompts off inside ShowHud, while the scene
    // itself goes away with the next frame.
    EXPECT_EQ(Screen().m_bStealthShown, 0);
    EXPECT_FALSE(Visible(kAnimIn)) << "off at once";
    EXPECT_FALSE(Visible(kBlue));
    EXPECT_EQ(Screen().m_bKeepHidden, 1);
    // The bits record what callers asked for, not what is drawn, so covering the HUD must leave
    // them alone.
    EXPECT_EQ(m_pHud->m_uiRequests, uint32_t(OvAdventureGame_HudManager::REQUEST_STEALTH |
                                              OvAdventureGame_HudManager::REQUEST_CLIMB));
    m_pStepper->Frame();
    ASSERT_EQ(Screen().m_bSceneShown, 0);

    // Hidden: requests change the bits only; the type and level are stored.
    m_pHud->ShowInteractIcon(true);
    m_pHud->SetInteractType(4);
    m_pHud->SetStealthLevel(1);
    EXPECT_EQ(Screen().m_bInteractShown, 0);
    EXPECT_TRUE(m_pHud->IsInteractIconShown());
    EXPECT_EQ(Screen().m_iInteractType, 4);
    EXPECT_EQ(Screen().m_iStealthLevel, 1);
    // Takes back the interact request made while hidden, leaving only the stealth and climb bits
    // set for the return of the scene.
    m_pHud->ShowInteractIcon(false);

    m_pHud->ShowHud(&m_aiRequesters[0], true);
    m_pStepper->Frame();
    ASSERT_EQ(Screen().m_bSceneShown, 1);
    // The stealth bit is still set, yet the icon stays out. The bits are not replayed when the
    // scene returns, so the caller has to show the icon again.
    EXPECT_EQ(Screen().m_bStealthShown, 0) << "back only when asked again";
    EXPECT_EQ(FrameOf(kAnimIn), 0u) << "held out";
    EXPECT_EQ(Screen().m_bInteractShown, 0) << "the climb prompt too";
    EXPECT_EQ(FrameOf(kBlue), 0u);
    m_pHud->ShowStealthIcon(true);
    EXPECT_EQ(Screen().m_bStealthShown, 1);
    EXPECT_TRUE(Visible(kAnimIn));
}

// A hide asked for while the scene is away (the application not running, as
// while an act loads) must hold when the scene comes back: the caller asks
// nothing more once the player has left the object's reach.
TEST_F(HudManagerTest, APromptHiddenWhileTheSceneIsAwayDoesNotComeBackWithIt)
{
    using Call = void (*)(OvAdventureGame_HudManager&);
    // One prompt to run through the sequence. The lambdas capture nothing, so they convert to
    // plain function pointers and the table needs no other storage.
    struct Case
    {
        const char* pcName;
        Call show, hide;
        const char* pcElement;   // drawn while in: visible and not at its "ANIMIN_START"
    };
    const Case cases[] = {
        {"examine",
         [](OvAdventureGame_HudManager& r) {
             r.SetInteractType(1);
             r.ShowInteractIcon(true);
         },
         [](OvAdventureGame_HudManager& r) { r.ShowInteractIcon(false); }, kBlue},
        {"collect",
         [](OvAdventureGame_HudManager& r) {
             r.SetInteractType(9);
             r.ShowInteractIcon(true);
         },
         [](OvAdventureGame_HudManager& r) { r.ShowInteractIcon(false); }, kGreen},
        {"climb", [](OvAdventureGame_HudManager& r) { r.ShowClimbIcon(true); },
         [](OvAdventureGame_HudManager& r) { r.ShowClimbIcon(false); }, kBlue},
        {"stealth", [](OvAdventureGame_HudManager& r) { r.ShowStealthIcon(true); },
         [](OvAdventureGame_HudManager& r) { r.ShowStealthIcon(false); }, kAnimIn},
    };
    // Visibility alone isn't enough: a prompt can be held at frame 0, its out position, while its
    // element still counts as visible.
    const auto drawn = [](const char* pcElement) { return Visible(pcElement) && FrameOf(pcElement) != 0u; };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcName);
        c.show(*m_pHud);
        ASSERT_TRUE(UntilDone(c.pcElement));
        ASSERT_TRUE(drawn(c.pcElement));
        // Takes the scene away through the run state and not through ShowHud, which would turn the
        // prompts off itself and so hide the case being tested.
        m_pOwnApp->m_iRunState = OV_RUN_STATE_GO_IDLE;
        m_pStepper->Frame();
        ASSERT_EQ(Screen().m_bSceneShown, 0);
        c.hide(*m_pHud);
        // The hide has to clear the request bit even though there is no scene to play the out
        // animation in.
        EXPECT_EQ(m_pHud->m_uiRequests, 0u);

        m_pOwnApp->m_iRunState = OV_RUN_STATE_RUNNING;
        m_pStepper->Frame();
        ASSERT_EQ(Screen().m_bSceneShown, 1);
        EXPECT_FALSE(drawn(c.pcElement)) << "back with the scene";
        EXPECT_EQ(Screen().m_bInteractShown, 0);
        EXPECT_EQ(Screen().m_bStealthShown, 0);
        // Ten more frames, to catch a prompt that isn't there when the scene returns but is played
        // in by a later update.
        for (int i = 0; i < 10; ++i)
            m_pStepper->Frame();
        EXPECT_FALSE(drawn(c.pcElement)) << "later";
    }
    // Asked for again, the prompt plays in as usual.
    m_pHud->SetInteractType(1);
    m_pHud->ShowInteractIcon(true);
    EXPECT_TRUE(Visible(kBlue));
    EXPECT_EQ(Find(kBlue)->m_uiEndFrame, OV_HUD_ANIMIN_END);
}

// The icon shows the colour of the level it comes in at from its first frame,
// wherever the colour loops stood when it went out: after an act's reset (a
// restore after a death in the red) it comes in green.
TEST_F(HudManagerTest, TheStealthIconComesInInTheColourOfItsLevel)
{
    // Both ends count as inside the loop. The icon may stand on any frame of its colour, so the
    // exact frame isn't compared.
    const auto inLoop = [](uint32_t uiFrom, uint32_t uiTo) {
        const uint32_t uiFrame = FrameOf(kKeys);
        return uiFrame >= uiFrom && uiFrame <= uiTo;
    };
    m_pHud->ShowStealthIcon(true);
    m_pHud->SetStealthLevel(2);
    m_pStepper->Frame();
    ASSERT_TRUE(UntilDone(kKeys));
    // The keys have only reached the red loop's start so far. These frames take them into the
    // loop, so the reset happens with the icon in the red.
    m_pStepper->Frame();
    m_pStepper->Frame();
    ASSERT_TRUE(inLoop(OV_HUD_RED_LOOP_START, OV_HUD_RED_LOOP_END)) << FrameOf(kKeys);

    m_pHud->Reset(nullptr);
    EXPECT_EQ(Screen().m_iStealthLevel, 0) << "the new act starts calm";
    m_pStepper->Frame();   // the new act's room drawn
    m_pStepper->Frame();
    ASSERT_EQ(Screen().m_bSceneShown, 1);
    m_pHud->ShowStealthIcon(true);
    // Read straight after the call, before any frame: a joining stretch from red to green would
    // still show red here.
    EXPECT_TRUE(inLoop(OV_HUD_GREEN_LOOP_START, OV_HUD_GREEN_LOOP_END)) << FrameOf(kKeys);
    // Stays in green for 40 frames, so a leftover red segment can't show up once the first
    // animation has ended.
    for (int i = 0; i < 40; ++i)
    {
        m_pStepper->Frame();
        ASSERT_TRUE(inLoop(OV_HUD_GREEN_LOOP_START, OV_HUD_GREEN_LOOP_END)) << i << ": " << FrameOf(kKeys);
    }

    // Covered while yellow and back: yellow at once, and it stays.
    m_pHud->SetStealthLevel(1);
    // Going to yellow takes two waits: the first lets the running green loop end, the frame then
    // starts the stretch to yellow, and the second wait plays that out.
    ASSERT_TRUE(UntilDone(kKeys));
    m_pStepper->Frame();
    ASSERT_TRUE(UntilDone(kKeys));
    m_pHud->ShowHud(&m_aiRequesters[0], false);
    m_pStepper->Frame();
    m_pHud->ShowHud(&m_aiRequesters[0], true);
    m_pStepper->Frame();
    m_pHud->ShowStealthIcon(true);
    EXPECT_TRUE(inLoop(OV_HUD_YELLOW_LOOP_START, OV_HUD_YELLOW_LOOP_END)) << FrameOf(kKeys);
    m_pStepper->Frame();
    // A start at the yellow loop's start means the icon stayed in yellow. Coming up from green
    // again, it would start at the green loop's end.
    EXPECT_EQ(Find(kKeys)->m_uiStartFrame, OV_HUD_YELLOW_LOOP_START);
}

TEST_F(HudManagerTest, AClimbAskedForWhileTheSceneIsAwayReadsClimbOnThePromptLeftUp)
{
    // The examine prompt is up when the scene goes without covering (the act's
    // intro), and the player reaches a ledge meanwhile.
    m_pHud->SetInteractType(1);
    m_pHud->ShowInteractIcon(true);
    // Set on the screen directly, because ShowHud would turn the examine prompt off and the test
    // needs it left up.
    Screen().m_bKeepHidden = 1;
    m_pStepper->Frame();
    ASSERT_EQ(Screen().m_bSceneShown, 0);
    // Both calls arrive while the scene is away. The hide can't play the prompt out, so the climb
    // has to take over the same blue element, including its word.
    m_pHud->ShowInteractIcon(false);
    m_pHud->ShowClimbIcon(true);
    Screen().m_bKeepHidden = 0;
    m_pStepper->Frame();
    ASSERT_EQ(Screen().m_bSceneShown, 1);
    EXPECT_TRUE(Visible(kBlue));
    EXPECT_EQ(TextOf("HUD\\STRING_BLU"), "CLIMB") << "the prompt left up reads the climb";
    EXPECT_EQ(Screen().m_iInteractType, 2);
}

// --- Reset ------------------------------------------------------------------------------------

TEST_F(HudManagerTest, ResetForgetsRequestersAndPromptsButNotTheClimbBit)
{
    // Leaves something of everything for the reset to clear: a type, three request bits, the moved
    // prompt position and a listed requester.
    m_pHud->SetInteractType(1);
    m_pHud->ShowInteractIcon(true);
    m_pHud->ShowStealthIcon(true);
    m_pHud->ShowClimbIcon(true);
    Screen().SetInteractPosition(true);
    EXPECT_EQ(FrameOf(kInteract), OV_HUD_VESSIXPOS);
    m_pStepper->Frame();
    EXPECT_EQ(FrameOf(kInteract), OV_HUD_VESSIXPOS) << "held";
    // Requester 0 hides and lets go, requester 1 stays listed. Covering turns the prompts off but
    // keeps their bits, so the bits checked after the reset were cleared by the reset itself.
    m_pHud->ShowHud(&m_aiRequesters[0], false);
    m_pHud->ShowHud(&m_aiRequesters[0], true);
    m_pHud->ShowHud(&m_aiRequesters[1], false);

    // Through the adventure-game manager's act-end reset of the game managers.
    OvAdventureGameManager game;
    game.m_uiExtFlags |= Bnf_Static;
    game.ResetGameManagers();
    EXPECT_EQ(m_pHud->GetHideRequesterCount(), 0u);
    EXPECT_EQ(m_pHud->m_uiRequests, uint32_t(OvAdventureGame_HudManager::REQUEST_CLIMB));
    EXPECT_EQ(Screen().m_bInteractShown, 0);
    EXPECT_EQ(Screen().m_bStealthShown, 0);
    EXPECT_EQ(FrameOf(kInteract), OV_HUD_NORMALPOS);
    // No requester is left, but the scene still stays away: the reset closes a separate gate that
    // opens only after the room has been seen.
    EXPECT_EQ(Screen().m_bSceneShown, 0);

    // The next act: nothing hides it once its room has been drawn (the first
    // update finds it uncovered, the next shows the scene), and the first
    // request plays the prompt in.
    m_pStepper->Frame();
    EXPECT_EQ(Screen().m_bSceneShown, 0) << "before the room has been seen";
    m_pStepper->Frame();
    EXPECT_EQ(Screen().m_bSceneShown, 1);
    m_pHud->SetInteractType(1);
    m_pHud->ShowInteractIcon(true);
    EXPECT_FALSE(SceneManager::Get().IsObjectAnimationDone(Id(kBlue)));
    // The full run from 0 to the end frame shows that the prompt plays in afresh and isn't taken
    // as still up from the act before.
    EXPECT_EQ(Find(kBlue)->m_uiStartFrame, 0u);
    EXPECT_EQ(Find(kBlue)->m_uiEndFrame, OV_HUD_ANIMIN_END);
}

// An act starts under covers (the load screen, the intro's cut to black): after
// the reset nothing of the HUD is drawn, whoever asks for it, until an update
// has found the room uncovered and the next one follows it (the frame between
// them drew the room).
TEST_F(HudManagerTest, AfterAResetTheHudWaitsUntilTheRoomHasBeenSeenUncovered)
{
    // Static, so that the lambda can read it without a capture while the test changes the answer
    // between frames.
    static bool s_bMenu = true;
    SetUiMenuScreenOpenQuery([] { return s_bMenu; });
    m_pHud->Reset(nullptr);
    // A release from a requester that isn't hiding anything must not open the gate that the reset
    // has closed.
    m_pHud->ShowHud(&m_aiRequesters[0], true);
    for (int i = 0; i < 5; ++i)
    {
        // The requests are repeated in every round, because a prompt being asked for must not
        // bring the scene up under the menu either.
        m_pHud->ShowStealthIcon(true);
        m_pHud->SetInteractType(1);
        m_pHud->ShowInteractIcon(true);
        m_pStepper->Frame();
        EXPECT_EQ(Screen().m_bSceneShown, 0) << "under the load screen, frame " << i;
    }
    // The first frame without the menu only notes that the room is uncovered; the second one shows
    // the scene.
    s_bMenu = false;
    m_pStepper->Frame();
    EXPECT_EQ(Screen().m_bSceneShown, 0) << "the frame that first draws the room";
    EXPECT_FALSE(Visible(kKeys));
    m_pStepper->Frame();
    EXPECT_EQ(Screen().m_bSceneShown, 1) << "once the room has been seen";
    m_pHud->ShowStealthIcon(true);
    EXPECT_TRUE(Visible(kKeys));
    // A cover later on hides it through its requester only: the gate stays open.
    s_bMenu = true;
    // The menu reports itself open again but no requester hides the HUD, so the scene has to stay.
    m_pStepper->Frame();
    EXPECT_EQ(Screen().m_bSceneShown, 1);
    s_bMenu = false;
    // The query is set outside the fixture, so it is removed here to keep it from answering in
    // later tests.
    SetUiMenuScreenOpenQuery(nullptr);
}
