#pragma once
// Shared set-up of the area tests: the entity fixture plus an area manager, a
// scene graph manager and a portal manager installed as singletons, a recording
// portal system (which can run the built-in stand-in's behaviour), a stand-in
// window that can be made the current window, and areas whose Update and Render
// log into one list.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "render/OvAreaManager.h"
#include "render/OvAreaPortal.h"
#include "render/OvAreaWindowServices.h"
#include "render/OvAreaWorkers.h"
#include "render/OvDefAreaNode.h"
#include "render/OvEntityTestFixture.h"
#include "render/OvPortalManager.h"
#include "render/OvSgAreaNode.h"
#include "world/OvSceneGraphManager.h"

// An area that logs its Update and Render (with the current render area).
class OvLoggingArea : public OvSgAreaNode
{
public:
    OvLoggingArea(const char* pcName, std::vector<std::string>* pLog) : m_pLog(pLog) { SetName(pcName); }
    void Update() override
    {
        m_pLog->push_back(std::string("update ") + GetName());
        m_uiUpdateScopeSeen = 0;
    }
    void Render() override
    {
        const OvSceneGraphManager* pScenes = OvSceneGraphManager::Get();
        m_pLog->push_back(std::string("render ") + GetName());
        m_bRenderedAsCurrent = pScenes && pScenes->m_pRenderingArea == this;
    }
    std::vector<std::string>* m_pLog;
    uint32_t m_uiUpdateScopeSeen = 0;
    bool m_bRenderedAsCurrent = false;
};

// A plain node that logs its update with what it saw of the update area and scope.
class OvLoggingChild : public OvSgNode
{
public:
    OvLoggingChild(const char* pcName, std::vector<std::string>* pLog) : m_pLog(pLog) { SetName(pcName); }
    void Update() override
    {
        const OvSceneGraphManager* pScenes = OvSceneGraphManager::Get();
        m_pLog->push_back(std::string("update ") + GetName());
        m_pSeenArea = pScenes ? pScenes->m_pUpdatingArea : nullptr;
        m_pSeenScope = CurrentUpdateScope;
    }
    void PreUpdateHook(OvNodeBase* pNode) override { m_pLog->push_back("prehook"); }
    void PostUpdateHook(OvNodeBase* pNode) override { m_pLog->push_back("posthook"); }
    std::vector<std::string>* m_pLog;
    OvSgNode* m_pSeenArea = nullptr;
    OvSgNode* m_pSeenScope = nullptr;
};

// Records the portal system's calls; with m_bBuiltIn it also does what the
// built-in stand-in does.
class OvRecordingPortalSystem : public OvAreaPortalSystem
{
public:
    explicit OvRecordingPortalSystem(std::vector<std::string>* pLog) : m_pLog(pLog) { OvSetAreaPortalSystem(this); }
    ~OvRecordingPortalSystem() override { OvSetAreaPortalSystem(nullptr); }

    void LinkAreaPortals(OvSgAreaNode* pArea) override
    {
        m_pLog->push_back(std::string("link ") + pArea->GetNameOrDefault());
        if (m_bBuiltIn)
            OvAreaPortalSystem::LinkAreaPortals(pArea);
    }
    void DetachArea(OvSgAreaNode* pArea) override
    {
        m_pLog->push_back(std::string("detach ") + pArea->GetNameOrDefault() +
                          (pArea->GetParent() ? " linked" : " unlinked"));
        if (m_OnDetach)
            m_OnDetach(pArea);
        if (m_bBuiltIn)
            OvAreaPortalSystem::DetachArea(pArea);
    }
    void ClipAreaThroughPortals(OvSgAreaNode* pArea, OvNodeBase* pCamera, uint32_t uiMask) override
    {
        m_pLog->push_back(std::string("clip ") + pArea->GetNameOrDefault());
        m_Cameras.push_back(pCamera);
        m_uiMask = uiMask;
        if (m_bBuiltIn)
            OvAreaPortalSystem::ClipAreaThroughPortals(pArea, pCamera, uiMask);
    }

    std::vector<std::string>* m_pLog;
    std::vector<OvNodeBase*> m_Cameras;
    std::function<void(OvSgAreaNode*)> m_OnDetach;
    uint32_t m_uiMask = 0;
    bool m_bBuiltIn = true;
};

class OvAreaTest : public OvEntityTest
{
protected:
    void SetUp() override
    {
        OvEntityTest::SetUp();
        m_pSavedAreas = OvAreaManager::s_pInstance;
        m_pSavedScenes = OvSceneGraphManager::s_pInstance;
        m_pSavedPortals = OvPortalManager::s_pInstance;
        m_pAreas = std::make_unique<OvAreaManager>();
        m_pScenes = std::make_unique<OvSceneGraphManager>();
        m_pPortals = std::make_unique<OvPortalManager>();
        OvAreaManager::s_pInstance = m_pAreas.get();
        OvSceneGraphManager::s_pInstance = m_pScenes.get();
        OvPortalManager::s_pInstance = m_pPortals.get();
        m_pPortals->m_uiBaseFlags |= Bnf_Enabled;
        m_pPortalSystem = std::make_unique<OvRecordingPortalSystem>(&m_Log);
        OvAreaWorkers::Get().SetWorkerCount(0);
        OvAreaWorkers::Get().m_bJobPath = true;
    }

    void TearDown() override
    {
        OvAreaWorkers::Get().SetWorkerCount(0);
        m_Services.m_pCurrentWindow = m_pWindow;
        for (auto it = m_Areas.rbegin(); it != m_Areas.rend(); ++it)
            (*it)->RemoveFromTree(1, 0);
        for (auto it = m_Areas.rbegin(); it != m_Areas.rend(); ++it)
            OvNodeBase::Release(*it);
        m_Areas.clear();
        OvNodeBase::Release(m_pStandInWindow);
        m_pStandInWindow = nullptr;
        OvEntityTest::TearDown();
        m_pPortalSystem.reset();
        OvAreaManager::s_pInstance = m_pSavedAreas;
        OvSceneGraphManager::s_pInstance = m_pSavedScenes;
        OvPortalManager::s_pInstance = m_pSavedPortals;
        m_pAreas.reset();
        m_pScenes.reset();
        m_pPortals.reset();
    }

    // A registered area definition with uiPortals portals (no records: zero corners).
    OvDefAreaNode* MakeAreaDefinition(const char* pcName, uint32_t uiPortals)
    {
        OvDefAreaHeader header;
        header.SetNameText(pcName);
        header.m_uiPortalCount = uiPortals;
        header.m_PortalRecords.assign(uiPortals, OvAreaPortalRecord{});
        auto* pDef = static_cast<OvDefAreaNode*>(header.CreateDefNode());
        pDef->SetChunkHeader(nullptr);
        pDef->AddRef();
        return Keep(pDef);
    }

    // A logging area of that definition, listed by the area manager, reset
    // pending cleared, box (local and world) as given.
    OvLoggingArea* MakeArea(const char* pcName, OvDefAreaNode* pDef, OvSgNode* pParent = nullptr,
                            const OvVector3& boxMin = OvVector3(-1, -1, -1),
                            const OvVector3& boxMax = OvVector3(1, 1, 1))
    {
        auto* pArea = new OvLoggingArea(pcName, &m_Log);
        pArea->AddRef();
        pArea->SetDefinition(pDef);
        m_pAreas->AddSgNode(pArea);
        pArea->m_uiBaseFlags &= ~Bnf_ResetPending;
        pArea->AddSectionBox(OvBoundingBox(boxMin, boxMax));
        if (pParent)
            pParent->AddChild(pArea);
        m_Areas.push_back(pArea);
        return pArea;
    }

    // A stand-in window made the current window (with a pass in bank W).
    OvBuiltInAreaWindow* UseStandInWindow()
    {
        if (!m_pStandInWindow)
        {
            m_pStandInWindow = new OvBuiltInAreaWindow;
            m_pStandInWindow->AddRef();
            m_pStandInWindow->SetName("StandInWindow");
            m_pStandInWindow->BeginRenderPass(7, 0, 1.0f, 0, 0);
        }
        m_Services.m_pCurrentWindow = m_pStandInWindow;
        return m_pStandInWindow;
    }

    std::vector<std::string> m_Log;
    std::unique_ptr<OvRecordingPortalSystem> m_pPortalSystem;
    std::unique_ptr<OvAreaManager> m_pAreas;
    std::unique_ptr<OvSceneGraphManager> m_pScenes;
    std::unique_ptr<OvPortalManager> m_pPortals;
    std::vector<OvSgNode*> m_Areas;
    OvBuiltInAreaWindow* m_pStandInWindow = nullptr;
    OvNodeBase* m_pSavedAreas = nullptr;
    OvNodeBase* m_pSavedScenes = nullptr;
    OvNodeBase* m_pSavedPortals = nullptr;
};
