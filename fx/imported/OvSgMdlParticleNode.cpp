#include "fx/imported/OvSgMdlParticleNode.h"

#include "core/OV_RTTI.h"
#include "fx/imported/OvDefMdlParticleNodes.h"
#include "fx/imported/OvSgMdlParticleSystemNode.h"

OvSgMdlParticleNode::OvSgMdlParticleNode()
{
    GrowArrayInit(&m_FirstFields);
    GrowArrayInit(&m_SecondFields);
}

OvSgMdlParticleNode::~OvSgMdlParticleNode()
{
    if (m_pSystem)
        m_pSystem->RemoveParticle(this);
    GrowArrayFree(&m_FirstFields);
    GrowArrayFree(&m_SecondFields);
}

void OvSgMdlParticleNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    OvSetMdlParticleIcon(s_Rtti, GetRtti(), OV_MDL_PARTICLE_ICON);
}

int OvSgMdlParticleNode::CreateRuntimeData()
{
    if (OvSgMdlParticleSystemNode* pSystem = OvSgMdlParticleSystemNode::FindSystemOf(this))
        pSystem->AddParticle(this);
    return OvSgTransformNode::CreateRuntimeData();
}

void OvSgMdlParticleNode::DeleteRuntimeData()
{
    if (m_pSystem)
        m_pSystem->RemoveParticle(this);
    OvSgTransformNode::DeleteRuntimeData();
}

void OvSgMdlParticleNode::AddField(OvSgMdlParticleFieldNode* pField, bool bFirst)
{
    (bFirst ? m_FirstFields : m_SecondFields).Append(static_cast<void*>(pField));
}

void OvSgMdlParticleNode::DropField(OvSgMdlParticleFieldNode* pField)
{
    for (OvPtrArray* pList : {&m_FirstFields, &m_SecondFields})
    {
        for (uint32_t i = pList->GetCount(); i-- > 0;)
        {
            if (pList->Get(i) == pField)
                pList->RemoveAt(i);
        }
    }
}

void OvSgMdlParticleNode::ClearLinks()
{
    m_pSourceEmitter = nullptr;
    m_FirstFields.m_uiCount = 0;
    m_SecondFields.m_uiCount = 0;
}
