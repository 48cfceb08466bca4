/*
 * Declares the ribbon settings of the tracer definition and creates its instances. The attributes
 * are added only when OvDeclareParticleClass returns non-zero, each bound to the address of its
 * field, so a field's type must keep matching the type code given with it.
 */
#include "fx/classic/OvDefTracerParticleNode.h"

#include "core/OV_RTTI.h"
#include "core/OvAttributeDeclarer.h"
#include "fx/classic/OvSgTracerParticleNode.h"

void OvDefTracerParticleNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (!OvDeclareParticleClass(s_Rtti, GetRtti(), pRoot))
        return;
    const OvAttributeDeclarer decl{pRoot};
    const uint32_t uiFlag = 0x405u;
    decl.Add("TracerTaper", uiFlag, &TracerTaper);
    decl.Add("ReverseTracerUvs", uiFlag, &ReverseTracerUvs);
    decl.Add("TracerUvMode", ATTR_TYPE_U32, &TracerUvMode);
    decl.Add("HistStepLength", ATTR_TYPE_F32, &HistStepLength);
}

OvSgNode* OvDefTracerParticleNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                  int bWithChildren)
{
    return InstantiateType(new OvSgTracerParticleNode, uiId, pcName, pParent, bWithChildren);
}
