/*
 * Sends key, mouse and pad input through an input manager into a third-person control node and
 * checks the input state the node works out. Keys and mouse arrive as platform events, while pad
 * input is written straight into a fake device. A frame updates the manager first and the node
 * second, so the node reads what the devices have just latched, and the actor is handed the
 * result. Two fake cameras supply the axes that turn input directions into world directions. The
 * last test runs no frame and checks the bindings a definition holds after construction.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "OvHidTestBackend.h"
#include "core/OvManagerBase.h"
#include "core/OvSgTransformNode.h"
#include "platform/OvDefThirdPersonInputControlNode.h"
#include "platform/OvInputDevice.h"
#include "platform/OvInputManager.h"
#include "platform/OvKeyboard.h"
#include "platform/OvPointerMode.h"
#include "platform/OvPlayerInputOptions.h"
#include "platform/OvSgThirdPersonInputControlNode.h"
#include "runtime/OvApp.h"
#include "runtime/OvNeighbourInterfaces.h"

namespace
{
// Serves as both the node's owner and the receiver of its state. It counts the hand-overs, so a
// test can tell a skipped frame from one whose state came out zero.
class TestActor : public OvSgNode, public OvThirdPersonControlTarget
{
public:
    uint32_t GetAnimationControllerLink() const override { return m_uiLink; }
    void TakeInputState(const ThirdPersonInputState* pState) override
    {
        m_State = *pState;
        ++m_iCalls;
    }
    uint32_t m_uiLink = 1;
    ThirdPersonInputState m_State = {};
    int m_iCalls = 0;
};

// A pad whose state the test writes directly.
class FakePad : public OvInputDevice
{
public:
    FakePad() { m_uiKind = OV_INPUT_GAMEPAD; }
    void InitMappings() override {}
    void Update() override
    {
        // Pressed must be worked out before held is overwritten; the other way round it would come
        // out 0. With 32 newly down, 32 & ~0 gives 32, and on the next frame 32 & ~32 gives 0.
        m_uiPressed = m_uiNextHeld & ~m_uiHeld;
        m_uiHeld = m_uiNextHeld;
    }
    uint32_t m_uiNextHeld = 0;
};

// The application's camera manager as the input node sees it: a debug and a
// default camera (plain transform nodes) and the forced-debug-camera switch.
class FakeCameras : public OvManagerBase, public OvCameraManagerInterface
{
public:
    FakeCameras()
    {
        m_uiExtFlags |= Bnf_Static;
        m_Debug.m_uiExtFlags |= Bnf_Static;
        m_Default.m_uiExtFlags |= Bnf_Static;
    }
    uint32_t GetCameraState() const override { return 0; }
    void SetCameraState(uint32_t) override {}
    OvSgTransformNode* GetDebugTransformCamera() const override { return &m_Debug; }
    OvSgTransformNode* GetDefaultTransformCamera() const override { return &m_Default; }
    int IsDebugCameraOverride() const override { return m_bDebug; }
    void SetDefaultCameraFov(float fVert, float fHoriz) override
    {
        m_fVertFov = fVert;
        m_fHorizFov = fHoriz;
    }
    // Rows x y z w of the camera's world matrix this frame.
    static void SetWorld(OvSgTransformNode& rCamera, const float (&afRows)[4][4])
    {
        std::memcpy(rCamera.WorldMatrix().m, afRows, sizeof(afRows));
    }

    mutable OvSgTransformNode m_Debug;
    mutable OvSgTransformNode m_Default;
    int m_bDebug = 0;
    float m_fVertFov = 0.0f;
    float m_fHorizFov = 0.0f;
};

// The application with a clock's frame time the test sets.
struct FrameTimeApp : OvApp
{
    float GetFrameTime() const override { return m_fFrameTime; }
    float m_fFrameTime = 1.0f / 60.0f;
};

// m_App is declared first, so it is built before the other members and destroyed after them. The
// current input manager and the key table are static state that reaches beyond one test, so
// TearDown puts them back.
class ThirdPersonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_App.m_apCachedManagers[OvCached_Camera] = &m_Cameras;
        m_pInput = std::make_unique<OvInputManager>();
        m_pInput->m_uiExtFlags |= Bnf_Static;
        ASSERT_EQ(m_pInput->Open(), 1);
        m_pPad = new FakePad;
        m_pInput->AddDevice(m_pPad);
        m_pSaved = OvInputManager::s_pInstance;
        OvInputManager::s_pInstance = m_pInput.get();
        m_pDef = new OvDefThirdPersonInputControlNode;
        m_pDef->AddRef();
        m_pActor = new TestActor;
        m_pActor->AddRef();
        m_pNode = static_cast<OvSgThirdPersonInputControlNode*>(m_pDef->CreateInstance(0, "Control", m_pActor, 0));
        ASSERT_NE(m_pNode, nullptr);
    }
    void TearDown() override
    {
        // The node leaves the tree before it, its actor and its definition are released, and all
        // of that happens while the test's input manager is still the current one.
        m_pNode->RemoveFromTree(0, 0);
        OvNodeBase::Release(m_pNode);
        OvNodeBase::Release(m_pActor);
        OvNodeBase::Release(m_pDef);
        OvInputManager::s_pInstance = m_pSaved;
        m_pInput->Close();
        m_App.m_UpdateList.Empty();
        m_App.FlushAllDeferredDeletions();
        // The key table belongs to the class, not to an object, so a key left down, like q in the
        // mouse test, would otherwise carry over into the next test.
        OvKeyboard::ClearKeyTable();
        // m_Cameras is destroyed before m_App, which must not keep a pointer to it.
        m_App.m_apCachedManagers[OvCached_Camera] = nullptr;
    }
    void Key(bool bDown, uint32_t uiCharacter)
    {
        OvPlatformEvent event;
        event.m_iKind = bDown ? OV_PLATFORM_EVENT_KEY_DOWN : OV_PLATFORM_EVENT_KEY_UP;
        event.m_auiData[1] = uiCharacter;
        m_App.GetKeyboard()->HandlePlatformEvent(&event);
    }
    // For a move, a and b are the position and c and d the bits of the float deltas; for a button,
    // c is its number.
    void Mouse(int32_t iKind, uint32_t a, uint32_t b, uint32_t c, uint32_t d)
    {
        OvPlatformEvent event;
        event.m_iKind = iKind;
        event.m_auiData[1] = a;
        event.m_auiData[2] = b;
        event.m_auiData[3] = c;
        event.m_auiData[4] = d;
        m_App.GetMouse()->HandlePlatformEvent(&event);
    }
    // Returns a reference to the node's own state, not a copy, so s and s2 in a test are the same
    // object. The values of one frame have to be checked before the next call.
    const ThirdPersonInputState& Frame()
    {
        m_pInput->Update();
        m_pNode->Update();
        return m_pNode->inputState;
    }

    FrameTimeApp m_App;
    FakeCameras m_Cameras;
    hid_test::TestBackend m_Backend;
    std::unique_ptr<OvInputManager> m_pInput;
    OvNodeBase* m_pSaved = nullptr;
    FakePad* m_pPad = nullptr;
    OvDefThirdPersonInputControlNode* m_pDef = nullptr;
    TestActor* m_pActor = nullptr;
    OvSgThirdPersonInputControlNode* m_pNode = nullptr;
};

TEST_F(ThirdPersonTest, KeysRampInOverFramesAndReachFullLength)
{
    Key(true, 'w');
    Key(true, 0xF700);   // Up Arrow
    // At 1/60 s a frame; the frame a key goes down already moves.
    const float afRamp[] = {0.1f, 0.19f, 0.271f, 0.3439f, 0.40951f, 0.468559f, 0.5217031f, 0.5695328f};
    for (int i = 0; i < 8; ++i)
    {
        const ThirdPersonInputState& s = Frame();
        EXPECT_NEAR(m_pNode->keyRamp, afRamp[i], 1e-5f) << i;
        // Two keys for one direction add up, and the sum is cut at full length: on the sixth frame
        // 2 * 0.468559 is 0.937, on the seventh 2 * 0.5217 would be 1.043 and gives 1.
        const float fExpected = std::fmin(2.0f * afRamp[i], 1.0f);
        EXPECT_NEAR(s.inputMove[2], fExpected, 1e-5f) << i;
        EXPECT_NEAR(s.move[2], fExpected, 1e-5f) << i;   // identity camera: forward is +z
        EXPECT_EQ(s.inputMove[0], 0.0f);
    }
    Key(false, 'w');
    Key(false, 0xF700);
    Key(true, 0xF702);   // Left Arrow alone: +x
    const ThirdPersonInputState& s = Frame();
    EXPECT_NEAR(s.inputMove[0], m_pNode->keyRamp, 1e-5f);
    EXPECT_EQ(s.inputMove[2], 0.0f);
    Key(false, 0xF702);
    const float fHeldRamp = m_pNode->keyRamp;
    Frame();
    EXPECT_NEAR(m_pNode->keyRamp, fHeldRamp * 0.9f, 1e-5f);   // fades out the same way
}

TEST_F(ThirdPersonTest, KeysRampByGameTimeWhateverTheFrameRate)
{
    // One 120 ms frame ramps as far as 7.2 frames of 1/60 s; a paused clock not at all.
    Key(true, 'w');
    m_App.m_fFrameTime = 0.12f;
    // 0.12 s times 60 is 7.2, and the way left to go shrinks by a factor of 0.9 per sixtieth: 1 -
    // 0.9^7.2 is about 0.532.
    EXPECT_NEAR(Frame().inputMove[2], 1.0f - std::pow(0.9f, 7.2f), 1e-5f);
    m_App.m_fFrameTime = 0.0f;
    const float fRamp = m_pNode->keyRamp;
    Frame();
    EXPECT_EQ(m_pNode->keyRamp, fRamp);
}

TEST_F(ThirdPersonTest, PadSticksHaveADeadZoneAndPointerModeSilencesThem)
{
    const struct
    {
        float fStick;
        uint32_t uiPointerMode;
        // The expected sideways move: 0.3 falls in the dead zone, 0.5 gives a full-length -1, and
        // the same 0.5 gives nothing in pointer mode.
        float fMoveX;
    } cases[] = {{0.3f, 0, 0.0f}, {0.5f, 0, -1.0f}, {0.5f, 1, 0.0f}};
    for (const auto& c : cases)
    {
        g_bPointerMode = int32_t(c.uiPointerMode);
        m_pPad->m_afAnalog[0] = c.fStick;   // left stick x, scale -1
        m_pPad->m_afAnalog[3] = c.fStick;   // right stick x: look
        m_pPad->m_uiNextHeld = 32;          // button for action 0 still counts
        const ThirdPersonInputState& s = Frame();
        EXPECT_NEAR(s.inputMove[0], c.fMoveX, 1e-5f) << c.fStick << " " << c.uiPointerMode;
        EXPECT_NEAR(s.look[0], c.fMoveX == 0.0f ? 0.0f : c.fStick * 2.0f, 1e-5f);
        EXPECT_EQ(s.held[0], 1.0f);
        m_pPad->m_uiNextHeld = 0;
        Frame();
    }
    // The pointer mode is a global that TearDown does not reset.
    g_bPointerMode = 0;
}

TEST_F(ThirdPersonTest, MouseLooksAndActionsClamp)
{
    // Horizontal and vertical deltas of 10 with sensitivity 2: look (0.5, -0.5).
    const float fTen = 10.0f;
    uint32_t uiTen = 0;
    std::memcpy(&uiTen, &fTen, sizeof(uiTen));
    Mouse(OV_PLATFORM_EVENT_MOUSE_MOVE, 0, 0, uiTen, uiTen);
    // q and the left button in one frame: action 0 pressed and held 1 (clamped from 2).
    Key(true, 'q');
    Mouse(OV_PLATFORM_EVENT_MOUSE_DOWN, 0, 0, 0, 0);
    const ThirdPersonInputState& s = Frame();
    EXPECT_NEAR(s.look[0], 0.5f, 1e-6f);
    EXPECT_NEAR(s.look[1], -0.5f, 1e-6f);
    EXPECT_EQ(s.pressed[0], 1.0f);
    EXPECT_EQ(s.held[0], 1.0f);
    // No new event arrives: the press lasts one frame, the hold goes on until an up event, and the
    // look returns to zero because mouse motion counts for one frame.
    const ThirdPersonInputState& s2 = Frame();
    EXPECT_EQ(s2.pressed[0], 0.0f);
    EXPECT_EQ(s2.held[0], 1.0f);
    EXPECT_EQ(s2.look[0], 0.0f);
    EXPECT_EQ(m_pActor->m_iCalls, 2);
}

TEST_F(ThirdPersonTest, NoInputKeepsCameraRowsAndCameraStraightDownStillGivesAFrame)
{
    // Straight down: the third row is vertical, so the first row gives the frame.
    const float afDown[4][4] = {{0, 0, -1, 0}, {1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 0, 1}};
    FakeCameras::SetWorld(m_Cameras.m_Default, afDown);
    m_pNode->keyRamp = 1.0f;
    Key(true, 'w');
    const ThirdPersonInputState& s = Frame();
    // r = (0, 0, -1) gives f = (-r.z, 0, r.x) = (1, 0, 0).
    EXPECT_NEAR(s.move[0], 1.0f, 1e-5f);
    EXPECT_NEAR(s.move[2], 0.0f, 1e-5f);
    // The rows handed on are the debug camera's (identity here) whichever camera gave the axes.
    EXPECT_EQ(s.cameraForward[2], 1.0f);
    EXPECT_EQ(s.cameraRight[0], 1.0f);

    // No input: move and inputMove zero, the rows as they were.
    Key(false, 'w');
    // The debug camera now points down, but a frame without input does not copy its rows; doing so
    // would turn cameraForward into (0, -1, 0).
    FakeCameras::SetWorld(m_Cameras.m_Debug, afDown);
    const ThirdPersonInputState& s2 = Frame();
    EXPECT_EQ(s2.move[0], 0.0f);
    EXPECT_EQ(s2.inputMove[2], 0.0f);
    EXPECT_EQ(s2.cameraForward[2], 1.0f);
    EXPECT_EQ(s2.cameraRight[0], 1.0f);

    // In debug-camera mode the debug camera gives the axes too.
    m_Cameras.m_bDebug = 1;
    // Gives the default camera the first row (1, 0, 0), from which the same rule would yield f =
    // (0, 0, 1). A move along x can then come only from the debug camera.
    m_Cameras.m_Default.WorldMatrix().m[0][0] = 1.0f;
    m_Cameras.m_Default.WorldMatrix().m[0][2] = 0.0f;
    m_pNode->keyRamp = 1.0f;
    Key(true, 'w');
    const ThirdPersonInputState& s3 = Frame();
    EXPECT_NEAR(s3.move[0], 1.0f, 1e-5f);
    // With input again, the debug camera's rows are copied: its third row (0, -1, 0) and its first
    // row (0, 0, -1).
    EXPECT_EQ(s3.cameraForward[1], -1.0f);
    EXPECT_EQ(s3.cameraRight[2], -1.0f);
}

TEST_F(ThirdPersonTest, NothingRunsUntilTheAnimationControllerLinkIsSet)
{
    m_pActor->m_uiLink = 0;
    Key(true, 'q');
    // With link 0 the node's update leaves the state and the ramp alone and does not call the
    // actor, though the key is down.
    Frame();
    EXPECT_EQ(m_pActor->m_iCalls, 0);
    EXPECT_EQ(m_pNode->inputState.held[0], 0.0f);
    EXPECT_EQ(m_pNode->keyRamp, 0.0f);
    // The key was not released in between, so it counts as held in the first frame that runs.
    m_pActor->m_uiLink = 1;
    Frame();
    EXPECT_EQ(m_pActor->m_iCalls, 1);
    EXPECT_EQ(m_pNode->inputState.held[0], 1.0f);
}

TEST_F(ThirdPersonTest, CreateRuntimeDataSetsTheDefaultCamerasFieldsOfView)
{
    m_Cameras.m_fVertFov = m_Cameras.m_fHorizFov = 40.0f;
    EXPECT_EQ(m_pNode->CreateRuntimeData(), 1);
    EXPECT_EQ(m_Cameras.m_fVertFov, 65.0f);
    EXPECT_EQ(m_Cameras.m_fHorizFov, 65.0f);
    // Without a camera manager there is nothing to set.
    m_App.m_apCachedManagers[OvCached_Camera] = nullptr;
    EXPECT_EQ(m_pNode->CreateRuntimeData(), 1);
}

TEST(ThirdPersonDefinitionTest, DefaultBindingsAndInvertOptionsAtConstruction)
{
    // The options in force when the definition is made decide the look signs.
    const OvPlayerInputOptionsQuery pfnPrevious = OvSetPlayerInputOptionsQuery([] {
        OvPlayerInputOptions options;
        options.m_bInvertMouseY = 1;
        return options;
    });
    OvDefThirdPersonInputControlNode def;
    // Restored straight after construction, so the changed options do not reach other tests; the
    // definition has already read them.
    OvSetPlayerInputOptionsQuery(pfnPrevious);
    const struct
    {
        // Entries from 12 on are actions, so entry 12 is action 0. In keyboard rows the element is
        // a USB HID key usage: 80 is Left Arrow, and its scaleX of 1 is why that key moves along
        // +x. For the pad and the mouse it is a button mask or, where analog is 1, the index of an
        // analog value.
        uint32_t block, entry, device;
        int32_t element;
        uint32_t analog;
        float x, y;
    } table[] = {
        {0, 0, 2, 80, 0, 1, 0},    {0, 1, 2, 79, 0, -1, 0},   {0, 3, 2, 82, 0, 0, 1},    {0, 4, 2, 81, 0, 0, -1},
        {0, 14, 2, 44, 0, 1, 0},   {0, 15, 2, 40, 0, 1, 0},   {0, 16, 2, 41, 0, 1, 0},   {0, 17, 2, 13, 0, 1, 0},
        {1, 0, 2, 4, 0, 1, 0},     {1, 1, 2, 7, 0, -1, 0},    {1, 3, 2, 26, 0, 0, 1},    {1, 4, 2, 22, 0, 0, -1},
        {1, 12, 2, 20, 0, 1, 0},   {1, 13, 2, 8, 0, 1, 0},    {1, 14, 2, 12, 0, 1, 0},   {1, 15, 2, 40, 0, 1, 0},
        {2, 3, 2, 224, 0, 0, 1},   {3, 2, 3, 0, 1, -1, 0},    {3, 5, 3, 1, 1, 0, 1},     {3, 8, 3, 3, 1, 1, 0},
        {3, 11, 3, 4, 1, 0, -1},   {3, 12, 3, 32, 0, 1, 0},   {3, 13, 3, 16, 0, 1, 0},   {3, 14, 3, 128, 0, 1, 0},
        {3, 15, 3, 64, 0, 1, 0},   {3, 16, 3, 1024, 0, 1, 0}, {3, 17, 3, 256, 0, 1, 0},  {4, 3, 1, 16, 0, 0, 1},
        {4, 8, 1, 3, 1, 1, 0},     {4, 11, 1, 4, 1, 0, -1},   {4, 12, 1, 32, 0, 1, 0},   {4, 14, 1, 64, 0, 1, 0},
        {4, 15, 1, 128, 0, 1, 0},
    };
    int iInUse = 0;
    for (const auto& block : def.bindings)
        for (const ThirdPersonBinding& b : block)
            iInUse += b.element != -1 ? 1 : 0;
    // Entries with element -1 are free, so this count catches a binding in use that the table does
    // not list.
    EXPECT_EQ(iInUse, int(sizeof(table) / sizeof(table[0])));
    for (const auto& t : table)
    {
        const ThirdPersonBinding& b = def.bindings[t.block][t.entry];
        EXPECT_EQ(b.device, t.device) << t.block << "/" << t.entry;
        EXPECT_EQ(b.element, t.element) << t.block << "/" << t.entry;
        EXPECT_EQ(b.analog, t.analog) << t.block << "/" << t.entry;
        EXPECT_EQ(b.scaleX, t.x) << t.block << "/" << t.entry;
        EXPECT_EQ(b.scaleY, t.y) << t.block << "/" << t.entry;
    }
    EXPECT_EQ(def.bindings[0][2].device, 0u);
    EXPECT_EQ(def.bindings[0][2].scaleX, 0.0f);
}
}  // namespace
