// The demo act's card as the player meets it, over the generated data: the
// card pop-up shows the card's title and description texts (not their string
// names) and a labelled close button, and walking into the card box meets the objective's "find the card"
// step, which the pause screen then shows ticked.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "OvDemoEpisodeRunTest.h"
#include "core/OvMemoryFile.h"
#include "core/OvStringIdHash.h"
#include "core/OvXmlDocument.h"
#include "game/hud/OvAdventureGame_FactOverlays.h"
#include "game/screens/OvAdventureGame_ObjectivesManager.h"
#include "game/screens/OvAdventureGame_PauseManager.h"
#include "game/screens/OvCollectablesFile.h"
#include "logic/OvTriggerVolumeNode.h"
#include "tools/demo/OvDemoCollectables.h"
#include "tools/demo/OvDemoObjectives.h"
#include "ui/CObjectEntry.h"
#include "ui/CTextObject.h"
#include "ui/SceneManager.h"
#include "ui/UiPackage.h"

namespace fs = std::filesystem;

namespace
{
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string TextOf(const char* pcPath)
{
    auto* pText = dynamic_cast<CTextObject*>(SceneManager::Get().FindObject(StringIdHash(pcPath)));
    return pText && pText->m_pcString ? pText->m_pcString : "";
}

// The frame of a pause-screen tick's "ON" label.
constexpr uint32_t kTickOn = 5;

std::string DemoString(const std::string& name)
{
    for (const auto& string : OvDemoCardStrings())
        if (string.first == name)
            return string.second;
    return "";
}
}  // namespace

// The act's card record read from the generated card file, shown by the pop-up
// as taking it shows it: the title and description come from the collections
// package's texts.
TEST(OvDemoCardTextTest, TheCardPopupShowsTheActsCardTitleAndDescriptionTexts)
{
    const fs::path root = fs::temp_directory_path() / ("ovdemo-cardtext-" + std::to_string(getpid()));
    std::string error;
    ASSERT_TRUE(OvWriteDemoEpisode(root.string(), &error)) << error;
    const std::string cards = ReadText(root / kDemoCardFile);

    OvMemoryFile file(cards);
    OvXmlDocument document;
    ASSERT_EQ(document.Load(&file), 1);
    std::vector<OvCollectableRecord> records;
    ASSERT_TRUE(OvParseCollectables(document.GetRoot(), OV_ECO_KIND_CARDS, records));
    const OvCollectableRecord* pCard = nullptr;
    for (const OvCollectableRecord& rRecord : records)
        if (rRecord.m_Identifier.IsEqualCString(kDemoCardId))
            pCard = &rRecord;
    ASSERT_NE(pCard, nullptr) << "the card file lacks the act's card";
    std::string titleName, descriptionName;
    for (const OvCardDesc& card : OvDemoCards())
        if (card.m_Id == kDemoCardId)
        {
            titleName = card.m_Title;
            descriptionName = card.m_Description;
        }

    RegisterDefaultChunkHandlers();
    SceneManager& rScenes = SceneManager::Get();
    std::vector<UiPackage*> packages;
    for (const auto& [pcPath, pcScene] : {std::pair{kDemoCollectionsPackage, "COLLECTIONS"},
                                          std::pair{kDemoFactsPackage, "COLLECTS"}})
    {
        UiPackage* pPackage = OpenUiPackage((root / pcPath).string(), nullptr);
        CheckUiPackage(pPackage);
        {
            OvSpinLockGuard guard(ChunkHandlerLock);
            ASSERT_TRUE(LinkUiPackage(pPackage)) << pcPath;
        }
        packages.push_back(pPackage);
        ASSERT_TRUE(rScenes.ActivateScene(StringIdHash(pcScene), false, 0)) << pcScene;
    }

    {
        OvAdventureGame_FactOverlays popup;
        popup.ShowCard(pCard->m_uiTitle, pCard->m_uiDescription, pCard->m_uiImage);
        const std::string title = TextOf("COLLECTS\\CARDS_TITLE");
        const std::string description = TextOf("COLLECTS\\CARDS_DESC");
        EXPECT_EQ(title, DemoString(titleName));
        EXPECT_EQ(description, DemoString(descriptionName));
        for (const std::string& text : {title, description})
        {
            EXPECT_NE(text, titleName);
            EXPECT_NE(text, descriptionName);
            EXPECT_NE(text, "EMPTY");
            EXPECT_FALSE(text.empty());
        }
        // The close button says what it does, as the other pop-ups' buttons do,
        // on the button itself, so that it shows and animates with it.
        EXPECT_EQ(TextOf("COLLECTS\\STRING_COLLECT_BTN02"), "CLOSE");
        const CObjectEntry* pLabel = rScenes.FindObject(StringIdHash("COLLECTS\\STRING_COLLECT_BTN02"));
        EXPECT_TRUE(pLabel && pLabel->m_pParent == rScenes.FindObject(StringIdHash("COLLECTS\\COLLECT_BTN02")))
            << "the label is not on the close button";
    }
    // Every card's texts are its own: none is its string's name or shared.
    const auto strings = OvDemoCardStrings();
    for (size_t i = 0; i < strings.size(); ++i)
    {
        EXPECT_NE(strings[i].second, strings[i].first);
        for (size_t j = i + 1; j < strings.size(); ++j)
            EXPECT_NE(strings[i].second, strings[j].second) << strings[i].first << " " << strings[j].first;
    }

    for (const char* pcScene : {"COLLECTS", "COLLECTIONS"})
        rScenes.DeactivateScene(StringIdHash(pcScene));
    for (UiPackage*& rpPackage : packages)
    {
        OvSpinLockGuard guard(ChunkHandlerLock);
        FreeUiPackage(rpPackage);
    }
    fs::remove_all(root);
}

// The act loaded with its scripts; once the intro has added the objective, the
// card box's volume fires its events as the player's crossing fires them: the
// card is taken and the objective's "find the card" step is met, its parent
// still open with the item wheel's step to go; the pause screen then shows that
// step ticked.
TEST_F(OvDemoEpisodeRunTest, WalkingIntoTheCardBoxTicksTheFindTheCardObjectiveOnThePauseScreen)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    OvAdventureGame_ObjectivesManager* pObjectives = OpenObjectives();
    ASSERT_NE(pObjectives, nullptr);
    // The scripts running and their managers listed before the act loads, so
    // the volume's events find the mini-game script by name; the UI packages
    // load for the pause screen.
    ASSERT_NE(OpenMiniGames(), nullptr);
    OpenDrawing();
    OpenUiPackages();
    if (HasFatalFailure())
        return;
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    for (int i = 0; i < 7 * 60 && pObjectives->m_GlobalObjectives.IsEmpty(); ++i)
        Frame();
    ASSERT_EQ(pObjectives->m_GlobalObjectives.GetCount(), 1u) << "the intro added no objective";
    const Objective& rObjective = pObjectives->m_GlobalObjectives[0];
    ASSERT_EQ(rObjective.m_SubObjectives.GetCount(), uint32_t(kDemoSubObjectiveCount));
    EXPECT_EQ(rObjective.m_SubObjectives[0].m_uiState, uint32_t(OV_OBJECTIVE_ACTIVE));

    OvSgTriggerVolumeNode* pVolume = nullptr;
    const std::function<void(OvSgNode*)> find = [&](OvSgNode* pNode) {
        for (OvSgNode* p = pNode ? pNode->GetFirstChild() : nullptr; p && !pVolume; p = p->GetNextSibling())
        {
            pVolume = dynamic_cast<OvSgTriggerVolumeNode*>(p);
            find(p);
        }
    };
    find(InstanceOf(kDemoCardBoxName));
    ASSERT_NE(pVolume, nullptr);
    int iEvents = 0;
    for (OvSgNode* pChild = pVolume->GetFirstChild(); pChild; pChild = pChild->GetNextSibling(), ++iEvents)
        pChild->Trigger(nullptr);
    EXPECT_EQ(iEvents, 2);
    for (int i = 0; i < 10; ++i)
        Frame();

    const Objective& rMet = pObjectives->m_GlobalObjectives[0];
    EXPECT_EQ(rMet.m_SubObjectives[0].m_uiState, uint32_t(OV_OBJECTIVE_COMPLETE)) << "finding the card met nothing";
    EXPECT_EQ(rMet.m_SubObjectives[1].m_uiState, uint32_t(OV_OBJECTIVE_ACTIVE));
    EXPECT_EQ(rMet.m_uiState, uint32_t(OV_OBJECTIVE_ACTIVE)) << "the wheel's step is still to go";

    // The pause screen lists the objective's steps: the card's ticked, the wheel's not.
    OvAdventureGame_PauseManager* pPause = OvAdventureGame_PauseManager::Get();
    ASSERT_NE(pPause, nullptr);
    pPause->Reset(nullptr);
    OvAdventureGame_PauseMenu& rMenu = pPause->m_Menu;
    // Game frames with the pause manager's update, until done (false after 600).
    const auto framesUntil = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 600 && !done(); ++i)
        {
            MiniGameFrame();
            pPause->Update();
        }
        return done();
    };
    ASSERT_TRUE(framesUntil([&] { return rMenu.m_bLoaded != 0; })) << "the pause screen's package never loaded";
    pPause->SetOpen(true, true);
    ASSERT_TRUE(pPause->IsOpen());
    EXPECT_TRUE(framesUntil([&] { return rMenu.m_bBusy == 0; })) << "the pause screen never settled";
    const auto visible = [](const char* pcPath) {
        CObjectEntry* pObject = SceneManager::Get().FindObject(StringIdHash(pcPath));
        return pObject && pObject->m_bVisible;
    };
    const auto frame = [](const char* pcPath) {
        CObjectEntry* pObject = SceneManager::Get().FindObject(StringIdHash(pcPath));
        return pObject ? pObject->m_uiFrame : ~0u;
    };
    EXPECT_EQ(TextOf("PAUSED\\OBJECTIVES_OVERALL"), kDemoObjectiveTexts[0]);
    EXPECT_EQ(TextOf("PAUSED\\OBJECTIVE01"), kDemoObjectiveTexts[1]);
    EXPECT_TRUE(visible("PAUSED\\TICK_OBJ01") && frame("PAUSED\\TICK_OBJ01") == kTickOn)
        << "the card's step is not ticked";
    EXPECT_EQ(TextOf("PAUSED\\OBJECTIVE02"), kDemoObjectiveTexts[2]);
    EXPECT_FALSE(visible("PAUSED\\TICK_OBJ02") && frame("PAUSED\\TICK_OBJ02") == kTickOn);
    // The line that says what ends the act.
    EXPECT_EQ(TextOf("PAUSED\\OBJECTIVE03"), kDemoObjectiveTexts[3]);
    pPause->SetOpen(false, true);
    EXPECT_TRUE(framesUntil([&] { return rMenu.m_bBusy == 0; }));
    pPause->ShutdownMenu();
    CloseUiPackages();
    CloseDrawing();
}
