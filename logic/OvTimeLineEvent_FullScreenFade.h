#pragma once
// OvDefTimeLineEvent_FullScreenFade ('OE13') and OvSgTimeLineEvent_FullScreenFade
// ('OE14'): a timeline event that covers the screen with a colour whose strength
// rises over FadeInTime, holds and falls over the last FadeOutTime seconds of the
// span (shaped by a sine, linear or cosine curve), laid over the picture, added
// to it or subtracted from it. Its own material carries the blend mode; the quad
// goes to the primitive batcher on display-list queue 10 while the event is
// active.
//
// Ownership: reference counted; listed by the timeline manager. The own material
// and OverrideMaterial are counted references. Thread: main thread. Errors:
// nothing is reported; without a material manager the event has no material and
// draws with the override alone.
#include <cstdint>

#include "core/OvfRGBA.h"
#include "logic/OvDefTimeLineEventNodeBase.h"
#include "logic/OvSgTimeLineEventNodeBase.h"

class OvDefMaterialNode;

// Display-list queue of the fade quad.
inline constexpr uint32_t OV_FADE_QUEUE = 10;

class OvDefTimeLineEvent_FullScreenFade : public OvDefTimeLineEventNodeBase
{
    OV_DECLARE_NODE_CLASS(OvDefTimeLineEvent_FullScreenFade)
public:
    OvDefTimeLineEvent_FullScreenFade() { SetDuration(2.0f); }
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};

class OvSgTimeLineEvent_FullScreenFade : public OvSgTimeLineEventNodeBase
{
    OV_DECLARE_NODE_CLASS(OvSgTimeLineEvent_FullScreenFade)
public:
    OvSgTimeLineEvent_FullScreenFade();
    ~OvSgTimeLineEvent_FullScreenFade() override;
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Makes the own material "OvSgTimeLineEvent_FullScreenFade_Mat_<name>".
    int CreateRuntimeData() override;
    // Inactive and the elapsed time back to 0, then the event base's reset.
    int Reset(OvMessage* pMessage) override;
    // The screen quad, while active.
    void Render() override;
    // The firing rule, then the level, the blend mode and the output colour.
    void Update() override;

    OvfRGBA FadeColour;
    float m_fFadeInTime = 1.0f;         // seconds
    float m_fFadeOutTime = 1.0f;        // seconds
    uint32_t m_uiBlendMode = 0;         // MUL, ADD, SUB
    uint32_t m_uiIntepMethod = 1;       // SIN, LIN, COS
    OvNodeBase* m_pOverrideMaterial = nullptr;   // counted
    OvDefMaterialNode* m_pMaterial = nullptr;    // counted: the own material
    float m_afOutput[4] = {0.0f, 0.0f, 0.0f, 1.0f};   // red, green, blue, alpha
};
