/*
 * Loads the settings of entities that render a view and supplies the small run-time helpers they
 * share. On loading, OvReadViewHeaderRecord checks the chunk and passes the record to
 * ReadStoredViewSettings. At run time, OvAdvanceViewRequest decides when a render is requested,
 * and other helpers find the mesh, texture, camera and current window. The helpers keep no state
 * of their own: mode, request and timer belong to the caller.
 */
#include "render/OvDefViewHeader.h"

#include <cstring>
#include <limits>

#include "render/OvBlitManager.h"
#include "render/OvRenderFrameServices.h"
#include "render/OvWindowDisplayLists.h"
#include "render/OvResEntity.h"
#include "runtime/OvDefImage.h"
#include "world/OvCameraManager.h"
#include "world/OvSgCameraNode.h"
#include "world/OvSgSceneNode.h"

void OvDefViewHeader::ReadStoredViewSettings(const OvDefViewHeaderRecord& r)
{
    ReadStoredWords(r.m_Base);
    m_uiTransformFlags = r.m_uiTransformFlags;
    // The length comes from the record's array: 16 floats, 64 bytes, filling the matrix row by row
    // from its first element.
    std::memcpy(&m_LocalToWorld.m[0][0], r.m_afLocalMatrix, sizeof(r.m_afLocalMatrix));
    m_iAnimatorChannel = r.m_iAnimatorChannel;
    for (int i = 0; i < 4; ++i)
    {
        m_afProjection[i] = r.m_afProjection[i];
        m_Lod.m_afDistances[i] = r.m_afLodDistances[i];
    }
    m_Lod.m_iIndex = r.m_iLodIndex;
    m_Lod.m_uiWord = r.m_uiLodWord;
    // The fourth colour component is a separate field in the record, so the colour is assembled
    // from three array elements and that float.
    m_Fog = OvFogBlock{r.m_fFogNear, r.m_fFogFar, r.m_fFogMin, r.m_fFogMax,
                       OvfRGBA(r.m_afFogColour[0], r.m_afFogColour[1], r.m_afFogColour[2], r.m_fFogColourA)};
    m_uiViewWord = r.m_uiViewWord;
    m_Scatter = ReadStoredScatter(r.m_Scatter);
}

bool OvReadViewHeaderRecord(OvDummyBaseClass* pObject, const OvImageBlockView& block, uint32_t uiOffset,
                            OvImageCheck& rCheck, const char* pcWhat)
{
    return OvReadSizedChunkRecord(pObject, block, uiOffset, rCheck, pcWhat, OV_DEF_VIEW_HEADER_STORED_SIZE,
                                  &OvDefViewHeader::ReadStoredViewSettings);
}

// Mode 3 adds the interval instead of assigning it, so overshoot carries over. With rate 10,
// frames of 0.04 and a timer of 0, the first call requests and leaves 0.06, the next two leave
// 0.02 and -0.02, and the fourth requests again and leaves 0.04.
void OvAdvanceViewRequest(uint32_t& rMode, uint32_t& rPending, float& rTimer, uint32_t uiRate, float fFrameDelta)
{
    switch (rMode)
    {
    case 0:
        rPending = 0;
        break;
    case 1:
        rPending = 1;
        // Mode 5 falls to the default case, so later calls add no request until the caller sets
        // the mode again.
        rMode = 5;
        break;
    case 2:
        rPending = 1;
        break;
    case 3:
        if (rTimer <= 0.0f)
        {
            rPending = 1;
            // Infinity stays infinite however many finite frame times are subtracted, so rate 0
            // needs no extra state.
            rTimer += uiRate ? 1.0f / float(uiRate) : std::numeric_limits<float>::infinity();
        }
        rTimer -= fFrameDelta;
        break;
    default:
        break;
    }
}

OvResEntity* OvViewEntityMesh(OvDefEntityNode* pDef)
{
    return pDef ? dynamic_cast<OvResEntity*>(pDef->GetResource()) : nullptr;
}

OvNodeBase* OvViewEntityTexture(OvResEntityBase* pResource)
{
    if (!pResource)
        return nullptr;
    for (uint32_t s = 0; s < pResource->GetSectionCount(); ++s)
        for (OvEntityPacket* p = pResource->GetSection(s)->m_pFirstPacket; p; p = p->m_pNext)
            if (p->m_pMaterial)
                return OvGetMaterialStageAccess().GetStageTexture(p->m_pMaterial, 0);
    return nullptr;
}

void OvWhitenViewMesh(OvResEntity& rMesh)
{
    // This overwrites the mesh's own colour streams, so the earlier colours are lost; the upload
    // then passes the change on.
    for (std::vector<uint8_t>& rColours : rMesh.m_aStreams[OV_STREAMS_COLOUR])
        std::memset(rColours.data(), 0xFF, rColours.size());
    rMesh.UploadGeometry();
}

OvSgCameraNode* OvCreateViewCamera()
{
    if (OvCameraManager* pCameras = OvCameraManager::Get())
        return pCameras->CreateCamera();
    auto* pCamera = new OvSgCameraNode;
    // Gives the free camera the one reference that the caller has to release.
    pCamera->AddRef();
    return pCamera;
}

OvWindowDisplayLists* OvCurrentViewWindow()
{
    OvRenderFrameServices* pServices = OvGetRenderFrameServices();
    return pServices ? pServices->GetCurrentWindow() : nullptr;
}

bool OvInsideAuxiliaryView()
{
    OvWindowDisplayLists* pCurrent = OvCurrentViewWindow();
    // A missing window counts as inside, and that test comes first because the second one reads
    // through the pointer.
    return !pCurrent || (pCurrent->GetWindowNode()->m_uiBaseFlags & OV_WINDOW_BASE_OFFSCREEN);
}

void OvReleaseViewWindow(OvWindowDisplayLists*& rpWindow)
{
    OvWindowDisplayLists* pWindow = rpWindow;
    // The field is cleared before the release, so anything the release runs already finds it null.
    // The counted object is the window's node, hence the null test before asking for it.
    rpWindow = nullptr;
    if (pWindow)
        OvNodeBase::Release(pWindow->GetWindowNode());
}
