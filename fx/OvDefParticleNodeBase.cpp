/*
 * Gives the particle definitions their common declaration guard, their shared attributes and the
 * path that makes an instance. A derived type's CreateInstance passes a fresh instance to
 * InstantiateType, which places it under its parent, then links it to an emitter and returns it
 * counted. Declaration runs through OvDeclareParticleClass first, which also sets the icons.
 */
#include "fx/OvDefParticleNodeBase.h"

#include <iterator>

#include "core/OV_RTTI.h"
#include "core/OvAttributeDeclarer.h"
#include "fx/OvSgParticleNodeBase.h"
#include "fx/classic/OvSgParticleEmitterNode.h"

namespace
{
// The texts are added in array order, so a text's index is the stored value: AlphaStrategy 3 shows
// "Fade In (0-1)". Reordering a text array would change what existing values mean.
template <size_t N>
void DeclareEnum(const OvAttributeDeclarer& decl, const char* pcName, uint32_t* puiField, const char* const (&apcTexts)[N])
{
    if (OvAttribute* pAttribute = decl.Add(pcName, 0x705u, puiField))
    {
        for (const char* pcText : apcTexts)
            pAttribute->m_EnumNames.Add(OvString(pcText));
    }
}
}  // namespace

bool OvDeclareParticleClass(OV_RTTI& rClass, const OV_RTTI* pActual, const OvAttribute* pRoot)
{
    if (pActual != &rClass)
        return false;
    // The icons are set before the root is tested, so a call with a null root still sets them and
    // then returns false.
    rClass.m_pcIcon = OV_PARTICLE_NODE_ICON;
    rClass.m_pcIcon2 = OV_PARTICLE_NODE_ICON;
    return pRoot != nullptr;
}

void OvDefParticleNodeBase::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (!OvDeclareParticleClass(s_Rtti, GetRtti(), pRoot))
        return;
    const OvAttributeDeclarer decl{pRoot};
    decl.Add("MinLife", ATTR_TYPE_F32, &MinLife);
    decl.Add("MaxLife", ATTR_TYPE_F32, &MaxLife);
    decl.Add("MinDeath", ATTR_TYPE_F32, &MinDeath);
    decl.Add("MaxDeath", ATTR_TYPE_F32, &MaxDeath);
    decl.Add("MaxInstancesDefault", ATTR_TYPE_S32, &MaxInstancesDefault);
    DeclareEnum(decl, "AlphaStrategy", &AlphaStrategy, OV_PARTICLE_STRATEGY_TEXTS);
    DeclareEnum(decl, "ScaleStrategy", &ScaleStrategy, OV_PARTICLE_STRATEGY_TEXTS);
    DeclareEnum(decl, "DeathAlphaStrategy", &DeathAlphaStrategy, OV_PARTICLE_STRATEGY_TEXTS);
    DeclareEnum(decl, "DeathScaleStrategy", &DeathScaleStrategy, OV_PARTICLE_STRATEGY_TEXTS);
    DeclareEnum(decl, "RenderLockAxis", &RenderLockAxis, OV_PARTICLE_LOCK_AXIS_TEXTS);
    decl.Add("SpawnDrawState", 0x405u, &SpawnDrawState);
}

void OvDefParticleNodeBase::AttachToEmitter(OvSgParticleNodeBase* pInstance)
{
    // The search starts with the parent itself; without a parent nothing is found.
    auto* pEmitter = static_cast<OvSgParticleEmitterNode*>(
        OvSgNode::FindParentOfClass(pInstance, &OvSgParticleEmitterNode::s_Rtti));
    // The instance learns its emitter only when the emitter accepts it; after a refusal m_pEmitter
    // is left as it was.
    if (pEmitter && pEmitter->AddParticleType(pInstance))
        pInstance->m_pEmitter = pEmitter;
}

OvSgNode* OvDefParticleNodeBase::InstantiateType(OvSgParticleNodeBase* pInstance, uint32_t uiId, const char* pcName,
                                                 OvSgNode* pParent, int bWithChildren)
{
    // Instantiate receives the parent, so it has to run before AttachToEmitter, whose search
    // climbs from the instance through its parents.
    Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
    InitInstance(pInstance, m_iAnimatorControlChannelIndex);
    AttachToEmitter(pInstance);
    pInstance->AddRef();
    return pInstance;
}
