// The overlay's hot keys with a fake keyboard, over the built managers of the
// application's list and fakes of those not built yet: manager switches,
// stages, values and their messages, the clock, render flags, colours, cameras,
// the grid and windows, and the memory report files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "actor/OvNavMeshManager.h"
#include "anim/OvAnimationManager.h"
#include "audio/OvAudioManager.h"
#include "core/OvRandom.h"
#include "physics/OvPhysicsDebugDraw.h"
#include "physics/OvPhysicsDebugDrawSink.h"
#include "physics/OvPhysicsManager.h"
#include "platform/OvInputManager.h"
#include "platform/OvKeyboard.h"
#include "render/OvAreaManager.h"
#include "render/OvEntityManager.h"
#include "render/OvPortalManager.h"
#include "render/OvRenderState.h"
#include "render/OvSgEntityNode.h"
#include "render/OvSgLocatorNode.h"
#include "render/OvSgRenderNode.h"
#include "render/debug/OvGadgetManager.h"
#include "render/gl/OvGLMaterialState.h"
#include "render/gl/OvTextureManager.h"
#include "render/light/OvLightManager.h"
#include "runtime/OvClockManager.h"
#include "runtime/OvFileManager.h"
#include "runtime/OvMemoryManager.h"
#include "tests/tools/overlay/OvROSTestFixture.h"
#include "tools/overlay/OvRosSgOutputWindowNode.h"
#include "world/OvCameraManager.h"
#include "world/OvSceneGraphManager.h"
#include "world/OvSgCameraNode.h"

namespace
{
// These values index the keyboard's 256-entry arrays and match the USB HID keyboard codes. Tests
// add small offsets to them, so the runs must stay consecutive: kPad1 + 5 is 0x5E, keypad 6, and
// kKey1 + 4 is 0x22, the digit 5.
enum : uint32_t
{
    kKeyC = 0x06,
    kKeyG = 0x0A,
    kKeyM = 0x10,
    kKeyP = 0x13,
    kKeyR = 0x15,
    kKeyT = 0x17,
    kKey1 = 0x1E,
    kBackspace = 0x2A,
    kMinus = 0x2D,
    kHash = 0x32,
    kF2 = 0x3B,
    kF3 = 0x3C,
    kF4 = 0x3D,
    kF5 = 0x3E,
    kF6 = 0x3F,
    kF7 = 0x40,
    kF8 = 0x41,
    kF11 = 0x44,
    kHome = 0x4A,
    kPadMinus = 0x56,
    kPad1 = 0x59,
    kPad8 = 0x60,
    kPad0 = 0x62,
    kCtrl = 0xE0,
    kShift = 0xE1,
    kAlt = 0xE2,
};

// A manager that has nothing but a name and the base class's flag words, which is enough for a
// test to find it through the application's list and see a hot key change its flags.
class FakeManager : public OvManagerBase
{
public:
    explicit FakeManager(const char* pcName)
    {
        // Bnf_Static is set on the managers this file owns itself, here through a unique_ptr and
        // later on the stack, where no AddRef and Release pair governs their life.
        m_uiExtFlags |= Bnf_Static;
        SetName(pcName);
    }
};

std::string ReadFile(const std::filesystem::path& rPath)
{
    std::ifstream in(rPath, std::ios::binary);
    // A file that cannot be opened leaves the stream failed, so both iterators are equal and the
    // result is an empty string. A caller that must tell a missing file from an empty one has to
    // check that it exists first.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
}  // namespace

// Links the real managers and the fakes into one application list, gives the overlay a keyboard
// the tests write directly, and puts the shared state back afterwards. The built managers outlive
// a test, so a value that TearDown does not restore has to be restored by the test that changes
// it.
class OvROSHotKeysTest : public OvROSTest
{
protected:
    void SetUp() override
    {
        OvROSTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so without this check
        // the code below would run on a half-built fixture.
        if (HasFatalFailure())
            return;
        // The built managers the table reaches, then the fakes, in the application's list.
        m_Managers = {OvInputManager::Get(),    OvEntityManager::Get(),     OvCameraManager::Get(),
                      OvLightManager::Get(),    OvAnimationManager::Get(),  OvNavMeshManager::Get(),
                      OvPhysicsManager::Get(),  OvAreaManager::Get(),       OvPortalManager::Get(),
                      OvAudioManager::Get(),    OvSceneGraphManager::Get(), OvGadgetManager::Get()};
        for (const char* pcName : {"OvTerrainManager", "OvParticleManager", "OvVParticleManager",
                                   "OvMdlParticleManager", "OvAmbientFxManager"})
        {
            // The unique_ptr keeps each fake at a fixed address while m_Fakes grows, so the raw
            // pointers stored in m_Managers and in the list links stay valid.
            m_Fakes.push_back(std::make_unique<FakeManager>(pcName));
            m_Managers.push_back(m_Fakes.back().get());
        }
        OvManagerBase* pPrevious = nullptr;
        for (OvManagerBase* pManager : m_Managers)
        {
            // The check comes before the push into m_Saved, so when a manager is null m_Saved
            // holds just the ones already linked. TearDown loops over m_Saved for that reason.
            ASSERT_NE(pManager, nullptr);
            // Both flag words are saved before any key is pressed, at the same index as the
            // manager has in m_Managers.
            m_Saved.push_back({pManager->m_uiBaseFlags, pManager->m_uiManagerFlags});
            if (pPrevious)
                pPrevious->m_pNextManager = pManager;
            else
                m_pApp->m_pFirstManager = pManager;
            pPrevious = pManager;
        }
        // The last manager may still carry a link from elsewhere, so the end of the list is set
        // explicitly.
        pPrevious->m_pNextManager = nullptr;
        m_pApp->m_apCachedManagers[OvCached_Area] = OvAreaManager::Get();
        m_pApp->m_apCachedManagers[OvCached_Audio] = OvAudioManager::Get();
        m_pClock = OvClockManager::Get();
        // The clock is reached through its cached slot alone; it is not part of m_Managers, so its
        // state is saved and reset separately.
        m_pApp->m_apCachedManagers[OvCached_Clock] = m_pClock;
        m_fSavedScale = m_pClock->m_fTimeScale;

        m_pEntities = OvEntityManager::Get();
        // The entity manager is opened only when no default render state exists yet. The flag is
        // set after the ASSERT, so TearDown closes the manager only if this SetUp really opened
        // it.
        if (!OvGetDefaultRenderState())
        {
            ASSERT_EQ(m_pEntities->Open(), 1);
            m_bEntitiesOpened = true;
        }
        m_pOverlay->SetInputDevices(&m_Keyboard, nullptr);
    }

    void TearDown() override
    {
        // m_Keyboard is a member of the fixture, so the overlay has to let go of its address
        // before the fixture is destroyed. The null checks in this method cover a SetUp that
        // stopped early.
        if (m_pOverlay)
            m_pOverlay->SetInputDevices(nullptr, nullptr);
        if (m_bEntitiesOpened)
            m_pEntities->Close();
        if (m_pClock)
        {
            m_pClock->m_fTimeScale = m_fSavedScale;
            // A test may stop while the clock is paused or has a request waiting. Clearing the
            // pause state and the requests together keeps the next test from starting with time
            // standing still.
            m_pClock->m_bPaused = m_pClock->m_bWasPaused = m_pClock->m_bPauseRequest = m_pClock->m_bResumeRequest = 0;
            m_pClock->m_iStepFrames = 0;
        }
        for (size_t i = 0; i < m_Saved.size(); ++i)
        {
            m_Managers[i]->m_uiBaseFlags = m_Saved[i].first;
            m_Managers[i]->m_uiManagerFlags = m_Saved[i].second;
            // The links are cut rather than restored, so no built manager keeps pointing at a fake
            // that is destroyed with the fixture.
            m_Managers[i]->m_pNextManager = nullptr;
        }
        if (m_pApp)
        {
            // The list head and the cached slots are emptied before the base TearDown runs, while
            // the fakes they may lead to still exist.
            m_pApp->m_pFirstManager = nullptr;
            for (OvManagerBase*& rpCached : m_pApp->m_apCachedManagers)
                rpCached = nullptr;
        }
        OvROSTest::TearDown();
    }

    OvManagerBase* Named(const char* pcName) { return m_pApp->FindManager(pcName); }

    // One call with this key gone up and the modifiers held.
    void Release(uint32_t uiKey, std::initializer_list<uint32_t> modifiers = {})
    {
        // Clearing before and after makes each call a frame of its own: no key of an earlier call
        // is seen, and none is left for a later HandleDebugMenu call.
        Clear();
        for (uint32_t k : modifiers)
            m_Keyboard.m_auiCurrent[k] = 1;
        m_Keyboard.m_auiReleased[uiKey] = 1;
        m_pOverlay->HandleDebugMenu();
        Clear();
    }
    // One call with these keys held.
    void Hold(std::initializer_list<uint32_t> keys)
    {
        // No released entry is set here, so this drives what acts while keys are down. With an
        // empty list it is a frame without any input.
        Clear();
        for (uint32_t k : keys)
            m_Keyboard.m_auiCurrent[k] = 1;
        m_pOverlay->HandleDebugMenu();
        Clear();
    }
    void Clear()
    {
        for (uint32_t i = 0; i < 256; ++i)
            m_Keyboard.m_auiCurrent[i] = m_Keyboard.m_auiReleased[i] = m_Keyboard.m_auiPressed[i] = 0;
    }
    std::string Message(int i) const
    {
        // GetCString can give null for a text, and building a std::string from null is undefined,
        // so null is turned into an empty string.
        const char* pc = m_pOverlay->m_aMessages[i].m_Text.GetCString();
        return pc ? pc : "";
    }

    std::vector<OvManagerBase*> m_Managers;
    std::vector<std::unique_ptr<FakeManager>> m_Fakes;
    // Base flags first, manager flags second, for the manager at the same index in m_Managers.
    std::vector<std::pair<uint32_t, uint32_t>> m_Saved;
    OvClockManager* m_pClock = nullptr;
    float m_fSavedScale = 1.0f;
    OvEntityManager* m_pEntities = nullptr;
    bool m_bEntitiesOpened = false;
    OvBaseKeyboard m_Keyboard;
};

TEST_F(OvROSHotKeysTest, EachManagerSwitchFlipsItsDebugViewAndSetsItsFlagWordBits)
{
    struct Row
    {
        uint32_t m_uiKey;
        std::vector<uint32_t> m_Modifiers;
        const char* m_pcManager;
        bool m_bFull;
    };
    // The modifiers choose the manager, so one function key appears in several rows: F7 alone,
    // with Alt and with Ctrl reach three different managers. F5 alone has two rows because one
    // press flips two managers.
    const Row aRows[] = {
        {kF2, {kCtrl}, "OvInputManager", true},
        {kF3, {kCtrl}, "OvTerrainManager", false},
        {kF2, {}, "OvEntityManager", true},
        {kF3, {}, "OvCameraManager", false},
        {kF5, {}, "OvParticleManager", true},
        {kF5, {}, "OvVParticleManager", true},
        {kF5, {kShift}, "OvMdlParticleManager", true},
        {kF6, {}, "OvAnimationManager", true},
        {kF7, {}, "OvNavMeshManager", true},
        {kF7, {kAlt}, "OvAmbientFxManager", true},
        {kF7, {kCtrl}, "OvPhysicsManager", true},
        {kF8, {}, "OvAreaManager", false},
        {kF8, {kShift}, "OvPortalManager", false},
        {kF8, {kShift, kCtrl}, "OvPortalManager", false},
        {kF11, {}, "OvAudioManager", true},
    };
    for (const Row& rRow : aRows)
    {
        SCOPED_TRACE(rRow.m_pcManager);
        OvManagerBase* pManager = Named(rRow.m_pcManager);
        ASSERT_NE(pManager, nullptr);
        // Each row starts with its manager's view off and bits 4 and 5 clear, so the first press
        // must turn it on whatever an earlier row left behind.
        pManager->m_uiBaseFlags &= ~Bnf_ActiveDebugRender;
        pManager->m_uiManagerFlags &= ~0x30u;
        for (int iPress = 0; iPress < 2; ++iPress)
        {
            Clear();
            for (uint32_t k : rRow.m_Modifiers)
                m_Keyboard.m_auiCurrent[k] = 1;
            m_Keyboard.m_auiReleased[rRow.m_uiKey] = 1;
            m_pOverlay->HandleDebugMenu();
            const bool bOn = iPress == 0;
            EXPECT_EQ((pManager->m_uiBaseFlags & Bnf_ActiveDebugRender) != 0, bOn);
            // A full row sets 0x10 and 0x20 together, the others just 0x10, and the second press
            // clears both. F3 alone therefore gives 0x10 and then 0, while F2 alone gives 0x30 and
            // then 0.
            EXPECT_EQ(pManager->m_uiManagerFlags & 0x30u, bOn ? (rRow.m_bFull ? 0x30u : 0x10u) : 0u);
        }
    }
}

TEST_F(OvROSHotKeysTest, F7WithCtrlAndAltAndF8WithCtrlAloneSwitchNothing)
{
    std::vector<uint32_t> before;
    // Packs both words into one value for comparison: the low 16 bits of the manager flags move to
    // the upper half, so a change of 0x30 there shows up as 0x300000.
    for (OvManagerBase* pManager : m_Managers)
        before.push_back(pManager->m_uiBaseFlags ^ (pManager->m_uiManagerFlags << 16));
    const uint32_t uiCollision = OvCollDebugInfo();
    Release(kF7, {kCtrl, kAlt});
    Release(kF8, {kCtrl});
    for (size_t i = 0; i < m_Managers.size(); ++i)
        EXPECT_EQ(m_Managers[i]->m_uiBaseFlags ^ (m_Managers[i]->m_uiManagerFlags << 16), before[i])
            << m_Managers[i]->GetName();
    EXPECT_EQ(OvCollDebugInfo(), uiCollision);

    // Shift+F7 steps the collision view through its nine modes.
    OvCollDebugInfo() = 8;
    // The mode was set to 8, the last of the values 0 to 8, so one step has to wrap round to 0.
    Release(kF7, {kShift});
    EXPECT_EQ(OvCollDebugInfo(), 0u);
    // The collision mode is global and TearDown does not know it, so the test puts the old value
    // back.
    OvCollDebugInfo() = uiCollision;
}

TEST_F(OvROSHotKeysTest, ShiftF2MarksOnlyTheExactLocatorsOfTheEntityManager)
{
    auto* pLocator = new OvSgLocatorNode;
    auto* pEntity = new OvSgEntityNode;
    m_pEntities->AppendSgNode(pLocator);
    m_pEntities->AppendSgNode(pEntity);
    // The entity node starts with the bit set, so finding it clear after the press shows that the
    // key actively removes it from nodes that are not plain locators, instead of merely passing
    // them by.
    pEntity->m_uiBaseFlags |= Bnf_ActiveDebugRender;
    Release(kF2, {kShift});
    EXPECT_NE(pLocator->m_uiBaseFlags & Bnf_ActiveDebugRender, 0u);
    EXPECT_EQ(pEntity->m_uiBaseFlags & Bnf_ActiveDebugRender, 0u);
    Release(kF2, {kShift});
    EXPECT_EQ(pLocator->m_uiBaseFlags & Bnf_ActiveDebugRender, 0u);
    // The entity manager outlives the test, so both nodes must leave its list again.
    m_pEntities->RemoveSgNode(pLocator);
    m_pEntities->RemoveSgNode(pEntity);
}

TEST_F(OvROSHotKeysTest, F4StepsTheLightDebugStagesAndTheFifthPressShowsTheViewAgain)
{
    OvLightManager* pLights = OvLightManager::Get();
    // Only the stage value is reset here. The first press is expected to switch the view on, so
    // the walk also relies on the view being off at the start.
    pLights->m_uiLightDebug = 0;
    struct Stage
    {
        bool m_bView;
        uint32_t m_uiBits;
    };
    // The expected state after each press: view on with bits 0, then 1, then 2, then view off with
    // the bits back at 0, and the fifth press repeats the first. The cycle is thus four presses
    // long.
    const Stage aStages[] = {{true, 0}, {true, 1}, {true, 2}, {false, 0}, {true, 0}};
    for (const Stage& rStage : aStages)
    {
        Release(kF4);
        EXPECT_EQ((pLights->m_uiBaseFlags & Bnf_ActiveDebugRender) != 0, rStage.m_bView);
        EXPECT_EQ(pLights->m_uiManagerFlags & 0x30u, rStage.m_bView ? 0x30u : 0u);
        EXPECT_EQ(pLights->m_uiLightDebug, rStage.m_uiBits);
    }
    // TearDown restores the flag words but not this field, so it is cleared by hand.
    pLights->m_uiLightDebug = 0;
}

TEST_F(OvROSHotKeysTest, LevelOfDetailMipBiasAndVolumeStopAtTheirLimitsWithTheirMessages)
{
    // Starts at the lower limit, so a further step down must leave -1 in place and still post its
    // message.
    m_pWindows->SetLevelOfDetailSetting(-1);
    Release(kPadMinus, {kCtrl});
    EXPECT_EQ(m_pWindows->GetLevelOfDetailSetting(), -1);
    EXPECT_EQ(Message(0), "Env Detail:-1");

    OvTextureManager* pTextures = OvTextureManager::Get();
    const float fSavedBias = pTextures->GlobalMipMapBias;
    // Half a unit below the limit, two presses are enough to run into it: the result is exactly
    // 8.0 and not a value past it. The negative side is tested the same way from -7.5 with Shift
    // added.
    pTextures->GlobalMipMapBias = 7.5f;
    Release(kKeyM, {kCtrl});
    Release(kKeyM, {kCtrl});
    EXPECT_FLOAT_EQ(pTextures->GlobalMipMapBias, 8.0f);
    EXPECT_EQ(Message(0), "MipMap Offset 8.0");
    pTextures->GlobalMipMapBias = -7.5f;
    Release(kKeyM, {kCtrl, kShift});
    Release(kKeyM, {kCtrl, kShift});
    EXPECT_FLOAT_EQ(pTextures->GlobalMipMapBias, -8.0f);
    pTextures->GlobalMipMapBias = fSavedBias;

    OvAudioManager* pAudio = OvAudioManager::Get();
    const float fSavedVolume = pAudio->GetMasterVolume();
    // The start value is neither end of the switch. The first press turns any such volume to 0,
    // and the second goes to full volume, 1.0, and not back to 0.5.
    pAudio->SetMasterVolume(0.5f);
    Release(kF11, {kShift});
    EXPECT_FLOAT_EQ(pAudio->GetMasterVolume(), 0.0f);
    EXPECT_EQ(Message(0), "MasterVolume OFF");
    Release(kF11, {kShift});
    EXPECT_FLOAT_EQ(pAudio->GetMasterVolume(), 1.0f);
    EXPECT_EQ(Message(0), "MasterVolume 1.0f");
    pAudio->SetMasterVolume(fSavedVolume);
}

TEST_F(OvROSHotKeysTest, TimeScaleGoesBelowZeroWithShiftFlipsAndResetsWithBackspace)
{
    m_pClock->m_fTimeScale = 0.01f;
    // The two calls together take 0.02 off: 0.01 becomes -0.01, which shows that Shift lets the
    // scale cross zero.
    Hold({kMinus, kShift});
    Hold({kMinus, kShift});
    EXPECT_NEAR(m_pClock->m_fTimeScale, -0.01f, 1e-6f);
    // rfind with position 0 is a starts-with test, so further digits printed after -0.01 do not
    // matter.
    EXPECT_EQ(Message(3).rfind("TimeScale: -0.01", 0), 0u) << Message(3);
    // With Shift, Backspace changes the sign, from -0.01 to 0.01. Without Shift it sets 1.0, as
    // checked further down.
    Release(kBackspace, {kShift});
    EXPECT_NEAR(m_pClock->m_fTimeScale, 0.01f, 1e-6f);
    // Minus alone stops at 0.
    Hold({kMinus});
    // The scale was 0.01 before the first of these two calls, so the second one would take it
    // below zero if the limit were not kept.
    Hold({kMinus});
    EXPECT_FLOAT_EQ(m_pClock->m_fTimeScale, 0.0f);
    Release(kBackspace);
    EXPECT_FLOAT_EQ(m_pClock->m_fTimeScale, 1.0f);
    EXPECT_EQ(Message(3), "TimeScale: 1.0");
    // The old text is wiped first, otherwise the message from the previous press would still be
    // there and hide whether a new one was posted.
    m_pOverlay->m_aMessages[3].m_Text = "";
    Release(kBackspace);
    EXPECT_EQ(Message(3), "") << "no message when it was 1.0 already";
}

TEST_F(OvROSHotKeysTest, PPausesAndHashLetsExactlyOneFrameOfTimePass)
{
    // The time source is a lambda without captures, so the time it returns must be static. The
    // nine ticks of this test add 144000 microseconds, which stays below a second and needs no
    // carry.
    static OvTimeval s_Now{100, 0};
    m_pClock->SetTimeSource([](void*) { return s_Now; }, nullptr);
    m_pClock->RestartTimer();
    auto tick = [this]() {
        s_Now.m_iMicroseconds += 16000;
        m_pClock->ClockTick();
        return m_pClock->m_fFrameTime;
    };
    Release(kKeyP);
    EXPECT_EQ(Message(2), "Paused");
    tick();
    tick();
    // Only the third tick is checked, which leaves the pause request two ticks to take hold.
    EXPECT_FLOAT_EQ(tick(), 0.0f);
    Release(kHash);
    int iFramesWithTime = 0;
    // Counting over four ticks checks that a single frame gets time without fixing which of them
    // it is. The clock must then be standing still again.
    for (int i = 0; i < 4; ++i)
        iFramesWithTime += tick() > 0.0f ? 1 : 0;
    EXPECT_EQ(iFramesWithTime, 1);
    Release(kKeyP);
    EXPECT_EQ(Message(2), "Unpaused");
    tick();
    EXPECT_GT(tick(), 0.0f);
    // TearDown resets the pause state but not the time source, so the source is removed here.
    m_pClock->SetTimeSource(nullptr, nullptr);
}

TEST_F(OvROSHotKeysTest, RenderFlagAndHighlightKeysReachTheRendererAndTheCollisionView)
{
    uint32_t& rFlags = OvGetDefaultRenderState()->m_uiFlags;
    const uint32_t uiSaved = rFlags;
    // With the low three bits clear, the first press of each key must switch its flag on, whatever
    // an earlier test left in the shared render state.
    rFlags &= ~0x7u;
    Release(kKeyT, {kCtrl});
    EXPECT_EQ(Message(0), "Textures Off");
    EXPECT_TRUE(OvRenderDebugTexturesOff());
    Release(kKeyT, {kCtrl});
    EXPECT_EQ(Message(0), "Textures On");
    EXPECT_FALSE(OvRenderDebugTexturesOff());

    auto* pMaterial = NamedMaterial("Rebuilt");
    // The changed bit is cleared first, so finding it set afterwards proves that switching the
    // culling marked this existing material for an update.
    pMaterial->m_uiExtFlags &= ~OV_MATERIAL_PARAMETERS_CHANGED;
    Release(kKeyC, {kCtrl});
    EXPECT_EQ(rFlags & 0x4u, 0x4u);
    EXPECT_EQ(Message(0), "Backface Culling Off");
    EXPECT_NE(pMaterial->m_uiExtFlags & OV_MATERIAL_PARAMETERS_CHANGED, 0u);
    rFlags = uiSaved;

    OvSceneGraphManager* pScenes = OvSceneGraphManager::Get();
    pScenes->m_uiDebugHighlight = 0;
    Release(kKeyR, {kCtrl});
    EXPECT_EQ(pScenes->m_uiDebugHighlight, 1u);
    // The scene graph manager's word went from 0 to 1, and the physics debug draw has to report
    // the same word, so one key serves both.
    EXPECT_EQ(OvPhysicsDebugDraw::Shared().GetHighlightWord(), 1u);
    pScenes->m_uiDebugHighlight = 0;
}

// A quick Ctrl+t whose two keys both go up between two frames still counts the
// Ctrl; a Ctrl let go a frame earlier does not.
TEST_F(OvROSHotKeysTest, AModifierLetGoInTheFrameTheKeyGoesUpStillCounts)
{
    uint32_t& rFlags = OvGetDefaultRenderState()->m_uiFlags;
    const uint32_t uiSaved = rFlags;
    rFlags &= ~0x7u;
    Clear();
    // Both keys are in the released array and neither is in the current one, so the Ctrl can be
    // found only by looking at the keys that went up in this frame.
    m_Keyboard.m_auiReleased[kKeyT] = m_Keyboard.m_auiReleased[kCtrl] = 1;
    m_pOverlay->HandleDebugMenu();
    EXPECT_EQ(Message(0), "Textures Off");
    // This frame has the T release but no trace of Ctrl. Had it counted as Ctrl+T, the message
    // would have changed to "Textures On".
    Release(kKeyT);
    EXPECT_EQ(Message(0), "Textures Off");
    EXPECT_TRUE(OvRenderDebugTexturesOff());
    rFlags = uiSaved;
}

TEST_F(OvROSHotKeysTest, KeypadColoursSetTheClearColourAndGridTintsAndKeypadEightRandomisesEveryFrame)
{
    auto* pMain = m_pWindows->SpawnWindow();
    ASSERT_NE(pMain, nullptr);
    OvSgWindowNodeBase* pSavedDefault = m_pWindows->m_pDefaultWindow;
    // The keypad colours go to the default window, so the spawned one takes that place until the
    // end of the test.
    m_pWindows->m_pDefaultWindow = pMain;
    auto* pGrid = new OvSgRenderNode;
    pGrid->AddRef();
    pGrid->SetName("GadTools_Grid:0");
    OvGadgetManager::Get()->AppendSgNode(pGrid);
    // Opened after the grid has been listed, because the overlay looks for the grid when it opens.
    ASSERT_EQ(m_pOverlay->Open(), 1);

    struct Row
    {
        uint32_t m_uiClear;
        float m_fMul;
        OvVector4 m_Add;
    };
    // Rows follow keypad 1 to 6. Each holds the packed clear colour, the factor expected for the
    // grid's x, y and z, and the colour added to it.
    const Row aRows[6] = {
        {0x00000000u, 0.5f, {0, 0, 0, 1}},       {0x00404040u, 0.6f, {0, 0, 0, 1}},
        {0x007F7F7Fu, 1.0f, {0, 0, 0, 1}},       {0x00C0BFC0u, 1.0f, {0.1f, 0.1f, 0.1f, 1}},
        {0x00FFFFFFu, 1.0f, {0.2f, 0.2f, 0.2f, 1}}, {0x0040C4FFu, 1.0f, {0, 0.3f, 0.5f, 1}},
    };
    for (uint32_t i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        Release(kPad1 + i);
        EXPECT_EQ(pMain->m_PackedClearColour.GetWord(), aRows[i].m_uiClear);
        // The float colour must agree with the packed word. The red byte is bits 16 to 23: for
        // 0x0040C4FF it is 0x40, so r times 255 is 64.
        EXPECT_FLOAT_EQ(pMain->ClearColour.r * 255.0f, float((aRows[i].m_uiClear >> 16) & 0xFF));
        const OvRenderColours& rColours = pGrid->m_State.m_Colours;
        EXPECT_FLOAT_EQ(rColours.ColourMul.x, aRows[i].m_fMul);
        EXPECT_FLOAT_EQ(rColours.ColourMul.w, 1.0f);
        EXPECT_FLOAT_EQ(rColours.ColourAdd.y, aRows[i].m_Add.y);
        EXPECT_FLOAT_EQ(rColours.ColourAdd.z, aRows[i].m_Add.z);
    }

    // Keypad 8: every call draws two raw numbers for a new opaque colour.
    Release(kPad8);
    for (int iFrame = 0; iFrame < 3; ++iFrame)
    {
        // The numbers are drawn from a copy of the engine, so looking ahead does not use them up
        // and the overlay draws the same two.
        OvRandom copy = OvRandom::Engine();
        const uint32_t r1 = copy.Next();
        const uint32_t r2 = copy.Next();
        Hold({});
        // The first number gives the top bit of each channel and the second the lower seven, so
        // the masks cover every colour bit once. With r1 0x00FF0000 and r2 0x00000012 the result
        // is 0xFF800012.
        EXPECT_EQ(pMain->m_PackedClearColour.GetWord(), (r1 & 0x808080u) | (r2 & 0x7F7F7Fu) | 0xFF000000u);
        EXPECT_FLOAT_EQ(pGrid->m_State.m_Colours.ColourMul.x, 1.0f) << "the grid keeps its tints";
    }
    Release(kPad1);
    const uint32_t uiSettled = pMain->m_PackedClearColour.GetWord();
    // A frame without input must leave the colour alone, which shows that keypad 1 ended the
    // random mode started by keypad 8.
    Hold({});
    EXPECT_EQ(pMain->m_PackedClearColour.GetWord(), uiSettled);

    m_pOverlay->Close();
    // The application outlives Open and Close here, so its lists are emptied to keep entries out
    // of later work.
    m_pApp->m_UpdateList.Empty();
    m_pApp->m_RenderList.Empty();
    m_pApp->m_EndFrameList.Empty();
    OvNodeBase::Release(pGrid);
    OvGadgetManager::Get()->RemoveSgNode(pGrid);
    m_pWindows->m_pDefaultWindow = pSavedDefault;
    OvNodeBase::Release(pMain);
}

TEST_F(OvROSHotKeysTest, CameraShortNamesAndTheNextCameraSkipShadowCameras)
{
    struct Name
    {
        const char* m_pcName;
        const char* m_pcShort;
    };
    const Name aNames[] = {{"a|b/c", "c"}, {"a/", ""}, {"/top", "/top"}, {"x\\y", "y"}, {"plain", "plain"}};
    for (const Name& rName : aNames)
        EXPECT_STREQ(OvROSCameraShortName(rName.m_pcName), rName.m_pcShort) << rName.m_pcName;
    EXPECT_STREQ(OvROSCameraShortName(nullptr), "NoName");

    // A camera list of its own, linked by hand.
    OvCameraManager cameras;
    cameras.m_uiExtFlags |= Bnf_Static;
    std::vector<OvSgCameraNode*> list;
    // The three shadow names differ in case and in where the word stands, so the skip has to
    // search the whole name without regard to case.
    for (const char* pcName : {"ShadowFirst", "Near", "my_SHADOW_cam", "Cascade|shadow2", "Far"})
    {
        list.push_back(new OvSgCameraNode);
        list.back()->AddRef();
        list.back()->SetName(pcName);
        if (list.size() > 1)
            list[list.size() - 2]->m_pNextInstance = list.back();
    }
    cameras.m_pSgNodes = list[0];
    // From "Near" at index 1 the search passes the two shadow cameras at 2 and 3 and stops at
    // "Far", index 4.
    EXPECT_EQ(OvROSNextCamera(&cameras, list[1]), list[4]);
    EXPECT_EQ(OvROSNextCamera(&cameras, list[4]), list[0]) << "the list's first, whatever its name";
    EXPECT_EQ(OvROSNextCamera(&cameras, list[0]), list[1]);
    // The hand-made list is taken off the stack manager before the cameras are released, so it
    // does not end its life holding links to them.
    cameras.m_pSgNodes = nullptr;
    for (OvSgCameraNode* pCamera : list)
    {
        pCamera->m_pNextInstance = nullptr;
        OvNodeBase::Release(pCamera);
    }
}

TEST_F(OvROSHotKeysTest, DebugCameraPresetResetAndSwitchKeys)
{
    OvCameraManager* pCameras = OvCameraManager::Get();
    OvSgCameraNode* pSavedDebug = pCameras->m_pDebugCamera;
    const uint32_t uiSavedFlags = pCameras->m_uiFlags;
    auto* pDebug = new OvSgCameraNode;
    pDebug->AddRef();
    pCameras->m_pDebugCamera = pDebug;

    Hold({kKeyG, kShift});
    // A reference to the camera's own matrix, not a copy, so the checks after the reset below read
    // the new values through it.
    const OvMatrix44& l = *pDebug->GetLocalMatrix();
    EXPECT_FLOAT_EQ(l.m[0][0], -0.5274993f);
    EXPECT_FLOAT_EQ(l.m[1][1], 0.9454101f);
    EXPECT_FLOAT_EQ(l.m[2][2], -0.4987016f);
    EXPECT_FLOAT_EQ(l.m[3][0], -302.15079f);
    EXPECT_FLOAT_EQ(l.m[3][2], 111.392982f);

    // Speed, field of view and far plane are moved off the expected values, so the checks prove
    // that Ctrl+Home writes them.
    m_pOverlay->CameraMoveSpeed = 10.0f;
    pDebug->HorizFov = 30.0f;
    pDebug->FarZ = 100.0f;
    Release(kHome, {kCtrl});
    EXPECT_FLOAT_EQ(l.m[3][0], 0.0f);
    EXPECT_FLOAT_EQ(l.m[0][0], 1.0f);
    EXPECT_FLOAT_EQ(pDebug->HorizFov, 60.0f);
    EXPECT_FLOAT_EQ(pDebug->VertFov, 60.0f);
    EXPECT_FLOAT_EQ(pDebug->NearZ, 0.1f);
    EXPECT_FLOAT_EQ(pDebug->FarZ, 5000.0f);
    EXPECT_FLOAT_EQ(m_pOverlay->CameraMoveSpeed, 1.0f);

    // "c" switches the debug camera's use, naming the main window's camera after.
    auto* pMain = m_pWindows->SpawnWindow();
    OvSgWindowNodeBase* pSavedDefault = m_pWindows->m_pDefaultWindow;
    m_pWindows->m_pDefaultWindow = pMain;
    auto* pGame = new OvSgCameraNode;
    pGame->AddRef();
    // The message is expected to show the short name, which drops everything up to the last
    // separator and leaves "Follow".
    pGame->SetName("Level|Cams/Follow");
    pMain->SetActiveCamera(pGame);
    pCameras->SetDebugCameraOverride(0);
    Release(kKeyC);
    EXPECT_EQ(pCameras->IsDebugCameraOverride(), 1);
    EXPECT_EQ(Message(0), "Using Debug Camera");
    Release(kKeyC);
    EXPECT_EQ(pCameras->IsDebugCameraOverride(), 0);
    EXPECT_EQ(Message(0), "Using Camera Follow");

    pMain->SetActiveCamera(nullptr);
    m_pWindows->m_pDefaultWindow = pSavedDefault;
    OvNodeBase::Release(pMain);
    OvNodeBase::Release(pGame);
    pCameras->m_pDebugCamera = pSavedDebug;
    pCameras->m_uiFlags = uiSavedFlags;
    OvNodeBase::Release(pDebug);
}

TEST_F(OvROSHotKeysTest, GridKeysAndTheFiveWindowKeys)
{
    OvCameraManager* pCameras = OvCameraManager::Get();
    OvSgCameraNode* pSavedDebug = pCameras->m_pDebugCamera;
    auto* pDebug = new OvSgCameraNode;
    pDebug->AddRef();
    pCameras->m_pDebugCamera = pDebug;
    // The camera's x and z differ from each other and from zero, so the checks can tell a moved
    // grid from one left at the origin.
    pDebug->WorldMatrix().SetTranslation(OvVector3(3.0f, 1.0f, -2.0f));
    auto* pGrid = new OvSgRenderNode;
    pGrid->AddRef();
    pGrid->SetName("GadTools_Grid:0");
    pGrid->m_uiBaseFlags &= ~Bnf_Enabled;
    OvGadgetManager::Get()->AppendSgNode(pGrid);

    Release(kKeyG);
    EXPECT_NE(pGrid->m_uiBaseFlags & Bnf_Enabled, 0u);
    Release(kKeyM);
    EXPECT_EQ(Message(0), "Grid Moved To Camera");
    EXPECT_FLOAT_EQ(pGrid->GetLocalMatrix()->m[3][0], 3.0f);
    // Local and world matrix are both checked straight after the key, with no update between, so
    // the key must write the two itself.
    EXPECT_FLOAT_EQ(pGrid->WorldMatrix().m[3][2], -2.0f);
    Release(kKeyM, {kShift});
    EXPECT_EQ(Message(0), "Grid Reset");
    EXPECT_FLOAT_EQ(pGrid->GetLocalMatrix()->m[3][0], 0.0f);
    EXPECT_FLOAT_EQ(pGrid->WorldMatrix().m[3][2], 0.0f);
    Release(kKeyG);
    EXPECT_EQ(pGrid->m_uiBaseFlags & Bnf_Enabled, 0u);
    OvNodeBase::Release(pGrid);
    OvGadgetManager::Get()->RemoveSgNode(pGrid);
    pCameras->m_pDebugCamera = pSavedDebug;
    OvNodeBase::Release(pDebug);

    // Pointers to the overlay's own window fields, in the order of the digit keys 1 to 5, so that
    // the test can fill each field and then address it by key number.
    OvRosSgWindowNode** const appWindows[5] = {&m_pOverlay->m_pStatsWindow, &m_pOverlay->m_pTextureWindow,
                                               &m_pOverlay->m_pOutputWindow, &m_pOverlay->m_pHistogramWindow,
                                               &m_pOverlay->m_pRawStatsWindow};
    for (OvRosSgWindowNode** ppWindow : appWindows)
    {
        *ppWindow = new OvRosSgOutputWindowNode;
        (*ppWindow)->AddRef();
        (*ppWindow)->m_uiBaseFlags &= ~Bnf_ActiveRender;
    }
    for (uint32_t i = 0; i < 5; ++i)
    {
        Release(kKey1 + i);
        // After key i the windows 0 to i are visible and the rest hidden: after the key 3, where i
        // is 2, windows 0, 1 and 2 show and 3 and 4 do not. This also catches a key that touches
        // another window.
        for (uint32_t j = 0; j < 5; ++j)
            EXPECT_EQ(((*appWindows[j])->m_uiBaseFlags & Bnf_ActiveRender) != 0, j <= i) << i << " " << j;
    }
}

TEST_F(OvROSHotKeysTest, ShiftCtrlKeypadKeysWriteTheMemoryReportsIntoTheWorkingFolder)
{
    OvMemoryManagerBase::Get();
    // The cast gives null if the instance is not a manager, which the next line turns into a clear
    // failure.
    m_pApp->m_apCachedManagers[OvCached_File] = dynamic_cast<OvManagerBase*>(OvFileManager::s_pInstance);
    ASSERT_NE(m_pApp->m_apCachedManagers[OvCached_File], nullptr);
    namespace fs = std::filesystem;
    const fs::path saved = fs::current_path();
    // The process id keeps test runs that go on at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("ovros-hotkeys-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    // The working folder belongs to the whole process, so it must be set back before the test ends
    // and before the folder is removed.
    fs::current_path(folder);

    Release(kPad1, {kShift, kCtrl});
    Release(kPad0, {kShift, kCtrl});
    EXPECT_EQ(ReadFile(folder / "memory_report.txt"), "Memory manager report not available.\n");
    // The file must exist before its size is read, because file_size throws for a missing one.
    ASSERT_TRUE(fs::exists(folder / "brief_memory_dump.txt"));
    EXPECT_EQ(fs::file_size(folder / "brief_memory_dump.txt"), 0u);

    // A folder that cannot be written: nothing, and no crash.
    const fs::path locked = folder / "locked";
    fs::create_directories(locked);
    fs::current_path(locked);
    chmod(locked.c_str(), 0500);
    Release(kPad1, {kShift, kCtrl});
    Release(kPad0, {kShift, kCtrl});
    // Root may write in spite of the folder's mode, so the files can appear there and the check is
    // left out. The key presses still run.
    const bool bRoot = geteuid() == 0;
    if (!bRoot)
    {
        EXPECT_FALSE(fs::exists(locked / "memory_report.txt"));
        EXPECT_FALSE(fs::exists(locked / "brief_memory_dump.txt"));
    }
    // Write permission comes back first, so that the folder and whatever is in it can be removed.
    chmod(locked.c_str(), 0700);
    fs::current_path(saved);
    fs::remove_all(folder);
}
