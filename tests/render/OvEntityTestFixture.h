#pragma once
// Shared set-up of the entity tests: the class records, a test application, a
// clock, a camera manager, an entity manager and a PVS manager installed as the
// singletons the entities read, stand-in frame services with a current window,
// and helpers that build resources, definitions, entities and cameras in code.
// Nodes made through the helpers are released after the test.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

#include "render/OvTestMaterial.h"
#include "render/OvTestFrameServices.h"
#include "core/OvPlaneSet.h"
#include "core/OvTestApplication.h"
#include "render/OvDefEntityNode.h"
#include "render/OvEntityManager.h"
#include "render/OvEntityShadowServices.h"
#include "render/OvEntityStandIns.h"
#include "render/OvPVSManager.h"
#include "render/OvRenderTestBackEnd.h"
#include "render/OvResEntity.h"
#include "render/OvSgEntityNode.h"
#include "runtime/OvClockManager.h"
#include "world/OvCameraManager.h"
#include "world/OvWorldRecords.h"
#include "world/OvSgCameraNode.h"

// One run of registers in a constant list: first register and count.
struct OvTestRegisterBlock
{
    uint32_t m_uiFirst;
    uint32_t m_uiCount;
    bool operator==(const OvTestRegisterBlock&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const OvTestRegisterBlock& b)
{
    return os << "[" << b.m_uiFirst << "+" << b.m_uiCount << "]";
}
// The runs of a constant list, in list order.
inline std::vector<OvTestRegisterBlock> OvTestRegisterBlocks(const OvShaderConstantList& list)
{
    std::vector<OvTestRegisterBlock> blocks;
    for (const FrameLinkRecord* p = list.m_pHead; p; p = p->m_pNext)
        blocks.push_back({p->m_uiFirstRegister, p->m_uiRegisterCount});
    return blocks;
}

// A camera whose view planes a test sets.
class OvTestPlaneCamera : public OvSgCameraNode
{
public:
    const OvPlaneSet* GetViewPlanes() const override { return &m_TestPlanes; }
    OvPlaneSet m_TestPlanes;
};

// One section of a code-built level: box, links, class, queue and packets.
struct OvTestSection
{
    OvVector3 m_Min;
    OvVector3 m_Max;
    int16_t m_iNextSibling = -1;
    int16_t m_iFirstChild = -1;
    uint8_t m_uiClass = 0;
    std::vector<OvNodeBase*> m_Materials;   // one packet per entry (null: a packet without material)
    uint32_t m_uiQueue = 0;
    uint32_t m_uiFlags = 0;                  // section flags word (bit 0 shadow caster)
};

class OvEntityTest : public ::testing::Test
{
protected:
    // Window flag bit 10 "NormalRender".
    static constexpr uint32_t kNormalRenderWindow = 0x400u;

    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }

    void SetUp() override
    {
        m_pSavedClock = OvClockManager::s_pInstance;
        m_pSavedCameras = OvCameraManager::s_pInstance;
        m_pSavedEntities = OvEntityManager::s_pInstance;
        m_pSavedPvs = OvPVSManager::s_pInstance;
        m_pClock = std::make_unique<OvClockManager>();
        m_pCameras = std::make_unique<OvCameraManager>();
        m_pEntities = std::make_unique<OvEntityManager>();
        m_pPvs = std::make_unique<OvPVSManager>();
        OvClockManager::s_pInstance = m_pClock.get();
        OvCameraManager::s_pInstance = m_pCameras.get();
        OvEntityManager::s_pInstance = m_pEntities.get();
        OvPVSManager::s_pInstance = m_pPvs.get();
        m_pClock->m_uiFrameCount = 10;
        for (OvTestMaterial* p : {&m_Stone, &m_Moss, &m_Lava, &m_Sorted})
            p->m_uiExtFlags |= Bnf_Static;
        m_Stone.SetName("Stone");
        m_Moss.SetName("Moss");
        m_Lava.SetName("Lava");
        m_Sorted.SetName("Sorted");
        m_Sorted.m_uiSortBits = 0x4;
        m_pEntities->Open();
        OvGetEntityLightingStandIn().Reset();
        OvGetEntityOverlayStandIn() = OvEntityOverlayStandIn();
        OvGetLightStacks() = OvLightStacks();
        OvResetFrameBufferIndex();
        OvSetRenderFrameServices(&m_Services);
        m_pWindow = new OvTestDisplayWindow("Win", nullptr);
        m_pWindow->AddRef();
        // A main view ("NormalRender"), as a window node starts: entities made with the
        // definition defaults share its class and so append their section entries.
        m_pWindow->m_uiFlags = kNormalRenderWindow;
        m_Services.m_pCurrentWindow = m_pWindow;
        ASSERT_NE(m_pWindow->BeginRenderPass(7, 0, 1.0f, 0, 0), nullptr);
        OvSetSectionSubmitObserver([this](OvEntitySection* pSection, OvResEntityBase*, OvSgEntityNode* pEntity) {
            m_Submitted.push_back(pSection);
            m_SubmittedBy.push_back(pEntity);
        });
    }

    void TearDown() override
    {
        OvSetSectionSubmitObserver(nullptr);
        OvSetPvsGatherer(nullptr);
        OvGetEntityLightingStandIn().Reset();
        m_Services.m_pCurrentWindow = nullptr;
        OvNodeBase::Release(m_pWindow);
        for (auto it = m_Owned.rbegin(); it != m_Owned.rend(); ++it)
        {
            if (auto* pInstance = dynamic_cast<OvSgNode*>(*it))
                pInstance->RemoveFromTree(1, 0);
            OvNodeBase::Release(*it);
        }
        m_Owned.clear();
        m_App.FlushDeferred();
        OvSetRenderFrameServices(nullptr);
        m_pEntities->Close();
        OvClockManager::s_pInstance = m_pSavedClock;
        OvCameraManager::s_pInstance = m_pSavedCameras;
        OvEntityManager::s_pInstance = m_pSavedEntities;
        OvPVSManager::s_pInstance = m_pSavedPvs;
        m_pEntities.reset();
        m_pCameras.reset();
        m_pClock.reset();
        m_pPvs.reset();
        OvResetFrameBufferIndex();
    }

    template <class T>
    T* Keep(T* pNode)
    {
        m_Owned.push_back(pNode);
        return pNode;
    }

    // Sections of a resource from the descriptions (packets with their materials).
    static void FillSections(OvResEntityBase& rResource, const std::vector<OvTestSection>& sections)
    {
        std::vector<OvEntitySection> records;
        for (const OvTestSection& s : sections)
        {
            OvEntitySection section = OvEntitySection::MakeInitial();
            section.m_LocalMin = s.m_Min;
            section.m_LocalMax = s.m_Max;
            section.m_iNextSibling = s.m_iNextSibling;
            section.m_iFirstChild = s.m_iFirstChild;
            section.m_uiCullClass = s.m_uiClass;
            section.m_uiFlags = s.m_uiFlags;
            section.m_uiSubmitFlags = uint16_t(1u | (s.m_uiQueue << OV_SECTION_QUEUE_SHIFT));
            records.push_back(section);
        }
        rResource.SetSections(records);
        for (uint32_t i = 0; i < sections.size(); ++i)
        {
            for (OvNodeBase* pMaterial : sections[i].m_Materials)
                rResource.AddPacket(i, pMaterial);
        }
    }

    // A registered definition with one resource level holding the sections; the
    // resource's bounds are box (local and world).
    OvDefEntityNode* MakeDefinition(const std::vector<OvTestSection>& sections,
                                    const OvVector3& boxMin = OvVector3(-1, -1, -1),
                                    const OvVector3& boxMax = OvVector3(1, 1, 1), const char* pcName = "Rock")
    {
        OvDefEntityNode* pDef = Keep(m_pEntities->CreateEntityDefinition(1, 1));
        pDef->SetName(pcName);
        OvResEntityBase* pResource = pDef->GetResource();
        SetBounds(*pResource, boxMin, boxMax);
        FillSections(*pResource, sections);
        return pDef;
    }

    static void SetBounds(OvResEntityBase& rResource, const OvVector3& boxMin, const OvVector3& boxMax)
    {
        rResource.m_Bounds.m_LocalMin = rResource.m_Bounds.m_WorldMin = boxMin;
        rResource.m_Bounds.m_LocalMax = rResource.m_Bounds.m_WorldMax = boxMax;
    }

    // An instance at the translation, world boxes computed.
    OvSgEntityNode* MakeEntity(OvDefEntityNode* pDef, const OvVector3& at = OvVector3(), OvSgNode* pParent = nullptr)
    {
        OvDefEntityNode* pUse = pDef;
        OvSgEntityNode* pEntity = Keep(pUse->InstantiateEntity(0, nullptr, pParent, 0));
        pEntity->WorldMatrix().SetTranslation(at);
        pEntity->UpdateSectionBounds();
        return pEntity;
    }

    // A camera at the origin with planes; the window shows it.
    OvTestPlaneCamera* MakeCamera()
    {
        auto* pCamera = Keep(new OvTestPlaneCamera);
        pCamera->AddRef();
        OvTestDisplayWindow::SetField(m_pWindow->m_pActiveCamera, pCamera);
        return pCamera;
    }

    // The entries in queue q of the newest pass of bank W.
    std::vector<OvDisplayListEntry*> Queue(uint32_t q) const
    {
        std::vector<OvDisplayListEntry*> entries;
        WindowRenderPass* pPass = m_pWindow->GetNewestPass();
        for (OvDisplayListEntry* p = pPass ? pPass->m_apHeads[q] : nullptr; p; p = p->m_pNext)
            entries.push_back(p);
        return entries;
    }

    OvTestApplication m_App;
    // Materials outlive every node made by a test (they are static nodes).
    OvTestMaterial m_Stone;
    OvTestMaterial m_Moss;
    OvTestMaterial m_Lava;
    OvTestMaterial m_Sorted;
    OvTestFrameServices m_Services{256 * 1024};
    OvTestDisplayWindow* m_pWindow = nullptr;
    std::unique_ptr<OvClockManager> m_pClock;
    std::unique_ptr<OvCameraManager> m_pCameras;
    std::unique_ptr<OvEntityManager> m_pEntities;
    std::unique_ptr<OvPVSManager> m_pPvs;
    std::vector<OvNodeBase*> m_Owned;
    std::vector<OvEntitySection*> m_Submitted;
    std::vector<OvSgEntityNode*> m_SubmittedBy;
    OvNodeBase* m_pSavedClock = nullptr;
    OvNodeBase* m_pSavedCameras = nullptr;
    OvNodeBase* m_pSavedEntities = nullptr;
    OvNodeBase* m_pSavedPvs = nullptr;
};

// The shadow manager as the entity code sees it.
class FakeEntityShadows final : public OvEntityShadowServices
{
public:
    FakeEntityShadows() { OvSetEntityShadowServices(this); }
    ~FakeEntityShadows() override { OvSetEntityShadowServices(nullptr); }
    bool HasReceiverShadowMap() const override { return m_bMap; }
    void GetReceiverMatrices(OvMatrix44* pMatrices, uint32_t uiCount) const override
    {
        for (uint32_t i = 0; i < uiCount; ++i)
            pMatrices[i] = m_aMatrices[i];
    }
    void AddShadowCaster(OvNodeBase* pEntity) override { m_Casters.push_back(pEntity); }
    uint32_t GetCasterRegistrationFlags() const override { return m_uiRegistration; }
    float GetShadowClipHeight() const override { return m_fClipHeight; }
    OvEntityShadowFocus GetShadowFocus() const override { return m_Focus; }
    void SetProjectorSource(const OvMatrix44& world) override { m_ProjectorSource = world; }
    void SetShadowDirection(const OvVector3& direction) override { m_Direction = direction; }
    bool m_bMap = true;
    OvMatrix44 m_aMatrices[OV_ENTITY_SHADOW_RECEIVER_MATRICES];
    std::vector<OvNodeBase*> m_Casters;   // no references
    uint32_t m_uiRegistration = 0;
    float m_fClipHeight = 0.0f;
    OvEntityShadowFocus m_Focus;
    OvMatrix44 m_ProjectorSource;
    OvVector3 m_Direction;
};
