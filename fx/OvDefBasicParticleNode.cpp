/*
 * Declares the Basic type's editable attributes and makes its instances. Each attribute is bound
 * to the address of a member of this definition, so edits land directly in the field. Creation
 * only picks the instance class; the shared base routine does the rest.
 */
#include "fx/OvDefBasicParticleNode.h"

#include "core/OV_RTTI.h"
#include "core/OvAttributeDeclarer.h"
#include "fx/OvSgBasicParticleNode.h"

void OvDefBasicParticleNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // The check compares the node's exact record, so a derived definition that reaches this method
    // declares nothing here. The Static type's attributes are not declared by this method either.
    if (!OvDeclareParticleClass(s_Rtti, GetRtti(), pRoot))
        return;
    const OvAttributeDeclarer decl{pRoot};
    const uint32_t uiFlag = 0x405u;
    decl.Add("UseGlobalParticleColls", uiFlag, &UseGlobalParticleColls);
    decl.Add("UseGlobalParticleAffectors", uiFlag, &UseGlobalParticleAffectors);
    decl.Add("GlobalAffectorGroupId", ATTR_TYPE_U32, &GlobalAffectorGroupId);
    decl.Add("UseLocalParticleColls", uiFlag, &UseLocalParticleColls);
    decl.Add("UseLocalParticleAffectors", uiFlag, &UseLocalParticleAffectors);
    decl.Add("ZRotMin", ATTR_TYPE_F32, &ZRotMin);
    decl.Add("ZrotMax", ATTR_TYPE_F32, &ZrotMax);
    decl.Add("RotateWithVelocity", uiFlag, &RotateWithVelocity);
    decl.Add("AccMin", ATTR_TYPE_F32, &AccMin);
    decl.Add("AccMax", ATTR_TYPE_F32, &AccMax);
    decl.Add("AffectorForceMultiplierMin", ATTR_TYPE_F32, &AffectorForceMultiplierMin);
    decl.Add("AffectorForceMultiplierMax", ATTR_TYPE_F32, &AffectorForceMultiplierMax);
    decl.Add("AddScalePerSecond", ATTR_TYPE_VECTOR3, &AddScalePerSecond);
}

OvSgNode* OvDefBasicParticleNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                 int bWithChildren)
{
    // InstantiateType adds the caller's reference, so none is added here.
    return InstantiateType(new OvSgBasicParticleNode, uiId, pcName, pParent, bWithChildren);
}
