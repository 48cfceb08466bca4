#pragma once
// The foe kinds written by the definition-image writer: a temporary folder the
// images are written to and loaded from through the real loader (with
// instances, attached below one transform node), and an adventure-game manager
// in the game's slot. Collect lists a loaded subtree.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "OvTestImageLoad.h"
#include "core/OvSgManager.h"
#include "game/OvAdventureGameManager.h"
#include "platform/OvPlayerInputOptions.h"
#include "render/gl/OvWindowManagerBase.h"
#include "runtime/OvDefFileNode.h"
#include "tools/pack/OvPackAnim.h"
#include "tools/pack/OvPackLocators.h"
#include "tools/pack/OvPackWorldHeaders.h"
#include "world/OvDefSceneHeaderRecord.h"

inline void Collect(OvSgNode* pNode, std::vector<OvSgNode*>& rAll)
{
    for (OvSgNode* p = pNode ? pNode->GetFirstChild() : nullptr; p; p = p->GetNextSibling())
    {
        rAll.push_back(p);
        Collect(p, rAll);
    }
}

class FoeImageTest : public ::testing::Test
{
protected:
    FoeImageTest()
    {
        OvTestBuildAndNumberClasses();
        m_Folder = std::filesystem::temp_directory_path() / ("ovfoeimage-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_Folder);
        m_pAttach = new OvSgTransformNode;
        m_pAttach->AddRef();
        m_pSavedSlot = g_pAdventureGameManagerSlot;
        g_pAdventureGameManagerSlot = &m_Game;
    }
    ~FoeImageTest() override
    {
        // The late-update list holds no references, and the kinds the images
        // made go with their scene below: the list must not outlive them.
        if (OvWindowManagerBase* pWindows = OvWindowManagerBase::Get())
            pWindows->RunLateUpdates();
        OvNodeBase::Release(m_pScene);
        m_pAttach->RemoveFromTree(1, 0);
        OvNodeBase::Release(m_pAttach);
        for (OvNodeBase* pRoot : m_Roots)
            OvNodeBase::Release(pRoot);
        OvTestDrainManagers(m_App, {dynamic_cast<OvManagerBase*>(OvFileManager::s_pInstance), OvSgManager::Get(),
                                    &m_Game});
        g_pAdventureGameManagerSlot = m_pSavedSlot;
        std::error_code ec;
        std::filesystem::remove_all(m_Folder, ec);
    }
    // A scene header and below it a model locator at (2, 0, 3); the model's index.
    static uint32_t SceneWithModel(OvImageWriter& rWriter, const char* pcScene, const char* pcModel)
    {
        OvDefSceneHeaderRecord scene{};
        scene.m_Base.m_cClassId = OvMakeClassId("OSDH");
        scene.m_Base.m_uiObjectSize = OV_DEF_SCENE_HEADER_STORED_SIZE;
        scene.m_Base.m_uiMask = 1023;
        const uint32_t uiScene = rWriter.AddHeader(OvPackSceneHeader(pcScene, scene));
        OvPackHeader model = OvPackLocatorHeader(pcModel, OvPackPlacedHeaderRecordAt(2, 0, 3));
        model.m_iParentIndex = int32_t(uiScene);
        return rWriter.AddHeader(model);
    }
    // A rig of the joints (each below the first) under the parent; its index.
    static uint32_t AddRigOf(OvImageWriter& rWriter, const char* pcName, const std::vector<std::string>& joints,
                             uint32_t uiParent)
    {
        OvPackRigInput rig;
        rig.m_Name = pcName;
        for (const std::string& joint : joints)
        {
            OvPackRigChannel channel;
            channel.m_Name = joint;
            channel.m_iParent = rig.m_Channels.empty() ? -1 : 0;
            rig.m_Channels.push_back(channel);
        }
        uint32_t uiRig = 0;
        std::string error;
        EXPECT_TRUE(OvPackAddRig(rWriter, rig, &uiRig, error)) << error;
        rWriter.m_Headers[uiRig].m_iParentIndex = int32_t(uiParent);
        return uiRig;
    }
    // A foe kind's definition under the parent: a foe that starts in GUARD.
    static void AddGuardingFoe(OvImageWriter& rWriter, OvClassId cClassId, const char* pcName, uint32_t uiParent)
    {
        OvPackHeader actor;
        actor.m_cDefClassId = cClassId;
        actor.m_Name = pcName;
        actor.m_iParentIndex = int32_t(uiParent);
        actor.m_Attributes = {OvPackAttribute::Int("m_uiRelationshipToHumanPlayer", 1),
                              OvPackAttribute::Int("StartUp_Behaviour", 3, 6)};   // GUARD
        rWriter.AddHeader(actor);
    }
    // Loads the image and answers the instance of the kind T in it, checking
    // that the adventure game lists it once (twice would make its list a ring).
    template <class T>
    T* LoadKind(OvImageWriter& rWriter, const std::string& name)
    {
        if (!Load(rWriter, name))
            return nullptr;
        std::vector<OvSgNode*> nodes;
        Collect(m_pAttach, nodes);
        T* pKind = nullptr;
        for (OvSgNode* pNode : nodes)
            if (auto* p = dynamic_cast<T*>(pNode))
                pKind = p;
        EXPECT_NE(pKind, nullptr) << "the instance is the kind's own";
        std::vector<OvSgNode*> listed;
        for (OvSgNode* p = m_Game.m_pSgNodes; p && listed.size() < 10; p = p->m_pNextInstance)
            listed.push_back(p);
        EXPECT_EQ(listed, std::vector<OvSgNode*>{pKind});
        return pKind;
    }
    OvDefFileNode* Load(OvImageWriter& rWriter, const std::string& name)
    {
        EXPECT_TRUE(rWriter.WriteFile((m_Folder / (name + ".Epc")).string())) << rWriter.GetError();
        const std::string request = (m_Folder / (name + ".xml")).string();
        OvDefImage image(OvFileManager::Get());
        OvDefImageRequest r;
        r.m_pcFileName = request.c_str();
        r.m_uiFlags = OV_LOAD_MAKE_INSTANCES;
        r.m_pAttach = m_pAttach;
        r.m_ppOut = &m_pScene;
        OvDefFileNode* pRoot = image.Load(r);
        EXPECT_NE(pRoot, nullptr) << image.GetMessage();
        if (pRoot)
            m_Roots.push_back(pRoot);
        return pRoot;
    }

    OvTestImageApplication m_App;
    OvAdventureGameManager m_Game;
    OvNodeBase* m_pSavedSlot = nullptr;
    std::filesystem::path m_Folder;
    std::vector<OvNodeBase*> m_Roots;
    OvSgTransformNode* m_pAttach = nullptr;
    OvNodeBase* m_pScene = nullptr;
};

