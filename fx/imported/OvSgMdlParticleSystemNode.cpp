/*
 * Keeps three lists of plain pointers to the emitters, particle shapes and fields of one particle
 * system, and sets the back pointer in each member. Registering a new member only raises a pending
 * flag; LinkPendingMembers later has the emitters and fields link themselves to the shapes, so it
 * must run after the members have registered. Removal undoes those links, because shapes hold
 * plain pointers to emitters and fields. Triggering is passed on to all members, and names are
 * resolved to definitions and then to this system's shapes.
 */
#include "fx/imported/OvSgMdlParticleSystemNode.h"

#include <algorithm>

#include "core/OV_RTTI.h"
#include "fx/imported/OvDefMdlParticleNodes.h"
#include "fx/imported/OvMdlParticleManager.h"
#include "fx/imported/OvSgMdlEmitterNode.h"
#include "fx/imported/OvSgMdlParticleFieldNode.h"
#include "fx/imported/OvSgMdlParticleNode.h"

OvSgMdlParticleSystemNode::OvSgMdlParticleSystemNode()
{
    GrowArrayInit(&m_Emitters);
    GrowArrayInit(&m_Particles);
    GrowArrayInit(&m_Fields);
}

// Members can outlive the system, so their back pointers are cleared here too. After
// DeleteRuntimeData the lists are already empty and the loops do nothing.
OvSgMdlParticleSystemNode::~OvSgMdlParticleSystemNode()
{
    ReleaseMembers();
}

void OvSgMdlParticleSystemNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    OvSetMdlParticleIcon(s_Rtti, GetRtti(), OV_MDL_SYSTEM_ICON);
}

int OvSgMdlParticleSystemNode::Trigger(OvMessage*)
{
    for (uint32_t i = 0; i < m_Emitters.GetCount(); ++i)
        GetEmitter(i)->Trigger(nullptr);
    for (uint32_t i = 0; i < m_Particles.GetCount(); ++i)
        GetParticle(i)->Trigger(nullptr);
    for (uint32_t i = 0; i < m_Fields.GetCount(); ++i)
        GetField(i)->Trigger(nullptr);
    // Raises the trigger bits and lifts a pause in one step; StopTrigger clears the trigger bits
    // but leaves the pause bit as it is.
    m_uiBaseFlags = (m_uiBaseFlags | Bnf_TriggerMask) & ~Bnf_Paused;
    return 1;
}

int OvSgMdlParticleSystemNode::StopTrigger(OvMessage*)
{
    for (uint32_t i = 0; i < m_Emitters.GetCount(); ++i)
        GetEmitter(i)->StopTrigger(nullptr);
    for (uint32_t i = 0; i < m_Particles.GetCount(); ++i)
        GetParticle(i)->StopTrigger(nullptr);
    for (uint32_t i = 0; i < m_Fields.GetCount(); ++i)
        GetField(i)->StopTrigger(nullptr);
    m_uiBaseFlags &= ~Bnf_TriggerMask;
    return 1;
}

void OvSgMdlParticleSystemNode::DeleteRuntimeData()
{
    ReleaseMembers();
    OvSgTransformNode::DeleteRuntimeData();
}

// Detaches the members without releasing them, as the lists own nothing. The links must be undone
// while the lists still name the members; only then are the lists emptied and freed.
void OvSgMdlParticleSystemNode::ReleaseMembers()
{
    for (uint32_t i = 0; i < m_Emitters.GetCount(); ++i)
        GetEmitter(i)->m_pSystem = nullptr;
    for (uint32_t i = 0; i < m_Particles.GetCount(); ++i)
    {
        GetParticle(i)->m_pSystem = nullptr;
        // Once detached, a shape would no longer hear of a leaving emitter or field, so it must
        // forget them now.
        GetParticle(i)->ClearLinks();
    }
    for (uint32_t i = 0; i < m_Fields.GetCount(); ++i)
        GetField(i)->m_pSystem = nullptr;
    for (OvPtrArray* pList : {&m_Emitters, &m_Particles, &m_Fields})
    {
        pList->m_uiCount = 0;
        GrowArrayFree(pList);
    }
}

// Does nothing unless a member has registered since the last call. One newcomer makes all emitters
// and fields link again, including those linked before, so LinkParticleShapes must cope with
// repeated calls.
void OvSgMdlParticleSystemNode::LinkPendingMembers()
{
    if (!m_uiLinksPending)
        return;
    for (uint32_t i = 0; i < m_Emitters.GetCount(); ++i)
        GetEmitter(i)->LinkParticleShapes();
    for (uint32_t i = 0; i < m_Fields.GetCount(); ++i)
        GetField(i)->LinkParticleShapes();
    m_uiLinksPending = 0;
}

// The result follows the order of the names, then that of the shape list. Several shapes can share
// a definition and all are returned, but no shape appears twice, since the resolved definitions
// hold no duplicates apart from nulls.
std::vector<OvSgMdlParticleNode*> OvSgMdlParticleSystemNode::FindNamedShapes(const OvMdlParticleNames& names) const
{
    std::vector<OvDefNode*> definitions;
    ResolveParticleNodeNames(names, definitions);
    std::vector<OvSgMdlParticleNode*> shapes;
    for (OvDefNode* pDef : definitions)
    {
        // The pDef test skips names that resolved to nothing; without it, they would match shapes
        // that have no definition.
        for (uint32_t i = 0; pDef && i < m_Particles.GetCount(); ++i)
        {
            if (GetParticle(i)->GetDefinition() == pDef)
                shapes.push_back(GetParticle(i));
        }
    }
    return shapes;
}

OvSgMdlParticleSystemNode* OvSgMdlParticleSystemNode::FindSystemOf(const OvSgNode* pMember)
{
    return static_cast<OvSgMdlParticleSystemNode*>(OvSgNode::FindParentOfClass(pMember, &s_Rtti));
}

// True means the member is in the list, whether new or already there; a repeated registration does
// not raise the pending flag. On false the Add methods leave the back pointer untouched.
bool OvSgMdlParticleSystemNode::Register(OvPtrArray& rList, void* pMember)
{
    for (uint32_t i = 0; i < rList.GetCount(); ++i)
    {
        if (rList.Get(i) == pMember)
            return true;
    }
    if (!rList.Append(pMember))
        return false;
    m_uiLinksPending = 1;
    return true;
}

void OvSgMdlParticleSystemNode::Unregister(OvPtrArray& rList, void* pMember)
{
    for (uint32_t i = 0; i < rList.GetCount(); ++i)
    {
        if (rList.Get(i) != pMember)
            continue;
        // Fills the gap with the last entry, so the order changes: removing B from A, B, C, D
        // leaves A, D, C. Code walking a list by index must not remove members on the way, or it
        // would pass over the moved one.
        const uint32_t uiLast = rList.m_uiCount - 1;
        rList.m_ppItems[i] = rList.m_ppItems[uiLast];
        rList.m_ppItems[uiLast] = nullptr;
        rList.m_uiCount = uiLast;
        return;
    }
}

void OvSgMdlParticleSystemNode::AddEmitter(OvSgMdlEmitterNode* pEmitter)
{
    if (Register(m_Emitters, pEmitter))
        pEmitter->m_pSystem = this;
}

void OvSgMdlParticleSystemNode::AddParticle(OvSgMdlParticleNode* pShape)
{
    if (Register(m_Particles, pShape))
        pShape->m_pSystem = this;
}

void OvSgMdlParticleSystemNode::AddField(OvSgMdlParticleFieldNode* pField)
{
    if (Register(m_Fields, pField))
        pField->m_pSystem = this;
}

void OvSgMdlParticleSystemNode::RemoveEmitter(OvSgMdlEmitterNode* pEmitter)
{
    Unregister(m_Emitters, pEmitter);
    // A shape keeps a plain pointer to its source emitter: a leaving emitter
    // takes it back, so no shape points at an emitter that is gone.
    for (uint32_t i = 0; i < m_Particles.GetCount(); ++i)
    {
        if (GetParticle(i)->m_pSourceEmitter == pEmitter)
            GetParticle(i)->m_pSourceEmitter = nullptr;
    }
    pEmitter->m_pSystem = nullptr;
}

// The shape leaves the list, so later RemoveEmitter and RemoveField calls will not reach it;
// clearing its links here keeps it from holding pointers to nodes that have gone.
void OvSgMdlParticleSystemNode::RemoveParticle(OvSgMdlParticleNode* pShape)
{
    Unregister(m_Particles, pShape);
    pShape->ClearLinks();
    pShape->m_pSystem = nullptr;
}

// Every shape is asked to drop the field, since the system does not record which shapes it was
// linked to.
void OvSgMdlParticleSystemNode::RemoveField(OvSgMdlParticleFieldNode* pField)
{
    Unregister(m_Fields, pField);
    for (uint32_t i = 0; i < m_Particles.GetCount(); ++i)
        GetParticle(i)->DropField(pField);
    pField->m_pSystem = nullptr;
}

void ResolveParticleNodeNames(const OvMdlParticleNames& names, std::vector<OvDefNode*>& rOut)
{
    OvMdlParticleManager* pManager = OvMdlParticleManager::Get();
    if (!pManager || names.m_uiCount == 0)
        return;
    // The stated count is capped by the array's size, so a count that is too large cannot read
    // past the names.
    const size_t uiCount = std::min<size_t>(names.m_uiCount, names.m_Names.size());
    for (size_t i = 0; i < uiCount; ++i)
    {
        OvDefNode* pFound = pManager->FindDefNodeByName(names.m_Names[i].c_str());
        OvNodeBase::Release(pFound);   // the manager's list keeps it
        // Found definitions are added once, but each unresolved name adds a null of its own: the
        // names a, x, a, y with only a known give a, null, null. Callers must therefore expect
        // nulls and cannot match results to names by position.
        if (std::find(rOut.begin(), rOut.end(), pFound) == rOut.end() || !pFound)
            rOut.push_back(pFound);
    }
}
