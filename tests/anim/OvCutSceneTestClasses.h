#pragma once
// The stand-ins of the classes of higher folders that cut-scenes reach by class
// id or class name: a narrative manager 'ONAM' recording its messages, an audio
// definition named "OvDefAudioNode", an actor 'OARS' with a home node, and a fake
// of the adventure game's state; and the writing and finding of cut-scene files.
// Header only but for the class records (OvCutSceneTestKit.cpp).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "anim/OvAnimationCutsceneManager.h"
#include "anim/OvCutSceneSupport.h"
#include "anim/OvDefAnimationCutSceneNode.h"
#include "core/OvAttribute.h"
#include "core/OvDefNode.h"
#include "core/OvManagerBase.h"
#include "core/OvMessage.h"
#include "core/OvSgTransformNode.h"
#include "logic/OvTimelineServices.h"
#include "tools/pack/OvPackCutScene.h"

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

// The actor as cut-scenes and timeline events see it: class id 'OARS', class
// name "OvSgActorNode", messages, a home node, teleports.
class TestActor : public OvSgTransformNode, public OvCutSceneActor, public OvTimelineActor
{
    OV_DECLARE_NODE_CLASS(TestActor)
public:
    ~TestActor() override { OvNodeBase::Release(m_pHome); }
    void HandleMessage(OvMessage* pMessage) override { m_Messages.push_back(pMessage->m_Text.GetCString()); }
    OvSgNode* GetCutSceneHomeNode() override { return m_pHome; }
    void Say(const char* pcText, float fDisplayTime, float fLeadIn, float fLeadOut) override {}
    void SetTarget(OvNodeBase* pTarget) override {}
    void SetMoveTime(float fSeconds) override {}
    void SetBehaviour(const char* pcName) override {}
    // Records the place and whether the animator below had a stream queued then.
    void Teleport(OvSgTransformNode* pPlace) override
    {
        m_Messages.push_back(std::string("teleport ") + (pPlace ? pPlace->GetNameOrDefault() : "null"));
        if (m_pOnTeleport)
            m_pOnTeleport(this);
    }
    void (*m_pOnTeleport)(TestActor*) = nullptr;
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

// A node of a cut-scene file.
inline OvPackCutSceneNode OvTestCutSceneNode(OvPackCutSceneKind eKind, const std::string& name, int32_t iParent = -1)
{
    OvPackCutSceneNode node;
    node.m_eKind = eKind;
    node.m_Name = name;
    node.m_iParent = iParent;
    return node;
}

// Writes the cut-scene file "<stem>.Epc" in the folder and answers its name.
inline std::string OvTestWriteCutScene(const std::filesystem::path& folder, const std::string& stem,
                                       const std::vector<OvPackCutSceneNode>& nodes)
{
    OvImageWriter writer;
    std::string error;
    EXPECT_TRUE(OvPackAddCutScene(writer, nodes, nullptr, error)) << error;
    const std::string path = (folder / (stem + ".Epc")).string();
    EXPECT_TRUE(writer.WriteFile(path)) << writer.GetError();
    return path;
}

// The loaded cut-scene of that name, without a reference (the manager keeps it).
inline OvDefAnimationCutSceneNode* OvTestFindCutScene(const std::string& name)
{
    OvDefAnimationCutSceneNode* pCutScene = OvAnimationCutsceneManager::Get()->FindCutScene(name.c_str());
    OvNodeBase::Release(pCutScene);
    return pCutScene;
}
