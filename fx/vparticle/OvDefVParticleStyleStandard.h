#pragma once
// OvDefVParticleStyleStandard ('OVPD'): the standard style's definition: what
// decides a camera-facing particle's look and life (material, colour range and
// colour over life, scale range and scale over life, acceleration, the tiles of
// a tile sheet). Its instances spawn with it; the standard pool reads it every
// frame to age, fade and draw the particles.
//
// Ownership: a counted definition listed by the V-particle manager. The ramps
// and the material are counted references; the tile table is its own.
// Thread: main thread. Errors: Reset drops references of the wrong class; a
// colour ramp of another class than the vector4 key list is never read.
#include <cstdint>
#include <vector>

#include "core/OvVector4.h"
#include "fx/vparticle/OvDefVParticleStyleBase.h"
#include "fx/vparticle/OvVParticlePoolBase.h"

class OvDefMaterialNode;
class OvDefRamp;
class OvDefRampMultiPointVector4;

// The fade curves of "AlphaFade" and "ScaleFade".
enum : uint32_t
{
    OV_VFADE_NONE = 0,   // "n/a": the ramp (or, for the scale, "ScalePerS") applies
    OV_VFADE_OUT = 1,
    OV_VFADE_IN = 2,
    OV_VFADE_IN_OUT = 3,
    OV_VFADE_OUT_IN = 4,
};
// "TexTilesMode".
enum : uint32_t
{
    OV_VTILES_STATIC = 0,
    OV_VTILES_RANDOM = 1,
    OV_VTILES_ANIMATE = 2,
};

// The value of a vector4 key-list ramp at t: the first or last value outside the
// keys, else the straight blend of the two keys around t; zero without keys.
OvVParticleRow VParticleRampLookup(const OvDefRampMultiPointVector4* pRamp, float fTime);

class OvDefVParticleStyleStandard : public OvDefVParticleStyleBase
{
    OV_DECLARE_NODE_CLASS(OvDefVParticleStyleStandard)

public:
    OvDefVParticleStyleStandard();
    // Releases the two ramps and the material.
    ~OvDefVParticleStyleStandard() override;

    // The base's "LifeMin" and "LifeMax", then the groups Material, Colour,
    // Scale, Motion and Tiles.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Without "ReferenceMaterial": 0 and nothing else. Otherwise references of the
    // wrong class are dropped, the tiles rebuilt, the reset marked pending: 1.
    int Reset(OvMessage* pMessage) override;
    // A standard style instance below pParent, one reference for the caller.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;

    // The tile table from "TexTilesDim": D x D rectangles row by row (rows along
    // v), or the one whole rectangle for 0.
    void RebuildTiles();
    // Tile i, or the zero rectangle past the table.
    OvVParticleRow GetTile(uint32_t uiTile) const;
    // The colour ramp when it is a vector4 key list with keys; anything else
    // attached there is ignored.
    const OvDefRampMultiPointVector4* GetColourRamp() const;
    OvDefRamp* GetScaleRamp() const;

    // --- Attributes, in order -------------------------------------------------------------
    OvNodeBase* ReferenceMaterial = nullptr;   // counted; an OvDefMaterialNode after Reset
    uint32_t LitParticles = 0;
    uint32_t AlphaFade = OV_VFADE_NONE;
    OvNodeBase* AttachColourRamp = nullptr;    // counted
    uint32_t LockColourRand = 1;
    OvVector4 ColourMin{1.0f, 1.0f, 1.0f, 1.0f};
    OvVector4 ColourMax{1.0f, 1.0f, 1.0f, 1.0f};
    uint32_t ColourLifetime = 0;
    uint32_t ScaleFade = OV_VFADE_NONE;
    OvNodeBase* AttachScaleRamp = nullptr;     // counted
    uint32_t LockScaleRand = 1;
    OvVector4 ScaleMin{1.0f, 1.0f, 1.0f, 1.0f};
    OvVector4 ScaleMax{1.0f, 1.0f, 1.0f, 1.0f};
    OvVector4 ScalePerS{0.0f, 0.0f, 0.0f, 0.0f};   // x, y, z read
    OvVector4 PosRotOffset{0.0f, 0.0f, 0.0f, 0.0f};
    float AccMin = 0.0f;
    float AccMax = 0.0f;
    uint32_t TexTilesDim = 1;
    uint32_t TexTilesMode = OV_VTILES_STATIC;
    uint32_t TexTilesArg = 0;

    std::vector<OvVParticleRow> m_Tiles;   // u min, v min, u max, v max
};
