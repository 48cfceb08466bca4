#pragma once
// The nano tests' world: the collectables tests' world (episode 1, overlay,
// HUD, mouse and pad, scripts) with the nano package written into the
// episode's mini-game folder, the real mini-game manager (not opened; Frame()
// updates it after the other managers), the screens' sounds heard by a
// listening bank and the random draws scripted (1 when the script runs out,
// so no background beep plays).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "OvMiniGameScriptedDraws.h"
#include "OvCollectablesTestFixture.h"
#include "game/minigames/OvAdventureGame_MiniGameManager.h"
#include "game/minigames/OvMiniGameRandom.h"
#include "game/minigames/Starwake_MiniNano.h"
#include "game/minigames/Starwake_MiniNanoIds.h"
#include "tools/pack/OvUiNanoPackage.h"
#include "ui/CObjectEntry.h"
#include "ui/SceneManager.h"

// The draws the next catalyst set-up takes: colour (d mod 10) mod 7 each.
inline void ScriptNanoCatalystDraws(std::initializer_list<int> draws)
{
    ScriptedDraws().assign(draws.begin(), draws.end());
}

class MiniNanoTest : public CollectablesTest
{
protected:
    void SetUp() override
    {
        CollectablesTest::SetUp();
        ScriptedDraws().clear();
        OvSetMiniGameRandSource(&NextScriptedDraw<1>);
        std::string error;
        ASSERT_TRUE(OvWriteUiScreenPackage(OvMakeNanoScreenDesc(), std::string("Data/Episode_1") + NANO_LAYOUT_FOLDER,
                                           error))
            << error;
        m_pGames = std::make_unique<OvAdventureGame_MiniGameManager>();
        m_pGames->m_uiExtFlags |= Bnf_Static;
        m_pSavedSlot = g_pMiniGameManagerSlot;
        g_pMiniGameManagerSlot = m_pGames.get();
        m_pGames->CreateRuntimeData();
        // The cards' texts come from the overlay tests' pause package.
        m_pGames->SetMiniGameID("BEACON");
        m_Neighbours.m_MiniGame = "BEACON";
        ListenToSounds();
    }
    void TearDown() override
    {
        m_pGames->Reset(nullptr);
        m_pGame->SetModalScreen(m_pGames.get(), 0);
        m_pHud->ShowHud(m_pGames.get(), true);
        Nano().Stop();
        m_pGames.reset();
        g_pMiniGameManagerSlot = m_pSavedSlot;
        OvSetMiniGameRandSource(nullptr);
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
    Starwake_MiniNano& Nano() { return *static_cast<Starwake_MiniNano*>(m_pGames->GetNanoMiniGame()); }
    void CloseCard()
    {
        if (Overlay().IsPopupOpen())
            Overlay().ClosePopup(true);
    }
    // Frames (closing any card) until the test holds; false after the limit.
    template <typename F>
    bool FramesUntilNano(F&& test, uint32_t uiLimit = 400)
    {
        for (uint32_t i = 0; i < uiLimit; ++i)
        {
            if (test())
                return true;
            CloseCard();
            Frame();
        }
        return test();
    }
    // Opens the nano game through the manager and runs it to its first playing frame.
    bool OpenUntilPlaying()
    {
        m_pGames->StartMiniGame(&Nano(), false);
        return FramesUntilNano([&] { return Nano().m_iState == OvMiniGameState_Playing; });
    }
    static CObjectEntry* Element(uint32_t uiId) { return SceneManager::Get().FindObject(uiId); }
    // Whether the element plays from the frame on.
    static bool PlaysFrom(uint32_t uiId, uint32_t uiFrame)
    {
        const CObjectEntry* p = Element(uiId);
        return p && p->m_bPlaying && p->m_uiStartFrame == uiFrame;
    }
    int Heard(int32_t iSlot) const
    {
        int n = 0;
        for (int32_t i : m_HeardSounds.m_Played)
            n += i == iSlot;
        return n;
    }

    std::unique_ptr<OvAdventureGame_MiniGameManager> m_pGames;
    OvNodeBase* m_pSavedSlot = nullptr;
};
