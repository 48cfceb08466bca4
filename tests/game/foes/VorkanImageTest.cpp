// A Vorkan written by the definition-image writer: a scene with a model
// locator, the rig (head, neck and gun joints) and the Vorkan's definition
// under it, loaded with instances through the real loader. The loaded actor is
// the kind's own, links its gun joint from the rig's names, and its late update
// turns the rig's head and neck joints.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "OvTestImageLoad.h"
#include "anim/OvSgAnimatorNode.h"
#include "core/OvSgManager.h"
#include "game/OvAdventureGameManager.h"
#include "game/foes/VorkanActor.h"
#include "platform/OvPlayerInputOptions.h"
#include "render/OvPvsRecords.h"
#include "runtime/OvDefFileNode.h"
#include "tools/pack/OvPackAnim.h"
#include "tools/pack/OvPackLocators.h"
#include "tools/pack/OvPackWorldHeaders.h"
#include "runtime/OvDefImageFormat.h"
#include "world/OvDefSceneHeaderRecord.h"

namespace
{
void Collect(OvSgNode* pNode, std::vector<OvSgNode*>& rAll)
{
    for (OvSgNode* p = pNode ? pNode->GetFirstChild() : nullptr; p; p = p->GetNextSibling())
    {
        rAll.push_back(p);
        Collect(p, rAll);
    }
}
}  // namespace

class VorkanImageTest : public ::testing::Test
{
protected:
    VorkanImageTest()
    {
        OvTestBuildAndNumberClasses();
        m_Folder = std::filesystem::temp_directory_path() / ("ovvorkanimage-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_Folder);
        m_pAttach = new OvSgTransformNode;
        m_pAttach->AddRef();
        m_pSavedSlot = g_pAdventureGameManagerSlot;
        g_pAdventureGameManagerSlot = &m_Game;
    }
    ~VorkanImageTest() override
    {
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

TEST_F(VorkanImageTest, AWrittenVorkanLoadsAsTheKindWithItsRigJoints)
{
    OvImageWriter writer;
    OvDefSceneHeaderRecord scene{};
    scene.m_Base.m_cClassId = OvMakeClassId("OSDH");
    scene.m_Base.m_uiObjectSize = OV_DEF_SCENE_HEADER_STORED_SIZE;
    scene.m_Base.m_uiMask = 1023;
    const uint32_t uiScene = writer.AddHeader(OvPackSceneHeader("Vorkan_Scene", scene));
    OvPackHeader model = OvPackLocatorHeader("Vorkan_Model", OvPackPlacedHeaderRecordAt(2, 0, 3));
    model.m_iParentIndex = int32_t(uiScene);
    const uint32_t uiModel = writer.AddHeader(model);
    OvPackRigInput rig;
    rig.m_Name = "OV_ANIMATOR_vorkan";
    for (const char* pcJoint : {"Root", "OV_ENTITY_Neck", "OV_ENTITY_Head", "rig|arm/OV_ENTITY_exterminator"})
    {
        OvPackRigChannel channel;
        channel.m_Name = pcJoint;
        channel.m_iParent = rig.m_Channels.empty() ? -1 : 0;
        rig.m_Channels.push_back(channel);
    }
    uint32_t uiRig = 0;
    std::string error;
    ASSERT_TRUE(OvPackAddRig(writer, rig, &uiRig, error)) << error;
    writer.m_Headers[uiRig].m_iParentIndex = int32_t(uiModel);
    OvPackHeader actor;
    actor.m_cDefClassId = OvMakeClassId("VKDD");
    actor.m_Name = "Vorkan";
    actor.m_iParentIndex = int32_t(uiModel);
    actor.m_Attributes = {OvPackAttribute::Int("m_uiRelationshipToHumanPlayer", 1),
                          OvPackAttribute::Int("StartUp_Behaviour", 3, 6)};   // GUARD
    writer.AddHeader(actor);

    OvDefFileNode* pRoot = Load(writer, "VorkanLevel");
    ASSERT_NE(pRoot, nullptr);
    std::vector<OvSgNode*> nodes;
    Collect(m_pAttach, nodes);
    Starwake_SgVorkanActorNode* pVorkan = nullptr;
    for (OvSgNode* pNode : nodes)
        if (auto* p = dynamic_cast<Starwake_SgVorkanActorNode*>(pNode))
            pVorkan = p;
    ASSERT_NE(pVorkan, nullptr) << "the instance is the kind's own";
    // Listed once by the adventure game (twice would make its list a ring).
    std::vector<OvSgNode*> listed;
    for (OvSgNode* p = m_Game.m_pSgNodes; p && listed.size() < 10; p = p->m_pNextInstance)
        listed.push_back(p);
    EXPECT_EQ(listed, std::vector<OvSgNode*>{pVorkan});
    auto* pDef = dynamic_cast<Starwake_DefVorkanActorNode*>(pVorkan->GetDefinition());
    ASSERT_NE(pDef, nullptr);
    EXPECT_FLOAT_EQ(pDef->CameraFadeOutRadiusInner, 0.6f);
    EXPECT_FLOAT_EQ(pDef->CameraFadeOutRadiusOutter, 0.85f);
    EXPECT_EQ(pVorkan->m_bTurnOnSpotAllowed, 0u);

    pVorkan->Reset(nullptr);
    pVorkan->PostReset();
    EXPECT_EQ(pVorkan->m_iGunJoint, 3);
    EXPECT_EQ(pVorkan->m_iHeadChannel, 2);
    EXPECT_EQ(pVorkan->m_iNeckChannel, 1);
    OvSgAnimatorNode* pAnimator = pVorkan->GetTransformAnimator();
    ASSERT_NE(pAnimator, nullptr);
    EXPECT_EQ(std::string(pAnimator->GetName()).rfind("OV_ANIMATOR_vorkan", 0), 0u);
    pVorkan->m_Part.TurnFocusYaw(90.0f, 0.0f);
    pVorkan->LateUpdate();
    EXPECT_NEAR(pAnimator->m_OffsetMatrices[2].m[0][2], -1.0f, 1e-5f);
    EXPECT_NEAR(pAnimator->m_OffsetMatrices[2].m[2][0], 1.0f, 1e-5f);
    EXPECT_NEAR(pAnimator->m_OffsetMatrices[1].m[0][0], 1.0f, 1e-5f);

    // Run under the adventure game for 6 s of 0.1 s frames: it leaves DEFAULT
    // for GUARD and sweeps its dome through the head joint, the torso at half.
    m_App.m_fFrameTime = 0.1f;
    pVorkan->m_Part.Guard_Pause = 0;
    pVorkan->m_Part.TurnFocusYaw(0.0f, 0.0f);
    pVorkan->SaveGame_Behaviour = 3;
    float fHeadMin = 1.0f, fTorsoMin = 1.0f;
    for (int i = 0; i < 60; ++i)
    {
        pVorkan->Update();
        pVorkan->LateUpdate();
        fHeadMin = std::min(fHeadMin, pAnimator->m_OffsetMatrices[2].m[0][0]);
        fTorsoMin = std::min(fTorsoMin, pAnimator->m_OffsetMatrices[1].m[0][0]);
    }
    EXPECT_EQ(pVorkan->m_BehaviourMachine.GetTopId(), 3);
    EXPECT_NEAR(fHeadMin, std::cos(15.0f * 0.017453292f), 1e-3f);    // the dome reached 15 degrees
    EXPECT_NEAR(fTorsoMin, std::cos(7.5f * 0.017453292f), 1e-3f);    // the torso 7.5
    pVorkan->m_BehaviourMachine.Teardown();
    pVorkan->m_ActionMachine.Teardown();
}
