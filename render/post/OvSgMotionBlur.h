#pragma once
// Motion blur ('OXMB' / 'OXMb'): smears the finished frame in one of three
// ways chosen by "BlurType": 0 blends the previous blurred frame (kept in the
// pooled category-2 target) over the current one, jittered sideways every
// other frame by a process-wide toggle; 1 blends the frame repeatedly with
// ever smaller inner rectangles of itself, optionally taking a mask texture's
// alpha; 2 blends it with copies shifted in circles whose radius decays over
// "BlurShakeLength" after a Trigger. The instance queues itself in queue 7
// "RenderList_PrePostProc" and draws with the blit manager's second material.
//
// Draw first plans its passes (Plan, which also advances the per-frame state)
// and then runs them through the blit manager; the plan is what tests read.
//
// Ownership: the instance holds one reference on the mask texture once found.
// Thread: main thread. Errors: a missing pooled target skips the frame; the
// pass count of type 2 is limited to the eight shake entries and the start
// levels to 0..8, so no setting reaches outside the node or shifts a size away.
#include <cstdint>
#include <vector>

#include "core/OvString.h"
#include "render/OvBlitManager.h"
#include "render/post/OvScreenEffect.h"

// One step of a motion-blur frame.
struct OvMotionBlurOp
{
    enum Kind
    {
        COPY_SCREEN,   // the frame into m_pTarget
        BLIT,          // m_pSource into m_pTarget (rectangles when set), m_uiColour
        MASK,          // the mask's alpha into m_pTarget, turned by 180 degrees
        COMPOSITE,     // m_pSource over the frame through the second blit material (UV: the source rectangle)
    };
    Kind m_eKind = COPY_SCREEN;
    OvNodeBase* m_pSource = nullptr;
    OvNodeBase* m_pTarget = nullptr;
    bool m_bSourceRect = false;
    OvBlitRect m_SourceRect;
    bool m_bDestRect = false;
    OvBlitRect m_DestRect;      // also the composite's rectangle
    uint32_t m_uiColour = 0xFFFFFFFFu;
};

class OvDefMotionBlur : public OvDefScreenEffect
{
    OV_DECLARE_NODE_CLASS(OvDefMotionBlur)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;

protected:
    OvSgNode* NewInstance() const override;
};

class OvSgMotionBlur : public OvSgScreenEffect
{
    OV_DECLARE_NODE_CLASS(OvSgMotionBlur)

public:
    static constexpr uint32_t SHAKE_ENTRIES = 8;
    static constexpr uint32_t MAX_START_LEVEL = 8;

    OvSgMotionBlur();
    ~OvSgMotionBlur() override;
    // The sixteen attributes.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // The base trigger, then a shake from "Radius" at time 0.
    int Trigger(OvMessage* pMessage) override;
    // The base reset; radius 0 ("Radius" with a negative length), time 0, mask released.
    int Reset(OvMessage* pMessage) override;
    // Queue 7 with the blur switch on and "Textures Off" off; looks the mask up.
    void Render() override;
    // Plan, then run it.
    void Draw(void* pEntry) override;

    // The passes of this frame for a render size of cw by ch pixels; empty when
    // the type draws nothing this frame.
    std::vector<OvMotionBlurOp> Plan(uint32_t uiWidth, uint32_t uiHeight, float fDelta);
    // The held mask, or the texture named by "blurMaskUidStr" (held once found).
    OvNodeBase* GetMaskTexture();

    // The process-wide jitter toggle.
    static uint32_t& JitterToggle();

    uint32_t m_uiRestart = 1;
    uint32_t BlurType = 0;
    uint32_t StartLevel = 0;
    float BlurFactor = 0.0f;
    float InteraxialDisplacementY = 0.0f;
    float InteraxialDisplacementX = 0.0f;
    uint32_t ExpansionStartLevel = 1;
    float ExpansionOffsetU = 5.5f;
    float ExpansionOffsetV = 6.0f;
    float ExpansionStepU = 3.6f;
    float ExpansionStepV = 4.2f;
    float ExpansionBlurFactor = 0.0f;
    uint32_t ExpansionBlurCount = 5;
    // Entries 5-7 repeat entries 0-2, so every pass of a count up to 8 has values.
    float m_afShakeAngles[SHAKE_ENTRIES] = {0.0f, 1.5f, 1.0f, 0.5f, 0.0f, 0.0f, 1.5f, 1.0f};
    float m_afShakeSpeeds[SHAKE_ENTRIES] = {1.0f, -1.5f, 1.0f, -1.5f, 1.0f, 1.0f, -1.5f, 1.0f};
    float m_afShakeFactors[SHAKE_ENTRIES] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.1f, 0.2f, 0.3f};
    float Radius = 0.0f;
    float m_fShakeRadius = 0.0f;
    float BlurShakeLength = 1.0f;   // seconds; 0 or less: no decay
    float m_fShakeTime = 0.0f;      // seconds
    float BlurShakeSpeed = 1.0f;
    OvNodeBase* m_pMask = nullptr;  // counted
    OvString blurMaskUidStr;

private:
    void PlanFeedback(std::vector<OvMotionBlurOp>& rOps, uint32_t uiWidth, uint32_t uiHeight);
    void PlanExpansion(std::vector<OvMotionBlurOp>& rOps, uint32_t uiWidth, uint32_t uiHeight);
    void PlanShake(std::vector<OvMotionBlurOp>& rOps, uint32_t uiWidth, uint32_t uiHeight, float fDelta);
    void RunOps(const std::vector<OvMotionBlurOp>& rOps);
};
