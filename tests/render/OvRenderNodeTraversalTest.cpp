/*
 * Checks what a render node does around its subtree during a traversal, along with its defaults,
 * its attributes and the spherical harmonics helpers. Probe nodes record the shared light and
 * projector state as they render, so a child's record shows what its parent pushed, and the state
 * after the traversal shows what was taken off again. That state is global, so the fixture resets
 * it before and after each test. The remaining tests need no traversal: they compare default
 * values, accumulate and pack numbered coefficients, and set feature bits on an entity's
 * materials.
 */
#include <gtest/gtest.h>

#include <vector>

#include "render/OvTestMaterial.h"
#include "core/OvAttribute.h"
#include "core/OvTestApplication.h"
#include "core/OvTestNodes.h"
#include "render/OvDefRenderNode.h"
#include "render/OvEntityStandIns.h"
#include "render/OvSgEntityNode.h"
#include "render/OvSgRenderNode.h"
#include "world/OvWorldRecords.h"
#include "world/OvSgSceneNode.h"

namespace
{
// What a render node saw of the light manager's and projector manager's state
// while it rendered.
struct Seen
{
    // Sizes are kept instead of the stacks themselves, because the entries are taken off again
    // before a test can look.
    size_t m_uiFog = 0;
    size_t m_uiScatter = 0;
    uint32_t m_uiLocal = 0;
    uint32_t m_uiGlobal = 0;
    uint32_t m_uiLocalBase = 0;
    uint32_t m_uiGlobalBase = 0;
    uint32_t m_uiProjectors = 0;
};

// Replaces drawing with a snapshot. The number of snapshots also tells how often the node was
// rendered, so an empty list means that it was skipped.
class OvProbeNode : public OvSgRenderNode
{
public:
    void Render() override
    {
        const OvLightStacks& lights = OvGetLightStacks();
        const OvLightListBases& bases = OvGetLightListBases();
        // The values are matched to the fields of Seen by position, so a field added or moved
        // there must be moved here too.
        m_Seen.push_back({lights.m_FogStack.size(), lights.m_ScatterStack.size(), lights.m_uiLocalCount,
                          lights.m_uiGlobalCount, bases.m_uiLocalBase, bases.m_uiGlobalBase,
                          lights.m_uiProjectorCount});
    }
    std::vector<Seen> m_Seen;
};

// A light with a fixed strength and fixed flags, so a test can change one condition at a time. The
// tests keep these on the stack, hence the static flag.
class OvTestLight : public OvNodeBase, public OvSceneLight
{
public:
    OvTestLight(float fStrength, uint32_t uiFlags, int bDefinition = 1)
        : m_fStrength(fStrength), m_uiFlags(uiFlags), m_bDefinition(bDefinition)
    {
        m_uiBaseFlags |= Bnf_Enabled;
        m_uiExtFlags |= Bnf_Static;
    }
    int HasLightDefinition() const override { return m_bDefinition; }
    float GetCurrentStrength() const override { return m_fStrength; }
    uint32_t GetDefinitionLightFlags() const override { return m_uiFlags; }
    float m_fStrength;
    uint32_t m_uiFlags;
    int m_bDefinition;
};

class RenderNodeTraversalTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }
    void SetUp() override
    {
        // A test may leave counts behind, as the one with nearly full lists does, so the shared
        // state starts from its defaults each time.
        OvGetLightStacks() = OvLightStacks();
        OvGetLightListBases() = OvLightListBases();
    }
    void TearDown() override
    {
        OvReleaseTestNodes(m_Nodes, m_App);
        OvGetLightStacks() = OvLightStacks();
        OvGetLightListBases() = OvLightListBases();
    }

    OvProbeNode* Probe(OvSgNode* pParent = nullptr)
    {
        auto* pNode = new OvProbeNode;
        pNode->AddRef();
        // Sets all bits the render mask asks for, then clears reset-pending, in that order, so the
        // probe is both visited and rendered. Tests then change single flags to see what each one
        // stops.
        pNode->m_uiBaseFlags = (pNode->m_uiBaseFlags | OV_RENDER_MASK) & ~Bnf_ResetPending;
        m_Nodes.push_back(pNode);
        if (pParent)
            pParent->AddChild(pNode);
        return pNode;
    }

    static void Attach(OvSgNode* pNode, OvTestLight& rLight)
    {
        // The light has two base classes, and the list takes the node side, so the cast picks that
        // one explicitly.
        pNode->m_Lights.Append(static_cast<OvNodeBase*>(&rLight));
    }

    OvTestApplication m_App;
    std::vector<OvSgNode*> m_Nodes;
};
}  // namespace

TEST_F(RenderNodeTraversalTest, FogAndScatteringArePushedOnlyAboveZeroAndPoppedAlike)
{
    struct Case
    {
        float m_fFogFar;
        float m_fRayliegh;
        size_t m_uiFog;
        size_t m_uiScatter;
    };
    // Fog and scattering are decided separately, each by its own value being above zero. Zero
    // itself pushes nothing, and the third and fourth cases push one without the other.
    const Case cases[] = {{-1.0f, -1.0f, 0, 0}, {0.0f, 0.0f, 0, 0}, {0.5f, 0.0f, 1, 0}, {0.0f, 2.0f, 0, 1},
                          {10.0f, 3.0f, 1, 1}};
    for (const Case& c : cases)
    {
        OvProbeNode* pNode = Probe();
        OvProbeNode* pChild = Probe(pNode);
        pNode->m_State.m_Fog.FogFar = c.m_fFogFar;
        pNode->m_State.m_Scatter.RaylieghHeight = c.m_fRayliegh;
        pNode->Traverse(OV_RENDER_MASK);
        // The child is asked, not the node itself: it renders between the push and the pop, so its
        // record shows that the state holds for the subtree.
        ASSERT_EQ(pChild->m_Seen.size(), 1u);
        EXPECT_EQ(pChild->m_Seen[0].m_uiFog, c.m_uiFog) << c.m_fFogFar;
        EXPECT_EQ(pChild->m_Seen[0].m_uiScatter, c.m_uiScatter) << c.m_fRayliegh;
        EXPECT_TRUE(OvGetLightStacks().m_FogStack.empty());
        EXPECT_TRUE(OvGetLightStacks().m_ScatterStack.empty());
    }
}

TEST_F(RenderNodeTraversalTest, AttachedLightsGoToTheirListForTheSubtreeAndWeakOrDisabledOnesAreLeftOut)
{
    // Of the seven lights, two reach the local list and two the global one. The others fail on
    // strength below 1/1024, a missing definition or a cleared enabled flag.
    OvTestLight local(1.0f, 0), weak(1.0f / 2048.0f, 0), justStrong(1.0f / 1024.0f, 0), global30(1.0f, 0x40000000u),
        global31(1.0f, 0x80000000u), noDefinition(1.0f, 0, 0), disabled(1.0f, 0);
    disabled.m_uiBaseFlags &= ~Bnf_Enabled;
    OvProbeNode* pNode = Probe();
    OvProbeNode* pChild = Probe(pNode);
    for (OvTestLight* p : {&local, &weak, &justStrong, &global30, &global31, &noDefinition, &disabled})
        Attach(pNode, *p);
    pNode->Traverse(OV_RENDER_MASK);
    ASSERT_EQ(pChild->m_Seen.size(), 1u);
    EXPECT_EQ(pChild->m_Seen[0].m_uiLocal, 2u) << "the light of exactly 1/1024 counts, below it not";
    EXPECT_EQ(pChild->m_Seen[0].m_uiGlobal, 2u) << "definition flag bit 30 or 31: the second list";
    // The counts are already back at zero here, but the slots still hold the pointers written
    // during the traversal. The second local slot belongs to the light of 1/1024, so the weak one
    // before it used no slot.
    EXPECT_EQ(OvGetLightStacks().m_apGlobal[0], &global30);
    EXPECT_EQ(OvGetLightStacks().m_apLocal[1], &justStrong);
    EXPECT_EQ(OvGetLightStacks().m_uiLocalCount, 0u);
    EXPECT_EQ(OvGetLightStacks().m_uiGlobalCount, 0u);
}

TEST_F(RenderNodeTraversalTest, FullListsDropFurtherLightsAndProjectorsAndTheTopsAreRestored)
{
    OvLightStacks& lights = OvGetLightStacks();
    // Counts set by hand, with no lights behind them. Each list takes 128 entries, so one place is
    // left for local lights, none for global ones and one for projectors.
    lights.m_uiLocalCount = 127;
    lights.m_uiGlobalCount = 128;
    lights.m_uiProjectorCount = 127;
    OvTestLight a(1.0f, 0), b(1.0f, 0), g(1.0f, 0x40000000u);
    OvTestLight p1(1.0f, 0), p2(1.0f, 0);
    OvProbeNode* pNode = Probe();
    for (OvTestLight* p : {&a, &b, &g})
        Attach(pNode, *p);
    pNode->m_Projectors.Append(static_cast<OvNodeBase*>(&p1));
    pNode->m_Projectors.Append(static_cast<OvNodeBase*>(&p2));
    pNode->Traverse(OV_RENDER_MASK);
    ASSERT_EQ(pNode->m_Seen.size(), 1u);
    EXPECT_EQ(pNode->m_Seen[0].m_uiLocal, 128u);
    EXPECT_EQ(pNode->m_Seen[0].m_uiGlobal, 128u);
    EXPECT_EQ(pNode->m_Seen[0].m_uiProjectors, 128u);
    EXPECT_EQ(lights.m_apLocal[127], &a);
    EXPECT_EQ(lights.m_apProjectors[127], &p1);
    // The count returns to the value it had on entry. Subtracting the number of attached lights
    // would be wrong here: two local lights were attached but one was stored, so 128 - 2 would
    // give 126.
    EXPECT_EQ(lights.m_uiLocalCount, 127u);
    EXPECT_EQ(lights.m_uiGlobalCount, 128u);
    EXPECT_EQ(lights.m_uiProjectorCount, 127u);
}

TEST_F(RenderNodeTraversalTest, ResetLightStackOpensAScopeAtTheCurrentTopsAndTheAncestorsScopeComesBack)
{
    OvTestLight l1(1.0f, 0), l2(1.0f, 0), g1(1.0f, 0x80000000u), own(1.0f, 0);
    // A local base of 1 instead of 0 lets the test tell restoring the ancestors' base apart from
    // clearing it.
    OvGetLightListBases() = {1, 0};
    OvProbeNode* pOuter = Probe();
    OvProbeNode* pScope = Probe(pOuter);
    OvProbeNode* pInner = Probe(pScope);
    OvProbeNode* pAfter = Probe(pOuter);
    for (OvTestLight* p : {&l1, &l2, &g1})
        Attach(pOuter, *p);
    Attach(pScope, own);
    // The scope must open before the node adds its own light. The outer node leaves 2 local lights
    // and 1 global one, so the bases become 2 and 1, and the scope's light goes into slot 2, the
    // first one inside it.
    pScope->m_uiRenderFlags |= OV_RNF_RESET_LIGHT_STACK;
    pOuter->Traverse(OV_RENDER_MASK);

    ASSERT_EQ(pInner->m_Seen.size(), 1u);
    const Seen& inner = pInner->m_Seen[0];
    EXPECT_EQ(inner.m_uiLocalBase, 2u) << "the scope starts at the top the ancestors left";
    EXPECT_EQ(inner.m_uiGlobalBase, 1u);
    EXPECT_EQ(inner.m_uiLocal, 3u) << "the ancestors' lights stay in the list";
    ASSERT_EQ(pAfter->m_Seen.size(), 1u);
    EXPECT_EQ(pAfter->m_Seen[0].m_uiLocalBase, 1u) << "the ancestors' scope is back for the next sibling";
    EXPECT_EQ(pAfter->m_Seen[0].m_uiGlobalBase, 0u);
    EXPECT_EQ(pAfter->m_Seen[0].m_uiLocal, 2u);
    // The node keeps the old bases in its own flags and field while the subtree is walked. Both
    // must be cleared afterwards, so nothing of this traversal remains in the node for the next
    // one.
    EXPECT_EQ(pScope->m_uiRenderFlags & OV_RNF_SAVED_LIGHT_MASK, 0u);
    EXPECT_EQ(pScope->m_uiSavedLightBase, 0u);
    EXPECT_EQ(OvGetLightListBases().m_uiLocalBase, 1u);
}

TEST_F(RenderNodeTraversalTest, SkippedNodesLeaveTheirSubtreeButNotTheirFollowingSiblings)
{
    struct Case
    {
        uint32_t m_uiExtFlags;
        uint32_t m_uiClearBase;
    };
    // Two ways to skip a node: an extended flag that is set, or the enabled flag that is cleared.
    // Both must have the same effect on the subtree and on the siblings.
    for (const Case& c : {Case{0x400u, 0u}, Case{0u, Bnf_Enabled}})
    {
        OvProbeNode* pParent = Probe();
        OvProbeNode* pSkipped = Probe(pParent);
        OvProbeNode* pUnder = Probe(pSkipped);
        OvProbeNode* pNext = Probe(pParent);
        OvProbeNode* pLast = Probe(pParent);
        pSkipped->m_uiExtFlags |= c.m_uiExtFlags;
        pSkipped->m_uiBaseFlags &= ~c.m_uiClearBase;
        pParent->Traverse(OV_RENDER_MASK);
        EXPECT_TRUE(pSkipped->m_Seen.empty());
        EXPECT_TRUE(pUnder->m_Seen.empty());
        // Two siblings follow, so the walk must carry on along the list after the skipped node and
        // not merely reach the next one.
        EXPECT_EQ(pNext->m_Seen.size(), 1u);
        EXPECT_EQ(pLast->m_Seen.size(), 1u);
    }
}

TEST_F(RenderNodeTraversalTest, DisableRenderAndResetPendingSkipOnlyRenderAndVisibleIsAlwaysSet)
{
    // Case 0 sets the disable flag, case 1 sets reset-pending, and case 2 sets neither and serves
    // as the comparison that does render.
    for (uint32_t uiCase = 0; uiCase < 3; ++uiCase)
    {
        OvProbeNode* pNode = Probe();
        OvProbeNode* pChild = Probe(pNode);
        if (uiCase == 0)
            pNode->m_uiExtFlags |= 0x200000u;
        if (uiCase == 1)
            pNode->m_uiBaseFlags |= 0x40000000u;
        pNode->m_uiBaseFlags |= 0x1000u;  // the plain visit would leave Visible alone
        // The mask holds neither reset-pending nor visible, so the node is walked.
        pNode->Traverse(Bnf_Enabled);
        EXPECT_EQ(pNode->m_Seen.size(), uiCase == 2 ? 1u : 0u);
        EXPECT_EQ(pChild->m_Seen.size(), 1u) << "children are visited all the same";
        // Checked in all three cases, so the bit is set even where the node's own rendering was
        // left out.
        EXPECT_NE(pNode->m_uiBaseFlags & 0x200u, 0u);
    }
}

// --- Attributes and construction ------------------------------------------------------

TEST(RenderNodeConstruction, FlagsAndDefaultsOfDefinitionAndInstance)
{
    OvDefRenderNode def;
    OvSgRenderNode node;
    def.m_uiExtFlags |= Bnf_Static;
    node.m_uiExtFlags |= Bnf_Static;
    EXPECT_NE(def.m_uiExtFlags & 0x01000000u, 0u);
    // The instance must have bit 0x200 as well; the definition is checked for 0x01000000 alone.
    EXPECT_EQ(node.m_uiExtFlags & 0x01000200u, 0x01000200u);
    for (const OvFogBlock* pFog : {&def.m_Fog, &node.m_State.m_Fog})
    {
        EXPECT_EQ(pFog->FogNear, -1.0f);
        // With a far value and a scattering height of -1, a node that nobody has configured pushes
        // neither fog nor scattering, since both need a value above zero.
        EXPECT_EQ(pFog->FogFar, -1.0f);
        EXPECT_EQ(pFog->FogMin, 0.0f);
    }
    for (const OvScatterBlock* pScatter : {&def.m_Scatter, &node.m_State.m_Scatter})
    {
        EXPECT_EQ(pScatter->RaylieghHeight, -1.0f);
        EXPECT_EQ(pScatter->MieHeight, -1.0f);
        EXPECT_EQ(pScatter->SunIntensity, -1.0f);
        EXPECT_EQ(pScatter->DepthMultiplier, 1.0f);
    }
    for (const OvRenderColours* pColours : {&def.m_Colours, &node.m_State.m_Colours})
    {
        EXPECT_EQ(pColours->ColourAdd.x, 0.0f);
        // Multipliers start at one and additions at zero, which leaves a colour as it was.
        EXPECT_EQ(pColours->ColourMul.w, 1.0f);
        EXPECT_EQ(pColours->GlowColourMul.y, 1.0f);
        EXPECT_EQ(pColours->AccumulateColourAdd.z, 0.0f);
        EXPECT_EQ(pColours->EnableGlow, 0u);
        EXPECT_EQ(pColours->ForcedAlphaEpsilon, 0.0f);
    }
    EXPECT_EQ(node.m_ShLighting.m_uiFlags, 0u);
    EXPECT_EQ(node.RenderListOverride, 0);
    EXPECT_EQ(def.m_Lod.m_iIndex, -1);
    EXPECT_EQ(def.m_pNodeReference, nullptr);
}

TEST(RenderNodeConstruction, TheTwoColourAttributeFormsEditTheSameFloats)
{
    OvSgRenderNode node;
    node.m_uiExtFlags |= Bnf_Static;
    OvAttribute root;
    node.DeclareAttributes(&root, nullptr);
    for (const char* pcPair : {"ColourAdd", "ColourMul"})
    {
        const std::string old = std::string("m_") + pcPair;
        OvAttribute* pOld = root.FindChild(old.c_str());
        OvAttribute* pNew = root.FindChild(pcPair);
        ASSERT_TRUE(pOld && pNew) << pcPair;
        // The pointers are compared, not the values: two attributes with equal but separate
        // storage would pass a value check and still drift apart on the first edit.
        EXPECT_EQ(pOld->m_pValue, pNew->m_pValue) << pcPair;
    }
    EXPECT_EQ(root.FindChild("ColourAdd")->m_pValue, &node.m_State.m_Colours.ColourAdd);
    OvAttribute* pOverride = root.FindChild("RenderListOverride");
    ASSERT_NE(pOverride, nullptr);
    EXPECT_EQ(pOverride->m_EnumNames.GetCount(), 36);
    EXPECT_STREQ(pOverride->m_EnumNames[24].GetCString(), "Default_Layer");
    // The highest value allowed is the last index of the 36 names, so a name added to the list has
    // to raise this limit too.
    EXPECT_EQ(pOverride->m_Type.m_Max, 35u);
}

// --- Spherical harmonics ----------------------------------------------------------------

namespace
{
// Fills a block with values that differ in each slot: coefficient i holds 10 i + 1 to 10 i + 4
// plus the base. Flag 1 marks the block as holding data.
OvShLightingBlock Numbered(float fBase)
{
    OvShLightingBlock block;
    block.m_uiFlags = 1;
    for (int i = 0; i < 9; ++i)
        block.m_aCoefficients[i] = OvVector4(fBase + 10.0f * i + 1, fBase + 10.0f * i + 2, fBase + 10.0f * i + 3,
                                             fBase + 10.0f * i + 4);
    return block;
}
}  // namespace

TEST(ShLighting, AccumulateAddsWeightedCoefficientsOnlyFromASourceWithData)
{
    OvShLightingBlock accumulator;
    OvShLightingBlock empty = Numbered(0.0f);
    empty.m_uiFlags = 0;
    // A source whose flag is clear adds nothing even though its coefficients are filled in, and
    // the accumulator is not marked either. The result is a reference to the accumulator itself,
    // so calls can be chained.
    EXPECT_EQ(&AccumulateShLighting(accumulator, empty, 2.0f), &accumulator);
    EXPECT_EQ(accumulator.m_uiFlags, 0u);
    EXPECT_EQ(accumulator.m_aCoefficients[4].x, 0.0f);

    const OvShLightingBlock source = Numbered(0.0f);
    AccumulateShLighting(accumulator, source, 0.5f);
    // The second call must add to the first, not replace it. Coefficient 4 has x = 41, so it
    // becomes 20.5 + 10.25 = 30.75, which is 0.75 * 41.
    AccumulateShLighting(accumulator, source, 0.25f);
    EXPECT_EQ(accumulator.m_uiFlags, 1u);
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_FLOAT_EQ(accumulator.m_aCoefficients[i].x, 0.75f * source.m_aCoefficients[i].x);
        EXPECT_FLOAT_EQ(accumulator.m_aCoefficients[i].w, 0.75f * source.m_aCoefficients[i].w);
    }
}

TEST(ShLighting, PackingGivesTheProgramsTwentyEightFloatsInOrder)
{
    // V i has components 10 i + 1 .. 10 i + 4: every packed value names its source.
    const OvShLightingBlock block = Numbered(0.0f);
    float afOut[29];
    // A marker just past the end, which shows if the packing writes one float too many.
    afOut[28] = -7.0f;
    PackShLightingConstants(block, afOut);
    auto x = [](int i) { return 10.0f * i + 1; };
    auto y = [](int i) { return 10.0f * i + 2; };
    auto z = [](int i) { return 10.0f * i + 3; };
    // First one group of four per component, from coefficients 3, 1, 2 and the difference of 0 and
    // 6, which for x is 1 - 61 = -60. Then 4 to 7 per component, and last coefficient 8 followed
    // by a constant 1. The w components are not packed.
    const float afExpected[28] = {x(3), x(1), x(2), x(0) - x(6), y(3), y(1), y(2), y(0) - y(6),
                                  z(3), z(1), z(2), z(0) - z(6), x(4), x(5), x(6), x(7),
                                  y(4), y(5), y(6), y(7),        z(4), z(5), z(6), z(7),
                                  x(8), y(8), z(8), 1.0f};
    for (int i = 0; i < 28; ++i)
        EXPECT_EQ(afOut[i], afExpected[i]) << i;
    EXPECT_EQ(afOut[28], -7.0f) << "nothing past the 28 floats";
}

TEST(ShLighting, FeatureBitsAreSetOnTheMaterialsOfEntitiesOnly)
{
    // This test has no fixture to number the classes, so it does that itself before it creates
    // nodes.
    OvTestBuildAndNumberClasses();
    OvTestMaterial stone, moss;
    for (OvTestMaterial* p : {&stone, &moss})
        p->m_uiExtFlags |= Bnf_Static;
    auto* pEntity = new OvSgEntityNode;
    pEntity->AddRef();
    // Three slots with a material in the first and last. The middle one is given none, so the walk
    // has to step over it and still reach the last.
    OvMaterialOverrideSet set(3);
    set[0].m_pMaterial = &stone;
    set[2].m_pMaterial = &moss;
    // The pointers are stored directly, so the reference that each entry holds is added by hand.
    stone.AddRef();
    moss.AddRef();
    pEntity->m_OverrideSets.push_back(set);
    OvSgRenderNode plain;
    plain.m_uiExtFlags |= Bnf_Static;

    // A node that is no entity and a null pointer are both accepted and change nothing.
    SetEntityMaterialFeatureBits(&plain);
    SetEntityMaterialFeatureBits(nullptr);
    EXPECT_EQ(stone.m_uiRuntimeFlags, 0u);
    SetEntityMaterialFeatureBits(pEntity);
    for (OvTestMaterial* p : {&stone, &moss})
    {
        EXPECT_EQ(p->m_uiRuntimeFlags, 0x60u);
        EXPECT_NE(p->m_uiExtFlags & 0x80000000u, 0u);
    }
    // The entity gives up its override sets while the materials, locals of this test, still exist.
    pEntity->DeleteRuntimeData();
    OvNodeBase::Release(pEntity);
}
