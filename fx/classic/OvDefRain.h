#pragma once
// OvDefRain ('OPRR') and OvSgRain ('OPRr'): rain without a particle system. The
// instance keeps NumParticles x NumPointsMultiplier drops in a box around its
// position (a 10 m square scaled by the node's diagonal, from GroundHeight up to
// the node's height), lets them fall at Speed and puts each drop that passes
// the ground back just above the top. The drops within FalloffDistance of the
// camera are drawn as streaks facing the camera's right axis, in joined strips
// of up to 500 quads in display list 3. For three frames after its runtime data
// are made or reset the drops are scattered anew each frame and nothing is drawn.
//
// Ownership: counted nodes listed by the particle manager; the definition holds
// one reference on the material it found. Thread: main thread.
// Errors: a drop count above the cap is cut and reported; without any material
// nothing is drawn.
#include <cstdint>
#include <vector>

#include "core/OvDefTransformNode.h"
#include "core/OvSgTransformNode.h"
#include "core/OvString.h"
#include "fx/classic/OvParticleEffectSupport.h"

class OvDefMaterialNode;

class OvDefRain : public OvDefTransformNode
{
    OV_DECLARE_NODE_CLASS(OvDefRain)

public:
    ~OvDefRain() override;
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // True; nothing more.
    int CreateRuntimeData() override { return 1; }
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
    // The cached material, else the one named by MaterialUIDName, else the
    // associated node when a material, else the default material (then cached);
    // one more reference for the caller; null only without any material.
    OvDefMaterialNode* GetMaterial();

    // --- Fields, in the stored order ----------------------------------------------------
    OvString MaterialUIDName;
    float ScaleX = 1.0f;                    // streak half-width along the camera's right axis
    float ScaleY = 1.0f;                    // streak half-height along world Y
    float Speed = 1.0f;                     // metres per second
    uint32_t NumParticles = 100;
    float m_afColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};   // "ColourRGB" red, green, blue and "ColourA"
    float FalloffDistance = 10.0f;          // metres: farther drops are not drawn
    OvDefMaterialNode* m_pMaterial = nullptr;   // counted
};

class OvSgRain : public OvSgTransformNode
{
    OV_DECLARE_NODE_CLASS(OvSgRain)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    void DeleteRuntimeData() override;
    // The drops made and scattered with a freshly seeded generator; settles for three frames.
    int CreateRuntimeData() override;
    // The drops made and scattered again (the generator keeps its sequence); settles for three frames.
    int Reset(OvMessage* pMessage) override;
    // Scatters while settling, then lets every drop fall and wraps those below the ground.
    void Update() override;
    // The visible drops' streaks.
    void Render() override;
    // The four vertical edges of the volume from GroundHeight to the node's height.
    void DebugRender() override;

    // A drop anywhere in the volume.
    void PlaceDrop(OvVector3& rDrop);

    // --- Fields -------------------------------------------------------------------------
    std::vector<OvVector3> m_Drops;         // world space
    std::vector<uint32_t> m_Visible;        // indices of the drops drawn by the last Render
    float NumPointsMultiplier = 1.0f;
    float GroundHeight = 0.0f;              // world Y of the volume's bottom
    uint8_t m_uiSettle = 3;                 // frames left of scattering
    OvParticleEffectRandom m_Random;

private:
    void MakeDrops();
    OvDefRain* GetRainDef() const;
};

// The frames rain scatters its drops after being made or reset.
inline constexpr uint8_t OV_RAIN_SETTLE_FRAMES = 3;
