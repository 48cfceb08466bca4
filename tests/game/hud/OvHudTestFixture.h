#pragma once
// The HUD tests' world: the HUD package written by the demo's HUD table into a
// temporary data folder, the UI tool manager and node and the HUD manager
// singleton. With its own application (the default) it also has the file
// manager without its thread (the frame stepper serves its jobs), the
// application running and the manager opened into its update list; without,
// it lives in the caller's application and packages are read at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "core/OvStringIdHash.h"
#include "game/OvAdventureGameHud.h"
#include "game/OvScreenFrameStepper.h"
#include "game/hud/OvAdventureGame_HudManager.h"
#include "runtime/OvApp.h"
#include "runtime/OvFileManager.h"
#include "runtime/OvThreadManager.h"
#include "tools/pack/OvUiHudPackage.h"
#include "ui/CObjectEntry.h"
#include "ui/ObjectManager.h"
#include "ui/OvVelaToolManager.h"
#include "ui/OvVelaToolNode.h"
#include "ui/SceneManager.h"

class HudFixture
{
public:
    // Writes the package (unless bWritePackage is false) and makes the world;
    // its own application is pApp when one is given.
    void SetUpHud(bool bWritePackage = true, bool bOwnApp = true, std::unique_ptr<OvApp> pApp = nullptr)
    {
        namespace fs = std::filesystem;
        m_Root = fs::temp_directory_path() / ("hud_" + std::to_string(::getpid()) + "_" + std::to_string(s_iRun++));
        fs::create_directories(m_Root);
        if (bWritePackage)
        {
            std::string error;
            ASSERT_TRUE(OvWriteUiScreenPackage(OvMakeHudScreenDesc(), (m_Root / OV_HUD_LAYOUT_PATH).string(), error))
                << error;
        }
        m_Previous = fs::current_path();
        fs::current_path(m_Root);
        m_pSavedFiles = OvFileManager::s_pInstance;
        OvFileManager::s_pInstance = nullptr;
        if (bOwnApp)
        {
            m_pOwnApp = pApp ? std::move(pApp) : std::make_unique<OvApp>();
            m_pOwnApp->m_iRunState = OV_RUN_STATE_RUNNING;
            m_Files.m_uiExtFlags |= Bnf_Static;
            OvFileManager::s_pInstance = &m_Files;
        }
        m_Tools.m_uiExtFlags |= Bnf_Static;
        m_pSavedTools = OvVelaToolManager::s_pInstance;
        OvVelaToolManager::s_pInstance = &m_Tools;
        m_Tools.CreateRuntimeData();
        m_pHud = std::make_unique<OvAdventureGame_HudManager>();
        m_pHud->m_uiExtFlags |= Bnf_Static;
        m_pSavedSlot = g_pHudManagerSlot;
        g_pHudManagerSlot = m_pHud.get();
        m_pHud->CreateRuntimeData();
        m_pHud->Open();
        if (m_pOwnApp)
            m_pStepper = std::make_unique<OvScreenFrameStepper>(*m_pOwnApp, m_Files, *m_Tools.GetToolNode());
    }
    void TearDownHud()
    {
        if (m_pHud)
            m_pHud->m_Hud.Shutdown();
        m_pOwnApp.reset();
        g_pHudManagerSlot = m_pSavedSlot;
        m_pStepper.reset();
        m_Tools.DeleteRuntimeData();
        OvVelaToolManager::s_pInstance = m_pSavedTools;
        OvFileManager::s_pInstance = m_pSavedFiles;
        std::filesystem::current_path(m_Previous);
        std::filesystem::remove_all(m_Root);
    }

    // The first update: it waits for the package while the jobs are served.
    void FirstUpdate()
    {
        if (m_pStepper)
            m_pStepper->Serving([this] { m_pHud->Update(); });
        else
            m_pHud->Update();
    }
    OvAdventureGame_Hud& Screen() { return m_pHud->m_Hud; }
    static CObjectEntry* Find(const char* pcPath) { return ObjectManager::Get().Find(StringIdHash(pcPath)); }
    static bool Visible(const char* pcPath)
    {
        CObjectEntry* p = Find(pcPath);
        return p && p->m_bVisible;
    }
    static uint32_t FrameOf(const char* pcPath)
    {
        CObjectEntry* p = Find(pcPath);
        return p ? p->m_uiFrame : ~0u;
    }
    bool UntilDone(const char* pcPath) { return m_pStepper->UntilDone(StringIdHash(pcPath)); }

    static inline int s_iRun = 0;
    // Declared first, destroyed last: the application's update list holds it.
    std::unique_ptr<OvAdventureGame_HudManager> m_pHud;
    std::filesystem::path m_Root;
    std::filesystem::path m_Previous;
    std::unique_ptr<OvApp> m_pOwnApp;
    OvThreadManager m_Threads;
    OvFileManager m_Files;
    OvVelaToolManager m_Tools;
    OvNodeBase* m_pSavedFiles = nullptr;
    OvNodeBase* m_pSavedTools = nullptr;
    OvNodeBase* m_pSavedSlot = nullptr;
    std::unique_ptr<OvScreenFrameStepper> m_pStepper;
};
