#pragma once
// What the tests of the actor's frame share on top of the actor-state fixture:
// a real animator of named identity channels under the model node, controller
// states made of depth animations with streams that are bound (or not) and
// travel at given speeds, one call list that the recording states and game
// services and the script callbacks all write to (so their order shows), a
// debug drawing double and a settable clock.
#include <string>
#include <vector>

#include "actor/OvActorDebugDrawSink.h"
#include "anim/OvAnimController.h"
#include "anim/OvDefAnimStreamNode.h"
#include "anim/OvSgAnimStreamNode.h"
#include "anim/OvSgAnimatorNode.h"
#include "core/OvDebugLineSink.h"
#include "script/OvLuaScriptManager.h"

#include "OvActorTestFixture.h"

// A kind of the hovering foe (its record is the test's own): no feet, no head look.
class Starwake_SgVorkanActorNode : public OvSgActorNode
{
    OV_DECLARE_NODE_CLASS(Starwake_SgVorkanActorNode)
};

// A state of any id whose Update is recorded in the call list as "<label> Update".
class FrameRecordingState : public OvActorStateBase
{
public:
    FrameRecordingState(int32_t iId, const char* pcLabel, std::vector<std::string>* pCalls)
        : m_pcLabel(pcLabel), m_pCalls(pCalls)
    {
        m_iId = iId;
    }
    OvActorStateBase* Clone() const override { return new FrameRecordingState(m_iId, m_pcLabel, m_pCalls); }
    void Update() override { m_pCalls->push_back(std::string(m_pcLabel) + " Update"); }
    const char* GetName() const override { return m_pcLabel; }
    const char* m_pcLabel;
    std::vector<std::string>* m_pCalls;
};

// The script message lines, oldest slot first.
inline std::vector<std::string> FrameScriptMessages()
{
    std::vector<std::string> lines;
    if (const OvLuaScriptManager* pScripts = OvLuaScriptManager::Get())
        for (int i = 0; i < OV_SCRIPT_MESSAGE_LINES; ++i)
            lines.push_back(pScripts->GetMessageLine(i).GetCString());
    return lines;
}

// Records the services the update reaches into the call list.
class FrameRecordingServices : public OvActorGameServices
{
public:
    bool IsInventoryScreenInitialised(OvSgActorNode*) override { return m_bInventoryInitialised; }
    bool IsInventoryScreenLoading(OvSgActorNode*) override { return m_bInventoryLoading; }
    bool IsInventoryScreenLoaded(OvSgActorNode*) override { return m_bInventoryLoaded; }
    void StartInventoryScreen(OvSgActorNode*) override
    {
        m_pCalls->push_back("StartInventoryScreen");
        m_bInventoryLoading = true;
    }
    void PollInventoryScreenLoad(OvSgActorNode*) override { m_pCalls->push_back("PollInventoryScreenLoad"); }
    void ShowStealthIcon(bool bOn) override { m_pCalls->push_back(bOn ? "ShowStealthIcon 1" : "ShowStealthIcon 0"); }
    void SetStealthLevel(uint32_t uiLevel) override { m_pCalls->push_back("SetStealthLevel " + std::to_string(uiLevel)); }
    uint32_t GetHighestFoeAlertLevel() override { return m_uiFoeAlert; }
    OvSgActorNode* GetCameraTargetActor() override { return m_pCameraTarget; }
    OvVector3 GetLookAtOffset(OvNodeBase*) override { return m_LookAtOffset; }

    std::vector<std::string>* m_pCalls = nullptr;
    OvSgActorNode* m_pCameraTarget = nullptr;
    bool m_bInventoryInitialised = false;
    bool m_bInventoryLoading = false;
    bool m_bInventoryLoaded = false;
    uint32_t m_uiFoeAlert = 0;
    OvVector3 m_LookAtOffset;
};

// Records the world lines of the debug-line sink and the actor's 2D lines.
class FrameLineRecorder : public OvDebugLineSink, public OvActorDebugDrawSink
{
public:
    FrameLineRecorder() : m_pOldSink(SetDebugLineSink(this)), m_pOldDraw(OvSetActorDebugDraw(this)) {}
    ~FrameLineRecorder() override
    {
        SetDebugLineSink(m_pOldSink);
        OvSetActorDebugDraw(m_pOldDraw);
    }
    void DrawLineList(uint32_t, const OvVector3* points, uint32_t count) override
    {
        for (uint32_t i = 0; i + 1 < count; i += 2)
            m_Lines.push_back({points[i], points[i + 1]});
    }
    void DrawLineTwoColour(uint32_t, uint32_t, const OvVector3&, const OvVector3&) override {}
    void DrawCross(uint32_t, const OvVector3&, float) override {}
    void DrawLine2D(uint32_t, float fX0, float fY0, float fX1, float fY1) override
    {
        m_Lines2D.push_back({fX0, fY0, fX1, fY1});
    }

    struct Line
    {
        OvVector3 from, to;
    };
    struct Line2D
    {
        float x0, y0, x1, y1;
    };
    std::vector<Line> m_Lines;
    std::vector<Line2D> m_Lines2D;

private:
    OvDebugLineSink* m_pOldSink;
    OvActorDebugDrawSink* m_pOldDraw;
};

class OvActorFrameTest : public OvActorTest
{
protected:
    OvActorFrameTest()
    {
        m_Services.m_pCalls = &m_Calls;
        OvSetActorGameServices(&m_Services);
        if (OvClockManager* pClock = OvClockManager::Get())
            m_uiSavedFrameCount = pClock->m_uiFrameCount;
    }
    ~OvActorFrameTest() override
    {
        if (m_pAnimator)
            m_pAnimator->SetPostUpdateHook(nullptr);
        for (auto it = m_Linked.rbegin(); it != m_Linked.rend(); ++it)
            (*it)->RemoveFromTree(0, 0);
        OvSetActorGameServices(nullptr);
        if (OvClockManager* pClock = OvClockManager::Get())
            pClock->m_uiFrameCount = m_uiSavedFrameCount;
    }

    // Links the child under the parent; the test's end unlinks it again.
    template <class T>
    T* Link(OvSgNode* pParent, T* pChild)
    {
        pParent->AddChild(pChild);
        m_Linked.push_back(pChild);
        return pChild;
    }
    // A real animator of identity channels named by the list, made the model
    // node's first animator child.
    OvSgAnimatorNode* AddAnimator(const std::vector<std::string>& names)
    {
        m_pAnimator = NewRiggedAnimator(names);
        return Link(m_pModel, m_pAnimator);
    }
    // Channel i's matrix in both frame buffers.
    void SetChannel(uint32_t i, const OvMatrix44& m)
    {
        for (std::vector<OvMatrix44>& bank : m_pAnimator->m_aModelMatrices)
            bank.at(i) = m;
    }

    struct DepthAnim
    {
        float fStart, fDuration, fSpeed;
    };
    // Plays a controller state of depth animations and answers the playing
    // state; its streams know their animator and are bound when bBound.
    OvAnimControllerState* PlayDepthState(const char* pcName, const std::vector<DepthAnim>& anims, bool bBound = true)
    {
        auto* pState = new OvDefACStateNode;
        pState->SetName(pcName);
        m_pControllerDef->AddChild(pState);
        for (size_t i = 0; i < anims.size(); ++i)
        {
            const DepthAnim& anim = anims[i];
            auto* pStream = Keep(new OvDefAnimStreamNode);
            pStream->SetName((std::string("Anims|") + pcName + std::to_string(i)).c_str());
            auto* pEntry = new OvDefACAnimNode;
            pEntry->SetAnimNode(pStream);
            pEntry->m_uiFlagStorage = OV_ACANIM_DEPTH | OV_ACANIM_LOOPED;
            pEntry->m_fDepthStart = anim.fStart;
            pEntry->m_fDepthDuration = anim.fDuration;
            pState->AddChild(pEntry);
        }
        m_pController->PlayState(pcName, 0, 1.0f, 1.0f, 1.0f);
        ControllerFrame();
        OvAnimControllerState* pPlaying = m_pController->GetFirstActiveState();
        if (!pPlaying)
            return nullptr;
        for (size_t i = 0; i < pPlaying->m_Entries.size() && i < anims.size(); ++i)
        {
            OvSgAnimStreamNode* pStream = pPlaying->m_Entries[i].m_pStream;
            pStream->m_fLocatorSpeed = anims[i].fSpeed;
            Bind(pStream, bBound);
        }
        return pPlaying;
    }
    void Bind(OvSgAnimStreamNode* pStream, bool bBound)
    {
        if (!m_pStreamAnimator)
            m_pStreamAnimator = Keep(new OvSgAnimatorNode);
        pStream->m_pAnimator = bBound ? m_pStreamAnimator : nullptr;
        pStream->m_bChannelsBound = bBound ? 1 : 0;
    }
    void SetClockFrame(uint32_t uiFrame)
    {
        if (OvClockManager* pClock = OvClockManager::Get())
            pClock->m_uiFrameCount = uiFrame;
    }

    // The script recorder's list: a callback shows as its function's name.
    std::vector<std::string>& m_Calls = m_Script.m_Calls;
    FrameRecordingServices m_Services;
    OvSgAnimatorNode* m_pAnimator = nullptr;
    OvSgAnimatorNode* m_pStreamAnimator = nullptr;
    std::vector<OvSgNode*> m_Linked;
    uint32_t m_uiSavedFrameCount = 0;
};
