/*
 * Carries a stored audio record into a live definition in two steps. The image loader calls the
 * reader registered here for this class, which fills the header's own fields through
 * ReadStoredSettings. CreateDefNode later copies those fields to a new OvDefAudioNode, so the
 * record has to be read first.
 */
#include "audio/OvDefAudioHeader.h"

#include <cstring>

#include "audio/OvAudioManager.h"
#include "audio/OvDefAudioHeaderRecord.h"
#include "audio/OvDefAudioNode.h"
#include "core/OV_RTTI.h"
#include "runtime/OvDefImage.h"

OV_RTTI OvDefAudioHeader::s_Rtti(OV_CLASS_KIND_HEADER, "OvDefAudioHeader", &OvChunkHeaderBase::s_Rtti,
                                 OvMakeClassId("OAUH"), 0, OV_DEF_AUDIO_HEADER_STORED_SIZE,
                                 &OvAudioManager::s_pInstance, &OvNewObject<OvDefAudioHeader>);

namespace
{
bool ReadAudioHeaderRecord(OvDummyBaseClass* pObject, const OvImageBlockView& block, uint32_t uiOffset,
                           OvImageCheck& rCheck)
{
    return OvReadImageRecord(pObject, block, uiOffset, rCheck, "audio chunk", &OvDefAudioHeader::ReadStoredSettings);
}

// The comma expression yields true after the call, so initialising this constant performs the
// registration at static-initialisation time, after s_Rtti above it.
const bool g_bAudioHeaderRegistered =
    (OvRegisterImageRecordFunction(&OvDefAudioHeader::s_Rtti, &ReadAudioHeaderRecord), true);
}  // namespace

OvDefAudioHeader::OvDefAudioHeader()
{
    m_cClassId = s_Rtti.GetClassId();
    m_uiVersion = 0;
    m_uiObjectSize = OV_DEF_AUDIO_HEADER_STORED_SIZE;
    m_cDefClassId = OvDefAudioNode::s_Rtti.GetClassId();
}

void OvDefAudioHeader::ReadStoredSettings(const OvDefAudioHeaderRecord& record)
{
    m_uiTransformFlags = record.m_uiTransformFlags;
    std::memcpy(m_LocalToWorld.m, record.m_afLocalMatrix, sizeof(record.m_afLocalMatrix));
    m_iAnimatorChannel = record.m_iAnimatorChannel;
}

OvDefNode* OvDefAudioHeader::CreateDefNode()
{
    auto* pDef = new OvDefAudioNode;
    pDef->CreateRuntimeData();
    CopyFlagsKeepingLifeState(pDef);
    NameListAndBind(pDef, OvAudioManager::GetCurrent());
    // Replaces one bit and keeps the rest of the node's flags: stored flags 1 or 3 set the inherit
    // bit, 0 or 2 clear it.
    pDef->m_uiOvDefTransformFlags = (pDef->m_uiOvDefTransformFlags & ~OV_DTF_INHERIT_TRANSFORM) |
                                    ((m_uiTransformFlags & 1u) ? OV_DTF_INHERIT_TRANSFORM : 0u);
    pDef->m_LocalToWorld = m_LocalToWorld;
    pDef->m_iAnimatorControlChannelIndex = m_iAnimatorChannel;
    return pDef;
}
