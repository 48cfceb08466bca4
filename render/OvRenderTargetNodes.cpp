#include "render/OvRenderTargetNodes.h"

#include "core/OV_RTTI.h"
#include "render/OvEntityManager.h"
#include "runtime/OvDefImage.h"

static constexpr uint32_t OV_DEF_RENDER_TARGET_STORED_SIZE = 640;

OV_RTTI OvDefRenderTargetNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefRenderTargetNode", &OvDefEntityNode::s_Rtti,
                                      OvMakeClassId("OTDN"), 0, OV_DEF_RENDER_TARGET_STORED_SIZE,
                                      &OvEntityManager::s_pInstance, &OvNewObject<OvDefRenderTargetNode>);
// The header is recorded as a plain chunk header, so only the view chunk's reader runs.
OV_RTTI OvDefRenderTargetHeader::s_Rtti(OV_CLASS_KIND_HEADER, "OvDefRenderTargetHeader", &OvChunkHeaderBase::s_Rtti,
                                        OvMakeClassId("OTDH"), 0, OV_DEF_VIEW_HEADER_STORED_SIZE,
                                        &OvEntityManager::s_pInstance, &OvNewObject<OvDefRenderTargetHeader>);

namespace
{
bool ReadRenderTargetHeaderRecord(OvDummyBaseClass* pObject, const OvImageBlockView& block, uint32_t uiOffset,
                                  OvImageCheck& rCheck)
{
    return OvReadViewHeaderRecord(pObject, block, uiOffset, rCheck, "render-target chunk");
}

const bool g_bRenderTargetHeaderRegistered =
    (OvRegisterImageRecordFunction(&OvDefRenderTargetHeader::s_Rtti, &ReadRenderTargetHeaderRecord), true);
}  // namespace

OvDefRenderTargetHeader::OvDefRenderTargetHeader()
{
    m_cClassId = s_Rtti.GetClassId();
    m_cDefClassId = OvDefRenderTargetNode::s_Rtti.GetClassId();
}

OvDefNode* OvDefRenderTargetHeader::CreateDefNode()
{
    auto* pDef = static_cast<OvDefRenderTargetNode*>(OvDefViewHeader::CreateDefNode());
    pDef->m_fFirstAngle = m_afProjection[0];
    pDef->m_fSecondAngle = m_afProjection[1];
    pDef->m_fNear = m_afProjection[2];
    pDef->m_fFar = m_afProjection[3];
    pDef->m_uiUpdateWord = m_uiViewWord;
    pDef->m_uiExtFlags |= OV_RENDER_TARGET_EXT_FLAG;
    return pDef;
}

OvSgEntityNode* OvDefRenderTargetNode::NewInstance() const
{
    return new OvSgRenderTargetNode;
}

OvSgNode* OvDefRenderTargetNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                int bWithChildren)
{
    auto* pTarget = static_cast<OvSgRenderTargetNode*>(InstantiateEntity(uiId, pcName, pParent, bWithChildren));
    pTarget->m_uiUpdateMode = OvRenderTargetUpdateMode(m_uiUpdateWord);
    pTarget->m_uiExtFlags |= OV_RENDER_TARGET_EXT_FLAG;
    pTarget->m_uiRate = uint8_t(OvRenderTargetRate(m_uiUpdateWord));
    return pTarget;
}

int OvSgRenderTargetNode::Reset(OvMessage* pMessage)
{
    m_fTimer = 0.0f;
    m_uiRenderPending = 1;
    if (auto* pDef = dynamic_cast<OvDefRenderTargetNode*>(GetDefinition()))
        m_uiUpdateMode = OvRenderTargetUpdateMode(pDef->m_uiUpdateWord);
    return OvSgEntityNode::Reset(pMessage);
}

void OvSgRenderTargetNode::Update()
{
    OvSgEntityNode::Update();
    AdvanceRequest(GetClockDeltaTime());
}

void OvSgRenderTargetNode::AdvanceRequest(float fFrameDelta)
{
    OvAdvanceViewRequest(m_uiUpdateMode, m_uiRenderPending, m_fTimer, m_uiRate, fFrameDelta);
}
