#pragma once
// Screen flash ('OXSF' / 'OXSf'): one colour laid over the whole window that
// fades out (linearly, or in and out along a sine) over the definition's
// "FlashLength". Trigger restarts the flash at the peak; an instance that
// updates from creation flashes once by itself. The quad goes through the
// primitive manager's full-window quad into queue 7 "RenderList_PrePostProc";
// the flash takes no display-list entry of its own and tests no suppression.
//
// Ownership: the instance reads its definition's settings through the
// definition reference every instance holds; it owns nothing else. Thread:
// main thread. Errors: an instance without a definition does nothing.
#include "core/OvfRGBA.h"
#include "render/post/OvScreenEffect.h"

class OvDefSfxScreenFlash : public OvDefScreenEffect
{
    OV_DECLARE_NODE_CLASS(OvDefSfxScreenFlash)

public:
    // "FlashLength", "Colour", "ColourAlpha" (the alpha of "Colour"), "FadeStrategy".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;

    float FlashLength = 1.0f;                        // seconds
    OvfRGBA Colour{1.0f, 1.0f, 1.0f, 1.0f};          // alpha is "ColourAlpha"
    uint32_t FadeStrategy = 0;                       // 1 sine in and out, else linear fade-out

protected:
    OvSgNode* NewInstance() const override;
};

class OvSgSfxScreenFlash : public OvSgScreenEffect
{
    OV_DECLARE_NODE_CLASS(OvSgSfxScreenFlash)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Elapsed 0, the definition's colour and peak alpha, then the base trigger.
    int Trigger(OvMessage* pMessage) override;
    // The base reset, then elapsed 0, white, alpha 0.
    int Reset(OvMessage* pMessage) override;
    // Envelope from the elapsed time before this frame's delta is added.
    void Update() override;
    // The full-window quad in list code 7 while the alpha is above 0.
    void Render() override;

    // The colour word of the current colour and alpha (each channel x 255,
    // clamped to 0..255, truncated).
    uint32_t GetColourWord() const;

    float m_fElapsed = 0.0f;   // seconds since the flash started
    float m_fRed = 1.0f;
    float m_fGreen = 1.0f;
    float m_fBlue = 1.0f;
    float m_fAlpha = 0.0f;

private:
    const OvDefSfxScreenFlash* Definition() const;
};
