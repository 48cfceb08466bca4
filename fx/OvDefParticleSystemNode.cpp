/*
 * Declares the particle system's attribute and editor menu, and creates systems together with
 * their particle pools. CreateInstance asks every registered pool prototype for a pool of its own
 * kind and stores the results in prototype order. That shared order is what lets a particle type
 * find its pool by index.
 */
#include "fx/OvDefParticleSystemNode.h"

#include "core/OV_RTTI.h"
#include "core/OvAttributeDeclarer.h"
#include "core/OvMenu.h"
#include "fx/OvParticleContainerBase.h"
#include "fx/OvParticleManager.h"
#include "fx/OvSgParticleSystemNode.h"

void OvDefParticleSystemNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // Only this exact class passes, so a derived definition does not get a second copy of the menu
    // or attribute.
    if (GetRtti() != &s_Rtti)
        return;
    s_Rtti.m_pcIcon = OV_PARTICLE_SYSTEM_ICON;
    s_Rtti.m_pcIcon2 = OV_PARTICLE_SYSTEM_ICON;
    // Root and menu are independent: a null root skips just the attribute, while a null menu ends
    // the method.
    if (pRoot)
        OvAttributeDeclarer{pRoot}.Add("SystemSpace", 0x405u, &SystemSpace);
    if (!pMenu)
        return;
    OvMenuEntry* pSystem = AddMenuEntry(pMenu->GetRoot(), "Particle System Menu", 0, 0, 0, 0, 0);
    OvMenuEntry* pEmitter = AddMenuEntry(pSystem, "Add Emitter", 0, 0, 0, 0, 0);
    OvAddParticleCreateEntry(pEmitter, "Add Generic Emitter", "OPED");
    OvAddParticleCreateEntry(pEmitter, "Add Ring Emitter", "OPER");
    OvAddParticleCreateEntry(pEmitter, "Add Extended Emitter", "OPEX");
    OvAddParticleCreateEntry(pEmitter, "Add Sphere Emitter", "OPES");
    OvAddParticleAffectorMenus(pSystem, false);
}

OvSgNode* OvDefParticleSystemNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                  int bWithChildren)
{
    auto* pSystem = new OvSgParticleSystemNode;
    Instantiate(pSystem, uiId, pcName, pParent, bWithChildren, 1);
    InitInstance(pSystem, m_iAnimatorControlChannelIndex);
    const OvPtrArray& rPrototypes = OvGetParticlePoolPrototypes();
    for (uint32_t i = 0; i < rPrototypes.GetCount(); ++i)
    {
        auto* pPrototype = static_cast<OvParticleContainerBase*>(rPrototypes.Get(i));
        // The prototype acts as a factory and is not changed into the system's pool; with the
        // default hint the request is for 2048 particles, growing by 16.
        OvParticleContainerBase* pPool = pPrototype->Create(m_iPoolSizeHint, OV_PARTICLE_POOL_GROW_STEP);
        // A pool that cannot be made keeps its place, so every later type still
        // finds its own pool by its index.
        if (!pSystem->m_Pools.Append(static_cast<void*>(pPool)))
        {
            delete pPool;
            continue;
        }
        // The owner is set only once the system's list holds the pool.
        if (pPool)
            pPool->m_pOwner = pSystem;
    }
    pSystem->AddRef();
    return pSystem;
}
