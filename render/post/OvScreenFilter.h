#pragma once
// The frame shared by the HSV filter and the overlay filter: a full-screen pass
// in "RenderList_PostPostProc" that copies the frame into a pooled target of
// category 0 (alpha made 1), draws it back through a program of the
// screen-effect table with two pixel constants fed from the node's two vectors,
// and restores the material's general 2D program afterwards.
//
// Ownership: the instance owns its material by value (one stage whose texture
// reference it holds). Thread: main thread. Errors: none reported; a skipped
// window, a missing target or blit manager makes Draw do nothing.
#include <cstdint>

#include "core/OvVector4.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/post/OvScreenEffect.h"

class OvSgScreenFilter : public OvSgScreenEffect
{
public:
    // One empty stage, general program 4, blending and alpha test on, depth
    // write and test off, blend "Over (SrcModDst)"; the vectors' defaults are
    // the derived class's.
    OvSgScreenFilter(uint32_t uiProgram, const OvVector4& multipliers, const OvVector4& additions);
    // Pixel constants 0 and 1 once, both banks zero and the submission bank's
    // value as given; 1.
    int AppendConstants(const OvVector4& first, const OvVector4& second);
    // The multiplier vector into constant 0, the other into constant 1
    // (submission bank).
    void Update() override;
    void Draw(void* pDisplayListEntry) override;

    // Multipliers first, the other vector second.
    virtual void SetFilterVectors(const OvVector4& multipliers, const OvVector4& additions);
    virtual void GetFilterVectors(OvVector4& rMultipliers, OvVector4& rAdditions) const;

    OvDefMaterialNode& GetMaterial() { return m_Material; }

    // --- Fields, in the engine's order ----------------------------------------------
    OvDefMaterialNode m_Material;

protected:
    OvVector4 m_Multipliers;   // pixel constant 0
    OvVector4 m_Additions;     // pixel constant 1

private:
    uint32_t m_uiProgram;      // screen-effect table index drawn with
};
