/*
 * Turns a stored PVS volume chunk into a live volume definition. The record function fills the
 * header's five vectors from the image, and CreateDefNode later copies them into a new node and
 * hands it to the PVS manager. A header that was never read passes on its inverted default box and
 * grid, which contain no point.
 */
#include "render/OvDefPvsVolumeHeader.h"

#include "core/OV_RTTI.h"
#include "render/OvDefPvsVolumeNode.h"
#include "render/OvPVSManager.h"
#include "render/OvPvsRecords.h"
#include "runtime/OvDefImage.h"

OV_RTTI OvDefPvsVolumeHeader::s_Rtti(OV_CLASS_KIND_HEADER, "OvDefPvsVolumeHeader", &OvChunkHeaderBase::s_Rtti,
                                     OvMakeClassId("OVPH"), 0, OV_DEF_PVS_VOLUME_HEADER_STORED_SIZE,
                                     &OvPVSManager::s_pInstance, &OvNewObject<OvDefPvsVolumeHeader>);

namespace
{
bool ReadPvsVolumeHeaderRecord(OvDummyBaseClass* pObject, const OvImageBlockView& block, uint32_t uiOffset,
                               OvImageCheck& rCheck)
{
    return OvReadImageRecord(pObject, block, uiOffset, rCheck, "PVS volume chunk",
                             &OvDefPvsVolumeHeader::ReadStoredSettings);
}

const bool g_bPvsVolumeHeaderRegistered =
    (OvRegisterImageRecordFunction(&OvDefPvsVolumeHeader::s_Rtti, &ReadPvsVolumeHeaderRecord), true);

// Reads exactly three floats, so the array passed in must hold at least that many.
OvVector3 Vector(const float* pf)
{
    return OvVector3(pf[0], pf[1], pf[2]);
}
}  // namespace

OvDefPvsVolumeHeader::OvDefPvsVolumeHeader()
{
    m_cClassId = s_Rtti.GetClassId();
    m_uiVersion = 0;
    // The stored record's size, which the loader's layout depends on, rather than sizeof of this
    // class.
    m_uiObjectSize = OV_DEF_PVS_VOLUME_HEADER_STORED_SIZE;
    m_cDefClassId = OvDefPvsVolumeNode::s_Rtti.GetClassId();
}

void OvDefPvsVolumeHeader::ReadStoredSettings(const OvDefPvsVolumeHeaderRecord& record)
{
    m_BoxMin = Vector(record.m_afBoxMin);
    m_BoxMax = Vector(record.m_afBoxMax);
    m_GridMin = Vector(record.m_afGridMin);
    m_GridMax = Vector(record.m_afGridMax);
    m_CellSize = Vector(record.m_afCellSize);
}

OvDefNode* OvDefPvsVolumeHeader::CreateDefNode()
{
    auto* pVolume = new OvDefPvsVolumeNode;
    pVolume->CreateRuntimeData();
    CopyFlagsKeepingLifeState(pVolume);
    // May be null; the volume is then still named, filled and returned, but joins no volume list.
    OvPVSManager* pManager = OvPVSManager::Get();
    NameListAndBind(pVolume, pManager);
    // The OvVector3 constructor leaves w 0.
    pVolume->m_BoxMin = OvVector3(m_BoxMin.x, m_BoxMin.y, m_BoxMin.z);
    pVolume->m_BoxMax = OvVector3(m_BoxMax.x, m_BoxMax.y, m_BoxMax.z);
    pVolume->m_GridMin = OvVector3(m_GridMin.x, m_GridMin.y, m_GridMin.z);
    pVolume->m_GridMax = OvVector3(m_GridMax.x, m_GridMax.y, m_GridMax.z);
    pVolume->m_CellSize = OvVector3(m_CellSize.x, m_CellSize.y, m_CellSize.z);
    // Added last, so the volume enters the manager's list with its box, grid and cell size already
    // set.
    if (pManager)
        pManager->AddVolume(pVolume);
    return pVolume;
}
