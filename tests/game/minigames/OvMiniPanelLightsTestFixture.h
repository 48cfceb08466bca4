#pragma once
// The keypad and lights games' world: the mini-game tests' world (overlay,
// HUD, script manager, pointer and pad, a real mini-game manager) with the two
// games' packages written by the package writer into episode 1's data folder,
// no game name (so no cards cover the games), a sound bank that hears the slots
// the games ask for, and scripted random draws.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "OvMiniGameScriptedDraws.h"
#include "OvMiniGameTestFixture.h"
#include "game/minigames/OvMiniGameRandom.h"
#include "runtime/OvClockManager.h"
#include "tools/pack/OvUiPanelLightsPackages.h"
#include "ui/CObjectEntry.h"
#include "ui/CTextObject.h"
#include "ui/SceneManager.h"
#include "ui/UiText.h"

class MiniPanelLightsTest : public MiniGameTest
{
protected:
    void SetUp() override
    {
        MiniGameTest::SetUp();
        std::string error;
        ASSERT_TRUE(OvWriteUiScreenPackage(OvMakePanelScreenDesc(), "Data/Episode_1/VelaTool/MiniGames/Panel/Panel",
                                           error))
            << error;
        ASSERT_TRUE(OvWriteUiScreenPackage(OvMakeLightsScreenDesc(),
                                           "Data/Episode_1/VelaTool/MiniGames/Lights/Lights", error))
            << error;
        m_pGames->SetMiniGameID("");
        m_Neighbours.m_MiniGame.clear();
        ScriptedDraws().clear();
        OvSetMiniGameRandSource(&NextScriptedDraw<0>);
        ListenToSounds();
        g_PropRecords.clear();
        m_fSavedFrameTime = OvClockManager::Get()->m_fRawFrameTime;
        OvClockManager::Get()->m_fRawFrameTime = 1.0f / 60.0f;
    }
    void TearDown() override
    {
        OvClockManager::Get()->m_fRawFrameTime = m_fSavedFrameTime;
        OvSetMiniGameRandSource(nullptr);
        Panel().Stop();
        Lights().Stop();
        MiniGameTest::TearDown();
    }

    Starwake_MiniPanel& Panel() { return *m_pGames->m_pPanel; }
    Starwake_MiniLights& Lights() { return *m_pGames->m_pLights; }

    // Starts the game through the manager and runs frames until it plays.
    void StartAndPlay(OvAdventureGame_MiniGameBase& rGame)
    {
        m_pGames->StartMiniGame(&rGame, false);
        ASSERT_TRUE(FramesUntil([&] { return rGame.m_iState == OvMiniGameState_Playing; }));
    }
    // The slots heard since the last call.
    std::vector<int32_t> TakeSounds()
    {
        std::vector<int32_t> heard;
        heard.swap(m_HeardSounds.m_Played);
        return heard;
    }
    // The text a text element shows, "<none>" without one.
    static std::string TextOf(const char* pcPath)
    {
        auto* pText = dynamic_cast<CTextObject*>(SceneManager::Get().FindObject(StringIdHash(pcPath)));
        if (!pText)
            return "<none>";
        if (pText->m_pGenerator)
        {
            std::vector<char> buffer(UI_TEXT_BUFFER_UNITS + 1, '\0');
            pText->m_pGenerator->Generate(buffer.data());
            return buffer.data();
        }
        return pText->m_pcString ? pText->m_pcString : "<none>";
    }
    // A layout point clicked with the pointer: moved there, pressed, released.
    void ClickLayout(float fX, float fY)
    {
        g_bPointerMode = 1;
        MoveToLayout(fX, fY);
        Frame();
        Click(true);
        Frame();
        Click(false);
    }

    float m_fSavedFrameTime = 0.0f;
};
