#pragma once
// OvDefStaticParticleNode ('OPPS'): the definition of the Static particle type,
// the base of every other classic type's definition. It holds what a particle is
// drawn with: the base and random colours, the scale range, the texture sheet
// (tiles, animation, mirroring), the material and the render list. The material
// is looked up lazily by name (then the associated node, then the material
// manager's default) and cached; a blooming material sends the type's quads to
// the bloom list whatever the default.
//
// Ownership: a counted definition listed by the particle manager; it holds one
// reference on its cached material, dropped with its runtime data, by Reset and
// by the destructor.
// Thread: main thread. Errors: nothing is reported; a missing material falls
// back as above.
#include <cstdint>

#include "core/OvString.h"
#include "core/OvVector3.h"
#include "core/OvfRGBA.h"
#include "fx/OvDefParticleNodeBase.h"

class OvDefMaterialNode;

// The list code a new definition draws into, and the bloom list.
inline constexpr int32_t OV_PARTICLE_DEFAULT_RENDER_LIST = 4;
inline constexpr int32_t OV_PARTICLE_BLOOM_RENDER_LIST = 1;

// "RenderListOverride": value 0 keeps the default list, value v files into list v - 1.
inline constexpr const char* OV_PARTICLE_RENDER_LIST_TEXTS[] = {
    "None",
    "RenderList_Default_Opaque",
    "RenderList_Bloom",
    "RenderList_Default_Reflection",
    "RenderList_Default_Alpha",
    "RenderList_Projector",
    "RenderList_ToShadowMap",
    "RenderList_Refraction",
    "RenderList_PrePostProc",
    "RenderList_PostProc",
    "RenderList_PostPostProc",
    "RenderList_OvRosRender",
    "RenderList_OvProjectedShadows",
    "RenderList_ToProjShadowTex0",
    "RenderList_ToProjShadowTex1",
    "RenderList_ToProjShadowTex2",
    "RenderList_ToProjShadowTex3",
    "RenderList_ToProjShadowTex4",
    "RenderList_ToProjShadowTex5",
    "RenderList_ToProjShadowTex6",
    "RenderList_ToProjShadowTex7",
    "RenderList_ToProjShadowTex8",
    "RenderList_ToProjShadowTex9",
    "RenderList_ToSky",
    "RenderList_Default_Layer",
    "RenderList_Accumulate",
    "RenderList_PreDOF",
    "RenderList_DOF",
    "RenderList_PostDOF",
    "RenderList_PostAccumulate",
};

class OvDefStaticParticleNode : public OvDefParticleNodeBase
{
    OV_DECLARE_NODE_CLASS(OvDefStaticParticleNode)

public:
    // Releases the cached material.
    ~OvDefStaticParticleNode() override;

    // Icon, the base attributes and this type's.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Drops the cached material, default list 4, looks the material up again,
    // marks the reset pending; returns 1.
    int Reset(OvMessage* pMessage) override;
    // Drops the cached material, then the definition's release.
    void DeleteRuntimeData() override;
    // A Static instance attached to its emitter; one reference for the caller.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;

    // The editor's hand-over: a material definition becomes the cached material
    // and names "MaterialUIDName" ("NoName" without a name); anything else is ignored.
    virtual void AssignMaterial(OvNodeBase* pNode);
    // The cached material, looked up when none is (see the header comment), with
    // one reference for the caller; may be null. Sets the default list to the
    // bloom list for a blooming material, else to 4 when it was negative.
    OvDefMaterialNode* GetMaterial();
    // The list code the type's quads go to: RenderListOverride - 1, or the
    // default list; the bloom list whenever the material blooms.
    uint32_t GetListCode(const OvDefMaterialNode* pMaterial) const;
    void ReleaseMaterial();

    // --- Fields, in order -------------------------------------------------------------
    uint32_t LockRandColComp = 0;
    OvfRGBA ColBase{1.0f, 1.0f, 1.0f, 1.0f};
    OvfRGBA ColRand{0.0f, 0.0f, 0.0f, 0.0f};
    uint32_t LockRandScaleAxes = 0;
    OvVector3 SclMin{1.0f, 1.0f, 1.0f};
    OvVector3 SclMax{1.0f, 1.0f, 1.0f};
    uint32_t AnimTexDim = 0;          // tiles per side; 0 or 1: the whole texture
    uint32_t FlipU = 0;
    uint32_t FlipV = 0;
    uint32_t RandomiseU = 0;
    uint32_t RandomiseV = 0;
    uint32_t TileAsTexture = 0;
    int32_t TileToUse = -1;           // read by the single-material type only
    float AnimTexLoops = 1.0f;        // passes over the life; tiles a second with AnimTexLoopsAsFps
    uint32_t AnimTexLoopsAsFps = 0;
    uint32_t FadeColoursOverLifetime = 0;
    OvDefMaterialNode* m_pMaterial = nullptr;   // counted; null until looked up
    OvString MaterialUIDName;
    int32_t m_iDefaultRenderList = OV_PARTICLE_DEFAULT_RENDER_LIST;
    uint32_t RenderListOverride = 0;
};

// True when the material sends what it draws to the bloom list.
bool OvParticleMaterialBlooms(const OvDefMaterialNode* pMaterial);
