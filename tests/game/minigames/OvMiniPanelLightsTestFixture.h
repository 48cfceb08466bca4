#pragma once
// The keypad and lights games' world: the collectables tests' world (overlay,
// HUD, script manager, pointer and pad) with a real mini-game manager, the two
// games' packages written by the package writer into episode 1's data folder,
// a sound bank that hears the slots the games ask for, and scripted random
// draws. Frame() runs one UI tick, the overlay's and the manager's updates.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "OvCollectablesTestFixture.h"
#include "OvPropTestFixture.h"
#include "game/minigames/OvAdventureGame_MiniGameManager.h"
#include "game/minigames/OvMiniGameRandom.h"
#include "runtime/OvClockManager.h"
#include "tools/pack/OvUiPanelLightsPackages.h"
#include "ui/CObjectEntry.h"
#include "ui/CTextObject.h"
#include "ui/SceneManager.h"
#include "ui/UiText.h"

// The draws the games get, in order; 0 once they run out.
inline std::deque<int>& ScriptedDraws()
{
    static std::deque<int> s_Draws;
    return s_Draws;
}
inline int NextScriptedDraw()
{
    std::deque<int>& rDraws = ScriptedDraws();
    if (rDraws.empty())
        return 0;
    const int i = rDraws.front();
    rDraws.pop_front();
    return i;
}

class MiniPanelLightsTest : public CollectablesTest
{
protected:
    void SetUp() override
    {
        CollectablesTest::SetUp();
        std::string error;
        ASSERT_TRUE(OvWriteUiScreenPackage(OvMakePanelScreenDesc(), "Data/Episode_1/VelaTool/MiniGames/Panel/Panel",
                                           error))
            << error;
        ASSERT_TRUE(OvWriteUiScreenPackage(OvMakeLightsScreenDesc(),
                                           "Data/Episode_1/VelaTool/MiniGames/Lights/Lights", error))
            << error;
        m_pGames = std::make_unique<OvAdventureGame_MiniGameManager>();
        m_pGames->m_uiExtFlags |= Bnf_Static;
        m_pSavedSlot = g_pMiniGameManagerSlot;
        g_pMiniGameManagerSlot = m_pGames.get();
        m_pGames->CreateRuntimeData();
        // No game name: no intro or result cards cover the games.
        m_pGames->SetMiniGameID("");
        ScriptedDraws().clear();
        OvSetMiniGameRandSource(&NextScriptedDraw);
        ListenToSounds();
        g_PropRecords.clear();
        m_fSavedFrameTime = OvClockManager::Get()->m_fFrameTime;
        OvClockManager::Get()->m_fFrameTime = 1.0f / 60.0f;
    }
    void TearDown() override
    {
        OvClockManager::Get()->m_fFrameTime = m_fSavedFrameTime;
        OvSetMiniGameRandSource(nullptr);
        m_pGames->Reset(nullptr);
        m_pGame->SetModalScreen(m_pGames.get(), 0);
        m_pHud->ShowHud(m_pGames.get(), true);
        Panel().Stop();
        Lights().Stop();
        m_pGames.reset();
        g_pMiniGameManagerSlot = m_pSavedSlot;
        CollectablesTest::TearDown();
    }
    void Frame(uint32_t uiCount = 1) override
    {
        for (uint32_t i = 0; i < uiCount; ++i)
        {
            CollectablesTest::Frame();
            if (m_pGames)
                m_pGames->Update();
        }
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

    std::unique_ptr<OvAdventureGame_MiniGameManager> m_pGames;
    OvNodeBase* m_pSavedSlot = nullptr;
    float m_fSavedFrameTime = 0.0f;
};
