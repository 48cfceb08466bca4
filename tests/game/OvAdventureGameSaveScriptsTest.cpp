// A save game with the real script manager in the application's manager list:
// the script globals travel through the managers' save and load slots, and the
// restore waits until the script manager has read them back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "OvAdventureGameTestSupport.h"
#include "OvProfileTestSupport.h"
#include "core/OvTestApplication.h"
#include "core/OvXmlDocument.h"
#include "game/OvGameXmlFiles.h"
#include "platform/OvPlayerInputOptions.h"
#include "script/OvDefLuaScriptNode.h"
#include "script/OvLuaScriptManager.h"
#include "script/OvSgLuaScriptNode.h"

// The texts the scripts' PropRecord received (the prop tests' binding).
extern std::vector<std::string> g_PropRecords;

namespace agtest
{
namespace
{
// Progress changes a number and a string, so a restore that missed either would show: Report gives
// "3 start" before it and "7 door open" after it.
const char kDirector[] = R"(
global count, title, Progress, Report
count = 3
title = "start"
global function Progress()
  count = 7
  title = "door open"
end
global function Report() PropRecord(tostring(count) .. " " .. title) end
)";
}  // namespace

// Adds the script manager to the base fixture and owns the script nodes a test makes.
class SaveScriptsTest : public RealSavesTest
{
protected:
    void SetUp() override
    {
        RealSavesTest::SetUp();
        m_pLua = OvLuaScriptManager::Get();
        ASSERT_NE(m_pLua, nullptr);
        // The script manager comes from Get and is not made per test, so a suspension set earlier
        // must not carry over.
        m_pLua->SuspendScripts(0);
        ASSERT_EQ(m_pLua->Open(), 1);
        m_pLua->CreateRuntimeData();
        // Its place in the list it came from is remembered, because the link is cut for the test
        // and restored in TearDown.
        m_pSavedNext = m_pLua->m_pNextManager;
        m_pLua->m_pNextManager = nullptr;
        // The list becomes the game manager, then the script manager, then null, so a walk from
        // the application reaches just these two.
        m_App.m_pFirstManager = m_pManager.get();
        m_pManager->m_pNextManager = m_pLua;
        g_PropRecords.clear();
    }
    void TearDown() override
    {
        // The links go first, so neither the application nor the script manager points at the game
        // manager once the base fixture tears it down.
        m_pManager->m_pNextManager = nullptr;
        m_App.m_pFirstManager = nullptr;
        m_pLua->m_pNextManager = m_pSavedNext;
        m_pLua->SetRestoring(0);
        // Every scene node leaves the tree before any is released; the cast skips entries that are
        // not scene nodes.
        for (OvNodeBase* pNode : m_Nodes)
        {
            if (auto* pSg = dynamic_cast<OvSgNode*>(pNode))
                pSg->RemoveFromTree(1, 0);
        }
        // Reverse order of creation, so a script instance is released before the definition it was
        // made from.
        for (auto it = m_Nodes.rbegin(); it != m_Nodes.rend(); ++it)
            OvNodeBase::Release(*it);
        m_Nodes.clear();
        // The second round gives the collector a chance at whatever the first flush let go of.
        for (int i = 0; i < 2; ++i)
        {
            m_pLua->CollectGarbage();
            m_App.FlushAllDeferredDeletions();
        }
        m_pLua->Close();
        // Comes last because the steps above still use members of the base fixture.
        RealSavesTest::TearDown();
        g_PropRecords.clear();
    }
    // A script instance of the text, read from a file in the temporary folder and run once.
    OvSgLuaScriptNode* MakeScript(const char* pcName, const char* pcText)
    {
        // The file sits beside the profiles folder, not in it: "Director" becomes Director.lua one
        // level up.
        const std::string path = m_pFiles->Profiles() + "/../" + pcName + ".lua";
        ProfileFiles::Write(path, pcText);
        auto* pDef = static_cast<OvDefLuaScriptNode*>(m_pLua->CreateNode(path.c_str(), &OvDefLuaScriptNode::s_Rtti));
        // Listed at once, so TearDown releases the node even if a later step of the test fails.
        m_Nodes.push_back(pDef);
        pDef->SetScriptFilename(path.c_str());
        auto* pScript = static_cast<OvSgLuaScriptNode*>(pDef->CreateInstance(0, pcName, nullptr, 0));
        m_Nodes.push_back(pScript);
        // Runs the text, which defines its globals and functions; CallScriptFunction has nothing
        // to find before this.
        pScript->ScriptNodeUpdate();
        return pScript;
    }

    // Joins the script manager's message lines without separators, as extra output when a script
    // call fails.
    std::string Lines() const
    {
        std::string text;
        for (int i = 0; i < OV_SCRIPT_MESSAGE_LINES; ++i)
            text += m_pLua->GetMessageLine(i).GetCString();
        return text;
    }

    OvLuaScriptManager* m_pLua = nullptr;
    OvManagerBase* m_pSavedNext = nullptr;
    // One reference is held for each entry and given back in TearDown.
    std::vector<OvNodeBase*> m_Nodes;
};

TEST_F(SaveScriptsTest, ScriptGlobalsAreSavedAndRestoredBeforeTheRestoreEnds)
{
    OvSgLuaScriptNode* pDirector = MakeScript("Director", kDirector);
    ASSERT_TRUE(pDirector->CallScriptFunction("Report", 1)) << Lines();
    // The episode number names the file read below, Episode1.xml.
    m_pManager->m_iEpisode = 1;
    m_pManager->m_iAct = 2;
    ASSERT_EQ(m_pManager->WriteSaveGame(), 1);
    const std::string path = m_pFiles->Profiles() + "/Default_Profile/SavedGames/Episode1.xml";
    std::unique_ptr<OvXmlDocument> pSave = OvReadXmlFile(path.c_str());
    ASSERT_NE(pSave, nullptr);
    // The section's presence shows that saving went through the manager list and reached the
    // script manager.
    EXPECT_NE(pSave->GetRoot().FindChild("LuaData"), nullptr) << ProfileFiles::Read(path);

    // Play on, then load the save of the running act: restored in place.
    ASSERT_TRUE(pDirector->CallScriptFunction("Progress", 1));
    ASSERT_TRUE(m_pManager->LoadSaveGame(-1, 1));
    bool bWaited = false;
    // At most ten frames; the load state is not looked at before the first one, so at least one
    // frame runs.
    for (int i = 0; i < 10 && (i == 0 || m_pManager->m_iActLoadState != 0); ++i)
    {
        Frame();
        // Sampled between the two managers' updates, while the script manager may still be
        // restoring, and kept once seen because the state can be over by the next pass.
        bWaited = bWaited || (m_pManager->m_iActLoadState == 2 && m_pLua->IsRestoring());
        m_pLua->Update();
        pDirector->ScriptNodeUpdate();
    }
    EXPECT_TRUE(bWaited) << "the restore waits while the scripts read their globals";
    // Tells a finished restore from a loop that just ran out of its ten frames.
    EXPECT_EQ(m_pManager->m_iActLoadState, 0);
    EXPECT_FALSE(m_pLua->IsRestoring());
    ASSERT_TRUE(pDirector->CallScriptFunction("Report", 1)) << Lines();
    // The first entry is from before the save, the second from after the load; without the restore
    // the second would read "7 door open".
    EXPECT_EQ(g_PropRecords, (std::vector<std::string>{"3 start", "3 start"}));
}
}  // namespace agtest
