#pragma once
// The assembly maze's world: the mini-game tests' world (overlay with its cards
// and cursor, HUD, script manager, the real mouse, a test pad, the mini-game
// manager) with the Assembly package written by its package writer under
// episode 1's data folder, a sound bank that hears the game's slots and no
// ambience draws. The game's frame time is set by the test.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>
#include <string>

#include "OvMiniGameTestFixture.h"
#include "game/minigames/OvAdventureGame_MiniGameManager.h"
#include "game/minigames/OvMiniGameRandom.h"
#include "tools/pack/OvUiAssemblyPackage.h"
#include "ui/CObjectEntry.h"
#include "ui/CTextureObject.h"
#include "ui/SceneManager.h"

// Hears which slots the game asks for, and whether overlap was allowed.
class OverlapListeningBank : public OvAdventureGame_AudioManager
{
public:
    OvSgAudioNode* PlaySound(int32_t iIndex, int32_t bAllowOverlap) override
    {
        m_Played.push_back({iIndex, bAllowOverlap});
        return nullptr;
    }
    std::vector<std::pair<int32_t, int32_t>> m_Played;
};

class AssemblyTest : public MiniGameTest
{
protected:
    void SetUp() override
    {
        MiniGameTest::SetUp();
        std::string error;
        ASSERT_TRUE(OvWriteUiScreenPackage(OvMakeAssemblyScreenDesc(),
                                           std::string("Data/Episode_1") + STARWAKE_ASSEMBLY_LAYOUT, error))
            << error;
        m_fSavedFrameTime = OvClockManager::Get()->m_fRawFrameTime;
        SetFrameTime(0.0f);
        OvSetMiniGameRandSource(&NeverAmbience);
        m_pSavedSoundBank = GetUiSoundBank();
        SetUiSoundBank(&m_Sounds);
    }
    void TearDown() override
    {
        OvSetMiniGameRandSource(nullptr);
        SetUiSoundBank(m_pSavedSoundBank);
        OvClockManager::Get()->m_fRawFrameTime = m_fSavedFrameTime;
        MiniGameTest::TearDown();
        g_iModalInputCount = 0;
    }
    // The frame's input step clears the test pad: the test's pad state holds
    // for the manager's update.
    void Frame(uint32_t uiCount = 1) override
    {
        for (uint32_t i = 0; i < uiCount; ++i)
        {
            CollectablesTest::Frame();
            m_pPad->m_afAnalog[0] = m_afStick[0];
            m_pPad->m_afAnalog[1] = m_afStick[1];
            m_pPad->m_uiHeld = m_uiPadHeld;
            if (m_pGames)
                m_pGames->Update();
        }
    }
    static int NeverAmbience() { return 1; }
    static void SetFrameTime(float fSeconds) { OvClockManager::Get()->m_fRawFrameTime = fSeconds; }

    Starwake_MiniAssemble& Game() { return *m_pGames->m_pAssemble; }
    // Closes the card and lets its frame play out: until then the overlay
    // clears the input devices every frame.
    void CloseCard()
    {
        if (Overlay().IsPopupOpen())
            Overlay().ClosePopup(true);
        FramesUntil([] { return SceneManager::Get().IsObjectAnimationDone(StringIdHash("POPUP\\POPUP_GENERIC")); });
    }
    // The manager starts the maze (again when it runs); the intro card is
    // closed and the game plays once its layout has loaded and the board is dressed.
    bool StartMaze(int32_t iMaze)
    {
        Game().m_iCurrentMaze = iMaze;
        m_pGames->StartMiniGame(&Game(), true);
        CloseCard();
        return FramesUntil([&] { return Game().m_iState == OvMiniGameState_Playing; });
    }
    static CObjectEntry* Element(const char* pcName)
    {
        return SceneManager::Get().FindObject(StringIdHash((std::string("MINIGAME_VORKAN_AS\\") + pcName).c_str()));
    }
    static bool Shown(const char* pcName)
    {
        const CObjectEntry* pElement = Element(pcName);
        return pElement && pElement->m_bVisible;
    }
    static uint32_t Texture(const char* pcName)
    {
        auto* pTexture = dynamic_cast<CTextureObject*>(Element(pcName));
        return pTexture && pTexture->m_pTexture ? pTexture->m_pTexture->m_uiId : 0;
    }
    size_t Heard(int32_t iSlot) const
    {
        size_t n = 0;
        for (const auto& played : m_Sounds.m_Played)
            n += played.first == iSlot;
        return n;
    }

    float m_afStick[2] = {0.0f, 0.0f};   // the pad's stick during the next frames
    uint32_t m_uiPadHeld = 0;            // and its held buttons
    float m_fSavedFrameTime = 0.0f;
    OverlapListeningBank m_Sounds;
    OvAdventureGame_AudioManager* m_pSavedSoundBank = nullptr;
};
