// The title text and end credits from real packages: written by the UI package
// writer into an episode folder, loaded through the UI tool node's jobs on a
// loader pass, linked, and shown and played through the scene manager.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <unistd.h>

#include "game/OvAdventureGameManager.h"
#include "core/OvStringIdHash.h"
#include "runtime/OvApp.h"
#include "runtime/OvFileManager.h"
#include "runtime/OvThreadManager.h"
#include "tools/pack/OvUiPackageDescription.h"
#include "tools/pack/OvUiPackageWriter.h"
#include "ui/CObjectEntry.h"
#include "ui/ObjectManager.h"
#include "ui/OvVelaToolNode.h"
#include "ui/SceneManager.h"
#include "ui/UiDefaultChunkHandlers.h"

namespace
{
namespace fs = std::filesystem;

// In a raw string the doubled backslashes stay two characters in the description text, while the
// paths given to Visible are ordinary literals that hold a single one. The group and its WRITER
// child share one eight-frame track, and the scene names only the group as its root.
const char* const kTitle = R"(track name="Title"
key frame=0 label="ANIM_START"
key frame=8 label="ANIM_END"
object name="TITLETXT\\TITLETXT" kind=GROP track="Title" children="TITLETXT\\TITLETXT\\WRITER"
object name="TITLETXT\\TITLETXT\\WRITER" kind=GROP track="Title"
scene name="TITLETXT" roots="TITLETXT\\TITLETXT"
)";
// The last label here is ANIM_STOP, where the title's track has ANIM_END, so the two packages play
// to different end labels.
const char* const kCredits = R"(track name="Roll"
key frame=0 label="ANIM_START"
key frame=8 label="ANIM_STOP"
object name="END_CREDITS\\ALLCREDITS" kind=GROP track="Roll"
scene name="END_CREDITS" roots="END_CREDITS\\ALLCREDITS"
)";

class AdventureGameTitleTest : public ::testing::Test
{
protected:
    // The packages are on disk before the working directory moves to the temporary root, and the
    // file manager is the global instance before the tool node and the game manager are made.
    void SetUp() override
    {
        RegisterDefaultChunkHandlers();
        fs::create_directories(m_Root / "Data/Episode_1/VelaTool");
        WritePackage(kTitle, "titletext");
        WritePackage(kCredits, "endcredits");
        m_Previous = fs::current_path();
        fs::current_path(m_Root);
        m_Files.m_uiExtFlags |= Bnf_Static;
        m_pSavedFiles = OvFileManager::s_pInstance;
        OvFileManager::s_pInstance = &m_Files;
        // The fixture takes its own reference, which TearDown gives back.
        m_pNode = new OvVelaToolNode;
        m_pNode->AddRef();
        m_pManager = std::make_unique<OvAdventureGameManager>();
        m_pManager->m_uiExtFlags |= Bnf_Static;
        // Must agree with the Episode_1 folder the packages were written to.
        m_pManager->m_iEpisode = 1;
    }
    void TearDown() override
    {
        // The packages go first, while the manager, the node and the file manager still exist. The
        // null root checked below shows that no object of either package was left behind.
        m_pManager->EndAct(0);   // lets both packages go
        m_pManager.reset();
        OvNodeBase::Release(m_pNode);
        EXPECT_EQ(ObjectManager::Get().GetRoot(), nullptr);
        OvFileManager::s_pInstance = m_pSavedFiles;
        // Leaves the temporary folder before it is deleted, so the process does not stand in a
        // removed directory.
        fs::current_path(m_Previous);
        fs::remove_all(m_Root);
    }
    void WritePackage(const char* pcText, const char* pcName)
    {
        OvUiPackageWriter writer;
        std::string error;
        ASSERT_TRUE(OvParseUiPackageDescription(pcText, writer, error)) << error;
        ASSERT_TRUE(writer.WriteFiles((m_Root / "Data/Episode_1/VelaTool" / pcName).string(), error)) << error;
    }
    // The loader thread serves the queued jobs; the next frame links them.
    void LoadQueuedPackages()
    {
        // Serves jobs until ServeOneJob reports none left. The join comes before the job passes,
        // so those run on the test's thread with the loader finished.
        std::thread loader([this] {
            while (m_Files.ServeOneJob())
            {
            }
        });
        loader.join();
        m_pNode->RunJobPass();
        m_pNode->RunJobPass();
    }
    // False covers both a hidden object and a path that is not loaded.
    bool Visible(const char* pcPath) const
    {
        CObjectEntry* pObject = ObjectManager::Get().Find(StringIdHash(pcPath));
        return pObject && pObject->m_bVisible;
    }

    // The process id keeps test processes that run side by side out of each other's folder.
    fs::path m_Root = fs::temp_directory_path() / ("ag_title_" + std::to_string(::getpid()));
    fs::path m_Previous;
    // Members are built top down and destroyed in reverse, so the app and the thread manager
    // outlive the file manager.
    OvApp m_App;
    OvThreadManager m_Threads;
    OvFileManager m_Files;
    OvNodeBase* m_pSavedFiles = nullptr;
    OvVelaToolNode* m_pNode = nullptr;
    std::unique_ptr<OvAdventureGameManager> m_pManager;
};
}  // namespace

TEST_F(AdventureGameTitleTest, PackagesOfTheEpisodeFolderShowAndPlayOnceLoaded)
{
    m_pManager->LoadTitleAndCreditsPackages();
    ASSERT_NE(m_pManager->m_pTitleTextJob, nullptr);
    ASSERT_NE(m_pManager->m_pEndCreditsJob, nullptr);
    // Asking for the title while its package is still queued must not create the object.
    m_pManager->ShowTitleText(1);
    EXPECT_EQ(ObjectManager::Get().Find(AgTitleId()), nullptr);

    LoadQueuedPackages();
    m_pManager->Update();
    EXPECT_EQ(m_pManager->m_bTitleTextLoading, 0u);
    EXPECT_EQ(m_pManager->m_bEndCreditsLoading, 0u);
    ASSERT_NE(SceneManager::Get().FindScene(AgTitleSceneId()), nullptr);
    ASSERT_NE(SceneManager::Get().FindScene(AgCreditsSceneId()), nullptr);

    // With 0 the group is shown and starts playing, but its WRITER child stays hidden; the call
    // with 1 below shows the child as well.
    m_pManager->ShowTitleText(0);
    EXPECT_FALSE(Visible("TITLETXT\\TITLETXT\\WRITER"));
    EXPECT_TRUE(Visible("TITLETXT\\TITLETXT"));
    EXPECT_FALSE(SceneManager::Get().IsObjectAnimationDone(AgTitleId()));
    m_pManager->ShowTitleText(1);
    EXPECT_TRUE(Visible("TITLETXT\\TITLETXT\\WRITER"));

    m_pManager->ShowEndCredits();
    EXPECT_TRUE(Visible("END_CREDITS\\ALLCREDITS"));
    EXPECT_FALSE(SceneManager::Get().IsObjectAnimationDone(AgAllCreditsId()));
    m_pManager->HideEndCredits();
    EXPECT_FALSE(Visible("END_CREDITS\\ALLCREDITS"));
}
