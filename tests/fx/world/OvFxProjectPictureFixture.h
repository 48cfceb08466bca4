#pragma once
// Shared set-up of the world effects' picture tests: the prim picture set-up
// (a 64 x 64 window, the default camera at the origin looking down +z) on a
// black background, with the folder, effects, project, workspace and file
// managers chained into the application so that a project XML written by the
// test loads its definitions and instances into the picture's scene.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "render/debug/OvDebugPictureTestFixture.h"
#include "render/gl/OvTextureManager.h"
#include "render/post/OvSfxManager.h"
#include "runtime/OvFileManager.h"
#include "world/OvDefProjectNode.h"
#include "world/OvFolderManager.h"
#include "world/OvProjectManager.h"
#include "world/OvSgSceneNode.h"
#include "world/OvWorkspaceManager.h"

class OvFxProjectPictureTest : public PrimPictureTest
{
protected:
    void SetUp() override
    {
        PrimPictureTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_pWindow->SetViewport(0.0f, 0.0f, 1000.0f, 1000.0f);
        m_pWindow->m_PackedClearColour = OvRGBA(0, 0, 0, 255);
        m_pWindow->ClearColour = OvfRGBA(0.0f, 0.0f, 0.0f, 1.0f);
        m_pCameras->SetActiveCamera(m_pCameras->GetDefaultCamera());

        // The loader finds the folder and effects managers by the entries' class ids.
        m_pFolders = dynamic_cast<OvFolderManager*>(OvFolderManager::s_pInstance);
        m_pSfx = OvSfxManager::Get();
        m_pProjects = OvProjectManager::Get();
        m_pWorkspaces = OvWorkspaceManager::Get();
        m_pFiles = OvFileManager::Get();
        ASSERT_TRUE(m_pFolders && m_pSfx && m_pProjects && m_pWorkspaces && m_pFiles);
        OvManagerBase* pLast = m_pApp->m_pFirstManager;
        while (pLast->m_pNextManager)
            pLast = pLast->m_pNextManager;
        m_pChainEnd = pLast;
        OvManagerBase* apChain[5] = {m_pFolders, m_pSfx, m_pProjects, m_pWorkspaces, m_pFiles};
        for (OvManagerBase* pNext : apChain)
        {
            pLast->m_pNextManager = pNext;
            pLast = pNext;
        }
        pLast->m_pNextManager = nullptr;
        m_pApp->m_apCachedManagers[OvCached_Project] = m_pProjects;
        m_pApp->m_apCachedManagers[OvCached_Workspace] = m_pWorkspaces;
        m_pApp->m_apCachedManagers[OvCached_File] = m_pFiles;
        OvSgSceneNode::s_Rtti.RegisterWithManager();
    }

    void TearDown() override
    {
        OvNodeBase::Release(m_pProject);
        if (m_pChainEnd)
            m_pChainEnd->m_pNextManager = nullptr;
        PrimPictureTest::TearDown();
        // "Null White" was made in this test's context: the next test makes its own.
        if (OvTextureManager* pTextures = OvTextureManager::Get())
            pTextures->DeleteRuntimeData();
    }

    // Writes the project text into the test's folder and loads it.
    void LoadProject(const char* pcFile, const std::string& text)
    {
        const std::filesystem::path path = m_Folder / pcFile;
        std::ofstream(path) << text;
        m_pProject = m_pProjects->LoadProjectFile(path.string().c_str(), 0, nullptr, nullptr, 0);
        m_pWorkspaces->FinishLoad();
        ASSERT_NE(m_pProject, nullptr);
    }

    // Takes the named scene nodes out of the scene again, and has the named
    // definitions let go of what they hold (as unloading a level does), so no
    // material of this test outlives it.
    void RemoveNodes(std::initializer_list<const char*> names)
    {
        for (const char* pcName : names)
        {
            OvNodeBase* pFound = m_pApp ? m_pApp->FindNodeByName(pcName) : nullptr;
            if (auto* pNode = dynamic_cast<OvSgNode*>(pFound))
            {
                pNode->DeleteRuntimeData();
                pNode->RemoveFromTree(1, 0);
            }
            else if (auto* pDef = dynamic_cast<OvDefNode*>(pFound))
            {
                pDef->DeleteRuntimeData();
            }
            OvNodeBase::Release(pFound);
        }
    }

    OvFolderManager* m_pFolders = nullptr;
    OvSfxManager* m_pSfx = nullptr;
    OvProjectManager* m_pProjects = nullptr;
    OvWorkspaceManager* m_pWorkspaces = nullptr;
    OvFileManager* m_pFiles = nullptr;
    OvManagerBase* m_pChainEnd = nullptr;
    OvDefProjectNode* m_pProject = nullptr;
};
