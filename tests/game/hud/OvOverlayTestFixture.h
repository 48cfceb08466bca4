#pragma once
// The overlay tests' world: the interactables' scene (script manager, real
// script nodes, the adventure-game and interactables managers) with the HUD of
// the HUD tests, the Popup and "PAUSED" packages written by the screen package
// builder, the overlay manager singleton, and an input manager with the real
// mouse (fed with platform pointer events in a chosen video mode, scaled to
// the window manager's 1000 x 1000 screen) and a pad the test writes.
// Frame() runs one UI tick and the HUD's and overlay's updates.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "OvHudTestFixture.h"
#include "OvInteractableTestFixture.h"
#include "OvTestMouse.h"
#include "OvTestWindow.h"
#include "game/OvAdventureGameEngine.h"
#include "audio/OvAdventureGame_AudioManager.h"
#include "game/OvAdventureGameManager.h"
#include "game/hud/OvAdventureGame_OverlayManager.h"
#include "platform/CocoaGame.h"
#include "platform/CocoaGamePlatform.h"
#include "platform/CocoaGameTestSupport.h"
#include "platform/OvInputManager.h"
#include "platform/OvMouse.h"
#include "runtime/OvClockManager.h"
#include "tools/pack/OvUiPopupPackage.h"
#include "ui/CLayoutView.h"
#include "ui/OvAdventureGame_VelaControl.h"

class OverlayPadDevice : public OvInputDevice
{
public:
    OverlayPadDevice()
    {
        m_uiKind = OV_INPUT_GAMEPAD;
        m_uiActive = 1;
    }
    void InitMappings() override {}
    void Update() override {}
};

class OverlayNeighbours : public OvOverlayNeighbours
{
public:
    bool IsCollectionsShown() override { return m_bCollections; }
    bool IsPauseShown() override { return m_bPause; }
    std::string GetMiniGameName() override { return m_MiniGame; }
    bool m_bCollections = false, m_bPause = false;
    std::string m_MiniGame;
};

// The game's engine without the platform: never quitting.
class OverlayEngine : public OvAdventureGameEngine
{
public:
    bool IsQuitRequested() override { return false; }
};

// A sound bank that hears which slots the screens ask for and plays nothing.
class ListeningSoundBank : public OvAdventureGame_AudioManager
{
public:
    OvSgAudioNode* PlaySound(int32_t iIndex, int32_t) override
    {
        m_Played.push_back(iIndex);
        return nullptr;
    }
    std::vector<int32_t> m_Played;
};

class OverlayTest : public InteractableFixture, public HudFixture
{
protected:
    void SetUp() override
    {
        InteractableFixture::SetUp();
        m_pGame->SetEngine(&m_Engine);
        m_uiModalBefore = m_pGame->GetModalScreenCount();
        SetUpHud(true, false);
        FirstUpdate();
        std::string error;
        ASSERT_TRUE(OvWriteUiScreenPackage(OvMakePopupScreenDesc(), OV_POPUP_LAYOUT_PATH, error)) << error;
        ASSERT_TRUE(OvWriteUiScreenPackage(PausedDesc(), "Data/Pause/Paused", error)) << error;
        m_Paused.m_sLayoutPath = "Data/Pause/Paused";
        m_Paused.m_uiSceneId = StringIdHash(OV_OVERLAY_PAUSE_SCENE);
        m_Paused.Init();
        m_Paused.Start();

        m_SavedMode = CocoaGame_GetVideoConfig()->mode;
        SetVideoMode(1280, 720);
        OvMouse::SetVirtualScreenSize(1000.0f, 1000.0f);
        m_pInput = std::make_unique<OvInputManager>();
        m_pInput->m_uiExtFlags |= Bnf_Static;
        ASSERT_EQ(m_pInput->Open(), 1);
        m_pSavedInput = OvInputManager::s_pInstance;
        OvInputManager::s_pInstance = m_pInput.get();
        // Ours stands first; the manager's own mouse stays listed, unused.
        m_pInput->AddDevice(new OvTestMouse);
        std::swap(m_pInput->m_apMice[0], m_pInput->m_apMice[m_pInput->m_uiMouseCount - 1]);
        m_pMouse = dynamic_cast<OvTestMouse*>(m_pInput->m_apMice[0]);
        ASSERT_NE(m_pMouse, nullptr);
        m_pPad = new OverlayPadDevice;
        m_pInput->AddDevice(m_pPad);
        g_bPointerMode = 0;
        g_iModalInputCount = 0;

        m_pOverlay = std::make_unique<OvAdventureGame_OverlayManager>();
        m_pOverlay->m_uiExtFlags |= Bnf_Static;
        m_pSavedOverlaySlot = g_pOverlayManagerSlot;
        g_pOverlayManagerSlot = m_pOverlay.get();
        m_pOverlay->SetNeighbours(&m_Neighbours);
        m_pOverlay->CreateRuntimeData();
        m_pOverlay->Open();
        m_pOverlay->Update();
        ASSERT_EQ(Overlay().m_bLoaded, 1);
        ASSERT_EQ(Overlay().m_bSceneShown, 1);
        ASSERT_NE(OvClockManager::Get(), nullptr);
        m_fSavedRaw = OvClockManager::Get()->m_fRawFrameTime;
        OvClockManager::Get()->m_fRawFrameTime = 0.0f;
    }
    void TearDown() override
    {
        if (m_bListening)
            SetUiSoundBank(m_pSavedBank);
        if (m_bSdlPointer)
        {
            CocoaGame_Shutdown();
            CocoaGame_SetCursorVisible(1);
        }
        OvClockManager::Get()->m_fRawFrameTime = m_fSavedRaw;
        // The game manager outlives the test: take the overlay off its modal list.
        Overlay().ClosePopup(true);
        Overlay().CloseTutorial(true);
        m_pGame->SetModalScreen(&Overlay(), 0);
        m_pOverlay->Close();
        m_pOverlay->m_Overlays.Shutdown();
        m_pOverlay.reset();
        g_pOverlayManagerSlot = m_pSavedOverlaySlot;
        OvInputManager::s_pInstance = m_pSavedInput;
        m_pInput->Close();
        m_pInput.reset();
        OvMouse::SetVirtualScreenSize(0.0f, 0.0f);
        CocoaGame_GetVideoConfig()->mode = m_SavedMode;
        SetUiMenuScreenOpenQuery(nullptr);
        GetUiLayoutView().m_fUiScale = 1.0f;
        g_bPointerMode = 0;
        g_iModalInputCount = 0;
        m_Paused.Shutdown();
        TearDownHud();
        m_pGame->SetEngine(nullptr);
        InteractableFixture::TearDown();
    }

    static OvUiScreenDesc PausedDesc()
    {
        OvUiScreenDesc desc;
        desc.m_Scene = OV_OVERLAY_PAUSE_SCENE;
        OvUiScreenElement root;
        root.m_Path = "PAUSED\\ROOT";
        desc.m_Roots = {root.m_Path};
        desc.m_Elements = {root};
        desc.m_Strings = {{"BEACON_TITLE", "Beacon"},     {"BEACON_STRING01", "text 1"},
                          {"BEACON_STRING03", "text 3"},  {"MINI_SUCCESS", "Well done"},
                          {"BEACON_SUCCESS", "It works"}, {"OBJ_FIND_KEY", "Find the key"}};
        return desc;
    }
    static void SetVideoMode(int32_t iWidth, int32_t iHeight)
    {
        CocoaGame_GetVideoConfig()->mode = CocoaGameVideoMode{iWidth, iHeight, 32};
    }
    // The platform's pointer events: window pixels from the top left.
    void SendPointer(int32_t iKind, int32_t iX, int32_t iYFromTop, uint32_t uiButton = 0)
    {
        OvPlatformEvent event;
        event.m_iKind = iKind;
        event.m_auiData[1] = uint32_t(iX);
        event.m_auiData[2] = uint32_t(CocoaGame_GetVideoConfig()->mode.height - iYFromTop);
        event.m_auiData[3] = uiButton;
        m_pMouse->HandlePlatformEvent(&event);
    }
    void MoveTo(int32_t iX, int32_t iYFromTop)
    {
        m_iPointerX = iX;
        m_iPointerYFromTop = iYFromTop;
        SendPointer(OV_PLATFORM_EVENT_MOUSE_MOVE, iX, iYFromTop);
    }
    // The left button where the last move put the pointer, as the platform reports a press.
    void Click(bool bDown)
    {
        SendPointer(bDown ? OV_PLATFORM_EVENT_MOUSE_DOWN : OV_PLATFORM_EVENT_MOUSE_UP, m_iPointerX, m_iPointerYFromTop, 0);
    }
    int32_t m_iPointerX = 0, m_iPointerYFromTop = 0;
    // Moves the pointer to a layout point in the current video mode.
    void MoveToLayout(float fX, float fY)
    {
        int32_t iX = 0, iY = 0;
        OvLayoutToWindow(fX, fY, &iX, &iY);
        MoveTo(iX, iY);
    }


    // The screens' sounds go to m_HeardSounds from now on.
    void ListenToSounds()
    {
        m_pSavedBank = GetUiSoundBank();
        SetUiSoundBank(&m_HeardSounds);
        m_bListening = true;
    }
    // A window of the size made by the platform layer on SDL's dummy video
    // driver: from now on the pointer comes from SDL events through the
    // platform's records into the real mouse, as the frame's event pump hands them on.
    void UseSdlPointer(int32_t iWidth, int32_t iHeight)
    {
        m_pSdlDriver = std::make_unique<cocoagame_test::ScopedEnv>("SDL_VIDEODRIVER", "dummy");
        CocoaGame_SetLogging(nullptr);
        ASSERT_EQ(CocoaGame_Init(), 1);
        m_bSdlPointer = true;
        CocoaGameVideoConfig config;
        config.disposition = COCOAGAME_VIDEO_WINDOW;
        config.mode = CocoaGameVideoMode{iWidth, iHeight, 32};
        config.title = "test";
        ASSERT_EQ(CocoaGame_InitVideo(&config), 1);
        cocoagame_test::Drain();
    }
    void PumpSdl()
    {
        SDL_PumpEvents();
        OvPlatformEvent event;
        while (CocoaGamePlatform::Get().GetNextEvent(&event))
            m_pMouse->HandlePlatformEvent(&event);
    }
    // An SDL motion to the window's pixel under a layout point.
    void SdlMoveToLayout(float fX, float fY)
    {
        const auto& mode = CocoaGame_GetVideoConfig()->mode;
        m_iSdlX = int32_t(fX / 1280.0f * float(mode.width) + 0.5f);
        m_iSdlY = int32_t(fY / 720.0f * float(mode.height) + 0.5f);
        cocoagame_test::Push(cocoagame_test::Motion(m_iSdlX, m_iSdlY, 1, 1, cocoagame_test::GameWindowId()));
        PumpSdl();
    }
    // The left button pressed or released where the pointer is.
    void SdlPressLeft(bool bDown)
    {
        cocoagame_test::Push(cocoagame_test::Button(bDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT,
                                                    m_iSdlX, m_iSdlY, cocoagame_test::GameWindowId()));
        PumpSdl();
    }

    void Frame(uint32_t uiCount = 1)
    {
        for (uint32_t i = 0; i < uiCount; ++i)
        {
            m_Tools.GetToolNode()->RunJobPass();
            m_Tools.GetToolNode()->AdvanceTime(m_fUiFrameSeconds);
            m_pMouse->Update();
            m_pHud->Update();
            m_pOverlay->Update();
        }
    }
    // The UI's time a frame (a slow machine's frames are longer).
    float m_fUiFrameSeconds = 1.0f / 60.0f;
    // Frames until the element's animation is done (false after the limit).
    bool FramesUntilDone(const char* pcPath, uint32_t uiLimit = 400)
    {
        for (uint32_t i = 0; i < uiLimit; ++i)
        {
            if (SceneManager::Get().IsObjectAnimationDone(StringIdHash(pcPath)))
                return true;
            Frame();
        }
        return false;
    }
    // Real seconds of the next frames, at 0.5 s each.
    void Seconds(float fSeconds)
    {
        OvClockManager::Get()->m_fRawFrameTime = 0.5f;
        for (float f = 0.0f; f < fSeconds - 1e-4f; f += 0.5f)
            Frame();
        OvClockManager::Get()->m_fRawFrameTime = 0.0f;
    }

    OvAdventureGame_Overlays& Overlay() { return m_pOverlay->m_Overlays; }
    bool Enabled(int32_t iControl) { return Overlay().m_ppControls[iControl]->m_bEnabled != 0; }

    std::unique_ptr<OvAdventureGame_OverlayManager> m_pOverlay;
    OvNodeBase* m_pSavedOverlaySlot = nullptr;
    std::unique_ptr<OvInputManager> m_pInput;
    OvNodeBase* m_pSavedInput = nullptr;
    OvMouse* m_pMouse = nullptr;
    OverlayPadDevice* m_pPad = nullptr;
    OverlayNeighbours m_Neighbours;
    OverlayEngine m_Engine;
    OvAdventureGame_VelaBase m_Paused;
    CocoaGameVideoMode m_SavedMode{};
    float m_fSavedRaw = 0.0f;
    uint32_t m_uiModalBefore = 0;
    ListeningSoundBank m_HeardSounds;
    OvAdventureGame_AudioManager* m_pSavedBank = nullptr;
    bool m_bListening = false;
    std::unique_ptr<cocoagame_test::ScopedEnv> m_pSdlDriver;
    bool m_bSdlPointer = false;
    int32_t m_iSdlX = 0, m_iSdlY = 0;   // other suites' screens the game manager still lists
};
