/*
 * Turns the nav-mesh chunk of a definition image into a definition node. A reader registered at
 * static initialisation fills the header from its stored record through ReadStoredSettings, and
 * CreateDefNode then builds the node from those values, so the record must be read first.
 */
#include "actor/OvDefNavMeshHeader.h"

#include "actor/OvDefNavMeshNode.h"
#include "actor/OvNavMeshManager.h"
#include "core/OV_RTTI.h"
#include "runtime/OvDefImage.h"

OV_RTTI OvDefNavMeshHeader::s_Rtti(OV_CLASS_KIND_HEADER, "OvDefNavMeshHeader", &OvChunkHeaderBase::s_Rtti,
                                   OvMakeClassId("ONDH"), 0, OV_DEF_NAV_MESH_HEADER_STORED_SIZE,
                                   &OvNavMeshManager::s_pInstance, &OvNewObject<OvDefNavMeshHeader>);

namespace
{
bool ReadNavMeshHeaderRecord(OvDummyBaseClass* pObject, const OvImageBlockView& block, uint32_t uiOffset,
                             OvImageCheck& rCheck)
{
    return OvReadImageRecord(pObject, block, uiOffset, rCheck, "nav-mesh chunk",
                             &OvDefNavMeshHeader::ReadStoredSettings);
}

// The variable exists only to make the registration run during static initialisation; the comma
// expression drops the call's result and yields true.
const bool g_bNavMeshHeaderRegistered =
    (OvRegisterImageRecordFunction(&OvDefNavMeshHeader::s_Rtti, &ReadNavMeshHeaderRecord), true);
}  // namespace

OvDefNavMeshHeader::OvDefNavMeshHeader()
{
    m_cClassId = s_Rtti.GetClassId();
    m_uiVersion = 0;
    m_uiObjectSize = OV_DEF_NAV_MESH_HEADER_STORED_SIZE;
    m_cDefClassId = OvDefNavMeshNode::s_Rtti.GetClassId();
}

OvDefNavMeshHeader::~OvDefNavMeshHeader() = default;

void OvDefNavMeshHeader::ReadStoredSettings(const OvDefNavMeshHeaderRecord& record)
{
    ReadStoredWords(record.m_Base);
    m_uiCollisionFlags = record.m_uiCollisionFlags;
    m_uiReserved = record.m_uiReserved;
}

OvDefNode* OvDefNavMeshHeader::CreateDefNode()
{
    auto* pDef = new OvDefNavMeshNode;
    pDef->CreateRuntimeData();
    CopyFlagsKeepingLifeState(pDef);
    pDef->m_uiCollisionFlags = m_uiCollisionFlags;
    // Comes last, so that the node enters the manager's list with its flags and collision flags
    // already in place.
    NameListAndBind(pDef, OvNavMeshManager::Get());
    return pDef;
}
