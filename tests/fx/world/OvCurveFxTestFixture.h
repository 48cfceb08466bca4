#pragma once
// Shared set-up of the curve-effect tests: the lightning tests' set-up (a
// recording prim manager, clock double, scripted random draws, active camera
// at (0, 0, -10) and a name-searchable node list), with a recorder that also
// keeps the prim transform in force at each reservation, the default lightning
// material listed by name, and helpers over the recorded strips.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "OvLightningTestFixture.h"
#include "fx/world/OvWorldFx.h"
#include "runtime/OvApp.h"

namespace curvetest
{
class TransformRecordingPrims : public lightningtest::RecordingPrims
{
public:
    bool AddPrims(OvNodeBase* pMaterial, uint32_t uiKind, uint32_t uiIndices, uint32_t uiVertices,
                  OvPrimHandle* pHandle, uint32_t uiListCode) override
    {
        const bool bOk = lightningtest::RecordingPrims::AddPrims(pMaterial, uiKind, uiIndices, uiVertices, pHandle, uiListCode);
        if (bOk)
            m_Transforms.push_back(*GetTransform());
        return bOk;
    }
    std::vector<OvMatrix44> m_Transforms;
};

// The middle of vertex pair k of a strip, and its half width.
inline OvVector3 PairCentre(const lightningtest::Strip& rStrip, uint32_t k)
{
    return (rStrip.m_Positions[2 * k] + rStrip.m_Positions[2 * k + 1]) * 0.5f;
}
inline float PairHalfWidth(const lightningtest::Strip& rStrip, uint32_t k)
{
    return (rStrip.m_Positions[2 * k] - rStrip.m_Positions[2 * k + 1]).Length() * 0.5f;
}
inline uint8_t Alpha(uint32_t uiWord)
{
    return uint8_t(uiWord >> 24);
}
}  // namespace curvetest

class OvCurveFxTest : public OvLightningTest
{
protected:
    void SetUp() override
    {
        OvLightningTest::SetUp();
        m_pTransformRecorder = UsePrims<curvetest::TransformRecordingPrims>();
        m_pRecorder = m_pTransformRecorder;
        m_pLightningMaterial = NamedMaterial(OV_FX_LIGHTNING_MATERIAL);
        // The nodes' frame time comes from the application's clock.
        m_Nodes.m_pNextManager = &m_Clock;
        m_pApp->CacheManagerPointers();
    }

    void TearDown() override
    {
        m_Nodes.m_pNextManager = nullptr;
        m_pApp->m_apCachedManagers[OvCached_Clock] = nullptr;
        m_pApp->CacheManagerPointers();
        OvLightningTest::TearDown();
    }

    // A frame: the update, then the render through the prim manager's frame;
    // answers the strips of this frame.
    std::vector<lightningtest::Strip> FrameStrips(OvSgNode* pNode)
    {
        Strips().clear();
        m_pTransformRecorder->m_Transforms.clear();
        Frame(pNode);
        return Strips();
    }

    // A node world matrix with the given rows (translation last).
    static void SetWorldMatrix(OvSgTransformNode* pNode, const OvMatrix44& m)
    {
        pNode->m_LocalToWorld = m;
        pNode->m_WorldMatrix[0] = m;
        pNode->m_WorldMatrix[1] = m;
    }

    curvetest::TransformRecordingPrims* m_pTransformRecorder = nullptr;
    OvDefMaterialNode* m_pLightningMaterial = nullptr;
};
