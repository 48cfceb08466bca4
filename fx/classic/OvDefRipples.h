#pragma once
// OvDefRipples ('OPRP') and OvSgRipples ('OPRp'): ripples without a particle
// system. The instance keeps NumParticles x NumPointsMultiplier flat squares
// scattered over a 10 m square in its own horizontal plane (turning, scaling and
// moving with the node); each grows at Speed from nothing to ScaleX while it
// fades out, then waits a random time (a negative radius) and starts again
// elsewhere. Those within FalloffDistance of the camera are drawn as quads
// aligned with world X and Z, in joined strips of up to 500 in display list 3.
// Nothing is drawn until the first Update after construction or a reset.
//
// Ownership: counted nodes listed by the particle manager; the definition holds
// one reference on the material it found. Thread: main thread.
// Errors: a ripple count above the cap is cut and reported; without any
// material nothing is drawn.
#include <cstdint>
#include <vector>

#include "core/OvDefTransformNode.h"
#include "core/OvSgTransformNode.h"
#include "core/OvString.h"
#include "fx/classic/OvParticleEffectSupport.h"

class OvDefMaterialNode;

class OvDefRipples : public OvDefTransformNode
{
    OV_DECLARE_NODE_CLASS(OvDefRipples)

public:
    ~OvDefRipples() override;
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // The cached material let go, then the node's.
    void DeleteRuntimeData() override;
    // The material looked up afresh; the reset-pending flag set. Returns 1.
    int Reset(OvMessage* pMessage) override;
    // A material becomes the cached one and names MaterialDefUid; any other node changes nothing.
    void AttachNode(OvNodeBase* pNode) override;
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
    // The cached material, else the one MaterialDefUid names (then cached); one
    // more reference for the caller; null when none is found.
    OvDefMaterialNode* GetMaterial();

    // --- Fields, in the stored order ----------------------------------------------------
    float ScaleX = 1.0f;                    // metres: the radius at which a ripple ends
    float Speed = 1.0f;                     // metres per second of radius
    uint32_t NumParticles = 100;
    float m_afColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};   // "ColourRGB" red, green, blue and "ColourA"
    float FalloffDistance = 10.0f;          // metres: farther ripples are not drawn
    OvString MaterialDefUid;
    OvDefMaterialNode* m_pMaterial = nullptr;   // counted

private:
    void ReleaseMaterial();
};

class OvSgRipples : public OvSgTransformNode
{
    OV_DECLARE_NODE_CLASS(OvSgRipples)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    void DeleteRuntimeData() override;
    // The ripples made and scattered with a freshly seeded generator.
    int CreateRuntimeData() override;
    // The ripples made and scattered again; nothing drawn until the next Update.
    int Reset(OvMessage* pMessage) override;
    // Scatters after construction or a reset, then grows every ripple and
    // restarts those past ScaleX elsewhere after a wait.
    void Update() override;
    // The visible ripples' quads.
    void Render() override;
    // The spawn square with a cross through its centre, in the node's space.
    void DebugRender() override;

    // A point of the node's 10 m square, in world space.
    OvVector3 RandomSpawnPosition();
    // A radius in [0, ScaleX), a multiple of ScaleX / 1000.
    float NewRadius();

    // --- Fields -------------------------------------------------------------------------
    std::vector<OvVector3> m_Positions;     // world space
    std::vector<float> m_Radii;             // metres; negative: time left to wait
    std::vector<uint32_t> m_Visible;        // indices drawn by the last Render
    float NumPointsMultiplier = 1.0f;
    uint8_t m_uiPlace = 1;                  // 1: scatter at the next Update, draw nothing until then
    OvParticleEffectRandom m_Random;

private:
    void MakeRipples();
    OvDefRipples* GetRipplesDef() const;
};
