#pragma once
// OvMaterialEntityAccess: how the render scene (a lower library) reads and changes
// the material definitions of this library: whether a node is a material, its
// key modifier word and its special sort bits (OvEntityMaterialAccess), and what
// the entity section submit needs (OvSectionSubmitServices): a material's
// shader-code state, the screen target of the refraction case and the depth-only
// clone from the material manager's pool of temporary materials.
//
// Ownership: one static instance; the material manager installs it in Open and
// takes it out in Close (the section submit finds its services through the same
// installation). A clone belongs to the pool for the frame being built.
// Thread: main thread. Errors: a node that is not a material answers false, null
// and 0; without a material manager there is no clone.
#include "render/OvEntityStandIns.h"
#include "render/OvSectionSubmitServices.h"

class OvMaterialEntityAccess : public OvEntityMaterialAccess, public OvSectionSubmitServices
{
public:
    bool IsMaterial(const OvNodeBase* pNode) const override;
    uint32_t* GetKeyModifierWord(OvNodeBase* pMaterial) const override;
    uint32_t GetSortBits(const OvNodeBase* pMaterial) const override;

    uint32_t GetShaderCodeState(const OvNodeBase* pMaterial) const override;
    int AttachScreenTarget(OvNodeBase* pMaterial) const override;
    OvNodeBase* MakeDepthOnlyClone(OvNodeBase* pMaterial) const override;

    static const OvMaterialEntityAccess& Get();
};
