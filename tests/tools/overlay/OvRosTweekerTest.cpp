// The tweaker toolkit without a display: hit tests, selection and dragging,
// the close button, attribute lines and their wheel edits, the drawing the
// recording prim manager receives, and the six profiles in a temporary folder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "core/OvAttribute.h"
#include "platform/OvInputManager.h"
#include "platform/OvMouse.h"
#include "render/gl/OvSgWindowNode.h"
#include "runtime/OvFileManager.h"
#include "tests/tools/overlay/OvROSTestFixture.h"
#include "tools/overlay/OvROSGlyphTrimTable.h"
#include "tools/overlay/OvRosTweeker.h"
#include "tools/overlay/OvRosWidgets.h"
#include "tools/overlay/OvSgTweekerNode.h"
#include "world/OvCameraManager.h"
#include "world/OvSgCameraNode.h"

namespace fs = std::filesystem;

namespace
{
// Copies the stream buffer whole, in binary mode, so the tests see the bytes exactly as they were
// written. A file that cannot be opened yields an empty string rather than an error, which is why
// the caller asserts that a save succeeded before reading.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Descriptors with the bounds given (a plain type code takes its type's full range).
OvAttributeType U32Type(uint32_t uiMin, uint32_t uiMax)
{
    // The bounds overwrite what the type code filled in, so a wheel edit or a profile value of 255
    // against U32Type(0, 3) ends at 3.
    OvAttributeType type = MakeAttributeType(ATTR_TYPE_U32);
    type.m_Min = uiMin;
    type.m_Max = uiMax;
    return type;
}
OvAttributeType F32Type(float fMin, float fMax)
{
    OvAttributeType type = MakeAttributeType(ATTR_TYPE_F32);
    // The bounds share the raw 32-bit fields that U32Type fills with integers, so a float goes in
    // by its bit pattern. A plain assignment would convert the number instead: 1.0f has to arrive
    // as 0x3F800000, not as 1.
    std::memcpy(&type.m_Min, &fMin, sizeof(float));
    std::memcpy(&type.m_Max, &fMax, sizeof(float));
    return type;
}
}  // namespace

// Puts a mouse, an input manager and an overlay window in place of the real ones, so a test steers
// the tweaker by writing pointer and button state and reads the results from the recorder. The
// singletons it replaces are kept in the saved pointers and put back in TearDown.
class OvRosTweekerTest : public OvROSTest
{
protected:
    void SetUp() override
    {
        OvROSTest::SetUp();
        // A fatal failure in the base set-up returns only from that function, so it has to be
        // checked here before the overlay is touched. The test framework still calls TearDown
        // afterwards, with m_pInput null.
        if (HasFatalFailure())
            return;
        // The 3D text material stands where Init would put it.
        m_pOverlay->m_p3DMaterial = m_pText;
        // The overlay's pointer counts as a second holder of the material, so it takes a reference
        // of its own.
        m_pText->AddRef();
        m_pSavedInput = OvInputManager::s_pInstance;
        m_pInput = new OvInputManager;
        m_pInput->m_uiExtFlags |= Bnf_Static;
        OvInputManager::s_pInstance = m_pInput;
        // The manager gets the address of a fixture member, not of a heap object. TearDown has to
        // take it out again before the manager is deleted.
        m_pInput->m_apMice[0] = &m_Mouse;
        m_pInput->m_uiMouseCount = 1;
        // The overlay's window, which the close button hides.
        m_pOverlayWindow = new OvSgWindowNode;
        // The window is held twice: this reference belongs to the fixture and is released in
        // TearDown, the one taken below belongs to the overlay's m_pWindow.
        m_pOverlayWindow->AddRef();
        m_pOverlayWindow->m_uiBaseFlags |= Bnf_Enabled;
        m_pOverlay->m_pWindow = m_pOverlayWindow;
        m_pOverlayWindow->AddRef();
        // The pointer is a global, so it is cleared before and after each test. Otherwise a
        // position left by one test could select a line in the next.
        OvRosPointer = OvVector4{};
    }

    void TearDown() override
    {
        // Stays null when SetUp gave up early, and then there is no singleton to restore.
        if (m_pInput)
        {
            // The mouse lives inside the fixture, so it is detached and the count set to zero
            // before the manager goes. The singleton is also restored first, so it does not point
            // at a deleted object.
            m_pInput->m_apMice[0] = nullptr;
            m_pInput->m_uiMouseCount = 0;
            OvInputManager::s_pInstance = m_pSavedInput;
            delete m_pInput;
        }
        OvNodeBase::Release(m_pOverlayWindow);
        // Filled in only by UseTemporaryFolder, so tests that write no profiles leave the working
        // folder and the file manager alone.
        if (!m_Folder.empty())
        {
            // Step out of the folder before removing it, because it is still the process's working
            // folder and later tests need a valid one.
            fs::current_path(m_PreviousFolder);
            fs::remove_all(m_Folder);
            OvFileManager::s_pInstance = m_pSavedFiles;
            delete m_pFiles;
        }
        OvRosPointer = OvVector4{};
        OvROSTest::TearDown();
    }

    // A temporary working folder and a file manager made the singleton.
    void UseTemporaryFolder()
    {
        // A writable array and not a string literal, since mkdtemp replaces the six X characters
        // in place with the name it chose.
        char acTemplate[] = "/tmp/ov_tweeker_XXXXXX";
        ASSERT_NE(mkdtemp(acTemplate), nullptr);
        m_Folder = acTemplate;
        // Remembered before the change of folder, as TearDown needs it to get back.
        m_PreviousFolder = fs::current_path();
        // Profile names are relative, such as "Profile2", so the working folder decides where they
        // land. The tests look for them under m_Folder.
        fs::current_path(m_Folder);
        m_pSavedFiles = OvFileManager::s_pInstance;
        m_pFiles = new OvFileManager;
        m_pFiles->m_uiExtFlags |= Bnf_Static;
        OvFileManager::s_pInstance = m_pFiles;
    }

    // The pointer at (fX, fY) in the scene; the buttons held and pressed this frame; the wheel.
    void Mouse(float fX, float fY, uint32_t uiHeld = 0, uint32_t uiPressed = 0, float fWheel = 0.0f)
    {
        // Written straight into the global that hit tests read, with no camera or projection
        // involved. The node test sets the mouse's own m_fX and m_fY instead, because there Render
        // works the pointer out.
        OvRosPointer = OvVector4{fX, fY, 0.0f, 0.0f};
        m_Mouse.m_uiHeld = uiHeld;
        m_Mouse.m_uiPressed = uiPressed;
        // The wheel movement is the third analogue value of the mouse. It is overwritten on each
        // call, so leaving the argument out means no movement.
        m_Mouse.m_afAnalog[2] = fWheel;
    }
    // One frame of the tweaker: its update, then its drawing.
    void Frame(OvRosWindow& rWindow)
    {
        // The order matters: Update turns a press into a selection, and drawing a selected line is
        // what applies the wheel or sends its command. A click therefore takes effect within a
        // single frame.
        rWindow.Update();
        rWindow.Draw();
    }

    // A tweaker at the origin (window-local units are scene units).
    struct Rig
    {
        OvRosTweeker tweeker;
        // At the origin a pointer position and a window-local position are the same numbers, so
        // the tests can use line and button coordinates directly.
        Rig() { tweeker.SetPosition(0.0f, 0.0f, 0.0f); }
    };

    OvMouse m_Mouse;
    OvInputManager* m_pInput = nullptr;
    OvNodeBase* m_pSavedInput = nullptr;
    OvSgWindowNode* m_pOverlayWindow = nullptr;
    OvFileManager* m_pFiles = nullptr;
    OvNodeBase* m_pSavedFiles = nullptr;
    fs::path m_Folder;
    fs::path m_PreviousFolder;
};

// --- Hit tests, selection and dragging ------------------------------------------------------

TEST(OvRosHitTest, BoundsAreInclusiveAndNegativeExtentsMirror)
{
    // A rectangle starts at its top edge and runs downwards: y0 10 with height 10 covers y 0 to
    // 10. A negative extent runs the other way, so x0 20 with width -20 covers x 0 to 20, and y0 0
    // with height -10 covers y 0 to 10.
    struct Case
    {
        OvRosRect rect;
        float x, y;
        bool inside;
    } cases[] = {
        {{0.0f, 10.0f, 20.0f, 10.0f}, 0.0f, 0.0f, true},       // bottom-left corner
        {{0.0f, 10.0f, 20.0f, 10.0f}, 20.0f, 10.0f, true},     // top-right corner
        {{0.0f, 10.0f, 20.0f, 10.0f}, 20.01f, 5.0f, false},
        {{0.0f, 10.0f, 20.0f, 10.0f}, 5.0f, -0.01f, false},
        {{20.0f, 10.0f, -20.0f, 10.0f}, 0.0f, 5.0f, true},     // x mirrored
        {{20.0f, 10.0f, -20.0f, 10.0f}, 20.0f, 5.0f, true},
        {{20.0f, 10.0f, -20.0f, 10.0f}, 20.5f, 5.0f, false},
        {{0.0f, 0.0f, 20.0f, -10.0f}, 5.0f, 10.0f, true},      // y mirrored
        {{0.0f, 0.0f, 20.0f, -10.0f}, 5.0f, 0.0f, true},
        {{0.0f, 0.0f, 20.0f, -10.0f}, 5.0f, -0.5f, false},
        {{0.0f, 0.0f, 20.0f, -10.0f}, 5.0f, 10.5f, false},
    };
    for (const Case& c : cases)
    {
        // The pointer is shifted by the same offset as the rectangle's origin, so the case's own x
        // and y must come back out: (20, 10) becomes (120, -40), and less (100, -50) is (20, 10)
        // again. The z of 7 shows that depth plays no part.
        OvRosPointer = OvVector4{c.x + 100.0f, c.y - 50.0f, 7.0f, 0.0f};
        EXPECT_EQ(OvRosHitTest(c.rect, 100.0f, -50.0f), c.inside)
            << c.rect.x0 << " " << c.rect.y0 << " " << c.rect.width << " " << c.rect.height << " at " << c.x << ", "
            << c.y;
    }
    // This test runs without the fixture, so it clears the global pointer itself.
    OvRosPointer = OvVector4{};
}

TEST_F(OvRosTweekerTest, APressOnALineSelectsItAndItsWindowWhichFollowsThePointerUntilAPressOutside)
{
    Rig rig;
    OvRosTweeker& rTweeker = rig.tweeker;
    rTweeker.BuildMenu();
    // Child 0 is the close button and child 1 the root's line at y -30, which makes the first
    // header child 2 at y -45. Measured from the frame's top at 600, its upper edge is at 555.
    auto* pLine = static_cast<OvRosWidgetAttribute*>(rTweeker.GetChild(2));   // the first header, y -45
    // Inside the header's line (y 555 down to 540 in the window's units).
    Mouse(0.0f, 550.0f, OV_ROS_MOUSE_PRIMARY, OV_ROS_MOUSE_PRIMARY);
    rTweeker.Update();
    EXPECT_TRUE(rTweeker.HasFlag(OV_ROS_WB_SELECTED));
    EXPECT_TRUE(rTweeker.HasFlag(OV_ROS_WB_DRAGGING));
    EXPECT_TRUE(pLine->HasFlag(OV_ROS_WB_SELECTED));
    EXPECT_FALSE(rTweeker.GetChild(3)->HasFlag(OV_ROS_WB_SELECTED));

    // Held and moved far outside the rectangle: the window keeps the grip's offset.
    Mouse(900.0f, 2000.0f, OV_ROS_MOUSE_PRIMARY);
    rTweeker.Update();
    // The grip was taken at (0, 550) with the window at the origin, so the pointer at (900, 2000)
    // puts the window at (900 - 0, 2000 - 550) = (900, 1450).
    EXPECT_FLOAT_EQ(rTweeker.GetPosition().x, 900.0f);
    EXPECT_FLOAT_EQ(rTweeker.GetPosition().y, 1450.0f);
    // Released: it stays where it was let go.
    Mouse(0.0f, 0.0f);
    rTweeker.Update();
    // The pointer has jumped back to (0, 0) with no button down; a window still following it would
    // have moved to (0, -550).
    EXPECT_FLOAT_EQ(rTweeker.GetPosition().x, 900.0f);
    EXPECT_FLOAT_EQ(rTweeker.GetPosition().y, 1450.0f);
    EXPECT_TRUE(rTweeker.HasFlag(OV_ROS_WB_SELECTED));
    // A later press outside deselects it and ends the drag.
    Mouse(0.0f, 0.0f, OV_ROS_MOUSE_PRIMARY, OV_ROS_MOUSE_PRIMARY);
    // With the window now at (900, 1450), the pointer at (0, 0) is (-900, -1450) in its own units,
    // far outside the frame.
    rTweeker.Update();
    EXPECT_FALSE(rTweeker.HasFlag(OV_ROS_WB_SELECTED));
    EXPECT_FALSE(rTweeker.HasFlag(OV_ROS_WB_DRAGGING));
    EXPECT_FLOAT_EQ(rTweeker.GetPosition().x, 900.0f);
}

TEST_F(OvRosTweekerTest, TheCloseButtonHidesTheOverlayWindowOnceOnTheFrameItGoesDown)
{
    Rig rig;
    OvRosTweeker& rTweeker = rig.tweeker;
    OvRosWidgetWedge* pClose = rTweeker.GetCloseButton();
    ASSERT_NE(pClose, nullptr);
    EXPECT_EQ(pClose->m_iCommand, 1);
    // Centred at (-90, 590), its square from (-95, 585) to (-85, 595), before and after a draw.
    for (int iDrawn = 0; iDrawn < 2; ++iDrawn)
    {
        EXPECT_FLOAT_EQ(pClose->m_Rect.x0, -95.0f);
        EXPECT_FLOAT_EQ(pClose->m_Rect.y0, 595.0f);
        EXPECT_FLOAT_EQ(pClose->m_Rect.width, 10.0f);
        EXPECT_FLOAT_EQ(pClose->m_Rect.height, 10.0f);
        rTweeker.Draw();
    }
    // Drops the strips of the two draws above, leaving the button's own fan as strip 0. Its first
    // vertex is the centre.
    m_pRecorder->m_Strips.clear();
    pClose->DrawWidget(&rTweeker);
    ASSERT_EQ(m_pRecorder->m_Strips.size(), 1u);
    EXPECT_FLOAT_EQ(m_pRecorder->m_Strips[0].m_Positions[0].x, -90.0f);
    EXPECT_FLOAT_EQ(m_pRecorder->m_Strips[0].m_Positions[0].y, 590.0f);

    // Held on later frames: no second command. Re-enabled between frames to see it.
    Mouse(-85.0f, 585.0f, OV_ROS_MOUSE_PRIMARY, OV_ROS_MOUSE_PRIMARY);
    // (-85, 585) is exactly a corner of the square, which counts as inside because the bounds are
    // inclusive.
    rTweeker.Update();
    EXPECT_EQ(m_pOverlayWindow->m_uiBaseFlags & Bnf_Enabled, 0u);
    EXPECT_TRUE(pClose->HasFlag(OV_ROS_WB_SELECTED));
    EXPECT_EQ(pClose->m_CurrentPair.a, 0xFFFF0000u);
    // Switching the window back on makes a repeated command visible: if holding the button sent it
    // again, the next update would clear the flag once more.
    m_pOverlayWindow->m_uiBaseFlags |= Bnf_Enabled;
    Mouse(-85.0f, 585.0f, OV_ROS_MOUSE_PRIMARY);
    rTweeker.Update();
    EXPECT_NE(m_pOverlayWindow->m_uiBaseFlags & Bnf_Enabled, 0u);
    // Just outside the square: nothing.
    Mouse(-84.9f, 585.0f, OV_ROS_MOUSE_PRIMARY, OV_ROS_MOUSE_PRIMARY);
    rTweeker.Update();
    // The pointer is 0.1 beyond the edge at -85, so even a fresh press must leave the window on.
    // The button also drops its selection and goes back from opaque red to the half-transparent
    // dark red.
    EXPECT_NE(m_pOverlayWindow->m_uiBaseFlags & Bnf_Enabled, 0u);
    EXPECT_FALSE(pClose->HasFlag(OV_ROS_WB_SELECTED));
    EXPECT_EQ(pClose->m_CurrentPair.a, 0x7F7F0000u);
}

// --- Attribute lines ----------------------------------------------------------------------------

TEST_F(OvRosTweekerTest, LinesFollowTheTreeInPreOrderFifteenUnitsApartWithoutNotSavedSubtrees)
{
    Rig rig;
    OvAttribute root;
    root.SetName("Root");
    const uint32_t uiButton = 0x500u;
    root.AddAttribute("First", MakeAttributeType(uiButton), nullptr, 0);
    OvAttribute* pSecond = root.AddAttribute("Second", MakeAttributeType(ATTR_KIND_GROUP_HEADER), nullptr, -1);
    pSecond->AddAttribute("Inner", MakeAttributeType(uiButton), nullptr, 0);
    // The flag sits on the parent alone. HiddenChild does not carry it and still gets no line,
    // because the walk skips the whole subtree.
    OvAttribute* pHidden = root.AddAttribute("Hidden", MakeAttributeType(ATTR_KIND_GROUP_HEADER | ATTR_NOT_SAVED),
                                             nullptr, -1);
    pHidden->AddAttribute("HiddenChild", MakeAttributeType(uiButton), nullptr, 0);

    // The return value is the y for the next line: four lines from 10 at 15 units each give 10 -
    // 60 = -50. The hidden branch uses up no space.
    EXPECT_FLOAT_EQ(rig.tweeker.AddAttributeLines(&root, 10.0f), -50.0f);
    const char* apcNames[] = {"Root", "First", "Second", "Inner"};
    ASSERT_EQ(rig.tweeker.GetChildCount(), 5u);   // the close button first
    for (uint32_t i = 0; i < 4; ++i)
    {
        auto* pLine = static_cast<OvRosWidgetAttribute*>(rig.tweeker.GetChild(i + 1));
        EXPECT_TRUE(pLine->m_pAttribute->IsNamed(apcNames[i])) << i;
        EXPECT_FLOAT_EQ(pLine->GetPosition().y, 10.0f - 15.0f * float(i)) << i;
    }
    OvAttribute leaf;
    // A lone attribute gets no line, not even for itself, and the y comes back unchanged. The root
    // above did get one, because it has children.
    EXPECT_FLOAT_EQ(rig.tweeker.AddAttributeLines(&leaf, 3.0f), 3.0f) << "an attribute without children adds nothing";
    EXPECT_EQ(rig.tweeker.GetChildCount(), 5u);
}

TEST_F(OvRosTweekerTest, TheWheelEditsASelectedLineWithinItsRange)
{
    // The wheel movement is multiplied by 0.1, or by 1 while the left or middle button is held: 10
    // + 20 * 0.1 = 12, but 10 + 5 * 1 = 15. The result is then held to the range, so 95 + 50 ends
    // at 100. 16777217 is 2^24 + 1, which a float cannot hold, so a value that went through float
    // without any movement would come back as 16777216.
    struct Case
    {
        const char* what;
        uint32_t uiStart;
        uint32_t uiMin, uiMax;
        uint32_t uiHeld;
        float fWheel;
        uint32_t uiExpected;
    } cases[] = {
        {"0 with negative movement stays 0", 0, 0, 100, 0, -3.0f, 0},
        {"step 0.1 per unit", 10, 0, 100, 0, 20.0f, 12},
        {"left held: the scale", 10, 0, 100, OV_ROS_MOUSE_PRIMARY, 5.0f, 15},
        {"middle held: the scale", 10, 0, 100, OV_ROS_MOUSE_MIDDLE, -5.0f, 5},
        {"held to the maximum", 95, 0, 100, OV_ROS_MOUSE_PRIMARY, 50.0f, 100},
        {"held to the minimum", 12, 10, 100, OV_ROS_MOUSE_PRIMARY, -5.0f, 10},
        {"unsigned compares above 2^31", 0x80000000u, 0, 0x90000000u, 0, 0.0f, 0x80000000u},
        {"unsigned maximum above 2^31", 0xFFFFFF00u, 0, 0x90000000u, 0, 0.0f, 0x90000000u},
        {"no movement keeps every bit", 16777217u, 0, 0xFFFFFFFFu, 0, 0.0f, 16777217u},
    };
    for (const Case& c : cases)
    {
        // A new tweaker and tree for each case, so child 2 is again the line of this case's value
        // and no earlier selection is left.
        Rig rig;
        OvAttribute root;
        root.SetName("Root");
        uint32_t uiValue = c.uiStart;
        OvAttribute* pValue = root.AddAttribute("Count", U32Type(c.uiMin, c.uiMax), &uiValue);
        rig.tweeker.AddAttributeLines(&root, 0.0f);
        auto* pLine = static_cast<OvRosWidgetAttribute*>(rig.tweeker.GetChild(2));
        ASSERT_EQ(pLine->m_pAttribute, pValue);
        // Selected by hand, since the pointer is put far from the line and Update is not called.
        // What is tested is the edit made while drawing.
        pLine->SetSelected(true);
        Mouse(1000.0f, 1000.0f, c.uiHeld, 0, c.fWheel);
        pLine->DrawWidget(&rig.tweeker);
        EXPECT_EQ(uiValue, c.uiExpected) << c.what;
        OvString expected;
        // The line shows the value in hexadecimal and then as a signed decimal: 12 reads "c (12)",
        // and 0x90000000 reads "90000000 (-1879048192)".
        expected.Format("%x (%d)", c.uiExpected, int32_t(c.uiExpected));
        EXPECT_STREQ(pValue->m_Text.GetCString(), expected.GetCString()) << c.what;
    }
}

TEST_F(OvRosTweekerTest, AFloatLineStaysInItsRangeAndNanBecomesTheMinimum)
{
    const float fNan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        // The same 0.1 per unit applies: 0.5 + 2 * 0.1 = 0.7, while 0.9 + 5 is held to 1. NaN
        // compares false with both bounds, so simple comparisons would let it through. Both a NaN
        // value and a NaN movement have to end at the minimum.
        float fStart, fWheel, fExpected;
    } cases[] = {{0.5f, 2.0f, 0.7f}, {0.9f, 50.0f, 1.0f}, {-0.9f, -50.0f, -1.0f}, {fNan, 0.0f, -1.0f}, {0.0f, fNan, -1.0f}};
    for (const Case& c : cases)
    {
        Rig rig;
        OvAttribute root;
        root.SetName("Root");
        float fValue = c.fStart;
        root.AddAttribute("Gain", F32Type(-1.0f, 1.0f), &fValue);
        rig.tweeker.AddAttributeLines(&root, 0.0f);
        auto* pLine = static_cast<OvRosWidgetBase*>(rig.tweeker.GetChild(2));
        pLine->SetSelected(true);
        Mouse(1000.0f, 1000.0f, 0, 0, c.fWheel);
        pLine->DrawWidget(&rig.tweeker);
        EXPECT_FLOAT_EQ(fValue, c.fExpected) << c.fStart << " + " << c.fWheel;
    }
}

TEST_F(OvRosTweekerTest, ASelectedHeaderDeselectsItselfAndAButtonSendsItsCommandEveryFrame)
{
    // Notes the commands instead of carrying them out, so no profile is written. The line also
    // stays selected, which lets the test see the command repeat.
    struct Recorder : OvRosTweeker
    {
        int OnCommand(OvRosWindowBase* pSender, int32_t iFromWidget, int32_t iCommand) override
        {
            m_Commands.push_back({iFromWidget, iCommand});
            return 0;
        }
        std::vector<std::pair<int32_t, int32_t>> m_Commands;
    } tweeker;
    tweeker.BuildMenu();
    auto* pHeader = static_cast<OvRosWidgetBase*>(tweeker.GetChild(2));
    // After the close button, the root's line and the header, the save lines start at child 3, so
    // Save_Profile_3 is child 6. Its command is 4, because the save commands count from 1.
    auto* pSave3 = static_cast<OvRosWidgetBase*>(tweeker.GetChild(6));
    ASSERT_TRUE(static_cast<OvRosWidgetAttribute*>(pSave3)->m_pAttribute->IsNamed("Save_Profile_3"));
    pHeader->SetSelected(true);
    pSave3->SetSelected(true);
    m_pRecorder->m_Strips.clear();
    pHeader->DrawWidget(&tweeker);
    EXPECT_FALSE(pHeader->HasFlag(OV_ROS_WB_SELECTED));
    EXPECT_TRUE(m_pRecorder->m_Strips.empty()) << "the header draws nothing that frame";
    // Two draws without an update between them stand for two frames with the line still selected,
    // and each sends the command once.
    pSave3->DrawWidget(&tweeker);
    pSave3->DrawWidget(&tweeker);
    const std::vector<std::pair<int32_t, int32_t>> expected = {{0, 4}, {0, 4}};
    EXPECT_EQ(tweeker.m_Commands, expected);
    ASSERT_FALSE(m_pRecorder->m_Strips.empty());
    // The first vertex drawn for the button line carries the active colour, as the line was still
    // selected when it was drawn.
    EXPECT_EQ(m_pRecorder->m_Strips[0].m_Colours[0], OV_ROS_LINE_ACTIVE);
}

// --- Drawing ---------------------------------------------------------------------------------------

TEST_F(OvRosTweekerTest, TextGoesOutInBatchesOf256GlyphsContinuingAtThePen)
{
    // 300 glyphs make one full batch of 256 and a rest of 44.
    const std::string text(300, 'M');
    OvVector4 pen{};
    OvRosDrawText(0xFF00FF00u, OvVector4{0.0f, 0.0f, 2.0f, 0.0f}, text.c_str(), &pen);
    ASSERT_EQ(m_pRecorder->m_Strips.size(), 2u);
    const float fAdvance = float(OvROSGlyphAdvancePixels('M'));
    for (size_t b = 0; b < 2; ++b)
    {
        const OvRecordedStrip& rStrip = m_pRecorder->m_Strips[b];
        const uint32_t uiGlyphs = b == 0 ? 256 : 44;
        EXPECT_EQ(rStrip.m_uiKind, OV_PRIM_TRIANGLE_LIST);
        EXPECT_EQ(rStrip.m_pMaterial, m_pText);
        // A glyph is a quad of four vertices and two triangles with six indices: the first batch
        // has 1024 vertices and 1536 indices, the second 176 and 264.
        EXPECT_EQ(rStrip.m_uiVertices, 4 * uiGlyphs);
        EXPECT_EQ(rStrip.m_uiPrimitives, 2 * uiGlyphs);
        EXPECT_EQ(rStrip.m_Indices.size(), 6 * uiGlyphs);
        EXPECT_FALSE(rStrip.m_bScreen);
    }
    // The second batch's first glyph stands where the 256th left the pen.
    EXPECT_FLOAT_EQ(m_pRecorder->m_Strips[1].m_Positions[0].x, -256.0f * fAdvance);
    EXPECT_FLOAT_EQ(pen.x, -300.0f * fAdvance);
    // The indices start again at 0 in the second batch, since they count from that batch's own
    // first vertex and not from the whole text's.
    const std::vector<uint16_t> quad = {0, 1, 2, 2, 3, 0};
    EXPECT_EQ(std::vector<uint16_t>(m_pRecorder->m_Strips[1].m_Indices.begin(),
                                    m_pRecorder->m_Strips[1].m_Indices.begin() + 6),
              quad);
}

TEST_F(OvRosTweekerTest, TextAdvancesTowardsMinusXAndNewlinesAndTabsMoveThePenAsDescribed)
{
    const OvVector4 start{100.0f, 50.0f, 0.5f, 0.0f};
    OvVector4 pen = start;
    OvRosDrawText(0xFFFFFFFFu, start, "A B\n\tC", &pen);
    ASSERT_EQ(m_pRecorder->m_Strips.size(), 1u);
    const OvRecordedStrip& rStrip = m_pRecorder->m_Strips[0];
    ASSERT_EQ(rStrip.m_uiVertices, 12u);   // A, B, C: the blank, newline and tab draw nothing
    const float fA = 100.0f;
    // An 'A' advances 16 less its trim of 8, so the pen goes from 100 to 92. The blank takes a
    // full 16, which puts B at 76.
    const float fB = fA - (16.0f - float(OvROSGlyphTrimTable['A' - 32])) - 16.0f;
    EXPECT_EQ(OvROSGlyphTrimTable['A' - 32], 8);
    EXPECT_FLOAT_EQ(rStrip.m_Positions[0].x, fA);
    EXPECT_FLOAT_EQ(rStrip.m_Positions[4].x, fB);
    // The newline takes the pen back to the starting x and 16 units down, from 50 to 34. The tab
    // directly after it leaves x at 100.
    EXPECT_FLOAT_EQ(rStrip.m_Positions[8].x, 100.0f);
    EXPECT_FLOAT_EQ(rStrip.m_Positions[8].y, 34.0f);
    // A glyph quad: the pen, then 16 to -x, 16 down; its cell's texture corners.
    EXPECT_FLOAT_EQ(rStrip.m_Positions[2].x, fA - 16.0f);
    EXPECT_FLOAT_EQ(rStrip.m_Positions[2].y, 34.0f);
    EXPECT_FLOAT_EQ(rStrip.m_Positions[2].z, 0.5f);
    // The coordinates are stored as u, v pairs, so entry 0 is the u of the first corner and entry
    // 4 the u of the opposite one. A cell is 0.0625 wide, a sixteenth of the texture, and the
    // first corner is set in by 0.001.
    EXPECT_FLOAT_EQ(rStrip.m_Uvs[0], m_pOverlay->m_afCellU['A'] + 0.001f);
    EXPECT_FLOAT_EQ(rStrip.m_Uvs[4], m_pOverlay->m_afCellU['A'] + 0.0625f);
    // The pen comes back behind the last glyph, on C's row and measured from the line start at
    // 100, so a caller can go on writing from there.
    EXPECT_FLOAT_EQ(pen.x, 100.0f - float(OvROSGlyphAdvancePixels('C')));
}

TEST_F(OvRosTweekerTest, FansSpanTheirAnglesAndStopAt42Segments)
{
    OvRosWindow::DrawFan(OvVector4{100.0f, 600.0f, 0.0f, 0.0f}, 270.0f, 360.0f, 5.0f, 15, 0xFFFFFFFFu, 0x00FFFFFFu);
    ASSERT_EQ(m_pRecorder->m_Strips.size(), 1u);
    const OvRecordedStrip& rFan = m_pRecorder->m_Strips[0];
    EXPECT_EQ(rFan.m_uiPrimitives, 15u);
    // An angle of 270 points to +x and 360 to +y, so this quarter runs from (105, 600) to (100,
    // 605). Each of the 15 triangles has its own three vertices, centre first, which makes 44 the
    // last rim vertex. The first colour is the centre's, the second the rim's.
    EXPECT_NEAR(rFan.m_Positions[1].x, 105.0f, 1e-4f);
    EXPECT_NEAR(rFan.m_Positions[1].y, 600.0f, 1e-4f);
    EXPECT_NEAR(rFan.m_Positions[44].x, 100.0f, 1e-4f);
    EXPECT_NEAR(rFan.m_Positions[44].y, 605.0f, 1e-4f);
    EXPECT_EQ(rFan.m_Colours[0], 0xFFFFFFFFu);
    EXPECT_EQ(rFan.m_Colours[1], 0x00FFFFFFu);

    for (uint32_t uiSegments : {0u, 42u, 50u})
    {
        m_pRecorder->m_Strips.clear();
        OvRosWindow::DrawFan(OvVector4{}, 0.0f, 360.0f, 5.0f, uiSegments, 0xFFFFFFFFu, 0x00FFFFFFu);
        // With no segments nothing may be submitted at all, so a missing strip counts as zero
        // primitives; 50 is cut to 42.
        const uint32_t uiDrawn = m_pRecorder->m_Strips.empty() ? 0 : m_pRecorder->m_Strips[0].m_uiPrimitives;
        EXPECT_EQ(uiDrawn, std::min(uiSegments, 42u)) << uiSegments;
    }
}

TEST_F(OvRosTweekerTest, AWindowDrawsItsFrameAndChildrenUnderItsTransformOnlyWhileVisible)
{
    OpenDebugDraw();
    Rig rig;
    rig.tweeker.SetPosition(-500.0f, 20.0f, 0.0f);
    rig.tweeker.BuildMenu();
    rig.tweeker.Draw();
    // Title, background, bands, four corner fans, the separator, the close
    // button and 15 lines; the transform is back to the identity.
    uint32_t uiBackgrounds = 0;
    // Picks out the background by its four vertices, its colour and its corners. The vertices stay
    // in window units, x 100 although the window stands at -500, because the position is applied
    // through the transform.
    for (const OvRecordedStrip& rStrip : m_pRecorder->m_Strips)
        if (rStrip.m_uiVertices == 4 && rStrip.m_Colours[0] == 0x80FFFFFFu && rStrip.m_Positions[0].x == 100.0f &&
            rStrip.m_Positions[0].y == 600.0f && rStrip.m_Positions[2].y == -600.0f)
            ++uiBackgrounds;
    EXPECT_EQ(uiBackgrounds, 1u);
    // A lower bound and not an exact count, 23 in all, so extra strips do not break the test.
    EXPECT_GE(m_pRecorder->m_Strips.size(), 1u + 1u + 1u + 4u + 1u + 15u);
    // This element is the translation along x. If Draw did not restore the transform, it would
    // still hold the window's -500 and shift whatever is drawn next.
    EXPECT_FLOAT_EQ(m_pPrims->GetTransform()->m[3][0], 0.0f);

    m_pRecorder->m_Strips.clear();
    rig.tweeker.m_uiFlags &= ~OV_ROS_WB_VISIBLE;
    rig.tweeker.Draw();
    EXPECT_TRUE(m_pRecorder->m_Strips.empty());
}

TEST_F(OvRosTweekerTest, TheNodeDrawsThePointerGlyphWhereTheMouseProjectsAndStoresIt)
{
    OvCameraManager* pCameras = OvCameraManager::Get();
    if (!pCameras)
        GTEST_SKIP() << "no camera manager in this set-up";
    auto* pCamera = new OvSgCameraNode;
    pCamera->AddRef();
    // The camera stands at z -900 and looks towards the tweaker's plane near z 0.
    pCamera->Translate = OvVector3(0.0f, 0.0f, -900.0f);
    pCamera->OnAttributesChanged(0);
    pCamera->NearZ = 100.0f;
    pCamera->FarZ = 1500.0f;
    pCamera->SetHorizFov(45.0f);
    pCamera->SetVertFov(45.0f);
    pCamera->Update();
    // Render takes no camera argument, so the camera has to be active before the node draws.
    pCameras->SetActiveCamera(pCamera);
    OvSgTweekerNode* pNode = new OvSgTweekerNode;
    pNode->AddRef();
    EXPECT_EQ(pNode->GetTweeker()->GetRootAttribute()->GetChildCount(), 14) << "the menu is built with the node";
    EXPECT_FLOAT_EQ(pNode->GetTweeker()->GetPosition().x, -500.0f);
    // Set on the mouse itself and not through the Mouse helper, because this test checks that
    // Render turns the mouse position into OvRosPointer.
    m_Mouse.m_fX = 700.0f;
    m_Mouse.m_fY = 300.0f;
    pNode->Render();
    const OvVector3 expected = OvRosPanelPointUnder(*pCamera, 700.0f, 300.0f);
    // It stands under the mouse: the camera's perspective shows it at
    // (700, 300) of the 1000-unit screen, 0.4 and -0.4 from the middle, though
    // the camera's update lowered its far distance to 1000.
    EXPECT_FLOAT_EQ(pCamera->FarZ, 1000.0f);
    const OvVector3 seen = TransformPoint(expected, pCamera->m_View);
    const OvMatrix44& rProjection = pCamera->m_Projection;
    // Projects the point by hand: scale, divide by the view depth, then add the term of row 2.
    // That term is multiplied by z in the full product, so after the division it remains as a
    // constant.
    EXPECT_NEAR(seen.x * rProjection.m[0][0] / seen.z + rProjection.m[2][0], 0.4f, 1e-3f);
    EXPECT_NEAR(seen.y * rProjection.m[1][1] / seen.z + rProjection.m[2][1], -0.4f, 1e-3f);
    EXPECT_FLOAT_EQ(OvRosPointer.x, expected.x);
    EXPECT_FLOAT_EQ(OvRosPointer.y, expected.y);
    // Slightly below zero is slightly nearer to the camera at z -900, so the pointer lies in front
    // of the panel.
    EXPECT_FLOAT_EQ(OvRosPointer.z, -0.006f);
    ASSERT_FALSE(m_pRecorder->m_Strips.empty());
    // The pointer glyph is the last thing the node draws, after the tweaker, hence the last strip.
    const OvRecordedStrip& rPointer = m_pRecorder->m_Strips.back();
    EXPECT_EQ(rPointer.m_uiVertices, 4u);
    EXPECT_FLOAT_EQ(rPointer.m_Positions[0].x, expected.x);
    EXPECT_FLOAT_EQ(rPointer.m_Positions[0].z, -0.006f);
    EXPECT_FLOAT_EQ(rPointer.m_Uvs[0], m_pOverlay->m_afCellU[0xA0] + 0.001f);
    EXPECT_FLOAT_EQ(rPointer.m_Uvs[1], m_pOverlay->m_afCellV[0xA0] + 0.001f);

    // This camera sees a few hundred units round the origin: the first render
    // brought the frame's top-right corner (105, 605 from the origin) inside it.
    const OvVector3 corner = OvRosPanelPointUnder(*pCamera, 1000.0f, 0.0f);
    const OvVector4 at = pNode->GetTweeker()->GetPosition();
    // On this screen the right-hand side is -x, which is also why text advances towards -x. The
    // frame's right edge is therefore at x - 105 and is kept 10 units inside the view's corner by
    // adding to x; the top edge at y + 605 is kept 10 below it.
    EXPECT_FLOAT_EQ(at.x - 105.0f, corner.x + 10.0f);
    EXPECT_FLOAT_EQ(at.y + 605.0f, corner.y - 10.0f);
    // A view wide enough keeps the start where it is.
    pNode->GetTweeker()->SetPosition(0.0f, -500.0f, 0.0f);
    // From (0, -500) the frame's top-right corner comes to (-105, 105), already inside the view,
    // so nothing has to move.
    pNode->KeepTopInView(*pCamera);
    EXPECT_FLOAT_EQ(pNode->GetTweeker()->GetPosition().x, 0.0f);
    EXPECT_FLOAT_EQ(pNode->GetTweeker()->GetPosition().y, -500.0f);

    // While the overlay window is off, the node's update leaves the tweaker alone.
    m_pOverlayWindow->m_uiBaseFlags &= ~Bnf_Enabled;
    Mouse(0.0f, -400.0f, OV_ROS_MOUSE_PRIMARY, OV_ROS_MOUSE_PRIMARY);
    // The press at (0, -400) is (0, 100) in window units, well inside the frame, so the window's
    // Enabled flag is all that keeps it from selecting. The same press takes effect once the flag
    // is back.
    pNode->Update();
    EXPECT_FALSE(pNode->GetTweeker()->HasFlag(OV_ROS_WB_SELECTED));
    m_pOverlayWindow->m_uiBaseFlags |= Bnf_Enabled;
    pNode->Update();
    EXPECT_TRUE(pNode->GetTweeker()->HasFlag(OV_ROS_WB_SELECTED));

    // Done before the releases, so the manager is not left with this test's camera as the active
    // one.
    pCameras->SetActiveCamera(nullptr);
    OvNodeBase::Release(pNode);
    OvNodeBase::Release(pCamera);
}

// --- Menu and profiles -----------------------------------------------------------------------------

TEST_F(OvRosTweekerTest, TheMenuHoldsTwelveButtonsUnderTwoHeadersWithLinesFromMinus30)
{
    Rig rig;
    rig.tweeker.BuildMenu();
    rig.tweeker.BuildMenu();   // only once
    OvAttribute* pRoot = rig.tweeker.GetRootAttribute();
    EXPECT_TRUE(pRoot->IsNamed("OvTweekerRoot"));
    EXPECT_EQ(pRoot->GetKind(), 0x900u);
    ASSERT_EQ(pRoot->GetChildCount(), 14);
    // The close button, the root's own line and the 14 children.
    ASSERT_EQ(rig.tweeker.GetChildCount(), 16u);
    for (int32_t i = 0; i < 14; ++i)
    {
        const OvAttribute* pChild = pRoot->GetChild(i);
        std::string expected = "--------------------";
        int32_t iCommand = 0;
        // Entries 0 and 7 are the headers and keep command 0. Saves 1 to 6 use their index as the
        // command; reloads 8 to 13 use the index less one, so the commands run on without a gap
        // from 1 to 12.
        if (i >= 1 && i <= 6)
            expected = "Save_Profile_" + std::to_string(i - 1), iCommand = i;
        if (i >= 8)
            expected = "Reload_Profile_" + std::to_string(i - 8), iCommand = i - 1;
        EXPECT_TRUE(pChild->IsNamed(expected.c_str())) << i;
        EXPECT_EQ(pChild->m_Action.GetPackedHigh(), iCommand) << i;
    }
    // The root's line comes first at -30, and the fifteenth ends the menu at -30 - 15 * 14 = -240.
    for (uint32_t i = 1; i < 16; ++i)
        EXPECT_FLOAT_EQ(rig.tweeker.GetChild(i)->GetPosition().y, -30.0f - 15.0f * float(i - 1)) << i;
    for (int32_t i = 0; i < OV_ROS_PROFILE_COUNT; ++i)
        EXPECT_STREQ(rig.tweeker.GetProfileName(i), ("Profile" + std::to_string(i)).c_str());
}

TEST_F(OvRosTweekerTest, ClickingSaveProfile2WritesItOnceAsWellFormedXmlInMenuOrder)
{
    UseTemporaryFolder();
    Rig rig;
    rig.tweeker.BuildMenu();
    // "Save_Profile_2" is the fifth line: y -90, so 510 down to 495 in the window.
    Mouse(0.0f, 503.0f, OV_ROS_MOUSE_PRIMARY, OV_ROS_MOUSE_PRIMARY);
    // The update selects the line under the pointer and the draw sends its command, so the file
    // exists after this one frame.
    Frame(rig.tweeker);
    ASSERT_TRUE(fs::exists(m_Folder / "Profile2"));
    EXPECT_FALSE(static_cast<OvRosWidgetBase*>(rig.tweeker.GetChild(5))->HasFlag(OV_ROS_WB_SELECTED));
    // Removed so that a second save during the held frames would show as a new file.
    fs::remove(m_Folder / "Profile2");
    Mouse(0.0f, 503.0f, OV_ROS_MOUSE_PRIMARY);
    Frame(rig.tweeker);
    Frame(rig.tweeker);
    EXPECT_FALSE(fs::exists(m_Folder / "Profile2")) << "the line was deselected before the save";
    size_t uiFiles = 0;
    for ([[maybe_unused]] const auto& rEntry : fs::directory_iterator(m_Folder))
        ++uiFiles;
    // Counting all entries also catches any other file a save might have left beside the profile.
    EXPECT_EQ(uiFiles, 0u);

    ASSERT_TRUE(rig.tweeker.SaveProfile(2));
    const std::string text = ReadFile(m_Folder / "Profile2");
    std::vector<std::string> order = {"<OrvaneTweekerAttributes>", "<OvTweekerRoot>"};
    for (const char* pcKind : {"Save", "Reload"})
        for (int i = 0; i < 6; ++i)
            order.push_back(std::string("<") + pcKind + "_Profile_" + std::to_string(i) + ">");
    // Each search starts at the previous tag, so a tag that came too early in the text is not
    // found and the order is proved along with the presence.
    size_t uiAt = 0;
    for (const std::string& rTag : order)
    {
        const size_t uiFound = text.find(rTag, uiAt);
        ASSERT_NE(uiFound, std::string::npos) << rTag << " in order in\n" << text;
        EXPECT_EQ(text.find(rTag, uiFound + 1), std::string::npos) << rTag << " once";
        uiAt = uiFound;
    }
    // The headers are made of dashes, and an XML element name cannot begin with one, so they must
    // stay out of the file.
    EXPECT_EQ(text.find("--------------------"), std::string::npos);
    const std::string command = "xmllint --noout '" + (m_Folder / "Profile2").string() + "' 2>&1";
    // Needs xmllint on the machine. The shell returns zero only if the tool ran and accepted the
    // file.
    EXPECT_EQ(std::system(command.c_str()), 0) << text;
}

TEST_F(OvRosTweekerTest, ReloadRestoresBoundValuesAndMissingOrBrokenProfilesChangeNothing)
{
    UseTemporaryFolder();
    Rig rig;
    rig.tweeker.BuildMenu();
    uint32_t uiCount = 42;
    float fGain = 0.25f;
    OvAttribute* pRoot = rig.tweeker.GetRootAttribute();
    // The values sit at two depths, Count inside a group and Gain directly under the root, so both
    // the save and the reload have to walk the tree.
    OvAttribute* pGroup = pRoot->AddAttribute("Audio", MakeAttributeType(0x500u), nullptr, -1);
    pGroup->AddAttribute("Count", U32Type(0, 1000), &uiCount);
    pRoot->AddAttribute("Gain", F32Type(0.0f, 10.0f), &fGain);

    EXPECT_FALSE(rig.tweeker.ReloadProfile(4)) << "never saved";
    EXPECT_EQ(uiCount, 42u);
    ASSERT_TRUE(rig.tweeker.SaveProfile(1));
    // Changed after the save, so the old values can come back only from the file.
    uiCount = 7;
    fGain = 3.0f;
    ASSERT_TRUE(rig.tweeker.ReloadProfile(1));
    EXPECT_EQ(uiCount, 42u);
    EXPECT_FLOAT_EQ(fGain, 0.25f);

    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is reloaded. A well-formed Gain of 1.0 stands before the broken tag: Gain staying at 0.25
    // shows that nothing is applied from a file that fails to parse.
    std::ofstream(m_Folder / "Profile3") << "<OrvaneTweekerAttributes><Gain>1.0</Gain>\n<d x";
    uiCount = 9;
    EXPECT_FALSE(rig.tweeker.ReloadProfile(3)) << "does not parse";
    EXPECT_FLOAT_EQ(fGain, 0.25f);

    // A save that cannot write keeps the old profile.
    rig.tweeker.SetProfileName("Missing/Folder/Profile", 5);
    // The name leads into a folder that does not exist in the temporary one, so the file cannot be
    // created and the failure must be reported.
    EXPECT_FALSE(rig.tweeker.SaveProfile(5));
}

TEST_F(OvRosTweekerTest, OnDuplicateNamesTheFirstDepthFirstOccurrenceWinsAndValuesAreHeldToTheirRange)
{
    UseTemporaryFolder();
    Rig rig;
    uint32_t uiMode = 1;
    float fGain = 0.5f;
    rig.tweeker.GetRootAttribute()->AddAttribute("Mode", U32Type(0, 3), &uiMode);
    rig.tweeker.GetRootAttribute()->AddAttribute("Gain", F32Type(0.0f, 1.0f), &fGain);
    struct Case
    {
        const char* what;
        const char* body;
        uint32_t uiMode;
        float fGain;
    } cases[] = {
        {"first depth-first wins", "<A><Mode>2</Mode></A><Mode>1</Mode><Gain>0.75</Gain>", 2, 0.75f},
        {"out of range is held", "<Mode>ff</Mode><Gain>7.5</Gain>", 3, 1.0f},
        {"below the minimum and NaN", "<Mode>0</Mode><Gain>nan</Gain>", 0, 0.0f},
    };
    // The values are not reset between cases. Each case expects numbers different from those the
    // previous one left, so a reload that did nothing would fail.
    for (const Case& c : cases)
    {
        std::ofstream(m_Folder / "Profile0") << "<?xml version=\"1.0\"?>\n<OrvaneTweekerAttributes><OvTweekerRoot>"
                                             << c.body << "</OvTweekerRoot></OrvaneTweekerAttributes>\n";
        ASSERT_TRUE(rig.tweeker.ReloadProfile(0)) << c.what;
        EXPECT_EQ(uiMode, c.uiMode) << c.what;
        EXPECT_FLOAT_EQ(fGain, c.fGain) << c.what;
    }
}

TEST_F(OvRosTweekerTest, SetProfileNameRedirectsASlotAndIgnoresIndicesOutsideTheSix)
{
    UseTemporaryFolder();
    Rig rig;
    rig.tweeker.BuildMenu();
    rig.tweeker.SetProfileName("Tune", 0);
    rig.tweeker.SetProfileName("Bad", 6);
    rig.tweeker.SetProfileName("Bad", -1);
    EXPECT_STREQ(rig.tweeker.GetProfileName(0), "Tune");
    EXPECT_STREQ(rig.tweeker.GetProfileName(5), "Profile5");
    // An index outside the six must not make the list grow either.
    EXPECT_EQ(rig.tweeker.m_ProfileNames.GetCount(), 6);
    ASSERT_TRUE(rig.tweeker.SaveProfile(0));
    EXPECT_TRUE(fs::exists(m_Folder / "Tune"));
    EXPECT_FALSE(fs::exists(m_Folder / "Profile0"));
    // The reload goes through the same slot name as the save, so it finds "Tune".
    EXPECT_TRUE(rig.tweeker.ReloadProfile(0));
    EXPECT_FALSE(rig.tweeker.SaveProfile(6)) << "no slot 6";
}

// The idle line colour blended over the tweaker's panel, itself blended over
// the darkest and the brightest scene: the text must stand well apart from the
// panel on either, or the lines cannot be read.
TEST(OvRosTweekerColours, IdleLinesContrastWithThePanelOverAnyScene)
{
    // Lays a colour with its alpha in the top byte over a grey from 0 to 255 and returns the
    // resulting grey. The three weights add up to 1, so white counts as 255: 0x80FFFFFF over black
    // gives 128 / 255 * 255 = 128, and over white it stays 255.
    auto Blend = [](uint32_t uiOver, float fUnder) {
        const float fAlpha = float(uiOver >> 24) / 255.0f;
        const float fGrey = (0.299f * float((uiOver >> 16) & 0xFFu) + 0.587f * float((uiOver >> 8) & 0xFFu) +
                             0.114f * float(uiOver & 0xFFu));
        return fAlpha * fGrey + (1.0f - fAlpha) * fUnder;
    };
    const OvRosWindow panel;
    const uint32_t uiPanel = panel.m_NormalPair.a;
    // The blend is linear in what lies underneath, so black and white give the two extremes of the
    // panel's grey.
    for (const float fScene : {0.0f, 255.0f})
    {
        SCOPED_TRACE(fScene);
        const float fPanel = Blend(uiPanel, fScene);
        // The text is laid over the already blended panel and not over the scene, in the order in
        // which they are drawn.
        const float fText = Blend(OV_ROS_LINE_IDLE, fPanel);
        EXPECT_GT(std::fabs(fPanel - fText), 80.0f);
    }
}
