#pragma once
// Accumulation ('OACD' / 'OACI'): the switch that makes the accumulated image
// visible. Geometry whose material has the "Accumulate" bit is drawn into the
// effects manager's accumulation texture, whose old content the manager fades
// every frame; an active instance adds that texture over the frame once per
// frame, so moving objects leave trails. An instance made by its definition
// starts with ActiveRender clear, so that a message switches it on.
//
// Ownership: the instance holds nothing; it reads the effects manager's
// texture, material and switch. Thread: main thread. Errors: none; without a
// texture or an armed window it draws nothing.
#include "render/post/OvScreenEffect.h"

class OvSgAccumulate : public OvSgScreenEffect
{
    OV_DECLARE_NODE_CLASS(OvSgAccumulate)

public:
    // Named "OvSgAccumulate".
    OvSgAccumulate();
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
    // Queue 25 "RenderList_PreDOF" while the accumulation switch is on, the window
    // takes effects and "Textures Off" is off.
    void Render() override;
    // The first accumulation node of a frame adds the texture to a window drawn
    // into the frame (not into a target of its own) whose accumulation pass ran.
    void Draw(void* pDisplayListEntry) override;
};

class OvDefAccumulate : public OvDefScreenEffect
{
    OV_DECLARE_NODE_CLASS(OvDefAccumulate)

public:
    // "Add FilterColour".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;

protected:
    OvSgNode* NewInstance() const override { return new OvSgAccumulate; }
    // Clears ActiveRender.
    void AfterInstantiate(OvSgNode* pInstance) override;
};
