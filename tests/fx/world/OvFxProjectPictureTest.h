#pragma once
// The picture set-up of the world-effect tests that load their effects from a
// project XML: the prim-picture set-up with a black 1000 x 1000 viewport seen by
// the default camera, and the folder, effects, project, workspace and file
// managers listed behind the frame's, so the loader finds them by the entries'
// class ids. LoadProject writes the project file, loads it and finishes the
// load; the nodes it names leave the scene at the tear-down.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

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
        for (const std::string& name : m_Loaded)
        {
            OvNodeBase* pFound = m_pApp ? m_pApp->FindNodeByName(name.c_str()) : nullptr;
            if (auto* pNode = dynamic_cast<OvSgNode*>(pFound))
            {
                pNode->DeleteRuntimeData();
                pNode->RemoveFromTree(1, 0);
            }
            else if (auto* pDef = dynamic_cast<OvDefNode*>(pFound))
            {
                // A definition lets go of what it holds, as unloading a level has it.
                pDef->DeleteRuntimeData();
            }
            OvNodeBase::Release(pFound);
        }
        OvNodeBase::Release(m_pProject);
        if (m_pChainEnd)
            m_pChainEnd->m_pNextManager = nullptr;
        PrimPictureTest::TearDown();
        // "Null White" was made in this test's context: the next test makes its own.
        if (OvTextureManager* pTextures = OvTextureManager::Get())
            pTextures->DeleteRuntimeData();
    }

    void LoadProject(const std::string& project, std::initializer_list<const char*> names)
    {
        m_Loaded.insert(m_Loaded.end(), names.begin(), names.end());
        const std::filesystem::path path = m_Folder / "effects.zov";
        std::ofstream(path) << project;
        m_pProject = m_pProjects->LoadProjectFile(path.string().c_str(), 0, nullptr, nullptr, 0);
        m_pWorkspaces->FinishLoad();
        ASSERT_NE(m_pProject, nullptr);
    }

    OvFolderManager* m_pFolders = nullptr;
    OvSfxManager* m_pSfx = nullptr;
    OvProjectManager* m_pProjects = nullptr;
    OvWorkspaceManager* m_pWorkspaces = nullptr;
    OvFileManager* m_pFiles = nullptr;
    OvManagerBase* m_pChainEnd = nullptr;
    OvDefProjectNode* m_pProject = nullptr;
    std::vector<std::string> m_Loaded;
};
