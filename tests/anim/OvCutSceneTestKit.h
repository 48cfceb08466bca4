#pragma once
// What the cut-scene tests share: a fixture that writes cut-scene files with the
// writer and loads them through the manager, with the stand-ins of the higher
// folders' classes installed, and a small level around one animator.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "anim/OvAnimationCutsceneManager.h"
#include "anim/OvCutSceneItem.h"
#include "anim/OvCutSceneSupport.h"
#include "anim/OvDefAnimationCutSceneNode.h"
#include "core/OvAttribute.h"
#include "core/OvDefNodeRecord.h"
#include "core/OvMessage.h"
#include "core/OvSgTransformNodeRecord.h"
#include "runtime/OvClockManager.h"
#include "tools/pack/OvPackCutScene.h"

#include "render/OvSgEntityNode.h"

#include "OvAnimStreamTestRig.h"
#include "OvCutSceneTestClasses.h"

class OvCutSceneTest : public OvStreamTest
{
protected:
    OvCutSceneTest()
    {
        m_pManager = OvAnimationCutsceneManager::Get();
        m_pNarrative = TestNarrativeManager::Get();
        if (m_pNarrative)
            m_pNarrative->m_Messages.clear();
        OvCutSceneGameState::Install(&m_Game);
    }
    ~OvCutSceneTest() override
    {
        OvCutSceneGameState::Install(nullptr);
        if (m_pManager)
            m_pManager->ReleaseLoadedCutScenes();
        if (OvAnimationManager* pAnim = OvAnimationManager::Get())
            pAnim->m_bCutScene = 0;
    }
    // Writes the cut-scene file and answers its name (a path in the test folder).
    std::string Write(const std::vector<OvPackCutSceneNode>& nodes)
    {
        return OvTestWriteCutScene(m_Folder, "cut" + std::to_string(m_iImage++), nodes);
    }
    OvDefAnimationCutSceneNode* Find(const std::string& name) { return OvTestFindCutScene(name); }
    OvDefAnimationCutSceneNode* Load(const std::vector<OvPackCutSceneNode>& nodes, OvSgNode* pRoot = nullptr)
    {
        const std::string name = Write(nodes);
        EXPECT_TRUE(m_pManager->LoadCutScene(name.c_str(), pRoot));
        m_Name = name;
        return Find(name);
    }
    // A rig definition listed with the animation manager under the name.
    OvDefAnimatorNode* ListedRig(const std::string& name, bool bMarker = false)
    {
        OvDefAnimatorNode* pRig = Rig({"Root", "Bone"}, {-1, 0});
        pRig->SetName(name.c_str());
        pRig->m_bRigMarker = bMarker ? 1u : 0u;
        OvAnimationManager::Get()->AddDefNode(pRig);
        return pRig;
    }
    static OvPackCutSceneNode Stream(const std::string& name, float fDuration, int32_t iParent = -1)
    {
        OvPackCutSceneNode node;
        node.m_eKind = OvPackCutSceneKind::Stream;
        node.m_Name = name;
        node.m_fDuration = fDuration;
        node.m_iParent = iParent;
        return node;
    }
    static OvPackCutSceneNode Node(OvPackCutSceneKind eKind, const std::string& name, int32_t iParent = -1)
    {
        return OvTestCutSceneNode(eKind, name, iParent);
    }
    static OvPackCutSceneNode Audio(const std::string& name, const std::string& file, int32_t iParent)
    {
        return OvPackCutSceneNode::Audio(name, file, TestAudioDef::s_Rtti.GetClassId(), iParent);
    }
    std::vector<std::pair<std::string, uint32_t>> Messages() const
    {
        return m_pNarrative ? m_pNarrative->m_Messages : std::vector<std::pair<std::string, uint32_t>>{};
    }

    OvAnimationCutsceneManager* m_pManager = nullptr;
    TestNarrativeManager* m_pNarrative = nullptr;
    TestGameState m_Game;
    std::string m_Name;
};

// A level around one animator "Hero": root R of the level, anchor G under it, the
// entity E (the animator's parent) under G, and below E the animator N with one
// channel-driven bone T, the actor X and a playing stream S beside them.
class OvCutSceneSceneTest : public OvCutSceneTest
{
protected:
    OvCutSceneSceneTest()
    {
        m_pRig = ListedRig("Hero");
        m_pLevel = Keep(new OvSgTransformNode);
        m_pLevel->m_uiBaseFlags |= Bnf_TriggerMask;
        m_pAnchor = Keep(new OvSgTransformNode);
        m_pLevel->AddChild(m_pAnchor);
        m_pEntity = Keep(new OvSgEntityNode);
        m_pAnchor->AddChild(m_pEntity);
        m_pAnimator = Animator(m_pRig, m_pEntity);
        m_pBone = Keep(new OvSgTransformNode);
        m_pBone->m_iAnimatorControlChannelIndex = 1;
        m_pBone->m_iSavedChannel = 1;
        m_pAnimator->AddChild(m_pBone);
        m_pActor = Keep(new TestActor);
        m_pActor->m_uiBaseFlags |= Bnf_Enabled;
        m_pEntity->AddChild(m_pActor);
        m_pPlaying = OvStreamTest::Stream(LoadStream(OvPackAnimStreamInput{}), m_pEntity);
        m_pPlaying->m_uiBaseFlags |= Bnf_Enabled;
        m_pRoot = Keep(new OvSgTransformNode);
    }

    OvDefAnimatorNode* m_pRig = nullptr;
    OvSgTransformNode* m_pLevel = nullptr;
    OvSgTransformNode* m_pAnchor = nullptr;
    OvSgEntityNode* m_pEntity = nullptr;
    OvSgAnimatorNode* m_pAnimator = nullptr;
    OvSgTransformNode* m_pBone = nullptr;
    TestActor* m_pActor = nullptr;
    OvSgAnimStreamNode* m_pPlaying = nullptr;
    OvSgTransformNode* m_pRoot = nullptr;
};
