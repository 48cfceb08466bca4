#pragma once
// The scene fixture of the logic tests: the test application (files from memory,
// a settable manager list), the real "LUA" channel of the opened script manager,
// a test manager whose recording channels "ALPHA" and "BETA" come before it in
// the manager list, a scene root updated by each frame, and "LogicRecord", a
// script function that records its argument.
//
// Ownership: the fixture holds one reference on each node it made and unlinks the
// scene at the end. Thread: the test's thread. Errors: none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/OvMessage.h"
#include "core/OvSgNode.h"
#include "script/OvScriptTestApp.h"

class OvDefLuaScriptNode;
class OvLuaScriptManager;
class OvSgLuaScriptNode;

// A channel that records every message delivered to it.
class RecordingChannel : public OvMessageHandlerBase
{
public:
    struct Delivery
    {
        OvNodeBase* pTarget;
        OvNodeBase* pSender;
        uint16_t uiCommand;
        uint16_t uiKind;
        uint32_t uiParam;
        std::string text;
    };
    RecordingChannel(const char* pcName, std::initializer_list<const char*> messages)
    {
        m_Name = pcName;
        AddMessage("INVALID", 0);
        uint32_t uiCode = 1;
        for (const char* pc : messages)
            AddMessage(pc, uiCode++);
    }
    void HandleMessage(OvMessage* pMessage) override
    {
        m_Deliveries.push_back({pMessage->m_pTarget, pMessage->m_pSender, pMessage->m_uiCommand, pMessage->m_uiKind,
                                pMessage->m_uiParam, pMessage->m_Text.GetCString()});
    }
    std::vector<Delivery> m_Deliveries;
};

// The texts LogicRecord received, in order.
extern std::vector<std::string> g_LogicRecords;

class LogicSceneFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // A node of the class, linked under the parent when one is given, held by the fixture.
    template <class T>
    T* MakeNode(const char* pcName, OvSgNode* pParent)
    {
        T* pNode = new T;
        Hold(pNode);
        pNode->SetName(pcName);
        if (pParent)
            pParent->AddChild(pNode);
        return pNode;
    }
    // Keeps a reference on the node until the end of the test.
    void Hold(OvNodeBase* pNode)
    {
        pNode->AddRef();
        m_Nodes.push_back(pNode);
    }
    // Takes over a reference the caller was given.
    template <class T>
    T* Adopt(T* pNode)
    {
        m_Nodes.push_back(pNode);
        return pNode;
    }
    // A script definition of the text and an instance of it under the parent (the root by default).
    OvSgLuaScriptNode* MakeScript(const char* pcName, const char* pcText, OvSgNode* pParent = nullptr);
    void Frames(int iCount = 1);
    // Frames in the window manager's order: the update walk, the world matrices of
    // the nodes that moved, the late updates, then the frame-buffer flip.
    void LateFrames(int iCount = 1);
    // The script manager's message lines, without empty ones.
    std::vector<std::string> Lines() const;
    // Running index of a channel in the registry walk.
    static int32_t IndexOf(const char* pcChannel);

    OvScriptTestApp m_App;
    OvManagerBase m_TestManager;
    RecordingChannel m_Alpha{"ALPHA", {"PING", "PONG"}};
    RecordingChannel m_Beta{"BETA", {"ONE"}};
    OvLuaScriptManager* m_pLua = nullptr;
    OvSgNode* m_pRoot = nullptr;
    std::vector<OvNodeBase*> m_Nodes;
};
