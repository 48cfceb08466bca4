/*
 * Follows entities from their first update to the release of their run-time data: when updating
 * stops, which subtrees a scene visit passes over, what the debug text says, where an animated
 * mesh is looked for and in which frame a submission is drawn. Definitions are built from sections
 * and turned into entities, and the results are read from recordings such as m_SubmittedBy and the
 * fake shadow manager's m_Casters. Those recordings grow from step to step, so a test clears them
 * before it looks at a second step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/OvAttributeChunk.h"
#include "render/OvEntityTestFixture.h"

namespace
{
// Makes a section without links to a child or sibling, with a box reaching one unit from the
// origin on each axis. With the default argument the material list still has one slot, which holds
// null.
OvTestSection Leaf(OvNodeBase* pMaterial = nullptr)
{
    OvTestSection s;
    s.m_Min = OvVector3(-1, -1, -1);
    s.m_Max = OvVector3(1, 1, 1);
    s.m_Materials = {pMaterial};
    return s;
}

// Gives the node the bits that the scene visit is later called with and clears its pending reset,
// leaving the other base flags as they were.
void MakeVisible(OvSgNode* pNode)
{
    pNode->m_uiBaseFlags = (pNode->m_uiBaseFlags | OV_RENDER_MASK) & ~Bnf_ResetPending;
}
}  // namespace

using EntityLifecycleTest = OvEntityTest;

// Update sets Bnf_DisableUpdate on an entity that has neither a channel nor one of the two shadow
// flags. Channel 2, the focus flag or the projected caster flag each keeps it updating, and the
// caster is also handed to the shadow manager.
TEST_F(EntityLifecycleTest, StaticEntitiesStopUpdatingAndShadowEntitiesKeepUpdating)
{
    FakeEntityShadows shadows;
    const struct
    {
        uint32_t m_uiDefFlags;
        int32_t m_iChannel;
        bool m_bStatic;
        size_t m_uiCasters;
    } cases[] = {
        {0, -1, true, 0},
        {0, 2, false, 0},
        {OV_DEF_SHADOW_FOCUS, -1, false, 0},
        {OV_DEF_PROJECTED_SHADOW_CAST, -1, false, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.m_uiDefFlags << " " << c.m_iChannel);
        shadows.m_Casters.clear();
        // The fake outlives the loop, so it is reset for each case. Otherwise the matrix from the
        // focus case would still be there in the caster case after it, which expects 0.
        shadows.m_ProjectorSource = OvMatrix44::Identity;
        OvDefEntityNode* pDef = MakeDefinition({Leaf()});
        pDef->m_uiRenderFlags |= c.m_uiDefFlags;
        OvSgEntityNode* pEntity = MakeEntity(pDef, OvVector3(4, 5, 6));
        pEntity->m_iSecondChannelIndex = c.m_iChannel;
        pEntity->Update();
        EXPECT_EQ((pEntity->m_uiExtFlags & Bnf_DisableUpdate) != 0, c.m_bStatic);
        ASSERT_EQ(shadows.m_Casters.size(), c.m_uiCasters);
        if (c.m_uiCasters)
        {
            EXPECT_EQ(shadows.m_Casters[0], pEntity);
        }
        // Row 3 holds the translation, so [3][1] is the y of the position (4, 5, 6): 5 after the
        // focus has passed its matrix on, 0 while the identity is untouched.
        EXPECT_FLOAT_EQ(shadows.m_ProjectorSource.m[3][1], c.m_uiDefFlags & OV_DEF_SHADOW_FOCUS ? 5.0f : 0.0f)
            << "the shadow focus hands its world matrix on as the projector source";
    }
}

TEST_F(EntityLifecycleTest, AnEntityExcludedFromCubeMapWindowsSkipsItsSubtreeButNotItsSiblings)
{
    // root -> {excluded (-> child), sibling}
    OvSgNode* pRoot = Keep(new OvSgNode);
    pRoot->AddRef();
    MakeVisible(pRoot);
    OvDefEntityNode* pExcludedDef = MakeDefinition({Leaf()}, OvVector3(-1, -1, -1), OvVector3(1, 1, 1), "Excluded");
    pExcludedDef->m_uiRenderFlags |= OV_DEF_EXCLUDE_CUBE_ENV;
    OvDefEntityNode* pPlainDef = MakeDefinition({Leaf()}, OvVector3(-1, -1, -1), OvVector3(1, 1, 1), "Plain");
    OvSgEntityNode* pExcluded = MakeEntity(pExcludedDef, OvVector3(), pRoot);
    // The child has the plain definition, which the sibling shows is admitted in a cube map
    // window. If the child is left out, its parent's exclusion is the cause.
    OvSgEntityNode* pChild = MakeEntity(pPlainDef, OvVector3(), pExcluded);
    OvSgEntityNode* pSibling = MakeEntity(pPlainDef, OvVector3(), pRoot);
    for (OvSgNode* p : {static_cast<OvSgNode*>(pExcluded), static_cast<OvSgNode*>(pChild),
                        static_cast<OvSgNode*>(pSibling)})
        MakeVisible(p);

    m_pWindow->m_uiFlags = OV_WINDOW_CUBE_ENV;
    OvSgNode::VisitSceneNode(pRoot, OV_RENDER_MASK);
    EXPECT_EQ(m_SubmittedBy, std::vector<OvSgEntityNode*>{pSibling});

    m_SubmittedBy.clear();
    m_pWindow->m_uiFlags = 0;
    OvSgNode::VisitSceneNode(pRoot, OV_RENDER_MASK);
    // The order is depth first: an entity, then its child, then its sibling.
    EXPECT_EQ(m_SubmittedBy, (std::vector<OvSgEntityNode*>{pExcluded, pChild, pSibling}));
}

// RayCastLight works the other way round from the other names: it is written while
// OV_DEF_RAYCAST_LIGHT_OFF is clear. In the third case it is absent, but the comma ahead of the
// next name remains, so the expected list begins with a comma.
TEST_F(EntityLifecycleTest, DebugTextNamesTheLightingAndShadowBits)
{
    const struct
    {
        uint32_t m_uiDefFlags;
        uint32_t m_uiBaseFlags;
        uint32_t m_uiLights;
        const char* m_pcText;
    } cases[] = {
        {0, 0, 0, "OvSgEntityNode:\nRayCastLight"},
        {0, Bnf_RuntimeLit | Bnf_PreLit, 3, "OvSgEntityNode:\nRayCastLight,RunTimeLight,PreLit\nInfluencing Lights Total:3"},
        {OV_DEF_RAYCAST_LIGHT_OFF | OV_DEF_PROJECTED_SHADOW_CAST | OV_DEF_PROJECTED_SHADOW_RECEIVE |
             OV_DEF_PROJECTOR_RECEIVE | OV_DEF_REFLECTION_RENDER | OV_DRNF_ALLOW_RENDER_TARGET,
         0, 0,
         "OvSgEntityNode:\n,ProjectedShadowCast,ProjectedShadowReceive,ProjectorReceive,ReflectionRender,"
         "RenderTargetRender"},
    };
    for (const auto& c : cases)
    {
        OvDefEntityNode* pDef = MakeDefinition({Leaf()});
        // Assigned and not combined, so no flag left by MakeDefinition can add a name to the text.
        pDef->m_uiRenderFlags = c.m_uiDefFlags;
        OvSgEntityNode* pEntity = MakeEntity(pDef);
        pEntity->m_uiBaseFlags = (pEntity->m_uiBaseFlags & ~(Bnf_RuntimeLit | Bnf_PreLit)) | c.m_uiBaseFlags;
        // The number of lights is kept in the bits from OV_LIGHTING_COUNT_SHIFT upwards, so 3 is
        // shifted before it is stored. A count of 0 leaves out the line with the total.
        pEntity->m_State.m_uiLighting = c.m_uiLights << OV_LIGHTING_COUNT_SHIFT;
        EXPECT_STREQ(pEntity->GetDebugText().GetCString(), c.m_pcText);
    }
    // Two things can be lacking: the definition has no resource, or the entity has no definition.
    // The text tells them apart.
    OvSgEntityNode* pNoResource = MakeEntity(Keep(m_pEntities->CreateEntityDefinition(0, 0)));
    EXPECT_STREQ(pNoResource->GetDebugText().GetCString(), "OvSgEntityNode:\nMissing Res!:");
    OvSgEntityNode* pNoDefinition = Keep(new OvSgEntityNode);
    pNoDefinition->AddRef();
    EXPECT_STREQ(pNoDefinition->GetDebugText().GetCString(), "OvSgEntityNode:\nMissing Def!:");
}

// The answer covers more than the entity's own mesh. pA keeps its still definition throughout, yet
// goes from 0 to 1 once a skinned entity hangs below pGroup, under the same root. The first answer
// must therefore not be remembered.
TEST_F(EntityLifecycleTest, AnAnimatedMeshIsFoundOnTheEntityItsParentOrTheParentsOtherEntities)
{
    OvSgNode* pRoot = Keep(new OvSgNode);
    pRoot->AddRef();
    OvDefEntityNode* pStill = MakeDefinition({Leaf()});
    OvDefEntityNode* pSkinned = MakeDefinition({Leaf()});
    pSkinned->GetResource()->m_uiResourceFlags |= OV_RES_ENTITY_ANIMATED;
    OvSgEntityNode* pA = MakeEntity(pStill, OvVector3(), pRoot);
    OvSgEntityNode* pLone = MakeEntity(pStill);
    EXPECT_EQ(pA->HasAnimatedMesh(), 0);
    EXPECT_EQ(pLone->HasAnimatedMesh(), 0);
    OvSgNode* pGroup = Keep(new OvSgNode);
    pGroup->AddRef();
    pRoot->AddChild(pGroup);
    MakeEntity(pSkinned, OvVector3(), pGroup);
    EXPECT_EQ(pA->HasAnimatedMesh(), 1) << "a skinned entity further down under the same parent";
    EXPECT_EQ(MakeEntity(pSkinned)->HasAnimatedMesh(), 1);
}

TEST_F(EntityLifecycleTest, DeleteRuntimeDataReleasesTheOverrideMaterialsAndTheProxy)
{
    OvDefEntityNode* pDef = MakeDefinition({Leaf(&m_Lava)});
    // Read after the definition exists, so references taken by it are part of the base and the
    // extra 1 is the entity's own override set.
    const int32_t iBefore = m_Lava.GetRefCount();
    OvSgEntityNode* pEntity = MakeEntity(pDef);
    EXPECT_EQ(m_Lava.GetRefCount(), iBefore + 1);
    OvSgEntityNode* pProxy = MakeEntity(pDef);
    // The link is written directly in the next step, so its reference is taken by hand here.
    pProxy->AddRef();
    pEntity->SHLightingProxy = pProxy;
    pEntity->DeleteRuntimeData();
    // The two entities had raised the count to iBefore + 2, one for each override set. Deleting
    // the run-time data of pEntity gives one back.
    EXPECT_EQ(m_Lava.GetRefCount(), iBefore + 1) << "only the proxy's set is left";
    EXPECT_EQ(pEntity->SHLightingProxy, nullptr);
    EXPECT_TRUE(pEntity->m_Boxes.empty());
}

TEST_F(EntityLifecycleTest, AnEntitySubmittedInFrameNIsDrawnByTheRenderJobOfFrameNPlusOne)
{
    OvRenderTestBackEnd backEnd;
    OvDefEntityNode* pDef = MakeDefinition({Leaf(&m_Stone)});
    OvSgEntityNode* pEntity = MakeEntity(pDef);
    pEntity->Render();
    m_pWindow->ExecuteViews();
    EXPECT_TRUE(backEnd.Filter({"packet"}).empty()) << "bank R is still empty in frame N";
    // Ends frame N. The bank that took the submission is the one read from now on, so the same
    // ExecuteViews call that drew nothing before now finds the packet.
    m_Services.EndFrame();
    m_pWindow->ExecuteViews();
    // No override: the draw binds each packet's own material (Stone).
    EXPECT_EQ(backEnd.Filter({"packet"}), std::vector<std::string>{"packet ? none"});
    ASSERT_EQ(backEnd.m_Packets.size(), 1u);
    EXPECT_EQ(backEnd.m_Packets[0]->m_pPacket, pDef->GetResource()->GetSection(0));
}
