#pragma once
// Shared set-up of the lightning tests: the prim manager's test set-up with a
// recording prim manager (each strip's reservation and the streams written
// into it, then the real submission), a clock double, a scripted C-library
// random sequence, an active camera, and a small manager whose nodes the
// application's name search finds.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "fx/OvFxRandom.h"
#include "fx/world/OvSgSfxBranchedLightningNode.h"
#include "fx/world/OvSgSfxLightningNode.h"
#include "fx/world/OvSgSfxSplineLightningNode.h"
#include "render/debug/OvPrimManagerTestFixture.h"
#include "render/debug/OvRecordingPrimManager.h"
#include "runtime/OvClockManager.h"
#include "world/OvCameraManager.h"
#include "world/OvSgCameraNode.h"

namespace lightningtest
{
// The draws OvFxRand hands out: the script first, then a fixed generator.
struct RandomScript
{
    std::vector<int> m_Values;
    size_t m_uiNext = 0;
    uint32_t m_uiState = 12345;
    uint32_t m_uiDraws = 0;
};
inline RandomScript& Script()
{
    static RandomScript s_Script;
    return s_Script;
}
inline int ScriptedRand()
{
    RandomScript& r = Script();
    ++r.m_uiDraws;
    if (r.m_uiNext < r.m_Values.size())
        return r.m_Values[r.m_uiNext++];
    r.m_uiState = r.m_uiState * 1103515245u + 12345u;
    return int((r.m_uiState >> 16) & 0x7FFF);
}
inline void SetScript(std::vector<int> values)
{
    Script().m_Values = std::move(values);
    Script().m_uiNext = 0;
}

// One strip as the effect reserved and wrote it, and the manager recording them.
using Strip = OvRecordedPrims;
using RecordingPrims = OvRecordingPrimManager;

// A manager listed first by the application, so its nodes are found by name.
class NodeList : public OvManagerBase
{
};

// A node that counts its triggers.
class TriggerCounter : public OvSgTransformNode
{
public:
    int Trigger(OvMessage* pMessage) override
    {
        ++m_iTriggers;
        return OvSgNode::Trigger(pMessage);
    }
    int m_iTriggers = 0;
};

// The C-library draws a strand of k iterations takes to be shaped: six per
// segment of every level, then three per point of jitter.
inline size_t StrandDraws(uint32_t k)
{
    size_t uiPower = 1;
    for (uint32_t i = 0; i < k; ++i)
        uiPower *= 3;
    return 6 * (uiPower - 1) / 2 + 3 * (uiPower + 1);
}
// A bolt's strike: the delay, the three end-offset fractions, then its strand.
inline size_t BoltDraws(uint32_t k)
{
    return 4 + StrandDraws(k);
}

// A camera whose view planes the test sets.
class PlaneCamera : public OvSgCameraNode
{
public:
    const OvPlaneSet* GetViewPlanes() const override { return &m_Planes; }
    OvPlaneSet m_Planes;
};

inline void SetWorld(OvSgTransformNode* pNode, const OvVector3& position)
{
    OvMatrix44 m;
    m.m[3][0] = position.x;
    m.m[3][1] = position.y;
    m.m[3][2] = position.z;
    pNode->m_LocalToWorld = m;
    pNode->m_WorldMatrix[0] = m;
    pNode->m_WorldMatrix[1] = m;
}

inline bool Near(const OvVector3& a, const OvVector3& b, float fTolerance = 1e-4f)
{
    return std::fabs(a.x - b.x) <= fTolerance && std::fabs(a.y - b.y) <= fTolerance &&
           std::fabs(a.z - b.z) <= fTolerance;
}
inline std::string Text(const OvVector3& v)
{
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}
}  // namespace lightningtest

class OvLightningTest : public OvPrimTest
{
protected:
    void SetUp() override
    {
        OvPrimTest::SetUp();
        // The recording manager takes the fixture's place.
        m_pRecorder = UsePrims<lightningtest::RecordingPrims>();

        m_pSavedClock = OvClockManager::s_pInstance;
        m_Clock.m_uiExtFlags |= Bnf_Static;
        m_Clock.m_fFrameTime = 0.25f;
        OvClockManager::s_pInstance = &m_Clock;

        OvSetCRandSource(&lightningtest::ScriptedRand);
        lightningtest::Script() = lightningtest::RandomScript();

        m_Nodes.m_uiExtFlags |= Bnf_Static;
        m_pApp->m_pFirstManager = &m_Nodes;

        m_pCameras = OvCameraManager::Get();
        ASSERT_NE(m_pCameras, nullptr);
        m_pSavedCamera = m_pCameras->m_pActiveCamera;
        m_uiSavedCameraFlags = m_pCameras->m_uiFlags;
        m_pCamera = new lightningtest::PlaneCamera;
        m_pCamera->AddRef();
        lightningtest::SetWorld(m_pCamera, OvVector3(0.0f, 0.0f, -10.0f));
        m_pCameras->m_pActiveCamera = m_pCamera;
    }

    void TearDown() override
    {
        for (OvNodeBase* pNode : m_Instances)
        {
            if (auto* pSg = dynamic_cast<OvSgNode*>(pNode))
                pSg->DeleteRuntimeData();
            OvNodeBase::Release(pNode);
        }
        for (OvSgNode* pNode : m_Listed)
        {
            m_Nodes.RemoveSgNode(pNode);
            OvNodeBase::Release(pNode);
        }
        for (OvNodeBase* pDef : m_Definitions)
            OvNodeBase::Release(pDef);
        if (m_pCameras)
        {
            m_pCameras->m_pActiveCamera = m_pSavedCamera;
            m_pCameras->m_uiFlags = m_uiSavedCameraFlags;
        }
        OvNodeBase::Release(m_pCamera);
        m_pApp->m_pFirstManager = nullptr;
        OvSetCRandSource(nullptr);
        OvClockManager::s_pInstance = m_pSavedClock;
        OvPrimTest::TearDown();
    }

    template <class T>
    T* Definition()
    {
        auto* p = new T;
        p->AddRef();
        m_Definitions.push_back(p);
        return p;
    }
    template <class T>
    T* Instance(OvDefNode* pDef, const char* pcName)
    {
        OvSgNode* p = pDef->CreateInstance(0, pcName, nullptr, 1);
        if (p)
            m_Instances.push_back(p);
        return dynamic_cast<T*>(p);
    }
    // A transform node of that name at the position, found by name.
    template <class T = OvSgTransformNode>
    T* Placed(const char* pcName, const OvVector3& position)
    {
        auto* p = new T;
        p->AddRef();
        p->SetName(pcName);
        lightningtest::SetWorld(p, position);
        m_Nodes.AppendSgNode(p);
        m_Listed.push_back(p);
        return p;
    }
    // A bolt between two world points, without drift or jitter.
    OvSgSfxLightningNode* StraightBolt(OvDefSfxLightningNode* pDef, const OvVector3& start, const OvVector3& end)
    {
        auto* pBolt = Instance<OvSgSfxLightningNode>(pDef, "Bolt");
        if (!pBolt)
            return nullptr;
        pBolt->NodeSpace = 0;
        pBolt->StartPoint = start;
        pBolt->EndPoint = end;
        return pBolt;
    }
    // One frame: the update, then the render, through the prim manager's frame.
    void Frame(OvSgNode* pNode)
    {
        pNode->Update();
        RunFrame([pNode] { pNode->Render(); });
    }
    std::vector<lightningtest::Strip>& Strips() { return m_pRecorder->m_Strips; }

    lightningtest::RecordingPrims* m_pRecorder = nullptr;
    OvClockManager m_Clock;
    OvNodeBase* m_pSavedClock = nullptr;
    lightningtest::NodeList m_Nodes;
    OvCameraManager* m_pCameras = nullptr;
    OvNodeBase* m_pSavedCamera = nullptr;
    uint32_t m_uiSavedCameraFlags = 0;
    lightningtest::PlaneCamera* m_pCamera = nullptr;
    std::vector<OvNodeBase*> m_Definitions;
    std::vector<OvNodeBase*> m_Instances;
    std::vector<OvSgNode*> m_Listed;
};
