/*
 * Adds the shell radii, the latitude and longitude limits and two mode switches to the emitter
 * attributes, and creates sphere instances through the shared InstantiateEmitter.
 */
#include "fx/classic/OvDefParticleEmitterSphereNode.h"

#include "core/OV_RTTI.h"
#include "core/OvAttributeDeclarer.h"
#include "fx/classic/OvSgParticleEmitterSphereNode.h"

void OvDefParticleEmitterSphereNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (!OvDeclareEmitterClass(s_Rtti, GetRtti(), pRoot))
        return;
    const OvAttributeDeclarer decl{pRoot};
    decl.Add("RadiusInner", ATTR_TYPE_F32, &RadiusInner);
    decl.Add("RadiusOutter", ATTR_TYPE_F32, &RadiusOutter);
    decl.Add("VelocityFromOrigin", 0x405u, &VelocityFromOrigin);
    decl.Add("SpiralMode", 0x405u, &SpiralMode);
    // Latitude and longitude use different units: a LatMax of 0.5 reaches the equator, a quarter
    // turn from the pole, while a LonMax of 0.5 covers half a turn.
    decl.Add("LatMin", ATTR_TYPE_F32, &LatMin);
    decl.Add("LatMax", ATTR_TYPE_F32, &LatMax);
    decl.Add("LonMin", ATTR_TYPE_F32, &LonMin);
    decl.Add("LonMax", ATTR_TYPE_F32, &LonMax);
}

OvSgNode* OvDefParticleEmitterSphereNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                         int bWithChildren)
{
    return InstantiateEmitter(new OvSgParticleEmitterSphereNode, uiId, pcName, pParent, bWithChildren, true);
}
