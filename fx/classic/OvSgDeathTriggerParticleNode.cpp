/*
 * Keeps up to five named scene nodes and fires them at a given position. CreateRuntimeData and
 * Reset empty and refill the cache through ResolveTriggerNodes; FireTriggers goes through
 * GetTriggerNode, which searches again for a slot still empty. The cache holds one reference per
 * filled slot, and each caller of GetTriggerNode gets another to release.
 */
#include "fx/classic/OvSgDeathTriggerParticleNode.h"

#include "core/OV_RTTI.h"
#include "core/OvAttributeDeclarer.h"
#include "core/OvSgTransformNode.h"
#include "fx/OvDefParticleNodeBase.h"
#include "runtime/OvApp.h"

OvSgDeathTriggerParticleNode::~OvSgDeathTriggerParticleNode()
{
    ReleaseTriggerNodes();
}

void OvSgDeathTriggerParticleNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (!OvDeclareParticleClass(s_Rtti, GetRtti(), pRoot))
        return;
    const OvAttributeDeclarer decl{pRoot};
    decl.Add("PlaceTriggerNode", 0x405u, &PlaceTriggerNode);
    decl.Add("UpdateTriggerNode", 0x405u, &UpdateTriggerNode);
    const char* const apcNames[OV_DEATH_TRIGGER_SLOTS] = {"TriggerNode1", "TriggerNode2", "TriggerNode3",
                                                         "TriggerNode4", "TriggerNode5"};
    for (uint32_t i = 0; i < OV_DEATH_TRIGGER_SLOTS; ++i)
        decl.Add(apcNames[i], ATTR_TYPE_STRING, &TriggerNode[i]);
}

void OvSgDeathTriggerParticleNode::ReleaseTriggerNodes()
{
    for (OvSgTransformNode*& rpNode : m_apTriggerNodes)
    {
        // The slot is emptied before the release, so code that runs during the release finds null
        // and not a pointer to a node that may be gone.
        OvSgTransformNode* pNode = rpNode;
        rpNode = nullptr;
        OvNodeBase::Release(pNode);
    }
}

void OvSgDeathTriggerParticleNode::ResolveTriggerNodes()
{
    ReleaseTriggerNodes();
    // The call is made to fill the cache; the caller's reference is dropped at once and the
    // cache's remains.
    for (uint32_t i = 0; i < OV_DEATH_TRIGGER_SLOTS; ++i)
        OvNodeBase::Release(GetTriggerNode(i));
}

int OvSgDeathTriggerParticleNode::CreateRuntimeData()
{
    ResolveTriggerNodes();
    return OvSgBasicParticleNode::CreateRuntimeData();
}

int OvSgDeathTriggerParticleNode::Reset(OvMessage* pMessage)
{
    ResolveTriggerNodes();
    return OvSgBasicParticleNode::Reset(pMessage);
}

void OvSgDeathTriggerParticleNode::SpawnParticle(OvSgParticleEmitterNode* pEmitter)
{
    SpawnInto(pEmitter, s_iPoolIndex);
}

OvSgTransformNode* OvSgDeathTriggerParticleNode::GetTriggerNode(uint32_t uiSlot)
{
    if (uiSlot >= OV_DEATH_TRIGGER_SLOTS)
        return nullptr;
    OvSgTransformNode*& rpCache = m_apTriggerNodes[uiSlot];
    OvApp* pApp = OvGetApp();
    // A filled slot is not checked against its name, so a changed name takes effect only after the
    // next Reset or CreateRuntimeData.
    if (!rpCache && !TriggerNode[uiSlot].IsEmpty() && pApp)
    {
        // The application's exact, case-sensitive search over scene-graph nodes.
        OvNodeBase* pFound = nullptr;
        if (pApp->FindManagerOfSgNode(TriggerNode[uiSlot], &pFound) && pFound &&
            pFound->IsKindOf(&OvSgTransformNode::s_Rtti))
        {
            pFound->AddRef();
            rpCache = static_cast<OvSgTransformNode*>(pFound);
        }
    }
    if (rpCache)
        rpCache->AddRef();
    return rpCache;
}

void OvSgDeathTriggerParticleNode::FireTriggers(const OvVector3& rPosition)
{
    for (uint32_t i = 0; i < OV_DEATH_TRIGGER_SLOTS; ++i)
    {
        // This reference keeps the node alive through Trigger and Update even if they lead to a
        // reset that empties the cache. Two slots with the same name fire the same node twice.
        OvSgTransformNode* pNode = GetTriggerNode(i);
        if (!pNode)
            continue;
        if (PlaceTriggerNode == 1)
        {
            // The particle's stored position as it is, with no change of space.
            OvMatrix44& rLocal = *pNode->GetLocalMatrixForWrite();
            rLocal.SetTranslation(rPosition);
            rLocal.m[3][3] = 1.0f;
        }
        pNode->Trigger(nullptr);
        if (UpdateTriggerNode)
            pNode->Update();
        OvNodeBase::Release(pNode);
    }
}
