// Projection painting without OpenGL: how stages are built and named, the
// passes each Render hands to the main window (read back from the window's
// submitted list, in order), the requests' lifetime, the brush constants and
// the class-level material ring.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/OvMessage.h"
#include "render/OvDefEntityNode.h"
#include "render/OvResEntity.h"
#include "render/OvSgRenderNode.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvDefTextureNode.h"
#include "render/gl/OvMaterialManager.h"
#include "render/gl/OvResTexture.h"
#include "render/gl/OvTextureManager.h"
#include "render/gl/OvWindowTestFixture.h"
#include "render/post/OvSgProjectionPaintNode.h"

namespace
{
// Compares the four components with an absolute tolerance of 1e-6, which suits constants of a few
// units such as 0.125 or sin(0.5). The comparison is strict, so a NaN in either vector makes the
// result false.
bool Same(const OvVector4& a, const OvVector4& b)
{
    return std::fabs(a.x - b.x) < 1e-6f && std::fabs(a.y - b.y) < 1e-6f && std::fabs(a.z - b.z) < 1e-6f &&
           std::fabs(a.w - b.w) < 1e-6f;
}
}  // namespace

// Fixture that owns what the tests build through two lists. m_Nodes holds painting nodes and
// m_Owned one reference per entry for everything else. A test that receives a reference must
// either push it on m_Owned or release it itself, but not both, or TearDown releases it a second
// time.
class ProjectionPaintTest : public FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // The material ring is static and outlives a node. Tests check exact slots, counts and
        // capacities (slot 0 first, capacity 4 first), so the ring has to be empty before a test
        // starts.
        OvSgProjectionPaintNode::ReleaseRing();
        m_pTextures = OvTextureManager::Get();
        ASSERT_NE(m_pTextures, nullptr);
        m_pTextures->CreateRuntimeData();
        ASSERT_NE(OvMaterialManager::Get(), nullptr);
    }
    // Takes things down from user to used: painting nodes first, then the shared ring, then
    // definitions, materials and textures, and the texture manager's runtime data after the
    // textures. googletest runs this even when an ASSERT in SetUp failed, hence the null check on
    // m_pTextures.
    void TearDown() override
    {
        for (OvSgProjectionPaintNode* pNode : m_Nodes)
        {
            // Runtime data goes while the test's reference still keeps the node alive; the Release
            // after it may destroy the node.
            pNode->DeleteRuntimeData();
            OvNodeBase::Release(pNode);
        }
        m_Nodes.clear();
        OvSgProjectionPaintNode::ReleaseRing();
        // Walks backwards so that later objects go before the earlier ones they were made from,
        // for example an instance before its definition.
        for (auto it = m_Owned.rbegin(); it != m_Owned.rend(); ++it)
            OvNodeBase::Release(*it);
        m_Owned.clear();
        if (m_pTextures)
            m_pTextures->DeleteRuntimeData();
        FrameTest::TearDown();
    }

    // Creates a painting node without a parent. Its definition goes on m_Owned and the node itself
    // only on m_Nodes, so it is released once. The result is null if the cast fails, and then
    // nothing is recorded for TearDown.
    OvSgProjectionPaintNode* Node(const char* pcName)
    {
        auto* pDef = Own(new OvDefProjectionPaintNode);
        auto* pNode = dynamic_cast<OvSgProjectionPaintNode*>(pDef->CreateInstance(0, pcName, nullptr, 0));
        if (pNode)
            m_Nodes.push_back(pNode);
        return pNode;
    }
    template <class T>
    T* Own(T* pNode)
    {
        // Adds the reference that TearDown gives back, for objects made with new. Results of
        // CreateMaterial, CreateTexture and CreateInstance are pushed on m_Owned directly instead,
        // because their creation reference already belongs to the caller.
        pNode->AddRef();
        m_Owned.push_back(pNode);
        return pNode;
    }
    // A material with one stage per kind, each sampling its own 32 by 16 texture.
    OvDefMaterialNode* Material(std::vector<uint32_t> kinds)
    {
        OvDefMaterialNode* pMaterial = OvMaterialManager::Get()->CreateMaterial();
        m_Owned.push_back(pMaterial);
        pMaterial->SetName("Paintable");
        pMaterial->ColourMul = OvfRGBA(0.5f, 0.25f, 1.0f, 1.0f);
        for (uint32_t i = 0; i < kinds.size(); ++i)
        {
            std::string name = "Skins/Tex" + std::to_string(i);
            OvDefTextureNode* pTexture = m_pTextures->CreateTexture(name.c_str(), 32, 16, 1, 0, nullptr, nullptr);
            m_Owned.push_back(pTexture);
            // AddStage returns the index of the new stage. The material starts empty, so that
            // index equals i and the next line reaches the same stage through m_Stages[i].
            pMaterial->SetStageTexture(pMaterial->AddStage(), pTexture);
            pMaterial->m_Stages[i].SetOperation(kinds[i]);
        }
        return pMaterial;
    }
    // A one-quad entity definition drawn with the material.
    OvDefEntityNode* Definition(OvDefMaterialNode* pMaterial)
    {
        auto* pDef = Own(new OvDefEntityNode);
        pDef->SetName("Quad");
        auto* pResource = new OvResEntity;
        pDef->SetAssociatedNode(pResource);
        // The single section must be there before AddPacket, whose first argument picks section 0.
        // The display definition test later reads the material back from this section's first
        // packet.
        pResource->SetSections({OvEntitySection::MakeInitial()});
        pResource->AddPacket(0, pMaterial, 3, 0, 2);
        return pDef;
    }
    // Passes the creation reference on to the caller. SetBrush stores the pointer without adding a
    // reference, so a brush given to a stage must not be put on m_Owned as well; a brush no stage
    // takes must be.
    OvDefTextureNode* Brush()
    {
        OvDefTextureNode* pTexture = m_pTextures->CreateTexture("Brush", 16, 16, 1, 0, nullptr, nullptr);
        return pTexture;
    }
    static void SetBrush(OvProjectionPaintStage* pStage, OvDefTextureNode* pBrush)
    {
        pStage->m_pBrushTexture = pBrush;
    }
    // The windows handed to the main window this frame, in order.
    std::vector<OvSgWindowNodeBase*> Submitted() const
    {
        // Reads the list of the bank being updated, the low bit of the update bank choosing one of
        // two. Reading doesn't empty the list, so windows from several Render calls add up until
        // ForgetSubmitted. A submitted node that is not a window shows up as a null entry.
        std::vector<OvSgWindowNodeBase*> windows;
        OvSgWindowNodeBase* pMain = m_pManager->GetDefaultWindow();
        const uint32_t uiBank = m_pManager->GetUpdateBank() & 1u;
        for (uint32_t i = 0; i < pMain->GetSubmittedNodeCount(uiBank); ++i)
            windows.push_back(dynamic_cast<OvSgWindowNodeBase*>(pMain->GetSubmittedNode(uiBank, i)));
        return windows;
    }
    void ForgetSubmitted()
    {
        OvSgWindowNodeBase* pMain = m_pManager->GetDefaultWindow();
        // Empties the same bank that Submitted reads, so that a later count covers only the Render
        // calls made after it.
        pMain->EmptySubmittedNodes(m_pManager->GetUpdateBank() & 1u);
    }
    // A stage of its own definition, with a brush; its index.
    int32_t BrushedStage(OvSgProjectionPaintNode* pNode)
    {
        // Builds a separate definition and material per call, so two brushed stages of one node
        // share no source. The index is used at once without a check for -1, so the stage has to
        // have been built.
        const int32_t i = pNode->AddStageForDefinition(Definition(Material({2})), 16, 16);
        SetBrush(pNode->GetStage(uint32_t(i)), Brush());
        return i;
    }

    OvTextureManager* m_pTextures = nullptr;
    // One reference per entry, released from last to first. Keeping a reference here also lets a
    // test inspect an object after the stage has let go of it.
    std::vector<OvNodeBase*> m_Owned;
    std::vector<OvSgProjectionPaintNode*> m_Nodes;
};

// --- Building stages -------------------------------------------------------------------------

TEST_F(ProjectionPaintTest, LeafNamesTakeThePartAfterTheLastSeparator)
{
    // A separator in first position doesn't count, so "/Car" and "|" come back whole, while one at
    // the end of "Car|" leaves an empty leaf. The three separators rank equally: in "a/b|c\d" the
    // last one found is the backslash, which gives "d". A null name becomes "NoName".
    const struct
    {
        const char* m_pcName;
        const char* m_pcLeaf;
    } aCases[] = {{"Level|Cars\\Red/Car", "Car"}, {"Car", "Car"},   {"Car|", ""},
                  {"/Car", "/Car"},            {"|", "|"},        {"a/b|c\\d", "d"},
                  {nullptr, "NoName"}};
    for (const auto& c : aCases)
        EXPECT_STREQ(OvProjectionPaintLeafName(c.m_pcName), c.m_pcLeaf) << (c.m_pcName ? c.m_pcName : "null");
}

TEST_F(ProjectionPaintTest, AMaskBuildsOneStagePerSetBitBelowTheMaterialsStageCount)
{
    OvSgProjectionPaintNode* pNode = Node("World|Painter");
    OvDefMaterialNode* pMaterial = Material({2, 3});
    OvDefTextureNode* pSecond = pMaterial->GetStageTexture(1);
    const uint32_t uiState = pMaterial->m_BasicState_m_uiState;
    // Mask 0x5 asks for stages 0 and 2, but the material has only 0 and 1, so one stage results.
    // Width and height of 0 mean the source texture's own size, here 32 by 16.
    OvDefMaterialNode* pDisplay = pNode->AddStagesFromMaterial(Definition(pMaterial), pMaterial, 0x5, 0, 0, 0);
    ASSERT_NE(pDisplay, nullptr);
    // The returned display material carries a reference for the caller, so it is handed to m_Owned
    // for release.
    m_Owned.push_back(pDisplay);

    ASSERT_EQ(pNode->GetStageCount(), 1u) << "bit 2 lies past the two stages";
    OvProjectionPaintStage* pStage = pNode->GetStage(0);
    EXPECT_EQ(pStage->m_uiStageNumber, 0u);
    EXPECT_EQ(pNode->GetStage(1), nullptr);
    ASSERT_NE(pStage->m_pPaintTexture, nullptr);
    // The name joins two leaves, "Painter" from "World|Painter" and "Tex0" from "Skins/Tex0", with
    // the suffix.
    EXPECT_STREQ(pStage->m_pPaintTexture->GetName(), "Painter_Tex0_OvPP_Rt");
    EXPECT_EQ(pStage->m_pPaintTexture->GetResource()->m_uiWidth, 32u) << "the source's size by default";
    EXPECT_EQ(pStage->m_pPaintTexture->GetResource()->m_uiHeight, 16u);
    EXPECT_STREQ(pStage->m_pScene->GetName(), "OvPP_Scene0");
    ASSERT_NE(pStage->m_pProjectedInstance, nullptr);
    EXPECT_STREQ(pStage->m_pProjectedInstance->GetName(), "OvPP_ProjectionInst_stg0");
    EXPECT_EQ(pStage->m_pProjectedInstance->GetParent(), pStage->m_pScene);
    EXPECT_EQ(pStage->m_SceneList.Get(0), pStage->m_pScene);
    auto* pRender = dynamic_cast<OvSgRenderNode*>(pStage->m_pProjectedInstance);
    ASSERT_NE(pRender, nullptr);
    // The projected instance draws with the projection material through an override, so the
    // definition's own material needn't change.
    EXPECT_EQ(pRender->m_pMaterialOverride, pStage->m_pProjectionMaterial);

    // The display material is M's copy whose painted stage samples the paint texture.
    EXPECT_STREQ(pDisplay->GetName(), "ProjectionPaintDisplayMaterial");
    EXPECT_NE(pDisplay, pMaterial);
    EXPECT_EQ(pDisplay->GetStageTexture(0), pStage->m_pPaintTexture);
    EXPECT_EQ(pDisplay->GetStageTexture(1), pSecond);
    EXPECT_EQ(pMaterial->GetStageTexture(1), pSecond);
    EXPECT_NE(pMaterial->GetStageTexture(0), pStage->m_pPaintTexture) << "M itself is left alone";
    EXPECT_FLOAT_EQ(pDisplay->ColourMul.g, 0.25f);
    EXPECT_EQ(pDisplay->m_BasicState_m_uiState, uiState);

    OvDefEntityNode* pCopy = pNode->GetDisplayDefinition();
    ASSERT_NE(pCopy, nullptr);
    // The mask looks at bits 0 to 8 and 13. The expected value has bits 0 to 4 and 13 set and bits
    // 5 to 8 clear; the next check wants base flag bits 25 and 26 clear.
    EXPECT_EQ(pCopy->m_uiRenderFlags & 0x21FFu, 0x201Fu);
    EXPECT_EQ(pCopy->m_uiBaseFlags & (3u << 25), 0u);
    // The copied definition still refers to the source material in its packet. Paint becomes
    // visible only through the returned display material, which a caller sets as an override.
    EXPECT_EQ(dynamic_cast<OvResEntity*>(pCopy->GetResource())->GetSection(0)->m_pFirstPacket->m_pMaterial,
              pMaterial);
}

// The two families of calls report failure differently: AddStagesFromMaterial returns null, the
// AddStageFor calls return -1. A mask of 0 counts as a missing argument too. The last two checks
// show that a refused call leaves neither a stage nor a copied display definition behind.
TEST_F(ProjectionPaintTest, MissingArgumentsBuildNothing)
{
    OvSgProjectionPaintNode* pNode = Node("Painter");
    OvDefMaterialNode* pMaterial = Material({2});
    OvDefEntityNode* pDef = Definition(pMaterial);
    EXPECT_EQ(pNode->AddStagesFromMaterial(nullptr, pMaterial, 1, 0, 0, 0), nullptr);
    EXPECT_EQ(pNode->AddStagesFromMaterial(pDef, nullptr, 1, 0, 0, 0), nullptr);
    EXPECT_EQ(pNode->AddStagesFromMaterial(pDef, pMaterial, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(pNode->AddStageForDefinition(nullptr, 0, 0), -1);
    OvDefTextureNode* pLoose = Brush();
    m_Owned.push_back(pLoose);
    EXPECT_EQ(pNode->AddStageForInstance(nullptr, pLoose), -1);
    OvSgNode* pInstance = pDef->CreateInstance(0, "Loose", nullptr, 0);
    m_Owned.push_back(pInstance);
    EXPECT_EQ(pNode->AddStageForInstance(pInstance, nullptr), -1);
    EXPECT_EQ(pNode->GetStageCount(), 0u);
    EXPECT_EQ(pNode->GetDisplayDefinition(), nullptr);
}

TEST_F(ProjectionPaintTest, AStageForADefinitionTakesItsNamesFromTheNodesLeaf)
{
    OvSgProjectionPaintNode* pNode = Node("Level|Cars/Car");
    // Zero sizes mean 256 by 256 here, although the source texture is 32 by 16. That differs from
    // AddStagesFromMaterial, which takes the source's size.
    ASSERT_EQ(pNode->AddStageForDefinition(Definition(Material({2})), 0, 0), 0);
    OvProjectionPaintStage* pStage = pNode->GetStage(0);
    ASSERT_NE(pStage->m_pPaintTexture, nullptr);
    EXPECT_STREQ(pStage->m_pPaintTexture->GetName(), "Car_OvPP_Rt(256x256)");
    EXPECT_EQ(pStage->m_pPaintTexture->GetResource()->m_uiWidth, 256u);
    // Of bits 0 to 4 and 13, only bits 0 and 13 may be set. The sampler check below expects bits
    // 1, 3 and 4 of the low six, which make 0x1A.
    EXPECT_EQ(pStage->m_pPaintTexture->GetResource()->m_uiFormat & 0x201Fu, 0x2001u);
    EXPECT_EQ(pStage->m_pPaintTexture->m_uiSamplerFlags & 0x3Fu, 0x1Au);
    EXPECT_EQ(pStage->m_pPaintTexture->GetResource()->m_uiLevelsAndFrames & 0x20000u, 0x20000u);
    EXPECT_EQ(pStage->m_uiStageType, OV_PP_STAGE_TYPE_DEFAULT);
    EXPECT_STREQ(pStage->m_pScene->GetName(), "Car_Scene");
    EXPECT_STREQ(pStage->m_pProjectedInstance->GetName(), "Car_PrjInst");
    EXPECT_STREQ(pStage->m_pProjectionMaterial->GetName(), "Car_PrjMat_1");

    ASSERT_EQ(pNode->AddStageForDefinition(Definition(Material({2})), 64, 32), 1);
    // The number in the material's name is the stage index plus one, so stage 1 gives
    // "Car_PrjMat_2". The texture's name carries its size instead of an index.
    EXPECT_STREQ(pNode->GetStage(1)->m_pProjectionMaterial->GetName(), "Car_PrjMat_2");
    EXPECT_STREQ(pNode->GetStage(1)->m_pPaintTexture->GetName(), "Car_OvPP_Rt(64x32)");

    OvSgProjectionPaintNode* pTrailing = Node("Cars|");
    pTrailing->AddStageForDefinition(Definition(Material({2})), 8, 8);
    // "Cars|" has an empty leaf, so the name is just the suffix. An empty leaf is not replaced by
    // "NoName"; only the null name set below is.
    EXPECT_STREQ(pTrailing->GetStage(0)->m_pScene->GetName(), "_Scene");
    OvSgProjectionPaintNode* pUnnamed = Node("Unnamed");
    pUnnamed->SetName(nullptr);
    pUnnamed->AddStageForDefinition(Definition(Material({2})), 8, 8);
    EXPECT_STREQ(pUnnamed->GetStage(0)->m_pProjectedInstance->GetName(), "NoName_PrjInst");
}

TEST_F(ProjectionPaintTest, TheSourceStagesKindPicksTheFormatAndStageType)
{
    // The kind is the operation Material gives the source stage. The mask 0x84000 covers both
    // format bits, so a case also fails when the other bit is set. Kinds 13 and 15 share stage
    // type 15, while 12 maps to 0 and 2 and 3 to 2.
    const struct
    {
        uint32_t m_uiKind, m_uiFormatBits, m_uiStageType;
    } aCases[] = {{13, 0x4000u, 15}, {15, 0x4000u, 15}, {12, 0x80000u, 0}, {2, 0u, 2}, {3, 0u, 2}};
    for (const auto& c : aCases)
    {
        OvSgProjectionPaintNode* pNode = Node("Painter");
        OvDefMaterialNode* pMaterial = Material({c.m_uiKind});
        OvDefMaterialNode* pDisplay = pNode->AddStagesFromMaterial(Definition(pMaterial), pMaterial, 1, 8, 8, 0);
        m_Owned.push_back(pDisplay);
        OvProjectionPaintStage* pStage = pNode->GetStage(0);
        ASSERT_NE(pStage->m_pPaintTexture, nullptr);
        EXPECT_EQ(pStage->m_pPaintTexture->GetResource()->m_uiFormat & 0x84000u, c.m_uiFormatBits) << c.m_uiKind;
        EXPECT_EQ(pStage->m_uiStageType, c.m_uiStageType) << c.m_uiKind;
    }
}

TEST_F(ProjectionPaintTest, AStageForAnInstancePaintsTheGivenTextureAndHoldsBoth)
{
    OvSgProjectionPaintNode* pNode = Node("Decals/Wall");
    OvDefEntityNode* pDef = Definition(Material({2}));
    OvSgNode* pInstance = pDef->CreateInstance(0, "Original", nullptr, 0);
    m_Owned.push_back(pInstance);
    OvDefTextureNode* pTexture = m_pTextures->CreateTexture("Given", 8, 8, 0x2001, 0, nullptr, nullptr);
    m_Owned.push_back(pTexture);
    // No new instance or texture is made: the caller's instance is renamed and moved under the
    // stage's scene, and the caller's texture becomes the paint target with its sampler flags
    // changed. The references in m_Owned keep both alive for the checks after ReleaseStages.
    ASSERT_EQ(pNode->AddStageForInstance(pInstance, pTexture), 0);
    OvProjectionPaintStage* pStage = pNode->GetStage(0);
    EXPECT_EQ(pStage->m_pPaintTexture, pTexture);
    EXPECT_EQ(pStage->m_uiStageType, 2u);
    EXPECT_STREQ(pInstance->GetName(), "Wall_PrjInst");
    EXPECT_EQ(pInstance->GetParent(), pStage->m_pScene);
    EXPECT_EQ(pStage->m_pScene->GetFirstChild(), pInstance);
    EXPECT_EQ(pTexture->m_uiSamplerFlags & 0x3Fu, 0x1Au);

    // Torn down, the stage lets go of the caller's instance without leaving it
    // pointing at a material nobody holds.
    pNode->ReleaseStages();
    EXPECT_EQ(pInstance->GetParent(), nullptr);
    EXPECT_EQ(dynamic_cast<OvSgRenderNode*>(pInstance)->m_pMaterialOverride, nullptr);
    EXPECT_EQ(pNode->GetStageCount(), 0u);
}

TEST_F(ProjectionPaintTest, TheProjectionMaterialStartsWithTheBrushConstantsAndProgramNine)
{
    OvSgProjectionPaintNode* pNode = Node("Painter");
    pNode->AddStageForDefinition(Definition(Material({2})), 8, 8);
    OvDefMaterialNode* pMaterial = pNode->GetStage(0)->m_pProjectionMaterial;
    ASSERT_NE(pMaterial, nullptr);
    // The low seven bits of the first key word hold the program number from bit 1 up, with bit 0
    // set: for program 9 that is 18 + 1 = 19.
    EXPECT_EQ(pMaterial->m_Key.m_auiWords[0] & 0x7Fu, (9u << 1) | 1u);
    // Until a brush is bound, the material samples the manager's null white texture, so its stage
    // is not left without one.
    EXPECT_EQ(pMaterial->GetStageTexture(0), m_pTextures->GetNullWhite());
    const uint32_t uiA = pMaterial->m_BasicState_m_uiState;
    EXPECT_EQ(uiA & OV_MS_CULL_MASK, 0u);
    EXPECT_EQ(uiA & (OV_MS_PRELIT | OV_MS_ALPHA_BLEND | OV_MS_ALPHA_TEST | OV_MS_DEPTH_WRITE | OV_MS_DEPTH),
              OV_MS_PRELIT | OV_MS_ALPHA_BLEND | OV_MS_ALPHA_TEST | OV_MS_DEPTH_WRITE | OV_MS_DEPTH);
    EXPECT_EQ(uiA & OV_MS_STENCIL, 0u);
    EXPECT_EQ(pMaterial->GetStateBits(OV_MS_ALPHA_FUNC_SHIFT, 3), 7u);
    EXPECT_EQ(pMaterial->GetStateBits(OV_MS_DEPTH_FUNC_SHIFT, 3), 7u);
    EXPECT_EQ(pMaterial->GetStateBits(OV_MS_BLEND_FUNC_SHIFT, 5), 8u);
    EXPECT_EQ(pMaterial->GetStateBits(OV_MS_FILL_SHIFT, 2), 2u);
    EXPECT_EQ((pMaterial->m_BasicState_m_uiState1 >> 2) & 0xFu, 0x7u) << "red, green, blue; no alpha";
    EXPECT_EQ((pMaterial->m_BasicState_m_uiState1 >> OV_MS1_ALPHA_REF_SHIFT) & 0xFFu, 0u);
    ASSERT_EQ(pMaterial->m_FragmentUserData.size(), 3u);
    // The order of the entries is not the order of the registers: index 0 is register 6, index 1
    // is 7 and index 2 is 5. Code that updates the constants by index depends on this order.
    const uint32_t auiRegisters[3] = {6, 7, 5};
    const OvVector4 aValues[3] = {{1, 1, 1, 1}, {1, 1, 0, 0}, {0, 0, 0, 0}};
    for (uint32_t i = 0; i < 3; ++i)
    {
        const OvMaterialUserData& rData = pMaterial->m_FragmentUserData[i];
        EXPECT_EQ(rData.m_uiRegister, auiRegisters[i]);
        // The update and the render value both start with the default, so a draw before the first
        // transfer of constants finds defined values.
        EXPECT_TRUE(Same(rData.GetUpdateValue(), aValues[i]) && Same(rData.GetRenderValue(), aValues[i])) << i;
    }
    ASSERT_EQ(pMaterial->m_VertexUserData.size(), 1u);
    EXPECT_EQ(pMaterial->m_VertexUserData[0].m_uiRegister, 50u);
}

// --- Passes ----------------------------------------------------------------------------------

TEST_F(ProjectionPaintTest, ClearsComeFirstThenOwnPaintsThenRequestsInQueueOrder)
{
    OvSgProjectionPaintNode* pNode = Node("Painter");
    const uint32_t uiA = uint32_t(BrushedStage(pNode));
    const uint32_t uiB = uint32_t(BrushedStage(pNode));
    OvProjectionPaintStage* pA = pNode->GetStage(uiA);
    OvProjectionPaintStage* pB = pNode->GetStage(uiB);
    pA->m_ClearColour = OvRGBA(255, 128, 0, 64);
    OvSgCameraNode* pOther = MakeCamera("Other");
    // The requests are queued in the reverse of the stage order, B before A, so the result shows
    // whether Render keeps queue order or goes by stage. The null camera in the second request
    // stands for stage A's own camera.
    OvDefMaterialNode* pFirst = pNode->QueuePaint(uiB, pOther);
    OvDefMaterialNode* pSecond = pNode->QueuePaint(uiA, nullptr);
    ASSERT_NE(pFirst, nullptr);
    ASSERT_NE(pSecond, nullptr);
    m_Owned.push_back(pFirst);
    m_Owned.push_back(pSecond);
    pA->m_uiPaintPending = 1;
    pNode->RequestStageClear(uiA);
    // There is no stage 7. The request is ignored, and the four windows counted below are one
    // clear, one own paint and two queued paints. B adds no own paint because only A has one
    // pending.
    pNode->RequestStageClear(7);
    pNode->Render();

    const std::vector<OvSgWindowNodeBase*> windows = Submitted();
    ASSERT_EQ(windows.size(), 4u);
    // The clear: colour only, into A's texture, no scenes.
    OvSgWindowNodeBase* pClear = windows[0];
    EXPECT_EQ(pClear->GetRenderTarget(), pA->m_pPaintTexture);
    // Of bits 0, 4, 5 and 16, the clear window has 0, 5 and 16 set. The paint windows below share
    // bits 5 and 16 but must have bit 0 clear.
    EXPECT_EQ(pClear->m_uiFlags & 0x10031u, 0x10021u);
    EXPECT_EQ(pClear->m_uiBaseFlags & 0x20100u, 0x20100u);
    EXPECT_EQ(pClear->GetSceneList().GetCount(), 0u);
    EXPECT_EQ(pClear->m_PackedClearColour, pA->m_ClearColour);
    EXPECT_FLOAT_EQ(pClear->ClearColour.r, 1.0f);
    // The packed bytes are divided by 255 for the float colour, so 128 becomes about 0.502 and an
    // alpha of 64 about 0.251.
    EXPECT_NEAR(pClear->ClearColour.g, 128.0f / 255.0f, 1e-6f);
    EXPECT_NEAR(pClear->ClearColour.a, 64.0f / 255.0f, 1e-6f);
    // A's own paint, then the requests as queued.
    const struct
    {
        OvProjectionPaintStage* m_pStage;
        OvSgCameraNode* m_pCamera;
        OvNodeBase* m_pMaterial;
    } aPaints[3] = {{pA, pA->m_pCamera, pA->m_pProjectionMaterial}, {pB, pOther, pFirst}, {pA, pA->m_pCamera, pSecond}};
    for (uint32_t i = 0; i < 3; ++i)
    {
        OvSgWindowNodeBase* pPaint = windows[i + 1];
        EXPECT_EQ(pPaint->GetRenderTarget(), aPaints[i].m_pStage->m_pPaintTexture) << i;
        EXPECT_EQ(pPaint->GetActiveCamera(), aPaints[i].m_pCamera) << i;
        EXPECT_EQ(pPaint->GetForcedMaterial(), aPaints[i].m_pMaterial) << i;
        // Compares addresses, not contents: the window refers to the stage's own scene list, so
        // the stage has to outlive the submitted pass.
        EXPECT_EQ(&pPaint->GetSceneList(), &aPaints[i].m_pStage->m_SceneList) << i;
        EXPECT_EQ(pPaint->m_uiFlags & 0x107B1u, 0x10520u) << i;
        EXPECT_EQ(pPaint->m_uiBaseFlags & 0x20100u, 0x20100u) << i;
    }
    EXPECT_EQ(pA->m_uiClearPending, 0u);
    EXPECT_EQ(pA->m_uiPaintPending, 0u);
    EXPECT_EQ(pA->m_pCamera->m_uiBaseFlags & 0x20100u, 0x20100u);
    // Render only marks the requests as drawn. They stay in the queue until the next Update,
    // because the submitted windows are drawn later with their materials.
    EXPECT_EQ(pNode->AreRequestsDrawn(), 1u);
}

TEST_F(ProjectionPaintTest, ACallbackCommand256ClearsEveryStageAndOtherMessagesGoOn)
{
    OvSgProjectionPaintNode* pNode = Node("Painter");
    BrushedStage(pNode);
    BrushedStage(pNode);
    OvMessage clear;
    clear.m_uiKind = OV_MSG_KIND_COMMAND;
    clear.SetCommand(1, OV_PP_CMD_CLEAR_ALL);
    pNode->HandleMessage(&clear);
    EXPECT_EQ(pNode->GetStage(0)->m_uiClearPending, 1u);
    EXPECT_EQ(pNode->GetStage(1)->m_uiClearPending, 1u);
    pNode->Render();
    // The two clears come in stage order and nothing follows them, since a clear command sets no
    // paint pending.
    ASSERT_EQ(Submitted().size(), 2u);
    EXPECT_EQ(Submitted()[1]->GetRenderTarget(), pNode->GetStage(1)->m_pPaintTexture);
    ForgetSubmitted();

    OvMessage other;
    other.m_uiKind = OV_MSG_KIND_COMMAND;
    other.SetCommand(1, 255);
    pNode->HandleMessage(&other);
    OvMessage flags;
    // This message carries the same command number as the clear but another kind. The kind has to
    // be tested before the number, or setting base flags could wipe the stages' textures.
    flags.m_uiKind = OV_MSG_KIND_SET_BASE_FLAGS;
    flags.SetCommand(1, OV_PP_CMD_CLEAR_ALL);
    flags.m_uiParam = 0x10000000u;
    pNode->HandleMessage(&flags);
    EXPECT_EQ(pNode->GetStage(0)->m_uiClearPending, 0u) << "a flag-mask message is not a command";
    EXPECT_NE(pNode->m_uiBaseFlags & 0x10000000u, 0u) << "the node's own handling still runs";
    const uint32_t uiFlags = pNode->m_uiBaseFlags;
    // Trigger with command 255 reports 1 and leaves the base flags as they were.
    EXPECT_EQ(pNode->Trigger(&other), 1);
    EXPECT_EQ(pNode->m_uiBaseFlags, uiFlags);
}

TEST_F(ProjectionPaintTest, PaintWaitsForABrushThenPaintsOnce)
{
    OvSgProjectionPaintNode* pNode = Node("Painter");
    pNode->AddStageForDefinition(Definition(Material({2})), 16, 16);
    OvProjectionPaintStage* pStage = pNode->GetStage(0);
    // A pending paint without a brush is kept rather than dropped, so the first Render after a
    // brush arrives carries it out. QueuePaint differs: without a brush it returns null and queues
    // nothing, and the caller has to ask again.
    pStage->m_uiPaintPending = 1;
    EXPECT_EQ(pNode->QueuePaint(0, nullptr), nullptr) << "no brush";
    EXPECT_EQ(pNode->QueuePaint(1, nullptr), nullptr) << "no such stage";
    EXPECT_TRUE(pNode->GetRequests().empty());
    pNode->Render();
    EXPECT_TRUE(Submitted().empty());
    EXPECT_EQ(pStage->m_uiPaintPending, 1u);

    SetBrush(pStage, Brush());
    pNode->Render();
    ASSERT_EQ(Submitted().size(), 1u);
    EXPECT_EQ(pStage->m_pProjectionMaterial->GetStageTexture(0), pStage->m_pBrushTexture);
    EXPECT_EQ(pStage->m_uiPaintPending, 0u);
    pNode->Render();
    // The list was not emptied in between, so a count still at 1 means that the third Render added
    // nothing: the pending flag was used up by the second.
    EXPECT_EQ(Submitted().size(), 1u);
}

TEST_F(ProjectionPaintTest, AStageWithoutAPaintTextureSubmitsNoWindows)
{
    OvSgProjectionPaintNode* pNode = Node("Painter");
    BrushedStage(pNode);
    OvProjectionPaintStage* pStage = pNode->GetStage(0);
    // Gives up the stage's own reference and clears the pointer, so that the stage's teardown
    // doesn't release the texture again. With a clear and a paint both pending, neither may reach
    // the window without a target.
    OvNodeBase::Release(pStage->m_pPaintTexture);
    pStage->m_pPaintTexture = nullptr;
    pStage->m_uiPaintPending = 1;
    pNode->RequestStageClear(0);
    pNode->Render();
    EXPECT_TRUE(Submitted().empty());
}

TEST_F(ProjectionPaintTest, RequestsKeepTheirCameraAndMaterialUntilTheUpdateAfterTheirRender)
{
    OvSgProjectionPaintNode* pNode = Node("Painter");
    BrushedStage(pNode);
    OvSgCameraNode* pCamera = MakeCamera("Projector");
    const int32_t iCameraRefs = pCamera->m_uiRefCount;
    OvDefMaterialNode* pMaterial = pNode->QueuePaint(0, pCamera);
    ASSERT_NE(pMaterial, nullptr);
    // Drops the caller's reference at once. The ring and the request still hold the material, so
    // the pointer stays valid for the comparisons below.
    OvNodeBase::Release(pMaterial);
    EXPECT_EQ(int32_t(pCamera->m_uiRefCount), iCameraRefs + 1);
    // An Update before any Render must not drop the request, or a paint queued between frames
    // would be lost.
    pNode->Update();
    ASSERT_EQ(pNode->GetRequests().size(), 1u) << "not drawn yet";
    pNode->Render();
    ASSERT_EQ(pNode->GetRequests().size(), 1u);
    EXPECT_EQ(pNode->GetRequests()[0].m_pMaterial, pMaterial);
    EXPECT_EQ(pNode->GetRequests()[0].m_pCamera, pCamera);
    // The pass window holds the camera too, until the pool hands it out again.
    const int32_t iDrawnRefs = pCamera->m_uiRefCount;
    const int32_t iMaterialRefs = pMaterial->m_uiRefCount;
    pNode->Update();
    EXPECT_TRUE(pNode->GetRequests().empty());
    EXPECT_EQ(pNode->AreRequestsDrawn(), 0u);
    // The count falls by exactly one, the request's reference; the window's own reference remains.
    // The material's count falls by one in the same way, and the ring keeps it alive to be read
    // here.
    EXPECT_EQ(int32_t(pCamera->m_uiRefCount), iDrawnRefs - 1);
    EXPECT_EQ(int32_t(pMaterial->m_uiRefCount), iMaterialRefs - 1);
}

// --- Constants -------------------------------------------------------------------------------

TEST_F(ProjectionPaintTest, TheConstantsPlaceTheBrushForTheCamera)
{
    OvSgProjectionPaintNode* pNode = Node("Painter");
    BrushedStage(pNode);
    OvProjectionPaintStage* pStage = pNode->GetStage(0);
    const float afColour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    const float afPlace[4] = {2.0f, 3.0f, 0.1f, -0.2f};
    std::copy(afColour, afColour + 4, pStage->m_afBrushColour);
    std::copy(afPlace, afPlace + 4, pStage->m_afBrushScaleOffset);
    pStage->m_fRotation = 0.5f;
    pStage->m_uiStageType = 15;
    OvSgCameraNode* pCamera = MakeCamera("Projector");
    pCamera->NearZ = 2.0f;
    pCamera->FarZ = 10.0f;
    pCamera->OrthoScaleX = 4.0f;
    pCamera->OrthoScaleY = 5.0f;

    // The expected vector is an orthographic flag, the falloff flag, the near distance and 1 /
    // (far - near). Near 2 and far 10 give 1 / 8 = 0.125. When far equals near, the last three are
    // set to 0 instead of dividing by zero, so the falloff goes off as well, while the first still
    // follows the projection.
    const struct
    {
        uint32_t m_uiPerspective;
        uint32_t m_uiFalloff;
        float m_fFar;
        OvVector4 m_K5;
    } aCases[] = {{1, 1, 10.0f, {0, 1, 2, 0.125f}},
                  {0, 1, 10.0f, {1, 1, 2, 0.125f}},
                  {1, 0, 10.0f, {0, 0, 2, 0.125f}},
                  {1, 1, 2.0f, {0, 0, 0, 0}},
                  {0, 1, 2.0f, {1, 0, 0, 0}}};
    OvDefMaterialNode* pMaterial = pStage->m_pProjectionMaterial;
    for (const auto& c : aCases)
    {
        pCamera->Perspective = c.m_uiPerspective;
        pCamera->FarZ = c.m_fFar;
        pStage->m_uiFacingFalloff = c.m_uiFalloff;
        pNode->SetStageMaterialConstants(0, pMaterial, pCamera);
        EXPECT_TRUE(Same(pMaterial->m_FragmentUserData[2].GetUpdateValue(), c.m_K5))
            << c.m_uiPerspective << c.m_uiFalloff << c.m_fFar;
    }
    EXPECT_TRUE(Same(pMaterial->m_FragmentUserData[0].GetUpdateValue(), {0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_TRUE(Same(pMaterial->m_FragmentUserData[1].GetUpdateValue(), {2.0f, 3.0f, 0.1f, -0.2f}));
    EXPECT_TRUE(Same(pMaterial->m_FragmentUserData[0].GetRenderValue(), {1, 1, 1, 1})) << "the drawing side waits";
    // The vertex constant packs the camera's two orthographic scales with the sine and cosine of
    // the brush rotation in radians.
    EXPECT_TRUE(Same(pMaterial->m_VertexUserData[0].GetUpdateValue(),
                     {4.0f, 5.0f, std::sin(0.5f), std::cos(0.5f)}));
    EXPECT_EQ(pMaterial->GetStageTexture(0), pStage->m_pBrushTexture);
    EXPECT_EQ(pMaterial->m_Stages[0].GetOperation(), 15u);
    // The projection material starts with depth and depth write on; setting the constants turns
    // both off along with culling, so the state checked on a new material no longer holds after
    // the first paint.
    EXPECT_EQ(pMaterial->m_BasicState_m_uiState & (OV_MS_CULL_MASK | OV_MS_DEPTH_WRITE | OV_MS_DEPTH), 0u);
    EXPECT_NE(pMaterial->m_uiKeyModifiers & 0x20u, 0u);
}

// --- Ring --------------------------------------------------------------------------------------

TEST_F(ProjectionPaintTest, TheRingGrowsByHalvesAndHoldsFortyOnceNothingWaits)
{
    OvSgProjectionPaintNode* pNode = Node("Painter");
    BrushedStage(pNode);
    // Records the capacity only when it changes. Growth adds half, rounded down: 4 + 2 = 6, 6 + 3
    // = 9, 9 + 4 = 13, then 19, 28 and 42, which is enough for the 40 materials the ring keeps.
    std::vector<uint32_t> capacities;
    for (uint32_t i = 0; i < 45; ++i)
    {
        OvDefMaterialNode* pMaterial = pNode->QueuePaint(0, nullptr);
        ASSERT_NE(pMaterial, nullptr);
        OvNodeBase::Release(pMaterial);
        if (capacities.empty() || capacities.back() != OvSgProjectionPaintNode::GetRingCapacity())
            capacities.push_back(OvSgProjectionPaintNode::GetRingCapacity());
        // Drawn and dropped every frame: nothing is held past a frame.
        pNode->Render();
        // Update drops the drawn request and so frees its material for reuse. Without it the
        // requests would pile up and the ring would pass 40, as the next test shows.
        pNode->Update();
        ForgetSubmitted();
    }
    EXPECT_EQ(capacities, (std::vector<uint32_t>{4, 6, 9, 13, 19, 28, 42}));
    EXPECT_EQ(OvSgProjectionPaintNode::GetRingCount(), 40u);
    // The first 40 requests fill slots 0 to 39 and the last five reuse 0 to 4, so the 46th request
    // below gets slot 5.
    EXPECT_EQ(OvSgProjectionPaintNode::GetRingCursor(), 5u) << "wrapped to 0 at the count, then five more";
    OvDefMaterialNode* pMaterial = pNode->QueuePaint(0, nullptr);
    EXPECT_EQ(pMaterial, OvSgProjectionPaintNode::GetRingMaterial(5));
    EXPECT_STREQ(pMaterial->GetName(), "Painter_PrjMat_1_duplicate");
    EXPECT_EQ(pMaterial->GetStageTexture(0), pNode->GetStage(0)->m_pBrushTexture);
    OvNodeBase::Release(pMaterial);
}

TEST_F(ProjectionPaintTest, QueuedRequestsNeverShareARingMaterial)
{
    OvSgProjectionPaintNode* pNode = Node("Painter");
    BrushedStage(pNode);
    OvProjectionPaintStage* pStage = pNode->GetStage(0);
    std::vector<OvDefMaterialNode*> materials;
    for (uint32_t i = 0; i < 50; ++i)
    {
        // QueuePaint copies the stage's current colour into the request's material, so changing it
        // afterwards affects later requests only. If request 40 reused slot 0 while request 0 was
        // still waiting, request 0 would be painted with 40 instead of 0.
        pStage->m_afBrushColour[0] = float(i);
        OvDefMaterialNode* pMaterial = pNode->QueuePaint(0, nullptr);
        ASSERT_NE(pMaterial, nullptr);
        materials.push_back(pMaterial);
    }
    EXPECT_EQ(OvSgProjectionPaintNode::GetRingCount(), 50u);
    pNode->Render();
    const std::vector<OvSgWindowNodeBase*> windows = Submitted();
    ASSERT_EQ(windows.size(), 50u);
    for (uint32_t i = 0; i < 50; ++i)
    {
        auto* pDrawn = dynamic_cast<OvDefMaterialNode*>(windows[i]->GetForcedMaterial());
        ASSERT_EQ(pDrawn, materials[i]);
        EXPECT_FLOAT_EQ(pDrawn->m_FragmentUserData[0].GetUpdateValue().x, float(i)) << "request " << i;
    }
    pNode->Update();
    // Once the drawn requests are dropped, the ring shrinks from 50 back to 40. The references in
    // the local vector keep the ten removed materials valid until the loop below releases them.
    EXPECT_EQ(OvSgProjectionPaintNode::GetRingCount(), 40u) << "the extra materials go with their requests";
    for (OvDefMaterialNode* pMaterial : materials)
        OvNodeBase::Release(pMaterial);
}

TEST_F(ProjectionPaintTest, RequestsOfTwoNodesShareOneRing)
{
    OvSgProjectionPaintNode* pOne = Node("One");
    OvSgProjectionPaintNode* pTwo = Node("Two");
    BrushedStage(pOne);
    BrushedStage(pTwo);
    OvDefMaterialNode* pA = pOne->QueuePaint(0, nullptr);
    OvDefMaterialNode* pB = pTwo->QueuePaint(0, nullptr);
    // The cursor belongs to the class, not to a node, so the second node continues at slot 1. The
    // copy still takes its name from the node that asked for it, here "Two".
    EXPECT_EQ(pA, OvSgProjectionPaintNode::GetRingMaterial(0));
    EXPECT_EQ(pB, OvSgProjectionPaintNode::GetRingMaterial(1));
    EXPECT_STREQ(pB->GetName(), "Two_PrjMat_1_duplicate");
    OvNodeBase::Release(pA);
    OvNodeBase::Release(pB);
}
