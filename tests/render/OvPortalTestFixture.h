#pragma once
// Shared set-up of the portal tests: the area fixture plus a window that logs the
// render passes begun, a recording primitive batcher for the punch quads, areas
// built from doorway quads, and an active camera placed in world space.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "render/OvAreaTestFixture.h"
#include "render/OvAreaPortal.h"
#include "render/OvPortalManager.h"
#include "render/OvPrimBatcher.h"
#include "core/OvFrameBufferIndex.h"

// A window that logs each pass as "pass <clear mask> <clear depth> <flag>".
class OvPassLoggingWindow : public OvBuiltInAreaWindow
{
public:
    explicit OvPassLoggingWindow(std::vector<std::string>* pLog) : m_pLog(pLog) {}
    WindowRenderPass* BeginRenderPass(uint32_t uiClearMask, uint32_t uiClearColour, float fClearDepth,
                                      int32_t iClearStencil, uint32_t uiFlag) override
    {
        char ac[64];
        std::snprintf(ac, sizeof(ac), "pass %u %g %u", uiClearMask, double(fClearDepth), uiFlag);
        m_pLog->push_back(ac);
        m_Colours.push_back(uiClearColour);
        m_Stencils.push_back(iClearStencil);
        return OvBuiltInAreaWindow::BeginRenderPass(uiClearMask, uiClearColour, fClearDepth, iClearStencil, uiFlag);
    }
    std::vector<std::string>* m_pLog;
    std::vector<uint32_t> m_Colours;
    std::vector<int32_t> m_Stencils;
};

// Logs "punch <material> <kind> <vertices> <indices> <list>" and "commit ...",
// keeps what was written and the active camera's volume at the time.
class OvRecordingPrimBatcher : public OvPrimBatcher
{
public:
    explicit OvRecordingPrimBatcher(std::vector<std::string>* pLog) : m_pLog(pLog) { OvSetPrimBatcher(this); }
    ~OvRecordingPrimBatcher() override { OvSetPrimBatcher(nullptr); }
    void ResetTransform() override { ++m_iResets; }
    int AddPrims(const char* pcMaterial, uint32_t uiKind, uint32_t uiVertices, uint32_t uiIndices,
                 OvPrimVertex** ppVertices, uint16_t** ppIndices, uint32_t* puiBaseVertex,
                 uint32_t uiListCode) override
    {
        char ac[128];
        std::snprintf(ac, sizeof(ac), "punch %s %u %u %u %u", pcMaterial, uiKind, uiVertices, uiIndices,
                      uiListCode);
        m_pLog->push_back(ac);
        if (const auto* pCamera = dynamic_cast<OvSgCameraNode*>(OvCameraManager::Get()->m_pActiveCamera))
            m_CameraVolumes.push_back(pCamera->m_Frustum);
        *ppVertices = m_aVertices;
        *ppIndices = m_aIndices;
        *puiBaseVertex = m_uiBase;
        return 1;
    }
    void Commit(uint32_t uiVertices, uint32_t uiPrimitives, int32_t iReserved) override
    {
        m_pLog->push_back("commit " + std::to_string(uiVertices) + " " + std::to_string(uiPrimitives) + " " +
                          std::to_string(iReserved));
    }
    std::vector<std::string>* m_pLog;
    std::vector<OvFrustum> m_CameraVolumes;
    OvPrimVertex m_aVertices[4];
    uint16_t m_aIndices[6] = {};
    uint32_t m_uiBase = 40;
    int m_iResets = 0;
};

// A square doorway in the plane x = fX, half size fHalf, its normal along -x
// (facing an area on the -x side) or +x; corner 0 to 1 runs level, corner 2 to 1
// straight down.
inline OvAreaPortalRecord DoorRecord(float fX, bool bFacingMinusX, float fHalf = 1.0f, float fY = 0.0f,
                                     float fZ = 0.0f)
{
    const float h = fHalf;
    const float aMinus[4][2] = {{-h, -h}, {-h, h}, {h, h}, {h, -h}};   // (y, z)
    const float aPlus[4][2] = {{-h, h}, {-h, -h}, {h, -h}, {h, h}};
    const auto& corners = bFacingMinusX ? aMinus : aPlus;
    OvAreaPortalRecord record{};
    for (int c = 0; c < 4; ++c)
    {
        record.m_afCorners[c][0] = fX;
        record.m_afCorners[c][1] = fY + corners[c][0];
        record.m_afCorners[c][2] = fZ + corners[c][1];
    }
    return record;
}

class OvPortalTest : public OvAreaTest
{
protected:
    void SetUp() override
    {
        OvAreaTest::SetUp();
        m_pPortalSystem->m_bBuiltIn = true;
        m_pPassWindow = new OvPassLoggingWindow(&m_Log);
        m_pPassWindow->AddRef();
        m_pPassWindow->SetName("PassWindow");
        m_Services.m_pCurrentWindow = m_pPassWindow;
        m_pBatcher = std::make_unique<OvRecordingPrimBatcher>(&m_Log);
    }

    void TearDown() override
    {
        if (m_pCamera)
            m_pCamera->SetCurrentArea(nullptr);
        OvTestDisplayWindow::ReleaseField(m_pCameras->m_pActiveCamera);
        m_pBatcher.reset();
        OvAreaTest::TearDown();
        OvNodeBase::Release(m_pPassWindow);
    }

    // An area definition with the given doorways (and optional "Portal %d" names
    // set afterwards), and a logging area of it with the given box.
    OvLoggingArea* MakePortalArea(const char* pcName, const std::vector<OvAreaPortalRecord>& doors,
                                  const OvVector3& boxMin, const OvVector3& boxMax,
                                  const std::vector<const char*>& names = {})
    {
        OvDefAreaHeader header;
        header.SetNameText(pcName);
        header.m_uiPortalCount = uint32_t(doors.size());
        header.m_PortalRecords = doors;
        auto* pDef = static_cast<OvDefAreaNode*>(header.CreateDefNode());
        pDef->SetChunkHeader(nullptr);
        pDef->AddRef();
        Keep(pDef);
        for (size_t i = 0; i < names.size() && i < doors.size(); ++i)
            if (names[i])
                pDef->GetPortal(uint32_t(i))->m_Name = names[i];
        return MakeArea(pcName, pDef, nullptr, boxMin, boxMax);
    }

    static OvAreaPortal* Portal(OvSgAreaNode* pArea, uint32_t i) { return pArea->GetAreaDefinition()->GetPortal(i); }

    // Links portal i of A one way to portal k of B, as the linking does.
    static void LinkOneWay(OvSgAreaNode* pA, uint32_t i, OvSgAreaNode* pB, uint32_t k)
    {
        OvAreaPortal* pPortal = Portal(pA, i);
        pPortal->SetOwnerArea(pA);
        pPortal->SetLinkedArea(pB);
        pPortal->m_iPartnerIndex = int32_t(k);
        pPortal->m_uiLinked = 1;
    }

    // The active camera at eye, looking along forward (row 2), up roughly +y, its
    // matrices the same in both frame buffers, its own volume built, standing in
    // pArea (when given).
    OvSgCameraNode* PlaceActiveCamera(const OvVector3& eye, const OvVector3& forward, OvSgAreaNode* pArea)
    {
        if (!m_pCamera)
        {
            m_pCamera = Keep(new OvTestPlaneCamera);
            m_pCamera->AddRef();
            m_pCamera->SetName("PortalCamera");
            OvTestDisplayWindow::SetField(m_pCameras->m_pActiveCamera, m_pCamera);
        }
        m_pCamera->m_uiBaseFlags |= Bnf_ActiveUpdate;
        OvVector3 z = forward;
        z.Normalise();
        OvVector3 x = OvVector3(0.0f, 1.0f, 0.0f).Cross(z);
        x.Normalise();
        const OvVector3 y = z.Cross(x);
        SetCameraMatrix(OvMatrix44(x, y, z, eye));
        m_pCamera->SetCurrentArea(pArea);
        return m_pCamera;
    }

    // Writes the camera's local matrix and both world matrices, then rebuilds its
    // view volume.
    void SetCameraMatrix(const OvMatrix44& matrix)
    {
        *m_pCamera->GetLocalMatrixForWrite() = matrix;
        m_pCamera->GetWorldMatrix(0) = matrix;
        m_pCamera->GetWorldMatrix(1) = matrix;
        m_pCamera->Update();
    }

    OvPassLoggingWindow* m_pPassWindow = nullptr;
    std::unique_ptr<OvRecordingPrimBatcher> m_pBatcher;
    OvTestPlaneCamera* m_pCamera = nullptr;
};
