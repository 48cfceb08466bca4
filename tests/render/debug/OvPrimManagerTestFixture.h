#pragma once
// Shared set-up of the prim manager's tests: the class records, an application,
// the display-list fixture's stand-in frame services with a current window and a
// pass, a window manager for the clip rectangles and the virtual screen, the
// material manager with named materials, and an opened and initialised prim
// manager. Nothing here needs an OpenGL context.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/OvTestApplication.h"
#include "render/OvRenderTestBackEnd.h"
#include "render/debug/OvPrimManager.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvMaterialManager.h"
#include "render/gl/OvWindowManagerBase.h"
#include "runtime/OvApp.h"

class OvPrimTest : public OvDisplayListFixture
{
protected:
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }

    void SetUp() override
    {
        m_pSavedWindows = OvWindowManagerBase::s_pInstance;
        m_pSavedPrims = OvPrimManager::s_pInstance;
        m_pApp = std::make_unique<OvApp>();
        m_pWindows = std::make_unique<OvWindowManagerBase>();
        m_pWindows->m_uiExtFlags |= Bnf_Static;
        OvWindowManagerBase::s_pInstance = m_pWindows.get();
        OvDisplayListFixture::SetUp();   // the stand-in services replace the manager's
        BeginPass(m_pWindow);

        m_pMaterials = OvMaterialManager::Get();
        ASSERT_NE(m_pMaterials, nullptr);
        m_pText = NamedMaterial("Ov_Material_OvROS_Tex2D");
        m_pDebug = NamedMaterial("Ov_Material_Debug_3D");

        m_pPrims = new OvPrimManager;
        m_pPrims->m_uiExtFlags |= Bnf_Static;
        OvPrimManager::s_pInstance = m_pPrims;
        ASSERT_EQ(m_pPrims->Open(), 1);
        ASSERT_EQ(m_pPrims->CreateRuntimeData(), 1);
    }

    void TearDown() override
    {
        m_pApp->m_EndFrameList.Empty();
        m_pPrims->DeleteRuntimeData();
        m_pPrims->Close();
        delete m_pPrims;
        OvPrimManager::s_pInstance = m_pSavedPrims;
        for (OvDefMaterialNode* pMaterial : m_Materials)
        {
            m_pMaterials->RemoveDefNode(pMaterial);
            OvNodeBase::Release(pMaterial);
        }
        OvDisplayListFixture::TearDown();
        m_pWindows.reset();
        OvWindowManagerBase::s_pInstance = m_pSavedWindows;
        OvGetWorldWindow() = OvWorldWindow();
        m_pApp.reset();
    }

    // Replaces the fixture's prim manager by a new one of class T (a recording
    // subclass), opened and initialised as the fixture's was; answers it.
    template <class T>
    T* UsePrims()
    {
        m_pApp->m_EndFrameList.Empty();
        m_pPrims->DeleteRuntimeData();
        m_pPrims->Close();
        delete m_pPrims;
        auto* pPrims = new T;
        pPrims->m_uiExtFlags |= Bnf_Static;
        m_pPrims = pPrims;
        OvPrimManager::s_pInstance = m_pPrims;
        EXPECT_EQ(m_pPrims->Open(), 1);
        EXPECT_EQ(m_pPrims->CreateRuntimeData(), 1);
        return pPrims;
    }

    // A material listed by the material manager under that name.
    OvDefMaterialNode* NamedMaterial(const char* pcName)
    {
        auto* pMaterial = new OvDefMaterialNode;
        pMaterial->AddRef();
        pMaterial->SetName(pcName);
        m_pMaterials->AppendDefNode(pMaterial);
        m_Materials.push_back(pMaterial);
        return pMaterial;
    }

    // A reservation filled with a recognisable pattern and committed.
    OvPrimHandle Submit(OvNodeBase* pMaterial, uint32_t uiKind, uint32_t uiIndices, uint32_t uiVertices,
                        uint32_t uiPrimitives, uint32_t uiList = 3)
    {
        OvPrimHandle handle;
        EXPECT_TRUE(m_pPrims->AddPrims(pMaterial, uiKind, uiIndices, uiVertices, &handle, uiList));
        Fill(handle, uiIndices, uiVertices);
        m_pPrims->CommitPrims(handle, uiVertices, uiPrimitives, -1);
        return handle;
    }
    static void Fill(const OvPrimHandle& rHandle, uint32_t uiIndices, uint32_t uiVertices)
    {
        if (!rHandle.IsValid())
            return;
        for (uint32_t i = 0; i < uiVertices; ++i)
        {
            rHandle.GetPositions()[i] = OvVector3(float(i), 1.0f, 2.0f);
            rHandle.GetColours()[i] = 0xFF00FF00u;
        }
        for (uint32_t i = 0; i < uiIndices; ++i)
            rHandle.GetIndices()[i] = uint16_t(rHandle.m_uiFirstVertex + i % (uiVertices ? uiVertices : 1));
    }

    // The queued sections, in queue order.
    std::vector<OvPrimSectionData*> Queue() const
    {
        std::vector<OvPrimSectionData*> sections;
        for (OvPrimSectionData* p = m_pPrims->GetQueueHead(); p; p = p->m_pQueueLink)
            sections.push_back(p);
        return sections;
    }
    static std::vector<OvPrimPacket*> Packets(const OvPrimSectionData* pSection)
    {
        std::vector<OvPrimPacket*> packets;
        for (OvPrimPacket* p = pSection->m_pFirstPacket; p; p = p->m_pNextPacket)
            packets.push_back(p);
        return packets;
    }
    // The entries of a queue of the window's newest pass.
    std::vector<OvDisplayListEntry*> Entries(uint32_t uiQueue) const
    {
        std::vector<OvDisplayListEntry*> entries;
        WindowRenderPass* pPass = m_pWindow->GetNewestPass();
        for (OvDisplayListEntry* p = pPass ? pPass->m_apHeads[uiQueue] : nullptr; p; p = p->m_pNext)
            entries.push_back(p);
        return entries;
    }
    // One frame as the window code and the application run it.
    void RunFrame(const std::function<void()>& rSubmit)
    {
        m_pPrims->ResetBatches();
        rSubmit();
        m_pPrims->CloseBatchesAndFlush();
        m_pApp->EndFrameManagers();
        EndFrame();
        BeginPass(m_pWindow);
    }

    std::unique_ptr<OvApp> m_pApp;
    std::unique_ptr<OvWindowManagerBase> m_pWindows;
    OvMaterialManager* m_pMaterials = nullptr;
    OvPrimManager* m_pPrims = nullptr;
    OvDefMaterialNode* m_pText = nullptr;
    OvDefMaterialNode* m_pDebug = nullptr;
    std::vector<OvDefMaterialNode*> m_Materials;
    uint32_t m_uiSectionsBefore = 0;
    OvNodeBase* m_pSavedWindows = nullptr;
    OvNodeBase* m_pSavedPrims = nullptr;
};
