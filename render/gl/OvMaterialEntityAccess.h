#pragma once
// OvMaterialEntityAccess: how the render scene (a lower library) reads the material
// definitions of this library: whether a node is a material, its key modifier word
// and its special sort bits.
//
// Ownership: one static instance; the material manager installs it in Open and
// takes it out in Close. Thread: main thread. Errors: a node that is not a
// material answers false, null and 0.
#include "render/OvEntityStandIns.h"

class OvMaterialEntityAccess : public OvEntityMaterialAccess
{
public:
    bool IsMaterial(const OvNodeBase* pNode) const override;
    uint32_t* GetKeyModifierWord(OvNodeBase* pMaterial) const override;
    uint32_t GetSortBits(const OvNodeBase* pMaterial) const override;

    static const OvMaterialEntityAccess& Get();
};
