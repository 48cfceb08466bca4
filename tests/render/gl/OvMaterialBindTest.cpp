// Material binding for drawing: composition of one draw, key completion, the
// constant-usage lists, the refusals, and which bind uploads what.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <string>

#include "OvShadowStateFake.h"
#include "OvGLTestContext.h"
#include "OvTextureTestFixture.h"
#include "render/OvDefEntityNode.h"
#include "render/OvDisplayList.h"
#include "render/OvResEntity.h"
#include "render/OvSgEntityNode.h"
#include "render/OvWindowDisplayLists.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvDeviceState.h"
#include "render/gl/OvGLMaterialState.h"
#include "render/gl/OvMaterialManager.h"
#include "render/gl/OvMaterialOverride.h"
#include "render/gl/OvSgWindowNode.h"
#include "render/gl/OvShader.h"
#include "render/gl/OvShaderManager.h"
#include "render/gl/OvShaderCache.h"
#include "render/gl/OvWindowManagerBase.h"
#include "tools/pack/OvPackShaderCache.h"
#include "world/OvWorldRecords.h"
#include "OvSgAnimatorNodeStandIn.h"

// Declared here so that the constant-list test can pass a usage mask straight in, without a shader
// that has that mask.
void OvRebuildConstantLists(OvDefMaterialNodeBase& m, uint32_t uiMask);

namespace
{
class BindTestWindows : public OvWindowManagerBase
{
public:
    BindTestWindows() { m_uiExtFlags |= Bnf_Static; }
};

// Builds one complete draw (resource, definition, instance, record, entry) that the tests then
// vary a field at a time. It also replaces the window manager instance, so the quality level and
// current window that a bind sees are the ones set here.
class MaterialBindTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        // Material() puts the null white texture on stage 0, so the texture manager's runtime data
        // has to exist before a test asks for a material.
        if (!m_pManager->GetNullWhite())
        {
            ASSERT_EQ(m_pManager->CreateRuntimeData(), 1);
        }
        m_pSavedWindows = OvWindowManagerBase::s_pInstance;
        OvWindowManagerBase::s_pInstance = &m_Windows;
        m_Windows.m_Graphics.m_uiGraphicsQuality = 3;
        // The state cache and the current instance record are process-wide. Clearing them keeps a
        // bind from skipping state, or from reading a record, that an earlier test left behind.
        OvGetGLMaterialState() = GLMaterialStateCache();
        OvSetCurrentInstanceRecord(nullptr);
        if (!OvGetShaderManager().GetEffectiveTable(1))
            OvGetShaderManager().BuildShaderDefinitionTables();
        // The draw a bind reads: a mesh with one colour and one texture-coordinate
        // stream, one section, the per-buffer record and its (lit) instance.
        m_pResource = new OvResEntity;
        m_pResource->AddRef();
        SetStreams(OV_STREAMS_POSITION, 1);
        SetStreams(OV_STREAMS_COLOUR, 1);
        SetStreams(OV_STREAMS_TEXCOORD, 1);
        m_pDefinition = new OvDefEntityNode;
        m_pDefinition->AddRef();
        // Bit 25 is what makes the instance lit: the key completion test clears it for its unlit
        // case.
        m_pDefinition->m_uiBaseFlags = 1u << 25;
        m_pInstance = new OvSgEntityNode;
        m_pInstance->AddRef();
        m_pInstance->SetDefinition(m_pDefinition);
        m_Record.m_pOwner = m_pInstance;
        m_Entry.m_pResource = m_pResource;
        m_Entry.m_pPacket = &m_Section;
        m_Entry.m_pInstanceRecord = &m_Record;
        m_Entry.m_pInstance = m_pInstance;
        // The entry starts zeroed, and a bind takes the entry's alpha into account. A multiplier
        // of 1 keeps the draw opaque and the material's colours unchanged unless a test sets
        // another value.
        for (float& f : m_Entry.m_afColourMul)
            f = 1.0f;
    }
    void TearDown() override
    {
        if (m_pWindow)
        {
            // The manager's pointer is cleared before the release, so that it does not refer to a
            // window that may be gone.
            m_Windows.m_pCurrentWindow = nullptr;
            OvNodeBase::Release(m_pWindow);
        }
        // Drops the shaders this test's binds created and leaves freshly built tables, so the next
        // test does not find a shader with an altered mask or fixture programs.
        OvGetShaderManager().Clear();
        OvGetShaderManager().BuildShaderDefinitionTables();
        RestoreMaterialGLState();
        OvGetGLMaterialState() = GLMaterialStateCache();
        OvSetCurrentInstanceRecord(nullptr);
        // The instance is taken apart from the outside in: the animator leaves the tree and the
        // definition is detached before the fixture's own references are released.
        SetAnimator(false);
        m_pInstance->SetDefinition(nullptr);
        OvNodeBase::Release(m_pInstance);
        OvNodeBase::Release(m_pDefinition);
        OvNodeBase::Release(m_pResource);
        TextureTest::TearDown();
        // Put back last, so the base class still tears down with the fixture's window manager in
        // place. m_Windows is a member, so the pointer must not outlive the fixture.
        OvWindowManagerBase::s_pInstance = m_pSavedWindows;
    }
    // Answers a material with one textured stage and shader definition 3, with the pre-lit bit
    // off. The definition index starts at bit 1 of word 0, so 0x6 >> 1 = 3. The material is handed
    // to Hold, and the tests do not release it themselves.
    OvDefMaterialNode* Material()
    {
        auto* pMaterial = new OvDefMaterialNode;
        pMaterial->AddRef();
        pMaterial->SetName("BindTest");
        pMaterial->m_Key.m_auiWords[0] = 0x6;   // index 3
        pMaterial->AddStage();
        pMaterial->SetStageTexture(0, m_pManager->GetNullWhite());
        pMaterial->m_BasicState_m_uiState = 0x849C65u & ~OV_MS_PRELIT;
        return Hold(pMaterial);
    }
    void SetWindowFlags(uint32_t uiFlags)
    {
        // The window is created on first use, so a test that does not call this binds with no
        // current window. Later calls replace the whole flag word and keep the window.
        if (!m_pWindow)
        {
            m_pWindow = new OvSgWindowNode;
            m_pWindow->AddRef();
            m_Windows.m_pCurrentWindow = m_pWindow;
        }
        m_pWindow->m_uiFlags = uiFlags;
    }

    void SetStreams(uint32_t uiKind, uint32_t uiCount)
    {
        // Replaces the list for that kind with uiCount streams of 16 zero bytes. The tests vary
        // the number of streams and leave the contents at zero.
        m_pResource->m_aStreams[uiKind].assign(uiCount, std::vector<uint8_t>(16, 0));
    }
    // The instance's animator (a child node of the animator class) present or not.
    void SetAnimator(bool bOn)
    {
        // Asking for the state that already holds does nothing, so TearDown can pass false whether
        // or not a test added an animator.
        if (bOn && !m_pAnimator)
        {
            m_pAnimator = new OvSgAnimatorNodeStandIn;
            m_pAnimator->AddRef();
            m_pInstance->AddChild(m_pAnimator);
        }
        else if (!bOn && m_pAnimator)
        {
            // The node leaves the instance's tree first. The reference taken when it was created
            // is then released, and the null pointer lets a later call add a new one.
            m_pAnimator->RemoveFromTree(1, 1);
            OvNodeBase::Release(m_pAnimator);
            m_pAnimator = nullptr;
        }
    }

    BindTestWindows m_Windows;
    OvNodeBase* m_pSavedWindows = nullptr;
    OvSgWindowNode* m_pWindow = nullptr;
    OvResEntity* m_pResource = nullptr;
    OvDefEntityNode* m_pDefinition = nullptr;
    OvSgEntityNode* m_pInstance = nullptr;
    OvSgAnimatorNodeStandIn* m_pAnimator = nullptr;
    OvEntitySection m_Section;
    OvEntityConstantSet m_Record;
    OvDisplayListEntry m_Entry{};
};
}  // namespace

// Runs the same cases through the material's own Bind and through OvMaterialOverride::Bind, since
// both must compose the same state from material, entry and record. A case changes one of the
// three and names the part of the applied state to look at.
TEST_F(MaterialBindTest, CompositionOfOneDrawForBothBinds)
{
    OV_REQUIRE_GL();
    enum Check
    {
        kSkipped,
        kCull,
        kBlendAndTest,
        kDepthFunc,
    };
    struct Case
    {
        const char* m_pcWhat;
        void (*m_pfnSetUp)(OvDefMaterialNode&, OvDisplayListEntry&, OvEntityConstantSet&);
        Check m_eCheck;
        uint32_t m_uiExpected;
    };
    const Case aCases[] = {
        {"invisible",
         [](OvDefMaterialNode& m, OvDisplayListEntry&, OvEntityConstantSet&) {
             // With multiply and add both 0 the resulting alpha is 0 whatever comes in, so nothing
             // could be seen and the bind skips the draw.
             m.ColourMul.a = 0.0f;
             m.ColourAdd.a = 0.0f;
         },
         kSkipped, 0},
        {"mirrored anticlockwise culls the front",
         [](OvDefMaterialNode& m, OvDisplayListEntry& e, OvEntityConstantSet&) {
             // The two cull bits start as 1. Entry flag bit 20 marks the mirrored draw and turns
             // the 1 into 2, which reaches the driver as GL_FRONT.
             m.SetStateBits(0, 2, 1);
             e.m_uiFlags |= 1u << 20;
         },
         kCull, 2},
        {"alpha test alone is dropped",
         [](OvDefMaterialNode& m, OvDisplayListEntry&, OvEntityConstantSet&) {
             // The state asks for the alpha test without blending at full alpha, and the composed
             // state must then have neither bit.
             m.m_BasicState_m_uiState |= OV_MS_ALPHA_TEST;
         },
         kBlendAndTest, 0},
        {"entry alpha 0.5 blends and tests",
         [](OvDefMaterialNode&, OvDisplayListEntry& e, OvEntityConstantSet&) { e.m_afColourMul[3] = 0.5f; },
         kBlendAndTest, OV_MS_ALPHA_BLEND | OV_MS_ALPHA_TEST},
        {"override bits 6 and 8 give Less",
         [](OvDefMaterialNode&, OvDisplayListEntry&, OvEntityConstantSet& r) {
             // Bits 6 and 8 of the record's render flags work together here: the depth function
             // field of the applied state must become 1 in place of the material's own value.
             r.m_uiRenderFlags = (1u << 6) | (1u << 8);
         },
         kDepthFunc, 1},
        {"override bits 2 and 5 give Clockwise",
         [](OvDefMaterialNode&, OvDisplayListEntry&, OvEntityConstantSet& r) {
             r.m_uiRenderFlags = (1u << 2) | (1u << 5);
         },
         kCull, 2},
    };
    for (bool bOverride : {false, true})
    {
        for (const Case& c : aCases)
        {
            SCOPED_TRACE(std::string(c.m_pcWhat) + (bOverride ? " (override bind)" : " (material bind)"));
            OvDefMaterialNode* pMaterial = Material();
            // Entry and record are copied for each run, and the entry is pointed at the copied
            // record, so a case's changes do not leak into the next one.
            OvDisplayListEntry entry = m_Entry;
            OvEntityConstantSet record = m_Record;
            entry.m_pInstanceRecord = &record;
            c.m_pfnSetUp(*pMaterial, entry, record);
            // Taken after the case's set-up and before the bind, so the later comparison shows
            // whether Bind wrote its composed bits into the material itself.
            const uint32_t uiOwnA = pMaterial->m_BasicState_m_uiState;
            // The material bind reads the current instance record; the override its entry's.
            OvSetCurrentInstanceRecord(&record);
            // Forces all state bits out. Two cases end with cull value 2, and without this the
            // later one could match the cached state and make no glCullFace call for the recorder
            // to find.
            OvGetGLMaterialState().m_uiForceMask = 0xFFFFFFFFu;
            OvMaterialOverride override(pMaterial);
            // Created after the override, so the list holds the calls of Bind alone. It dies at
            // the end of the run, which puts the table back before the next recorder saves it.
            OvGLRecorder recorder;
            const int iResult = bOverride ? override.Bind(&entry) : pMaterial->Bind(&entry);
            const uint32_t uiApplied = OvGetGLMaterialState().m_uiStateA;
            switch (c.m_eCheck)
            {
            case kSkipped:
                EXPECT_EQ(iResult, 0);
                EXPECT_TRUE(recorder.Calls().empty());
                break;
            case kCull:
                EXPECT_EQ(iResult, 1);
                EXPECT_EQ(uiApplied & 3u, c.m_uiExpected);
                ASSERT_FALSE(recorder.Named("glCullFace").empty());
                EXPECT_EQ(recorder.Named("glCullFace")[0].m_Ints[0], GL_FRONT);
                break;
            case kBlendAndTest:
                EXPECT_EQ(iResult, 1);
                EXPECT_EQ(uiApplied & (OV_MS_ALPHA_BLEND | OV_MS_ALPHA_TEST), c.m_uiExpected);
                if (bOverride)
                {
                    // The override keeps its composed state in a word of its own. For the entry
                    // alpha of 0.5 that word has both bits, while the material's word stays as it
                    // was.
                    EXPECT_EQ(override.m_uiStateA & (OV_MS_ALPHA_BLEND | OV_MS_ALPHA_TEST), c.m_uiExpected);
                }
                EXPECT_EQ(pMaterial->m_BasicState_m_uiState, uiOwnA);
                break;
            case kDepthFunc:
                EXPECT_EQ(iResult, 1);
                EXPECT_EQ((uiApplied >> OV_MS_DEPTH_FUNC_SHIFT) & 7u, c.m_uiExpected);
                break;
            }
        }
    }
}

// Both binds start from the glow multiply of 0.5 but take a different second factor. The override
// uses the instance's (0.5, 1): 0.5 x 0.5 = 0.25 and 0.5 x 1 = 0.5. The material bind uses the
// entry's (1, 0.25): 0.5 x 1 = 0.5 and 0.5 x 0.25 = 0.125. Fragment register 29 receives the
// product.
TEST_F(MaterialBindTest, TheGlowPassTakesTheInstanceColoursInTheOverrideAndTheEntryColoursInTheMaterial)
{
    OV_REQUIRE_GL();
    SetWindowFlags(OV_WINDOW_FLAGS_DEFAULT | OV_WINDOW_GLOW_PASS);
    OvDefMaterialNode* pMaterial = Material();
    pMaterial->GlowColourMul = OvfRGBA(0.5f, 0.5f, 0.5f, 1.0f);
    m_pInstance->m_State.m_Colours.GlowColourMul = OvVector4(0.5f, 1.0f, 1.0f, 1.0f);
    m_Entry.m_afColourMul[1] = 0.25f;
    OvMaterialOverride override(pMaterial);
    ASSERT_EQ(override.Bind(&m_Entry), 1);
    EXPECT_EQ(FragmentProgramParameters[29][0], 0.25f);
    EXPECT_EQ(FragmentProgramParameters[29][1], 0.5f);
    ASSERT_EQ(pMaterial->Bind(&m_Entry), 1);
    EXPECT_EQ(FragmentProgramParameters[29][0], 0.5f);
    EXPECT_EQ(FragmentProgramParameters[29][1], 0.125f);
}

// Bind completes the material's key in place from the light word, streams, window flags, quality,
// shadow state and definition flags. A case lists the bits of word 0 that must be set or clear,
// and word 5 in full apart from the preset bit 17.
TEST_F(MaterialBindTest, KeyCompletionFollowsTheDraw)
{
    OV_REQUIRE_GL();
    struct Case
    {
        const char* m_pcWhat;
        uint32_t m_uiLightWord;
        uint32_t m_uiColourStreams;
        uint32_t m_uiWindowFlags;
        uint32_t m_uiQuality;
        bool m_bShadowsActive;
        bool m_bPreLit;
        uint32_t m_uiInstanceFlags;
        uint32_t m_uiWord0Set, m_uiWord0Clear;   // bits that must be set / clear
        uint32_t m_uiWord5;                      // the whole word 5
    };
    // The numbers 3, 2, 1 and 4 sit five bits apart here and land in four-bit fields of word 5,
    // with the last two swapped: the 1 goes to bit 12 and the 4 to bit 8. That makes 0x1423, and
    // with bits 16, 18 and 20 the lit case expects 0x151423.
    const uint32_t uiLights = 3u | (2u << 5) | (1u << 10) | (4u << 15) | (1u << 25) | (1u << 27) | (1u << 28);
    const Case aCases[] = {
        {"lit", uiLights, 1, 0, 3, true, false, 1u << 25, (1u << 24) | (1u << 11), (1u << 26) | (1u << 10) | (1u << 8),
         3u | (2u << 4) | (1u << 12) | (4u << 8) | (1u << 16) | (1u << 18) | (1u << 20)},
        {"pre-lit keeps shadow receive", uiLights, 2, 1u << 9, 3, true, true, 1u << 25, (1u << 26) | (1u << 10),
         1u << 24, (1u << 18) | (1u << 20)},
        {"self-lit instance, no shadows, low quality", uiLights, 1, 0, 1, false, false, (1u << 25) | (1u << 26),
         (1u << 26) | (1u << 8), 0, (1u << 20) | (1u << 22)},
        {"unlit definition", 0, 1, 0, 2, false, false, 0, 1u << 26, 1u << 8, 1u << 20},
    };
    // One fake serves all the cases; the loop changes its active flag before each bind.
    OvShadowStateFake shadow;
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.m_pcWhat);
        OvDefMaterialNode* pMaterial = Material();
        pMaterial->m_Key.m_auiWords[5] = (1u << 19) | (1u << 17);   // 19 is always cleared, 17 kept
        if (c.m_bPreLit)
            pMaterial->m_BasicState_m_uiState |= OV_MS_PRELIT;
        SetWindowFlags(OV_WINDOW_FLAGS_DEFAULT | c.m_uiWindowFlags);
        m_Windows.m_Graphics.m_uiGraphicsQuality = c.m_uiQuality;
        shadow.m_State.m_bActive = c.m_bShadowsActive;
        SetStreams(OV_STREAMS_COLOUR, c.m_uiColourStreams);
        // Despite the field's name the flags go into the definition, which the instance refers to.
        m_pDefinition->m_uiBaseFlags = c.m_uiInstanceFlags;
        m_Record.m_uiFlags = c.m_uiLightWord;
        OvSetCurrentInstanceRecord(&m_Record);
        EXPECT_EQ(pMaterial->Bind(&m_Entry), 1);
        const uint32_t w0 = pMaterial->m_Key.m_auiWords[0];
        EXPECT_EQ(w0 & c.m_uiWord0Set, c.m_uiWord0Set);
        EXPECT_EQ(w0 & c.m_uiWord0Clear, 0u);
        EXPECT_EQ(pMaterial->m_Key.m_auiWords[5], c.m_uiWord5 | (1u << 17));
        // Completion must leave the definition index alone, since other bits of the same word are
        // being written around it.
        EXPECT_EQ(pMaterial->m_Key.GetDefinitionIndex(), 3u);
    }
}

TEST_F(MaterialBindTest, ConstantListsJoinContinuingRanges)
{
    OvDefMaterialNode* pMaterial = Material();
    // The three mask bits stand for vertex constants 0, 2 and 3. Constants 2 and 3 follow each
    // other and become one range (2, 2), while 0 stays alone as (0, 1).
    OvRebuildConstantLists(*pMaterial, (1u << 8) | (1u << 14) | (1u << 13));
    const OvMaterialConstantRanges& rVertex = pMaterial->m_ConstantBlock.m_VertexRanges;
    ASSERT_EQ(rVertex.m_uiCount, 2u);
    EXPECT_EQ(rVertex.m_aRanges[0].m_uiFirst, 0u);
    EXPECT_EQ(rVertex.m_aRanges[0].m_uiCount, 1u);
    EXPECT_EQ(rVertex.m_aRanges[1].m_uiFirst, 2u);
    EXPECT_EQ(rVertex.m_aRanges[1].m_uiCount, 2u);
    EXPECT_EQ(pMaterial->m_ConstantBlock.m_FragmentRanges.m_uiCount, 0u);
    // Fragment order 2, 4, 1, 3: (2,1), (4,1), (1,1), (3,1); 1 then 2 would join, 4 then 1 does not.
    OvRebuildConstantLists(*pMaterial, (1u << 4) | (1u << 5) | (1u << 1) | (1u << 3));
    const OvMaterialConstantRanges& rFragment = pMaterial->m_ConstantBlock.m_FragmentRanges;
    ASSERT_EQ(rFragment.m_uiCount, 4u);
    EXPECT_EQ(rFragment.m_aRanges[2].m_uiFirst, 1u);
    // A rebuild replaces both lists: the second mask has no vertex constant, so the two vertex
    // ranges of the first call are gone.
    EXPECT_EQ(pMaterial->m_ConstantBlock.m_VertexRanges.m_uiCount, 0u);
}

TEST_F(MaterialBindTest, RefusalsAndIndexCompletion)
{
    OV_REQUIRE_GL();
    OvDefMaterialNode* pMaterial = Material();
    // Definition index 0 is not refused: the bind completes it to 1 and goes on.
    pMaterial->m_Key.m_auiWords[0] = 0;
    EXPECT_EQ(pMaterial->Bind(&m_Entry), 1);
    EXPECT_EQ(pMaterial->m_Key.GetDefinitionIndex(), 1u);

    OvDefMaterialNode* pScreen = Material();
    // A stage with these flag bits is refused at quality 1. The quality returns to 3 afterwards,
    // so that the next refusal comes from the index and not from the level.
    pScreen->m_Stages[0].m_uiFlags |= 6u << 8;
    m_Windows.m_Graphics.m_uiGraphicsQuality = 1;
    EXPECT_EQ(pScreen->Bind(&m_Entry), 0);
    m_Windows.m_Graphics.m_uiGraphicsQuality = 3;

    // An index past the tables (reachable through "Sb_EffectCode"): skipped, reported once.
    OvDefMaterialNode* pFar = Material();
    pFar->m_Key.m_auiWords[0] = 30u << 1;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(pFar->Bind(&m_Entry), 0);
    EXPECT_EQ(pFar->Bind(&m_Entry), 0);
    OvMaterialOverride override(pFar);
    EXPECT_EQ(override.Bind(&m_Entry), 0);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("(BindTest)"), std::string::npos);
    // The first and last place found are equal when the name occurs once, so three refused binds,
    // the override's included, printed one report. The check against npos has to come first,
    // because with no report both searches would answer npos and compare equal.
    EXPECT_EQ(log.find("(BindTest)"), log.rfind("(BindTest)"));
}

TEST_F(MaterialBindTest, UserConstantsGoUpWithTheMaterialBindAndApplyOnly)
{
    OV_REQUIRE_GL();
    OvDefMaterialNode* pMaterial = Material();
    pMaterial->m_FragmentUserData.emplace_back(24, OvVector4(7, 7, 7, 7), OvVector4(7, 7, 7, 7));
    OvMaterialOverride override(pMaterial);
    // The parameter array keeps its values between binds, so the test zeroes the register before
    // the override's bind and again before Apply. A 7 found afterwards must have been written by
    // the call just made.
    FragmentProgramParameters[24][0] = 0.0f;
    ASSERT_EQ(override.Bind(&m_Entry), 1);
    EXPECT_EQ(FragmentProgramParameters[24][0], 0.0f);
    ASSERT_EQ(pMaterial->Bind(&m_Entry), 1);
    EXPECT_EQ(FragmentProgramParameters[24][0], 7.0f);
    FragmentProgramParameters[24][0] = 0.0f;
    pMaterial->Apply();
    EXPECT_EQ(FragmentProgramParameters[24][0], 7.0f);
}

TEST_F(MaterialBindTest, DuplicateCopiesIntoANewManagedMaterial)
{
    OvDefMaterialNode* pMaterial = Material();
    pMaterial->ColourMul = OvfRGBA(0.1f, 0.2f, 0.3f, 0.4f);
    OvDefMaterialNode* pCopy = pMaterial->Duplicate();
    // Without a material manager there is nothing to manage the copy, so the result is not looked
    // at and the test is skipped.
    if (!OvMaterialManager::Get())
        GTEST_SKIP() << "no material manager";
    ASSERT_NE(pCopy, nullptr);
    Hold(pCopy);
    EXPECT_EQ(pCopy->ColourMul, pMaterial->ColourMul);
    EXPECT_EQ(pCopy->GetStageCount(), 1u);
}

TEST_F(MaterialBindTest, TwoIdenticalDrawsChangeNoStateBindNoPairAndUploadNoMaterialConstant)
{
    OV_REQUIRE_GL();
    OvDefMaterialNode* pMaterial = Material();
    pMaterial->m_ConstantBlock.m_VsEffectAttribute[0] = 3.0f;
    ASSERT_EQ(pMaterial->Bind(&m_Entry), 1);
    ASSERT_NE(pMaterial->m_pCachedShader, nullptr);
    // Pretend the shader reads the vertex effect constant.
    pMaterial->m_pCachedShader->m_uiConstantMask = 1u << 8;
    // The shader's mask has just changed, so the current material is forgotten and the next bind
    // starts afresh with the new mask. The bind after that one repeats it exactly and is the one
    // recorded.
    ResetCurrentMaterialState();
    ASSERT_EQ(pMaterial->Bind(&m_Entry), 1);
    OvGLRecorder recorder;
    ASSERT_EQ(pMaterial->Bind(&m_Entry), 1);
    for (const OvGLCall& call : recorder.Calls())
    {
        EXPECT_NE(call.m_Name, "glBindProgramARB");
        EXPECT_TRUE(call.m_Name == "glProgramEnvParameters4fvEXT" || call.m_Name == "glProgramLocalParameters4fvEXT")
            << call.m_Name;
        if (call.m_Name == "glProgramEnvParameters4fvEXT" && call.m_Ints[0] == GL_VERTEX_PROGRAM_ARB)
        {
            // The vertex effect constant was set to 3 and is in the shader's mask, but it has not
            // changed since the previous bind, so no vertex upload may start at register 44.
            EXPECT_NE(call.m_Ints[1], 44);
        }
    }
    // Only the draw's colours went up, as one fragment range 29-30.
    const std::vector<OvGLCall> uploads = recorder.Named("glProgramEnvParameters4fvEXT");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].m_Ints, (std::vector<int64_t>{GL_FRAGMENT_PROGRAM_ARB, 29, 2}));
}

namespace
{
// Computes x * env[1] + y * env[2] + z * env[3] + w * env[4], so the four registers are the rows
// of a matrix. DrawBoundQuad loads the identity there, and the corners it sends are clip
// coordinates as they stand.
const char* const kFixtureVertex =
    "!!ARBvp1.0\n"
    "PARAM env[] = { program.env[0..4] };\n"
    "TEMP R0;\n"
    "MUL R0, vertex.position.y, env[2];\n"
    "MAD R0, vertex.position.x, env[1], R0;\n"
    "MAD R0, vertex.position.z, env[3], R0;\n"
    "MAD result.position, vertex.position.w, env[4], R0;\n"
    "MOV result.color, vertex.color;\n"
    "MOV result.texcoord[0], vertex.texcoord[0];\n"
    "END\n";
// Colour multiply and add of the draw (fragment registers 29 and 30) on the vertex colour.
const char* const kFixtureFragment =
    "!!ARBfp1.0\n"
    "PARAM mul = program.env[29];\n"
    "PARAM add = program.env[30];\n"
    "MAD result.color, fragment.color.primary, mul, add;\n"
    "END\n";

// A 16 x 16 target, a full quad of vertex colour (0.5, 0.5, 0.5, 1) with the
// bound programs; answers the centre pixel.
std::vector<uint8_t> DrawBoundQuad()
{
    OvGLEntryPoints& gl = OvGL();
    GLint aiViewport[4] = {};
    gl.GetIntegerv(GL_VIEWPORT, aiViewport);
    GLuint uiTarget = 0, uiFrame = 0;
    gl.GenTextures(1, &uiTarget);
    gl.ActiveTexture(GL_TEXTURE0);
    GLint iBound = 0;
    // Creating the target needs the 2D binding of unit 0, which may hold the bound material's
    // texture. The name is saved and bound again as soon as the storage exists.
    gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &iBound);
    gl.BindTexture(GL_TEXTURE_2D, uiTarget);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl.BindTexture(GL_TEXTURE_2D, GLuint(iBound));
    gl.GenFramebuffersEXT(1, &uiFrame);
    gl.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, uiFrame);
    gl.FramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, uiTarget, 0);
    gl.Viewport(0, 0, 16, 16);
    const float afRows[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    gl.ProgramEnvParameters4fvEXT(GL_VERTEX_PROGRAM_ARB, 1, 4, &afRows[0][0]);
    // Remembers whether program mode was on. Both modes are needed for the draw, and the ones
    // found off are turned off again at the end.
    const GLboolean bVertexOn = gl.IsEnabled(GL_VERTEX_PROGRAM_ARB);
    const GLboolean bFragmentOn = gl.IsEnabled(GL_FRAGMENT_PROGRAM_ARB);
    gl.Enable(GL_VERTEX_PROGRAM_ARB);
    gl.Enable(GL_FRAGMENT_PROGRAM_ARB);
    // The composed state may cull or depth-test the quad away, so both are switched off. They stay
    // off, which is also how RestoreMaterialGLState leaves them.
    gl.Disable(GL_DEPTH_TEST);
    gl.Disable(GL_CULL_FACE);
    gl.ClearColor(0, 0, 0, 0);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    gl.Begin(GL_QUADS);
    const float afCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& corner : afCorners)
    {
        gl.Color4f(0.5f, 0.5f, 0.5f, 1.0f);
        gl.TexCoord2f(0.5f, 0.5f);
        gl.Vertex4f(corner[0], corner[1], 0.0f, 1.0f);
    }
    gl.End();
    std::vector<uint8_t> pixel(4);
    // Reads from the framebuffer object while it is still bound; (8, 8) lies well inside the quad,
    // which covers the whole 16 x 16 target.
    gl.ReadPixels(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    gl.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    gl.DeleteFramebuffersEXT(1, &uiFrame);
    gl.DeleteTextures(1, &uiTarget);
    if (!bVertexOn)
        gl.Disable(GL_VERTEX_PROGRAM_ARB);
    if (!bFragmentOn)
        gl.Disable(GL_FRAGMENT_PROGRAM_ARB);
    gl.Viewport(aiViewport[0], aiViewport[1], aiViewport[2], aiViewport[3]);
    return pixel;
}
}  // namespace

// The first bind completes the key, the cache files are written under that key, and the second
// bind must pick up the programs loaded from them. Drawing with them proves that the pair is
// really bound and that the colours reached registers 29 and 30.
TEST_F(MaterialBindTest, ABoundMaterialDrawsWithItsCacheProgramsAndItsColours)
{
    OV_REQUIRE_GL();
    OvDefMaterialNode* pMaterial = Material();
    pMaterial->ColourMul = OvfRGBA(1.0f, 0.5f, 0.0f, 1.0f);
    pMaterial->ColourAdd = OvfRGBA(0.0f, 0.0f, 0.25f, 0.0f);
    ASSERT_EQ(pMaterial->Bind(&m_Entry), 1);   // completes the key the fixture files are named by
    const OvShaderKey key = pMaterial->m_Key;

    const std::filesystem::path saved = std::filesystem::current_path();
    // The process id in the name keeps test programs running at the same time out of each other's
    // folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("ovmaterialbind-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "Data/ShaderCache");
    // LoadShaderCache takes no path, so the working directory is moved to where the relative
    // Data/ShaderCache folder lies.
    std::filesystem::current_path(folder);
    std::string error;
    ASSERT_TRUE(WriteShaderCacheFiles("Data/ShaderCache", key.m_auiWords, 3, 0, kFixtureVertex, kFixtureFragment,
                                      &error))
        << error;
    LoadShaderCache();
    // The shader from the first bind would otherwise be reused. Clearing the manager also resets
    // the material's cached pointer, which sends the next bind back to the lookup.
    OvGetShaderManager().Clear();
    OvGetShaderManager().BuildShaderDefinitionTables();
    EXPECT_EQ(pMaterial->m_pCachedShader, nullptr);

    OvGLRecorder recorder;
    ASSERT_EQ(pMaterial->Bind(&m_Entry), 1);
    ASSERT_NE(pMaterial->m_pCachedShader, nullptr);
    EXPECT_FALSE(pMaterial->m_pCachedShader->OwnsPrograms());   // the table's pair
    EXPECT_EQ(recorder.Named("glBindProgramARB").size(), 2u);
    const std::vector<uint8_t> pixel = DrawBoundQuad();
    // The vertex colour 0.5 is multiplied and added to: red 0.5 x 1 = 0.5, or 127.5 of 255; green
    // 0.5 x 0.5 = 0.25, or 63.75; blue 0.5 x 0 + 0.25 = 0.25. The tolerance of 1 allows for the
    // driver's rounding.
    EXPECT_NEAR(pixel[0], 128, 1);
    EXPECT_NEAR(pixel[1], 64, 1);
    EXPECT_NEAR(pixel[2], 64, 1);   // alpha is not written: the default material masks it

    // Empties the process-wide cache block, so that later tests do not find the fixture's
    // programs.
    OvGetShaderCacheBlock().m_uiCount = 0;
    // The working directory moves back before the folder is deleted, since the process should not
    // stand in a directory that is being removed. The error_code form reports a failure without
    // throwing.
    std::filesystem::current_path(saved);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

TEST_F(MaterialBindTest, TheOverrideKeyTakesSkinningParticlesLightingModelAndEffectBit)
{
    OV_REQUIRE_GL();
    OvDefMaterialNode* pMaterial = Material();
    // Replaces the low four bits with 2 and keeps the rest of the word; the override's key must
    // show that 2 at bits 13 to 16 of word 0.
    pMaterial->m_uiParticleWord = (pMaterial->m_uiParticleWord & ~0xFu) | 2u;
    pMaterial->SetStateBits(OV_MS_LIGHTING_SHIFT, 4, 5);
    pMaterial->SetStateBits(OV_MS_FRESNEL_SHIFT, 2, 2);
    // A negative value shows that the effect bit depends on y being non-zero, not on it being
    // positive.
    pMaterial->m_ConstantBlock.m_PsEffectAttribute[1] = -0.5f;
    pMaterial->m_uiKeyModifiers = OV_KM_DEFAULT | OV_KM_CUBE_MAP;
    OvShadowStateFake shadow(OvShadowMapState{false, true, nullptr});
    m_Record.m_uiFlags = 1u << 27;
    SetStreams(OV_STREAMS_SKIN_WEIGHT, 1);
    // The weight stream and the palette length describe a skinned section. That is enough for the
    // override, which has no animator here and still writes 4 into the skinning field.
    m_Section.m_uiPaletteLength = 12;
    OvMaterialOverride override(pMaterial);
    ASSERT_EQ(override.Bind(&m_Entry), 1);
    const OvShaderKey& key = override.m_Key;
    EXPECT_EQ((key.m_auiWords[0] >> 13) & 0xFu, 2u);   // particle type
    EXPECT_EQ((key.m_auiWords[0] >> 17) & 0x7u, 4u);   // skinned
    EXPECT_EQ((key.m_auiWords[0] >> 23) & 0x1u, 1u);   // modifier bit 4 lands on bit 23
    EXPECT_EQ((key.m_auiWords[6] >> 16) & 0xFu, 5u);   // lighting model
    EXPECT_EQ((key.m_auiWords[6] >> 20) & 0x3u, 2u);   // fresnel mode
    EXPECT_EQ(key.m_auiWords[5] & (1u << 21), 1u << 21);   // effect y is not zero
    EXPECT_EQ(key.m_auiWords[5] & (1u << 18), 0u);          // particles receive no shadow
    EXPECT_EQ(override.m_uiFlags, 0u);
    EXPECT_EQ(pMaterial->m_Key.m_auiWords[6] & 0xFF0000u, 0u);   // the material's own key is untouched

    // The material bind leaves word 5 bit 21 as the material has it and skins only with an animator.
    SetAnimator(false);
    OvSetCurrentInstanceRecord(&m_Record);
    ASSERT_EQ(pMaterial->Bind(&m_Entry), 1);
    EXPECT_EQ(pMaterial->m_Key.m_auiWords[5] & (1u << 21), 0u);
    EXPECT_EQ((pMaterial->m_Key.m_auiWords[0] >> 17) & 0x7u, 0u);
    // Nothing but the animator changes between the last two binds, so the skinning field going
    // from 0 to 4 is due to it alone.
    SetAnimator(true);
    ASSERT_EQ(pMaterial->Bind(&m_Entry), 1);
    EXPECT_EQ((pMaterial->m_Key.m_auiWords[0] >> 17) & 0x7u, 4u);
}
