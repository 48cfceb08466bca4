#pragma once
// Colour filter ('OXFD' / 'OXFI', presets 'OXFC'): a scene-wide filter colour
// and intensity blended over time from one preset to the next. The definition
// holds the presets as child definitions (OvDefFilterColour); the instance
// blends linearly from its current values towards a chosen preset and publishes
// the current colour and intensity into the entity manager's default render
// state every Update. It draws nothing and takes no display-list entry. The
// effects manager's "m_uiEnableEmotionFilter" at 0 publishes the neutral
// colour 1 and intensity 0 instead.
//
// Ownership: the instance holds one reference to a material of the material
// manager between CreateRuntimeData and DeleteRuntimeData (never drawn with).
// Thread: main thread. Errors: a preset index past the children changes nothing.
#include <cstdint>

#include "core/OvVector4.h"
#include "render/post/OvScreenEffect.h"

class OvDefMaterialNode;

// One preset: a colour and an intensity, each also offered as RGB and A views
// of the same floats.
class OvDefFilterColour : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(OvDefFilterColour)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;

    OvVector4 m_FilterColour{1.0f, 1.0f, 1.0f, 1.0f};
    OvVector4 m_FilterIntensity{0.0f, 0.0f, 0.0f, 0.0f};
};

class OvSgFilter : public OvSgScreenEffect
{
    OV_DECLARE_NODE_CLASS(OvSgFilter)

public:
    ~OvSgFilter() override;
    // "DefaultBlendTime".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // The node's part, then a material of the material manager; 0 when the node's
    // part fails.
    int CreateRuntimeData() override;
    // Lets the material go, then the node's part.
    void DeleteRuntimeData() override;
    // The node's reset; the blend goes on.
    int Reset(OvMessage* pMessage) override;
    // Switches the node on and blends to preset 0 over "DefaultBlendTime".
    int Trigger(OvMessage* pMessage) override;
    void Update() override;
    void Render() override {}
    void Draw(void*) override {}

    // Starts a blend to preset iPreset (a child definition in list order; below
    // 0 the default colour and intensity) over fTime seconds. A preset past the
    // children changes nothing; a time of 0 or less never moves the current values.
    void BlendToFilterColour(int32_t iPreset, float fTime);

    // --- Fields, in the engine's order ----------------------------------------------
    OvDefMaterialNode* m_pMaterial = nullptr;   // counted
    float m_fElapsed = 0.0f;                    // seconds into the blend
    float m_fDuration = 0.0f;                   // seconds; a blend runs while elapsed < duration
    float DefaultBlendTime = 1.0f;              // seconds
    OvVector4 m_FromColour{1.0f, 1.0f, 1.0f, 1.0f};
    OvVector4 m_CurrentColour{1.0f, 1.0f, 1.0f, 1.0f};
    OvVector4 m_ToColour{1.0f, 1.0f, 1.0f, 1.0f};
    OvVector4 m_FromIntensity{0.0f, 0.0f, 0.0f, 0.0f};
    OvVector4 m_CurrentIntensity{0.0f, 0.0f, 0.0f, 0.0f};
    OvVector4 m_ToIntensity{0.0f, 0.0f, 0.0f, 0.0f};
    OvVector4 m_DefaultColour{1.0f, 1.0f, 1.0f, 1.0f};
    OvVector4 m_DefaultIntensity{0.0f, 0.0f, 0.0f, 0.0f};
};

class OvDefFilter : public OvDefScreenEffect
{
    OV_DECLARE_NODE_CLASS(OvDefFilter)

public:
    // "Add FilterColour".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;

protected:
    OvSgNode* NewInstance() const override { return new OvSgFilter; }
    // Clears ActiveRender.
    void AfterInstantiate(OvSgNode* pInstance) override;
};
