/*
 * Sets up and tears down what a nav-mesh test needs around one temporary folder. Load packs an
 * input into a writer, sends it through a numbered image file and hands back the definition, which
 * Instance then turns into a scene node under the shared parent. Roots and instances collect in
 * two lists on the way, and the destructor releases them in reverse: bodies, instances, parent,
 * roots, managers, files.
 */
#pragma once
// The fixture of the actor tests that load nav meshes through the writer and the
// real loader: class records built, the collision cache installed, a parent for
// instances, and every manager drained at the end.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "OvTestImageLoad.h"
#include "core/OvChunkHeaderBase.h"
#include "actor/OvDefNavMeshNode.h"
#include "actor/OvNavMeshManager.h"
#include "actor/OvNavTestMesh.h"
#include "core/OvSgManager.h"
#include "core/OvSgTransformNode.h"
#include "physics/OvCollisionCache.h"
#include "physics/OvPhysicsManager.h"
#include "physics/OvSgBodyInstanceNode.h"
#include "render/gl/OvMaterialManager.h"
#include "tools/pack/OvPackNavMesh.h"

class OvNavImageFixture : public ::testing::Test
{
protected:
    OvNavImageFixture()
    {
        OvCollisionCache::Install();
        OvTestBuildAndNumberClasses();
        // The process id keeps the folders of test processes that run at the same time apart.
        m_Folder = std::filesystem::temp_directory_path() / ("ovnavchunk-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_Folder);
        m_pParent = new OvSgTransformNode;
        m_pParent->AddRef();
    }
    ~OvNavImageFixture() override
    {
        if (OvPhysicsManager* pPhysics = OvPhysicsManager::Get())
            pPhysics->RemoveAllObjects();
        // A carrier handed out by two Instance calls is listed twice, so it gets one Release for
        // each call.
        for (OvSgNode* pInstance : m_Instances)
        {
            pInstance->DeleteRuntimeData();
            OvNodeBase::Release(pInstance);
        }
        OvNodeBase::Release(m_pParent);
        for (OvNodeBase* pRoot : m_Roots)
            OvNodeBase::Release(pRoot);
        OvTestDrainManagers(m_App, {dynamic_cast<OvManagerBase*>(OvFileManager::s_pInstance), OvSgManager::Get(),
                                    OvPhysicsManager::Get(), OvNavMeshManager::Get(),
                                    dynamic_cast<OvManagerBase*>(OvMaterialManager::s_pInstance)});
        std::error_code ec;
        // The error_code overload reports a failed delete instead of throwing, which inside a
        // destructor would end the process.
        std::filesystem::remove_all(m_Folder, ec);
    }
    OvDefNavMeshNode* Load(const OvPackNavMeshInput& input)
    {
        OvImageWriter writer;
        uint32_t uiHeader = 0;
        std::string error;
        EXPECT_TRUE(OvPackAddNavMesh(writer, input, &uiHeader, error)) << error;
        std::string message;
        // The running number gives each image its own file name, so one test can load several:
        // nav0, nav1 and so on.
        OvDefFileNode* pRoot =
            OvTestLoadImageFile(writer, m_Folder, "nav" + std::to_string(m_iImage++), m_Roots, &message);
        EXPECT_NE(pRoot, nullptr) << message;
        if (!pRoot || !pRoot->GetChunkHeader(uiHeader))
            return nullptr;
        return dynamic_cast<OvDefNavMeshNode*>(pRoot->GetChunkHeader(uiHeader)->m_pDefNode);
    }
    OvPackNavMeshInput Input(const std::string& name, int n = 2)
    {
        OvPackNavMeshInput input;
        input.m_Mesh = OvNavGrid(n);
        input.m_Mesh.m_Name = name;
        return input;
    }
    // Null comes back both when the definition makes no instance and when the node is of another
    // type; in the second case the node is still listed for release.
    OvSgBodyInstanceNode* Instance(OvDefNavMeshNode* pDef)
    {
        OvSgNode* p = pDef->CreateInstance(0, nullptr, m_pParent, 0);
        if (p)
            m_Instances.push_back(p);
        return dynamic_cast<OvSgBodyInstanceNode*>(p);
    }

    OvTestImageApplication m_App;
    std::filesystem::path m_Folder;
    std::vector<OvNodeBase*> m_Roots;
    std::vector<OvSgNode*> m_Instances;
    OvSgTransformNode* m_pParent = nullptr;
    int m_iImage = 0;
};
