#pragma once
// The demo episode run fixture: the game application with the real managers
// listed as the game lists them, the generated act loaded through the real
// loader and drawn in a small window, and the helpers the run tests share
// (keys, the pointer through SDL, the mini-games, the UI packages, the act's
// end as the pause screen runs it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "actor/OvActorIds.h"
#include "actor/OvSgActorNode.h"
#include "anim/OvAnimController.h"
#include "anim/OvDefAnimStreamNode.h"
#include "anim/OvAnimationManager.h"
#include "audio/OvAudioManager.h"
#include "audio/OvSgAudioNode.h"
#include "core/OvAttribute.h"
#include "core/OvMemoryFile.h"
#include "core/OvSgTransformNode.h"
#include "core/OvSpinLock.h"
#include "core/OvStringIdHash.h"
#include "core/OvXmlDocument.h"
#include "game/OvAdventureGameManager.h"
#include "game/hud/OvAdventureGame_OverlayManager.h"
#include "game/minigames/OvAdventureGame_MiniGameManager.h"
#include "game/minigames/Starwake_MiniCircuit.h"
#include "game/OvSgAdventureGame_CameraController.h"
#include "game/OvSgInteractableNode.h"
#include "game/hud/OvSgHudRadar.h"
#include "game/screens/OvAdventureGame_InventoryManager.h"
#include "game/screens/OvAdventureGame_ObjectivesManager.h"
#include "tools/demo/OvDemoObjectives.h"
#include "platform/OvSgThirdPersonInputControlNode.h"
#include "physics/OvCollShapeBox.h"
#include "physics/OvCollShapeGroup.h"
#include "physics/OvCollisionCache.h"
#include "physics/OvPhysicsManager.h"
#include "physics/OvSgBodyInstanceNode.h"
#include "platform/OvImageCaptureManagerBase.h"
#include "platform/OvInputManager.h"
#include "platform/OvKeyboard.h"
#include "render/OvReflectorNodes.h"
#include "render/OvResEntity.h"
#include "render/OvSgEntityNode.h"
#include "render/gl/OvDefTextureNode.h"
#include "render/debug/OvDebugManager.h"
#include "render/debug/OvPrimManager.h"
#include "render/gl/OvMaterialManager.h"
#include "render/gl/OvShader.h"
#include "render/gl/OvTextureManager.h"
#include "render/gl/OvPictureTestFixture.h"
#include "render/gl/OvResTexture.h"
#include "render/OvEntityShadowServices.h"
#include "render/OvSgEntityNode.h"
#include "render/light/OvLightManager.h"
#include "render/light/OvShadowManager.h"
#include "render/light/OvSgLightNode.h"
#include "render/post/OvSfxManager.h"
#include "render/post/OvSgBloom.h"
#include "render/post/OvSgAccumulate.h"
#include "render/post/OvSgBloomFilter.h"
#include "render/light/OvShadowManager.h"
#include "render/post/OvSgGodRays.h"
#include "render/post/OvSgSfxHeatHaze.h"
#include "tools/demo/OvDemoHeatHaze.h"
#include "tools/demo/OvDemoBeaconHack.h"
#include "tools/demo/OvDemoMiniGames.h"
#include "tools/demo/OvDemoPanelLights.h"
#include "tools/demo/OvDemoAssembly.h"
#include "logic/OvSgEventNode.h"
#include "logic/OvTriggerVolumeNode.h"
#include "fx/world/OvSgSfxLightningNode.h"
#include "fx/world/OvSgSfxArcCylinderNode.h"
#include "fx/world/OvSgSfxBranchedLightningNode.h"
#include "fx/world/OvSgSfxFountain.h"
#include "fx/world/OvSgSfxLensFlare.h"
#include "fx/world/OvSgSfxSwoosh.h"
#include "render/OvResEntity.h"
#include "fx/world/OvSgSfxTracer.h"
#include "render/OvSgEntityNode.h"
#include "render/gl/OvPostProcessManagerBase.h"
#include "runtime/OvMessageManager.h"
#include "logic/OvTimelineManager.h"
#include "runtime/OvDefAsyncFileHandle.h"
#include "runtime/OvDefFileNode.h"
#include "runtime/OvFileManager.h"
#include "runtime/OvPlatformInterfaces.h"
#include "runtime/OvTextureCreateInterface.h"
#include "runtime/Starwake_OvApp.h"
#include "script/OvScriptGameServices.h"
#include "script/OvSgLuaScriptNode.h"
#include "script/OvLuaScriptManager.h"
#include "tools/demo/OvDemoCurveFx.h"
#include "tools/demo/OvDemoCollectables.h"
#include "tools/demo/OvDemoEpisode.h"
#include "tools/pack/OvPackShaderCache.h"
#include "tools/demo/OvDemoFountain.h"
#include "tools/demo/OvDemoVorkan.h"
#include "game/foes/VorkanActor.h"
#include "game/OvAdventureGameActorHooks.h"
#include "game/foes/SkarnthrallActor.h"
#include "tools/demo/OvDemoSkarnthrall.h"
#include "tools/demo/OvDemoSkarn.h"
#include "game/foes/SkarnActor.h"
#include "game/foes/SkarnmiteActor.h"
#include "logic/OvSplineNode.h"
#include "tools/overlay/OvROSManager.h"
#include "tools/overlay/OvRosSgWindowNode.h"
#include "tools/overlay/OvRosSgTextureWindowNode.h"
#include "render/debug/OvGadgetManager.h"
#include "render/debug/OvGadgetNodes.h"
#include "fx/OvDefBasicParticleNode.h"
#include "fx/classic/OvDefParticleEmitterNode.h"
#include "fx/classic/OvSgParticleEmitterNode.h"
#include "fx/OvParticleContainerBase.h"
#include "fx/OvParticleManager.h"
#include "fx/OvSgBasicParticle.h"
#include "fx/OvSgBasicParticleNode.h"
#include "fx/OvSgParticleSystemNode.h"
#include "fx/OvParticleCollision.h"
#include "fx/OvParticleForce.h"
#include "fx/classic/OvDefRain.h"
#include "fx/classic/OvDefRipples.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/debug/OvLabelNodes.h"
#include "world/OvSgSceneNode.h"
#include "world/OvDefProjectNode.h"
#include "world/OvDefWorkspaceNode.h"
#include "world/OvProjectManager.h"
#include "world/OvWorkspaceManager.h"
#include "ui/SceneManager.h"
#include "platform/CocoaGame.h"
#include "platform/OvMouse.h"
#include "tools/overlay/OvRosMouseWindowNode.h"
#include "tools/overlay/OvRosTweeker.h"
#include "world/OvSgCameraNode.h"
#include "fx/vparticle/OvSgVParticleStyleStandard.h"
#include "fx/vparticle/OvSgVParticleSystemNode.h"
#include "fx/vparticle/OvVParticleEmitter.h"
#include "fx/vparticle/OvVParticleForce.h"
#include "fx/vparticle/OvVParticleManager.h"
#include "fx/vparticle/OvVParticlePoolFixedBuffer.h"
#include "fx/vparticle/OvVParticlePoolStandard.h"
#include "fx/vparticle/OvVParticleStyleFixedBuffer.h"
#include "fx/vparticle/OvVParticleTypeContainerStandard.h"
#include "render/gl/OvGraphicsSettings.h"
#include "tools/demo/OvDemoRain.h"
#include "tools/demo/OvDemoVColumn.h"
#include "tools/demo/OvDemoVFountain.h"
#include "fx/imported/OvDefMdlParticleNodes.h"
#include "fx/imported/OvMdlParticleManager.h"
#include "fx/imported/OvSgMdlParticleNode.h"
#include "fx/imported/OvSgMdlParticleSystemNode.h"
#include "tools/demo/OvDemoMdlParticles.h"
#include "fx/classic/OvDefTracerParticleNode.h"
#include "fx/classic/OvParticleContainerTracer.h"
#include "fx/classic/OvSgTracerParticleNode.h"
#include "tools/demo/OvDemoTracers.h"
#include "tools/pack/OvPackVParticlePrograms.h"
#include "ui/UiDefaultChunkHandlers.h"
#include "ui/UiPackage.h"
#include "../platform/OvHidTestBackend.h"
#include "../script/OvLuaTestHelpers.h"
#include "anim/OvSgAnimatorNode.h"
#include "game/minigames/Starwake_MiniBeacon.h"
#include "tools/demo/OvDemoCircuit.h"
#include "ui/OvAdventureGame_VelaControl.h"
#include "platform/CocoaGameTestSupport.h"
#include "platform/OvMouse.h"
#include "platform/CocoaGamePlatform.h"
#include "runtime/OvPlatformGlue.h"
#include "ui/CLayoutView.h"
#include "ui/OvVelaToolManager.h"
#include "ui/OvVelaToolNode.h"

class OvDemoEpisodeRunTest : public OvPictureTest
{
protected:
    std::unique_ptr<OvApp> MakeApp() override { return std::make_unique<OvPictureAppOf<Starwake_OvApp>>(); }

    void SetUp() override
    {
        OvCollisionCache::Install();
        OvPictureTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The profiles and saves the act writes (a checkpoint, a card) stay in
        // the test's folder, never in the user's own.
        if (const char* pcConfig = std::getenv("XDG_CONFIG_HOME"))
            m_OldConfig = pcConfig;
        m_bHadConfig = std::getenv("XDG_CONFIG_HOME") != nullptr;
        setenv("XDG_CONFIG_HOME", (m_Folder / "config").string().c_str(), 1);
        // The loader's and the simulation's managers are their class records' own,
        // listed behind the frame's so the game finds them as it looks for them.
        m_pFileManager = dynamic_cast<OvManagerBase*>(OvFileManager::s_pInstance);
        ASSERT_NE(m_pFileManager, nullptr);
        ASSERT_NE(OvPhysicsManager::Get(), nullptr);
        ASSERT_NE(OvAudioManager::Get(), nullptr);
        // The adventure-game manager takes the actor classes and places the
        // follow camera under the default scene.
        m_pAdventure = OvAdventureGameManager::Get();
        ASSERT_NE(m_pAdventure, nullptr);
        // A test's effects switch goes with it: the next test starts with the
        // program's setting.
        if (OvSfxManager* pSfx = OvSfxManager::Get())
            m_SavedAccumulation = pSfx->m_uiEnableAccumulation;
        m_Listed = {m_pFileManager,          OvWorkspaceManager::Get(), OvProjectManager::Get(),
                    OvPhysicsManager::Get(), OvAnimationManager::Get(), OvAudioManager::Get(),
                    OvGadgetManager::Get(),  m_pAdventure,              OvSfxManager::Get()};
        OvManagerBase* pLast = m_pThreads.get();
        for (OvManagerBase* pManager : m_Listed)
        {
            ASSERT_NE(pManager, nullptr);
            NameAsListed(pManager);
            pLast->m_pNextManager = pManager;
            pLast = pManager;
        }
        pLast->m_pNextManager = nullptr;
        m_pApp->CacheManagerPointers();
        // The frame's scene manager lists the scene class as the game's does, so
        // project entries find their scene parents (the label hangs in its default
        // scene).
        if (!m_pScenes->FindClassOfId(OvSgSceneNode::s_Rtti.GetClassId()))
            m_pScenes->AddClass(&OvSgSceneNode::s_Rtti);
        ASSERT_EQ(m_pAdventure->CreateRuntimeData(), 1);
        ASSERT_EQ(m_pAdventure->Open(), 1);
        m_bAdventureOpen = true;
        m_pAdventure->PostOpen();
        // The sounds play on the null back end; the nodes' updates need a running game.
        m_pApp->m_iRunState = OV_RUN_STATE_RUNNING;
        ASSERT_EQ(OvAudioManager::Get()->Open(), 1);
        m_bAudioOpen = true;
        // An earlier test's tear-down (DeleteRuntimeData) dropped the audio and
        // gadget managers' class lists (the gadgets' label among them); the
        // application's start lists them.
        for (OV_RTTI* pRecord = OV_RTTI::GetFirstClass(); pRecord; pRecord = OV_RTTI::GetNextClass(pRecord))
            if (pRecord->GetManagerSlot() == &OvAudioManager::s_pInstance ||
                pRecord->GetManagerSlot() == &OvGadgetManager::s_pInstance)
                pRecord->RegisterWithManager();
        // Views ask the texture manager whether their texture is on screen.
        m_pSavedTextureCreate = OvGetTextureCreateInterface();
        ASSERT_EQ(OvTextureManager::Get()->Open(), 1);
        // The small square picture shows the 16:9 layout stretched over it, where
        // the tests look for the HUD's parts (a game window keeps its shape).
        GetUiLayoutView().StartWithTargetSize(1280, 720);
    }

    void TearDown() override
    {
        struct RestoreConfig
        {
            OvDemoEpisodeRunTest& m_rTest;
            ~RestoreConfig()
            {
                if (m_rTest.m_bHadConfig)
                    setenv("XDG_CONFIG_HOME", m_rTest.m_OldConfig.c_str(), 1);
                else
                    unsetenv("XDG_CONFIG_HOME");
            }
        } restoreConfig{*this};
        if (m_bPointerFiltered)
            SDL_SetEventFilter(nullptr, nullptr);
        CloseDrawing();
        // Without OpenDrawing nothing ends the frames of the prim manager, whose
        // packets hold their materials counted: a test's act's materials and
        // textures (their OpenGL names dying with this test's context) would
        // outlive it, and the next test's act would take them by name.
        if (OvPrimManager* pPrims = OvPrimManager::Get())
        {
            pPrims->ResetBatches();
            for (int i = 0; i < 3; ++i)
                pPrims->RecycleFrame();
        }
        if (m_pMiniGames)
        {
            m_pMiniGames->Reset(nullptr);
            m_pAdventure->SetModalScreen(m_pMiniGames, 0);
        }
        CloseUiPackages();
        if (m_pInput)
        {
            OvInputManager::s_pInstance = m_pSavedInput;
            m_pInput->Close();
            OvKeyboard::ClearKeyTable();
        }
        OvSetTextureCreateInterface(m_pSavedTextureCreate);
        if (auto* pGame = dynamic_cast<Starwake_OvApp*>(m_pApp.get()))
        {
            OvNodeBase::Release(pGame->m_pActRoot);
            pGame->m_pActRoot = nullptr;
            FlushDeferred();
        }
        // Whoever opened the scripts (a test itself, OpenMiniGames or
        // OpenVorkanManagers), the act's script nodes have gone: the next test
        // starts without a state, as the program does, and never opens a second
        // one over this (which would leak it with the nodes its values hold).
        if (OvLuaScriptManager* pLua = OvLuaScriptManager::Get(); pLua && pLua->GetState())
            pLua->Close();
        if (m_bAdventureOpen)
        {
            m_pAdventure->SetCameraTargetActor(nullptr);
            m_pAdventure->SetPlayerActor(nullptr);
            m_pAdventure->Close();
            m_pAdventure->DeleteRuntimeData();
        }
        if (OvPhysicsManager* pPhysics = OvPhysicsManager::Get())
            pPhysics->RemoveAllObjects();
        if (m_bAudioOpen)
        {
            OvAudioManager* pAudio = OvAudioManager::Get();
            pAudio->DeleteRuntimeData();
            pAudio->Close();
            FlushDeferred();
            // The lists Open joined hold references.
            m_pApp->m_UpdateList.Empty();
            m_pApp->m_PostUpdateList.Empty();
        }
        if (!m_Listed.empty())
        {
            for (OvManagerBase* pManager : m_Listed)
                if (pManager)
                    pManager->m_pNextManager = nullptr;
            m_pThreads->m_pNextManager = nullptr;
            m_pApp->CacheManagerPointers();
        }
        // The texture manager's built-ins a test made go with this test's context
        // (their OpenGL names die with it); its DeleteRuntimeData would also drop
        // the manager's classes, which later tests load textures through.
        if (m_bTexturesMade)
        {
            OvTextureManager* pTextures = OvTextureManager::Get();
            for (OvDefTextureNode** ppBuiltIn : {&pTextures->m_pNullWhite, &pTextures->m_pNullBlack})
            {
                OvNodeBase::Release(*ppBuiltIn);
                *ppBuiltIn = nullptr;
            }
        }
        if (OvSfxManager* pSfx = OvSfxManager::Get(); pSfx && m_SavedAccumulation)
            pSfx->m_uiEnableAccumulation = *m_SavedAccumulation;
        // The objectives the act's scripts gave stay with the process's one
        // manager; the next test's act starts without them, as a new game does.
        if (OvAdventureGame_ObjectivesManager* pObjectives = OvAdventureGame_ObjectivesManager::Get())
            pObjectives->m_GlobalObjectives.DestroyRecords();
        OvPictureTest::TearDown();
    }
    std::optional<uint32_t> m_SavedAccumulation;

    Starwake_OvApp& Game() { return *dynamic_cast<Starwake_OvApp*>(m_pApp.get()); }

    // The overlay listed behind the others and cached, as the game has it;
    // null (with a failure) when its class record made none.
    OvROSManager* ListOverlay()
    {
        OvROSManager* pOverlay = OvROSManager::Get();
        EXPECT_NE(pOverlay, nullptr);
        if (!pOverlay)
            return nullptr;
        ListLast(pOverlay);
        return pOverlay;
    }

    // The keyboard and game pads, when a test presses keys (no real game pads).
    void OpenInput()
    {
        m_pHid = std::make_unique<hid_test::TestBackend>();
        m_pInput = std::make_unique<OvInputManager>();
        m_pInput->m_uiExtFlags |= Bnf_Static;
        ASSERT_EQ(m_pInput->Open(), 1);
        // Frame updates the input first, as the program's update list does (its
        // input manager opens before the others): left on the list Open joined,
        // the keys would be read a second time each frame and a press would
        // reach the scene as already held.
        OvManagerList& rUpdates = m_pApp->m_UpdateList;
        for (uint32_t i = 0; i < rUpdates.m_uiCount; ++i)
            if (rUpdates.m_ppItems[i] == m_pInput.get())
            {
                for (uint32_t j = i + 1; j < rUpdates.m_uiCount; ++j)
                    rUpdates.m_ppItems[j - 1] = rUpdates.m_ppItems[j];
                --rUpdates.m_uiCount;
                OvNodeBase::Release(m_pInput.get());
                break;
            }
        m_pSavedInput = OvInputManager::s_pInstance;
        OvInputManager::s_pInstance = m_pInput.get();
        ASSERT_NE(m_pApp->GetKeyboard(), nullptr);
    }
    // A key as the platform layer reports it.
    void Key(bool bDown, uint32_t uiCharacter)
    {
        OvPlatformEvent event;
        event.m_iKind = bDown ? OV_PLATFORM_EVENT_KEY_DOWN : OV_PLATFORM_EVENT_KEY_UP;
        event.m_auiData[1] = uiCharacter;
        m_pApp->GetKeyboard()->HandlePlatformEvent(&event);
    }

    // The prim and debug-draw managers opened as the game opens them (the
    // overlay and the radar draw through them), after the material manager's
    // built-in materials they draw with (the overlay's font and thumbnails are on
    // "Ov_Material_OvROS_Tex2D"); CloseDrawing (or the tear-down) takes them back.
    void OpenDrawing()
    {
        m_pPrims = OvPrimManager::Get();
        m_pDraw = OvDebugManager::Get();
        ASSERT_NE(m_pPrims, nullptr);
        ASSERT_NE(m_pDraw, nullptr);
        OvMaterialManager* pMaterials = OvMaterialManager::Get();
        ASSERT_NE(pMaterials, nullptr);
        if (!pMaterials->GetBuiltIn(OV_MATERIAL_OVROS_TEX2D))
        {
            ASSERT_EQ(pMaterials->CreateRuntimeData(), 1);
            m_bMadeBuiltIns = true;
        }
        ASSERT_EQ(m_pPrims->Open(), 1);
        ASSERT_EQ(m_pPrims->CreateRuntimeData(), 1);
        ASSERT_EQ(m_pDraw->Open(), 1);
        ASSERT_EQ(m_pDraw->CreateRuntimeData(), 1);
    }
    void CloseDrawing()
    {
        if (!m_pPrims || !m_pDraw)
            return;
        m_pDraw->DeleteRuntimeData();
        m_pDraw->Close();
        // The prim manager leaves the end-of-frame list it joined; the others stay.
        OvManagerList& rEndFrame = m_pApp->m_EndFrameList;
        for (uint32_t i = 0; i < rEndFrame.m_uiCount; ++i)
            if (rEndFrame.m_ppItems[i] == m_pPrims)
            {
                for (uint32_t j = i + 1; j < rEndFrame.m_uiCount; ++j)
                    rEndFrame.m_ppItems[j - 1] = rEndFrame.m_ppItems[j];
                --rEndFrame.m_uiCount;
                OvNodeBase::Release(m_pPrims);
                break;
            }
        m_pPrims->DeleteRuntimeData();
        m_pPrims->Close();
        m_pPrims = nullptr;
        m_pDraw = nullptr;
        if (m_bMadeBuiltIns)
            OvMaterialManager::Get()->DeleteMaterials();
        m_bMadeBuiltIns = false;
    }
    // The overlay opened and initialised as the game has it, drawing; null
    // (with a failure) when it cannot be.
    OvROSManager* OpenOverlay()
    {
        OvROSManager* pOverlay = ListOverlay();
        if (!pOverlay)
            return nullptr;
        OpenDrawing();
        if (HasFatalFailure())
            return nullptr;
        EXPECT_EQ(pOverlay->Open(), 1);
        EXPECT_EQ(pOverlay->CreateRuntimeData(), 1);
        return pOverlay;
    }
    // As OpenOverlay, in debug mode.
    OvROSManager* OpenOverlayInDebugMode()
    {
        OvROSManager* pOverlay = OpenOverlay();
        if (pOverlay)
            pOverlay->SetDebugMode(1);
        return pOverlay;
    }
    void CloseOverlay(OvROSManager* pOverlay)
    {
        OvWindowManager::SetBeforeEndRenderHook(nullptr, nullptr);
        pOverlay->SetDebugMode(0);
        // The pooled materials the overlay drew with let go of the level's
        // textures once they have aged back into the pool (this run's frames do
        // not age it).
        for (int i = 0; i < 3; ++i)
            OvMaterialManager::Get()->EndFrame();
        pOverlay->Close();
        pOverlay->DeleteRuntimeData();
        CloseDrawing();
    }

    OvPrimManager* m_pPrims = nullptr;
    OvDebugManager* m_pDraw = nullptr;
    bool m_bMadeBuiltIns = false;
    bool m_bTexturesMade = false;
    std::unique_ptr<hid_test::TestBackend> m_pHid;
    std::unique_ptr<OvInputManager> m_pInput;
    OvNodeBase* m_pSavedInput = nullptr;
    OvManagerBase* m_pFileManager = nullptr;
    OvAdventureGameManager* m_pAdventure = nullptr;
    bool m_bAdventureOpen = false;
    std::vector<OvManagerBase*> m_Listed;   // behind the frame's managers
    // Lists the manager behind the others, as the game lists it.
    // A manager's Close lets its name go, as at the program's end, and the
    // game finds its managers by name (the cached ones among them): the
    // process's one manager, closed by an earlier test, is named again as its
    // class record names the one the application makes.
    static void NameAsListed(OvManagerBase* pManager)
    {
        if (pManager->GetName())
            return;
        if (const OV_RTTI* pRecord = pManager->GetRtti(); pRecord && pRecord->GetName())
            pManager->SetName(pRecord->GetName());
    }
    void ListLast(OvManagerBase* pManager)
    {
        NameAsListed(pManager);
        m_Listed.back()->m_pNextManager = pManager;
        pManager->m_pNextManager = nullptr;
        m_Listed.push_back(pManager);
        m_pApp->CacheManagerPointers();
    }
    bool m_bAudioOpen = false;
    OvTextureCreateInterface* m_pSavedTextureCreate = nullptr;

    // The mini-game manager listed and the scripts running, as the game has
    // them: the script manager's opening gives scripts the manager's global.
    OvAdventureGame_MiniGameManager* OpenMiniGames()
    {
        OvAdventureGame_MiniGameManager* pGames = OvAdventureGame_MiniGameManager::Get();
        EXPECT_NE(pGames, nullptr);
        OvLuaScriptManager* pLua = OvLuaScriptManager::Get();
        EXPECT_NE(pLua, nullptr);
        if (!pGames || !pLua)
            return nullptr;
        // Listed before the act loads, so its volumes find the player's body and
        // their events the mini-game script by name.
        for (const OV_RTTI* pRecord : {&OvSgEntityNode::s_Rtti, &OvSgLuaScriptNode::s_Rtti,
                                       &OvSgTriggerVolumeNode::s_Rtti, &OvSgEventNode::s_Rtti})
        {
            OvNodeBase** ppSlot = pRecord->GetManagerSlot();
            auto* pManager = ppSlot ? dynamic_cast<OvManagerBase*>(*ppSlot) : nullptr;
            if (pManager && std::find(m_Listed.begin(), m_Listed.end(), pManager) == m_Listed.end())
                ListLast(pManager);
        }
        ListLast(pGames);
        pGames->CreateRuntimeData();
        m_pMiniGames = pGames;
        pLua->SuspendScripts(0);
        // A state an earlier test opened serves again: opening twice leaks its tables.
        if (!pLua->GetState())
        {
            EXPECT_EQ(pLua->Open(), 1);
        }
        pLua->CreateRuntimeData();
        return pGames;
    }

    // The picture rFrame's frame presents, read back as it goes to the window.
    static OvCapturedFrame CaptureFrameOf(const std::function<void()>& rFrame)
    {
        OvCapturedFrame frame;
        OvWindowManager::SetBeforeEndRenderHook(
            [](OvWindowManager*, void* pUser) {
                OvImageCaptureManagerBase::CaptureFrame(*static_cast<OvCapturedFrame*>(pUser));
            },
            &frame);
        rFrame();
        OvWindowManager::SetBeforeEndRenderHook(nullptr, nullptr);
        return frame;
    }

    // The script manager opened and running, as the program opens it.
    void OpenScripts()
    {
        OvLuaScriptManager* pLua = OvLuaScriptManager::Get();
        ASSERT_NE(pLua, nullptr);
        pLua->SuspendScripts(0);
        ASSERT_EQ(pLua->Open(), 1);
        pLua->CreateRuntimeData();
    }

    // The UI packages load as the program loads them: the UI tool manager hangs
    // its tool node under the overlay scene, whose update links each package a
    // screen asks for once the file manager has read it. MiniGameFrame serves the
    // file manager's queue in place of its loader thread.
    void OpenUiPackages()
    {
        OvVelaToolManager* pTools = OvVelaToolManager::Get();
        ASSERT_NE(pTools, nullptr);
        ASSERT_EQ(pTools->CreateRuntimeData(), 1);
        m_pUiTools = pTools;
        ASSERT_NE(pTools->GetToolNode(), nullptr);
    }
    // The games let go of their packages before the tool node and its jobs go.
    void CloseUiPackages()
    {
        if (!m_pUiTools)
            return;
        if (m_pMiniGames)
            for (OvAdventureGame_MiniGameBase* pGame :
                 {m_pMiniGames->GetBeaconMiniGame(), m_pMiniGames->GetNanoMiniGame(),
                  m_pMiniGames->GetCircuitMiniGame(), m_pMiniGames->GetAssembleMiniGame(),
                  m_pMiniGames->GetHackingMiniGame(), m_pMiniGames->GetPanelMiniGame(),
                  m_pMiniGames->GetLightsMiniGame()})
                if (pGame && pGame->m_pFileJob)
                    pGame->Stop();
        // The act's title and credits packages, asked for as the act loaded.
        OvVelaToolNode* pNode = m_pUiTools->GetToolNode();
        for (VelaToolFileJob** ppJob : {&m_pAdventure->m_pTitleTextJob, &m_pAdventure->m_pEndCreditsJob})
        {
            if (pNode && *ppJob)
                pNode->ReleaseFileJob(*ppJob);
            *ppJob = nullptr;
        }
        m_pAdventure->m_bTitleTextLoading = m_pAdventure->m_bEndCreditsLoading = 0;
        m_pUiTools->DeleteRuntimeData();
        m_pUiTools = nullptr;
    }
    OvVelaToolManager* m_pUiTools = nullptr;
    // One frame of the game with a mini-game open: the file manager's queue
    // served, the frame, then the mini-game manager's update as the program's
    // update list runs it.
    void MiniGameFrame()
    {
        if (auto* pFiles = dynamic_cast<OvFileManager*>(OvFileManager::s_pInstance))
        {
            std::thread loader([pFiles] {
                while (pFiles->ServeOneJob())
                {
                }
            });
            loader.join();
        }
        Frame();
        // The frame's end measured the clock's frame time from the wall clock:
        // the games' timers run on the fixture's frame, however long a loaded
        // machine took to draw it.
        SetFrameTimes();
        if (m_pMiniGames)
            m_pMiniGames->Update();
    }
    // Mini-game frames, closing any card over the game, until done (false after iLimit).
    bool MiniGameFramesUntil(const std::function<bool()>& done, int iLimit = 600)
    {
        for (int i = 0; i < iLimit; ++i)
        {
            if (done())
                return true;
            if (OvAdventureGame_OverlayManager* pOverlay = OvAdventureGame_OverlayManager::Get())
                pOverlay->m_Overlays.ClosePopup(true);
            MiniGameFrame();
        }
        return done();
    }

    // The pointer driven through SDL: a motion or a left-button event pushed into
    // SDL's queue and handed to the mouse by the program's own event pump. Points
    // are in the mouse's units (from the top left); the window pixel for one comes
    // from where the mouse puts two pixels.
    void SdlPointerTo(float fX, float fY)
    {
        auto* pMouse = dynamic_cast<OvMouse*>(m_pApp->GetMouse());
        ASSERT_NE(pMouse, nullptr);
        if (m_afPointerScale[0] == 0.0f)
        {
            // Twice round: the platform layer may hold back the first motion.
            constexpr int32_t aiPixels[2] = {kPictureSize / 4, kPictureSize * 3 / 4};
            float afCorners[2][2] = {};
            for (int iRound = 0; iRound < 2; ++iRound)
                for (int i = 0; i < 2; ++i)
                {
                    SdlPointerToPixel(aiPixels[i], aiPixels[i]);
                    pMouse->GetPosition(&afCorners[i][0], &afCorners[i][1]);
                }
            for (int a = 0; a < 2; ++a)
            {
                m_afPointerScale[a] = (afCorners[1][a] - afCorners[0][a]) / float(aiPixels[1] - aiPixels[0]);
                m_afPointerOrigin[a] = afCorners[0][a] - m_afPointerScale[a] * float(aiPixels[0]);
                ASSERT_NE(m_afPointerScale[a], 0.0f) << "the mouse does not follow SDL's motion";
                if (m_afPointerScale[a] == 0.0f)
                    return;
            }
        }
        const auto pixel = [&](int a, float f) {
            return std::clamp(int32_t(std::lround((f - m_afPointerOrigin[a]) / m_afPointerScale[a])), 0,
                              int32_t(kPictureSize - 1));
        };
        SdlPointerToPixel(pixel(0, fX), pixel(1, fY));
    }
    // The pointer at a point of the UI layout (1280 x 720 pixels).
    void PointAtLayout(float fX, float fY)
    {
        float fScreenX = 0.0f, fScreenY = 0.0f;
        LayoutToScreenPoint(GetUiLayoutView(), fX / 1280.0f * 1000.0f, fY / 720.0f * 1000.0f, fScreenX, fScreenY);
        SdlPointerTo(fScreenX, fScreenY);
    }
    // Joins the demo board's two colour pairs with the real pointer, dragging
    // from one end to the other cell by cell along their shared row, until the
    // board stops playing; each joined pair links its two ends by a path of
    // their row's cells.
    void JoinCircuitPairsWithThePointer(Starwake_MiniCircuit& rCircuit)
    {
        std::map<int32_t, std::vector<int32_t>> pairs;
        for (size_t i = 0; i < rCircuit.m_Wires.size(); ++i)
            pairs[rCircuit.m_Wires[i].m_iColour].push_back(int32_t(i));
        ASSERT_EQ(pairs.size(), 2u);
        // The cell's centre in layout pixels, as the game measures it.
        const auto pointAt = [&](int32_t iX, int32_t iY) {
            PointAtLayout((float(iX) + 0.5f) * float(rCircuit.m_iPitch) + 346.0f,
                          (float(iY) + 0.5f) * float(rCircuit.m_iPitch) + 168.0f);
        };
        for (const auto& [iColour, wires] : pairs)
        {
            ASSERT_EQ(wires.size(), 2u) << "colour " << iColour;
            const CircuitWire from = rCircuit.m_Wires[size_t(wires[0])];
            const CircuitWire to = rCircuit.m_Wires[size_t(wires[1])];
            ASSERT_EQ(from.m_iY, to.m_iY) << "the demo's pairs share a row";
            pointAt(from.m_iX, from.m_iY);
            MiniGameFrame();
            SdlLeftButton(true);
            MiniGameFrame();
            const int32_t iStep = to.m_iX > from.m_iX ? 1 : -1;
            for (int32_t iX = from.m_iX + iStep; iX != to.m_iX + iStep; iX += iStep)
            {
                pointAt(iX, from.m_iY);
                MiniGameFrame();
            }
            SdlLeftButton(false);
            // The LEDs' blinking settles before the next pair is taken.
            for (int i = 0; i < 10; ++i)
                MiniGameFrame();
            EXPECT_EQ(rCircuit.m_Wires[size_t(wires[0])].m_iLink, wires[1]) << "colour " << iColour;
            EXPECT_EQ(rCircuit.m_Wires[size_t(wires[0])].m_Path.size(), size_t(std::abs(to.m_iX - from.m_iX) + 1));
            if (rCircuit.m_iState != OvMiniGameState_Playing)
                break;
        }
    }
    void SdlPointerToPixel(int32_t iX, int32_t iY)
    {
        m_aiSdlPixel[0] = iX;
        m_aiSdlPixel[1] = iY;
        PushPointerEvent(cocoagame_test::Motion(iX, iY, 1, 1, cocoagame_test::GameWindowId()));
        PumpSdl();
    }
    void SdlLeftButton(bool bDown)
    {
        PushPointerEvent(cocoagame_test::Button(bDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT,
                                                m_aiSdlPixel[0], m_aiSdlPixel[1], cocoagame_test::GameWindowId()));
        PumpSdl();
    }
    // The test's pointer is the only one: the tests share one virtual screen, so
    // other tests' windows take the focus from this one (a lost focus lets the
    // buttons go and reads the screen's pointer) and their pointer warps cross
    // it. The window system's focus and pointer events are dropped while the
    // test drives the pointer.
    void PushPointerEvent(SDL_Event event)
    {
        if (!m_bPointerFiltered)
        {
            SDL_SetEventFilter(&KeepTestPointer, &m_bPushingPointer);
            SDL_FilterEvents(&KeepTestPointer, &m_bPushingPointer);
            m_bPointerFiltered = true;
        }
        m_bPushingPointer = true;
        cocoagame_test::Push(event);
        m_bPushingPointer = false;
    }
    static int KeepTestPointer(void* pUser, SDL_Event* pEvent)
    {
        const bool bPushing = *static_cast<const bool*>(pUser);
        switch (pEvent->type)
        {
        case SDL_WINDOWEVENT:
            switch (pEvent->window.event)
            {
            case SDL_WINDOWEVENT_FOCUS_GAINED:
            case SDL_WINDOWEVENT_FOCUS_LOST:
            case SDL_WINDOWEVENT_ENTER:
            case SDL_WINDOWEVENT_LEAVE:
                return 0;
            default:
                return 1;
            }
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEWHEEL:
            return bPushing ? 1 : 0;
        default:
            return 1;
        }
    }
    bool m_bPointerFiltered = false;
    bool m_bPushingPointer = false;
    // The program's pump with the program's event source, SDL's.
    void PumpSdl()
    {
        SDL_PumpEvents();
        OvPlatformEventSource* pSaved = OvSetPlatformEventSource(&CocoaGamePlatform::Get());
        PumpPlatformEvents(m_pApp.get());
        OvSetPlatformEventSource(pSaved);
    }
    float m_afPointerOrigin[2] = {0.0f, 0.0f};
    float m_afPointerScale[2] = {0.0f, 0.0f};
    int32_t m_aiSdlPixel[2] = {0, 0};

    // The terminal of the game named pcId ("CIRCUIT", "ASSEMBLE", ...) solved
    // as a won game solves it: the mini-game script's success callback, with
    // the manager naming that game. Needs OpenMiniGames and the loaded act.
    bool SolveTerminal(const char* pcId)
    {
        auto* pScript = dynamic_cast<OvSgLuaScriptNode*>(InstanceOf(kDemoMiniGameScriptName));
        if (!pScript || !m_pMiniGames)
            return false;
        m_pMiniGames->SetMiniGameID(pcId);
        return pScript->CallScriptFunction("TerminalWon", 1);
    }

    // The player, put 2.5 m before the terminal on the way "w" walks, walks in
    // with "w" held: true once a game runs (within 4 s). Needs OpenMiniGames
    // and the loaded act.
    bool WalkIntoTerminal(const char* pcTerminal)
    {
        const std::vector<OvDemoTerminal> terminals = OvDemoTerminals();
        const auto found = std::find_if(terminals.begin(), terminals.end(),
                                        [&](const OvDemoTerminal& t) { return t.m_Name == pcTerminal; });
        auto* pActor = dynamic_cast<OvSgActorNode*>(InstanceOf(kDemoPlayerActorName));
        EXPECT_NE(found, terminals.end()) << pcTerminal;
        EXPECT_NE(pActor, nullptr);
        if (found == terminals.end() || !pActor || !m_pMiniGames)
            return false;
        // "w" walks away from the camera, which keeps its bearing as the player
        // moves: a short walk finds that way, then the player starts 2.5 m
        // before the terminal along it, facing along it with the camera behind
        // (behind the first place lies the wall the circuit backs onto, round
        // which the camera swings, so the first walk need not go straight).
        const auto placeAt = [&](float fX, float fZ, float fFaceX, float fFaceZ) {
            PlaceActor(pActor, FloorPlace(fX, fZ, fFaceX, fFaceZ));
            for (int i = 0; i < 30; ++i)
                Frame();
        };
        const auto walk = [&](int iFrames) {
            Key(true, 'w');
            bool bStarted = false;
            for (int i = 0; i < iFrames && !bStarted; ++i)
            {
                Frame();
                bStarted = m_pMiniGames->IsRunning();
            }
            Key(false, 'w');
            return bStarted;
        };
        if (!m_pInput)
            OpenInput();
        if (HasFatalFailure())
            return false;
        float fWayX = 0.0f, fWayZ = 1.0f;
        placeAt(found->m_afPosition[0], found->m_afPosition[1] - 2.5f, fWayX, fWayZ);
        const OvVector3 from = pActor->GetTransformNode()->WorldMatrix().GetTranslation();
        bool bRunning = walk(50);
        const OvVector3 to = pActor->GetTransformNode()->WorldMatrix().GetTranslation();
        const float fLength = std::sqrt((to.x - from.x) * (to.x - from.x) + (to.z - from.z) * (to.z - from.z));
        if (fLength > 0.1f)
        {
            fWayX = (to.x - from.x) / fLength;
            fWayZ = (to.z - from.z) / fLength;
        }
        if (!bRunning)
        {
            placeAt(found->m_afPosition[0] - 2.5f * fWayX, found->m_afPosition[1] - 2.5f * fWayZ, fWayX, fWayZ);
            bRunning = walk(240);
        }
        if (!bRunning)
        {
            const OvVector3 at = pActor->GetTransformNode()->WorldMatrix().GetTranslation();
            ADD_FAILURE() << "no game; the player stopped at " << at.x << ", " << at.y << ", " << at.z;
            if (OvLuaScriptManager* pLua = OvLuaScriptManager::Get())
                for (int i = 0; i < OV_SCRIPT_MESSAGE_LINES; ++i)
                    ADD_FAILURE() << pLua->GetMessageLine(i).GetCString();
        }
        return bRunning;
    }
    OvAdventureGame_MiniGameManager* m_pMiniGames = nullptr;
    // The frame time Frame() gives the clock; 0 holds everything that moves with time.
    float m_fFrameSeconds = 1.0f / 60.0f;

    // The act loaded with the particle manager listed behind the others, as the
    // game lists it (its lists start empty, so that no act of an earlier test
    // stands in for this one's) and the prim manager open, through which the
    // particles draw; the act's classic particle system of that name, or null.
    OvSgParticleSystemNode* LoadActWithParticleSystem(const char* pcName)
    {
        OvParticleManager* pParticles = OvParticleManager::Get();
        EXPECT_NE(pParticles, nullptr);
        if (!pParticles)
            return nullptr;
        pParticles->Close();
        ListLast(pParticles);
        OpenDrawing();
        if (HasFatalFailure())
            return nullptr;
        LoadDemoAct();
        if (HasFatalFailure())
            return nullptr;
        OvSgNode* pFound = pParticles->FindSgNodeByName(pcName);
        OvNodeBase::Release(pFound);
        return dynamic_cast<OvSgParticleSystemNode*>(pFound);
    }

    // The first instance of the adopted act made from the definition of that name.
    // The instance of the definition in the adopted act, or in the given workspace.
    OvSgNode* InstanceOf(const char* pcDefinition, OvNodeBase* pRoot = nullptr)
    {
        auto* pWorkspace = dynamic_cast<OvDefWorkspaceNode*>(pRoot ? pRoot : Game().m_pActRoot);
        for (uint32_t i = 0; pWorkspace && i < pWorkspace->m_Projects.GetCount(); ++i)
        {
            auto* pProject = dynamic_cast<OvDefProjectNode*>(pWorkspace->m_Projects.Get(i));
            for (uint32_t j = 0; pProject && j < pProject->m_FileNodes.GetCount(); ++j)
            {
                auto* pImage = dynamic_cast<OvDefFileNode*>(pProject->m_FileNodes.Get(j));
                for (uint32_t k = 0; pImage && k < pImage->GetImageInstanceCount(); ++k)
                {
                    OvSgNode* pInstance = pImage->GetImageInstanceAt(k);
                    const OvDefNode* pDef = pInstance ? pInstance->GetDefinition() : nullptr;
                    if (pDef && pDef->GetName() && std::string(pDef->GetName()) == pcDefinition)
                        return pInstance;
                }
            }
        }
        return nullptr;
    }

    // The body of each box, by the box's name, from the adopted act.
    std::map<std::string, OvSgBodyNode*> Boxes()
    {
        std::map<std::string, OvSgBodyNode*> bodies;
        auto* pWorkspace = dynamic_cast<OvDefWorkspaceNode*>(Game().m_pActRoot);
        for (uint32_t i = 0; pWorkspace && i < pWorkspace->m_Projects.GetCount(); ++i)
        {
            auto* pProject = dynamic_cast<OvDefProjectNode*>(pWorkspace->m_Projects.Get(i));
            for (uint32_t j = 0; pProject && j < pProject->m_FileNodes.GetCount(); ++j)
            {
                auto* pImage = dynamic_cast<OvDefFileNode*>(pProject->m_FileNodes.Get(j));
                for (uint32_t k = 0; pImage && k < pImage->GetImageInstanceCount(); ++k)
                {
                    auto* pBodies = dynamic_cast<OvSgBodyInstanceNode*>(pImage->GetImageInstanceAt(k));
                    if (!pBodies || pBodies->GetBodies().GetCount() == 0 || !pBodies->GetName())
                        continue;
                    for (const OvDemoBox& box : OvDemoBoxes())
                        if (std::string(pBodies->GetName()).rfind(box.m_Name + "_Body", 0) == 0)
                            bodies[box.m_Name] = pBodies->GetBodies()[0];
                }
            }
        }
        return bodies;
    }

    // The objectives manager listed behind the others and opened, or null.
    OvAdventureGame_ObjectivesManager* OpenObjectives()
    {
        OvAdventureGame_ObjectivesManager* pObjectives = OvAdventureGame_ObjectivesManager::Get();
        EXPECT_NE(pObjectives, nullptr);
        if (!pObjectives)
            return nullptr;
        m_Listed.back()->m_pNextManager = pObjectives;
        m_Listed.push_back(pObjectives);
        m_pApp->CacheManagerPointers();
        EXPECT_EQ(pObjectives->Open(), 1);
        return pObjectives;
    }

    // The card item below the card box of the loaded act, or null once taken.
    OvSgNode* DemoCardItem()
    {
        OvSgNode* pItem = nullptr;
        const std::function<void(OvSgNode*)> find = [&](OvSgNode* pNode) {
            for (OvSgNode* p = pNode ? pNode->GetFirstChild() : nullptr; p && !pItem; p = p->GetNextSibling())
            {
                if (std::string(p->GetNameOrDefault()).rfind(kDemoCardItemName, 0) == 0)
                    pItem = p;
                find(p);
            }
        };
        find(InstanceOf(kDemoCardBoxName));
        return pItem;
    }

    // Writes the demo and, as "-Episode 1", has its act requested, read by the
    // loader and adopted by a frame.
    void LoadDemoAct()
    {
        std::string error;
        ASSERT_TRUE(OvWriteDemoEpisode(m_Folder.string(), &error)) << error;
        LoadShaderCache();
        Game().LoadEpisodeAct(1, 1);
        AdoptRequestedAct();
    }

    // The loader reads the requested act and the application adopts it.
    void AdoptRequestedAct()
    {
        auto* pFiles = dynamic_cast<OvFileManager*>(OvFileManager::s_pInstance);
        // The loader serves its queue in order: a job still queued from an
        // earlier test's act comes first.
        for (int i = 0; i < 16 && Game().m_pPendingLoad && Game().m_pPendingLoad->GetState() != OV_JOB_FINISHED; ++i)
        {
            std::thread loader([pFiles] { pFiles->ServeOneJob(); });
            loader.join();
            pFiles->Update();
        }
        Game().Update();
        ASSERT_NE(dynamic_cast<OvDefWorkspaceNode*>(Game().m_pActRoot), nullptr) << "the act root was not adopted";
    }

    // What the Vorkan's act needs beside the fixture's managers: the scripts
    // (the intro puts the player in a stealth area, where foes sense it), and
    // the entity and material managers listed behind the others, as the game
    // lists them: the Vorkan's entry names its body's entity as its parent, and
    // its definition looks its colour materials up by name.
    void OpenVorkanManagers()
    {
        if (IsSkipped() || HasFatalFailure())
            return;
        OvLuaScriptManager* pLua = OvLuaScriptManager::Get();
        ASSERT_NE(pLua, nullptr);
        pLua->SuspendScripts(0);
        // A state OpenMiniGames opened serves again: opening twice leaks its tables.
        if (!pLua->GetState())
        {
            ASSERT_EQ(pLua->Open(), 1);
        }
        pLua->CreateRuntimeData();
        for (OvManagerBase* pManager : {static_cast<OvManagerBase*>(OvEntityManager::Get()),
                                        static_cast<OvManagerBase*>(OvMaterialManager::Get())})
        {
            ASSERT_NE(pManager, nullptr);
            m_Listed.back()->m_pNextManager = pManager;
            pManager->m_pNextManager = nullptr;
            m_Listed.push_back(pManager);
        }
        m_pApp->CacheManagerPointers();
        // The scripts' manager too, as the program lists it: the act restarted
        // after a death runs its scripts again (the intro puts the player back in
        // its stealth area, where the foes sense it).
        if (std::find(m_Listed.begin(), m_Listed.end(), pLua) == m_Listed.end())
            ListLast(pLua);
    }

    // The Vorkan under its body's entity in the act, or null.
    Starwake_SgVorkanActorNode* ActVorkan()
    {
        OvSgNode* pVorkanBody = InstanceOf(kDemoVorkanName);
        Starwake_SgVorkanActorNode* pVorkan = nullptr;
        for (OvSgNode* p = pVorkanBody ? pVorkanBody->GetFirstChild() : nullptr; p && !pVorkan; p = p->GetNextSibling())
            pVorkan = dynamic_cast<Starwake_SgVorkanActorNode*>(p);
        return pVorkan;
    }

    // The quit as the pause screen runs it: the act's end, the settle frames the
    // program's frame counts after the fixture's frame, the managers' reset, and
    // two frames for the deferred deletions.
    void EndActAsThePauseScreenDoes()
    {
        m_pAdventure->EndAct(0);
        for (int i = 0; i < 120 && m_pAdventure->m_bActEnding; ++i)
        {
            Frame();
            if (m_pApp->m_bCountdownFlag && ++m_pApp->m_iCountdown >= OV_SETTLE_FRAMES)
                m_pApp->m_bCountdownFlag = 0;
        }
        ASSERT_EQ(m_pAdventure->m_bActEnding, 0u) << "the act's end never settled";
        m_pAdventure->ResetGameManagers();
        Frame();
        Frame();
    }

    // A place on the floor at (fX, fZ), facing along (fFaceX, fFaceZ).
    static OvMatrix44 FloorPlace(float fX, float fZ, float fFaceX = 0.0f, float fFaceZ = 1.0f)
    {
        OvMatrix44 place;
        place.SetRotationEulerDegrees(OvVector3(0.0f, std::atan2(-fFaceX, fFaceZ) * 57.29578f, 0.0f));
        place.SetTranslation(OvVector3(fX, kDemoFloorHeight, fZ));
        return place;
    }
    // The actor put at a place as the program's placement puts the player: the
    // follow camera snaps behind the player's new heading, so the keys walk
    // from there by that heading, not by where the camera stood before.
    void PlaceActor(OvSgActorNode* pActor, const OvMatrix44& place)
    {
        pActor->TeleportToMatrix(place, 1);
        if (m_pAdventure && pActor == m_pAdventure->GetPlayerActorNode())
            m_pAdventure->SnapCamera(1);
    }

    // One frame of 1/60 s: the input devices, the physics step, then the scene
    // update and the draw. The clock counts the frame itself as the frame ends
    // (counting it here as well would have every other frame number go unused, and
    // a mirror drawn last frame would count as not drawn).
    void Frame()
    {
        if (m_pInput)
            m_pInput->Update();
        SetFrameTimes();
        OvPhysicsManager::Get()->PostUpdate();
        m_pWindows->RenderAllWindows();
    }
    // The frame's times as the clock gives them, of m_fFrameSeconds: the game's
    // stands still while a covering screen holds the clock, the screens' runs on.
    void SetFrameTimes()
    {
        m_pClock->m_fFrameTime = m_pClock->IsFrozen() ? 0.0f : m_fFrameSeconds;
        m_pClock->m_fRawFrameTime = m_fFrameSeconds;
    }
    // The god rays' shafts against a frame drawn without them (the end of the
    // first run test, whose act is the program's first).
    void CheckGodRays(const OvCapturedFrame& plain);

    bool m_bHadConfig = false;
    std::string m_OldConfig;
};

// The god rays lighten the whole frame: the checks of exact shades read a frame
// drawn without them (the effects manager's god rays switch off while it lives).
struct OvDemoGodRaysOff
{
    OvDemoGodRaysOff() { OvSfxManager::Get()->m_uiEnableGodRays = 0; }
    ~OvDemoGodRaysOff() { OvSfxManager::Get()->m_uiEnableGodRays = 1; }
};

// The effects' accumulation switch, set for one test and put back after it, so
// the next test in this process starts with the program's setting.
struct OvDemoAccumulation
{
    explicit OvDemoAccumulation(uint32_t uiOn) : m_uiWas(OvSfxManager::Get()->m_uiEnableAccumulation)
    {
        OvSfxManager::Get()->m_uiEnableAccumulation = uiOn;
    }
    ~OvDemoAccumulation() { OvSfxManager::Get()->m_uiEnableAccumulation = m_uiWas; }
    uint32_t m_uiWas;
};
