// The profile screen over its written package, run by the menu manager frame by
// frame: the start-up name entry, typing through the platform keyboard's key
// records (and a keyboard whose tables a test sets, for shift and Caps Lock),
// taken names, creation, the mode table, rows and scrolling, deletion from the
// options hub, the ID link, the front-end script's calls, and the walk from the
// splash to the main menu over the generated demo data.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "OvMenuScreenTestFixture.h"
#include "game/frontend/OvFrontEndReach.h"
#include "platform/OvKeyboard.h"
#include "tools/demo/OvDemoEpisode.h"
#include "tools/pack/OvUiProfileMenuPackage.h"
#include "core/OvStringIdHash.h"
#include "ui/CObjectEntry.h"
#include "ui/CTextObject.h"
#include "ui/SceneManager.h"
#include "ui/UiFont.h"
#include "ui/UiObjectKinds.h"
#include "ui/OvAdventureGame_VelaControl.h"

namespace
{
using State = OvAdventureGame_MenuBase::State;
using PS = Starwake_ProfileScreen;
namespace fs = std::filesystem;

// Click points in layout units, one per visible row and 25 apart. The index is the row on screen,
// not the profile: with the list scrolled down by one, kRows[0] would hit the second profile.
constexpr float kRows[4][2] = {{453.4f, 219.0f}, {453.4f, 244.0f}, {453.4f, 269.0f}, {453.4f, 294.0f}};
constexpr float kRight[2] = {680.0f, 395.0f};   // continue, OK and yes
constexpr float kLeft[2] = {230.0f, 395.0f};    // back or quit, and no
constexpr float kCreate[2] = {388.1f, 321.0f};
// Row 1's link, right of the row's bound (which wins where they overlap).
constexpr float kIdLink1[2] = {650.0f, 218.0f};
// In the key strings of these tests '<' stands for the backspace key, so a literal '<' can't be
// typed through Type().
constexpr char kBackspace = '<', kReturn = '\r';

// Drives the screen as a player would: helpers queue key records, pad bits or pointer clicks, and
// a frame then lets the input manager and the screen act on them. Nothing queued shows in the
// screen's state until a frame has run.
class ProfileScreenTest : public MenuScreenFixture
{
protected:
    // A fatal failure in the base SetUp() only returns from that function, so it has to be asked
    // about before the members it prepares are used. The key table is static, so it is cleared
    // here and in TearDown() to keep one test's table out of the next.
    void SetUp() override
    {
        MenuScreenFixture::SetUp();
        if (HasFatalFailure())
            return;
        OvKeyboard::ClearKeyTable();
        m_pKeys = new OvKeyboard;
        m_pInput->AddDevice(m_pKeys);
        // The keyboard just added sits in the last slot. Swapping it into slot 0 makes it the one
        // the profile screen picks up, which the assertion below confirms; if it is the only
        // keyboard, the swap changes nothing.
        std::swap(m_pInput->m_apKeyboards[0], m_pInput->m_apKeyboards[m_pInput->m_uiKeyboardCount - 1]);
        ASSERT_EQ(Profiles().GetKeyboard(), m_pKeys);
    }
    void TearDown() override
    {
        // The menus can be missing when SetUp() ended early. Otherwise the screen's pointer is
        // dropped first, because the keyboard belongs to the input manager and must not be
        // reachable through the screen once the base fixture tears down.
        if (m_pMenus)
            Profiles().SetKeyboard(nullptr);
        OvKeyboard::ClearKeyTable();
        MenuScreenFixture::TearDown();
    }

    // A profile in the manager's list (not current unless made so).
    void AddProfile(const std::string& name)
    {
        // The profile exists in memory only: no folder appears until SaveAllProfiles(), and
        // m_iProfile stays as it was. Tests add their profiles before OpenProfiles(), so that the
        // opening screen finds them in the list.
        ProfileTree tree;
        tree.SetEntry("Name", PROFILE_STRING, name.c_str(), false);
        m_pGame->m_Profiles.push_back(std::move(tree));
    }
    // Opens the screen with the front-end workspace held and runs until its panels are in.
    void OpenProfiles(bool bFromOptions = false)
    {
        // The workspace comes first because the screen stays in STATE_OPENING without it, and the
        // origin flag is set before OpenScreen() so that the screen opens with the right labels
        // and way back. The assertion leaves only this helper, so after a failure the calling test
        // still runs on.
        HoldWorkspace(true);
        Profiles().m_bOpenedFromOptions = bFromOptions ? 1 : 0;
        m_pMenus->OpenScreen(OV_MENU_PROFILES);
        ASSERT_TRUE(FramesUntilState(Profiles(), State::STATE_ACTIVE, 100));
        Settle();
    }
    // Frames until no panel animates any more.
    void Settle() { Frame(2 * OV_PROFILE_MENU_ANIMIN_END + 4); }
    // One frame: the input manager's update turns the key records into the keyboard's state.
    void KeyFrame() { Frame(); }
    // The records of a key as the platform layer makes them from SDL's events: a
    // printable key's press (or system repeat) brings its typed character first.
    void KeyRecord(char c, bool bDown)
    {
        OvPlatformEvent event{};
        // Backspace and Return have no typed character here and send key records alone. For other
        // keys the character record must precede the key-down, in the order described above.
        if (bDown && c != kBackspace && c != kReturn)
        {
            event.m_iKind = OV_PLATFORM_EVENT_CHARACTER;
            event.m_auiData[1] = uint8_t(c);
            m_pKeys->HandlePlatformEvent(&event);
        }
        event.m_iKind = bDown ? OV_PLATFORM_EVENT_KEY_DOWN : OV_PLATFORM_EVENT_KEY_UP;
        // The key code goes in the same slot as the character did: '<' becomes 8, Return stays 13.
        // The cast through uint8_t keeps a negative char from widening into a huge code.
        event.m_auiData[1] = uint32_t(c == kBackspace ? 8 : uint8_t(c));
        m_pKeys->HandlePlatformEvent(&event);
    }
    // Each key goes down in one frame and up in the next.
    void Type(const std::string& keys)
    {
        // Two frames per key, so the seven keys of "x0 9-Q_" take 14 frames. On return the last
        // key is up and that release has been processed.
        for (char c : keys)
        {
            KeyRecord(c, true);
            KeyFrame();
            KeyRecord(c, false);
            KeyFrame();
        }
    }
    // A key held for a number of frames, with a system repeat every iRepeat
    // frames (0: none), then released.
    void Hold(char c, int iFrames, int iRepeat)
    {
        // With 21 frames and a repeat of 10, further presses are queued after frames i = 9 and i =
        // 19. Together with the first press that makes three, and the frame i = 20 still runs to
        // take in the last one. With a repeat of 0 only the first press is sent.
        KeyRecord(c, true);
        for (int i = 0; i < iFrames; ++i)
        {
            KeyFrame();
            if (iRepeat > 0 && i % iRepeat == iRepeat - 1)
                KeyRecord(c, true);
        }
        KeyRecord(c, false);
        KeyFrame();
    }
    // Closes the screen towards nothing and runs until the menu manager lets it go.
    void CloseProfiles()
    {
        // Close() is called with no next screen chosen, so the menu manager ends up with no
        // current screen. The loop is bounded, so a screen that never lets go fails the assertion
        // instead of hanging the test.
        Profiles().Close();
        for (int i = 0; i < 100 && m_pMenus->GetCurrentScreen(); ++i)
            Frame();
        ASSERT_EQ(m_pMenus->GetCurrentScreen(), nullptr);
    }
    void PressBack()
    {
        // 128 is the pad bit the screen takes as back. It is cleared after one frame, or later
        // frames would read it as further presses and walk through several modes.
        m_pPad->m_uiPressed = 128;
        Frame();
        m_pPad->m_uiPressed = 0;
    }
    // Generator 0 holds the typed name, 1 the deletion question, and 2 to 5 the four visible rows,
    // so Shown(2) is the top row whatever the scroll position.
    std::string Shown(int32_t iGenerator) { return Profiles().m_aGenerators[iGenerator].GetText(); }
    bool Enabled(int32_t iControl) { return Profiles().m_ppControls[iControl]->m_bEnabled != 0; }
    int Records(const char* pcName) const { return int(std::count(g_MenuRecords.begin(), g_MenuRecords.end(), pcName)); }
    uint32_t FrameOf(const char* pcPath)
    {
        const CObjectEntry* p = Find(pcPath);
        // A missing object gives the largest unsigned value, so checks such as "below frame 46" or
        // "equal to 1" fail for it instead of passing by accident.
        return p ? p->m_uiFrame : ~0u;
    }
    fs::path ProfileFolder(const std::string& name)
    {
        // "Bo" gives the folder "Bo_Profile". The path is only built; whether it exists is for the
        // caller to ask.
        return fs::path(m_pGame->GetProfilesFolder().GetCString()) / (name + "_Profile");
    }

    OvKeyboard* m_pKeys = nullptr;   // owned by the input manager
};
}  // namespace

// Goes into the quit question by the back key and by the on-screen button, and out of it by "no"
// and by the back key. Each way out returns to the name entry, since there is no profile list to
// show.
TEST_F(ProfileScreenTest, StartUpWithoutProfilesShowsTheNameEntryAndItsBackLeadsToTheQuitQuestion)
{
    OpenProfiles();
    EXPECT_EQ(Profiles().m_iMode, PS::MODE_NAME);
    EXPECT_EQ(Shown(0), OV_PROFILE_PLACEHOLDER);
    EXPECT_EQ(TextOf("PROFILES\\NP_STRING_BTN01"), "QUIT");
    EXPECT_EQ(Records("ExitHalcyx"), 1);
    EXPECT_TRUE(Enabled(PS::CONTROL_NAME_OK)) << "the placeholder is a name";

    PressBack();
    EXPECT_EQ(Profiles().m_iMode, PS::MODE_QUIT);
    Settle();
    EXPECT_EQ(Profiles().m_abPanelShown[PS::PANEL_CONFIRM], 1);
    EXPECT_EQ(TextOf("PROFILES\\PC_STRING"), "Are you sure you want to quit?");
    // The answers come up whole, not held at the faded look of their disabled
    // time ("ANIMOUT_START" at frame 46 on).
    EXPECT_LT(FrameOf("PROFILES\\PC_BTN01"), 46u);
    EXPECT_LT(FrameOf("PROFILES\\PC_BTN02"), 46u);
    // This point is "no" while the question is up and QUIT in the name entry, so what a click here
    // does depends on the mode. That is why the panels are left to settle before it is used again.
    ClickAt(kLeft[0], kLeft[1]);
    EXPECT_EQ(Profiles().m_iMode, PS::MODE_NAME);
    Settle();
    Type("ab");
    ClickAt(kLeft[0], kLeft[1]);   // control 16
    EXPECT_EQ(Profiles().m_iMode, PS::MODE_QUIT);
    Settle();
    PressBack();
    EXPECT_EQ(Profiles().m_iMode, PS::MODE_NAME);
    EXPECT_EQ(Profiles().m_TypedName, OV_PROFILE_PLACEHOLDER) << "the name entry starts again";
}

TEST_F(ProfileScreenTest, TypingKeySequences)
{
    // A case either types m_Keys or holds m_cHeld; a non-zero m_cHeld decides for holding, and the
    // frame and repeat counts matter only then.
    struct Case
    {
        const char* m_pcName;
        std::string m_Keys;          // typed one a frame; "" with a held key
        char m_cHeld;
        int m_iHeldFrames;
        int m_iRepeat;               // the system's key repeat, in frames; 0 none
        std::string m_Expected;
        int m_iSounds;
        bool m_bOk;
    };
    // One more than a name can hold, so the last 'b' tests the limit.
    const std::string sixteen(16, 'b');
    // The sound count is the number of keys that changed the name. "a/.b" gives 2, as '/' and '.'
    // are refused. Sixteen letters give 15, and a backspace after them gives 15 + 1 = 16 while
    // leaving 14 letters. The placeholder goes as a whole, so one backspace empties it and a
    // second has nothing to remove.
    const Case aCases[] = {
        {"a letter replaces the placeholder", "x", 0, 0, 0, "x", 1, true},
        {"backspace on the placeholder empties it", "<", 0, 0, 0, "", 1, false},
        {"backspace on an empty name plays nothing", "<<", 0, 0, 0, "", 1, false},
        {"digits, space, minus, capitals and underscore as typed", "x0 9-Q_", 0, 0, 0, "x0 9-Q_", 7, true},
        {"characters a name cannot hold are skipped", "a/.b", 0, 0, 0, "ab", 2, true},
        {"a held letter types once however long it is held", "", 'a', 21, 0, "a", 1, true},
        {"the system's key repeat types it again", "", 'a', 21, 10, "aaa", 3, true},
        {"the 16th character is dropped silently", sixteen, 0, 0, 0, std::string(15, 'b'), 15, true},
        {"backspace still works at 15", sixteen + "<", 0, 0, 0, std::string(14, 'b'), 16, true},
        {"return while OK is disabled does nothing", "<\r", 0, 0, 0, "", 1, false},
    };
    OpenProfiles();
    for (const Case& c : aCases)
    {
        // Restarting the entry brings the placeholder back, so the cases don't depend on each
        // other. The call log is cleared after that, which leaves only the sounds of this case's
        // keys to be counted.
        Profiles().StartNameEntry();
        Frame(2);
        m_Neighbours.m_Calls.clear();
        if (c.m_cHeld)
            Hold(c.m_cHeld, c.m_iHeldFrames, c.m_iRepeat);
        else
            Type(c.m_Keys);
        Frame();
        EXPECT_EQ(Profiles().m_TypedName, c.m_Expected) << c.m_pcName;
        EXPECT_EQ(Shown(0), c.m_Expected) << c.m_pcName;
        EXPECT_EQ(m_Neighbours.Count("PlayScreenSound(9)"), c.m_iSounds) << c.m_pcName;
        EXPECT_EQ(Enabled(PS::CONTROL_NAME_OK), c.m_bOk) << c.m_pcName;
        EXPECT_EQ(Profiles().m_iState, State::STATE_ACTIVE) << c.m_pcName;
        EXPECT_EQ(Profiles().m_iMode, PS::MODE_NAME) << c.m_pcName;
    }
    // Covers the Return case too: a key press that got past the disabled OK would have left a
    // profile here.
    EXPECT_TRUE(m_pGame->m_Profiles.empty());
}

// The name entry's cursor stands where the typed name's last glyph ends, in
// layout pixels as the text is drawn (the font's units times its scale), as the
// name grows and shrinks.
TEST_F(ProfileScreenTest, TheCursorFollowsTheTypedNameAsItGrowsAndShrinks)
{
    OpenProfiles();
    auto* pName = dynamic_cast<CTextObject*>(Find("PROFILES\\NEWPROFILE_STRING"));
    const CObjectEntry* pCursor = Find("PROFILES\\CURSOR");
    ASSERT_NE(pName, nullptr);
    ASSERT_NE(pCursor, nullptr);
    const UiFont font = pName->GetFont();
    ASSERT_TRUE(font.IsValid());
    // The track's positions are fractions of the layout's width, so 1280 turns them into layout
    // pixels. Both are read once, because the name's start and the cursor's own key serve as fixed
    // origins and the movement is looked for in the group's transform.
    const float fNameX = pName->m_Track.Key(0).m_fX * 1280.0f;
    const float fCursorX = pCursor->m_Track.Key(0).m_fX * 1280.0f;
    const auto check = [&](const char* pcWhen) {
        // The measured width is in font units, hence the font scale before the 1280. Leaving it
        // out would compare two different units.
        const float fDrawn = float(SceneManager::Get().MeasureTextObject(pName->m_uiId)) * font.GetScaleX() * 1280.0f;
        // Where the cursor is drawn: its own place moved by its groups' transform.
        auto* pBlink = dynamic_cast<CGroupObject*>(Find("PROFILES\\CURSORGROUP"));
        ASSERT_NE(pBlink, nullptr);
        // Element 12 is the group's shift along x. The cursor's drawn place must meet the name's
        // start plus its width within 4 layout pixels, and an empty name has the cursor at the
        // name's start.
        EXPECT_NEAR(fCursorX + pBlink->m_fTransform[12], fNameX + fDrawn, 4.0f) << pcWhen;
    };
    // Backspace on the placeholder empties it, which gives the zero-width case. After that "W" and
    // "Wovan mi" add up to nine characters, and four backspaces leave the five of "WWova".
    Type("<");
    Frame();
    check("empty");
    Type("W");
    Frame();
    check("one letter");
    Type("Wovan mi");
    Frame();
    check("nine letters");
    Type("<<<<");
    Frame();
    check("five letters after four backspaces");
}

TEST_F(ProfileScreenTest, EveryKeyTypedWithinOneFrameReachesTheNameInOrder)
{
    OpenProfiles();
    // Twelve keys pressed and released between two frames (a slow frame), then Return.
    for (char c : std::string("quickfingers"))
    {
        // By the time the frame runs each key is up again, and 'i' has been pressed twice. A name
        // built from the keyboard's state at the frame would miss them all, so this holds only if
        // the records themselves are read in order.
        KeyRecord(c, true);
        KeyRecord(c, false);
    }
    KeyFrame();
    EXPECT_EQ(Profiles().m_TypedName, "quickfingers");
    KeyRecord(kReturn, true);
    KeyRecord(kReturn, false);
    KeyFrame();
    ASSERT_EQ(m_pGame->m_Profiles.size(), 1u);
    EXPECT_EQ(Profiles().m_iNextScreen, OV_MENU_MAIN);
}

TEST_F(ProfileScreenTest, AnExactNameIsTakenAndCaseMatters)
{
    // The two profiles are saved in separate rounds. Clearing the list empties memory but leaves
    // the folders, so LoadProfiles() finds both on disk, which also shows that saving one list
    // doesn't remove folders that aren't in it.
    AddProfile("kit");
    m_pGame->SaveAllProfiles();
    m_pGame->m_Profiles.clear();
    AddProfile("Rovan");
    m_pGame->SaveAllProfiles();
    m_pGame->m_Profiles.clear();
    m_pGame->LoadProfiles();
    ASSERT_EQ(m_pGame->m_Profiles.size(), 2u);

    OpenProfiles();
    EXPECT_EQ(Profiles().m_iMode, PS::MODE_SELECT);
    ClickAt(kCreate[0], kCreate[1]);
    EXPECT_EQ(Profiles().m_iMode, PS::MODE_NAME);
    EXPECT_EQ(TextOf("PROFILES\\NP_STRING_BTN01"), "BACK");
    Settle();
    Type("kit");
    // Runs past the length of the box's animation, so the check can tell that it stopped on its
    // last frame and didn't start over while the name stayed taken.
    Frame(OV_PROFILE_MENU_BOX_END + 2);
    EXPECT_EQ(Profiles().m_bDuplicate, 1);
    EXPECT_FALSE(Enabled(PS::CONTROL_NAME_OK));
    EXPECT_EQ(FrameOf("PROFILES\\NEWPROFILE_BOX"), OV_PROFILE_MENU_BOX_END) << "played once, to its end";
    Type("\r");
    EXPECT_EQ(Profiles().m_iState, State::STATE_ACTIVE) << "return ignored while taken";

    // Leaves "ki", which no profile has, so the mark is lifted and the box runs back to frame 0.
    Type("<");
    Frame(OV_PROFILE_MENU_BOX_END + 2);
    EXPECT_EQ(Profiles().m_bDuplicate, 0);
    EXPECT_TRUE(Enabled(PS::CONTROL_NAME_OK));
    EXPECT_EQ(FrameOf("PROFILES\\NEWPROFILE_BOX"), 0u) << "played back";

    // Two backspaces remove the remaining "ki" before the new name. It differs from the stored
    // "Rovan" in its first letter's case alone.
    Type("<<rovan");
    EXPECT_EQ(Profiles().m_TypedName, "rovan");
    EXPECT_EQ(Profiles().m_bDuplicate, 0) << "\"Rovan\" is another name";
    EXPECT_TRUE(Enabled(PS::CONTROL_NAME_OK));
    // Called directly, because OK and Return are shut off for a taken name and would never reach
    // this check. After both refusals the game's list and the screen's names must still hold two
    // entries.
    EXPECT_FALSE(Profiles().CreateProfile("Rovan")) << "an exact duplicate is refused";
    EXPECT_FALSE(Profiles().CreateProfile("a/b")) << "the manager's name rule holds";
    EXPECT_EQ(m_pGame->m_Profiles.size(), 2u);
    EXPECT_EQ(Profiles().m_Names.size(), 2u);
}

TEST_F(ProfileScreenTest, CreatingTheFirstProfileSelectsItAndOpensTheMainMenu)
{
    OpenProfiles();
    m_Neighbours.m_Calls.clear();
    // Return does what OK does. The typing sounds have number 9, so the single sound 8 checked
    // next belongs to the confirmation.
    Type("rovan\r");
    EXPECT_EQ(m_Neighbours.Count("PlayScreenSound(8)"), 1);
    ASSERT_EQ(m_pGame->m_Profiles.size(), 1u);
    const ProfileEntry* pName = m_pGame->m_Profiles[0].FindEntry("Name", true);
    ASSERT_NE(pName, nullptr);
    EXPECT_STREQ(pName->m_sValue.GetCString(), "rovan");
    EXPECT_EQ(m_pGame->m_iProfile, 0);
    EXPECT_EQ(Profiles().m_iNextScreen, OV_MENU_MAIN);
    ASSERT_TRUE(UntilReady(Main()));
    EXPECT_FALSE(fs::exists(ProfileFolder("rovan"))) << "the manager writes profiles when it saves them";
}

TEST_F(ProfileScreenTest, TheModeTable)
{
    // -1 can't collide with a control, as those are numbered from 0.
    enum Event
    {
        BACK_KEY = -1
    };
    // One transition: the mode and circumstances before, the event, and what must hold right after
    // it. m_iNext is compared only when m_iExpectedMode is -1, so the 0 in the rows that stay
    // active has no meaning, while -1 there means that no screen follows.
    struct Row
    {
        int32_t m_iMode;
        bool m_bProfiles;
        bool m_bFromOptions;
        int32_t m_iEvent;        // a control, or the back key
        int32_t m_iExpectedMode; // or -1 once the screen closes or quits
        int32_t m_iExpectedState;
        int32_t m_iNext;
    };
    const int32_t A = State::STATE_ACTIVE, C = State::STATE_CLOSING, Q = State::STATE_QUITTING;
    // Modes: 0 list, 1 name entry, 2 quit, 3 delete, 4 ID link. From the list, control 11 goes to
    // the main menu, 12 to the name entry, 13 to deletion, 2 to the ID link, and 14 back or to the
    // quit question. Control 16 leaves the name entry; 17 and 18 are a question's yes and no. So
    // {2, false, false, 18, 1, A, 0} reads: "no" to quitting without profiles returns to the name
    // entry.
    const Row aRows[] = {
        {0, true, false, 12, 1, A, 0},         {0, true, true, 13, 3, A, 0},
        {0, true, false, 2, 4, A, 0},          {0, true, false, 14, 2, A, 0},
        {0, true, false, BACK_KEY, 2, A, 0},   {0, true, true, 14, -1, C, OV_MENU_OPTIONS},
        {0, true, false, 11, -1, C, OV_MENU_MAIN},
        {1, true, false, BACK_KEY, 0, A, 0},   {1, true, false, 16, 0, A, 0},
        {1, false, false, BACK_KEY, 2, A, 0},  {1, false, false, 16, 2, A, 0},
        {2, true, false, 17, -1, Q, -1},       {2, true, false, 18, 0, A, 0},
        {2, true, false, BACK_KEY, 0, A, 0},   {2, false, false, 18, 1, A, 0},
        {2, false, false, BACK_KEY, 1, A, 0},  {3, true, true, 17, 0, A, 0},
        {3, true, true, 18, 0, A, 0},          {3, true, true, BACK_KEY, 0, A, 0},
        {4, true, false, 17, -1, Q, -1},       {4, true, false, 18, 0, A, 0},
        {4, true, false, BACK_KEY, 0, A, 0},
        // From the options the screen goes back to them, never to a quit question.
        {0, true, true, BACK_KEY, -1, C, OV_MENU_OPTIONS}, {1, false, true, BACK_KEY, -1, C, OV_MENU_OPTIONS},
        {1, false, true, 16, -1, C, OV_MENU_OPTIONS},
    };
    for (const Row& r : aRows)
    {
        const std::string where = "mode " + std::to_string(r.m_iMode) + " event " + std::to_string(r.m_iEvent) +
                                  (r.m_bProfiles ? " with profiles" : " without") +
                                  (r.m_bFromOptions ? " from options" : "");
        // The row before may have left its screen active, closing or quitting. Writing the idle
        // state directly gives the next opening the same start in each case.
        if (m_pMenus->GetCurrentScreen())
            m_pMenus->GetCurrentScreen()->m_iState = State::STATE_IDLE;
        m_pGame->m_Profiles.clear();
        m_pGame->m_iProfile = -1;
        if (r.m_bProfiles)
        {
            AddProfile("Ann");
            AddProfile("Bo");
            AddProfile("Cy");
            m_pGame->m_iProfile = 0;
        }
        OpenProfiles(r.m_bFromOptions);
        PS& s = Profiles();
        // Row 1 is "Bo" while "Ann" is current, so continuing, deleting and linking have a target,
        // and deletion isn't turned down for being the current profile. Opening would have
        // highlighted "Ann".
        s.m_iHighlighted = r.m_bProfiles ? 1 : -1;
        // The mode is entered by a direct call and no frame runs before the event, so the table
        // tests the mode logic alone, without waiting for panels. Mode 0 needs no call, as opening
        // with profiles already gives it.
        switch (r.m_iMode)
        {
        case 1: s.StartNameEntry(); break;
        case 2: s.ShowQuitConfirm(); break;
        case 3: s.ShowDeleteConfirm(); break;
        case 4: s.ShowIdLinkConfirm(); break;
        default: break;
        }
        ASSERT_EQ(s.m_iMode, r.m_iMode) << where;
        // HandleInput() or Activate() is called without a frame, so the state is seen just as the
        // event left it. A frame could already carry a closing or quitting screen further.
        if (r.m_iEvent == BACK_KEY)
        {
            m_pPad->m_uiPressed = 128;
            s.HandleInput();
            m_pPad->m_uiPressed = 0;
        }
        else
            s.Activate(r.m_iEvent);
        EXPECT_EQ(s.m_iState, r.m_iExpectedState) << where;
        if (r.m_iExpectedMode >= 0)
            EXPECT_EQ(s.m_iMode, r.m_iExpectedMode) << where;
        else
            EXPECT_EQ(s.m_iNextScreen, r.m_iNext) << where;
        // Answering yes to the ID link leaves a web page request with the application. It is
        // withdrawn so that it doesn't carry over into the next row.
        App().GetWebPageRequestPair()->m_iRequest = 0;
    }
}

TEST_F(ProfileScreenTest, RowsAndScrolling)
{
    for (const char* pc : {"Ann", "Bo", "Cy", "Dee", "Eve"})
        AddProfile(pc);
    // Index 2 is "Cy", the third row while the list is unscrolled, hence PROFILE_STRING_03 below.
    m_pGame->m_iProfile = 2;
    OpenProfiles();
    EXPECT_EQ(Shown(2), "Ann");
    EXPECT_EQ(Shown(5), "Dee");
    EXPECT_EQ(FrameOf("PROFILES\\PROFILE_STRING_03"), 1u) << "the current profile's row is ON";
    EXPECT_FALSE(Enabled(PS::CONTROL_SCROLL_UP));
    EXPECT_TRUE(Enabled(PS::CONTROL_SCROLL_DOWN));
    // The scroll-down button. Five profiles in four rows allow a first row of 0 or 1, so one click
    // reaches the end: the bottom row turns from "Dee" (3) to "Eve" (4) and the two scroll
    // controls trade places.
    ClickAt(667.0f, 292.3f);
    EXPECT_EQ(Profiles().m_iFirstRow, 1);
    EXPECT_EQ(Shown(5), "Eve");
    EXPECT_TRUE(Enabled(PS::CONTROL_SCROLL_UP));
    EXPECT_FALSE(Enabled(PS::CONTROL_SCROLL_DOWN));

    // The scroll rule holds in every mode.
    Profiles().StartNameEntry();
    EXPECT_EQ(Profiles().m_iFirstRow, 0) << "hiding the list scrolls it back";
    Frame();
    EXPECT_TRUE(Enabled(PS::CONTROL_SCROLL_DOWN));
    // Set by hand, since the list is hidden in this mode. The next frame must work out the
    // controls from m_iFirstRow alone.
    Profiles().m_iFirstRow = 1;
    Frame();
    EXPECT_FALSE(Enabled(PS::CONTROL_SCROLL_DOWN));
    EXPECT_TRUE(Enabled(PS::CONTROL_SCROLL_UP));
}

TEST_F(ProfileScreenTest, RowClicksThatChangeNothingPlayNothing)
{
    AddProfile("Ann");
    AddProfile("Bo");
    OpenProfiles();
    EXPECT_FALSE(Enabled(PS::CONTROL_SELECT)) << "nothing highlighted";
    m_Neighbours.m_Calls.clear();
    // Two profiles fill rows 1 and 2, so this click lands on an empty row. The count of exactly
    // one after the following click shows that this one stayed silent as well.
    ClickAt(kRows[3][0], kRows[3][1]);
    EXPECT_EQ(Profiles().m_iHighlighted, -1) << "no profile in row 4";
    ClickAt(kRows[1][0], kRows[1][1]);
    EXPECT_EQ(Profiles().m_iHighlighted, 1);
    EXPECT_EQ(m_Neighbours.Count("PlayScreenSound(8)"), 1);
    ClickAt(kRows[1][0], kRows[1][1]);
    EXPECT_EQ(m_Neighbours.Count("PlayScreenSound(8)"), 1) << "the highlighted row again plays nothing";
    // The highlight changes at once on a click, but the control's enabled state is worked out in a
    // frame. The highlighted profile becomes the game's current one only when CONTINUE is pressed.
    Frame(2);
    EXPECT_TRUE(Enabled(PS::CONTROL_SELECT));
    ClickAt(kRight[0], kRight[1]);
    EXPECT_EQ(m_pGame->m_iProfile, 1);
    ASSERT_TRUE(UntilReady(Main()));
}

TEST_F(ProfileScreenTest, DeletionIsOfferedOnlyFromOptionsForAnotherProfile)
{
    for (const char* pc : {"Ann", "Bo"})
        AddProfile(pc);
    m_pGame->m_iProfile = 0;
    // Writes the folders, without which the later checks that "Bo" is gone from disk would prove
    // nothing.
    m_pGame->SaveAllProfiles();
    ASSERT_TRUE(fs::exists(ProfileFolder("Bo")));

    OpenProfiles(false);
    EXPECT_EQ(TextOf("PROFILES\\SP_STRING_BTN01"), "QUIT");
    ClickAt(kRows[1][0], kRows[1][1]);
    EXPECT_FALSE(Enabled(PS::CONTROL_DELETE)) << "never at start-up";

    CloseProfiles();
    OpenProfiles(true);
    EXPECT_EQ(TextOf("PROFILES\\SP_STRING_BTN01"), "BACK");
    ClickAt(kRows[0][0], kRows[0][1]);
    EXPECT_FALSE(Enabled(PS::CONTROL_DELETE)) << "never for the current profile";
    ClickAt(kRows[1][0], kRows[1][1]);
    EXPECT_TRUE(Enabled(PS::CONTROL_DELETE));
    // The delete button. The click opens the question and removes nothing; that happens on "yes"
    // below, for the highlighted row.
    ClickAt(352.3f, 347.4f);
    EXPECT_EQ(Profiles().m_iMode, PS::MODE_DELETE);
    EXPECT_EQ(Shown(1), "Are you sure you want to delete\nBo?");
    Settle();
    ClickAt(kRight[0], kRight[1]);
    EXPECT_EQ(Profiles().m_iMode, PS::MODE_SELECT);
    EXPECT_EQ(Profiles().m_Names, std::vector<std::string>{"Ann"});
    EXPECT_EQ(m_pGame->m_Profiles.size(), 1u);
    EXPECT_FALSE(fs::exists(ProfileFolder("Bo"))) << "its folder goes";
    EXPECT_TRUE(fs::exists(ProfileFolder("Ann")));

    // The last profile goes too: the name entry follows.
    m_pGame->m_iProfile = -1;
    Settle();
    // "Ann" was current and so barred from deletion. With no current profile she can be
    // highlighted and deleted like another, which empties the list and leaves the name entry as
    // the mode to go to.
    ClickAt(kRows[0][0], kRows[0][1]);
    ClickAt(352.3f, 347.4f);
    Settle();
    ClickAt(kRight[0], kRight[1]);
    EXPECT_EQ(Profiles().m_iMode, PS::MODE_NAME);
    EXPECT_TRUE(m_pGame->m_Profiles.empty());
    EXPECT_FALSE(fs::exists(ProfileFolder("Ann")));
}

// However the screen is reached, the current profile stands highlighted and
// CONTINUE, lit, takes it: from the options its row read as chosen while
// CONTINUE stayed dimmed.
TEST_F(ProfileScreenTest, TheCurrentProfileStandsHighlightedWithContinueOfferedFromTheStartAndTheOptions)
{
    for (const char* pc : {"Ann", "Bo", "Cy"})
        AddProfile(pc);
    for (const bool bFromOptions : {false, true})
    {
        SCOPED_TRACE(bFromOptions ? "from the options" : "at the start");
        m_pGame->m_iProfile = 1;
        OpenProfiles(bFromOptions);
        EXPECT_EQ(Profiles().m_iHighlighted, 1);
        EXPECT_EQ(FrameOf("PROFILES\\PROFILE_STRING_02"), 1u) << "its row is ON";
        EXPECT_TRUE(Enabled(PS::CONTROL_SELECT));
        EXPECT_EQ(FrameOf("PROFILES\\SP_BTN02_STATE"), 1u) << "CONTINUE's lamp is lit";
        EXPECT_FALSE(Enabled(PS::CONTROL_DELETE)) << "the current profile is never offered for deletion";
        // No row is clicked first: the highlight given at opening must be enough for CONTINUE to
        // work, also when it picks the profile that is current already.
        ClickAt(kRight[0], kRight[1]);
        EXPECT_EQ(m_pGame->m_iProfile, 1);
        EXPECT_EQ(Profiles().m_iNextScreen, OV_MENU_MAIN);
        ASSERT_TRUE(UntilReady(Main()));
        // The main menu is the current screen by now. Putting it to idle lets the second round
        // open the profile screen again in the same fixture.
        m_pMenus->GetCurrentScreen()->m_iState = State::STATE_IDLE;
    }
}

TEST_F(ProfileScreenTest, LongNamesFromProfileFilesAreCutToTheGenerators)
{
    const std::string longName(3000, 'n');
    // Far longer than the name entry would accept, as a name read from a file can be. A
    // generator's text ends at 1023 characters.
    AddProfile(longName);
    OpenProfiles(true);
    EXPECT_EQ(Shown(2), longName.substr(0, 1023));
    Profiles().m_iHighlighted = 0;
    Profiles().ShowDeleteConfirm();
    const std::string question = Shown(1);
    // The question's fixed part takes 32 characters with its line break, so 1023 - 32 = 991
    // characters of the name are left in it. The cut applies to the finished text, not to the name
    // beforehand.
    EXPECT_EQ(question.size(), 1023u);
    EXPECT_EQ(question.substr(0, 32), "Are you sure you want to delete\n");
}

TEST_F(ProfileScreenTest, TheIdLinkCountsOnlyAfterARowRefreshAndSendsTheNameId)
{
    AddProfile("Ann");
    // A profile without "Name" must give the same 0 as an index past the end, which is what the
    // lookups of 1 and 2 below compare.
    ProfileTree unnamed;
    unnamed.SetEntry("Level", PROFILE_STRING, "1", false);
    m_pGame->m_Profiles.push_back(std::move(unnamed));
    OpenProfiles();
    EXPECT_EQ(Profiles().GetProfileIdHash(0), StringIdHash("Ann"));
    EXPECT_EQ(Profiles().GetProfileIdHash(1), 0u) << "no Name";
    EXPECT_EQ(Profiles().GetProfileIdHash(2), 0u);
    EXPECT_FALSE(Enabled(0)) << "the help button never after the first frame";
    EXPECT_FALSE(Enabled(2));

    ClickAt(kIdLink1[0], kIdLink1[1]);
    EXPECT_EQ(Profiles().m_iMode, PS::MODE_SELECT) << "no refresh before this frame's input";
    // The frame in which the list shows again refreshes its rows before the input.
    Profiles().m_abPanelShown[PS::PANEL_SELECT] = 0;
    // The pointer still rests on the link from the click above, so a press is enough. It is set
    // before the frame because hiding the panel makes that one frame refresh the rows and then
    // read the input; a frame run in between would use up the refresh.
    Press(true);
    Frame();
    Press(false);
    Frame();
    ASSERT_EQ(Profiles().m_iMode, PS::MODE_ID_LINK);
    EXPECT_EQ(Profiles().m_iHighlighted, 0);
    Settle();
    ClickAt(kRight[0], kRight[1]);
    // The request carries the hash of the profile's name, not its row, so it stays the same
    // wherever the profile stands in the list.
    EXPECT_EQ(App().GetWebPageRequestPair()->m_iRequest, 2);
    EXPECT_EQ(uint32_t(App().GetWebPageRequestPair()->m_iIndex), StringIdHash("Ann"));
    EXPECT_EQ(Profiles().m_iNextScreen, -1);
    App().GetWebPageRequestPair()->m_iRequest = 0;
}

TEST_F(ProfileScreenTest, OpeningWaitsForTheStartupScriptAndQuittingForTheFrontEndAnimation)
{
    // Opened directly, as OpenProfiles() would hold the workspace at once and there would be no
    // waiting to observe.
    m_pMenus->OpenScreen(OV_MENU_PROFILES);
    Frame(25);
    // Taken after 25 frames as a baseline: 20 more frames of waiting must not add to it.
    const int iMusic = m_Neighbours.Count("PlayMenuSound(1)");
    Frame(20);
    EXPECT_EQ(Profiles().m_iState, State::STATE_OPENING) << "no front-end workspace yet";
    EXPECT_EQ(Records("ExitHalcyx"), 0);
    EXPECT_EQ(m_Neighbours.Count("PlayMenuSound(1)"), iMusic) << "the music once, however long it waits";
    // A workspace without the script node: still waiting.
    m_pScript->SetName("Other_Script");
    // The node was renamed first, so the workspace is present but the lookup by name finds
    // nothing. Giving the name back is then the only change needed for the screen to open.
    HoldWorkspace(true);
    Frame(10);
    EXPECT_EQ(Profiles().m_iState, State::STATE_OPENING) << "no \"Startup_Script\"";
    m_pScript->SetName(OV_FRONT_END_SCRIPT);
    ASSERT_TRUE(FramesUntilState(Profiles(), State::STATE_ACTIVE, 10));
    Frame(3);
    EXPECT_EQ(Records("ExitHalcyx"), 1);

    Settle();
    // Without profiles the screen is in the name entry, so back leads to the quit question, whose
    // "yes" is clicked further down.
    PressBack();
    Settle();
    // Quitting stops the application's run state, which is kept here and put back at the end so
    // that the rest of the test run doesn't see a stopped application.
    const int32_t iRunState = App().m_iRunState;
    App().m_iRunState = OV_RUN_STATE_RUNNING;
    m_pMenus->SetFEAnimation(1);
    ClickAt(kRight[0], kRight[1]);
    // The script is told at once, although the screen then stays in STATE_CLOSING for as long as
    // the animation flag is set. Only after the flag drops does the screen go and the run state
    // change.
    EXPECT_EQ(Records("EnterHalcyx"), 1);
    Frame(40);
    EXPECT_EQ(Profiles().m_iState, State::STATE_CLOSING) << "waits for the front-end animation";
    EXPECT_EQ(App().m_iRunState, OV_RUN_STATE_RUNNING);
    m_pMenus->SetFEAnimation(0);
    Frame(3);
    EXPECT_EQ(m_pMenus->GetCurrentScreen(), nullptr);
    EXPECT_EQ(App().m_iRunState, OV_RUN_STATE_STOPPED);
    App().m_iRunState = iRunState;
}

TEST_F(ProfileScreenTest, FromTheSplashANewProfileReachesTheMainMenuAndIsListedNextTime)
{
    std::string error;
    // Writes the menu packages and the start-up script under the test's root, so the walk from the
    // splash runs on files, and the workspace is not held by the fixture until the screen is
    // reopened below.
    ASSERT_TRUE(OvWriteDemoEpisode(m_Root.string(), &error)) << error;
    ASSERT_TRUE(fs::exists(m_Root / (std::string(OV_PROFILE_MENU_LAYOUT_PATH) + ".dat")));
    ASSERT_TRUE(fs::exists(m_Root / kDemoStartupScriptFile));
    m_pMenus->SwitchToScreen(OV_MENU_SPLASH);
    // Frames run with no input at all, so the splash has to lead here by itself. The limit turns a
    // stuck sequence into a failed assertion.
    for (int i = 0; i < 2000 && m_pMenus->GetCurrentScreen() != &Profiles(); ++i)
        Frame();
    ASSERT_EQ(m_pMenus->GetCurrentScreen(), &Profiles());
    ASSERT_TRUE(FramesUntilState(Profiles(), State::STATE_ACTIVE, 100));
    Settle();
    EXPECT_EQ(Profiles().m_iMode, PS::MODE_NAME);
    Type("rovan\r");
    ASSERT_TRUE(UntilReady(Main()));
    ASSERT_EQ(m_pGame->m_iProfile, 0);
    EXPECT_STREQ(m_pGame->GetCurrentProfile().FindEntry("Name", true)->m_sValue.GetCString(), "rovan");

    // The next start reads the profile the manager saved.
    m_pGame->SaveAllProfiles();
    m_pGame->m_Profiles.clear();
    m_pGame->m_iProfile = -1;
    // Memory was emptied just before, so the name can only come from what SaveAllProfiles() wrote.
    // One profile is enough for the screen to open on the list, though none is current.
    m_pGame->LoadProfiles();
    m_pMenus->GetCurrentScreen()->m_iState = State::STATE_IDLE;
    OpenProfiles();
    EXPECT_EQ(Profiles().m_iMode, PS::MODE_SELECT);
    EXPECT_EQ(Shown(2), "rovan");
}

TEST_F(ProfileScreenTest, TheNameEntrysButtonsDrawOverItsPanelAndTakeClicksOnTheirLabels)
{
    // Lower priorities draw later: each label over its disc, the disc over the panel's backing.
    OpenProfiles();
    for (const char* pcButton : {"PROFILES\\NP_BTN01", "PROFILES\\NP_BTN02"})
    {
        const std::string button = pcButton;
        // The last digit ties a button to its label: NP_BTN02 goes with NP_STRING_BTN02, and its
        // disc is NP_BTN02_DISC.
        const std::string label = "PROFILES\\NP_STRING_BTN0" + button.substr(button.size() - 1);
        const CObjectEntry* pLabel = Find(label.c_str());
        const CObjectEntry* pDisc = Find((button + "_DISC").c_str());
        const CObjectEntry* pBacking = Find("PROFILES\\NP_BACK");
        ASSERT_TRUE(pLabel && pDisc && pBacking) << button;
        EXPECT_LT(pLabel->GetPriority(), pDisc->GetPriority()) << button;
        EXPECT_LT(pDisc->GetPriority(), pBacking->GetPriority()) << button;
    }
    CloseProfiles();

    const OvUiScreenDesc desc = OvMakeProfileMenuScreenDesc();
    // A 16:9 and a 4:3 window, so a click area that lines up with its label in one shape only
    // would show. Each round uses its own name, so a profile left from the round before can't
    // satisfy the check.
    for (const auto& [iWidth, iHeight, pcName] : {std::tuple{1280, 720, "ann"}, std::tuple{800, 600, "bea"}})
    {
        const std::string where = std::to_string(iWidth) + " x " + std::to_string(iHeight);
        UseWindow(iWidth, iHeight);
        // Without this the second round would find "ann" and open on the list instead of the name
        // entry.
        m_pGame->m_Profiles.clear();
        if (m_pMenus->GetCurrentScreen())
            m_pMenus->GetCurrentScreen()->m_iState = State::STATE_IDLE;
        OpenProfiles();
        ASSERT_EQ(Profiles().m_iMode, PS::MODE_NAME) << where;
        float fX = 0.0f, fY = 0.0f;
        // The tap point comes from where the label is drawn in the current window, not from a
        // fixed position, so it tests that the button answers where its text is seen.
        ASSERT_TRUE(DrawnMiddle(desc, "PROFILES\\NP_STRING_BTN01", &fX, &fY)) << where;
        TapAt(fX, fY);
        EXPECT_EQ(Profiles().m_iMode, PS::MODE_QUIT) << "QUIT asks first, " << where;
        Settle();
        PressBack();
        ASSERT_EQ(Profiles().m_iMode, PS::MODE_NAME) << where;
        Settle();
        Type(pcName);
        ASSERT_TRUE(DrawnMiddle(desc, "PROFILES\\NP_STRING_BTN02", &fX, &fY)) << where;
        TapAt(fX, fY);
        ASSERT_EQ(m_pGame->m_Profiles.size(), 1u) << "OK makes the profile, " << where;
        const ProfileEntry* pName = m_pGame->m_Profiles[0].FindEntry("Name", true);
        ASSERT_NE(pName, nullptr) << where;
        EXPECT_STREQ(pName->m_sValue.GetCString(), pcName) << where;
        EXPECT_EQ(Profiles().m_iNextScreen, OV_MENU_MAIN) << where;
        ASSERT_TRUE(UntilReady(Main())) << where;
    }
}
