/*
 * Runs the render traversal of a scene-graph node and the operations that change a whole subtree.
 * Traverse pushes the node's fog, scattering, lights and projectors onto shared stacks, renders
 * the node, visits its children inside that scope and then takes the scope off again. The push
 * saves the old counts in the node itself, so there is room for one open scope per node and each
 * push needs its pop before the next. The subtree operations share one pre-order walk and differ
 * in the step they apply. The rest declares the editor attributes and mixes and packs
 * spherical-harmonics lighting.
 */
#include "render/OvSgRenderNode.h"

#include <cstring>
#include <vector>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvTransformNeighbours.h"
#include "render/OvEntityStandIns.h"
#include "render/OvDisplayList.h"
#include "world/OvWorldRecords.h"

// Not stored in images; the size is the class's recorded object size.
static constexpr uint32_t OV_SG_RENDER_NODE_OBJECT_SIZE = 1184;

OV_RTTI OvSgRenderNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgRenderNode", &OvSgTransformNode::s_Rtti,
                               OV_CLASS_ID_RENDER_NODE, 0, OV_SG_RENDER_NODE_OBJECT_SIZE, nullptr,
                               &OvNewObject<OvSgRenderNode>);

namespace
{
// True when the flags hold every bit of the mask: flags 0x5 pass mask 0x4 but fail mask 0x6. A
// zero mask passes for any flags.
bool HasMask(uint32_t uiFlags, uint32_t uiMask)
{
    return (uiFlags & uiMask) == uiMask;
}

// Calls fnStep on pStart, then on every descendant in pre-order (each node before
// its children, children in sibling order). The walk keeps its own stack: the
// deepest tree costs heap, never call stack.
template <class Step>
void WalkSubtree(OvSgNode* pStart, Step&& fnStep)
{
    if (!pStart)
        return;
    // The start node is handled outside the loop so that its own siblings are not put on the
    // stack. The step runs before a node's links are read, so it must neither free nor unlink the
    // node it is given.
    fnStep(pStart);
    std::vector<OvSgNode*> stack;
    if (pStart->GetFirstChild())
        stack.push_back(pStart->GetFirstChild());
    while (!stack.empty())
    {
        OvSgNode* pNode = stack.back();
        stack.pop_back();
        fnStep(pNode);
        // The next sibling waits below the children, so the children come first.
        OvSgNode* pSibling = pNode->GetNextSibling();
        // A sibling link that leads back to the parent counts as the end of the chain; following
        // it would walk the parent's children again without end.
        if (pSibling && pSibling != pNode->GetParent())
            stack.push_back(pSibling);
        if (pNode->GetFirstChild())
            stack.push_back(pNode->GetFirstChild());
    }
}

// Applies the step to render nodes alone. Other nodes are passed over, but their children are
// still walked, so a render node below a plain transform is reached too.
template <class Step>
void WalkRenderNodes(OvSgNode* pStart, Step&& fnStep)
{
    WalkSubtree(pStart, [&fnStep](OvSgNode* pNode) {
        if (OvSgRenderNode::IsRenderNode(pNode))
            if (auto* pRender = dynamic_cast<OvSgRenderNode*>(pNode))
                fnStep(pRender);
    });
}
}  // namespace

OvSgRenderNode::OvSgRenderNode()
{
    m_uiExtFlags |= Bnf_CustomRenderVisit | Bnf_RenderNodeMark;
}

OvSgRenderNode::~OvSgRenderNode() = default;

bool OvSgRenderNode::IsRenderNode(const OvNodeBase* pNode)
{
    return OvSgTransformNode::HasClassIdOnChain(pNode, OV_CLASS_ID_RENDER_NODE);
}

void OvSgRenderNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // An exact class test, not a kind-of test: for an instance of a derived class this function
    // declares nothing.
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    // iBit selects a single bit of the field, and -1 means the whole field. "ResetLightStack"
    // passes 2, which is 1 << 2 = 0x4, the value of OV_RNF_RESET_LIGHT_STACK.
    auto declare = [pRoot](const char* pcName, uint32_t uiKind, void* pField, int32_t iCount = 1,
                           int32_t iBit = -1) {
        return pRoot->AddAttribute(pcName, MakeAttributeType(uiKind), pField, iCount, iBit, 0xFFFFFFFFu, nullptr);
    };
    OvRenderColours& c = m_State.m_Colours;
    OvFogBlock& fog = m_State.m_Fog;
    OvScatterBlock& scatter = m_State.m_Scatter;
    declare("ResetLightStack", 0x10005u, &m_uiRenderFlags, 1, 2);
    declare("Colour Modifiers", 0x10900u, nullptr, 0);
    // The add and multiply colours are each declared twice, under two names and two kinds. Both
    // names point to the same field, so a change through one shows in the other.
    declare("m_ColourAdd", 0x11u, &c.ColourAdd);
    declare("m_ColourMul", 0x11u, &c.ColourMul);
    declare("ColourAdd", 0x210u, &c.ColourAdd);
    declare("ColourMul", 0x210u, &c.ColourMul);
    declare("GlowColourMul", 0x210u, &c.GlowColourMul);
    declare("GlowColourAdd", 0x210u, &c.GlowColourAdd);
    declare("BloomColourMul", 0x210u, &c.BloomColourMul);
    declare("BloomColourAdd", 0x210u, &c.BloomColourAdd);
    declare("AccumulateColourMul", 0x210u, &c.AccumulateColourMul);
    declare("AccumulateColourAdd", 0x210u, &c.AccumulateColourAdd);
    declare("EnableGlow", 0x405u, &c.EnableGlow);
    declare("EnableBloom", 0x405u, &c.EnableBloom);
    declare("EnableAccumulate", 0x405u, &c.EnableAccumulate);
    declare("ForcedAlphaEpsilon", 0x7u, &c.ForcedAlphaEpsilon);
    declare("Effect Modifiers", 0x10900u, nullptr, 0);
    declare("Fog Settings", ATTR_KIND_GROUP_HEADER, nullptr, -1);
    declare("FogNear", 0x7u, &fog.FogNear);
    declare("FogFar", 0x7u, &fog.FogFar);
    declare("FogMin", 0x7u, &fog.FogMin);
    declare("FogMax", 0x7u, &fog.FogMax);
    declare("FogColour", 0x511u, &fog.FogColour);
    // Points into FogColour, so this attribute and the one above share the alpha value.
    declare("FogColourA", 0x10007u, &fog.FogColour.a);
    declare("Atmos Scatter Settings", ATTR_KIND_GROUP_HEADER, nullptr, -1);
    declare("RaylieghHeight", 0x7u, &scatter.RaylieghHeight);
    declare("RaylieghScatter", 0xFu, &scatter.RaylieghScatter);
    declare("MieHeight", 0x7u, &scatter.MieHeight);
    declare("MieScatter", 0xFu, &scatter.MieScatter);
    declare("MieScatterParams", 0x10u, &scatter.MieScatterParams);
    declare("SunIntensity", 0x10307u, &scatter.SunIntensity);
    declare("DepthMultiplier", 0x7u, &scatter.DepthMultiplier);
    declare("Render List", ATTR_KIND_GROUP_HEADER, nullptr, -1);
    if (OvAttribute* pOverride = declare("RenderListOverride", 0x706u, &RenderListOverride))
    {
        // Value 0 is "NoOverride" and value v stands for queue v - 1, so the names must be added
        // in exactly this order.
        pOverride->m_Type.m_Min = 0;
        pOverride->m_Type.m_Max = uint32_t(OV_RENDER_LIST_OVERRIDE_COUNT);
        pOverride->AddEnumName("NoOverride");
        // The queue names without their "RenderList_" prefix, in queue order.
        for (uint32_t uiQueue = 0; uiQueue < OV_DISPLAY_LIST_COUNT; ++uiQueue)
        {
            const char* pcName = OvGetDisplayListName(uiQueue);
            if (pcName && std::strncmp(pcName, "RenderList_", 11) == 0)
                pcName += 11;
            // A queue without a name still gets an entry; leaving it out would shift the value of
            // each later queue by one.
            pOverride->AddEnumName(pcName ? pcName : "");
        }
    }
    declare("m_bAllowRenderTargetRender", 0x10405u, &m_uiRenderFlags, 1, 8);
}

// --- Render traversal ----------------------------------------------------------------

void OvSgRenderNode::PushScopeAndRender()
{
    // The scope is open before the hooks run, so both hooks and Render see this node's lights and
    // projectors. The hooks run even when Render is skipped.
    PushRenderLights();
    PushRenderProjectors();
    if (m_pPreRenderHook)
        m_pPreRenderHook->PreRenderHook(this);
    if (!(m_uiExtFlags & Bnf_DisableRender) && !(m_uiBaseFlags & Bnf_ResetPending))
        Render();
    if (m_pPostRenderHook)
        m_pPostRenderHook->PostRenderHook(this);
}

void OvSgRenderNode::PopRenderScope()
{
    // Undoes the pushes in reverse order.
    PopRenderProjectors();
    PopRenderLights();
}

void OvSgRenderNode::Traverse(uint32_t uiMask)
{
    // A node that is out of service or lacks a bit of the mask is left out with its subtree, but
    // its siblings below are still visited.
    if (!(m_uiExtFlags & Bnf_AsyncOutOfService) && HasMask(m_uiBaseFlags, uiMask))
    {
        PushScopeAndRender();
        // One call covers the children: a first child goes on to its own siblings, and all of that
        // happens before this node's scope is popped.
        if (m_pFirstChild)
            VisitSceneNode(m_pFirstChild, uiMask);
        // Always, unlike the plain visit: a render node that was walked is visible.
        m_uiBaseFlags |= Bnf_Visible;
        PopRenderScope();
    }
    // The first node of a sibling chain visits the others. With siblings A, B and C, A visits B
    // and C, while those two have a previous sibling and stop here, so none is visited twice. This
    // comes after the pop, so the siblings do not inherit this node's fog or lights.
    if (!m_pPrevSibling)
    {
        for (OvSgNode* pSibling = m_pNextSibling; pSibling; pSibling = pSibling->GetNextSibling())
            VisitSceneNode(pSibling, uiMask);
    }
}

void OvSgRenderNode::PushRenderLights()
{
    OvLightStacks& lights = OvGetLightStacks();
    // The pop undoes exactly what was pushed, even when the values change meanwhile.
    m_bPushedFog = m_State.m_Fog.FogFar > 0.0f;
    // The stack takes a pointer to the node's own block, not a copy, so the node must stay alive
    // until the pop.
    if (m_bPushedFog)
        lights.m_FogStack.push_back(&m_State.m_Fog);
    m_bPushedScatter = m_State.m_Scatter.RaylieghHeight > 0.0f;
    if (m_bPushedScatter)
        lights.m_ScatterStack.push_back(&m_State.m_Scatter);
    if (m_uiRenderFlags & OV_RNF_RESET_LIGHT_STACK)
    {
        // The subtree's light scope starts at the current tops; the ancestors'
        // bases are kept in the node until the pop.
        OvLightListBases& bases = OvGetLightListBases();
        m_uiSavedLightBase = bases.m_uiLocalBase;
        bases.m_uiLocalBase = lights.m_uiLocalCount;
        // The global base shares the flag word, in bits 17 to 24: a base of 5 is stored as 0xA0000
        // and shifted back to 5 by the pop. Eight bits are kept, so the base must stay below 256.
        // The old bits are masked out first, or they would mix with the new value.
        m_uiRenderFlags = (m_uiRenderFlags & ~OV_RNF_SAVED_LIGHT_MASK) | ((bases.m_uiGlobalBase & 0xFFu) << 17);
        bases.m_uiGlobalBase = lights.m_uiGlobalCount;
    }
    // Taken before this node's lights are activated, so that the pop can drop them by putting the
    // counts back.
    m_uiSavedGlobalLights = lights.m_uiGlobalCount;
    m_uiSavedLocalLights = lights.m_uiLocalCount;
    for (uint32_t i = 0; i < m_Lights.m_uiCount; ++i)
        ActivateSceneLight(static_cast<OvNodeBase*>(m_Lights.Get(i)), lights);
}

void OvSgRenderNode::PopRenderLights()
{
    OvLightStacks& lights = OvGetLightStacks();
    // Takes off the top entry, which is this node's own as long as the scopes opened below it have
    // already been popped.
    if (m_bPushedFog && !lights.m_FogStack.empty())
        lights.m_FogStack.pop_back();
    if (m_bPushedScatter && !lights.m_ScatterStack.empty())
        lights.m_ScatterStack.pop_back();
    m_bPushedFog = m_bPushedScatter = false;
    // Going back to the saved counts removes the lights without searching for them: with 3 local
    // lights before the push and 5 after it, the count returns to 3.
    lights.m_uiGlobalCount = m_uiSavedGlobalLights;
    lights.m_uiLocalCount = m_uiSavedLocalLights;
    // The flag is read again here, not remembered as for fog, so it must keep its value between
    // the push and the pop.
    if (m_uiRenderFlags & OV_RNF_RESET_LIGHT_STACK)
    {
        OvLightListBases& bases = OvGetLightListBases();
        bases.m_uiLocalBase = m_uiSavedLightBase;
        bases.m_uiGlobalBase = (m_uiRenderFlags & OV_RNF_SAVED_LIGHT_MASK) >> 17;
        m_uiSavedLightBase = 0;
        m_uiRenderFlags &= ~OV_RNF_SAVED_LIGHT_MASK;
    }
}

void OvSgRenderNode::PushRenderProjectors()
{
    // The result is kept as the count to which PopRenderProjectors returns.
    m_uiSavedProjectors = ActivateSceneProjectors(m_Projectors, OvGetLightStacks());
}

void OvSgRenderNode::PopRenderProjectors()
{
    OvGetLightStacks().m_uiProjectorCount = m_uiSavedProjectors;
}

// --- Subtree operations ------------------------------------------------------------------

void OvSgRenderNode::SetDisableRenderByClass(const char* pcClassName, uint32_t bOn)
{
    // Bit 0 alone decides, so a value of 2 clears the flag just as 0 does.
    const bool bSet = (bOn & 1u) != 0;
    WalkSubtree(this, [pcClassName, bSet](OvSgNode* pNode) {
        // A node of another class is left as it is, but the walk still goes on to its children. On
        // a render node the flag suppresses Render alone; Traverse still opens its scope and
        // visits its subtree.
        if (!OV_RTTI::IsKindOfByName(pNode->GetRtti(), pcClassName))
            return;
        if (bSet)
            pNode->m_uiExtFlags |= Bnf_DisableRender;
        else
            pNode->m_uiExtFlags &= ~Bnf_DisableRender;
    });
}

void OvSgRenderNode::SetColourMultiplierInTree(const float* pfColour)
{
    if (!pfColour)
        return;
    // Four floats are read once, before the walk, so the caller's array must hold at least four.
    const OvVector4 colour(pfColour[0], pfColour[1], pfColour[2], pfColour[3]);
    WalkRenderNodes(this, [&colour](OvSgRenderNode* pNode) { pNode->m_SecondColourMul = colour; });
}

void OvSgRenderNode::RaiseRenderFlagInTree()
{
    WalkRenderNodes(this, [](OvSgRenderNode* pNode) { pNode->m_uiRenderFlags |= OV_RNF_RAISED; });
}

void OvSgRenderNode::LowerRenderFlagInTree()
{
    WalkRenderNodes(this, [](OvSgRenderNode* pNode) { pNode->m_uiRenderFlags &= ~OV_RNF_RAISED; });
}

void OvSgRenderNode::SetSortBiasInTree(float fBias)
{
    WalkRenderNodes(this, [fBias](OvSgRenderNode* pNode) { pNode->m_fSortBias = fBias; });
}

void OvSgRenderNode::FlagOverrideMaterialsInTree()
{
    // Render nodes that are not entities are filtered out inside SetEntityMaterialFeatureBits.
    WalkRenderNodes(this, [](OvSgRenderNode* pNode) { SetEntityMaterialFeatureBits(pNode); });
}

// --- Spherical-harmonics lighting and material feature bits ----------------------------

OvShLightingBlock& AccumulateShLighting(OvShLightingBlock& rAccumulator, const OvShLightingBlock& source,
                                        float fWeight)
{
    // Adds without normalising: a coefficient of 4 with weight 0.25 adds 1. For an average the
    // caller's weights must sum to 1, and the accumulator must start at zero.
    if (!(source.m_uiFlags & 1u))
        return rAccumulator;
    rAccumulator.m_uiFlags |= 1u;
    for (int i = 0; i < 9; ++i)
    {
        rAccumulator.m_aCoefficients[i].x += fWeight * source.m_aCoefficients[i].x;
        rAccumulator.m_aCoefficients[i].y += fWeight * source.m_aCoefficients[i].y;
        rAccumulator.m_aCoefficients[i].z += fWeight * source.m_aCoefficients[i].z;
        rAccumulator.m_aCoefficients[i].w += fWeight * source.m_aCoefficients[i].w;
    }
    return rAccumulator;
}

void PackShLightingConstants(const OvShLightingBlock& block, float* pfOut)
{
    if (!pfOut)
        return;
    // Rows 0 to 2 serve x, y and z: coefficients 3, 1 and 2, then coefficient 0 less coefficient
    // 6, so 1.0 and 0.25 give 0.75 in the fourth place. Rows 3 to 5 hold coefficients 4 to 7 for
    // the same channels, and the last row holds coefficient 8. The w parts are not used and the
    // data flag is not checked. pfOut needs room for 28 floats.
    const OvVector4* v = block.m_aCoefficients;
    const float afPacked[28] = {
        v[3].x, v[1].x, v[2].x, v[0].x - v[6].x,  //
        v[3].y, v[1].y, v[2].y, v[0].y - v[6].y,  //
        v[3].z, v[1].z, v[2].z, v[0].z - v[6].z,  //
        v[4].x, v[5].x, v[6].x, v[7].x,           //
        v[4].y, v[5].y, v[6].y, v[7].y,           //
        v[4].z, v[5].z, v[6].z, v[7].z,           //
        v[8].x, v[8].y, v[8].z, 1.0f,
    };
    std::memcpy(pfOut, afPacked, sizeof(afPacked));
}

void SetEntityMaterialFeatureBits(OvSgNode* pNode)
{
    if (!pNode || !OvSgTransformNode::HasClassIdOnChain(pNode, OV_CLASS_ID_ENTITY))
        return;
    // The virtual call lets the entity's class do the work, as the render node's own version is
    // empty.
    if (auto* pRender = dynamic_cast<OvSgRenderNode*>(pNode))
        pRender->FlagOverrideMaterials();
}
