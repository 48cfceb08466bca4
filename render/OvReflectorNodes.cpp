#include "render/OvReflectorNodes.h"

#include "core/OV_RTTI.h"
#include "render/OvEntityManager.h"
#include "runtime/OvDefImage.h"

static constexpr uint32_t OV_DEF_REFLECTOR_STORED_SIZE = 640;
static constexpr uint32_t OV_SG_REFLECTOR_OBJECT_SIZE = 1584;

OV_RTTI OvDefReflectorNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefReflectorNode", &OvDefEntityNode::s_Rtti,
                                   OvMakeClassId("ORDN"), 0, OV_DEF_REFLECTOR_STORED_SIZE,
                                   &OvEntityManager::s_pInstance, &OvNewObject<OvDefReflectorNode>);
OV_RTTI OvSgReflectorNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgReflectorNode", &OvSgEntityNode::s_Rtti,
                                  OvMakeClassId("ORIN"), 0, OV_SG_REFLECTOR_OBJECT_SIZE,
                                  &OvEntityManager::s_pInstance, &OvNewObject<OvSgReflectorNode>);
// The header is recorded as a plain chunk header, so only the view chunk's reader runs.
OV_RTTI OvDefReflectorHeader::s_Rtti(OV_CLASS_KIND_HEADER, "OvDefReflectorHeader", &OvChunkHeaderBase::s_Rtti,
                                     OvMakeClassId("ORDH"), 0, OV_DEF_VIEW_HEADER_STORED_SIZE,
                                     &OvEntityManager::s_pInstance, &OvNewObject<OvDefReflectorHeader>);

namespace
{
constexpr const char* kReflectorIcon = "Icons/OvReflectorNode.bmp";

bool ReadReflectorHeaderRecord(OvDummyBaseClass* pObject, const OvImageBlockView& block, uint32_t uiOffset,
                               OvImageCheck& rCheck)
{
    return OvReadViewHeaderRecord(pObject, block, uiOffset, rCheck, "reflector chunk");
}

const bool g_bReflectorHeaderRegistered =
    (OvRegisterImageRecordFunction(&OvDefReflectorHeader::s_Rtti, &ReadReflectorHeaderRecord), true);
}  // namespace

void OvDefReflectorNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    s_Rtti.m_pcIcon = kReflectorIcon;
    s_Rtti.m_pcIcon2 = kReflectorIcon;
}

OvSgReflectorNode::~OvSgReflectorNode()
{
    for (uint32_t i = OV_REFLECTOR_LINK_COUNT; i-- > 0;)
    {
        OvNodeBase* pNode = m_apLinked[i];
        m_apLinked[i] = nullptr;
        OvNodeBase::Release(pNode);
    }
}

void OvSgReflectorNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    s_Rtti.m_pcIcon = kReflectorIcon;
    s_Rtti.m_pcIcon2 = kReflectorIcon;
}

void OvSgReflectorNode::SetLinkedNode(uint32_t i, OvNodeBase* pNode)
{
    if (i < OV_REFLECTOR_LINK_COUNT)
        OvSetCountedLink(m_apLinked[i], pNode);
}

OvDefReflectorHeader::OvDefReflectorHeader()
{
    m_cClassId = s_Rtti.GetClassId();
    m_cDefClassId = OvDefReflectorNode::s_Rtti.GetClassId();
}

OvDefNode* OvDefReflectorHeader::CreateDefNode()
{
    auto* pDef = static_cast<OvDefReflectorNode*>(OvDefViewHeader::CreateDefNode());
    pDef->m_fHorizFov = m_afProjection[0];
    pDef->m_fVertFov = m_afProjection[1];
    pDef->m_fNear = m_afProjection[2];
    pDef->m_fFar = m_afProjection[3];
    pDef->m_uiReflectorFlags = m_uiViewWord;
    return pDef;
}

OvSgEntityNode* OvDefReflectorNode::NewInstance() const
{
    return new OvSgReflectorNode;
}

OvSgNode* OvDefReflectorNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    auto* pReflector = static_cast<OvSgReflectorNode*>(InstantiateEntity(uiId, pcName, pParent, bWithChildren));
    pReflector->m_uiUpdateMode = OvReflectorUpdateMode(m_uiReflectorFlags);
    return pReflector;
}

int OvSgReflectorNode::Reset(OvMessage* pMessage)
{
    m_fTimer = 0.0f;
    m_uiRenderRequest = 1;
    if (auto* pDef = dynamic_cast<OvDefReflectorNode*>(GetDefinition()))
        m_uiUpdateMode = OvReflectorUpdateMode(pDef->m_uiReflectorFlags);
    return OvSgEntityNode::Reset(pMessage);
}

void OvSgReflectorNode::Update()
{
    OvSgEntityNode::Update();
    AdvanceRequest(GetClockDeltaTime());
}

void OvSgReflectorNode::AdvanceRequest(float fFrameDelta)
{
    auto* pDef = dynamic_cast<OvDefReflectorNode*>(GetDefinition());
    if (!pDef)
        return;
    OvAdvanceViewRequest(m_uiUpdateMode, m_uiRenderRequest, m_fTimer, OvReflectorRate(pDef->m_uiReflectorFlags),
                         fFrameDelta);
}
