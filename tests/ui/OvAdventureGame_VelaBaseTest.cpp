// The screen base: its load and visibility lifecycle, modal input, sound lists,
// and the input tests and pointer mode on fake devices.
#include <gtest/gtest.h>

#include <memory>

#include "UiSceneTestSupport.h"
#include "audio/OvSgAudioNode.h"
#include "platform/OvInputDevice.h"
#include "platform/OvInputManager.h"
#include "platform/OvKeyboard.h"
#include "platform/OvMouse.h"
#include "ui/OvAdventureGame_VelaBase.h"
#include "ui/OvAdventureGame_VelaControl.h"
#include "ui/OvVelaToolManager.h"
#include "ui/OvVelaToolNode.h"

using namespace uitest;

namespace
{
// A device whose state the test writes directly.
class FakeDevice : public OvInputDevice
{
public:
    // Counts as active from the start; with the empty Update below, the state a test writes stays
    // until the test changes it.
    explicit FakeDevice(uint32_t uiKind)
    {
        m_uiKind = uiKind;
        m_uiActive = 1;
    }
    void InitMappings() override {}
    void Update() override {}
};

class FakeMouse : public OvMouse
{
public:
    void Update() override {}
};

// Puts an input manager of its own in the global instance for each test and resets the pointer
// mode state, which lives in globals and would carry over from one test to the next. The input
// functions take no device argument, so tests write device fields first and then call them.
class InputFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pInput = std::make_unique<OvInputManager>();
        m_pInput->m_uiExtFlags |= Bnf_Static;
        ASSERT_EQ(m_pInput->Open(), 1);
        m_pSaved = OvInputManager::s_pInstance;
        OvInputManager::s_pInstance = m_pInput.get();
        g_bPointerMode = 0;
        g_fLastPointerX = g_fLastPointerY = 0.0f;
    }
    void TearDown() override
    {
        OvInputManager::s_pInstance = m_pSaved;
        m_pInput->Close();
        SetUiMenuScreenOpenQuery(nullptr);
        g_bPointerMode = 0;
    }
    FakeDevice* AddPad()
    {
        m_pPad = new FakeDevice(OV_INPUT_GAMEPAD);
        m_pInput->AddDevice(m_pPad);
        return m_pPad;
    }
    // The first mouse: the one the manager opened with, else a new one.
    OvMouse* AddMouse()
    {
        // Open may already have found a mouse, and the tests need the first one; a fake added
        // behind it would not be at index 0.
        if (m_pInput->m_uiMouseCount == 0)
            m_pInput->AddDevice(new FakeMouse);
        m_pMouse = dynamic_cast<OvMouse*>(m_pInput->m_apMice[0]);
        EXPECT_NE(m_pMouse, nullptr);
        return m_pMouse;
    }
    OvBaseKeyboard* FirstKeyboard()
    {
        if (m_pInput->m_uiKeyboardCount == 0)
            m_pInput->AddDevice(new OvBaseKeyboard);
        return dynamic_cast<OvBaseKeyboard*>(m_pInput->m_apKeyboards[0]);
    }
    std::unique_ptr<OvInputManager> m_pInput;
    OvNodeBase* m_pSaved = nullptr;
    FakeDevice* m_pPad = nullptr;
    OvMouse* m_pMouse = nullptr;
};

TEST_F(InputFixture, NoDevicesAnswerFalse)
{
    EXPECT_FALSE(IsPadUp());
    EXPECT_FALSE(IsAnyPadInput());
    EXPECT_FALSE(IsAcceptPressed(true));
    EXPECT_FALSE(IsBackPressed());
    EXPECT_FALSE(IsMouseActive());
    UpdatePointerMode();
    EXPECT_EQ(g_bPointerMode, 1);   // no pad: pointer mode
}

TEST_F(InputFixture, SticksCountFromTheThresholdAndAnyInputNeedsMore)
{
    AddPad();
    struct Case
    {
        float m_fX, m_fY;
        bool m_bUp, m_bDown, m_bLeft, m_bRight, m_bAny;
    };
    // A direction counts from 0.5 on, inclusive. Any input needs more than 0.75: exactly 0.75
    // moves right without counting as input, while -0.76 counts.
    const Case aCases[] = {
        {0.0f, 0.5f, true, false, false, false, false},   {0.0f, -0.5f, false, true, false, false, false},
        {-0.5f, 0.0f, false, false, true, false, false},  {0.5f, 0.0f, false, false, false, true, false},
        {0.49f, 0.49f, false, false, false, false, false}, {0.75f, 0.0f, false, false, false, true, false},
        {0.0f, -0.76f, false, true, false, false, true},
    };
    for (const Case& c : aCases)
    {
        m_pPad->m_afAnalog[0] = c.m_fX;
        m_pPad->m_afAnalog[1] = c.m_fY;
        EXPECT_EQ(IsPadUp(), c.m_bUp) << c.m_fX << " " << c.m_fY;
        EXPECT_EQ(IsPadDown(), c.m_bDown) << c.m_fX << " " << c.m_fY;
        EXPECT_EQ(IsPadLeft(), c.m_bLeft) << c.m_fX << " " << c.m_fY;
        EXPECT_EQ(IsPadRight(), c.m_bRight) << c.m_fX << " " << c.m_fY;
        EXPECT_EQ(IsAnyPadInput(), c.m_bAny) << c.m_fX << " " << c.m_fY;
    }
    m_pPad->m_afAnalog[0] = m_pPad->m_afAnalog[1] = 0.0f;
    m_pPad->m_uiHeld = 4;
    EXPECT_TRUE(IsPadLeft());
    EXPECT_TRUE(IsAnyPadInput());
}

TEST_F(InputFixture, AcceptAndBackButtons)
{
    AddPad();
    AddMouse();
    OvBaseKeyboard* pKeyboard = FirstKeyboard();
    ASSERT_NE(pKeyboard, nullptr);
    // The pad: down this frame, then held.
    m_pPad->m_uiHeld = m_pPad->m_uiPressed = 32;
    // The argument chooses between a press in this frame (false) and a button still held (true),
    // which is why clearing m_uiPressed alone changes just the first answer.
    EXPECT_TRUE(IsAcceptPressed(false));
    EXPECT_TRUE(IsAcceptPressed(true));
    m_pPad->m_uiPressed = 0;
    EXPECT_FALSE(IsAcceptPressed(false));
    EXPECT_TRUE(IsAcceptPressed(true));
    // The mouse after the pad.
    m_pPad->m_uiHeld = 0;
    m_pMouse->m_uiHeld = m_pMouse->m_uiPressed = 32;
    EXPECT_TRUE(IsAcceptPressed(false));
    m_pMouse->m_uiHeld = m_pMouse->m_uiPressed = 0;
    EXPECT_FALSE(IsAcceptPressed(true));

    EXPECT_FALSE(IsBackPressed());
    m_pPad->m_uiPressed = 128;
    EXPECT_TRUE(IsBackPressed());
    m_pPad->m_uiPressed = 0;
    pKeyboard->m_auiPressed[41] = 1;   // Escape
    EXPECT_TRUE(IsBackPressed());
    pKeyboard->m_auiPressed[41] = 0;
}

TEST_F(InputFixture, TheMouseIsActiveAfterAMoveOrWhileAButtonIsHeld)
{
    AddMouse();
    m_pMouse->m_fX = 10.0f;
    EXPECT_TRUE(IsMouseActive());
    // Asking also stores the position, so a second call without a move answers false. Code that
    // asks twice in a frame can get two different answers.
    EXPECT_FALSE(IsMouseActive());   // at rest
    m_pMouse->m_fX = 10.00002f;
    EXPECT_TRUE(IsMouseActive());
    m_pMouse->m_uiHeld = 16;
    m_pMouse->m_fX = 50.0f;
    EXPECT_TRUE(IsMouseActive());
    // The held button answered first and the stored position was left at the last move, so after a
    // release the jump to 50 would still count as a move.
    EXPECT_EQ(g_fLastPointerX, 10.00002f);   // not remembered while held
}

TEST_F(InputFixture, PointerModeFollowsThePadOnlyWhenNoMenuIsOpen)
{
    AddPad();
    AddMouse();
    g_bPointerMode = 1;
    m_pPad->m_uiHeld = 32;
    UpdatePointerMode();
    EXPECT_EQ(g_bPointerMode, 0);
    // The pad button is still held here, so the open menu alone is what turns the mode back to 1.
    SetUiMenuScreenOpenQuery([] { return true; });
    UpdatePointerMode();
    EXPECT_EQ(g_bPointerMode, 1);   // a menu screen is open: pointer mode even with pad input
    SetUiMenuScreenOpenQuery(nullptr);
    m_pPad->m_uiHeld = 0;
    UpdatePointerMode();
    EXPECT_EQ(g_bPointerMode, 1);   // no input: unchanged
}

TEST(OvAdventureGame_VelaBaseTest, ModalInputCountsEachScreenOnceAndNeverGoesBelowZero)
{
    g_iModalInputCount = 0;
    OvAdventureGame_VelaBase a, b;
    // Each screen keeps its own flag: the second Begin on a adds nothing, and ending b, which has
    // not begun, takes nothing away.
    a.BeginModalInput();
    a.BeginModalInput();
    EXPECT_EQ(g_iModalInputCount, 1);
    b.EndModalInput();
    EXPECT_EQ(g_iModalInputCount, 1);
    b.BeginModalInput();
    EXPECT_EQ(g_iModalInputCount, 2);
    // The count is forced to 0 while a still has its flag. Ending a then clears the flag and
    // leaves the count at 0 instead of -1.
    g_iModalInputCount = 0;
    a.EndModalInput();
    EXPECT_EQ(g_iModalInputCount, 0);
    EXPECT_EQ(a.m_bModalInput, 0);
}

TEST(OvAdventureGame_VelaBaseTest, SoundListsGrowByHalfAndDropFinishedNodes)
{
    UiSoundList list;
    std::vector<OvSgAudioNode*> nodes;
    std::vector<uint32_t> capacities;
    for (int i = 0; i < 9; ++i)
    {
        auto* pNode = new OvSgAudioNode;
        // The test keeps a reference of its own, so a node dropped by Prune or Clear can still be
        // used until the release below.
        pNode->AddRef();
        nodes.push_back(pNode);
        list.Add(pNode);
        // Records the capacity when it changes. Nine adds give 4, then 4 + 2 = 6 at the fifth,
        // then 6 + 3 = 9 at the seventh.
        if (capacities.empty() || capacities.back() != list.GetCapacity())
            capacities.push_back(list.GetCapacity());
    }
    EXPECT_EQ(capacities, (std::vector<uint32_t>{4, 6, 9}));
    nodes[3]->SetFlags(OV_AUDIO_SG_PLAYING);
    nodes[7]->SetFlags(OV_AUDIO_SG_PLAYING);
    list.Prune();
    ASSERT_EQ(list.GetCount(), 2u);
    // The order after pruning is left open, so either of the playing nodes may come first.
    EXPECT_TRUE(list.Get(0) == nodes[7] || list.Get(0) == nodes[3]);
    list.Clear();
    for (OvSgAudioNode* pNode : nodes)
        OvNodeBase::Release(pNode);

    // Without a sound bank nothing plays and nothing is listed.
    OvAdventureGame_VelaBase screen;
    EXPECT_EQ(screen.PlaySound(3, 1), nullptr);
    EXPECT_EQ(screen.m_Sounds.GetCount(), 0u);
    EXPECT_EQ(PlayMenuSound(3), nullptr);
}

// A scene package linked by the test stands for the screen's loaded package.
class ScreenLifecycleTest : public UiSceneTest
{
protected:
    // The base sets up first and tears down last, so the tool manager is swapped in and out while
    // the scene support is still there.
    void SetUp() override
    {
        UiSceneTest::SetUp();
        m_Manager.m_uiExtFlags |= Bnf_Static;
        m_pSaved = OvVelaToolManager::s_pInstance;
        OvVelaToolManager::s_pInstance = &m_Manager;
    }
    void TearDown() override
    {
        OvVelaToolManager::s_pInstance = m_pSaved;
        UiSceneTest::TearDown();
    }
    OvVelaToolManager m_Manager;
    OvNodeBase* m_pSaved = nullptr;
    VelaToolFileJob m_Job;
};

TEST_F(ScreenLifecycleTest, LoadsThenShowsAndHidesAndUnloads)
{
    // The scene's id is the one the screen is given below, and the test does not activate it: the
    // screen has to do that once its job is loaded.
    Load({Track("T", {Key(0)})}, {Object(10, "GORD", "T")}, {Scene(OvUiId("HUD"), {10})});
    OvAdventureGame_VelaBase screen;
    screen.m_uiSceneId = OvUiId("HUD");
    screen.Init();

    // An empty path never gets a job: pending for ever.
    EXPECT_FALSE(screen.Start());
    EXPECT_EQ(screen.m_bLoadPending, 1);
    screen.Update();
    EXPECT_EQ(screen.m_bLoadPending, 1);
    EXPECT_EQ(Find(10), nullptr);

    // The job still loading: pending; once loaded the scene comes up hidden, then shows.
    screen.m_pFileJob = &m_Job;
    screen.Update();
    EXPECT_EQ(screen.m_bLoaded, 0);
    // Setting this flag is what tells the screen that the load is over. One Update then both
    // builds the scene and shows it.
    m_Job.m_bLoaded = 1;
    screen.Update();
    EXPECT_EQ(screen.m_bLoaded, 1);
    EXPECT_EQ(screen.m_bLoadPending, 0);
    ASSERT_NE(Find(10), nullptr);
    EXPECT_EQ(screen.m_bSceneShown, 1);
    EXPECT_TRUE(Find(10)->m_bVisible);
    // The flag is acted on at the next Update, and it hides without unloading: object 10 still
    // exists and can be shown again.
    screen.m_bKeepHidden = 1;
    screen.Update();
    EXPECT_EQ(screen.m_bSceneShown, 0);
    EXPECT_FALSE(Find(10)->m_bVisible);
    screen.m_bKeepHidden = 0;
    screen.Update();
    EXPECT_EQ(screen.m_bSceneShown, 1);

    // Unload without hiding keeps the shown flag; the scene goes and the job is let go.
    screen.Unload();
    EXPECT_EQ(Find(10), nullptr);
    EXPECT_EQ(screen.m_pFileJob, nullptr);
    EXPECT_EQ(screen.m_bLoaded, 0);
    EXPECT_EQ(screen.m_bSceneShown, 1);

    // Shutdown destroys the controls (cleanly under the sanitizer) and clears Init.
    screen.AllocControls(2);
    // Allocated with new because Shutdown deletes the controls along with the array.
    screen.m_ppControls[0] = new UI_Button(5);
    screen.m_ppControls[0]->SetCircleBound(4.0f);
    screen.Shutdown();
    EXPECT_EQ(screen.m_ppControls, nullptr);
    EXPECT_EQ(screen.m_bInitialised, 0);
}
}  // namespace
