#pragma once
// Overlay filter ('OFOD' / 'OFOI'): multiplies the finished frame by a colour,
// then blends it towards a tinted grey (the pixel's average times the tint) by
// the tint amount, through program 3 of the screen-effect table. Queued in
// "RenderList_PostPostProc" for every window its traversal reaches; it has no
// attributes: its vectors are set through SetFilterVectors (colour multiplier,
// then tint with its amount in w). Constructed, the multiplier is 0: an owner
// that wants the frame unchanged sets (1, 1, 1, 1) and a tint amount of 0.
//
// Ownership, thread and errors as every screen filter (OvScreenFilter.h).
#include "render/post/OvScreenFilter.h"

inline constexpr uint32_t OV_SFX_PROGRAM_COLOUR_FILTER = 3;

class OvSgFilterOverlay : public OvSgScreenFilter
{
    OV_DECLARE_NODE_CLASS(OvSgFilterOverlay)

public:
    // Colour multiplier (0, 0, 0, 0), tint (1, 1, 1, amount 0).
    OvSgFilterOverlay();
    void DeclareAttributes(OvAttribute*, OvMenu*) override {}
    // Constant 0 (1, 1, 1, 1) and constant 1 (1, 1, 1, 0) until the first Update; 1.
    int CreateRuntimeData() override;
    void Render() override;
};

class OvDefFilterOverlay : public OvDefScreenEffect
{
    OV_DECLARE_NODE_CLASS(OvDefFilterOverlay)

public:
    // "Add FilterColour".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;

protected:
    OvSgNode* NewInstance() const override { return new OvSgFilterOverlay; }
    // Clears ActiveRender.
    void AfterInstantiate(OvSgNode* pInstance) override;
};
