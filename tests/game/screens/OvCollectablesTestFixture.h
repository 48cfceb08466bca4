#pragma once
// The collectables tests' world: the inventory tests' world (episode 1, act 1,
// HUD, overlay, mouse and pad) with a card file of fifty cards, the Collections
// and Facts packages written into its data folder, a file application whose
// file manager serves the card file and a temporary preferences folder for
// the profiles, a narrative manager for the subtitle hide list, and the
// collectables manager singleton. Frame() runs one UI tick and the HUD's,
// overlay's and collectables manager's updates.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "OvInventoryTestFixture.h"
#include "OvProfileTestSupport.h"
#include "game/OvAdventureGameCollectables.h"
#include "game/screens/OvAdventureGame_CollectablesManager.h"
#include "game/screens/OvAdventureGame_NarrativeManager.h"
#include "game/screens/OvSgCollectableItemNode.h"
#include "render/OvSgEntityNode.h"
#include "tools/pack/OvUiCollectionsPackages.h"

class RecordingCollectionsNeighbours : public OvCollectionsNeighbours
{
public:
    void ReopenPauseScreen() override { m_Calls.push_back("ReopenPauseScreen"); }
    void OpenMenuScreen(int32_t iScreen) override { m_Calls.push_back("OpenMenuScreen " + std::to_string(iScreen)); }
    void PauseGameSounds(bool bPause) override { m_Calls.push_back(bPause ? "PauseSounds" : "ResumeSounds"); }
    std::vector<std::string> m_Calls;
};

// The application files and profiles are written through; it finds nodes by
// name in the scene's test application.
class CollectablesFileApp : public OvApp
{
public:
    OvNodeBase* FindNodeByName(const char* pcName) override
    {
        return m_pScene ? m_pScene->FindNodeByName(pcName) : nullptr;
    }
    OvApplicationInterface* m_pScene = nullptr;
};

class CollectablesTest : public InventoryTest
{
protected:
    void SetUp() override
    {
        InventoryTest::SetUp();
        // Files and profiles go through an application of their own; the
        // scene's test application stays the one nodes are found in.
        OvApplicationInterface* pScene = OvGetApplication();
        m_pFileApp = std::make_unique<CollectablesFileApp>();
        m_pFileApp->m_iRunState = OV_RUN_STATE_RUNNING;
        m_pFileApp->m_pScene = pScene;
        OvSetApplication(pScene);
        m_pProfiles = std::make_unique<agtest::ProfileFiles>(*m_pFileApp);

        WriteCardFile(Cards(50));
        std::string error;
        ASSERT_TRUE(OvWriteUiScreenPackage(OvMakeCollectionsScreenDesc(Cards(50)), OV_COLLECTIONS_LAYOUT_PATH, error))
            << error;
        ASSERT_TRUE(OvWriteUiScreenPackage(OvMakeFactsScreenDesc({{"FACT_TITLE", "A fact"}, {"FACT_TEXT", "Its text"}}),
                                           "Data/Episode_1/VelaTool/Facts/Facts", error))
            << error;

        m_pNarrative = std::make_unique<OvAdventureGame_NarrativeManager>();
        m_pNarrative->m_uiExtFlags |= Bnf_Static;
        m_pSavedNarrativeSlot = g_pNarrativeManagerSlot;
        g_pNarrativeManagerSlot = m_pNarrative.get();

        m_pCollectables = std::make_unique<OvAdventureGame_CollectablesManager>();
        m_pCollectables->m_uiExtFlags |= Bnf_Static;
        m_pSavedCollectablesSlot = g_pCollectablesManagerSlot;
        g_pCollectablesManagerSlot = m_pCollectables.get();
        m_pCollectables->CreateRuntimeData();
        m_pCollectables->Open();
        Screen().SetNeighbours(&m_Collections);
        m_uiModalBase = m_pGame->GetModalScreenCount();
        ASSERT_TRUE(FramesUntil([&] { return Screen().m_bLoaded && m_pOverlay->m_Facts.m_bLoaded; }));
        ASSERT_TRUE(m_pCollectables->IsLoaded());
    }
    void TearDown() override
    {
        m_pCollectables->m_Screen.SetOpen(false, true);
        m_pOverlay->m_Facts.Close();
        m_pCollectables.reset();
        g_pCollectablesManagerSlot = m_pSavedCollectablesSlot;
        m_pNarrative.reset();
        g_pNarrativeManagerSlot = m_pSavedNarrativeSlot;
        m_pProfiles.reset();
        OvApplicationInterface* pScene = OvGetApplication();
        m_pFileApp.reset();
        OvSetApplication(pScene);
        m_pGame->m_iProfile = -1;
        m_pGame->m_Profiles.clear();
        m_pGame->m_DefaultProfile.Clear();
        InventoryTest::TearDown();
    }

    // Card i: "CARD_<i>" with "CARD_<i>_TITLE", "CARD_<i>_DESC" and "card_<i>.tga".
    static std::vector<OvCardDesc> Cards(int32_t iCount)
    {
        std::vector<OvCardDesc> cards;
        for (int32_t i = 0; i < iCount; ++i)
        {
            const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
            cards.push_back({"CARD_" + n, "CARD_" + n + "_TITLE", "CARD_" + n + "_DESC", "card_" + n + ".tga"});
        }
        return cards;
    }
    static void WriteCardFile(const std::vector<OvCardDesc>& cards)
    {
        std::filesystem::create_directories(std::filesystem::path(OV_CARD_FILE_PATH).parent_path());
        std::ofstream(OV_CARD_FILE_PATH) << OvMakeCardFileText(cards);
    }

    // Fixtures built on this one add their managers' updates.
    virtual void Frame(uint32_t uiCount = 1)
    {
        for (uint32_t i = 0; i < uiCount; ++i)
        {
            OverlayTest::Frame();
            m_pCollectables->Update();
        }
    }
    bool FramesUntil(const std::function<bool()>& done, uint32_t uiLimit = 600)
    {
        for (uint32_t i = 0; i < uiLimit; ++i)
        {
            if (done())
                return true;
            Frame();
        }
        return done();
    }
    // Frames until the screen is open (or closed) and settled.
    bool Settle() { return FramesUntil([&] { return !Screen().m_bBetweenStates; }); }

    // An entity holding an item node of the card and, under the item, the node
    // that sends "ADD_COLLECTABLE"; the sender.
    OvSgNode* MakeCardBox(const char* pcEntity, const char* pcCard)
    {
        OvSgEntityNode* pEntity = MakeEntity(pcEntity);
        auto* pItem = MakeNode<OvSgCollectableItemNode>((std::string(pcEntity) + "_item").c_str(), pEntity);
        pItem->Name = pcCard;
        return MakeNode<OvSgNode>((std::string(pcEntity) + "_sender").c_str(), pItem);
    }
    // Runs fn with the file application installed, as the game writes files.
    template <typename F>
    void WithFileApp(F&& fn)
    {
        OvApplicationInterface* pScene = OvSetApplication(m_pFileApp.get());
        fn();
        OvSetApplication(pScene);
    }
    // The "ADD_COLLECTABLE" message from the sender, through the channel.
    void SendCollect(OvSgNode* pSender)
    {
        OvMessage message;
        message.SetCommand(1, OV_ADVENTURE_MSG_ADD_COLLECTABLE);
        message.m_pSender = pSender;   // the fixture keeps it alive
        WithFileApp([&] { m_pGame->m_MessageHandler.HandleMessage(&message); });
        message.m_pSender = nullptr;
    }
    // The saved profile files under the preferences folder.
    std::vector<std::string> ProfileFiles() const
    {
        std::vector<std::string> files;
        std::error_code error;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_pProfiles->Profiles(), error))
            if (entry.path().extension() == ".xml")
                files.push_back(entry.path().string());
        return files;
    }
    uint32_t Modal() const { return m_pGame->GetModalScreenCount() - m_uiModalBase; }

    OvAdventureGame_Collectables& Screen() { return m_pCollectables->m_Screen; }
    OvAdventureGame_FactOverlays& Facts() { return m_pOverlay->m_Facts; }
    const OvCollectableRecord& Card(int32_t iSet, int32_t iPlace) { return Screen().m_Cards.m_aSets[iSet][iPlace]; }

    std::unique_ptr<CollectablesFileApp> m_pFileApp;
    std::unique_ptr<agtest::ProfileFiles> m_pProfiles;
    std::unique_ptr<OvAdventureGame_NarrativeManager> m_pNarrative;
    std::unique_ptr<OvAdventureGame_CollectablesManager> m_pCollectables;
    OvNodeBase* m_pSavedNarrativeSlot = nullptr;
    OvNodeBase* m_pSavedCollectablesSlot = nullptr;
    RecordingCollectionsNeighbours m_Collections;
    uint32_t m_uiModalBase = 0;
};
