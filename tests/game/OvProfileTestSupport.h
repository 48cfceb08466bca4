/*
 * Lets tests save and load through real files without touching the user's own profiles.
 * ProfileFiles redirects the preferences folder and the application's file manager for as long as
 * it lives, and FullDisk makes writes fail in the same scoped way. RecordingProfileServices
 * answers the manager's questions from plain members and logs many of its calls as text.
 * RealSavesTest joins the folder and the services to the manager, and also puts the manager in the
 * global slot; its teardown order matters because the manager works on the folder.
 */
#pragma once
// Profiles and saves under test: a temporary preferences folder
// (XDG_CONFIG_HOME) served by a real file manager placed in the application, and
// a recording stand-in for the screens' and audio's side of profiles and saves.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "OvAdventureGameTestSupport.h"
#include "actor/OvSgActorNode.h"
#include "core/OvTestApplication.h"
#include "core/OvAttribute.h"
#include "game/OvAdventureGameProfileServices.h"
#include "game/OvTypedAttributes.h"
#include "platform/OvPlayerInputOptions.h"
#include "runtime/OvApp.h"
#include "runtime/OvFileManager.h"

namespace agtest
{
class ProfileFiles
{
public:
    explicit ProfileFiles(OvApp& rApp) : m_rApp(rApp)
    {
        // mkdtemp replaces the X characters in place, so the template has to be a writable array
        // and not a literal.
        char acTemplate[] = "/tmp/ov_profiles_XXXXXX";
        m_Root = mkdtemp(acTemplate);
        const char* pcOld = std::getenv("XDG_CONFIG_HOME");
        // Kept apart from the text so that a variable that was set but empty is later restored as
        // empty, and one that was not set is removed again. The text is copied before setenv,
        // which may invalidate the pointer from getenv.
        m_bHadConfig = pcOld != nullptr;
        m_OldConfig = pcOld ? pcOld : "";
        setenv("XDG_CONFIG_HOME", m_Root.c_str(), 1);
        m_Files.m_uiExtFlags |= Bnf_Static;
        m_pOldFiles = rApp.m_apCachedManagers[OvCached_File];
        rApp.m_apCachedManagers[OvCached_File] = &m_Files;
    }
    ~ProfileFiles()
    {
        m_rApp.m_apCachedManagers[OvCached_File] = m_pOldFiles;
        std::error_code error;
        // Tests may have taken permissions away from files or folders, which would stop the
        // removal. A folder gets its mode back before the iterator steps down into it.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_Root, error))
            chmod(entry.path().c_str(), entry.is_directory() ? 0755 : 0644);
        // With the error code, a failed removal is ignored and does not throw out of the
        // destructor.
        std::filesystem::remove_all(m_Root, error);
        if (m_bHadConfig)
            setenv("XDG_CONFIG_HOME", m_OldConfig.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }
    std::string Profiles() const { return m_Root + "/Starwake/Profiles"; }
    // A file that cannot be opened reads as empty text, just like an empty one; Exists tells the
    // two apart.
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void Write(const std::string& path, const std::string& text)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // Replaces earlier content. The stream is a temporary, so the file is flushed and closed
        // by the end of this statement.
        std::ofstream(path, std::ios::binary) << text;
    }
    static bool Exists(const std::string& path) { return std::filesystem::exists(path); }
    // Whether an XML checker accepts the file (true when none is installed).
    static bool WellFormed(const std::string& path)
    {
        // A non-zero status means that the shell found no xmllint. A true result therefore proves
        // the format only on machines that have it.
        if (std::system("command -v xmllint >/dev/null 2>&1") != 0)
            return true;
        return std::system(("xmllint --noout '" + path + "' 2>/dev/null").c_str()) == 0;
    }

    OvFileManager m_Files;

private:
    OvApp& m_rApp;
    OvManagerBase* m_pOldFiles = nullptr;
    std::string m_Root;
    std::string m_OldConfig;
    bool m_bHadConfig = false;
};

// A full disk while it lives: files cannot grow past a few bytes (the process's
// file size limit, which holds for every user, root included).
class FullDisk
{
public:
    FullDisk()
    {
        getrlimit(RLIMIT_FSIZE, &m_Old);
        // By default SIGXFSZ ends the process. With the signal ignored, a write past the limit
        // returns an error instead, which is what the code under test should see.
        m_pfnOld = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = m_Old;
        // Only the soft limit is lowered, so the destructor can raise it again without special
        // rights. Of 20 bytes written to a new file, the first 16 fit and the rest are refused.
        small.rlim_cur = 16;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FullDisk()
    {
        // The limit goes back before the signal handler, so there is no moment in which a small
        // limit meets the deadly default action.
        setrlimit(RLIMIT_FSIZE, &m_Old);
        std::signal(SIGXFSZ, m_pfnOld);
    }

private:
    rlimit m_Old{};
    void (*m_pfnOld)(int) = nullptr;
};

// Records the calls the manager makes of the screens; inventories and
// objectives are a text per actor name, kept as one "Item" value.
class RecordingProfileServices : public OvAdventureGameProfileServices
{
public:
    void ShowSaveIcon(int32_t bShow) override { m_Calls.push_back("ShowSaveIcon(" + std::to_string(bShow) + ")"); }
    void LoadCollectables() override { m_Calls.push_back("LoadCollectables()"); }
    void MarkCollected(const char* pcCard, bool bNew) override
    {
        m_Calls.push_back(std::string("MarkCollected(") + pcCard + "," + (bNew ? "new" : "seen") + ")");
    }
    void ListCardNames(std::vector<std::string>& rOut) override { rOut = m_Cards; }
    void SetHadCollectedCards(uint32_t bHad) override { m_uiHadCards = bHad; }
    // uiGroup indexes the four volumes directly, so it must be 0 to 3.
    float GetUserVolume(uint32_t uiGroup) override { return m_afVolume[uiGroup]; }
    void SetUserVolume(uint32_t uiGroup, float fVolume) override { m_afVolume[uiGroup] = fVolume; }
    OvDefAudioNode* GetCurrentMusicDefinition() override { return m_pMusic; }

    bool HasInventory(OvSgActorNode* pActor) override { return m_Inventory.count(pActor->GetNameOrDefault()) != 0; }
    void SaveInventory(OvSgActorNode* pActor, OvAttribute* pGroup) override { Save(m_Inventory, pActor, pGroup); }
    void LoadInventory(OvSgActorNode* pActor, OvAttribute* pGroup) override { Load("Inventory", pActor, pGroup); }
    bool HasObjectives(OvSgActorNode* pActor) override { return m_Objectives.count(pActor->GetNameOrDefault()) != 0; }
    void SaveObjectives(OvSgActorNode* pActor, OvAttribute* pGroup) override { Save(m_Objectives, pActor, pGroup); }
    void LoadObjectives(OvSgActorNode* pActor, OvAttribute* pGroup) override { Load("Objectives", pActor, pGroup); }

    std::vector<std::string> m_Calls;
    std::vector<std::string> m_Cards;
    // Starts at 2, so that a later call with 0 or 1 can be seen.
    uint32_t m_uiHadCards = 2;
    float m_afVolume[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    OvDefAudioNode* m_pMusic = nullptr;
    std::map<std::string, std::string> m_Inventory;
    std::map<std::string, std::string> m_Objectives;

private:
    // The actor must have an entry: at() throws for an unknown name. HasInventory and
    // HasObjectives answer from the same maps, so they tell whether a save is possible.
    static void Save(const std::map<std::string, std::string>& rItems, OvSgActorNode* pActor, OvAttribute* pGroup)
    {
        const char* pcItem = rItems.at(pActor->GetNameOrDefault()).c_str();
        // The row takes the address of pcItem, which points into the map's own string; both stay
        // alive during the call.
        WriteAttributes(pGroup, {{"Item", "s", &pcItem}});
    }
    // Leaves the maps as they are and logs what was read. For an actor "hero" whose Item is
    // "rope", the inventory call records "Inventory(hero,rope)".
    void Load(const char* pcWhat, OvSgActorNode* pActor, OvAttribute* pGroup)
    {
        OvString item;
        ReadAttributes(pGroup, {{"Item", "OvS", &item}});
        m_Calls.push_back(std::string(pcWhat) + "(" + pActor->GetNameOrDefault() + "," + item.GetCString() + ")");
    }
};

// The manager writing real save files into a temporary profile folder, and
// installed as the adventure game the rest of the engine reaches.
class RealSavesTest : public AdventureGameTest
{
protected:
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }
    void SetUp() override
    {
        AdventureGameTest::SetUp();
        m_pFiles = std::make_unique<ProfileFiles>(m_App);
        m_pManager->SetProfileServices(&m_Services);
        // Turned off so that saves go to the temporary folder as real files.
        m_pManager->m_bFakeSaves = false;
        m_pSavedSlot = g_pAdventureGameManagerSlot;
        g_pAdventureGameManagerSlot = m_pManager.get();
    }
    void TearDown() override
    {
        // The global slot is put back before the base teardown, so that it does not point at this
        // test's manager afterwards. The folder and its file manager go last, and are still in
        // place while the base teardown runs.
        g_pAdventureGameManagerSlot = m_pSavedSlot;
        AdventureGameTest::TearDown();
        m_pFiles.reset();
    }

    std::unique_ptr<ProfileFiles> m_pFiles;
    RecordingProfileServices m_Services;

private:
    OvNodeBase* m_pSavedSlot = nullptr;
};
}  // namespace agtest
