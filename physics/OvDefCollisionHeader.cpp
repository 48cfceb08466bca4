/*
 * Turns the collision chunk of a definition image into a definition node. A reader registered
 * during static initialisation copies the stored words into the header through ReadStoredSettings,
 * and CreateDefNode later builds the node from those fields. The node first gets the chunk's
 * flags, is then named, listed and bound, and last takes the fields of a definition record found
 * among its attribute chunks.
 */
#include "physics/OvDefCollisionHeader.h"

#include "core/OV_RTTI.h"
#include "core/OvManagerBase.h"
#include "physics/OvDefCollisionNode.h"
#include "physics/OvPhysicsManager.h"
#include "runtime/OvDefImage.h"

OV_RTTI OvDefCollisionHeader::s_Rtti(OV_CLASS_KIND_HEADER, "OvDefCollisionHeader", &OvChunkHeaderBase::s_Rtti,
                                     OvMakeClassId("OCDH"), 0, OV_DEF_COLLISION_HEADER_STORED_SIZE,
                                     &OvPhysicsManager::s_pInstance, &OvNewObject<OvDefCollisionHeader>);

namespace
{
bool ReadCollisionHeaderRecord(OvDummyBaseClass* pObject, const OvImageBlockView& block, uint32_t uiOffset,
                               OvImageCheck& rCheck)
{
    return OvReadImageRecord(pObject, block, uiOffset, rCheck, "collision chunk",
                             &OvDefCollisionHeader::ReadStoredSettings);
}

// The comma expression gives the registration call a value, so initialising this constant runs it.
const bool g_bCollisionHeaderRegistered =
    (OvRegisterImageRecordFunction(&OvDefCollisionHeader::s_Rtti, &ReadCollisionHeaderRecord), true);
}  // namespace

OvDefCollisionHeader::OvDefCollisionHeader()
{
    m_cClassId = s_Rtti.GetClassId();
    m_uiVersion = 0;
    m_uiObjectSize = OV_DEF_COLLISION_HEADER_STORED_SIZE;
    m_cDefClassId = OvDefCollisionNode::s_Rtti.GetClassId();
}

OvDefCollisionHeader::~OvDefCollisionHeader() = default;

void OvDefCollisionHeader::ReadStoredSettings(const OvDefCollisionHeaderRecord& record)
{
    ReadStoredWords(record.m_Base);
    m_uiCollisionFlags = record.m_uiCollisionFlags;
    m_uiReserved = record.m_uiReserved;
}

OvDefNode* OvDefCollisionHeader::CreateDefNode()
{
    // Always a collision definition, whatever class the chunk names.
    auto* pDef = new OvDefCollisionNode;
    pDef->CreateRuntimeData();
    CopyFlagsKeepingLifeState(pDef);
    pDef->m_uiCollisionFlags = m_uiCollisionFlags;
    NameListAndBind(pDef, dynamic_cast<OvManagerBase*>(pDef->GetManager()));
    // Walks the node's attribute chunks and names the node in its message, so it must follow
    // NameListAndBind; the collision flags set above survive it.
    pDef->ReadStoredDefinitionChunk();
    return pDef;
}
