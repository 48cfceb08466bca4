// The Umbrel death light driven by the real adventure-game manager, actors built
// in code and the clock: its place above the player, its target by alert, the
// blend and flicker, and the manager switching it in episode 3.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "OvAdventureGameTestSupport.h"
#include "actor/OvActorIds.h"
#include "actor/OvSgActorNode.h"
#include "game/OvAdventureGameActorHooks.h"
#include "game/OvSgUmbrelDeathLightNode.h"
#include "platform/OvPlayerInputOptions.h"
#include "render/gl/OvSgWindowNodeBase.h"
#include "render/gl/OvWindowManagerBase.h"
#include "render/light/OvLightRecords.h"
#include "runtime/OvClockManager.h"
#include "world/OvSgCameraNode.h"

using namespace agtest;

namespace
{
// Writes the local matrix and both world matrices directly, so a position can be read without a
// tree update. World equals local afterwards, which fits a node without a moved parent; for the
// light itself the tests read only the local matrix.
void Place(OvSgTransformNode* pNode, const OvVector3& at)
{
    OvMatrix44 m = OvMatrix44::Identity;
    m.SetTranslation(at);
    *pNode->GetLocalMatrixForWrite() = m;
    pNode->GetWorldMatrix(0) = m;
    pNode->GetWorldMatrix(1) = m;
}
}  // namespace

// Replaces the global manager slot, clock and window manager with instances of its own and
// restores them afterwards. It holds one light under an offset parent and one foe; a player and a
// camera are added only by tests that need them.
class DeathLightTest : public AdventureGameTest
{
protected:
    void SetUp() override
    {
        AdventureGameTest::SetUp();
        m_pSavedSlot = g_pAdventureGameManagerSlot;
        g_pAdventureGameManagerSlot = m_pManager.get();
        m_pSavedClock = OvClockManager::s_pInstance;
        m_pOwnClock = std::make_unique<OvClockManager>();
        OvClockManager::s_pInstance = m_pOwnClock.get();
        m_pClock = m_pOwnClock.get();
        m_pSavedWindows = OvWindowManagerBase::s_pInstance;
        m_pOwnWindows = std::make_unique<OvWindowManagerBase>();
        // The manager belongs to a unique_ptr and not to its reference count, so it is flagged
        // static.
        m_pOwnWindows->m_uiExtFlags |= Bnf_Static;
        OvWindowManagerBase::s_pInstance = m_pOwnWindows.get();
        // An eighth of a second is half of the default change time of 0.25 s and exact in binary,
        // so a blend takes two updates.
        m_pClock->m_fFrameTime = 0.125f;

        m_pDef = new OvDefUmbrelDeathLightNode;
        m_pDef->AddRef();
        m_pDef->m_uiLightFlags = LightType_Point | OV_LIGHT_ALLOW_RUNTIME_ENTITY;
        m_pParent = new OvSgTransformNode;
        m_pParent->AddRef();
        // The parent is moved off the origin so that a world position mistaken for a local one is
        // noticed.
        Place(m_pParent, OvVector3(10, 0, 0));
        m_pLight = dynamic_cast<OvSgUmbrelDeathLightNode*>(m_pDef->CreateInstance(0, "Umbrel", m_pParent, 0));
        ASSERT_NE(m_pLight, nullptr);
        m_pFoe = std::make_unique<TestActor>(*m_pManager);
        m_pFoe->m_pActor->m_uiRelationshipToHumanPlayer = OV_ACTOR_RELATION_FOE;
    }
    void TearDown() override
    {
        // The links to the window and the camera are cleared while the test's window manager is
        // still current, and only then are the test's own references released.
        if (OvWindowManagerBase* pWindows = OvWindowManagerBase::Get())
            OvSetCountedLink(pWindows->m_pDefaultWindow, static_cast<OvSgWindowNodeBase*>(nullptr));
        if (m_pWindow)
            OvSetCountedLink(m_pWindow->Active_Camera, static_cast<OvSgCameraNode*>(nullptr));
        OvNodeBase::Release(m_pWindow);
        OvNodeBase::Release(m_pCamera);
        OvWindowManagerBase::s_pInstance = m_pSavedWindows;
        m_pOwnWindows.reset();
        // The manager has to let go of the player before the actor is destroyed.
        m_pManager->SetPlayer(nullptr);
        m_pFoe.reset();
        m_pPlayer.reset();
        m_pDef->RemoveInstance(m_pLight);
        m_pLight->RemoveFromTree(1, 0);
        OvNodeBase::Release(m_pLight);
        OvNodeBase::Release(m_pParent);
        OvNodeBase::Release(m_pDef);
        OvClockManager::s_pInstance = m_pSavedClock;
        m_pOwnClock.reset();
        g_pAdventureGameManagerSlot = m_pSavedSlot;
        AdventureGameTest::TearDown();
    }

    void MakePlayer(const OvVector3& at)
    {
        m_pPlayer = std::make_unique<TestActor>(*m_pManager);
        Place(m_pPlayer->m_pTransform, at);
        m_pManager->SetPlayer(m_pPlayer->m_pActor);
    }
    // Links the camera as the active one of the default window, which is where the light's camera
    // comes from. Window and camera are made on the first call; later calls only move the camera.
    void MakeCamera(const OvVector3& at)
    {
        OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
        ASSERT_NE(pWindows, nullptr);
        if (!m_pWindow)
        {
            m_pWindow = new OvSgWindowNodeBase;
            m_pWindow->AddRef();
            OvSetCountedLink(pWindows->m_pDefaultWindow, m_pWindow);
        }
        if (!m_pCamera)
        {
            m_pCamera = new OvSgCameraNode;
            m_pCamera->AddRef();
        }
        Place(m_pCamera, at);
        OvSetCountedLink(m_pWindow->Active_Camera, m_pCamera);
    }
    void SetAlert(uint32_t uiLevel) { m_pFoe->m_pActor->m_AIManager.m_uiAlertLevel = uiLevel; }
    float Multiplier() const { return m_pLight->m_fIntensityMultiplier; }

    OvNodeBase* m_pSavedSlot = nullptr;
    OvClockManager* m_pClock = nullptr;
    OvNodeBase* m_pSavedClock = nullptr;
    OvNodeBase* m_pSavedWindows = nullptr;
    std::unique_ptr<OvWindowManagerBase> m_pOwnWindows;
    std::unique_ptr<OvClockManager> m_pOwnClock;
    OvDefUmbrelDeathLightNode* m_pDef = nullptr;
    OvSgTransformNode* m_pParent = nullptr;
    OvSgUmbrelDeathLightNode* m_pLight = nullptr;
    OvSgWindowNodeBase* m_pWindow = nullptr;
    OvSgCameraNode* m_pCamera = nullptr;
    std::unique_ptr<TestActor> m_pFoe;
    std::unique_ptr<TestActor> m_pPlayer;
};

// Reads the light straight after creation, before an update or reset. The numbers in the later
// tests rest on these defaults.
TEST_F(DeathLightTest, ANewLightIsDarkWithTheAttributeDefaults)
{
    EXPECT_EQ(Multiplier(), 0.0f);
    EXPECT_EQ(m_pLight->m_fLightChangeTime, 0.25f);
    EXPECT_EQ(m_pLight->m_fAttackIntensityMultiplier, -10.0f);
    EXPECT_EQ(m_pLight->GetCurrentLevel(), 0u);
    EXPECT_EQ(m_pLight->GetParent(), m_pParent);
    EXPECT_EQ(m_pLight->GetDefinition(), m_pDef);
}

TEST_F(DeathLightTest, TheLightSitsAboveThePlayerPulledTowardsTheCameraInItsParentsSpace)
{
    const OvVector3 kept(7, 7, 7);
    Place(m_pLight, kept);
    m_pLight->PlaceLight();
    EXPECT_EQ(m_pLight->GetLocalMatrix()->GetTranslation().x, 7.0f) << "no camera, no player: kept";
    MakeCamera(OvVector3(1, 3.5f, 6));
    m_pLight->PlaceLight();
    EXPECT_EQ(m_pLight->GetLocalMatrix()->GetTranslation().x, 7.0f) << "no player: kept";

    // Base (1, 0.5, 2); towards the camera (0, 3, 4) / 5 by 0.5; parent at x 10.
    MakePlayer(OvVector3(1, 0, 2));
    // The camera is (0, 3, 4) from the base, so half a unit towards it adds (0, 0.3, 0.4) and
    // gives (1, 0.8, 2.4) in the world. Taking off the parent's x of 10 leaves -9.
    m_pLight->PlaceLight();
    OvVector3 at = m_pLight->GetLocalMatrix()->GetTranslation();
    EXPECT_FLOAT_EQ(at.x, -9.0f);
    EXPECT_NEAR(at.y, 0.8f, 1e-6f);
    EXPECT_NEAR(at.z, 2.4f, 1e-6f);

    // A camera at the base point: the offset stays unnormalised, so tiny.
    MakeCamera(OvVector3(1, 0.5f + 1e-8f, 2));
    // 1e-8 is below float precision at 0.5, so camera and base coincide. Dividing by the length
    // would give NaN, which fails the comparisons below.
    m_pLight->PlaceLight();
    at = m_pLight->GetLocalMatrix()->GetTranslation();
    EXPECT_FLOAT_EQ(at.x, -9.0f);
    EXPECT_NEAR(at.y, 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(at.z, 2.0f);
}

TEST_F(DeathLightTest, TheTargetFollowsTheCountedFoesAlertAndAttack)
{
    TestActor ally(*m_pManager);
    const struct
    {
        const char* m_pcWhat;
        uint32_t m_uiAlert;
        // Applied after the common state is restored; null where the alert level alone makes the
        // case.
        std::function<void(OvSgActorNode* pFoe, OvSgActorNode* pAlly)> m_Set;
        float m_fTarget;
    } cases[] = {
        {"calm", 0, nullptr, 0.0f},
        {"alert 1", 1, nullptr, -1.0f},
        {"alert 2", 2, nullptr, -2.0f},
        {"alert 2, attacking", 2, [](OvSgActorNode* p, OvSgActorNode*) { p->Current_Behaviour = OV_ACTOR_BEHAVIOUR_ATTACK; },
         -10.0f},
        {"ally killed by the Umbrel", 0,
         [](OvSgActorNode*, OvSgActorNode* p) {
             // An ally killed this way gives the same target as alert 2 although the foe is calm.
             p->Current_Behaviour = OV_BEHAVIOUR_DEAD;
             p->m_uiDeathCause = OV_DEATH_BY_UMBREL;
         },
         -2.0f},
        {"excluded foe", 2, [](OvSgActorNode* p, OvSgActorNode*) { p->m_uiExtFlags |= OV_ACTOR_EXT_NOT_COUNTED; }, 0.0f},
        {"disabled position node", 1,
         [](OvSgActorNode* p, OvSgActorNode*) { p->GetTransformNode()->m_uiBaseFlags &= ~Bnf_Enabled; }, 0.0f},
        {"not a foe", 2, [](OvSgActorNode* p, OvSgActorNode*) { p->m_uiRelationshipToHumanPlayer = OV_ACTOR_RELATION_FRIEND; },
         0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_pcWhat);
        OvSgActorNode* pFoe = m_pFoe->m_pActor;
        // The rows share one foe, one ally and one light, so what a row changed is put back first.
        // The death cause stays set, but has no effect once the ally is no longer dead.
        pFoe->Current_Behaviour = 1;
        pFoe->m_uiExtFlags &= ~OV_ACTOR_EXT_NOT_COUNTED;
        pFoe->m_uiRelationshipToHumanPlayer = OV_ACTOR_RELATION_FOE;
        pFoe->GetTransformNode()->m_uiBaseFlags |= Bnf_Enabled;
        ally.m_pActor->Current_Behaviour = 1;
        SetAlert(c.m_uiAlert);
        if (c.m_Set)
            c.m_Set(pFoe, ally.m_pActor);
        m_pLight->UpdateThreatIntensity();
        // The target is compared and not the multiplier, which is still blending after a single
        // update.
        EXPECT_EQ(m_pLight->m_fCurrentTarget, c.m_fTarget);
    }
}

TEST_F(DeathLightTest, TheMultiplierEasesTowardsANewTargetFromTheOldTarget)
{
    SetAlert(1);
    m_pLight->UpdateThreatIntensity();   // 0.125 of 0.25 s
    // The blend follows a sine: half of the change time gives sin(pi / 4), about 0.707 of the way
    // from 0 to -1. The second update completes it and the third must not overshoot.
    EXPECT_NEAR(Multiplier(), -0.70710677f, 1e-6f);
    m_pLight->UpdateThreatIntensity();
    EXPECT_NEAR(Multiplier(), -1.0f, 1e-6f);
    m_pLight->UpdateThreatIntensity();
    EXPECT_EQ(Multiplier(), -1.0f);

    // From -1 towards -2, changed again half way: the blend starts from -2, not
    // from the blended value.
    SetAlert(2);
    m_pLight->UpdateThreatIntensity();
    EXPECT_NEAR(Multiplier(), -1.70710677f, 1e-6f);
    m_pFoe->m_pActor->Current_Behaviour = OV_ACTOR_BEHAVIOUR_ATTACK;
    m_pLight->UpdateThreatIntensity();
    EXPECT_EQ(m_pLight->m_fPreviousTarget, -2.0f);
    // From -2 to -10 is a step of -8, and half the time gives about -7.657. Starting from the
    // reached -1.707 would give about -7.571, well outside the tolerance.
    EXPECT_NEAR(Multiplier(), -2.0f - 8.0f * 0.70710677f, 1e-5f);
}

TEST_F(DeathLightTest, TheFlickerRidesOnTheBlendAndItsPhaseWraps)
{
    SetAlert(1);
    // Shorter than one frame of 0.125 s, so the first update finishes the blend and what remains
    // is the flicker.
    m_pLight->m_fLightChangeTime = 0.1f;   // blended at once
    m_pLight->Update();                    // phase pi / 2 after 0.125 s of 0.5
    // At pi / 2 the flicker is at its peak and deepens the multiplier from -1 to -1.05. The
    // light's intensity comes out positive.
    EXPECT_NEAR(Multiplier(), -1.05f, 1e-5f);
    EXPECT_NEAR(m_pLight->m_fIntensity, 1.05f, 1e-5f);
    m_pClock->m_fFrameTime = 0.2f;
    m_pLight->Update();
    m_pLight->Update();                    // 0.5 + 1.6 pi: past 2 pi once
    // The sum is 2.1 pi, and the wrap keeps the remainder of 0.1 pi. Restarting at zero would make
    // the flicker drift against the clock.
    EXPECT_NEAR(m_pLight->m_fPhase, 0.1f * 3.14159265f, 1e-4f);

    // A zero period or change time never makes the intensity infinite.
    m_pLight->m_fOscillateTime = 0.0f;
    m_pLight->m_fLightChangeTime = 0.0f;
    // A new target starts a new blend, so the zero change time really is used.
    SetAlert(2);
    m_pLight->Update();
    EXPECT_TRUE(std::isfinite(Multiplier()));
    EXPECT_TRUE(std::isfinite(m_pLight->m_fIntensity));

    // The previous target has to be cleared too, or the next blend would start from the old
    // threat.
    m_pLight->Reset(nullptr);
    EXPECT_EQ(Multiplier(), 0.0f);
    EXPECT_EQ(m_pLight->m_fBlendTimer, 0.0f);
    EXPECT_EQ(m_pLight->m_fPreviousTarget, 0.0f);
    EXPECT_EQ(m_pLight->m_fCurrentTarget, 0.0f);
    EXPECT_EQ(m_pLight->m_fPhase, 0.0f);
}

TEST_F(DeathLightTest, CalmFoesLeaveTheLightDark)
{
    // One update puts the flicker at its peak, so a fixed amount added to the multiplier would
    // show here. A dark light must stay exactly at zero.
    m_pLight->Update();
    EXPECT_EQ(Multiplier(), 0.0f);
    EXPECT_EQ(m_pLight->m_fIntensity, 0.0f) << "below the push threshold";
}

TEST_F(DeathLightTest, InEpisode3TheManagerSwitchesTheLightOffOnlyOnceItHasFadedOut)
{
    m_pManager->m_iEpisode = 3;
    // The light starts switched off, so a set flag after Frame comes from the manager.
    m_pLight->m_uiBaseFlags &= ~Bnf_Enabled;
    SetAlert(1);
    Frame();
    EXPECT_NE(m_pLight->m_uiBaseFlags & Bnf_Enabled, 0u) << "a foe turned amber";
    for (int i = 0; i < 3; ++i)
        m_pLight->Update();

    SetAlert(0);
    // One update covers half of the fade, so the foe is calm but the light still glows; calm alone
    // must not switch it off.
    m_pLight->Update();
    ASSERT_NE(Multiplier(), 0.0f);
    Frame();
    EXPECT_NE(m_pLight->m_uiBaseFlags & Bnf_Enabled, 0u) << "still fading out";
    // Two more updates pass the end of the 0.25 s blend, the multiplier reaches exactly zero, and
    // the next Frame may clear the flag.
    m_pLight->Update();
    m_pLight->Update();
    ASSERT_EQ(Multiplier(), 0.0f);
    Frame();
    EXPECT_EQ(m_pLight->m_uiBaseFlags & Bnf_Enabled, 0u);
}
