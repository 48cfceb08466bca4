/*
 * Tests the render node's subtree operations, the fog handling of the scene visit, and the class
 * records of the render scene. The fixture builds small trees with Node, which keeps a reference
 * to each node until TearDown, and the tests then start an operation in the middle of a tree to
 * see that it reaches descendants but not siblings. Matching by class name and binding by class id
 * rely on the class table, so it is built and numbered before those tests run. The record tests at
 * the end compare static class data with a table and check that stored objects bind only at their
 * exact size.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/OvTestMaterial.h"
#include "core/OV_RTTI.h"
#include "core/OvManagerBase.h"
#include "core/OvTestApplication.h"
#include "core/OvTestNodes.h"
#include "render/OvDefEntityNode.h"
#include "render/OvDefRenderNode.h"
#include "render/OvEntityManager.h"
#include "render/OvEntityStandIns.h"
#include "render/OvPVSManager.h"
#include "render/OvPortalManager.h"
#include "render/OvRenderSceneClasses.h"
#include "render/OvResEntity.h"
#include "render/OvSgEntityNode.h"
#include "world/OvWorldRecords.h"

namespace
{
// A class derived from the entity, with a record of its own.
class OvTestDerivedEntity : public OvSgEntityNode
{
    OV_DECLARE_NODE_CLASS(OvTestDerivedEntity)
};
// The parent record given here is what makes this class match the name OvSgEntityNode in a search
// by class; the id differs from the entity's, so the two remain separate classes.
OV_RTTI OvTestDerivedEntity::s_Rtti(OV_CLASS_KIND_NODE, "OvTestDerivedEntity", &OvSgEntityNode::s_Rtti,
                                    OvMakeClassId("OqDE"), 0, 0, nullptr, &OvNewObject<OvTestDerivedEntity>);

// A render node that is not an entity (as particle nodes are), recording the fog
// stack depth it sees while it renders.
class OvTestParticleNode : public OvSgRenderNode
{
public:
    void Render() override { m_FogDepths.push_back(OvGetLightStacks().m_FogStack.size()); }
    // One element per Render call, so comparing the whole vector checks the number of renders as
    // well as the depth: {1} means rendered once with one fog entry on the stack.
    std::vector<size_t> m_FogDepths;
};

class RenderNodeTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }
    // The light stacks are shared between tests, so each test starts from fresh ones and can
    // expect absolute depths.
    void SetUp() override { OvGetLightStacks() = OvLightStacks(); }
    // Nodes are released here, not in a destructor, because the release needs m_App, which is
    // still alive at this point.
    void TearDown() override { OvReleaseTestNodes(m_Nodes, m_App); }

    // Takes a reference of its own besides any link to the parent, so the returned pointer stays
    // valid until TearDown even if the node leaves the tree.
    template <class T>
    T* Node(OvSgNode* pParent = nullptr)
    {
        T* pNode = new T;
        pNode->AddRef();
        m_Nodes.push_back(pNode);
        if (pParent)
            pParent->AddChild(pNode);
        return pNode;
    }

    OvTestApplication m_App;
    std::vector<OvSgNode*> m_Nodes;
};

// Looks at the node's own flag only; a node below a hidden parent does not count as hidden here.
bool Hidden(const OvSgNode* pNode)
{
    return (pNode->m_uiExtFlags & Bnf_DisableRender) != 0;
}
}  // namespace

TEST_F(RenderNodeTest, DisableRenderByClassReachesDerivedClassesBelowTheStartAndNeverItsSiblings)
{
    // parent -> {start, sibling}; start (plain render node) -> {transform -> derived, entity}
    auto* pParent = Node<OvSgTransformNode>();
    auto* pStart = Node<OvTestParticleNode>(pParent);
    auto* pSibling = Node<OvSgEntityNode>(pParent);
    auto* pTransform = Node<OvSgTransformNode>(pStart);
    auto* pDerived = Node<OvTestDerivedEntity>(pTransform);
    auto* pEntity = Node<OvSgEntityNode>(pStart);

    // Bit 0 of the second argument decides: 3 is binary 11 and hides, while the 2 passed further
    // down is binary 10 and shows the nodes again although it is not zero. The transform between
    // start and derived entity does not match, yet the walk must go on through it.
    pStart->SetDisableRenderByClass("OvSgEntityNode", 3);
    EXPECT_FALSE(Hidden(pStart)) << "the start does not match and is left alone";
    EXPECT_FALSE(Hidden(pTransform));
    EXPECT_TRUE(Hidden(pDerived)) << "a derived class matches its base's name";
    EXPECT_TRUE(Hidden(pEntity));
    EXPECT_FALSE(Hidden(pSibling)) << "siblings of the start are never visited";

    pStart->SetDisableRenderByClass("OvSgEntityNode", 2);
    EXPECT_FALSE(Hidden(pDerived)) << "only bit 0 of on counts";
    EXPECT_FALSE(Hidden(pEntity));

    // An entity is also a transform by descent, so the starting node matches. So would pStart, but
    // it lies outside this subtree and must stay visible.
    pSibling->SetDisableRenderByClass("OvSgTransformNode", 1);
    EXPECT_TRUE(Hidden(pSibling)) << "the start itself is changed when it matches";
    EXPECT_FALSE(Hidden(pStart));
}

TEST_F(RenderNodeTest, SubtreeSettersSkipNodesThatAreNotRenderNodes)
{
    auto* pParent = Node<OvSgTransformNode>();
    auto* pStart = Node<OvTestParticleNode>(pParent);
    auto* pSibling = Node<OvSgEntityNode>(pParent);
    // A plain transform has no sort bias, colour multiplier or render flags of its own, so the
    // walk must pass it by without writing to it and still reach the entity below.
    auto* pTransform = Node<OvSgTransformNode>(pStart);
    auto* pEntity = Node<OvSgEntityNode>(pTransform);

    pStart->SetSortBiasInTree(2.5f);
    EXPECT_FLOAT_EQ(pStart->m_fSortBias, 2.5f);
    EXPECT_FLOAT_EQ(pEntity->m_fSortBias, 2.5f) << "reached through a plain transform parent";
    EXPECT_FLOAT_EQ(pSibling->m_fSortBias, 0.0f);

    const float afColour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    pStart->SetColourMultiplierInTree(afColour);
    EXPECT_EQ(pEntity->m_SecondColourMul, OvVector4(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(pSibling->m_SecondColourMul, OvVector4::One);

    // The flag is raised and then lowered on the same tree, so the zero checks at the end prove
    // that lowering clears it and do not merely see the initial state.
    pStart->RaiseRenderFlagInTree();
    EXPECT_NE(pEntity->m_uiRenderFlags & OV_RNF_RAISED, 0u);
    EXPECT_EQ(pSibling->m_uiRenderFlags & OV_RNF_RAISED, 0u);
    pStart->LowerRenderFlagInTree();
    EXPECT_EQ(pEntity->m_uiRenderFlags & OV_RNF_RAISED, 0u);
    EXPECT_EQ(pStart->m_uiRenderFlags & OV_RNF_RAISED, 0u);
}

TEST_F(RenderNodeTest, OverrideMaterialsAreMarkedOnEntitiesOnly)
{
    OvEntityManager manager;
    OvNodeBase* pSaved = OvEntityManager::s_pInstance;
    // The slot holds a bare pointer to a local object, so the saved value has to be put back
    // before this test returns, or later tests would find a dangling manager.
    OvEntityManager::s_pInstance = &manager;
    OvTestMaterial stone;
    OvTestMaterial moss;
    OvTestMaterial particle;
    for (OvTestMaterial* p : {&stone, &moss, &particle})
        p->m_uiExtFlags |= Bnf_Static;

    OvDefEntityNode* pDef = manager.CreateEntityDefinition(0, 1);
    OvResEntityBase* pResource = pDef->GetResource();
    std::vector<OvEntitySection> sections(2, OvEntitySection::MakeInitial());
    pResource->SetSections(sections);
    pResource->AddPacket(0, &stone);
    pResource->AddPacket(1, &moss);
    // A packet without a material: the marking walk has to step over the null and still mark the
    // other two.
    pResource->AddPacket(1, nullptr);

    auto* pStart = Node<OvTestParticleNode>();
    // This node has an override material too, but it is not an entity, so the walk that starts at
    // it must leave the material's flags at 0.
    pStart->m_pMaterialOverride = &particle;
    OvSgEntityNode* pEntity = pDef->InstantiateEntity(0, "E", pStart, 0);
    pStart->FlagOverrideMaterialsInTree();
    for (OvTestMaterial* p : {&stone, &moss})
    {
        // Compared for equality, so exactly these two bits, 0x40 and 0x20, may be set.
        EXPECT_EQ(p->m_uiRuntimeFlags, 0x60u);
        EXPECT_NE(p->m_uiExtFlags & 0x80000000u, 0u);
    }
    EXPECT_EQ(particle.m_uiRuntimeFlags, 0u) << "render nodes that are not entities are left alone";
    EXPECT_EQ(particle.m_uiExtFlags & 0x80000000u, 0u);

    // The entity was not made through Node, so it is cleaned up by hand. It leaves pStart first,
    // because pStart lives on until TearDown, and the flush comes while the manager is still
    // installed and the materials on the stack still exist.
    pEntity->RemoveFromTree(1, 0);
    pEntity->DeleteRuntimeData();
    OvNodeBase::Release(pEntity);
    OvNodeBase::Release(pDef);
    m_App.FlushDeferred();
    OvEntityManager::s_pInstance = pSaved;
}

TEST_F(RenderNodeTest, AChainOfAHundredThousandNodesIsWalkedWithoutExhaustingTheStack)
{
    // Deep enough to rule out recursion: at only 100 bytes of stack per level, 100000 levels would
    // take about 10 MB.
    constexpr int kDepth = 100000;
    std::vector<OvSgRenderNode*> chain;
    for (int i = 0; i < kDepth; ++i)
        chain.push_back(Node<OvSgRenderNode>());
    // Linked from the bottom up, so that no link walks a long chain of ancestors.
    for (int i = kDepth - 2; i >= 0; --i)
        chain[i]->AddChild(chain[i + 1]);
    // The two setters start at the top and the checks look at the very last node, which they can
    // reach only by walking the entire chain.
    OvSgRenderNode* pStart = chain.front();
    OvSgNode* pAt = chain.back();
    pStart->SetSortBiasInTree(1.5f);
    pStart->SetDisableRenderByClass("OvSgRenderNode", 1);
    EXPECT_FLOAT_EQ(static_cast<OvSgRenderNode*>(pAt)->m_fSortBias, 1.5f);
    EXPECT_TRUE(Hidden(pAt));
}

TEST_F(RenderNodeTest, TraversalPushesTheFogOfRenderNodesForTheirSubtreeOnly)
{
    auto* pFoggy = Node<OvTestParticleNode>();
    auto* pChild = Node<OvTestParticleNode>(pFoggy);
    auto* pClear = Node<OvTestParticleNode>();
    // The node sees its own fog, so the push comes before its Render. The child also sees depth 1,
    // its parent's entry with none added. pClear is visited afterwards and sees 0, which shows
    // that the entry was removed with the end of the subtree.
    pFoggy->m_State.m_Fog.FogFar = 10.0f;
    pClear->m_State.m_Fog.FogFar = 0.0f;
    for (OvSgNode* p : {static_cast<OvSgNode*>(pFoggy), static_cast<OvSgNode*>(pChild), static_cast<OvSgNode*>(pClear)})
        p->m_uiBaseFlags = (p->m_uiBaseFlags | OV_RENDER_MASK) & ~Bnf_ResetPending;

    OvSgNode::VisitSceneNode(pFoggy, OV_RENDER_MASK);
    OvSgNode::VisitSceneNode(pClear, OV_RENDER_MASK);
    EXPECT_EQ(pFoggy->m_FogDepths, std::vector<size_t>{1});
    EXPECT_EQ(pChild->m_FogDepths, std::vector<size_t>{1});
    EXPECT_EQ(pClear->m_FogDepths, std::vector<size_t>{0}) << "FogFar 0 pushes nothing";
    EXPECT_TRUE(OvGetLightStacks().m_FogStack.empty());
}

TEST_F(RenderNodeTest, RenderListOverrideOffersNoOverrideThenTheQueuesWithoutPrefix)
{
    OvSgRenderNode node;
    node.m_uiExtFlags |= Bnf_Static;
    OvAttribute root;
    node.DeclareAttributes(&root, nullptr);
    OvAttribute* pOverride = root.FindChild("RenderListOverride");
    ASSERT_NE(pOverride, nullptr);
    // One entry for no override plus 35 queues, so each queue's value is one more than its
    // position counted from zero: Default_Opaque, the first queue, is 1, and PostAlpha, the last,
    // is 35.
    ASSERT_EQ(pOverride->m_EnumNames.GetCount(), 36);
    EXPECT_STREQ(pOverride->m_EnumNames[0].GetCString(), "NoOverride");
    EXPECT_STREQ(pOverride->m_EnumNames[1].GetCString(), "Default_Opaque");
    EXPECT_STREQ(pOverride->m_EnumNames[13].GetCString(), "ToProjShadowTex0");
    EXPECT_STREQ(pOverride->m_EnumNames[35].GetCString(), "PostAlpha");
}

// --- Class records ----------------------------------------------------------------------------

namespace
{
struct RecordCase
{
    const OV_RTTI* m_pRecord;
    const char* m_pcParent;
    OvClassId m_cId;
    int32_t m_iKind;
    // The address of the manager's static slot, not the manager itself, so the comparison works
    // while no manager exists; null for classes that belong to none.
    OvNodeBase** m_ppManager;
    uint32_t m_uiSize;   // 0: not stored
};
}  // namespace

TEST(RenderSceneClassRecords, IdsKindsManagersAndStoredSizesAreAsTabled)
{
    OvNodeBase** pEntities = &OvEntityManager::s_pInstance;
    OvNodeBase** pPvs = &OvPVSManager::s_pInstance;
    // Kind is 2 for the chunk headers, 1 for the managers and 0 for the rest. Note that
    // OvDefPvsNode and its header belong to the entity manager, while the PVS volume classes
    // belong to the PVS manager.
    const RecordCase cases[] = {
        {&OvDefLocatorHeader::s_Rtti, "OvChunkHeaderBase", OvMakeClassId("OODH"), 2, pEntities, 176},
        {&OvDefLocatorNode::s_Rtti, "OvDefTransformNode", OvMakeClassId("OODN"), 0, pEntities, 304},
        {&OvSgLocatorNode::s_Rtti, "OvSgTransformNode", OvMakeClassId("OOIN"), 0, pEntities, 0},
        {&OvDefInstanceHeader::s_Rtti, "OvChunkHeaderBase", OvMakeClassId("OIDH"), 2, pEntities, 176},
        {&OvDefInstanceNode::s_Rtti, "OvDefTransformNode", OvMakeClassId("OIDN"), 0, pEntities, 304},
        {&OvDefPvsHeader::s_Rtti, "OvChunkHeaderBase", OvMakeClassId("OPVH"), 2, pEntities, 176},
        {&OvDefPvsNode::s_Rtti, "OvDefTransformNode", OvMakeClassId("OPVN"), 0, pEntities, 304},
        {&OvPortalManager::s_Rtti, "OvManagerBase", OvMakeClassId("OPOM"), 1, &OvPortalManager::s_pInstance, 0},
        {&OvSgRenderNode::s_Rtti, "OvSgTransformNode", OvMakeClassId("OSRN"), 0, nullptr, 0},
        {&OvDefRenderNode::s_Rtti, "OvDefTransformNode", OvMakeClassId("ODRN"), 0, nullptr, 592},
        {&OvPVSManager::s_Rtti, "OvManagerBase", OvMakeClassId("OVPV"), 1, pPvs, 0},
        {&OvDefPvsVolumeHeader::s_Rtti, "OvChunkHeaderBase", OvMakeClassId("OVPH"), 2, pPvs, 192},
        {&OvDefPvsVolumeNode::s_Rtti, "OvDefNode", OvMakeClassId("OVPN"), 0, pPvs, 320},
        {&OvResPvsVolume::s_Rtti, "OvNodeBase", OvMakeClassId("OVPR"), 0, pPvs, 160},
        {&OvResEntityBase::s_Rtti, "OvNodeBase", OvMakeClassId("OVRT"), 0, pEntities, 224},
        {&OvResEntity::s_Rtti, "OvResEntityBase", OvMakeClassId("OVER"), 0, pEntities, 384},
        {&OvDefEntityNode::s_Rtti, "OvDefRenderNode", OvMakeClassId("OVDE"), 0, pEntities, 608},
        {&OvSgEntityNode::s_Rtti, "OvSgRenderNode", OvMakeClassId("OSEN"), 0, pEntities, 0},
        {&OvDefEntityHeader::s_Rtti, "OvChunkHeaderBase", OvMakeClassId("OEDH"), 2, pEntities, 336},
        {&OvEntityManager::s_Rtti, "OvManagerBase", OvMakeClassId("OETM"), 1, pEntities, 0},
    };
    for (const RecordCase& c : cases)
    {
        SCOPED_TRACE(c.m_pRecord->GetName());
        // Fatal, because the next line reads the parent's name through this pointer.
        ASSERT_NE(c.m_pRecord->GetParent(), nullptr);
        EXPECT_STREQ(c.m_pRecord->GetParent()->GetName(), c.m_pcParent);
        EXPECT_EQ(c.m_pRecord->GetClassId(), c.m_cId);
        EXPECT_EQ(c.m_pRecord->GetKind(), c.m_iKind);
        EXPECT_EQ(c.m_pRecord->GetManagerSlot(), c.m_ppManager);
        // A size of 0 in the table means there is nothing to compare; it is not an expected value,
        // so a new stored class needs its real size here or it goes unchecked.
        if (c.m_uiSize != 0)
        {
            EXPECT_EQ(c.m_pRecord->GetHeader()->m_uiObjectSize, c.m_uiSize);
        }
        if (c.m_pRecord != &OvResEntityBase::s_Rtti)
        {
            EXPECT_NE(c.m_pRecord->GetFactory(), nullptr);
        }
    }
    EXPECT_EQ(OvResEntityBase::s_Rtti.GetFactory(), nullptr) << "a resource base is never made alone";
}

TEST(RenderSceneClassRecords, ManagersOpenAtTheirPriorities)
{
    // Temporaries are enough, as the priority can be read as soon as the manager is constructed.
    EXPECT_EQ(OvPVSManager().m_iPriority, -899);
    EXPECT_EQ(OvPortalManager().m_iPriority, -600);
    EXPECT_EQ(OvEntityManager().m_iPriority, -930);
}

TEST(RenderSceneClassRecords, AStoredPvsVolumeOfAnotherSizeIsNotBound)
{
    OvTestBuildAndNumberClasses();
    OvTestApplication app;
    EXPECT_EQ(BindLoadedObjectClass(OvMakeClassId("OVPN"), 320), &OvDefPvsVolumeNode::s_Rtti);
    // The size must match exactly, not just be large enough: 319 and 321 miss the stored 320 by
    // one byte on either side, and 304 is the stored size of OvDefPvsNode, a different class.
    for (uint32_t uiSize : {0u, 304u, 319u, 321u})
        EXPECT_EQ(BindLoadedObjectClass(OvMakeClassId("OVPN"), uiSize), nullptr) << uiSize;
    EXPECT_EQ(BindLoadedObjectClass(OvMakeClassId("OEDH"), 336), &OvDefEntityHeader::s_Rtti);
    EXPECT_EQ(BindLoadedObjectClass(OvMakeClassId("OEDH"), 335), nullptr);
}

TEST(RenderSceneClassRecords, RenderNodeClassesAreKindsOfTheRenderNodeAndALocatorIsNot)
{
    OvTestBuildAndNumberClasses();
    // The first pair compares the record with itself, so a class counts as a kind of itself; the
    // last one is two levels down and needs the whole parent chain.
    for (const OV_RTTI* pRecord : {&OvSgRenderNode::s_Rtti, &OvSgEntityNode::s_Rtti, &OvTestDerivedEntity::s_Rtti})
        EXPECT_TRUE(OV_RTTI::IsKindOf(pRecord, &OvSgRenderNode::s_Rtti)) << pRecord->GetName();
    // The locator descends from the transform, like the render node, but on another branch, so a
    // shared base is not enough. The same answer is then checked on an object through
    // IsRenderNode.
    EXPECT_FALSE(OV_RTTI::IsKindOf(&OvSgLocatorNode::s_Rtti, &OvSgRenderNode::s_Rtti));
    OvSgLocatorNode locator;
    locator.m_uiExtFlags |= Bnf_Static;
    EXPECT_FALSE(OvSgRenderNode::IsRenderNode(&locator));
}
