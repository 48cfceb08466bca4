#include "audio/OvDefAudioNode.h"

#include <cstdlib>

#include "audio/OvAudioManager.h"
#include "audio/OvSgAudioNode.h"
#include "core/OV_RTTI.h"

OV_RTTI OvDefAudioNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefAudioNode", &OvDefTransformNode::s_Rtti,
                               OvMakeClassId("OAUD"), 0, 0, &OvAudioManager::s_pInstance,
                               &OvNewObject<OvDefAudioNode>);

OvDefAudioNode::OvDefAudioNode() = default;

OvDefAudioNode::~OvDefAudioNode()
{
    FreeData();
}

void OvDefAudioNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = "Icons/OvAudioNode.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvAudioNode.bmp";
}

OvSgNode* OvDefAudioNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    auto* pInstance = new OvSgAudioNode;
    pInstance->AddRef();
    Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
    InitInstance(pInstance, m_iAnimatorControlChannelIndex);
    return pInstance;
}

uint8_t* OvDefAudioNode::AllocateData(uint32_t uiSize)
{
    if (!m_pData || uiSize > m_uiDataSize)
    {
        auto* pNew = static_cast<uint8_t*>(std::realloc(m_pData, uiSize ? uiSize : 1));
        if (!pNew)
            return nullptr;
        m_pData = pNew;
        m_uiDataSize = uiSize;
    }
    return m_pData;
}

void OvDefAudioNode::FreeData()
{
    std::free(m_pData);
    m_pData = nullptr;
    m_uiDataSize = 0;
}
