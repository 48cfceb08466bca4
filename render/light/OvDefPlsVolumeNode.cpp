/*
 * Turns stored light-sample volume chunks into volume definitions and looks up baked lighting for
 * a point inside one. A record function registered during static initialisation fills a header
 * from the stored data, and CreateDefNode later copies the header's vectors into a new node and
 * hands it to the light manager's sampling list. SamplePlsVolume works on one volume: it turns the
 * point into a grid cell number, finds that cell through the associated resource and blends its
 * eight corner samples. The list holds plain pointers, so a node has to take itself out before its
 * memory goes.
 */
#include "render/light/OvDefPlsVolumeNode.h"

#include <cmath>
#include <cstring>

#include "core/OV_RTTI.h"
#include "render/OvSgRenderNode.h"
#include "render/light/OvLightManager.h"
#include "render/light/OvLightRecords.h"
#include "render/light/OvPlsVolumeRecords.h"
#include "render/light/OvResPlsVolume.h"
#include "runtime/OvDefImage.h"

OV_RTTI OvDefPlsVolumeNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefPlsVolumeNode", &OvDefNode::s_Rtti,
                                   OvMakeClassId("OLPN"), 0, 0, &OvLightManager::s_pInstance,
                                   &OvNewObject<OvDefPlsVolumeNode>);
OV_RTTI OvDefPlsVolumeHeader::s_Rtti(OV_CLASS_KIND_HEADER, "OvDefPlsVolumeHeader", &OvChunkHeaderBase::s_Rtti,
                                     OvMakeClassId("OLPH"), 0, OV_DEF_PLS_VOLUME_HEADER_STORED_SIZE,
                                     &OvLightManager::s_pInstance, &OvNewObject<OvDefPlsVolumeHeader>);

namespace
{
bool ReadPlsVolumeHeaderRecord(OvDummyBaseClass* pObject, const OvImageBlockView& block, uint32_t uiOffset,
                               OvImageCheck& rCheck)
{
    return OvReadSizedChunkRecord(pObject, block, uiOffset, rCheck, "light-sample volume chunk",
                                  OV_DEF_PLS_VOLUME_HEADER_STORED_SIZE, &OvDefPlsVolumeHeader::ReadStoredSettings);
}

// The comma expression makes the registration run during static initialisation; the constant
// exists only to trigger that call.
const bool g_bPlsVolumeHeaderRegistered =
    (OvRegisterImageRecordFunction(&OvDefPlsVolumeHeader::s_Rtti, &ReadPlsVolumeHeaderRecord), true);

// Reads three floats and sets the fourth to 0, which keeps the rule that the fourth words of the
// volume's vectors are 0.
OvVector4 Vector(const float* pf)
{
    return OvVector4(pf[0], pf[1], pf[2], 0.0f);
}

void Lerp(float* pfOut, const float* pfA, const float* pfB, float t)
{
    for (uint32_t i = 0; i < OV_PLS_SAMPLE_FLOATS; ++i)
        pfOut[i] = (1.0f - t) * pfA[i] + t * pfB[i];
}
}  // namespace

// --- OvDefPlsVolumeNode -------------------------------------------------------------------------

OvDefPlsVolumeNode::~OvDefPlsVolumeNode()
{
    // Covers a node destroyed without DeleteRuntimeData. After an earlier removal the search finds
    // nothing and changes nothing, and with no manager there is no list to leave.
    if (OvLightManager* pManager = OvLightManager::Get())
        pManager->RemovePlsVolume(this);
}

void OvDefPlsVolumeNode::DeleteRuntimeData()
{
    if (OvLightManager* pManager = OvLightManager::Get())
        pManager->RemovePlsVolume(this);
    OvDefNode::DeleteRuntimeData();
}

OvResPlsVolume* OvDefPlsVolumeNode::GetVolumeResource() const
{
    // Gives null when the associated node is absent or of another class, which SamplePlsVolume
    // treats as a volume without data.
    return dynamic_cast<OvResPlsVolume*>(GetAssociatedNode());
}

int SamplePlsVolume(const OvDefPlsVolumeNode* pVolume, const OvVector3& p, OvShLightingBlock& rOut)
{
    if (!pVolume || (pVolume->m_uiExtFlags & OV_PLS_VOLUME_EXCLUDED))
        return 0;
    const OvVector4& lo = pVolume->m_RegionMin;
    const OvVector4& hi = pVolume->m_RegionMax;
    // Written as a negated conjunction so that a NaN coordinate is also rejected. The default
    // region, with its minimum above its maximum, contains no point, so a volume whose vectors
    // were not filled in is never sampled.
    if (!(lo.x < p.x && p.x < hi.x && lo.y < p.y && p.y < hi.y && lo.z < p.z && p.z < hi.z))
        return 0;
    const OvVector4& s = pVolume->m_CellSize;
    // The cell counts per row come from the box, while the point's offsets are measured from the
    // region minimum. With a box 40 by 20 in x and z and cells of 4, nx is 10 and nz is 5.
    const float nx = std::fabs(pVolume->m_BoxMax.x - pVolume->m_BoxMin.x) / s.x;
    const float nz = std::fabs(pVolume->m_BoxMax.z - pVolume->m_BoxMin.z) / s.z;
    const float ix = std::floor((p.x - lo.x) / s.x);
    const float iz = std::floor((p.z - lo.z) / s.z);
    const float iy = std::floor((p.y - lo.y) / s.y);
    // Cells are numbered along x first, then z, then y. With nx 10 and nz 5, offsets x 9, y 6, z 5
    // and cells of 4 give ix 2, iy 1, iz 1, so the index is 50 + 10 + 2 = 62.
    float fIndex = (nx * nz) * iy + (nx * iz + ix);
    if (fIndex < 0.0f)
        fIndex = 0.0f;
    // A grid that makes no number (zero or infinite cell sizes) has no cell.
    if (!(fIndex < 4294967296.0f))
        return 0;
    // The value is now between 0 and just under 2^32. The conversion relies on that, because
    // converting a float outside the range of uint32_t is undefined.
    const uint32_t uiIndex = uint32_t(fIndex);

    const OvResPlsVolume* pData = pVolume->GetVolumeResource();
    if (!pData || uiIndex >= pData->GetCellTableCount())
        return 0;
    // The table covers the whole grid, while cells are stored only where there is data; a negative
    // entry means the grid cell has none.
    const int32_t iCell = pData->GetCellTableEntry(uiIndex);
    if (iCell < 0 || uint32_t(iCell) >= pData->GetCellCount())
        return 0;
    const OvPlsCellRecord& cell = pData->GetCell(uint32_t(iCell));

    // Recovers the cell's coordinates from the number, so the fractions below belong to the cell
    // that was looked up, even after the clamp to 0. Index 62 gives iyc 1, remainder 12, izc 1 and
    // ixc 2; an x offset of 9 then gives fx = (9 - 8) / 4 = 0.25.
    const float fi = float(uiIndex);
    const float iyc = std::floor(fi / (nx * nz));
    const float fRest = fi - (nx * nz) * iyc;
    const float izc = std::floor(fRest / nx);
    const float ixc = std::floor(fRest - nx * izc);
    const float fx = (p.x - (ixc * s.x + lo.x)) * (1.0f / s.x);
    const float fy = (p.y - (iyc * s.y + lo.y)) * (1.0f / s.y);
    const float fz = (p.z - (izc * s.z + lo.z)) * (1.0f / s.z);

    const float* apCorner[OV_PLS_CORNERS];
    for (uint32_t k = 0; k < OV_PLS_CORNERS; ++k)
    {
        // Corner numbers were checked against the samples when the data was set.
        apCorner[k] = pData->GetSample(cell.m_auiSamples[k]).m_afValues;
    }
    float r1[OV_PLS_SAMPLE_FLOATS], r2[OV_PLS_SAMPLE_FLOATS], r3[OV_PLS_SAMPLE_FLOATS];
    float r4[OV_PLS_SAMPLE_FLOATS], r5[OV_PLS_SAMPLE_FLOATS], r6[OV_PLS_SAMPLE_FLOATS];
    OvPlsSampleRecord result{};
    // The blend order fixes the corner numbering: 0 and 1 are low and high y at low x, 3 and 2 the
    // same at high x, all at low z; 4, 5, 7 and 6 repeat this at high z. Blending runs along y,
    // then x, then z.
    Lerp(r1, apCorner[0], apCorner[1], fy);
    Lerp(r2, apCorner[3], apCorner[2], fy);
    Lerp(r3, r1, r2, fx);
    Lerp(r4, apCorner[4], apCorner[5], fy);
    Lerp(r5, apCorner[7], apCorner[6], fy);
    Lerp(r6, r4, r5, fx);
    Lerp(result.m_afValues, r3, r6, fz);
    // Set after the blend, which writes only the float values; the flags word is not interpolated.
    result.m_uiFlags = OV_LIGHT_SAMPLE_VALID;
    static_assert(sizeof(result) == sizeof(rOut));
    std::memcpy(static_cast<void*>(&rOut), &result, sizeof(rOut));
    return 1;
}

// --- OvDefPlsVolumeHeader -----------------------------------------------------------------------

OvDefPlsVolumeHeader::OvDefPlsVolumeHeader()
{
    m_cClassId = s_Rtti.GetClassId();
    m_uiObjectSize = OV_DEF_PLS_VOLUME_HEADER_STORED_SIZE;
    m_cDefClassId = OvDefPlsVolumeNode::s_Rtti.GetClassId();
}

void OvDefPlsVolumeHeader::ReadStoredSettings(const OvDefPlsVolumeHeaderRecord& record)
{
    m_BoxMin = Vector(record.m_afBoxMin);
    m_BoxMax = Vector(record.m_afBoxMax);
    m_RegionMin = Vector(record.m_afRegionMin);
    m_RegionMax = Vector(record.m_afRegionMax);
    m_CellSize = Vector(record.m_afCellSize);
}

OvDefNode* OvDefPlsVolumeHeader::CreateDefNode()
{
    auto* pVolume = new OvDefPlsVolumeNode;
    CopyFlagsKeepingLifeState(pVolume);
    OvLightManager* pManager = OvLightManager::Get();
    NameListAndBind(pVolume, pManager);
    pVolume->m_BoxMin = m_BoxMin;
    pVolume->m_BoxMax = m_BoxMax;
    pVolume->m_RegionMin = m_RegionMin;
    pVolume->m_RegionMax = m_RegionMax;
    pVolume->m_CellSize = m_CellSize;
    // Listed last, once the region and cell size are in place, so a sampler that takes the list
    // lock cannot meet a half-filled volume. Without a manager the definition is still returned,
    // only unlisted.
    if (pManager)
        pManager->AddPlsVolume(pVolume);
    return pVolume;
}
