// GatherPvsVisibleSections: an entity's section selection through the PVS volumes
// of its definition. Every volume marks the sections seen from the active
// camera's cell; then each leaf section of every level of detail is submitted when
// a volume marks it (or it takes no part in the sets), it passes the distance test
// of its class and it is not wholly outside a plane of the camera's view volume.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/OvBoundingBox.h"
#include "render/OvDefEntityNode.h"
#include "render/OvDefPvsVolumeNode.h"
#include "render/OvEntityStandIns.h"
#include "render/OvPVSManager.h"
#include "render/OvRenderFrameServices.h"
#include "render/OvResEntity.h"
#include "render/OvResPvsVolume.h"
#include "render/OvSgEntityNode.h"
#include "world/OvCameraManager.h"
#include "world/OvSgCameraNode.h"

namespace
{
constexpr uint32_t kDebugRed = 0xFFFF0000u;     // 0xAARRGGBB
constexpr uint32_t kDebugWhite = 0xFFFFFFFFu;

// The volumes the definition lists, in list order (empty slots skipped).
std::vector<OvDefPvsVolumeNode*> VolumesOf(const OvDefEntityNode& def)
{
    std::vector<OvDefPvsVolumeNode*> volumes;
    for (uint32_t i = 0; i < def.m_PvsData.GetCount(); ++i)
    {
        if (void* pItem = def.m_PvsData.Get(i))
            volumes.push_back(static_cast<OvDefPvsVolumeNode*>(pItem));
    }
    return volumes;
}

void DrawDebugDisplay(const std::vector<OvDefPvsVolumeNode*>& volumes, OvSgCameraNode* pCamera)
{
    struct Found
    {
        OvBoundingBox m_Box;
        int32_t m_iCell;
        uint32_t m_uiVisible;
        uint32_t m_uiVolume;
    };
    std::vector<Found> found;
    for (uint32_t v = 0; v < volumes.size(); ++v)
    {
        Found entry{};
        if (volumes[v]->DebugFindCell(pCamera, entry.m_Box, entry.m_iCell, entry.m_uiVisible))
        {
            entry.m_uiVolume = v;
            found.push_back(entry);
        }
    }
    if (found.empty())
    {
        OvDrawDebugScreenText(kDebugRed, 700.0f, 10.0f, "Pvs Error:Not In A Cell");
        return;
    }
    for (uint32_t j = 0; j < found.size(); ++j)
    {
        DrawDebugBox(found[j].m_Box, kDebugRed, 1.0f);
        char acText[128];
        std::snprintf(acText, sizeof(acText), "Volume[%d] Cell[%d], Visible Sections[%d]", int(found[j].m_uiVolume),
                      int(found[j].m_iCell), int(found[j].m_uiVisible));
        OvDrawDebugScreenText(kDebugWhite, 700.0f, 500.0f + 15.0f * float(j), acText);
    }
}

// The PVS test: a section number n (1-based) passes when bit n - 1 is set in one
// of the volumes' sets. A number beyond a volume's set cannot be answered by it
// and counts as visible (reported once per volume). A volume whose cell data was
// refused has no set at all and was reported when bound: it has no say.
bool PassesPvs(uint32_t uiNumber, const std::vector<OvDefPvsVolumeNode*>& volumes)
{
    if (uiNumber == 0)
        return true;
    for (OvDefPvsVolumeNode* pVolume : volumes)
    {
        const OvResPvsVolume* pResource = pVolume->GetVolumeResource();
        if (!pResource || !pResource->IsUsable())
            continue;
        bool bBeyond = false;
        if (pVolume->IsSectionBitSet(uiNumber - 1, &bBeyond))
            return true;
        if (bBeyond)
        {
            if (!pVolume->m_bBeyondSetReported)
            {
                pVolume->m_bBeyondSetReported = true;
                std::printf("PVS section number %u lies beyond the volume's %u sections; it is drawn [%s]\n",
                            uiNumber, pVolume->GetSetWordCount() * 32, pVolume->GetNameOrDefault());
            }
            return true;
        }
    }
    return false;
}

// The distance test of a section with a class and no children.
bool PassesDistance(const OvEntitySection& section, const OvBoundingBox& box, const OvVector3& apex)
{
    const uint32_t uiClass = section.GetCullClass();
    if (uiClass == 0 || section.m_iFirstChild != -1)
        return true;
    const OvRenderFrameServices* pServices = OvGetRenderFrameServices();
    const int32_t iLevel = pServices ? pServices->GetDistanceCullLevel() : -1;
    if (iLevel < 0)
        return true;
    const float fLimit = pServices->GetDistanceCullSquared(iLevel, uiClass);
    if (fLimit < 0.0f)
        return true;
    const OvVector3 centre = (box.vMin2 + box.vMax2) * 0.5f;
    return (centre - apex).LengthSquared() <= fLimit;
}

// The view-volume test: the box's corner farthest along each plane's normal must
// not lie behind the plane.
bool PassesViewVolume(const OvBoundingBox& box, const OvFrustum& frustum)
{
    const uint32_t uiCount = std::min(frustum.m_uiPlaneCount, OvFrustum::kMaxPlanes);
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        const OvVector4& p = frustum.m_aPlanes[i];
        const float fx = p.x >= 0.0f ? box.vMax2.x : box.vMin2.x;
        const float fy = p.y >= 0.0f ? box.vMax2.y : box.vMin2.y;
        const float fz = p.z >= 0.0f ? box.vMax2.z : box.vMin2.z;
        if (p.x * fx + p.y * fy + p.z * fz + p.w < 0.0f)
            return false;
    }
    return true;
}
}  // namespace

int GatherPvsVisibleSections(OvResEntityBase* pFirstResource, OvSgEntityNode* pEntity)
{
    if (const OvPvsGatherer& gatherer = OvGetPvsGatherer())
        return gatherer(pFirstResource, pEntity);
    const OvDefEntityNode* pDef = pEntity ? pEntity->GetEntityDefinition() : nullptr;
    OvCameraManager* pCameras = OvCameraManager::Get();
    auto* pCamera = pCameras ? dynamic_cast<OvSgCameraNode*>(pCameras->m_pActiveCamera) : nullptr;
    if (!pDef || !pFirstResource || !pCamera)
        return 0;
    const std::vector<OvDefPvsVolumeNode*> volumes = VolumesOf(*pDef);
    if (volumes.empty())
        return 0;

    // 1. Marking.
    bool bInCell = false;
    for (OvDefPvsVolumeNode* pVolume : volumes)
    {
        pVolume->ClearVisibleSet();
        if (pVolume->MarkVisibleSections(pCamera))
            bInCell = true;
    }
    // 2. The debug display (it also says when the camera is in no cell).
    const OvPVSManager* pManager = OvPVSManager::Get();
    if (pManager && pManager->IsDebugDisplayOn())
        DrawDebugDisplay(volumes, pCamera);
    if (!bInCell)
        return 0;

    // 3. Section selection.
    const bool bViewTest = !(pCameras->m_uiFlags & OV_CAMERA_FLAG_CULLING_OFF) && pCamera->m_Frustum.m_uiPlaneCount != 0;
    const OvVector3 apex = pCamera->m_Frustum.m_Eye;
    for (OvResEntityBase* pLevel = pFirstResource; pLevel; pLevel = pLevel->GetNextLod())
    {
        for (uint16_t uiIndex : pLevel->GetLeaves())
        {
            OvEntitySection* pSection = pLevel->GetSection(uiIndex);
            if (!pSection)
                continue;
            const uint32_t uiNumber = uint32_t(pSection->m_auiPvsNumber[0]) | (uint32_t(pSection->m_auiPvsNumber[1]) << 8);
            if (!PassesPvs(uiNumber, volumes))
                continue;
            // A section without world bounds cannot be tested by place.
            const OvBoundingBox* pBox = pEntity->GetSectionBox(pSection->m_uiBoxIndex);
            if (pBox && !PassesDistance(*pSection, *pBox, apex))
                continue;
            if (pBox && bViewTest && !PassesViewVolume(*pBox, pCamera->m_Frustum))
                continue;
            SubmitEntitySection(pSection, pLevel, pEntity);
        }
    }
    return 1;
}
