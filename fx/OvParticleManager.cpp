/*
 * Keeps the global lists of particle affectors that have no owning system, and offers the menu
 * entries from which particle nodes are created. The lists hold plain pointers, so they are
 * emptied whenever the runtime data go, and RebuildGlobalAffectorLists fills them again from the
 * manager's chain of instances. Open joins the application's update list; Close unlinks every
 * definition and instance before it empties the lists. The array helpers here are also what the
 * forces use to take themselves out of a list.
 */
#include "fx/OvParticleManager.h"

#include <cstring>

#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"
#include "core/OvAttributeDeclarer.h"
#include "core/OvDefNode.h"
#include "core/OvMenu.h"
#include "core/OvSgNode.h"
#include "fx/OvParticleAttributeVolume.h"
#include "fx/OvParticleCollision.h"
#include "fx/OvParticleForce.h"
#include "fx/OvSgParticleSystemNode.h"
#include "render/OvEntityStandIns.h"

namespace
{
// Appends the instance to the list when it has no owning system.
template <class T>
bool CollectOwnerless(OvSgNode* pNode, OvPtrArray& rList)
{
    // The answer says whether the class matched, not whether the node was listed. An affector
    // owned by a system therefore also gives true, which ends the search in
    // RebuildGlobalAffectorLists.
    if (!pNode->IsKindOf(&T::s_Rtti))
        return false;
    auto* pAffector = static_cast<T*>(pNode);
    // The pointer is converted to T before it becomes untyped, because readers of the list cast it
    // straight back to T.
    if (!pAffector->m_pSystem)
        rList.Append(static_cast<void*>(pAffector));
    return true;
}
}  // namespace

// The array of five takes exactly four characters and the terminator, so a class id literal of
// another length does not compile.
void OvAddParticleCreateEntry(OvMenuEntry* pParent, const char* pcLabel, const char (&acClassId)[5])
{
    AddMenuEntry(pParent, pcLabel, 1, 1, 1, OvMakeClassId(acClassId), 0);
}

// An entry with class id 0 creates nothing itself and only serves as the parent of others.
OvMenuEntry* OvAddParticleSubMenu(OvMenuEntry* pParent, const char* pcLabel)
{
    return AddMenuEntry(pParent, pcLabel, 0, 0, 0, 0, 0);
}

void OvAddParticleAffectorMenus(OvMenuEntry* pParent, bool bWithWorldPhysics)
{
    OvMenuEntry* pForce = OvAddParticleSubMenu(pParent, "Add Force");
    OvAddParticleCreateEntry(pForce, "Add Point Force", "OPFP");
    OvAddParticleCreateEntry(pForce, "Add Directional Force", "OPFL");
    OvAddParticleCreateEntry(pForce, "Add Bi-directional Force", "OPFB");
    OvAddParticleCreateEntry(pForce, "Add Twist Force", "OPFT");
    OvAddParticleCreateEntry(pForce, "Add Cone Force", "OPFC");
    OvAddParticleCreateEntry(pForce, "Add Funnel Force", "OPFF");
    OvMenuEntry* pColl = OvAddParticleSubMenu(pParent, "Add Collision");
    OvAddParticleCreateEntry(pColl, "Add Collision Sphere", "OPCS");
    OvAddParticleCreateEntry(pColl, "Add Collision Plane", "OPCP");
    OvAddParticleCreateEntry(pColl, "Add Collision Disk", "OPCK");
    OvAddParticleCreateEntry(pColl, "Add Collision Quad", "OPCQ");
    OvAddParticleCreateEntry(pColl, "Add Collision Cylinder", "OPCC");
    if (bWithWorldPhysics)
        OvAddParticleCreateEntry(pColl, "Add Collision World Physics", "OPCW");
}

void OvRemoveFromPtrArray(OvPtrArray& rArray, const void* pItem)
{
    // Walks from the end, so a removal cannot move an unchecked entry past the index, and
    // duplicates go as well. With three entries it visits 2, 1 and 0; an empty array ends at once.
    for (uint32_t i = rArray.GetCount(); i-- > 0;)
    {
        if (rArray.Get(i) == pItem)
            rArray.RemoveAt(i);
    }
}

bool OvPtrArrayContains(const OvPtrArray& rArray, const void* pItem)
{
    for (uint32_t i = 0; i < rArray.GetCount(); ++i)
    {
        if (rArray.Get(i) == pItem)
            return true;
    }
    return false;
}

OvParticleManager* OvParticleManager::Get()
{
    // Null while no manager exists, so callers have to test the result.
    return static_cast<OvParticleManager*>(s_pInstance);
}

OvParticleManager::OvParticleManager()
{
    // The arrays below are initialised before anything can append to them or free them.
    m_iPriority = OV_PARTICLE_MANAGER_PRIORITY;
    GrowArrayInit(&m_GlobalCollisions);
    GrowArrayInit(&m_GlobalForces);
    GrowArrayInit(&m_GlobalAttributeVolumes);
    GrowArrayInit(&m_GlobalAntiCollisions);
}

OvParticleManager::~OvParticleManager()
{
    EmptyGlobalLists();
}

void OvParticleManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // The icons are set on every call, even without pRoot or pMenu; the attributes and the menu
    // are then handled independently of each other.
    s_Rtti.m_pcIcon = OV_PARTICLE_SYSTEM_ICON;
    s_Rtti.m_pcIcon2 = OV_PARTICLE_SYSTEM_ICON;
    if (pRoot)
    {
        const OvAttributeDeclarer decl{pRoot};
        // Both values are run-time switches and are kept out of saved data.
        decl.Add("GlobalSpawnRateMultiplier", ATTR_NOT_SAVED | ATTR_TYPE_F32, &GlobalSpawnRateMultiplier);
        decl.Add("m_uiDisableParticles", ATTR_NOT_SAVED | ATTR_TYPE_U32, &m_uiDisableParticles);
    }
    if (!pMenu)
        return;
    OvMenuEntry* pRootMenu = OvAddParticleSubMenu(pMenu->GetRoot(), "ParticleEngine Menu");
    OvAddParticleCreateEntry(pRootMenu, "Add Particle System", "OPSD");
    OvAddParticleAffectorMenus(pRootMenu, true);
    OvAddParticleCreateEntry(pRootMenu, "Add Anti Collision Sphere", "OPNS");
    OvMenuEntry* pMisc = OvAddParticleSubMenu(pRootMenu, "Misc");
    OvAddParticleCreateEntry(pMisc, "Add Optimised Rain", "OPRR");
    OvAddParticleCreateEntry(pMisc, "Add Optimised Ripples", "OPRP");
}

void OvParticleManager::DeleteRuntimeData()
{
    OvManagerBase::DeleteRuntimeData();
    EmptyGlobalLists();
}

void OvParticleManager::EmptyGlobalLists()
{
    GrowArrayFree(&m_GlobalCollisions);
    GrowArrayFree(&m_GlobalForces);
    GrowArrayFree(&m_GlobalAttributeVolumes);
    GrowArrayFree(&m_GlobalAntiCollisions);
}

int OvParticleManager::Open()
{
    // Without an application the manager just does not join the update list; opening still
    // succeeds.
    if (OvApplicationInterface* pApp = OvGetApplication())
        pApp->JoinUpdateList(this);
    return 1;
}

namespace
{
// The listing is the only hold of a node at count 0 (the loader leaves child
// instances so); such a node goes to the deferred deletion once unlinked. Nodes
// that others still count stay with their holders.
void ReleaseListing(OvNodeBase* pNode)
{
    // Reads the count after the node has been unlinked by Close, so a destroyed node is no longer
    // reachable through the chains.
    if (pNode->GetRefCount() == 0)
        OvNodeBase::DestroyUnreferenced(pNode);
}
}  // namespace

void OvParticleManager::Close()
{
    // Each node leaves its list before it is let go, so no later walk of the
    // lists meets a freed node.
    for (;;)
    {
        // The head is read afresh in each pass instead of following a next pointer, so the loop
        // stays valid if releasing one node unlinks others.
        OvDefNode* pDef = nullptr;
        {
            OvSpinLockGuard guard(m_Lock);
            pDef = m_pDefNodes;
            if (pDef)
            {
                // The unlocked variant is used because the guard already holds m_Lock. The flag is
                // cleared in the same locked step, so it never disagrees with the chain.
                UnlinkDefUnlocked(pDef);
                pDef->m_uiExtFlags &= ~Bnf_Managed;
            }
        }
        if (!pDef)
            break;
        // Done outside the guard's scope, so no destruction starts while m_Lock is held.
        ReleaseListing(pDef);
    }
    for (;;)
    {
        OvSgNode* pNode = nullptr;
        {
            OvSpinLockGuard guard(m_Lock);
            pNode = m_pSgNodes;
            if (pNode)
            {
                UnlinkSgUnlocked(pNode);
                pNode->m_uiExtFlags &= ~Bnf_Managed;
            }
        }
        if (!pNode)
            break;
        ReleaseListing(pNode);
    }
    EmptyGlobalLists();
}

int OvParticleManager::RebuildGlobalAffectorLists()
{
    // Emptied first, as the walk appends every match and would otherwise list each affector twice.
    EmptyGlobalLists();
    for (OvSgNode* pNode = m_pSgNodes; pNode;)
    {
        pNode->AddRef();
        // The chain stops at the first class that matches, so a node enters at most one list.
        // Names are not checked, so a point force left out at creation because of a taken name is
        // listed from here on.
        if (!CollectOwnerless<OvSgParticleForceBase>(pNode, m_GlobalForces) &&
            !CollectOwnerless<OvSgParticleCollBase>(pNode, m_GlobalCollisions) &&
            !CollectOwnerless<OvSgParticleAntiCollisionBase>(pNode, m_GlobalAntiCollisions))
            CollectOwnerless<OvSgParticleAttributeVolumeBase>(pNode, m_GlobalAttributeVolumes);
        // The next pointer is read while the reference is still held; after Release the node may
        // no longer be touched.
        OvSgNode* pNext = pNode->m_pNextInstance;
        OvNodeBase::Release(pNode);
        pNode = pNext;
    }
    return OvManagerBase::Reset(nullptr);
}

void OvParticleManager::DebugRender()
{
    float fY = 0.0f;
    for (OvSgNode* pA = m_pSgNodes; pA; pA = pA->m_pNextInstance)
    {
        for (OvSgNode* pB = m_pSgNodes; pB; pB = pB->m_pNextInstance)
        {
            // Each ordered pair is compared, so two nodes sharing a name print two lines and three
            // print six. The cost grows with the square of the number of instances.
            if (pA == pB || std::strcmp(pA->GetNameOrDefault(), pB->GetNameOrDefault()) != 0)
                continue;
            // Drawn by the debug overlay's text (through the render folder's drawer).
            OvDrawDebugScreenText(OV_PARTICLE_DUPLICATE_COLOUR, OV_PARTICLE_DUPLICATE_X, fY, pA->GetNameOrDefault());
            fY += OV_PARTICLE_DUPLICATE_LINE;
        }
    }
    // The flag is dropped after drawing, so the list of duplicates appears once for each time it
    // is switched on.
    m_uiBaseFlags &= ~Bnf_ActiveDebugRender;
}

OvSgParticleSystemNode* OvParticleManager::FindOwningSystem(const OvSgNode* pNode)
{
    // The search starts with the parent itself.
    return static_cast<OvSgParticleSystemNode*>(OvSgNode::FindParentOfClass(pNode, &OvSgParticleSystemNode::s_Rtti));
}

bool OvParticleManager::ParticlesDisabled()
{
    const OvParticleManager* pManager = Get();
    // Without a manager, particles count as enabled.
    return pManager && pManager->m_uiDisableParticles != 0;
}
