#pragma once
// What the cut-scene tests share: the stand-ins of the classes of higher folders
// that cut-scenes reach by class id or class name (a narrative manager 'ONAM'
// recording its messages, an audio definition named "OvDefAudioNode", an actor
// 'OARS' with a home node), a fake of the adventure game's state, and a fixture
// that writes cut-scene files with the writer and loads them through the manager.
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

class TestNarrativeManager : public OvManagerBase
{
public:
    static OV_RTTI s_Rtti;
    static OvNodeBase* s_pInstance;
    static TestNarrativeManager* Get() { return dynamic_cast<TestNarrativeManager*>(s_pInstance); }
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    void HandleMessage(OvMessage* pMessage) override
    {
        m_Messages.emplace_back(pMessage->m_Text.GetCString(), pMessage->m_uiParam);
    }
    std::vector<std::pair<std::string, uint32_t>> m_Messages;
};

// The audio definition as cut-scenes see it: found by class name, with its file
// name and category as attributes.
class TestAudioDef : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(TestAudioDef)
public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override
    {
        pRoot->AddAttribute("AudioFilename", MakeAttributeType(ATTR_TYPE_STRING), &AudioFilename);
        pRoot->AddAttribute("Category", MakeAttributeType(ATTR_TYPE_U32), &Category);
    }
    OvString AudioFilename;
    uint32_t Category = 0;
};

// The actor as cut-scenes see it: class id 'OARS', messages, a home node.
class TestActor : public OvSgTransformNode, public OvCutSceneActor
{
    OV_DECLARE_NODE_CLASS(TestActor)
public:
    ~TestActor() override { OvNodeBase::Release(m_pHome); }
    void HandleMessage(OvMessage* pMessage) override { m_Messages.push_back(pMessage->m_Text.GetCString()); }
    OvSgNode* GetCutSceneHomeNode() override { return m_pHome; }
    void SetHome(OvSgNode* pHome) { OvSetCountedLink(m_pHome, pHome); }
    std::vector<std::string> m_Messages;
    OvSgNode* m_pHome = nullptr;
};

class TestGameState : public OvCutSceneGameState
{
public:
    bool IsActEnding() override { return m_bActEnding; }
    int GetEpisode() override { return m_iEpisode; }
    bool m_bActEnding = false;
    int m_iEpisode = -1;
};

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
        OvImageWriter writer;
        std::string error;
        EXPECT_TRUE(OvPackAddCutScene(writer, nodes, nullptr, error)) << error;
        const std::string path = (m_Folder / ("cut" + std::to_string(m_iImage++) + ".Epc")).string();
        EXPECT_TRUE(writer.WriteFile(path)) << writer.GetError();
        return path;
    }
    OvDefAnimationCutSceneNode* Find(const std::string& name)
    {
        OvDefAnimationCutSceneNode* pCutScene = m_pManager->FindCutScene(name.c_str());
        if (pCutScene)
            OvNodeBase::Release(pCutScene);  // the manager keeps it loaded
        return pCutScene;
    }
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
        OvPackCutSceneNode node;
        node.m_eKind = eKind;
        node.m_Name = name;
        node.m_iParent = iParent;
        return node;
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
