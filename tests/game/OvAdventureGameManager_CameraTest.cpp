#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "OvAdventureGameTestSupport.h"
#include "actor/OvDefActorNode.h"
#include "actor/OvSgActorNode.h"
#include "core/OvFrameBufferIndex.h"
#include "game/OvAdventureGameCameraHooks.h"
#include "game/OvAdventureGamePause.h"
#include "game/OvSgAdventureGame_CameraController.h"
#include "physics/OvCollShapeBox.h"
#include "physics/OvCollisionCache.h"
#include "physics/OvCollisionObject.h"
#include "physics/OvCollisionRay.h"
#include "physics/OvPhysicsManager.h"
#include "platform/OvMouse.h"
#include "platform/OvMouseLook.h"
#include "render/OvSgLocatorNode.h"
#include "render/OvSgRenderNode.h"
#include "world/OvCameraManager.h"
#include "world/OvSgCameraNode.h"

using namespace agtest;

namespace
{
constexpr float kTolerance = 1e-5f;

void ExpectNear(const OvVector3& actual, const OvVector3& expected, float fTolerance = kTolerance)
{
    EXPECT_NEAR(actual.x, expected.x, fTolerance);
    EXPECT_NEAR(actual.y, expected.y, fTolerance);
    EXPECT_NEAR(actual.z, expected.z, fTolerance);
}

// An actor with a definition and a render node under its transform, which
// shows the fade the actor is given.
struct CameraActor : TestActor
{
    explicit CameraActor(OvAdventureGameManager& rManager) : TestActor(rManager)
    {
        m_pDefinition = new OvDefActorNode;
        m_pDefinition->AddRef();
        m_pActor->SetDefinition(m_pDefinition);
        m_pModel = new OvSgRenderNode;
        m_pModel->AddRef();
        m_pTransform->AddChild(m_pModel);
        m_pTransform->m_uiBaseFlags |= Bnf_Enabled | Bnf_ActiveRender;
        m_pActor->m_uiBaseFlags |= Bnf_Enabled;
        Place(OvMatrix44());
    }
    ~CameraActor()
    {
        m_pModel->RemoveFromTree(1, 0);
        OvNodeBase::Release(m_pModel);
        m_pActor->SetDefinition(nullptr);
        OvNodeBase::Release(m_pDefinition);
    }
    // The transform's world matrix in both frame copies.
    void Place(const OvMatrix44& world)
    {
        m_pTransform->GetWorldMatrix(0) = world;
        m_pTransform->GetWorldMatrix(1) = world;
    }
    float Fade() const { return m_pModel->m_State.m_Colours.ColourMul.w; }

    OvDefActorNode* m_pDefinition;
    OvSgRenderNode* m_pModel;
};

// A pause manager whose screen is shown while the test says so.
struct ShownPause : OvNodeBase, OvAdventureGamePause
{
    bool IsPauseShown() const override { return m_bShown; }
    void SetOpen(bool, bool) override {}
    void OpenForActor(bool, OvSgActorNode*) override {}
    OvSgActorNode* GetPausingActor() const override { return nullptr; }
    void ReleasePausingActor() override {}
    ActorInputSnapshot* GetPauseInput() override { return nullptr; }
    void ShutdownMenu() override {}
    void ResetPause() override {}

    bool m_bShown = false;
};

// The player the camera follows 3 m behind, with a block 1.2 m wide between
// it and the camera, standing on the floor: by default a wall 3 m high 1.5 m
// behind the player, which hides the whole body (it shows from 45 degrees
// round); a lower one hides only the knees.
struct CoveredPlayer
{
    explicit CoveredPlayer(OvAdventureGameManager& rManager, float fHalfHeight = 1.5f, float fBehind = 1.5f)
        : m_Actor(rManager)
    {
        OvCollisionCache::Install();
        m_pPhysics = std::make_unique<OvPhysicsManager>();
        m_pPhysics->m_uiExtFlags |= Bnf_Static;
        m_Actor.m_pActor->CamLookat = OvVector3(0, 1.75f, 0);
        rManager.SetPlayer(m_Actor.m_pActor);
        rManager.SetCameraTargetActor(m_Actor.m_pActor);
        rManager.m_bCameraHeightCorrection = 0;
        rManager.m_pCameraController->Update();   // makes the probe ray
        auto* pShape = new OvCollShapeBox(OvVector3(0.6f, fHalfHeight, 0.05f));
        pShape->SetCollisionGroup(1);
        m_Cover.SetShape(pShape);
        OvMatrix44 at;
        at.SetRow(3, OvVector3(0, fHalfHeight, -fBehind));
        m_Cover.SetTransform(at, true);
        m_pPhysics->m_World.AddObject(&m_Cover);
    }
    ~CoveredPlayer() { TakeCoverAway(); }
    void SetCovered(bool bCovered)
    {
        if (bCovered == m_bCovered)
            return;
        if (bCovered)
            m_pPhysics->m_World.AddObject(&m_Cover);
        else
            m_pPhysics->m_World.RemoveObject(&m_Cover);
        m_bCovered = bCovered;
    }
    void TakeCoverAway() { SetCovered(false); }

    std::unique_ptr<OvPhysicsManager> m_pPhysics;   // made after the collision cache, gone after the actor
    CameraActor m_Actor;
    OvCollisionObject m_Cover;
    bool m_bCovered = true;
};

class ActorCameraTest : public AdventureGameTest
{
protected:
    void SetUp() override
    {
        AdventureGameTest::SetUp();
        OvResetFrameBufferIndex();
        m_pSavedCameras = OvCameraManager::s_pInstance;
        m_Cameras.m_uiExtFlags |= Bnf_Static;
        OvCameraManager::s_pInstance = &m_Cameras;
        m_pDefaultCamera = new OvSgCameraNode;
        m_pDefaultCamera->AddRef();
        m_pDefaultCamera->SetName("OvDefaultCamera");
        m_Cameras.m_pDefaultCamera = m_pDefaultCamera;
        m_Cameras.m_pDefaultCamera->AddRef();
    }
    void TearDown() override
    {
        OvNodeBase::Release(m_Cameras.m_pDefaultCamera);
        m_Cameras.m_pDefaultCamera = nullptr;
        OvCameraManager::s_pInstance = m_pSavedCameras;
        AdventureGameTest::TearDown();
        OvNodeBase::Release(m_pDefaultCamera);
    }
    OvSgAdventureGame_CameraController& Camera() { return *m_pManager->m_pCameraController; }

    OvCameraManager m_Cameras;
    OvNodeBase* m_pSavedCameras = nullptr;
    OvSgCameraNode* m_pDefaultCamera = nullptr;
};
}  // namespace

TEST_F(ActorCameraTest, ATargetActorTakesTheDefaultCameraAndCarriesTheLocators)
{
    CameraActor actor(*m_pManager);
    OvSgAdventureGame_CameraController& r = Camera();
    r.m_vPositionTarget = OvVector3(1, 1, 1);
    m_pManager->SetCameraTargetActor(actor.m_pActor);
    EXPECT_EQ(m_pManager->GetCameraTargetActor(), actor.m_pActor);
    ASSERT_EQ(r.GetCamera(), m_pDefaultCamera);
    EXPECT_STREQ(r.GetCamera()->GetName(), "OvDefaultCamera");
    EXPECT_EQ(m_pDefaultCamera->GetRefCount(), 3);
    EXPECT_EQ(r.GetTarget(), actor.m_pTransform);
    EXPECT_TRUE(r.m_uiFlags & OV_CAMCTRL_FORCE_LOOKAT);
    EXPECT_EQ(r.m_bFollowTarget, 1u);
    // Snapped: every spring stands on its target.
    ExpectNear(r.m_PositionSpring.m_vValue, r.m_vPositionTarget);
    ExpectNear(r.m_LookAtSpring.m_vValue, OvVector3(0, 1.75f, 0));
    EXPECT_EQ(r.m_DistanceSpring.m_fValue, r.TargetDistance);
    EXPECT_EQ(r.m_MaxElevationSpring.m_fValue, r.ElevationMax);
    // The locators ride under the actor's transform, position first.
    EXPECT_EQ(m_pManager->m_pCameraPositionNode->GetParent(), actor.m_pTransform);
    EXPECT_EQ(m_pManager->m_pCameraPositionNode->GetNextSibling(), m_pManager->m_pCameraLookAtNode);

    // The same actor again changes nothing.
    r.m_uiFlags = 0;
    m_pManager->SetCameraTargetActor(actor.m_pActor);
    EXPECT_EQ(r.m_uiFlags, 0u);

    m_pManager->SetCameraTargetActor(nullptr);
    EXPECT_EQ(r.GetCamera(), nullptr);
    EXPECT_EQ(r.GetTarget(), nullptr);
    EXPECT_EQ(r.m_bFollowTarget, 0u);
    EXPECT_EQ(m_pDefaultCamera->GetRefCount(), 2);
    EXPECT_EQ(m_pManager->m_pCameraPositionNode->GetParent(), nullptr);
    EXPECT_EQ(m_pManager->m_pCameraLookAtNode->GetParent(), nullptr);
}

// The act's reset state, taken while the locators ride under an actor, names
// that actor's transform as their parent. Leaving it, they forget it: a reset
// then leaves them under the actor the camera follows, and no counted link
// keeps an actor's transform (and its act's scene) alive once the camera let go.
TEST_F(ActorCameraTest, TheLocatorsForgetTheActorTheyLeftAsTheirResetParent)
{
    CameraActor first(*m_pManager), second(*m_pManager);
    OvSgLocatorNode* const apLocators[] = {m_pManager->m_pCameraPositionNode, m_pManager->m_pCameraLookAtNode};
    const int32_t iFirstHeld = first.m_pTransform->GetRefCount();
    const int32_t iSecondHeld = second.m_pTransform->GetRefCount();
    m_pManager->SetCameraTargetActor(first.m_pActor);
    for (OvSgLocatorNode* pLocator : apLocators)
        pLocator->CaptureResetData();
    ASSERT_EQ(apLocators[0]->GetSavedParent(), first.m_pTransform);

    m_pManager->SetCameraTargetActor(second.m_pActor);
    for (OvSgLocatorNode* pLocator : apLocators)
    {
        EXPECT_EQ(pLocator->GetSavedParent(), nullptr);
        pLocator->Reset(nullptr);
        EXPECT_EQ(pLocator->GetParent(), second.m_pTransform) << "a reset took the locator back to the first actor";
    }
    EXPECT_EQ(first.m_pTransform->GetRefCount(), iFirstHeld);

    for (OvSgLocatorNode* pLocator : apLocators)
        pLocator->CaptureResetData();
    m_pManager->SetCameraTargetActor(nullptr);
    for (OvSgLocatorNode* pLocator : apLocators)
        EXPECT_EQ(pLocator->GetSavedParent(), nullptr);
    EXPECT_EQ(second.m_pTransform->GetRefCount(), iSecondHeld);
}

TEST_F(ActorCameraTest, SnapCameraPlacesTheCameraBehindTheActorAtOnceOnlyWhenAsked)
{
    CameraActor actor(*m_pManager);
    m_pManager->SetCameraTargetActor(actor.m_pActor);
    OvSgAdventureGame_CameraController& r = Camera();
    // The actor at (2, 0, 5) faces +x.
    OvMatrix44 world;
    world.SetRow(0, OvVector3(0, 0, -1));
    world.SetRow(2, OvVector3(1, 0, 0));
    world.SetRow(3, OvVector3(2, 0, 5));
    actor.Place(world);
    const OvVector3 L(2, 1.75f, 5);
    OvVector3 v(-3.0f, std::sin(3.0f * 0.17453292f), 0.0f);
    v.Normalise();
    const OvVector3 point = L + v * 3.0f;

    const OvVector3 before = r.m_PositionSpring.m_vValue;
    r.m_vLookAtOffsetTarget = OvVector3(0, 1, 0);
    m_pManager->SnapCamera(0);
    ExpectNear(r.m_vPositionTarget, point);
    ExpectNear(r.m_vLookAtTarget, L);
    ExpectNear(r.m_vLookAtOffsetTarget, OvVector3());
    ExpectNear(r.m_PositionSpring.m_vValue, before);

    r.m_BearingSpring.Snap(0.3f);
    m_pManager->SnapCamera(1);
    ExpectNear(r.m_PositionSpring.m_vValue, point);
    ExpectNear(r.m_LookAtSpring.m_vValue, L);
    EXPECT_EQ(r.m_BearingSpring.m_fValue, 0.0f);
    // The next frame's look-at matrix already stands there.
    r.Update();
    ExpectNear(m_pDefaultCamera->GetLocalMatrix()->GetTranslation(), point, 1e-4f);
}

// A body put back after a fall (or restored) jumps further in a frame than
// any walk: the camera goes behind it at its height, where it used to stay
// below, looking up from the floor at its lowest elevation. A walk's step is
// no jump and keeps the camera where it is.
TEST_F(ActorCameraTest, ABodyPutBackTakesTheCameraBehindItAtItsHeight)
{
    CameraActor actor(*m_pManager);
    actor.m_pActor->CamLookat = OvVector3(0, 1.75f, 0);
    m_pManager->SetPlayer(actor.m_pActor);
    m_pManager->SetCameraTargetActor(actor.m_pActor);
    m_pManager->m_bCameraHeightCorrection = 0;
    m_Recorder.m_fDelta = 1.0f / 60.0f;
    OvSgAdventureGame_CameraController& r = Camera();
    auto frame = [&] {
        m_pManager->UpdateFollowCamera();
        r.Update();
    };
    auto place = [&](float x, float y, float z) {
        OvMatrix44 world;
        world.SetRow(3, OvVector3(x, y, z));
        actor.Place(world);
    };
    frame();
    // Fallen 10 m below the floor; the camera followed it down.
    for (int i = 1; i <= 20; ++i)
    {
        place(0, -0.5f * float(i), 0.1f * float(i));
        frame();
    }
    // A step of a walk: the camera is not put behind the body.
    const OvVector3 walked = r.m_PositionSpring.m_vValue;
    place(0, -10.0f, 2.05f);
    frame();
    EXPECT_EQ(r.m_bFollowedJumped, 0u);
    EXPECT_LT((r.m_PositionSpring.m_vValue - walked).Length(), 0.2f);

    // Put back on the floor 2 m away, facing +z: one frame later the camera
    // stands 3 m behind the look point, raised by the pitch.
    place(0, 0, 0);
    frame();
    frame();
    OvVector3 v(0.0f, std::sin(3.0f * 0.17453292f), -3.0f);
    v.Normalise();
    ExpectNear(r.m_PositionSpring.m_vValue, OvVector3(0, 1.75f, 0) + v * 3.0f, 0.05f);
    EXPECT_EQ(r.m_bFollowedJumped, 0u);
}

TEST_F(ActorCameraTest, TheFollowDistanceAndInputFollowTheActorAndTheAct)
{
    CameraActor actor(*m_pManager);
    CameraActor player(*m_pManager);
    m_pManager->SetPlayer(player.m_pActor);
    m_pManager->SetCameraTargetActor(actor.m_pActor);
    m_pManager->m_bCameraHeightCorrection = 0;
    const struct Case
    {
        float fSize;
        int32_t iEpisode, iAct;
        uint32_t bStealthArea;
        float fExpected;
    } cases[] = {
        {1.2f, 2, 1, 1, 1.25f}, {1.75f, 2, 1, 1, 6.0f}, {1.75f, 2, 1, 0, 3.0f},
        {1.75f, 2, 2, 1, 3.0f}, {1.75f, 1, 1, 1, 3.0f}, {1.5f, 0, 0, 0, 3.0f},
    };
    for (const Case& t : cases)
    {
        SCOPED_TRACE(t.fExpected + 10.0f * t.fSize);
        actor.m_pActor->CamLookat = OvVector3(0, t.fSize, 0);
        ASSERT_EQ(AgGetCameraSizeValue(actor.m_pActor), t.fSize);
        m_pManager->m_iEpisode = t.iEpisode;
        m_pManager->m_iAct = t.iAct;
        player.m_pActor->m_AIManager.StealthArea = t.bStealthArea;
        m_pManager->UpdateFollowCamera();
        EXPECT_FLOAT_EQ(Camera().TargetDistance, t.fExpected);
        ExpectNear(Camera().m_vLookAtTarget, OvVector3(0, t.fSize, 0));
    }

    actor.m_pActor->m_ControlInput.look[0] = 2.0f;
    actor.m_pActor->m_ControlInput.look[1] = -4.0f;
    m_pManager->UpdateFollowCamera();
    EXPECT_FLOAT_EQ(Camera().m_fBearingTarget, 0.1f);
    EXPECT_FLOAT_EQ(Camera().m_fElevationTarget, -0.2f);
    // A running shot keeps its own targets.
    Camera().m_iPoiState = OV_POI_HOLD;
    actor.m_pActor->m_ControlInput.look[0] = 1.0f;
    m_pManager->UpdateFollowCamera();
    EXPECT_FLOAT_EQ(Camera().m_fBearingTarget, 0.1f);
}

TEST_F(ActorCameraTest, TheHeightIsCorrectedOnlyWhileThePlayerWalksInTheOpen)
{
    CameraActor actor(*m_pManager);
    m_pManager->SetPlayer(actor.m_pActor);
    m_pManager->SetCameraTargetActor(actor.m_pActor);
    m_Recorder.m_fDelta = 0.1f;
    // h = 1.75 + sin(3 x 0.1745): the camera height the correction aims at.
    const float h = 1.75f + std::sin(3.0f * 0.17453292f);
    const struct Case
    {
        const char* pcName;
        float fCameraHeight, fMoving;
        uint32_t bStealth;
        int32_t iPoiState;
        bool bCorrected;
    } cases[] = {
        {"too low", h - 1.0f, 2.5f, 0, OV_POI_OFF, true},
        {"too high", h + 0.5f, 2.5f, 0, OV_POI_OFF, true},
        {"close enough", h - 0.2f, 2.5f, 0, OV_POI_OFF, false},
        {"not moving long", h - 1.0f, 2.0f, 0, OV_POI_OFF, false},
        {"stealth", h - 1.0f, 2.5f, 1, OV_POI_OFF, false},
        {"shot running", h - 1.0f, 2.5f, 0, OV_POI_BLEND_IN, false},
    };
    for (const Case& t : cases)
    {
        SCOPED_TRACE(t.pcName);
        Camera().m_PositionSpring.m_vValue.y = t.fCameraHeight;
        actor.m_pActor->m_fMoveInputTime = t.fMoving;
        actor.m_pActor->m_AIManager.Stealth = t.bStealth;
        Camera().m_iPoiState = t.iPoiState;
        Camera().m_fElevationTarget = 0.0f;
        m_pManager->UpdateFollowCamera();
        const float fExpected = t.bCorrected ? -(0.1f * 3.0f * (h - t.fCameraHeight)) * 0.05f : 0.0f;
        EXPECT_NEAR(Camera().m_fElevationTarget, fExpected, kTolerance);
    }

    // A cut-scene stops the camera's turning and leaves the rest alone.
    Camera().m_iPoiState = OV_POI_OFF;
    Camera().m_fBearingTarget = 0.5f;
    Camera().m_BearingSpring.m_fVelocity = 1.0f;
    Camera().m_vLookAtTarget = OvVector3(9, 9, 9);
    m_pManager->m_bInCutScene = 1;
    m_pManager->UpdateFollowCamera();
    EXPECT_EQ(Camera().m_fBearingTarget, 0.0f);
    EXPECT_EQ(Camera().m_BearingSpring.m_fVelocity, 0.0f);
    ExpectNear(Camera().m_vLookAtTarget, OvVector3(9, 9, 9));
}

// The pause screen holds the room from its opening to the end of its closing:
// the pointer is free for it and its motion turns nothing. The frame after it
// has gone the mouse is held again and turns the camera: a frame later, a
// player's first motion after RESUME is lost; a frame earlier, the closing
// panel's pointer turns the room.
TEST_F(ActorCameraTest, ThePauseScreenHoldsTheMouseLookUntilItHasGoneAndNoLonger)
{
    CameraActor player(*m_pManager);
    m_pManager->SetPlayer(player.m_pActor);
    m_pManager->SetCameraTargetActor(player.m_pActor);
    m_pManager->m_bCameraHeightCorrection = 0;
    ShownPause pause;
    pause.m_uiExtFlags |= Bnf_Static;
    OvNodeBase* const pSavedPause = g_pPauseManagerSlot;
    g_pPauseManagerSlot = &pause;
    OvMouse mouse;
    player.m_pActor->m_ControlInput.look[0] = 2.0f;
    int iFrame = 0;
    for (const bool bShown : {false, true, true, false, false})
    {
        SCOPED_TRACE(iFrame++);
        pause.m_bShown = bShown;
        m_pManager->UpdateFollowCamera();
        // The mouse's next update holds or frees the pointer as this frame asked.
        mouse.Update();
        EXPECT_EQ(CocoaGame_IsMouseLook(), bShown ? 0 : 1);
        EXPECT_FLOAT_EQ(Camera().m_fBearingTarget, bShown ? 0.0f : 0.1f);
    }
    g_pPauseManagerSlot = pSavedPause;
    mouse.Update();
}

// Cover between the camera and the player starts a swing round it, but never
// while the player turns the camera, nor for half a second after: the swing
// would add to or take from the turn, so the same mouse motion turned the
// camera a little in one place and a lot in another.
TEST_F(ActorCameraTest, NoSwingRoundCoverWhileThePlayerTurnsTheCameraNorHalfASecondAfter)
{
    CoveredPlayer covered(*m_pManager);
    CameraActor& actor = covered.m_Actor;
    ASSERT_NE(Camera().GetCollisionRay(), nullptr);
    m_Recorder.m_fDelta = 0.125f;
    const float fTurn = 0.05f * 0.05f;   // a 1-pixel-a-frame turn, times "UserInputMulX"

    struct Frame
    {
        const char* pcName;
        float fLook;
        bool bSwing;
    };
    const Frame frames[] = {
        {"turning", 0.05f, false},      {"0.125 s after", 0.0f, false}, {"0.25 s after", 0.0f, false},
        {"0.375 s after", 0.0f, false}, {"0.5 s after", 0.0f, true},
    };
    for (const Frame& f : frames)
    {
        SCOPED_TRACE(f.pcName);
        actor.m_pActor->m_ControlInput.look[0] = f.fLook;
        m_pManager->UpdateFollowCamera();
        if (f.bSwing)
            EXPECT_GT(std::fabs(Camera().m_fBearingTarget), 0.1f) << "the swing round the cover goes on";
        else
            EXPECT_FLOAT_EQ(Camera().m_fBearingTarget, f.fLook == 0.0f ? 0.0f : fTurn) << "only the player's turn";
    }
}

// The swing round cover is handed to the controller as its own share of the
// turn, which the walk turns back by. The walk's axes are set again (what the
// camera swung is taken into them) when the player turns the camera and when
// a walk ends, a screen in front ending it too; a swing while the player
// stands stays out of the next walk. Only the followed actor's walk turns.
TEST_F(ActorCameraTest, TheSwingIsKeptOutOfTheWalkUntilTheWalkEndsOrThePlayerTurns)
{
    auto pCovered = std::make_unique<CoveredPlayer>(*m_pManager);
    CameraActor& actor = pCovered->m_Actor;
    CameraActor other(*m_pManager);
    ASSERT_NE(Camera().GetCollisionRay(), nullptr);
    m_Recorder.m_fDelta = 0.125f;
    m_pManager->UpdateFollowCamera();
    EXPECT_GT(std::fabs(Camera().m_fSwingBearingTarget), 0.1f);
    EXPECT_EQ(Camera().m_fSwingBearingTarget, Camera().m_fBearingTarget);
    pCovered->TakeCoverAway();

    // What the swing has turned the camera by (0.3 rad) and what is still on
    // its way to it (0.2): each frame's walk, look input and screen.
    ShownPause pause;
    pause.m_uiExtFlags |= Bnf_Static;
    OvNodeBase* const pSavedPause = g_pPauseManagerSlot;
    g_pPauseManagerSlot = &pause;
    const struct Frame
    {
        const char* pcName;
        bool bWalking, bLook, bPause, bAxesSet;
    } frames[] = {
        {"standing", false, false, false, false},
        {"a walk starts", true, false, false, false},
        {"walking", true, false, false, false},
        {"the walk ends", false, false, false, true},
        {"walking again", true, false, false, false},
        {"the player turns the camera", true, true, false, true},
        {"a screen in front", true, false, true, true},
        {"walking after the screen", true, false, false, false},
    };
    for (const Frame& f : frames)
    {
        SCOPED_TRACE(f.pcName);
        Camera().m_fSwingTurnTarget = 0.5f;
        Camera().m_SwingTurnSpring.m_fValue = 0.3f;
        actor.m_pActor->m_vMoveDirection = f.bWalking ? OvVector3(0, 0, 1) : OvVector3();
        actor.m_pActor->m_ControlInput.look[0] = f.bLook ? 0.05f : 0.0f;
        pause.m_bShown = f.bPause;
        m_pManager->UpdateFollowCamera();
        EXPECT_EQ(Camera().m_fSwingBearingTarget, 0.0f) << "nothing in the way: no swing";
        EXPECT_NEAR(m_pManager->GetWalkAxesTurn(actor.m_pActor), f.bAxesSet ? 0.0f : 0.3f, kTolerance);
        EXPECT_NEAR(Camera().m_fSwingTurnTarget, f.bAxesSet ? 0.2f : 0.5f, kTolerance);
    }
    EXPECT_EQ(m_pManager->GetWalkAxesTurn(other.m_pActor), 0.0f) << "an actor the camera does not follow";
    EXPECT_EQ(m_pManager->GetWalkAxesTurn(nullptr), 0.0f);
    g_pPauseManagerSlot = pSavedPause;
}

// Low cover hiding only the knees (the ledge the player stepped off) swings
// the camera round it once the player has stood a second, where nothing else
// would ever show the legs; a walk across the view soon leaves it behind, and
// a short stop keeps the bearing the next press walks by.
TEST_F(ActorCameraTest, CoverHidingOnlyTheKneesSwingsTheCameraOnlyOnceThePlayerHasStoodASecond)
{
    // A block 1.3 m high a metre behind the player: the lines from the camera
    // 3 m behind pass over it at about 1.6 m to the chest and 1 m to the knees.
    CoveredPlayer covered(*m_pManager, 0.65f, 1.0f);
    CameraActor& actor = covered.m_Actor;
    ASSERT_NE(Camera().GetCollisionRay(), nullptr);
    m_Recorder.m_fDelta = 0.125f;

    struct Frame
    {
        const char* pcName;
        OvVector3 walk;
        bool bSwing;
    };
    const Frame frames[] = {
        {"walking across the view", OvVector3(1, 0, 0), false},
        {"still walking", OvVector3(1, 0, 0), false},
        {"stood 0.125 s", OvVector3(), false},
        {"stood 0.25 s", OvVector3(), false},
        {"stood 0.375 s", OvVector3(), false},
        {"stood 0.5 s", OvVector3(), false},
        {"stood 0.625 s", OvVector3(), false},
        {"stood 0.75 s", OvVector3(), false},
        {"stood 0.875 s", OvVector3(), false},
        {"stood 1 s", OvVector3(), true},
    };
    for (const Frame& f : frames)
    {
        SCOPED_TRACE(f.pcName);
        actor.m_pActor->m_vMoveDirection = f.walk;
        m_pManager->UpdateFollowCamera();
        if (f.bSwing)
            EXPECT_GT(std::fabs(Camera().m_fBearingTarget), 0.1f) << "a swing round the block";
        else
            EXPECT_FLOAT_EQ(Camera().m_fBearingTarget, 0.0f) << "no swing";
    }
}

// The knees are looked for from where the camera stands when that is below
// its own height (a step down off the ledge leaves it there while the player
// stands): a block 0.98 m high a metre behind the player is seen over from
// the camera's own height, but hides the knees from 0.4 m lower, and with
// nothing in the way the low camera stays put.
TEST_F(ActorCameraTest, CoverIsLookedForFromTheCamerasHeightWhenItStandsBelowItsOwn)
{
    CoveredPlayer covered(*m_pManager, 0.49f, 1.0f);
    CameraActor& actor = covered.m_Actor;
    m_Recorder.m_fDelta = 0.125f;

    struct Case
    {
        const char* pcName;
        float fBelow;   // m the camera stands below its own height
        bool bCover;
        bool bSwing;
    };
    const Case cases[] = {
        {"at its own height, over the block", 0.0f, true, false},
        {"0.4 m below, the block hides the knees", 0.4f, true, true},
        {"0.4 m below, nothing in the way", 0.4f, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcName);
        covered.TakeCoverAway();   // the camera placed first as if nothing were there
        m_pManager->SetCameraTargetActor(nullptr);
        m_pManager->SetCameraTargetActor(actor.m_pActor);
        Camera().Update();   // makes the probe ray
        ASSERT_NE(Camera().GetCollisionRay(), nullptr);
        covered.SetCovered(c.bCover);
        const OvVector3 L = Camera().TargetLookPoint();
        const OvVector3 toCamera = Camera().m_vPositionTarget - L;
        const float fRise = toCamera.y - c.fBelow;
        const OvVector3 back = OvVector3(toCamera.x, 0.0f, toCamera.z) * (1.0f / std::hypot(toCamera.x, toCamera.z));
        Camera().m_vPositionTarget =
            L + back * std::sqrt(toCamera.LengthSquared() - fRise * fRise) + OvVector3(0.0f, fRise, 0.0f);
        Camera().m_PositionSpring.Snap(Camera().m_vPositionTarget);
        actor.m_pActor->m_vMoveDirection = OvVector3();
        for (int i = 0; i < 9; ++i)   // stood 1.125 s
            m_pManager->UpdateFollowCamera();
        if (c.bSwing)
            EXPECT_GT(std::fabs(Camera().m_fBearingTarget), 0.1f) << "a swing round the block";
        else
            EXPECT_FLOAT_EQ(Camera().m_fBearingTarget, 0.0f) << "no swing";
    }
}

TEST_F(ActorCameraTest, LockingBlendsToTheLocatorsUntilFreed)
{
    CameraActor actor(*m_pManager);
    m_pManager->LockActorCamera();
    EXPECT_EQ(Camera().m_iPoiState, OV_POI_OFF);   // no target actor yet
    m_pManager->SetCameraTargetActor(actor.m_pActor);
    Camera().m_fBearingTarget = 0.4f;
    m_pManager->LockActorCamera();
    OvSgAdventureGame_CameraController& r = Camera();
    EXPECT_EQ(r.m_bFollowTarget, 0u);
    ExpectNear(m_pManager->m_pCameraPositionNode->GetLocalMatrix()->GetTranslation(), OvVector3(0, 1.75f, -3));
    ExpectNear(m_pManager->m_pCameraLookAtNode->GetLocalMatrix()->GetTranslation(), OvVector3(0, 1.75f, 0));
    EXPECT_EQ(m_pManager->m_pCameraLookAtNode->GetLocalMatrix()->m[3][3], 1.0f);
    EXPECT_EQ(r.m_pPoiPositionNode.Get(), m_pManager->m_pCameraPositionNode);
    EXPECT_EQ(r.m_pPoiLookAtNode.Get(), m_pManager->m_pCameraLookAtNode);
    EXPECT_EQ(r.m_fPoiBlendInTime, 1.5f);
    EXPECT_EQ(r.m_fPoiHoldTime, -1.0f);
    EXPECT_EQ(r.m_fPoiBlendOutTime, 1.5f);
    EXPECT_EQ(r.m_iPoiState, OV_POI_BLEND_IN);
    EXPECT_EQ(r.m_fPoiTimer, 0.0f);
    EXPECT_EQ(r.m_fBearingTarget, 0.0f);

    r.m_PositionSpring.m_vValue = OvVector3(1, 2, 3);
    r.m_LookAtSpring.m_vValue = OvVector3(4, 5, 6);
    m_pManager->FreeActorCamera();
    ExpectNear(r.m_vPositionTarget, OvVector3(1, 2, 3));
    ExpectNear(r.m_vLookAtTarget, OvVector3(4, 5, 6));
    EXPECT_EQ(r.m_fPoiHoldTime, 0.0f);
    EXPECT_EQ(r.m_bFollowTarget, 1u);
}

// --- Fading --------------------------------------------------------------------------------------

TEST_F(ActorCameraTest, TheDistanceToAnActorIsMeasuredToItsVerticalSegment)
{
    CameraActor actor(*m_pManager);
    const float h = AgGetActorCentreHeight(actor.m_pActor);
    ASSERT_GT(h, 0.5f);
    OvMatrix44 world;
    world.SetRow(3, OvVector3(10, 0, 0));
    actor.Place(world);
    const struct Case
    {
        const char* pcName;
        OvVector3 local;
        float fExpected;
    } cases[] = {
        {"above the centre height", OvVector3(0, h + 0.3f, 0), 0.3f},
        {"beside, mid height", OvVector3(0.4f, h * 0.5f, 0), 0.4f},
        {"below the feet", OvVector3(0.3f, -0.4f, 0), 0.5f},
        // On the segment the camera is inside the actor: fully faded.
        {"on the segment", OvVector3(0, h * 0.5f, 0), 0.0f},
    };
    for (const Case& t : cases)
    {
        SCOPED_TRACE(t.pcName);
        EXPECT_NEAR(AgCameraDistanceToActor(actor.m_pActor, t.local + OvVector3(10, 0, 0)), t.fExpected, kTolerance);
    }
}

TEST_F(ActorCameraTest, TheSegmentEndsAtTheTopOfTheActorsCollisionCylinder)
{
    CameraActor actor(*m_pManager);
    const struct Case
    {
        const char* pcName;
        float fHeight, fCentreOffset, fTop;
    } cases[] = {{"standing", 1.8f, 1.0f, 1.9f}, {"stealth size", 0.8f, 0.5f, 0.9f}};
    for (const Case& t : cases)
    {
        SCOPED_TRACE(t.pcName);
        actor.m_pActor->m_Physics.m_fHeight = t.fHeight;
        actor.m_pActor->m_Physics.m_fCentreOffset = t.fCentreOffset;
        EXPECT_NEAR(AgGetActorCentreHeight(actor.m_pActor), t.fTop, kTolerance);
        EXPECT_NEAR(AgCameraDistanceToActor(actor.m_pActor, OvVector3(0, t.fTop + 0.3f, 0)), 0.3f, kTolerance);
        EXPECT_NEAR(AgCameraDistanceToActor(actor.m_pActor, OvVector3(0, t.fTop - 0.1f, 0)), 0.0f, kTolerance);
    }
}

TEST_F(ActorCameraTest, ActorsNearTheCameraFadeBetweenTheirRadii)
{
    CameraActor actor(*m_pManager);
    m_pManager->SetCameraTargetActor(actor.m_pActor);
    actor.m_pDefinition->CameraFadeOutRadiusInner = 0.5f;
    actor.m_pDefinition->CameraFadeOutRadiusOutter = 1.0f;
    const float h = AgGetActorCentreHeight(actor.m_pActor);
    const struct Case
    {
        const char* pcName;
        float fDistance, fBase;
        uint32_t bStealth;
        float fExpected;
    } cases[] = {
        {"half way", 0.75f, 1.0f, 0, 0.5f},
        {"half way, base 0.6", 0.75f, 0.6f, 0, 0.3f},
        {"inside inner", 0.25f, 1.0f, 0, 0.0f},
        {"at outer", 1.0f, 0.6f, 0, 0.6f},
        {"beyond", 3.0f, 1.0f, 0, 1.0f},
        {"stealth widens both", 0.75f, 1.0f, 1, 0.0f},
        {"on the segment", 0.0f, 1.0f, 0, 0.0f},
    };
    for (const Case& t : cases)
    {
        SCOPED_TRACE(t.pcName);
        actor.m_pModel->m_State.m_Colours.ColourMul.w = -1.0f;
        actor.m_pActor->m_fVisibility = t.fBase;
        actor.m_pActor->m_AIManager.Stealth = t.bStealth;
        Camera().m_PositionSpring.m_vValue = OvVector3(t.fDistance, h * 0.5f, 0);
        m_pManager->FadeActorsNearCamera();
        EXPECT_NEAR(actor.Fade(), t.fExpected, kTolerance);
    }

    // Radii that leave no fade band skip the actor.
    actor.m_pActor->m_AIManager.Stealth = 0;
    actor.m_pDefinition->CameraFadeOutRadiusInner = 1.0f;
    actor.m_pModel->m_State.m_Colours.ColourMul.w = -1.0f;
    m_pManager->FadeActorsNearCamera();
    EXPECT_EQ(actor.Fade(), -1.0f);
}

TEST_F(ActorCameraTest, WithoutAFollowingCameraActorsShowTheirBaseValueAndCutScenesKeepTheFade)
{
    CameraActor actor(*m_pManager);
    actor.m_pDefinition->CameraFadeOutRadiusInner = 0.5f;
    actor.m_pDefinition->CameraFadeOutRadiusOutter = 1.0f;
    actor.m_pActor->m_fVisibility = 0.7f;
    const float h = AgGetActorCentreHeight(actor.m_pActor);
    Camera().m_uiBaseFlags |= Bnf_Enabled;
    auto fadeWith = [&](auto&& setUp) {
        m_pManager->SetCameraTargetActor(actor.m_pActor);
        Camera().SetCamera(m_pDefaultCamera);
        Camera().m_PositionSpring.m_vValue = OvVector3(0.2f, h * 0.5f, 0);
        setUp();
        actor.m_pModel->m_State.m_Colours.ColourMul.w = -1.0f;
        m_pManager->FadeActorsNearCamera();
        m_Cameras.m_uiFlags = 0;
        Camera().m_uiBaseFlags |= Bnf_Enabled;
        m_pManager->m_bInCutScene = 0;
        return actor.Fade();
    };
    EXPECT_EQ(fadeWith([] {}), 0.0f);
    EXPECT_FLOAT_EQ(fadeWith([&] { m_pManager->SetCameraTargetActor(nullptr); }), 0.7f);
    EXPECT_FLOAT_EQ(fadeWith([&] { Camera().SetCamera(nullptr); }), 0.7f);
    EXPECT_FLOAT_EQ(fadeWith([&] { Camera().m_uiBaseFlags &= ~Bnf_Enabled; }), 0.7f);
    EXPECT_FLOAT_EQ(fadeWith([&] { m_Cameras.SetDebugCameraOverride(1); }), 0.7f);
    EXPECT_EQ(fadeWith([&] { m_pManager->m_bInCutScene = 1; }), -1.0f);
}
