#pragma once
// HSV filter ('OFHD' / 'OFHI'): recolours the finished frame in hue, saturation
// and value (each times a multiplier plus an addition), then adds a brightness
// and scales by 1 + contrast, through program 13 of the screen-effect table.
// Queued in "RenderList_PostPostProc" unless the window suppresses effects,
// the effects manager's HSV filter switch is 0 or "Textures Off" is on.
//
// Ownership, thread and errors as every screen filter (OvScreenFilter.h).
#include "render/post/OvScreenFilter.h"

inline constexpr uint32_t OV_SFX_PROGRAM_HSV = 13;

class OvSgFilterHSV : public OvSgScreenFilter
{
    OV_DECLARE_NODE_CLASS(OvSgFilterHSV)

public:
    // Multipliers (1, 1, 1, brightness 0), additions (0, 0, 0, contrast 0).
    OvSgFilterHSV();
    // "Hue", "Sat", "Val", "Hue_Add", "Sat_Add", "Val_Add", "HSV_Bri", "HSV_Con".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Constant 0 the multipliers, constant 1 the additions; 1.
    int CreateRuntimeData() override;
    void Render() override;
};

class OvDefFilterHSV : public OvDefScreenEffect
{
    OV_DECLARE_NODE_CLASS(OvDefFilterHSV)

public:
    // "Add FilterColour".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;

protected:
    OvSgNode* NewInstance() const override { return new OvSgFilterHSV; }
    // Clears ActiveRender.
    void AfterInstantiate(OvSgNode* pInstance) override;
};
