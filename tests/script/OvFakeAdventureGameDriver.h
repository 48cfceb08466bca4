#pragma once
// OvFakeAdventureGameDriver: a stand-in for the adventure-game manager's side of
// saved games in the script tests. Saving asks the script manager for its group
// of the save's attribute tree and writes the tree as XML text; loading parses
// the text into a document the driver owns, flags the script manager as loading
// a saved game and hands it the document; every frame then runs the script
// manager's update (as the application's update list does, before the scene),
// the scene update of the test application, and asks IsLoadComplete, finishing
// the load (flag cleared, document deleted) once it answers 1.
//
// Ownership: owns the pending document. Thread: the test's thread. Errors: a
// text that does not parse is a test failure.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "OvScriptTestApp.h"
#include "core/OvMemoryFile.h"
#include "core/OvXmlDocument.h"
#include "script/OvLuaScriptGlobals.h"
#include "script/OvLuaScriptManager.h"

class OvFakeAdventureGameDriver
{
public:
    OvFakeAdventureGameDriver(OvScriptTestApp& rApp, OvLuaScriptManager* pManager) : m_rApp(rApp), m_pManager(pManager)
    {
    }
    ~OvFakeAdventureGameDriver() { Abandon(); }

    // The save's attribute tree with the script manager's group in it.
    void WriteSaveTree(OvXmlDocument& rDocument)
    {
        rDocument.GetRoot().SetName("Starwake_SaveGame");
        OvLuaScriptGlobals::SaveScriptGlobals(m_pManager, &rDocument.GetRoot());
    }
    // The save as the XML text the game writes.
    std::string WriteSave()
    {
        OvXmlDocument document;
        WriteSaveTree(document);
        OvMemoryFile file;
        m_iLastWriteResult = document.Save(&file);
        return file.Text();
    }

    void LoadSave(const std::string& text)
    {
        auto pDocument = std::make_unique<OvXmlDocument>();
        OvMemoryFile file(text);
        EXPECT_EQ(pDocument->Load(&file), 1) << pDocument->GetErrorText() << " at line " << pDocument->GetErrorLine();
        LoadDocument(std::move(pDocument));
    }
    void LoadDocument(std::unique_ptr<OvXmlDocument> pDocument)
    {
        m_pDocument = std::move(pDocument);
        m_pManager->SetRestoring(1);
        OvLuaScriptGlobals::LoadManagerState(m_pManager, m_pDocument.get());
    }

    // One frame; records what IsLoadComplete answered while a load was open.
    void Frame()
    {
        // Stand-in for the application's update list: the script manager's
        // Update, which runs exactly this.
        OvLuaScriptGlobals::LoadScriptGlobals(m_pManager);
        m_rApp.RunFrame();
        if (!m_pDocument)
            return;
        const int iComplete = OvLuaScriptGlobals::IsLoadComplete(m_pManager);
        m_Polls.push_back(iComplete);
        if (iComplete)
            Finish();
    }
    void Frames(int iCount)
    {
        for (int i = 0; i < iCount; ++i)
            Frame();
    }
    bool IsLoading() const { return m_pDocument != nullptr; }

    // Ends an open load without waiting (test teardown).
    void Abandon()
    {
        if (m_pDocument && m_pManager->m_pPendingSaveDocument == m_pDocument.get())
            m_pManager->m_pPendingSaveDocument = nullptr;
        if (m_pDocument)
            Finish();
    }

    std::vector<int> m_Polls;        // IsLoadComplete per frame of the open load
    int m_iLastWriteResult = 0;      // what the document writer answered

private:
    void Finish()
    {
        m_pManager->SetRestoring(0);
        m_pDocument.reset();
    }

    OvScriptTestApp& m_rApp;
    OvLuaScriptManager* m_pManager;
    std::unique_ptr<OvXmlDocument> m_pDocument;
};
