#pragma once
// OvSgRenderNode: the scene-graph base of everything drawn from the scene graph
// (entities, areas, cube maps, particles, projectors, reflectors). On top of the
// transform node it carries the render flags, the colour modifiers, a fog and a
// scattering block, the display-list queue override ("RenderListOverride"), a
// second colour multiplier and a sort bias, and it runs its own render
// traversal: while the walk is inside a render node, that node's fog, scattering,
// attached lights and attached projectors are in force for everything below it.
// It also offers the subtree operations that every render node shares (hide by
// class, recolour, raise or lower render-flag bit 4, sort bias, mark override
// materials); they walk the subtree with an explicit stack, so a tree of any
// depth is walked without exhausting the call stack.
//
// Ownership: as OvSgTransformNode (reference counted, listed by its manager).
// The material override is a plain pointer to a material the caller keeps alive.
// Thread: main thread. Errors: nothing is reported.
#include <cstdint>

#include "core/OvSgTransformNode.h"
#include "render/OvRenderState.h"

// Render flags of a render instance (m_uiRenderFlags).
inline constexpr uint32_t OV_RNF_RESET_LIGHT_STACK = 0x4u;       // bit 2 "ResetLightStack"
inline constexpr uint32_t OV_RNF_WINDOW_SHARE = 0x8u;            // bit 3: shares a class with the window
inline constexpr uint32_t OV_RNF_RAISED = 0x10u;                 // bit 4: raised and lowered in a subtree
inline constexpr uint32_t OV_RNF_SAVED_LIGHT_MASK = 0x01FE0000u; // bits 17..24: saved light base

// Ext flag every render node carries: the update walk's scope mark, by which it
// knows the innermost render node.
inline constexpr uint32_t Bnf_RenderNodeMark = Bnf_UpdateScope;
// Class ids looked for on a node's class chain.
inline constexpr OvClassId OV_CLASS_ID_RENDER_NODE = OvMakeClassId("OSRN");

// Number of display-list queues a node may be redirected to ("RenderListOverride" 1..35).
inline constexpr int32_t OV_RENDER_LIST_OVERRIDE_COUNT = 35;

// The spherical-harmonics lighting block (192 bytes): flag word (bit 0: holds
// data), three words, nine coefficient vectors, then spare room.
struct OvShLightingBlock
{
    uint32_t m_uiFlags = 0;
    uint32_t m_auiWords[3] = {0, 0, 0};
    OvVector4 m_aCoefficients[9];
    OvVector4 m_aSpare[2];
};
static_assert(sizeof(OvShLightingBlock) == 192);

class OvSgRenderNode : public OvSgTransformNode
{
    OV_DECLARE_NODE_CLASS(OvSgRenderNode)

public:
    OvSgRenderNode();
    ~OvSgRenderNode() override;

    // --- Operations replaced --------------------------------------------------
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Nothing in the base: derived classes submit display-list entries.
    void Render() override {}
    // The scene traversal's visit of a render node: Traverse.
    void VisitRender(uint32_t uiMask) override { Traverse(uiMask); }
    // The render traversal of the node and its subtree (see the .cpp): the
    // node's fog, scattering, lights and projectors are in force below it.
    void Traverse(uint32_t uiMask);
    // Fog, scattering and attached lights; and their removal.
    void PushRenderLights() override;
    void PopRenderLights() override;
    void PushRenderProjectors() override;
    void PopRenderProjectors() override;

    // Sets the feature bits of the node's override materials (see
    // SetEntityMaterialFeatureBits); nothing for plain render nodes.
    virtual void FlagOverrideMaterials() {}

    // --- Subtree operations: the node itself, then its descendants in pre-order.
    // Siblings of the starting node are never visited. -------------------------
    // Every visited node, of any class, whose class chain holds the name gets
    // DisableRender set (bit 0 of bOn set) or cleared.
    virtual void SetDisableRenderByClass(const char* pcClassName, uint32_t bOn);
    // Render nodes copy the four floats into their second colour multiplier.
    virtual void SetColourMultiplierInTree(const float* pfColour);
    virtual void RaiseRenderFlagInTree();
    virtual void LowerRenderFlagInTree();
    virtual void SetSortBiasInTree(float fBias);
    // SetEntityMaterialFeatureBits on the node and every node of its subtree.
    virtual void FlagOverrideMaterialsInTree();

    // The render-node test: the class chain of the node holds 'OSRN'.
    static bool IsRenderNode(const OvNodeBase* pNode);

    // --- Fields -----------------------------------------------------------------
    uint32_t m_uiRenderFlags = 0;
    int32_t m_iRenderWord = -1;
    uint32_t m_uiSavedLightBase = 0;           // first-list base saved by the light scope
    int32_t RenderListOverride = 0;            // 0 none, v: queue v - 1
    OvRenderStateBlock m_State;                // fog, scattering, colours, flags, lighting
    OvRenderLodBlock m_Lod;                    // from the definition
    OvShLightingBlock m_ShLighting;            // light sample of entities
    OvVector3 m_LightDirection;                // dominant light direction of the sample
    OvNodeBase* m_pMaterialOverride = nullptr; // plain: copied into every entry
    OvVector4 m_SecondColourMul{1.0f, 1.0f, 1.0f, 1.0f};
    float m_fSortBias = 0.0f;                  // added to the sort keys of the node's entries

protected:
    // The steps every render-node visit opens with: lights and projectors
    // pushed, then the pre-render hook, Render (skipped while rendering is
    // disabled or a reset is pending) and the post-render hook.
    void PushScopeAndRender();
    // The closing steps: projectors, then lights, taken off again.
    void PopRenderScope();

private:
    // Counts saved by the push, restored by the pop.
    uint32_t m_uiSavedGlobalLights = 0;
    uint32_t m_uiSavedLocalLights = 0;
    uint32_t m_uiSavedProjectors = 0;
    bool m_bPushedFog = false;
    bool m_bPushedScatter = false;
};

// Mixes a light sample into an accumulator: a source without data (flag bit 0
// clear) leaves it unchanged; else the accumulator is marked as holding data and
// gains fWeight times each of the 36 coefficient floats. Answers rAccumulator.
OvShLightingBlock& AccumulateShLighting(OvShLightingBlock& rAccumulator, const OvShLightingBlock& source,
                                        float fWeight);
// The 28 vertex-program floats of a block: seven vectors of the nine
// coefficient vectors rearranged for the programs' evaluation.
void PackShLightingConstants(const OvShLightingBlock& block, float* pfOut);
// For an entity: bits 5 and 6 of the key modifier word and ext bit 31 of the
// base material of every override. Nothing for other nodes or null.
void SetEntityMaterialFeatureBits(OvSgNode* pNode);
