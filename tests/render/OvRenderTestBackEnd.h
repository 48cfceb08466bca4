#pragma once
// OvRenderTestBackEnd: a recording back-end for the render tests. Every call the
// display-list executor makes is appended to m_Calls as one line of text, so a
// test compares the order of draws and effect calls with an expected list.
// Installs itself on construction and uninstalls on destruction.
//
// Lines: "packet <node name or ?> <material name or none>", "node <name>",
// "polyoffset on|off", "polygon <factor> <units>", "smooth <passes>",
// "colourmask", "copyscreen", "fill <mask> <colour hex>", "startproj <i>",
// "endproj <i>", "begin glow", "end glow", "begin bloom", "end bloom",
// "begin accum", "end accum", "clear accum", "composite glow", "screentarget
// <cat> <w>", "resettextures". Node Draws also run the node's own Draw.
//
// Also here: OvTestDrawNode (a node whose Draw runs a test's function) and
// OvTestDisplayWindow (a window node with the display-list side, logging its
// window hooks into the same recorder), and OvDisplayListFixture (a recorder,
// stand-in frame services with one current window, helpers to submit and to end
// a frame).
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "render/OvTestFrameServices.h"
#include "core/OvNodeBase.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OvSgNode.h"
#include "render/OvDisplayList.h"
#include "render/OvDisplayListStandIns.h"
#include "render/OvRenderBackEnd.h"
#include "render/OvRenderFrameServices.h"
#include "render/OvWindowDisplayLists.h"

class OvRenderTestBackEnd : public OvRenderBackEnd
{
public:
    OvRenderTestBackEnd() { OvSetRenderBackEnd(this); }
    ~OvRenderTestBackEnd() override { OvSetRenderBackEnd(nullptr); }

    static std::string NameOf(OvNodeBase* pNode) { return pNode ? pNode->GetNameOrDefault() : "none"; }

    void DrawPacket(OvDisplayListEntry* pEntry, OvNodeBase* pMaterial) override
    {
        m_Calls.push_back("packet " + std::string(pEntry->m_pNode ? pEntry->m_pNode->GetNameOrDefault() : "?") + " " +
                          NameOf(pMaterial));
        m_Packets.push_back(pEntry);
    }
    void DrawNode(OvNodeBase* pNode, OvDisplayListEntry* pEntry) override
    {
        m_Calls.push_back("node " + NameOf(pNode));
        pNode->Draw(pEntry);
    }
    void EnablePolygonOffsetFill(int bEnable) override
    {
        m_bPolygonOffsetFill = bEnable;
        m_Calls.push_back(bEnable ? "polyoffset on" : "polyoffset off");
    }
    void SetPolygonOffset(float fFactor, float fUnits) override
    {
        m_fFactor = fFactor;
        m_fUnits = fUnits;
        char ac[64];
        std::snprintf(ac, sizeof(ac), "polygon %g %g", fFactor, fUnits);
        m_Calls.push_back(ac);
    }
    void SmoothTexture(OvNodeBase* pTexture, OvNodeBase* pScratch, uint32_t uiPasses) override
    {
        m_Calls.push_back("smooth " + NameOf(pTexture) + " " + std::to_string(uiPasses));
    }
    void ResetColourMask() override { m_Calls.push_back("colourmask"); }
    void CopyScreenToTexture(OvNodeBase* pTexture) override { m_Calls.push_back("copyscreen " + NameOf(pTexture)); }
    void FillTextureChannels(OvNodeBase* pTexture, uint32_t uiMask, uint32_t uiColour) override
    {
        char ac[64];
        std::snprintf(ac, sizeof(ac), "fill %u %08x", uiMask, uiColour);
        m_Calls.push_back(ac);
    }
    void StartProjectedShadows(uint32_t i) override { m_Calls.push_back("startproj " + std::to_string(i)); }
    void EndProjectedShadows(uint32_t i) override { m_Calls.push_back("endproj " + std::to_string(i)); }
    OvNodeBase* GetShadowMap(uint32_t* puiWidth, uint32_t* puiFormat) override
    {
        if (puiWidth)
            *puiWidth = m_uiShadowMapWidth;
        if (puiFormat)
            *puiFormat = 0;
        return m_pShadowMap;
    }
    OvNodeBase* GetProjectedShadowTexture(uint32_t, uint32_t* puiWidth) override
    {
        if (puiWidth)
            *puiWidth = 256;
        return m_pShadowMap;
    }
    void BeginGlowTexture() override { m_Calls.push_back("begin glow"); }
    void EndGlowTexture() override { m_Calls.push_back("end glow"); }
    void BeginBloomTexture() override { m_Calls.push_back("begin bloom"); }
    void EndBloomTexture() override { m_Calls.push_back("end bloom"); }
    void BeginAccumulateTexture() override { m_Calls.push_back("begin accum"); }
    void EndAccumulateTexture() override { m_Calls.push_back("end accum"); }
    void ClearAccumulateTexture() override { m_Calls.push_back("clear accum"); }
    void CompositeGlowTexture(OvNodeBase*) override { m_Calls.push_back("composite glow"); }
    OvNodeBase* GetScreenTarget(uint32_t uiCategory, uint32_t uiWidth, uint32_t, uint32_t) override
    {
        m_Calls.push_back("screentarget " + std::to_string(uiCategory) + " " + std::to_string(uiWidth));
        return uiCategory == 7 ? m_pScreenTarget : m_pScratchTarget;
    }
    int HasPooledScreenTarget(uint32_t uiCategory, uint32_t) override
    {
        return uiCategory == 7 && m_pScreenTarget ? 1 : 0;
    }
    int WasUsedRecently(OvNodeBase*) override { return m_bScreenTargetUsed; }
    void ResetBoundTextures() override { m_Calls.push_back("resettextures"); }

    // Only the lines that start with one of the prefixes, in order.
    std::vector<std::string> Filter(const std::vector<std::string>& prefixes) const
    {
        std::vector<std::string> out;
        for (const std::string& s : m_Calls)
            for (const std::string& p : prefixes)
                if (s.compare(0, p.size(), p) == 0)
                {
                    out.push_back(s);
                    break;
                }
        return out;
    }

    std::vector<std::string> m_Calls;
    std::vector<OvDisplayListEntry*> m_Packets;
    int m_bPolygonOffsetFill = 0;
    float m_fFactor = 0.0f;
    float m_fUnits = 0.0f;
    OvNodeBase* m_pShadowMap = nullptr;
    uint32_t m_uiShadowMapWidth = 1024;
    OvNodeBase* m_pScreenTarget = nullptr;
    OvNodeBase* m_pScratchTarget = nullptr;
    int m_bScreenTargetUsed = 1;
};

// A node whose Draw runs m_Draw (when set) and counts the calls; m_pbDestroyed,
// when set, becomes true in the destructor.
class OvTestDrawNode : public OvSgNode
{
public:
    explicit OvTestDrawNode(const char* pcName) { SetName(pcName); }
    ~OvTestDrawNode() override
    {
        if (m_pbDestroyed)
            *m_pbDestroyed = true;
    }
    void Draw(void* pEntry) override
    {
        ++m_iDraws;
        if (m_Draw)
            m_Draw(static_cast<OvDisplayListEntry*>(pEntry));
    }
    void OnDisplayPass(int iValue, int iIndex) override { m_Passes.emplace_back(iValue, iIndex); }

    int m_iDraws = 0;
    std::function<void(OvDisplayListEntry*)> m_Draw;
    std::vector<std::pair<int, int>> m_Passes;
    bool* m_pbDestroyed = nullptr;
};

// A window node with the display-list side. Its hooks log "beginexecute",
// "endexecute", "beginpass", "beginquery" into the recorder given.
class OvTestDisplayWindow : public OvSgNode, public OvWindowDisplayLists
{
public:
    OvTestDisplayWindow(const char* pcName, OvRenderTestBackEnd* pLog) : m_pLog(pLog) { SetName(pcName); }
    ~OvTestDisplayWindow() override
    {
        ReleaseRenderTarget();
        ReleaseOneFrameReference();
        ClearActiveCamera();
    }

    OvNodeBase* GetWindowNode() override { return this; }
    uint32_t GetFlags() const override { return m_uiFlags; }
    void SetFlags(uint32_t uiBits, uint32_t uiMask) override { m_uiFlags = (m_uiFlags & ~uiMask) | uiBits; }
    OvNodeBase* GetActiveCameraNode() const override { return m_pActiveCamera; }
    void ReleaseRenderTarget() override { ReleaseField(m_pRenderTarget); }
    void ReleaseOneFrameReference() override { ReleaseField(m_pOneFrame); }
    void ClearScenes() override { m_Scenes.clear(); }
    void ClearActiveCamera() override { ReleaseField(m_pActiveCamera); }
    void ReleasePooledCameraReference(OvNodeBase* pCamera) override { ++m_iPooledCameraReleases; }

    void BeginExecute() override { Log("beginexecute"); }
    void EndExecute() override { Log("endexecute"); }
    void BeginPass() override { Log("beginpass"); }
    void BeginOcclusionQuery() override { Log("beginquery"); }
    uint32_t GetMaxValue() override { return m_uiMaxValue; }

    // Counted setters for the fields above.
    static void SetField(OvNodeBase*& rpField, OvNodeBase* pNode)
    {
        if (pNode)
            pNode->AddRef();
        ReleaseField(rpField);
        rpField = pNode;
    }
    static void ReleaseField(OvNodeBase*& rpField)
    {
        OvNodeBase* pOld = rpField;
        rpField = nullptr;
        OvNodeBase::Release(pOld);
    }

    uint32_t m_uiFlags = 0;
    uint32_t m_uiMaxValue = 1000000;   // as the OpenGL window answers
    OvNodeBase* m_pActiveCamera = nullptr;
    OvNodeBase* m_pRenderTarget = nullptr;
    OvNodeBase* m_pOneFrame = nullptr;
    std::vector<OvNodeBase*> m_Scenes;
    int m_iPooledCameraReleases = 0;

private:
    void Log(const char* pc)
    {
        if (m_pLog)
            m_pLog->m_Calls.push_back(pc);
    }
    OvRenderTestBackEnd* m_pLog;
};

// Frame services, a recorder and a current window "Win"; nodes made here are
// released after the test, windows first.
class OvDisplayListFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        OvResetFrameBufferIndex();
        OvResetDisplayListEffectsStandIn();
        OvSetDisplayListSelector(-1);
        OvSetRenderFrameServices(&m_Services);
        m_pWindow = NewWindow("Win");
        m_Services.m_pCurrentWindow = m_pWindow;
    }
    void TearDown() override
    {
        for (OvNodeBase* p : m_Owned)
            OvNodeBase::Release(p);
        OvSetRenderFrameServices(nullptr);
        OvSetDisplayListSelector(-1);
        OvResetFrameBufferIndex();
    }

    OvTestDisplayWindow* NewWindow(const char* pcName)
    {
        auto* p = new OvTestDisplayWindow(pcName, &m_Log);
        p->AddRef();
        m_Owned.insert(m_Owned.begin(), p);   // windows go first in TearDown
        return p;
    }
    OvTestDrawNode* NewNode(const char* pcName)
    {
        auto* p = new OvTestDrawNode(pcName);
        p->AddRef();
        m_Owned.push_back(p);
        return p;
    }
    // One entry in queue q of the current window; bPacket gives it a packet.
    OvDisplayListEntry* Submit(uint32_t q, OvNodeBase* pNode, bool bPacket = true, float fKey = 0.0f)
    {
        OvDisplayListEntry* pEntry = OvAllocateDisplayListEntry();
        if (!pEntry)
            return nullptr;
        pEntry->m_pNode = pNode;
        pEntry->m_pPacket = bPacket ? &m_iPacket : nullptr;
        pEntry->m_fSortKey = fKey;
        OvSubmitDisplayListEntry(q, pEntry);
        return pEntry;
    }
    void BeginPass(OvWindowDisplayLists* pWindow) { ASSERT_NE(pWindow->BeginRenderPass(7, 0, 1.0f, 0, 0), nullptr); }
    // The end of the frame: the drawn bank is reset, the banks flip.
    void EndFrame() { m_Services.EndFrame(); }
    std::vector<std::string> Draws() const { return m_Log.Filter({"packet", "node"}); }

    OvRenderTestBackEnd m_Log;
    OvTestFrameServices m_Services{64 * 1024};
    OvTestDisplayWindow* m_pWindow = nullptr;
    std::vector<OvNodeBase*> m_Owned;
    int m_iPacket = 0;
};

