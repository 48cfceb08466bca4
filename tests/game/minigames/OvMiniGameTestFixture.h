#pragma once
// The mini-game tests' world: the collectables tests' world (HUD, overlay with
// its cards, collections screen) with a "MINITEST" package written into its data
// folder, a recording test game derived from the mini-game base, and a mini-game
// manager installed as the singleton (not opened: the application's lists would
// outlive it). Frame() runs the collectables frame and the manager's update.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "OvCollectablesTestFixture.h"
#include "OvPropTestFixture.h"
#include "game/minigames/OvAdventureGame_MiniGameManager.h"
#include "script/LuaBoundObject.h"
#include "script/OvLuaScriptManager.h"
#include "script/lang/lua.h"

namespace minigametest
{
constexpr const char* kTestPackage = "Data/Episode_1/VelaTool/MiniTest/MiniTest";

// A game that records its hooks and leaves its state to the test.
class RecordingGame : public OvAdventureGame_MiniGameBase
{
public:
    void Init() override
    {
        m_Calls.push_back("Init");
        m_sLayoutPath = kTestPackage;
        m_uiSceneId = StringIdHash("MINITEST");
        OvAdventureGame_MiniGameBase::Init();
    }
    void HandleInput() override { m_Calls.push_back("HandleInput"); }
    void OnSelect(int32_t i) override { m_Calls.push_back("OnSelect " + std::to_string(i)); }
    void OnDeselect(int32_t i) override { m_Calls.push_back("OnDeselect " + std::to_string(i)); }
    void Stop() override
    {
        m_Calls.push_back("Stop");
        OvAdventureGame_MiniGameBase::Stop();
    }
    void Start() override
    {
        m_Calls.push_back("Start");
        OvAdventureGame_MiniGameBase::Start();
    }
    void UpdateStarting() override { m_Calls.push_back("UpdateStarting"); }
    std::vector<std::string> m_Calls;
};
}  // namespace minigametest

class MiniGameTest : public CollectablesTest
{
protected:
    void SetUp() override
    {
        CollectablesTest::SetUp();
        OvUiScreenDesc desc;
        desc.m_Scene = "MINITEST";
        OvUiScreenElement root = OvUiElement("MINITEST\\ROOT", "GROP");
        desc.m_Roots = {root.m_Path};
        desc.m_Elements = {root};
        std::string error;
        ASSERT_TRUE(OvWriteUiScreenPackage(desc, minigametest::kTestPackage, error)) << error;
        m_pGames = std::make_unique<OvAdventureGame_MiniGameManager>();
        m_pGames->m_uiExtFlags |= Bnf_Static;
        m_pSavedSlot = g_pMiniGameManagerSlot;
        g_pMiniGameManagerSlot = m_pGames.get();
        // Not opened: the application's lists would outlive the test's manager.
        m_pGames->CreateRuntimeData();
        // The intro card's texts come from the pause package's table; the
        // overlay tests' "PAUSED" package holds "BEACON_TITLE".
        m_pGames->SetMiniGameID("BEACON");
        m_Neighbours.m_MiniGame = "BEACON";
        g_PropRecords.clear();
    }
    void TearDown() override
    {
        CloseMiniGames();
        CollectablesTest::TearDown();
    }
    // The games stopped, the modal hold and the HUD given back, the manager gone
    // and the slot as it was; nothing once done (fixtures that installed doubles
    // the games use call it before taking them away).
    void CloseMiniGames()
    {
        if (!m_pGames)
            return;
        m_pGames->Reset(nullptr);
        m_pGame->SetModalScreen(m_pGames.get(), 0);
        m_pHud->ShowHud(m_pGames.get(), true);
        m_Game.Stop();
        m_Other.Stop();
        m_pGames.reset();
        g_pMiniGameManagerSlot = m_pSavedSlot;
    }
    // The collectables fixture's set-up runs frames before the manager exists.
    void Frame(uint32_t uiCount = 1) override
    {
        for (uint32_t i = 0; i < uiCount; ++i)
        {
            CollectablesTest::Frame();
            if (m_pGames)
                m_pGames->Update();
        }
    }
    uint32_t ModalHolds() const
    {
        uint32_t n = 0;
        for (uint32_t i = 0; i < m_pGame->GetModalScreenCount(); ++i)
            n += m_pGame->m_ModalScreens.Get(i) == m_pGames.get();
        return n;
    }
    // The manager as the level scripts see it, "g_OvAdventureGame_MiniGameManager",
    // for the life of the object: the global goes before the manager does.
    struct ScriptedManager
    {
        explicit ScriptedManager(MiniGameTest& rTest) : m_rTest(rTest)
        {
            LuaPushNode(rTest.m_pLua->GetState(), rTest.m_pGames.get());
            lua_setglobal(rTest.m_pLua->GetState(), "g_OvAdventureGame_MiniGameManager");
        }
        ~ScriptedManager()
        {
            lua_pushnil(m_rTest.m_pLua->GetState());
            lua_setglobal(m_rTest.m_pLua->GetState(), "g_OvAdventureGame_MiniGameManager");
            m_rTest.m_pLua->CollectGarbage();
        }
        MiniGameTest& m_rTest;
    };
    void CloseCard()
    {
        if (Overlay().IsPopupOpen())
            Overlay().ClosePopup(true);
    }

    std::unique_ptr<OvAdventureGame_MiniGameManager> m_pGames;
    OvNodeBase* m_pSavedSlot = nullptr;
    minigametest::RecordingGame m_Game;
    minigametest::RecordingGame m_Other;
};
