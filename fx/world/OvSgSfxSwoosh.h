#pragma once
// OvDefSfxSwoosh ('OXSW') and OvSgSfxSwoosh ('OXSw'): the translucent trail a
// moving blade leaves. The blade runs from the node's world position "Length"
// units along its world Z axis. Update queues the node on the window manager's
// late-update list and moves the pulse phase; LateUpdate, after the frame's
// movement and physics, samples the blade into a ring of 100 edges whenever it
// has swept sideways far enough; Render draws the ring as one fading triangle
// list (with optional zero-alpha fringes and a pulse line) on list code 7 with
// a pooled material of the frame. The enemy weapons shape a beam through the
// four setters every frame.
//
// Ownership: nodes of the sfx manager; the ring is a fixed array inside the
// instance, the pooled material is the material manager's. Thread: main
// thread. Errors: none are reported; a degenerate blade adds nothing.
#include <cstdint>

#include "core/OvDefTransformNode.h"
#include "core/OvSgTransformNode.h"
#include "core/OvfRGBA.h"

// "Flags" bits of the definition.
inline constexpr uint32_t OV_SWOOSH_HARD_EDGE = 0x1u;
inline constexpr uint32_t OV_SWOOSH_PULSE = 0x2u;
inline constexpr uint32_t OV_SWOOSH_PULSE_LOOP = 0x4u;
inline constexpr uint32_t OV_SWOOSH_LINEAR_FADE_OFF = 0x8u;
inline constexpr uint32_t OV_SWOOSH_OVERRIDE_START = 0x10u;
inline constexpr uint32_t OV_SWOOSH_LINEAR_PULSE = 0x20u;
inline constexpr uint32_t OV_SWOOSH_FIXED_WIDTH = 0x40u;

inline constexpr uint32_t OV_SWOOSH_RING = 100;
// The display-list queue of the trail ("RenderList_PrePostProc").
inline constexpr uint32_t OV_SWOOSH_LIST = 7;

class OvDefSfxSwoosh : public OvDefTransformNode
{
    OV_DECLARE_NODE_CLASS(OvDefSfxSwoosh)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
    // An edit that leaves "Quads" below 2 raises it to 2.
    void OnAttributesChanged(int iReason) override;

    // "Quads" as the sampling and drawing use it: at least 2 (loaded data may hold less).
    uint32_t UsedQuads() const { return Quads < 2 ? 2u : Quads; }

    uint32_t Flags = 0;
    float Pulse_Position = 0.0f;     // phase at reset, 0..1
    float Pulse_Speed = 1.0f;        // phase per second; the sign gives the first direction
    uint32_t Quads = 64;
    float Width = 10.0f;             // trail extent, as sideways travel of the blade
    float Length = 10.0f;            // blade length, world units
    float Soft_Edge_Width = 0.1f;    // world units
    OvfRGBA Start_Colour{1.0f, 1.0f, 1.0f, 0.5f};
    OvfRGBA End_Colour{1.0f, 1.0f, 1.0f, 0.5f};
    OvfRGBA Pulse_Colour{1.0f, 1.0f, 1.0f, 1.0f};
};

// One stored blade edge.
struct OvSwooshSample
{
    OvVector3 m_vBase;
    OvVector3 m_vTip;
    uint32_t m_bKey = 0;   // the first sample or a stored turning edge
};

class OvSgSfxSwoosh : public OvSgTransformNode
{
    OV_DECLARE_NODE_CLASS(OvSgSfxSwoosh)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Empties the ring, then the transform node's reset.
    int Reset(OvMessage* pMessage) override;
    // Width, length, colours and pulse state from the definition.
    void PostReset() override;
    // The current blade and the drawn samples as debug lines.
    void DebugRender() override;
    void Render() override;
    // Joins the late-update list and moves the pulse phase.
    void Update() override;
    // Samples the blade once the frame's movement is final.
    void LateUpdate() override;

    // The weapon code's setters: stored as they come; Length acts at the next
    // LateUpdate, the colours at the next Render, PostReset replaces them all.
    void SetLength(float fLength) { Length = fLength; }
    void SetStartColour(const OvfRGBA& colour) { Start_Colour = colour; }
    void SetEndColour(const OvfRGBA& colour) { End_Colour = colour; }
    void SetPulseStartColour(const OvfRGBA& colour) { Pulse_Start_Colour = colour; }

    OvDefSfxSwoosh* GetSwooshDefinition() const;
    // Stores an edge when the blade has swept far enough from the newest sample.
    void AddSample(const OvVector3& base, const OvVector3& tip);
    // The sideways distance of the newest sample from the blade line.
    float SweepDistance(const OvVector3& base, const OvVector3& tip) const;
    const OvSwooshSample& GetSample(uint32_t uiBack) const;

    float m_fWidth = 10.0f;
    float Length = 10.0f;
    OvfRGBA Start_Colour{1.0f, 1.0f, 1.0f, 0.5f};
    OvfRGBA End_Colour{1.0f, 1.0f, 1.0f, 0.5f};
    OvfRGBA Pulse_Start_Colour{1.0f, 1.0f, 1.0f, 1.0f};
    float m_fPulsePhase = 0.0f;
    uint32_t m_bPulseForward = 1;
    OvVector3 m_vPendingBase;
    OvVector3 m_vPendingTip;
    float m_fPendingSweep = 0.0f;
    OvSwooshSample m_Samples[OV_SWOOSH_RING];
    uint16_t m_uiSampleCount = 0;
    uint16_t m_uiNewestSample = 0;

private:
    void StoreSample(const OvVector3& base, const OvVector3& tip, uint32_t bKey);
    // Pending sweep over the sampling step, within 0..1.
    float PendingFraction(const OvDefSfxSwoosh& rDef) const;
};
