#pragma once
// The circuit game's world: the mini-game tests' world (overlay, HUD, mouse,
// pad, the mini-game manager) listening to the screens' sounds, with the
// circuit package and a component file written into episode 1's circuit
// folder, and a hand-driven clock (frame time 0 unless a test sets it). Boards are written by
// the tests; Play() starts one through the manager and waits until it plays.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "OvMiniGameTestFixture.h"
#include "game/minigames/Starwake_MiniCircuit.h"
#include "game/minigames/Starwake_MiniCircuitIds.h"
#include "runtime/OvApp.h"
#include "runtime/OvClockManager.h"
#include "tools/pack/OvUiCircuitPackage.h"
#include "ui/CTextureObject.h"
#include "ui/CustomTextureManager.h"
#include "ui/SceneManager.h"

// Pad bits: directions and accept.
inline constexpr uint32_t kCircuitPadUp = 1, kCircuitPadDown = 2, kCircuitPadLeft = 4, kCircuitPadRight = 8,
                          kCircuitPadAccept = 32;

// The tests' component types: blockades "block" (1 x 1) and "wide" (2 x 1),
// "led", "sensor" (idle and pop pictures), "bridge" (blows horizontally),
// "fuse" (vertically), "plainfuse" (no picture) and "buzzer".
inline std::vector<OvCircuitTypeDesc> CircuitTestTypes()
{
    std::vector<OvCircuitTypeDesc> types(8);
    types[0] = {"Blockade", "block", 1, 1, "block.tga"};
    types[1] = {"Blockade", "wide", 2, 1, "wide.tga"};
    types[2] = {"LED", "led", 1, 1, "led.tga", 0xFF404040u, "led_on.tga", 0xFFFFFF00u};
    types[3] = {"Sensor", "sensor", 1, 1, "sensor.tga"};
    types[3].m_Idle = "Heat Idle";
    types[3].m_Fail = "Heat Fail";
    types[4] = {"Gate", "bridge", 1, 1, "bridge.tga"};
    types[4].m_BridgeType = "Bridge";
    types[4].m_Anim = "Fuse_Horiz";
    types[5] = {"Gate", "fuse", 1, 1, "fuse.tga"};
    types[5].m_BridgeType = "Fuse";
    types[5].m_Anim = "Fuse_Vert";
    types[6] = {"Gate", "plainfuse", 1, 1, "fuse.tga"};
    types[6].m_BridgeType = "Fuse";
    types[6].m_Anim = "Sparks";
    types[7] = {"Buzzer", "buzzer", 1, 1, "buzzer.tga"};
    return types;
}

class CircuitTest : public MiniGameTest
{
protected:
    void SetUp() override
    {
        MiniGameTest::SetUp();
        if (HasFatalFailure())
            return;
        m_pCircuit = m_pGames->m_pCircuit.get();
        m_pCircuit->Init();
        m_Folder = m_pCircuit->m_Folder;
        std::filesystem::create_directories(m_Folder);
        std::filesystem::remove(m_Folder + "/board1.txt");
        std::filesystem::remove(m_Folder + "/board2.txt");
        std::string error;
        ASSERT_TRUE(OvWriteUiScreenPackage(OvMakeCircuitScreenDesc(CircuitTestTypes()), m_Folder + "/Circuit", error))
            << error;
        WriteFile("/data.xml", OvMakeCircuitDataXml(CircuitTestTypes()));
        ListenToSounds();
        m_fSavedFrameTime = OvClockManager::Get()->m_fRawFrameTime;
        SetFrameTime(0.0f);
        g_bPointerMode = 0;
        // Input flows to the devices' tests as in a running game.
        if (OvApp* pApp = OvGetApp())
        {
            m_uiSavedAppFlags = pApp->m_uiAppFlags;
            pApp->m_uiAppFlags |= OV_APP_INPUT;
        }
    }
    void TearDown() override
    {
        if (OvApp* pApp = OvGetApp())
            pApp->m_uiAppFlags = m_uiSavedAppFlags;
        m_pPad->m_uiHeld = 0;
        OvClockManager::Get()->m_fRawFrameTime = m_fSavedFrameTime;
        MiniGameTest::TearDown();
    }
    void SetFrameTime(float fSeconds) { OvClockManager::Get()->m_fRawFrameTime = fSeconds; }
    void WriteFile(const std::string& name, const std::string& text)
    {
        std::ofstream(m_Folder + name, std::ios::binary) << text;
    }
    // Starts board 0 with this text through the manager and waits until it plays.
    bool Play(const std::string& board)
    {
        WriteFile("/board1.txt", board);
        m_pCircuit->SetBoard(0);
        m_pGames->StartMiniGame(m_pCircuit, true);
        if (Overlay().IsPopupOpen())
            Overlay().ClosePopup(true);
        // A closing card clears the devices' input until its animation has played.
        const bool bPlaying = FramesUntil([&] {
            return m_pCircuit->m_iState == OvMiniGameState_Playing && PopupsSettled();
        });
        g_bPointerMode = 0;   // the card left pointer mode on
        return bPlaying;
    }
    // Frames, closing any card that covers the game, until done (false after the limit).
    bool CloseCardAndWait(const std::function<bool()>& done, uint32_t uiLimit = 600)
    {
        for (uint32_t i = 0; i < uiLimit; ++i)
        {
            if (Overlay().IsPopupOpen())
                Overlay().ClosePopup(true);
            if (done())
                return true;
            Frame();
        }
        return done();
    }
    static bool PopupsSettled()
    {
        return SceneManager::Get().IsObjectAnimationDone(StringIdHash("POPUP\\POPUP_GENERIC")) &&
               SceneManager::Get().IsObjectAnimationDone(StringIdHash("POPUP\\POPUP_TUTS"));
    }
    // One pad step while the repeat delay has run out; accept held with bHold.
    void PadStep(uint32_t uiDirection, bool bHold = true)
    {
        m_pCircuit->m_fCountdown = 0.0f;
        m_pPad->m_uiHeld = uiDirection | (bHold ? kCircuitPadAccept : 0u);
        Frame();
        m_pPad->m_uiHeld = bHold ? kCircuitPadAccept : 0u;
    }
    // Moves the pad cursor to the cell (no accept), then takes what is there.
    void Grab(int32_t iX, int32_t iY)
    {
        m_pCircuit->m_iCursorX = iX;
        m_pCircuit->m_iCursorY = iY;
        m_pPad->m_uiHeld = kCircuitPadAccept;
        Frame();
    }
    void Release()
    {
        m_pPad->m_uiHeld = 0;
        Frame();
    }
    CTextureObject* Cell(int32_t iX, int32_t iY)
    {
        return static_cast<CTextureObject*>(
            SceneManager::Get().FindObject(g_CircuitIds.m_auiCells[iX * OV_CIRCUIT_ROWS + iY]));
    }
    uint32_t Texture(int32_t iX, int32_t iY)
    {
        CTextureObject* pCell = Cell(iX, iY);
        return pCell && pCell->m_pTexture ? pCell->m_pTexture->m_uiId : 0;
    }
    static uint32_t WireTexture(int32_t iRow, int32_t iPiece)
    {
        return g_CircuitIds.m_auiWires[iRow * OV_CIRCUIT_PIECES + iPiece];
    }
    size_t Heard(int32_t iSlot) const
    {
        size_t n = 0;
        for (int32_t i : m_HeardSounds.m_Played)
            n += i == iSlot;
        return n;
    }

    Starwake_MiniCircuit* m_pCircuit = nullptr;
    std::string m_Folder;
    float m_fSavedFrameTime = 0.0f;
    uint32_t m_uiSavedAppFlags = 0;
};
