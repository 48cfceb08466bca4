#pragma once
// OvSectionSubmitServices: what the entity section submit (OvSgEntityNode::
// SubmitSection) needs of subsystems above render/: the material side (a
// material's shader-code state, the screen target of the refraction case, the
// depth-only clone from the material manager's pool of temporary materials),
// the effects manager's bloom switch, the debug overlay's level filter and the
// shadow manager's entity hook; and OvAnimatorMorphWeights, through which the
// submit reads an animator's morph-target weights.
//
// Who implements what: render/gl's OvMaterialEntityAccess derives from this
// interface as well as from OvEntityMaterialAccess, so the material manager's
// installation of its accessor installs these services too. A test installs
// its own with OvSetSectionSubmitServices. With neither, the default answers
// "nothing": shader code 0, no screen target, no clone, the effects stand-in's
// bloom switch, level filter -1, an empty hook. The animator class (anim/)
// derives from OvAnimatorMorphWeights; a node that does not is no morph source.
//
// Ownership: the installed object is not owned by the slot and must outlive its
// installation. A clone belongs to the material pool for the frame being built.
// Thread: main thread. Errors: a missing service answers null or 0 and the submit
// leaves out the step that needed it.
#include <cstdint>

class OvNodeBase;
struct OvDisplayListEntry;

// Shader-code state of a screen-refraction material: Sb_Custom and effect code 11.
inline constexpr uint32_t OV_SHADER_CODE_SCREEN_REFRACTION = 23;
inline constexpr uint32_t OV_SHADER_CODE_MASK = 0x7Fu;
// The pooled screen target the refraction case samples: category 7, 512 wide.
inline constexpr uint32_t OV_REFRACTION_TARGET_CATEGORY = 7;
inline constexpr uint32_t OV_REFRACTION_TARGET_SIZE = 512;

class OvSectionSubmitServices
{
public:
    virtual ~OvSectionSubmitServices() = default;

    // Key word 0 ("ShaderCodeState") of a material; 0 for null or a node that is
    // not a material.
    virtual uint32_t GetShaderCodeState(const OvNodeBase* pMaterial) const;
    // The refraction case's change of the section's material: a material with
    // exactly one stage gets a second (empty) one; then stage 1 samples the pooled
    // screen target (category 7, 512). 1 when stage 1 now holds the target.
    virtual int AttachScreenTarget(OvNodeBase* pMaterial) const;
    // A material of the pool of temporary materials holding a copy of pMaterial
    // with the colour write masks off, DepthWrite on and Cull "Off (Backfaces on)";
    // null when there is no pool, no material or the pool is empty.
    virtual OvNodeBase* MakeDepthOnlyClone(OvNodeBase* pMaterial) const;

    // The effects manager's bloom switch: not 0, sections marked for bloom get a
    // copy in the bloom queue.
    virtual uint32_t GetBloomSwitch() const;
    // The debug overlay's level filter: -1 all sections, else only sections whose
    // level nibble equals it (OvGetEntityDebugFilter).
    virtual int32_t GetLevelFilter() const;
    // The shadow manager's entity hook (EntityDebugHookNoOp).
    virtual void ShadowEntityHook(OvDisplayListEntry* pEntry) const;
};

// The services in force: the installed ones, else the material accessor's when
// it offers them, else the default.
const OvSectionSubmitServices& OvGetSectionSubmitServices();
// Installs (null: uninstalls) services; not owned.
void OvSetSectionSubmitServices(const OvSectionSubmitServices* pServices);

// The shadow manager's entity hook: empty.
void EntityDebugHookNoOp(OvNodeBase* pShadowManager, OvDisplayListEntry* pEntry);

// An animator's morph-target weights: the channel count of its definition and the
// weight of a channel's record in frame buffer uiBuffer (0 or 1).
class OvAnimatorMorphWeights
{
public:
    virtual ~OvAnimatorMorphWeights() = default;
    virtual uint32_t GetMorphChannelCount() const = 0;
    // 0 for a channel at or past the count.
    virtual float GetChannelWeight(uint32_t uiBuffer, uint32_t uiChannel) const = 0;
};
