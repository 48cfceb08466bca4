// The overlay's fly camera with a fake keyboard, mouse and pads: the debug
// camera's modes, speeds and modifiers, fields of view, mouse look and the
// look-at of the selected node, and the editor key sent to the selected node.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/OvSgTransformNode.h"
#include "platform/OvInputManager.h"
#include "platform/OvKeyboard.h"
#include "platform/OvMouse.h"
#include "render/OvSgLocatorNode.h"
#include "runtime/OvClockManager.h"
#include "tests/tools/overlay/OvROSTestFixture.h"
#include "tools/overlay/OvRosMouseWindowNode.h"
#include "world/OvCameraManager.h"
#include "world/OvSgCameraNode.h"

namespace
{
// Runs the overlay's debug camera update one call at a time on device state that the tests write
// by hand. The fixture puts a write-counting camera, a fixed frame time and its own keyboard and
// mouse in place of the shared managers' state, and TearDown puts that state back. A test fills in
// keys, mouse or pad fields, calls Fly, then checks the camera's matrix, the overlay's fields or
// the selected node. Nothing in the fixture advances the devices between calls, so mouse and pad
// values stay until a test rewrites them.
constexpr uint32_t kKeyA = 0x04;
constexpr uint32_t kKeyW = 0x1A;
constexpr uint32_t kReturn = 0x28;
constexpr uint32_t kPageUp = 0x4B;
constexpr uint32_t kRight = 0x4F;
constexpr uint32_t kLeft = 0x50;
constexpr uint32_t kUp = 0x52;
constexpr uint32_t kPad0 = 0x62;
constexpr uint32_t kLeftCtrl = 0xE0;
constexpr uint32_t kLeftShift = 0xE1;
constexpr uint32_t kRightCtrl = 0xE4;

// The empty Update leaves the buttons and axes exactly as a test wrote them.
class FakePad : public OvInputDevice
{
public:
    FakePad() { m_uiKind = OV_INPUT_GAMEPAD; }
    void InitMappings() override {}
    void Update() override {}
};

// A camera that counts the writes of its local matrix.
class CountingCamera : public OvSgCameraNode
{
public:
    // Counts requests for write access, not real changes, so a test that takes the matrix through
    // this method raises the count too.
    OvMatrix44* GetLocalMatrixForWrite() override
    {
        ++m_iWrites;
        return OvSgCameraNode::GetLocalMatrixForWrite();
    }
    int m_iWrites = 0;
};

// A node that counts its editor keys.
class KeyedNode : public OvSgTransformNode
{
public:
    void OnEditorKey(int32_t iKey) override { m_Keys.push_back(iKey); }
    std::vector<int32_t> m_Keys;
};

// The tolerance is absolute and applies to each component, so far from the origin a caller has to
// pass a larger one.
void ExpectNear(const OvVector3& a, const OvVector3& b, float fTolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, fTolerance);
    EXPECT_NEAR(a.y, b.y, fTolerance);
    EXPECT_NEAR(a.z, b.z, fTolerance);
}
}  // namespace

class OvROSFlyCameraTest : public OvROSTest
{
protected:
    // Saves each piece of shared state before replacing it. A failed assertion leaves the method
    // early, and TearDown then relies on the members still being null.
    void SetUp() override
    {
        OvROSTest::SetUp();
        // A fatal failure in the base SetUp returns only from that method, so it has to be checked
        // here before the managers are used.
        if (HasFatalFailure())
            return;
        m_pCameras = OvCameraManager::Get();
        ASSERT_NE(m_pCameras, nullptr);
        // Read before the override is switched on below, so that TearDown brings back the flags as
        // they were found.
        m_uiSavedCameraFlags = m_pCameras->m_uiFlags;
        m_pSavedDebugCamera = m_pCameras->m_pDebugCamera;
        m_pCamera = new CountingCamera;
        m_pCamera->AddRef();   // the manager's reference
        m_pCamera->SetName("OvDebugCamera");
        m_pCameras->m_pDebugCamera = m_pCamera;
        m_pCameras->SetDebugCameraOverride(1);
        m_pCamera->GetLocalMatrixForWrite()->SetTranslation(OvVector3(1.0f, 2.0f, 3.0f));
        // Placing the camera above counted as a write; from here on the count covers only what the
        // test does.
        m_pCamera->m_iWrites = 0;

        m_pClock = OvClockManager::Get();
        ASSERT_NE(m_pClock, nullptr);
        // The application's cached pointer and OvClockManager::Get now lead to the same clock, so
        // both see the frame time set below.
        m_pApp->m_apCachedManagers[OvCached_Clock] = m_pClock;
        m_fSavedFrameTime = m_pClock->m_fFrameTime;
        // Half a second makes the expected distances simple: at speed 4 a move key covers 4 x 0.5
        // = 2 units a call.
        m_pClock->m_fFrameTime = 0.5f;

        m_pInput = OvInputManager::Get();
        ASSERT_NE(m_pInput, nullptr);
        // Only these two slots are saved because UsePads writes only these two; a test using more
        // pads would have to extend both loops.
        for (int i = 0; i < 2; ++i)
            m_apSavedPads[i] = m_pInput->m_apGamepads[i];
        m_uiSavedPads = m_pInput->m_uiGamepadCount;
        m_pOverlay->SetInputDevices(&m_Keyboard, &m_Mouse);
    }

    // Runs even when SetUp stopped early, hence the null checks before each group is restored.
    void TearDown() override
    {
        if (m_pInput)
        {
            for (int i = 0; i < 2; ++i)
                m_pInput->m_apGamepads[i] = m_apSavedPads[i];
            m_pInput->m_uiGamepadCount = m_uiSavedPads;
        }
        if (m_pClock)
            m_pClock->m_fFrameTime = m_fSavedFrameTime;
        if (m_pCameras)
        {
            // Drops the reference taken in SetUp while the manager still points at the test's
            // camera. The saved camera was only swapped out, so its count needs no change.
            OvNodeBase::Release(m_pCameras->m_pDebugCamera);
            m_pCameras->m_pDebugCamera = m_pSavedDebugCamera;
            m_pCameras->m_uiFlags = m_uiSavedCameraFlags;
        }
        if (m_pApp)
        {
            m_pApp->m_apCachedManagers[OvCached_Clock] = nullptr;
            m_pApp->m_pSelectedNode = nullptr;
        }
        // The overlay was given the addresses of fixture members, so it has to let go of them
        // before the fixture is destroyed.
        if (m_pOverlay)
            m_pOverlay->SetInputDevices(nullptr, nullptr);
        OvROSTest::TearDown();
    }

    // Pads 0 and 1 in the input manager's table.
    void UsePads()
    {
        // The table points into the fixture, so these entries are valid only until TearDown puts
        // the saved ones back.
        m_pInput->m_apGamepads[0] = &m_aPads[0];
        m_pInput->m_apGamepads[1] = &m_aPads[1];
        m_pInput->m_uiGamepadCount = 2;
    }
    // Keys down this frame (pressed ones also went down in it).
    void Keys(std::initializer_list<uint32_t> held, std::initializer_list<uint32_t> pressed = {})
    {
        // Each call replaces the whole pressed and held state, so keys from an earlier call do not
        // linger. The released table is left alone.
        for (uint32_t i = 0; i < 256; ++i)
            m_Keyboard.m_auiPressed[i] = m_Keyboard.m_auiCurrent[i] = 0;
        for (uint32_t k : held)
            m_Keyboard.m_auiCurrent[k] = 1;
        // A pressed key is marked as held too. Passing the same key as held only in the next call
        // therefore means it is still down without a new press.
        for (uint32_t k : pressed)
            m_Keyboard.m_auiPressed[k] = m_Keyboard.m_auiCurrent[k] = 1;
    }
    // One call stands for one frame of half a second, and uiPad selects the pad that flies the
    // camera.
    void Fly(uint32_t uiPad = 0) { m_pOverlay->UpdateDebugCamera(m_pCamera, uiPad); }
    // Uses the read accessor, so looking at the position does not disturb the write count.
    OvVector3 Position() const { return m_pCamera->GetLocalMatrix()->GetTranslation(); }

    OvCameraManager* m_pCameras = nullptr;
    CountingCamera* m_pCamera = nullptr;
    OvSgCameraNode* m_pSavedDebugCamera = nullptr;
    uint32_t m_uiSavedCameraFlags = 0;
    OvClockManager* m_pClock = nullptr;
    float m_fSavedFrameTime = 0.0f;
    OvInputManager* m_pInput = nullptr;
    OvInputDevice* m_apSavedPads[2] = {};
    uint32_t m_uiSavedPads = 0;
    FakePad m_aPads[2];
    OvBaseKeyboard m_Keyboard;
    OvMouse m_Mouse;
};

TEST_F(OvROSFlyCameraTest, WithTheDebugCameraNotInUseNothingChangesNotEvenTheFieldOfView)
{
    UsePads();
    m_pCameras->SetDebugCameraOverride(0);
    // These two pad bits widen the vertical and horizontal fields of view when the camera is in
    // use, so the unchanged 60 below shows that the pad was ignored as well as the keys.
    m_aPads[0].m_uiHeld = 0x1 | 0x4;
    Keys({kKeyW, kPageUp});
    const OvMatrix44 before = *m_pCamera->GetLocalMatrix();
    Fly();
    EXPECT_EQ(m_pCamera->m_iWrites, 0);
    ExpectNear(Position(), before.GetTranslation());
    EXPECT_FLOAT_EQ(m_pCamera->VertFov, 60.0f);
    EXPECT_FLOAT_EQ(m_pCamera->HorizFov, 60.0f);
}

TEST_F(OvROSFlyCameraTest, FreeFlyYawTurnsAboutTheWorldVerticalThroughTheCamerasOwnPosition)
{
    // A camera pitched down 30 degrees; mouse look turns it by 0.4 radians.
    const float c = std::cos(0.5235988f);
    // With c = 0.866 and s = 0.5, the Z row becomes (0, -0.5, 0.866), which points below the
    // horizon. A turn about the camera's own Y axis would change the rows' heights, so the tilt
    // tells the two kinds of yaw apart.
    const float s = std::sin(0.5235988f);
    OvMatrix44& m = *m_pCamera->GetLocalMatrixForWrite();
    m.SetRow(1, OvVector3(0.0f, c, s));
    m.SetRow(2, OvVector3(0.0f, -s, c));
    // A copy is needed here, since m refers to the live matrix that Fly is about to change.
    const OvMatrix44 before = m;
    m_Mouse.m_uiHeld = OV_ROS_MOUSE_PRIMARY;
    m_Mouse.m_afAnalog[3] = 100.0f;
    Fly();
    const OvMatrix44& after = *m_pCamera->GetLocalMatrix();
    ExpectNear(after.GetTranslation(), OvVector3(1.0f, 2.0f, 3.0f));
    for (int iRow = 0; iRow < 3; ++iRow)
    {
        const OvVector3 a = before.GetRow(iRow);
        const OvVector3 b = after.GetRow(iRow);
        // Each axis keeps its height and turns by 0.4 radians round world y.
        EXPECT_NEAR(b.y, a.y, 1e-5f) << iRow;
        // The heading falls by 0.4. The Z row, for example, goes from heading 0 to -0.4, so its x
        // becomes about -0.337 and its z about 0.798 while its y stays at -0.5.
        const float fAngle = std::atan2(a.x, a.z) - std::atan2(b.x, b.z);
        // An upright axis has no heading to compare. With this tilt all three rows have a
        // horizontal part, so none is skipped.
        if (a.x * a.x + a.z * a.z > 1e-6f)
        {
            // The remainder folds the difference into half a turn either way, so a heading that
            // wraps past pi still compares as 0.4.
            EXPECT_NEAR(std::remainder(fAngle, 6.2831853f), 0.4f, 1e-4f) << iRow;
        }
    }
}

TEST_F(OvROSFlyCameraTest, OrbitModeWritesTheMatrixEveryFrameAndPopsTheOrbitDistance)
{
    m_pOverlay->InputMode = OVROS_MODE_DEFAULT;
    Fly();
    // In this mode the matrix is written even when nothing moves, unlike the suppressed pad case
    // further down, which expects no write.
    EXPECT_EQ(m_pCamera->m_iWrites, 1) << "written with no input at all";

    // The wheel dollies by wheel x speed (4) x 0.1; the camera moves along z by that.
    struct Case
    {
        float m_fWheel;
        float m_fDistanceAfter;
    };
    // Each case starts at distance 10. A wheel of 24 dollies 9.6 and would leave 0.4, which is too
    // near, and -3727.5 would leave 1501, which is too far; both fall back to 100. A wheel of 2.5
    // dollies 1 and simply leaves 9.
    const Case aCases[] = {{24.0f, 100.0f}, {-3727.5f, 100.0f}, {2.5f, 9.0f}};
    for (const Case& rCase : aCases)
    {
        m_pOverlay->m_fOrbitDistance = 10.0f;
        // The camera keeps its place from one case to the next, so the move is measured from here
        // and not from the starting point.
        const OvVector3 before = Position();
        m_Mouse.m_afAnalog[2] = rCase.m_fWheel;
        Fly();
        const float mz = rCase.m_fWheel * 0.4f;
        EXPECT_FLOAT_EQ(m_pOverlay->m_fOrbitDistance, rCase.m_fDistanceAfter) << rCase.m_fWheel;
        // The camera moves the full amount even when the distance is reset. The tolerance is wider
        // because the second case carries it almost 1500 units away, where floats are coarser.
        ExpectNear(Position(), before + OvVector3(0.0f, 0.0f, mz), 1e-2f);
    }
}

TEST_F(OvROSFlyCameraTest, RightCtrlCyclesTheSpeedsAndShowsEachInRecordOne)
{
    // The cycle starts from speed 4 and comes back to it on the seventh press. The text has two
    // decimals, so "0.00" does not tell a speed of zero from a very small one.
    const char* const apcShown[] = {"CameraSpeed 10.00", "CameraSpeed 100.00", "CameraSpeed 1.00", "CameraSpeed 0.10",
                                    "CameraSpeed 0.01", "CameraSpeed 0.00", "CameraSpeed 4.00"};
    for (const char* pcShown : apcShown)
    {
        // Each call marks the key as newly pressed, so each Fly advances the cycle by one step.
        Keys({}, {kRightCtrl});
        Fly();
        EXPECT_STREQ(m_pOverlay->m_aMessages[1].m_Text.GetCString(), pcShown);
        EXPECT_GT(m_pOverlay->m_aMessages[1].m_fRemaining, 0.0f);
    }
    // A speed that is not one of the cycle's values is kept, and the message still shows it.
    m_pOverlay->CameraMoveSpeed = 7.0f;
    Keys({}, {kRightCtrl});
    Fly();
    EXPECT_FLOAT_EQ(m_pOverlay->CameraMoveSpeed, 7.0f);
    EXPECT_STREQ(m_pOverlay->m_aMessages[1].m_Text.GetCString(), "CameraSpeed 7.00");
}

TEST_F(OvROSFlyCameraTest, ShiftCtrlOrTheMiddleButtonStopTheMoveKeysButNotPageUpUnderShiftOrCtrl)
{
    // Speed 4 and half a second: a move key moves 2.
    Keys({kKeyW, kKeyA});
    Fly();
    // From (1, 2, 3), W adds 2 along z and A adds 2 along x, as the camera is not turned.
    ExpectNear(Position(), OvVector3(3.0f, 2.0f, 5.0f));

    struct Case
    {
        const char* m_pcName;
        uint32_t m_uiModifierKey;
        uint32_t m_uiMouse;
        float m_fRise;
    };
    // Page Up still raises the camera by 2 under shift or ctrl, but the middle button stops it
    // along with the move keys.
    const Case aCases[] = {{"shift", kLeftShift, 0, 2.0f}, {"ctrl", kLeftCtrl, 0, 2.0f},
                           {"middle", 0, OV_ROS_MOUSE_MIDDLE, 0.0f}};
    for (const Case& rCase : aCases)
    {
        SCOPED_TRACE(rCase.m_pcName);
        const OvVector3 before = Position();
        // A code of 0 means the case has no modifier; passing it on would mark key 0 as held.
        if (rCase.m_uiModifierKey)
            Keys({kKeyW, kKeyA, kUp, kLeft, kPageUp, rCase.m_uiModifierKey});
        else
            Keys({kKeyW, kKeyA, kUp, kLeft, kPageUp});
        // Assigned in each case, also when it is 0, so no button carries over into a case that
        // tests a key.
        m_Mouse.m_uiHeld = rCase.m_uiMouse;
        Fly();
        ExpectNear(Position(), before + OvVector3(0.0f, rCase.m_fRise, 0.0f));
    }
}

TEST_F(OvROSFlyCameraTest, KeypadZeroMakesTheArrowsTurnAndWDoNothing)
{
    Keys({kPad0, kRight, kKeyW});
    Fly();
    ExpectNear(Position(), OvVector3(1.0f, 2.0f, 3.0f));
    // 0.5 s x speed 4 x 0.45 = 0.9 radians of yaw: the Z axis turns off +z.
    const OvVector3 z = m_pCamera->GetLocalMatrix()->GetRow(2);
    // Only the size of the sideways part is checked, about 0.783, so the test does not fix which
    // way the right arrow turns.
    EXPECT_NEAR(std::fabs(z.x), std::sin(0.9f), 1e-4f);
    EXPECT_NEAR(z.z, std::cos(0.9f), 1e-4f);
}

TEST_F(OvROSFlyCameraTest, PadButton1000SuppressesEveryPadInputSpeedButtonsIncluded)
{
    UsePads();
    // The other bits and both axes would change the speed and position by themselves, as the
    // second half of the test shows.
    m_aPads[0].m_uiHeld = 0x1000 | 0x4000 | 0x20;
    m_aPads[0].m_afAnalog[1] = 1.0f;
    m_aPads[0].m_afAnalog[3] = 1.0f;
    Fly();
    EXPECT_FLOAT_EQ(m_pOverlay->CameraMoveSpeed, 4.0f);
    ExpectNear(Position(), OvVector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(m_pCamera->m_iWrites, 0);

    // Without it the same pad speeds up (by 4 x dt) and moves the camera.
    m_aPads[0].m_uiHeld = 0x4000 | 0x20;
    // The axes set above are still in place, so the only difference from the first call is the
    // missing 0x1000 bit.
    Fly();
    // The speed rises from 4 by 4 x 0.5 = 2.
    EXPECT_FLOAT_EQ(m_pOverlay->CameraMoveSpeed, 6.0f);
    EXPECT_GT(Position().y, 2.0f);
}

TEST_F(OvROSFlyCameraTest, FieldsOfViewStayInRangeAndFollowPadZeroWhicheverPadFlies)
{
    UsePads();
    struct Case
    {
        float m_fStart;
        uint32_t m_uiButtons;
        uint32_t m_uiFlown;
        float m_fVert;
        float m_fHoriz;
    };
    // A call changes each angle by 0.2: 169.9 would reach 170.1 and stops at 170, and 5.1 would
    // reach 4.9 and stops at 5. In the last case 0x1 raises the vertical angle while 0x8 lowers
    // the horizontal one.
    const Case aCases[] = {
        {169.9f, 0x1 | 0x4, 0, 170.0f, 170.0f},
        {5.1f, 0x2 | 0x8, 0, 5.0f, 5.0f},
        {60.0f, 0x1 | 0x8, 1, 60.2f, 59.8f},
    };
    for (const Case& rCase : aCases)
    {
        m_pCamera->VertFov = m_pCamera->HorizFov = rCase.m_fStart;
        m_aPads[0].m_uiHeld = rCase.m_uiButtons;
        // The last case flies with pad 1 while the buttons are down on pad 0, and the angles still
        // change.
        Fly(rCase.m_uiFlown);
        EXPECT_FLOAT_EQ(m_pCamera->VertFov, rCase.m_fVert) << rCase.m_fStart;
        EXPECT_FLOAT_EQ(m_pCamera->HorizFov, rCase.m_fHoriz) << rCase.m_fStart;
    }
}

TEST_F(OvROSFlyCameraTest, MouseLookHidesTheCursorAndRestoresItUnlessTheToolModeFlagIsSet)
{
    for (int bToolMode = 0; bToolMode < 2; ++bToolMode)
    {
        m_pApp->m_bToolMode = bToolMode;
        m_Mouse.m_bCursorVisible = 1;
        m_Mouse.m_afAnalog[0] = 300.0f;
        m_Mouse.m_afAnalog[1] = 400.0f;
        // The press is what saves the cursor position, so the pressed and held fields are both set
        // for this first frame.
        m_Mouse.m_uiHeld = m_Mouse.m_uiPressed = OV_ROS_MOUSE_PRIMARY;
        Fly();
        EXPECT_FLOAT_EQ(m_pOverlay->m_afSavedCursor[0], 300.0f);
        EXPECT_FLOAT_EQ(m_pOverlay->m_afSavedCursor[1], 400.0f);
        // The position is saved in both modes, but in tool mode the cursor stays visible.
        EXPECT_EQ(m_Mouse.m_bCursorVisible, bToolMode ? 1 : 0);

        // Moves the cursor away from the saved (300, 400), so that a restore on release can be
        // told from no action.
        m_Mouse.m_fX = 700.0f;
        m_Mouse.m_fY = 100.0f;
        m_Mouse.m_uiHeld = m_Mouse.m_uiPressed = 0;
        m_Mouse.m_uiReleased = OV_ROS_MOUSE_PRIMARY;
        Fly();
        // Nothing else clears this field, and a leftover release would be seen by the first frame
        // of the next pass.
        m_Mouse.m_uiReleased = 0;
        if (bToolMode)
        {
            EXPECT_FLOAT_EQ(m_Mouse.m_fX, 700.0f);
        }
        else
        {
            EXPECT_EQ(m_Mouse.m_bCursorVisible, 1);
            EXPECT_FLOAT_EQ(m_Mouse.m_fX, 300.0f);
            EXPECT_FLOAT_EQ(m_Mouse.m_fY, 400.0f);
        }
    }
    // This fixture's TearDown does not restore the flag, so the test resets it itself.
    m_pApp->m_bToolMode = 0;
}

TEST_F(OvROSFlyCameraTest, LookAtSelectionStandsHalfAnOrbitAwayAlongTheNodesHorizontalDirection)
{
    auto* pNode = new OvSgTransformNode;
    pNode->AddRef();
    m_pApp->SetSelectedNode(pNode);
    struct Case
    {
        const char* m_pcName;
        OvVector3 m_aRows[3];
        float m_fOrbit;
        OvVector3 m_Eye;
        OvVector3 m_Forward;
    };
    const OvVector3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    // Half the orbit is laid off from the node at (4, 5, 6). For "level" that is 5 along z, giving
    // an eye at z = 11 that looks back along -z. For "upright" it is 2 along -x, giving (2, 5, 6)
    // looking along +x. With no orbit the eye is on the node itself, so no direction leads back to
    // it, and +z is expected.
    const Case aCases[] = {
        {"level", {x, y, z}, 10.0f, OvVector3(4, 5, 11), OvVector3(0, 0, -1)},
        // Z and X both upright: the node's Y axis (along -x here) gives the way.
        {"upright", {OvVector3(0, 1, 0), OvVector3(-1, 0, 0), OvVector3(0, -1, 0)}, 4.0f, OvVector3(2, 5, 6),
         OvVector3(1, 0, 0)},
        {"no orbit", {x, y, z}, 0.0f, OvVector3(4, 5, 6), OvVector3(0, 0, 1)},
    };
    for (const Case& rCase : aCases)
    {
        SCOPED_TRACE(rCase.m_pcName);
        OvMatrix44 world(rCase.m_aRows[0], rCase.m_aRows[1], rCase.m_aRows[2], OvVector3(4, 5, 6));
        // Written straight into the world matrix, so the case controls the node's axes without
        // going through its local transform.
        pNode->WorldMatrix() = world;
        m_pOverlay->m_fOrbitDistance = rCase.m_fOrbit;
        m_pOverlay->LookAtSelection();
        const OvMatrix44& l = *m_pCamera->GetLocalMatrix();
        ExpectNear(l.GetTranslation(), rCase.m_Eye);
        ExpectNear(l.GetRow(2), rCase.m_Forward);
        // The expected axes are built from world up and the forward direction, so the camera has
        // to stand level, without roll, whatever the node's own tilt.
        ExpectNear(l.GetRow(0), OvVector3(0, 1, 0).Cross(rCase.m_Forward));
        ExpectNear(l.GetRow(1), rCase.m_Forward.Cross(l.GetRow(0)));
    }
    // The selection is cleared before the test gives up its reference, so the application is not
    // left pointing at a freed node.
    m_pApp->SetSelectedNode(nullptr);
    OvNodeBase::Release(pNode);
}

TEST_F(OvROSFlyCameraTest, ReturnSendsTheEditorKeyOnceToTheSelectedNodeWhileTheDebugCameraIsActive)
{
    auto* pNode = new KeyedNode;
    pNode->AddRef();
    m_pApp->SetSelectedNode(pNode);
    Keys({}, {kReturn});
    Fly();
    // The key is still down but not newly pressed, so this second frame must send nothing.
    Keys({kReturn});
    Fly();
    ASSERT_EQ(pNode->m_Keys.size(), 1u);
    // 40 is 0x28, the code of Return itself.
    EXPECT_EQ(pNode->m_Keys[0], 40);

    // A selected locator moves to the debug camera.
    auto* pLocator = new OvSgLocatorNode;
    pLocator->AddRef();
    m_pApp->SetSelectedNode(pLocator);
    m_pCamera->GetLocalMatrixForWrite()->SetTranslation(OvVector3(7.0f, 8.0f, 9.0f));
    Keys({}, {kReturn});
    Fly();
    ExpectNear(pLocator->Translate, OvVector3(7.0f, 8.0f, 9.0f));

    // Not with the debug camera out of use.
    m_pCameras->SetDebugCameraOverride(0);
    // The keyed node already holds one key from the first part, so a count that stays at 1 shows
    // that this press was not sent.
    m_pApp->SetSelectedNode(pNode);
    Keys({}, {kReturn});
    Fly();
    EXPECT_EQ(pNode->m_Keys.size(), 1u);

    m_pApp->SetSelectedNode(nullptr);
    OvNodeBase::Release(pLocator);
    OvNodeBase::Release(pNode);
}

// What the overlay holds, the game's reads do not see while the overlay's own
// reads do: flying the debug camera holds its keys (W) and the pointer; debug
// mode alone holds the hot keys (1) and the pointer's motion, so the game's
// camera does not turn under the edit window; outside debug mode it holds
// nothing. E, a game key the overlay leaves without a selection, always shows.
TEST_F(OvROSFlyCameraTest, WhatTheOverlayHoldsOnlyTheOverlaySees)
{
    constexpr uint32_t kKey1 = 0x1E;
    constexpr uint32_t kKeyE = 0x08;
    struct Case
    {
        const char* pcWhat;
        int32_t iDebugMode;
        uint32_t uiFlying;
        // True means that the game's read must find nothing, as if the input were idle.
        bool bW, bOne, bPrimary, bMotion;
    };
    // The last case has the debug camera switched on but debug mode off, which shows that the
    // camera alone claims nothing.
    const Case aCases[] = {
        {"flying the debug camera", 1, 1, true, true, true, true},
        {"debug mode with the game's camera", 1, 0, false, true, false, true},
        {"debug mode off", 0, 1, false, false, false, false},
    };
    for (const Case& c : aCases)
    {
        Keys({}, {kKeyW, kKey1, kKeyE});
        // Keys does not touch the released table, so this is set by hand.
        m_Keyboard.m_auiReleased[kKey1] = 1;
        m_Mouse.m_uiHeld = m_Mouse.m_uiPressed = OV_ROS_MOUSE_PRIMARY;
        m_Mouse.m_afAnalog[3] = 100.0f;
        m_pOverlay->m_iDebugMode = c.iDebugMode;
        m_pCameras->SetDebugCameraOverride(c.uiFlying);
        // Has to follow the mode and camera settings it depends on. The second case also shows
        // that a new claim drops older ones: W was hidden in the first case and is visible again.
        m_pOverlay->ClaimInput();
        EXPECT_EQ(m_Keyboard.IsHeld(kKeyW) == 0, c.bW) << c.pcWhat;
        EXPECT_EQ(m_Keyboard.WasPressed(kKeyW) == 0, c.bW) << c.pcWhat;
        // A hidden key does not merely lose its press; it reads as up although the device has it
        // down.
        EXPECT_EQ(m_Keyboard.IsUp(kKeyW) == 1, c.bW) << c.pcWhat;
        EXPECT_EQ(m_Keyboard.WasPressed(kKey1) == 0, c.bOne) << c.pcWhat;
        EXPECT_EQ(m_Keyboard.WasKeyReleased(kKey1) == 0, c.bOne) << c.pcWhat;
        EXPECT_EQ(m_Keyboard.WasPressed(kKeyE), 1) << c.pcWhat;
        EXPECT_EQ(m_Mouse.WasPressed(OV_ROS_MOUSE_PRIMARY) == 0, c.bPrimary) << c.pcWhat;
        EXPECT_EQ(m_Mouse.IsHeld(OV_ROS_MOUSE_PRIMARY) == 0, c.bPrimary) << c.pcWhat;
        EXPECT_EQ(m_Mouse.GetAnalog(3) == 0.0f, c.bMotion) << c.pcWhat;
        // While this object lives, reads count as the overlay's own and see through the claims. It
        // ends with the loop body, so the next case starts with the game's view again.
        OvInputOverlayReads overlayReads;
        EXPECT_EQ(m_Keyboard.IsHeld(kKeyW), 1) << c.pcWhat;
        EXPECT_EQ(m_Keyboard.WasKeyReleased(kKey1), 1) << c.pcWhat;
        EXPECT_EQ(m_Mouse.IsHeld(OV_ROS_MOUSE_PRIMARY), 1) << c.pcWhat;
        EXPECT_FLOAT_EQ(m_Mouse.GetAnalog(3), 100.0f) << c.pcWhat;
    }
    // Leaving lets go of every mark on the input manager's devices.
    m_Keyboard.m_aucOverlayKeys[kKeyW] = 1;
    // ReleaseInput works on the devices in the input manager's table, so the fixture's keyboard
    // has to stand there for a moment. The mark is set by hand because the last case claimed
    // nothing.
    OvInputManager* pInput = OvInputManager::Get();
    const uint32_t uiSavedCount = pInput->m_uiKeyboardCount;
    OvInputDevice* pSaved = pInput->m_apKeyboards[0];
    pInput->m_apKeyboards[0] = &m_Keyboard;
    pInput->m_uiKeyboardCount = 1;
    OvROSManager::ReleaseInput();
    // The table is restored before the check, since it must not keep the address of a fixture
    // member.
    pInput->m_apKeyboards[0] = pSaved;
    pInput->m_uiKeyboardCount = uiSavedCount;
    // W is still held from the last case, so this ordinary read finds it once the mark is gone.
    EXPECT_EQ(m_Keyboard.IsHeld(kKeyW), 1);
    m_pOverlay->m_iDebugMode = 0;
}
