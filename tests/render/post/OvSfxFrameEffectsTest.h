#pragma once
// Shared set-up of the effects that draw their own geometry or read keys: the
// prim manager's fixture (application, window manager, material manager, prim
// manager, current window and pass) plus a clock with frames of exactly 1/60 s,
// a screen-copy texture for the executor's category-7 target, and readers of
// what the prim manager queued. Nothing here needs an OpenGL context.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "render/OvResEntity.h"
#include "render/debug/OvPrimManagerTestFixture.h"
#include "render/gl/OvDefTextureNode.h"
#include "runtime/OvClockManager.h"

// One packet the prim manager queued, with its vertices read back.
struct OvQueuedBatch
{
    uint32_t m_uiListCode = 0;
    bool m_bUnderList = false;   // linked at the head of its list
    OvNodeBase* m_pMaterial = nullptr;
    uint32_t m_uiKind = 0;
    uint32_t m_uiPrimitives = 0;
    uint32_t m_uiVertices = 0;
    std::vector<OvVector3> m_Positions;
    std::vector<uint32_t> m_Colours;
    std::vector<float> m_Uvs;   // u, v per vertex
};

class OvSfxFrameEffectTest : public OvPrimTest
{
protected:
    void SetUp() override
    {
        OvPrimTest::SetUp();
        m_pSavedClock = OvClockManager::s_pInstance;
        m_pClock = std::make_unique<OvClockManager>();
        m_pClock->m_uiExtFlags |= Bnf_Static;
        OvClockManager::s_pInstance = m_pClock.get();
        // The application reads the frame time from the clock it lists.
        m_pClock->SetName("OvClockManager");
        m_pClock->m_pNextManager = m_pApp->m_pFirstManager;
        m_pApp->m_pFirstManager = m_pClock.get();
        m_pApp->CacheManagerPointers();
        m_pClock->m_fFrameTime = 1.0f / 60.0f;
        m_pCopy = new OvDefTextureNode;
        m_pCopy->AddRef();
        m_Log.m_pScreenTarget = m_pCopy;
    }
    void TearDown() override
    {
        m_Log.m_pScreenTarget = nullptr;
        OvNodeBase::Release(m_pCopy);
        m_pApp->m_pFirstManager = m_pClock->m_pNextManager;
        m_pClock->m_pNextManager = nullptr;
        m_pApp->CacheManagerPointers();
        OvClockManager::s_pInstance = m_pSavedClock;
        m_pClock.reset();
        OvPrimTest::TearDown();
    }

    // Every packet queued so far, in queue order.
    std::vector<OvQueuedBatch> Batches() const
    {
        std::vector<OvQueuedBatch> batches;
        for (OvPrimSectionData* pSection : Queue())
            for (OvPrimPacket* pPacket : Packets(pSection))
            {
                OvQueuedBatch b;
                b.m_uiListCode = pSection->GetListCode();
                b.m_bUnderList = pSection->m_bUnderList;
                b.m_pMaterial = pPacket->GetMaterial();
                b.m_uiKind = pPacket->m_Record.m_uiPrimitiveKind;
                b.m_uiPrimitives = pPacket->m_Record.m_uiPrimitiveCount;
                const uint32_t uiFirst = pPacket->m_Record.m_uiFirstVertex;
                b.m_uiVertices = pPacket->m_uiVertexEnd - uiFirst;
                OvResEntity* pResource = pSection->m_pBlock->GetResource();
                const auto* pPositions =
                    reinterpret_cast<const OvVector3*>(pResource->m_aStreams[OV_STREAMS_POSITION][0].data());
                const auto* pfUvs = reinterpret_cast<const float*>(pResource->m_aStreams[OV_STREAMS_TEXCOORD][0].data());
                const auto* puiColours =
                    reinterpret_cast<const uint32_t*>(pResource->m_aStreams[OV_STREAMS_COLOUR][0].data());
                for (uint32_t i = uiFirst; i < pPacket->m_uiVertexEnd; ++i)
                {
                    b.m_Positions.push_back(pPositions[i]);
                    b.m_Colours.push_back(puiColours[i]);
                    b.m_Uvs.push_back(pfUvs[2 * i]);
                    b.m_Uvs.push_back(pfUvs[2 * i + 1]);
                }
                batches.push_back(std::move(b));
            }
        return batches;
    }
    // A definition of the class and its instance made through CreateInstance.
    template <class Def, class Sg>
    Sg* Instance(Def** ppDef = nullptr)
    {
        auto* pDef = new Def;
        pDef->AddRef();
        pDef->SetName("Def");
        m_Owned.push_back(pDef);
        auto* pInstance = dynamic_cast<Sg*>(pDef->CreateInstance(0, "Effect", nullptr, 1));
        EXPECT_NE(pInstance, nullptr);
        if (pInstance)
            m_Owned.push_back(pInstance);
        if (ppDef)
            *ppDef = pDef;
        return pInstance;
    }
    void Pause(bool bPaused)
    {
        m_pClock->m_bPaused = bPaused ? 1 : 0;
        m_pClock->m_iStepFrames = 0;
    }

    std::unique_ptr<OvClockManager> m_pClock;
    OvNodeBase* m_pSavedClock = nullptr;
    OvDefTextureNode* m_pCopy = nullptr;
};
