/*
 * Tests entities whose definition and geometry are built by code instead of being loaded. A
 * definition is made with or without a resource, its counts and streams or sections are filled in,
 * CreateRuntimeData prepares it where needed, and CreateInstance turns it into a scene entity
 * whose copied state is compared with the definition. The last test sends a render visit through
 * such an entity and uses probe nodes to see which parts of the tree were reached.
 */
#include <gtest/gtest.h>

#include <vector>

#include "render/OvDefRuntimeEntityNode.h"
#include "render/OvEntityTestFixture.h"
#include "render/OvSgRuntimeEntityNode.h"

namespace
{
// A code-built definition as the editor classes make them.
class OvTestRuntimeDef : public OvDefRuntimeEntityNode
{
};

// An entity that records whether it rendered.
class OvRenderedProbe : public OvSgRenderNode
{
public:
    void Render() override
    {
        ++m_iRendered;
        // The light stacks are shared and change during the visit, so the depth has to be read
        // here, inside Render; after the visit it would no longer tell what this node saw.
        m_uiFogDepth = OvGetLightStacks().m_FogStack.size();
    }
    int m_iRendered = 0;
    size_t m_uiFogDepth = 0;
};

class RuntimeEntityTest : public OvEntityTest
{
protected:
    // Without a resource the definition has no associated node, which is the case where instances
    // fall back to a point box and no override sets. Tests that touch streams, sections or bounds
    // must pass true, since they use the resource pointer unchecked.
    OvTestRuntimeDef* MakeRuntimeDefinition(bool bWithResource)
    {
        auto* pDef = Keep(new OvTestRuntimeDef);
        pDef->AddRef();
        if (bWithResource)
        {
            auto* pResource = new OvResEntity;
            pResource->m_uiResourceFlags |= OV_RES_ENTITY_RUNTIME;
            pDef->SetAssociatedNode(pResource);
        }
        return pDef;
    }

    OvRenderedProbe* Probe(OvSgNode* pParent)
    {
        auto* pNode = Keep(new OvRenderedProbe);
        pNode->AddRef();
        // The visit is made with this same mask, so the node must carry its bits and have no reset
        // pending; otherwise a probe that did not render would say nothing about the window flag.
        pNode->m_uiBaseFlags = (pNode->m_uiBaseFlags | OV_RENDER_MASK) & ~Bnf_ResetPending;
        pParent->AddChild(pNode);
        return pNode;
    }
};
}  // namespace

TEST_F(RuntimeEntityTest, TheDefinitionIsNamedAndMarkedAsCodeBuilt)
{
    OvTestRuntimeDef* pDef = MakeRuntimeDefinition(false);
    EXPECT_STREQ(pDef->GetName(), "Runtime Entities");
    EXPECT_NE(pDef->m_uiRenderFlags & 0x400000u, 0u);
    EXPECT_NE(pDef->m_uiExtFlags & 0x200u, 0u);
    EXPECT_EQ(pDef->CreateNew(), nullptr) << "only derived classes are made";
    EXPECT_EQ(pDef->CreateRuntimeData(), 1) << "nothing to prepare without a resource";
}

TEST_F(RuntimeEntityTest, AnInstanceCopiesFogAndScatteringButNotColoursAndGetsAPointBoxWithoutResource)
{
    OvTestRuntimeDef* pDef = MakeRuntimeDefinition(false);
    pDef->m_Fog.FogFar = 40.0f;
    pDef->m_Scatter.RaylieghHeight = 9.0f;
    // Values unlike the defaults, so that a copy would show: the instance must still have 1.0 for
    // the multiplier and 0 for glow, while the fog's 40 and the scattering's 9 do arrive.
    pDef->m_Colours.ColourMul = OvVector4(0.5f, 0.5f, 0.5f, 0.5f);
    pDef->m_Colours.EnableGlow = 1;
    pDef->m_uiRenderFlags |= OV_DEF_RESET_LIGHT_STACK;
    pDef->m_uiOvDefTransformFlags |= OV_DTF_HAS_LOD;

    auto* pEntity = Keep(dynamic_cast<OvSgRuntimeEntityNode*>(pDef->CreateInstance(0, nullptr, nullptr, 0)));
    ASSERT_NE(pEntity, nullptr);
    EXPECT_EQ(pEntity->m_State.m_Fog.FogFar, 40.0f);
    EXPECT_EQ(pEntity->m_State.m_Scatter.RaylieghHeight, 9.0f);
    EXPECT_EQ(pEntity->m_State.m_Colours.ColourMul.x, 1.0f) << "colour modifiers keep their defaults";
    EXPECT_EQ(pEntity->m_State.m_Colours.EnableGlow, 0u);
    EXPECT_NE(pEntity->m_uiRenderFlags & OV_RNF_RESET_LIGHT_STACK, 0u) << "from definition bit 21";
    EXPECT_NE(pEntity->m_uiTransformFlags & OV_TF_HAS_LOD, 0u);
    EXPECT_TRUE(pEntity->m_OverrideSets.empty());
    ASSERT_GE(pEntity->m_Boxes.size(), 1u);
    // Both corners have length zero, so the box is a single point at the origin.
    for (const OvVector3& v : {pEntity->m_Boxes[0].vMin, pEntity->m_Boxes[0].vMax})
        EXPECT_EQ(v.LengthSquared(), 0.0f);

    // A second instance, made after the bit is cleared, shows that the entity's flag follows the
    // definition and is not set on every runtime entity.
    pDef->m_uiRenderFlags &= ~OV_DEF_RESET_LIGHT_STACK;
    auto* pSecond = Keep(dynamic_cast<OvSgEntityNode*>(pDef->CreateInstance(0, nullptr, nullptr, 0)));
    EXPECT_EQ(pSecond->m_uiRenderFlags & OV_RNF_RESET_LIGHT_STACK, 0u);
}

TEST_F(RuntimeEntityTest, AnInstanceWithAResourceTakesItsBoxesAndMaterials)
{
    OvTestRuntimeDef* pDef = MakeRuntimeDefinition(true);
    OvResEntityBase* pResource = pDef->GetResource();
    SetBounds(*pResource, OvVector3(-1, -2, -3), OvVector3(1, 2, 3));
    // One section with two materials: it is the only leaf, so the leaf list is {0}, and the
    // instance gets one override set with two entries.
    FillSections(*pResource, {{OvVector3(), OvVector3(1, 1, 1), -1, -1, 0, {&m_Stone, &m_Moss}}});
    ASSERT_EQ(pDef->CreateRuntimeData(), 1);
    EXPECT_EQ(pResource->GetLeaves(), std::vector<uint16_t>{0});

    auto* pEntity = Keep(dynamic_cast<OvSgEntityNode*>(pDef->CreateInstance(0, nullptr, nullptr, 0)));
    ASSERT_NE(pEntity, nullptr);
    ASSERT_EQ(pEntity->m_OverrideSets.size(), 1u);
    EXPECT_EQ(pEntity->m_OverrideSets[0].size(), 2u);
    EXPECT_EQ(pEntity->m_Boxes[0].vMin.y, -2.0f);
    EXPECT_EQ(pEntity->m_Boxes[0].vMax.z, 3.0f);
}

TEST_F(RuntimeEntityTest, StreamsAreSizedByTheCountsAndOnlyTextureCoordinatesAreCleared)
{
    OvTestRuntimeDef* pDef = MakeRuntimeDefinition(true);
    auto* pResource = pDef->GetRuntimeResource();
    pDef->SetVertexCount(8);
    pDef->SetIndexCount(36);
    pDef->CreatePositionStreams(1);
    pDef->CreateNormalStreams(1);
    pDef->CreateColourStreams(2);
    pDef->CreateUvStreams(1);
    pDef->CreateIndexStreams(1);
    EXPECT_EQ(pResource->GetVertexCount(), 8u);
    EXPECT_EQ(pResource->GetIndexCount(), 36u);
    EXPECT_EQ(pResource->GetColourStreamCount(), 2u);
    EXPECT_EQ(pResource->GetStreamCount(OV_STREAMS_SKIN_INDEX), 0u) << "no skin streams are made here";
    // Bytes per stream are count times element size, in list order: positions and normals 8 * 16 =
    // 128, colours 8 * 4 = 32, texture coordinates 8 * 8 = 64. The last list goes by the index
    // count instead, 36 * 2 = 72.
    const size_t auiBytes[] = {8 * 16, 8 * 16, 8 * 4, 8 * 8, 36 * 2};
    for (uint32_t uiList = 0; uiList < 5; ++uiList)
        EXPECT_EQ(pResource->m_aStreams[uiList][0].size(), auiBytes[uiList]) << uiList;

    // Data written before a create: texture coordinates start again at zero, the
    // others keep what they held.
    for (uint32_t uiList = 0; uiList < 5; ++uiList)
        std::fill(pResource->m_aStreams[uiList][0].begin(), pResource->m_aStreams[uiList][0].end(), uint8_t(0xAB));
    // The counts are unchanged, so these calls ask for the sizes the streams already have; only
    // then can the 0xAB bytes tell a kept stream from a cleared one.
    pDef->CreatePositionStreams(1);
    pDef->CreateNormalStreams(1);
    pDef->CreateColourStreams(2);
    pDef->CreateIndexStreams(1);
    pDef->CreateUvStreams(1);
    for (uint32_t uiList : {0u, 1u, 2u, 4u})
        EXPECT_EQ(pResource->m_aStreams[uiList][0][0], 0xAB) << uiList;
    for (uint8_t b : pResource->m_aStreams[OV_STREAMS_TEXCOORD][0])
        ASSERT_EQ(b, 0);

    pDef->UploadGeometry();
    pDef->UploadGeometry();
    EXPECT_EQ(pResource->m_uiUploadCount, 2u);
}

TEST_F(RuntimeEntityTest, AWindowThatLeavesOutCodeBuiltEntitiesSkipsTheSubtreeButNotTheSiblings)
{
    OvTestRuntimeDef* pDef = MakeRuntimeDefinition(false);
    auto* pRoot = Keep(new OvSgNode);
    pRoot->AddRef();
    pRoot->m_uiBaseFlags = (pRoot->m_uiBaseFlags | OV_RENDER_MASK) & ~Bnf_ResetPending;
    auto* pEntity = Keep(dynamic_cast<OvSgEntityNode*>(pDef->CreateInstance(0, nullptr, pRoot, 0)));
    ASSERT_NE(pEntity, nullptr);
    pEntity->m_uiBaseFlags = (pEntity->m_uiBaseFlags | OV_RENDER_MASK) & ~Bnf_ResetPending;
    OvRenderedProbe* pUnder = Probe(pEntity);
    OvRenderedProbe* pAfter = Probe(pRoot);
    // The probe's own fog is switched off, so any depth it records would have to come from the
    // entity above it.
    pUnder->m_State.m_Fog.FogFar = 0.0f;

    // With 0x200 set the probe under the entity is skipped and its recorded depth is still the
    // initial 0, so the fog check gets its force from the second round, where the flags are 0 and
    // the probe does render.
    for (uint32_t uiFlags : {0x200u, 0u})
    {
        m_pWindow->m_uiFlags = uiFlags;
        pUnder->m_iRendered = pAfter->m_iRendered = 0;
        OvGetLightStacks() = OvLightStacks();
        pEntity->m_State.m_Fog.FogFar = 5.0f;
        OvSgNode::VisitSceneNode(pRoot, OV_RENDER_MASK);
        EXPECT_EQ(pUnder->m_iRendered, uiFlags ? 0 : 1) << uiFlags;
        EXPECT_EQ(pAfter->m_iRendered, 1) << uiFlags;
        EXPECT_EQ(pUnder->m_uiFogDepth, 0u) << "a runtime entity pushes no fog for its subtree";
    }
}
