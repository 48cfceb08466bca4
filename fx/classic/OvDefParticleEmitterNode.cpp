/*
 * Declares the spawn settings shared by the emitter definitions, offers the particle-type menu,
 * and builds emitter instances. OvDeclareEmitterClass is the common gate for attribute
 * declaration, and InstantiateEmitter the common path for creation. That path attaches the
 * instance first, then looks for its particle system and joins that system's emitter list, so the
 * order of its steps matters.
 */
#include "fx/classic/OvDefParticleEmitterNode.h"

#include "core/OV_RTTI.h"
#include "core/OvAttributeDeclarer.h"
#include "core/OvMenu.h"
#include "fx/OvParticleManager.h"
#include "fx/OvSgParticleSystemNode.h"
#include "fx/classic/OvSgParticleEmitterNode.h"

bool OvDeclareEmitterClass(OV_RTTI& rClass, const OV_RTTI* pActual, const OvAttribute* pRoot)
{
    // The records are compared by address, so a derived emitter that reaches this with its base's
    // record gets false and leaves the base's icons alone.
    if (pActual != &rClass)
        return false;
    rClass.m_pcIcon = OV_PARTICLE_EMITTER_ICON;
    rClass.m_pcIcon2 = OV_PARTICLE_EMITTER_ICON;
    // The icons are set even without a root; only the attributes are then left out.
    return pRoot != nullptr;
}

void OvDefParticleEmitterNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (OvDeclareEmitterClass(s_Rtti, GetRtti(), pRoot))
    {
        const OvAttributeDeclarer decl{pRoot};
        const uint32_t uiFlag = 0x405u;
        // Each attribute is bound to the address of a field in this definition, so a field's type
        // has to stay in step with the type flag given beside it.
        decl.Add("ConstantSpawn", uiFlag, &ConstantSpawn);
        decl.Add("SpawnRatePps", ATTR_TYPE_F32, &SpawnRatePps);
        if (OvAttribute* pStrategy = decl.Add("SpawnStrategy", 0x705u, &SpawnStrategy))
        {
            // The texts are added in the order of the enum values: "Random" is at index 2, which
            // is OV_SPAWN_RANDOM. A new strategy needs its text at the matching place.
            for (const char* pcText : OV_SPAWN_STRATEGY_TEXTS)
                pStrategy->m_EnumNames.Add(OvString(pcText));
        }
        decl.Add("NumSpawnings", ATTR_TYPE_S32, &NumSpawnings);
        decl.Add("InitialSpawnDelay", ATTR_TYPE_F32, &InitialSpawnDelay);
        decl.Add("InitialSpawnDelayRandom", ATTR_TYPE_F32, &InitialSpawnDelayRandom);
        decl.Add("SpawnDelay", ATTR_TYPE_F32, &SpawnDelay);
        decl.Add("SpawnDelayRandom", ATTR_TYPE_F32, &SpawnDelayRandom);
        decl.Add("EmitterSpace", uiFlag, &EmitterSpace);
        decl.Add("MotionBackEmmit", uiFlag, &MotionBackEmmit);
        decl.Add("PosMin", ATTR_TYPE_VECTOR3, &PosMin);
        decl.Add("PosMax", ATTR_TYPE_VECTOR3, &PosMax);
        decl.Add("VelMin", ATTR_TYPE_F32, &VelMin);
        decl.Add("VelMax", ATTR_TYPE_F32, &VelMax);
        decl.Add("AddEmitterVelocity", uiFlag, &AddEmitterVelocity);
        decl.Add("AddVelocityMult", ATTR_TYPE_F32, &AddVelocityMult);
        decl.Add("DirMin", ATTR_TYPE_VECTOR3, &DirMin);
        decl.Add("DirMax", ATTR_TYPE_VECTOR3, &DirMax);
    }
    // The menu is separate from the attribute block above, so it is filled even when pRoot is
    // null. Derived emitters stop here and add no entries of their own.
    if (GetRtti() != &s_Rtti || !pMenu)
        return;
    OvMenuEntry* pRootMenu = pMenu->GetRoot();
    OvAddParticleCreateEntry(pRootMenu, "Add Static Particle Def", "OPPS");
    OvAddParticleCreateEntry(pRootMenu, "Add Basic Particle Def", "OPPB");
    OvAddParticleCreateEntry(pRootMenu, "Add Lit Particle Def", "OPPL");
    OvAddParticleCreateEntry(pRootMenu, "Add Tracer Particle Def", "OPPT");
    OvAddParticleCreateEntry(pRootMenu, "Add Orientated Particle Def", "OPPO");
    OvAddParticleCreateEntry(pRootMenu, "Add Refraction Particle Def", "OPPR");
    OvAddParticleCreateEntry(pRootMenu, "Add 2D Basic Particle Def", "OPPW");
    OvAddParticleCreateEntry(pRootMenu, "Add 2D Tracer Particle Def", "OPPA");
    OvAddParticleCreateEntry(pRootMenu, "Add Basic Single Material Particle Def", "OPPM");
    OvAddParticleCreateEntry(pRootMenu, "Add Death Trigger Particle Def", "OPPG");
}

OvSgNode* OvDefParticleEmitterNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                   int bWithChildren)
{
    return InstantiateEmitter(new OvSgParticleEmitterNode, uiId, pcName, pParent, bWithChildren);
}

OvSgNode* OvDefParticleEmitterNode::InstantiateEmitter(OvSgParticleEmitterNode* pEmitter, uint32_t uiId,
                                                       const char* pcName, OvSgNode* pParent, int bWithChildren,
                                                       bool bNullWithoutSystem)
{
    // Attaching to the parent has to come before FindOwningSystem, which starts its search from
    // the emitter.
    Instantiate(pEmitter, uiId, pcName, pParent, bWithChildren, 1);
    InitInstance(pEmitter, m_iAnimatorControlChannelIndex);
    OvSgParticleSystemNode* pSystem = OvParticleManager::FindOwningSystem(pEmitter);
    if (pSystem)
    {
        // The link is made in both directions: the emitter learns its system, and the system lists
        // the emitter.
        pEmitter->m_pSystem = pSystem;
        pSystem->AddEmitter(pEmitter);
    }
    else if (bNullWithoutSystem)
        return nullptr;
    // This is the caller's reference. It is also taken when no system was found, unless
    // bNullWithoutSystem has already ended the call with null.
    pEmitter->AddRef();
    return pEmitter;
}
