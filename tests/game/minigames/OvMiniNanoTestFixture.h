#pragma once
// The nano tests' world: the mini-game tests' world (episode 1, overlay, HUD,
// mouse and pad, scripts, the real mini-game manager, not opened, updated by
// Frame() after the other managers) with the nano package written into the
// episode's mini-game folder, the screens' sounds heard by a
// listening bank and the random draws scripted (1 when the script runs out,
// so no background beep plays).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "OvMiniGameScriptedDraws.h"
#include "OvMiniGameTestFixture.h"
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

class MiniNanoTest : public MiniGameTest
{
protected:
    void SetUp() override
    {
        MiniGameTest::SetUp();
        if (HasFatalFailure())
            return;
        ScriptedDraws().clear();
        OvSetMiniGameRandSource(&NextScriptedDraw<1>);
        std::string error;
        ASSERT_TRUE(OvWriteUiScreenPackage(OvMakeNanoScreenDesc(), std::string("Data/Episode_1") + NANO_LAYOUT_FOLDER,
                                           error))
            << error;
        ListenToSounds();
    }
    void TearDown() override
    {
        if (m_pGames)
            Nano().Stop();
        OvSetMiniGameRandSource(nullptr);
        MiniGameTest::TearDown();
    }
    Starwake_MiniNano& Nano() { return *static_cast<Starwake_MiniNano*>(m_pGames->GetNanoMiniGame()); }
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

};
