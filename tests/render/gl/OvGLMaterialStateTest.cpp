// The OpenGL material state through the recording GL layer: only changed state
// reaches GL, program pairs and constants go once per change, textures bind with
// their alpha gains, and released shaders are forgotten everywhere.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "OvGLTestContext.h"
#include "OvShadowStateFake.h"
#include "OvTextureTestFixture.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvDeviceState.h"
#include "render/gl/OvGLMaterialState.h"
#include "render/gl/OvMaterialManager.h"
#include "render/gl/OvMaterialOverride.h"
#include "render/gl/OvResTextureRecord.h"
#include "render/gl/OvShader.h"
#include "render/gl/OvShaderManager.h"
#include "render/gl/OvSgWindowNode.h"
#include "core/OvFrameBufferIndex.h"
#include "render/OvEntityManager.h"
#include "render/OvRenderState.h"
#include "render/OvSgEntityNode.h"
#include "render/OvWindowDisplayLists.h"
#include "render/gl/OvCurrentMaterial.h"
#include "render/gl/OvDefRenderTargetTextureNode.h"
#include "render/gl/OvWindowManager.h"
#include "render/gl/OvWindowManagerBase.h"

namespace
{
// Stands in for the window manager while a test runs. SetUp installs it as the instance, and a
// test chooses the current window by setting m_pCurrentWindow. It is a plain member of the
// fixture, so it lives and dies with the test object.
class StateTestWindows : public OvWindowManagerBase
{
public:
    StateTestWindows() { m_uiExtFlags |= Bnf_Static; }
};

// The two base state words. Tests change single fields of them, so a recorded call can be traced
// to the field that differs.
constexpr uint32_t kDefaultA = 0x849C65u;
constexpr uint32_t kDefaultB = 0x1Cu;

// Replaces one bit field and leaves the other bits alone. WithField(0x1C, 2, 3, 1) has the mask 7
// << 2 = 0x1C, clears those bits and puts in 1 << 2, giving 4. A value too wide for the field is
// cut by the mask. The width must stay below 32, because the shift that builds the mask is
// undefined from there on.
uint32_t WithField(uint32_t uiWord, uint32_t uiShift, uint32_t uiWidth, uint32_t uiValue)
{
    const uint32_t uiMask = ((1u << uiWidth) - 1u) << uiShift;
    return (uiWord & ~uiMask) | ((uiValue << uiShift) & uiMask);
}

// The material state record, the current colour target, the "Textures Off" bit and the program
// parameters are shared by the whole program. SetUp brings them to a known start and TearDown
// resets what a test may have left in the record and the switch, so that tests do not depend on
// their order.
class MaterialStateTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        // The null white texture is what unused units are compared with, so the runtime data is
        // created when it does not exist yet.
        if (!m_pManager->GetNullWhite())
        {
            ASSERT_EQ(m_pManager->CreateRuntimeData(), 1);
        }
        // Kept so that TearDown can put the previous window manager back.
        m_pSavedWindows = OvWindowManagerBase::s_pInstance;
        OvWindowManagerBase::s_pInstance = &m_Windows;
        // This may be null; tests that bind textures assert it first, and the code below checks
        // it.
        m_pMaterials = OvMaterialManager::Get();
        GLMaterialStateCache& rState = OvGetGLMaterialState();
        // An empty record makes the first application in a test issue its states instead of
        // finding them already set.
        rState = GLMaterialStateCache();
        OvWindowManager::SetCurrentColourTarget(nullptr);
        SetTexturesOff(false);
        if (m_pMaterials)
            m_pMaterials->m_uiPreviousStageCount = 0;
        std::memset(FragmentProgramParameters, 0, sizeof(FragmentProgramParameters));
        std::memset(VertexProgramParameters, 0, sizeof(VertexProgramParameters));
    }
    void TearDown() override
    {
        RestoreMaterialGLState();
        OvGetGLMaterialState() = GLMaterialStateCache();
        // Must come before the entity manager is closed, because the switch is reached through the
        // default render state.
        SetTexturesOff(false);
        if (m_bOpenedEntities)
            m_Entities.Close();
        TextureTest::TearDown();
        // Restored after the base TearDown, so m_Windows is still the instance during that
        // clean-up. It has to happen before the fixture is destroyed, or the static pointer would
        // outlive the object it names.
        OvWindowManagerBase::s_pInstance = m_pSavedWindows;
    }
    // Returns a new material that has one reference and is registered through Hold, so the tests
    // do not release it themselves.
    OvDefMaterialNode* Material()
    {
        auto* pMaterial = new OvDefMaterialNode;
        pMaterial->AddRef();
        return Hold(pMaterial);
    }
    // Creates a 4 x 4 texture without texel data; these tests compare which node is bound, not
    // what it looks like.
    OvDefTextureNode* Texture(const char* pcName, uint32_t uiFormat = 1)
    {
        return Make(pcName, 4, 4, uiFormat, 1, nullptr);
    }
    // Packs the two state words into the array that ApplyMaterialStateWords takes. Without a
    // shader argument it passes null.
    static int Apply(OvDefMaterialNodeBase* pMaterial, uint32_t uiA, uint32_t uiB, OvShader* pShader = nullptr)
    {
        const uint32_t auiWords[2] = {uiA, uiB};
        return ApplyMaterialStateWords(OvMaterialManager::Get(), pMaterial, pShader, auiWords);
    }
    // Counts the recorded calls by name. Enabling and disabling share one key per capability, so
    // glEnable(GL_BLEND) followed by glDisable(GL_BLEND) counts 2 under a single name, and a state
    // switched twice cannot pass as set once.
    static std::map<std::string, size_t> CountByName(const OvGLRecorder& recorder)
    {
        std::map<std::string, size_t> counts;
        for (const OvGLCall& call : recorder.Calls())
        {
            std::string name = call.m_Name;
            if ((name == "glEnable" || name == "glDisable") && !call.m_Ints.empty())
                name = "glEnable/Disable " + std::to_string(call.m_Ints[0]);
            ++counts[name];
        }
        return counts;
    }

    // "Textures Off" is bit 1 of the entity manager's default render state; a
    // manager of the test's own makes one when there is none.
    void SetTexturesOff(bool bOff)
    {
        if (!OvGetDefaultRenderState())
        {
            // Without a default render state there is no bit to clear, so no entity manager is
            // opened just to switch textures on.
            if (!bOff)
                return;
            m_Entities.Open();
            // Remembered so that TearDown closes the manager only if this test opened it.
            m_bOpenedEntities = true;
        }
        // Fetched again because the state may have come into being with the Open call just above.
        OvRenderStateBlock* pState = OvGetDefaultRenderState();
        pState->m_uiFlags = bOff ? (pState->m_uiFlags | 0x2u) : (pState->m_uiFlags & ~0x2u);
    }

    StateTestWindows m_Windows;
    OvEntityManager m_Entities;
    bool m_bOpenedEntities = false;
    OvNodeBase* m_pSavedWindows = nullptr;
    OvMaterialManager* m_pMaterials = nullptr;
};
}  // namespace

TEST_F(MaterialStateTest, TheFirstApplicationSetsEveryStateOnceAndARepeatSetsNothing)
{
    OV_REQUIRE_GL();
    OvDefMaterialNode* pMaterial = Material();
    OvShader shader;
    // Even with program number 0 on both sides, the first application must issue two binds, one
    // for each program kind.
    shader.m_uiVertexProgram = 0;
    shader.m_uiFragmentProgram = 0;
    // Culling on, blend on, alpha test on, so every branch that can issue a call does.
    const uint32_t uiA = kDefaultA | OV_MS_ALPHA_BLEND | OV_MS_ALPHA_TEST;
    {
        OvGLRecorder recorder;
        EXPECT_EQ(Apply(pMaterial, uiA, kDefaultB, &shader), 1);
        const std::map<std::string, size_t> counts = CountByName(recorder);
        for (const char* pcName : {"glCullFace", "glDepthMask", "glAlphaFunc", "glDepthFunc", "glBlendFuncSeparate",
                                   "glBlendEquationSeparate", "glPolygonMode", "glColorMask"})
        {
            // Looks the name up before at(), which would throw for a call that was not made; a
            // missing call is then reported as 0 instead of 1.
            EXPECT_EQ(counts.count(pcName) ? counts.at(pcName) : 0u, 1u) << pcName;
        }
        for (GLenum eCap : {GL_CULL_FACE, GL_BLEND, GL_ALPHA_TEST, GL_DEPTH_TEST})
        {
            const std::string name = "glEnable/Disable " + std::to_string(eCap);
            EXPECT_EQ(counts.count(name) ? counts.at(name) : 0u, 1u) << name;
        }
        EXPECT_EQ(recorder.Named("glBindProgramARB").size(), 2u);
    }
    {
        OvGLRecorder recorder;
        EXPECT_EQ(Apply(pMaterial, uiA, kDefaultB, &shader), 1);
        // The message reads front() only when the check has failed, and then the list has at least
        // one call.
        EXPECT_TRUE(recorder.Calls().empty()) << recorder.Calls().front().m_Name;
    }
}

TEST_F(MaterialStateTest, AlphaRefAloneAndBlendFuncAloneIssueOnlyTheirCalls)
{
    OV_REQUIRE_GL();
    OvDefMaterialNode* pMaterial = Material();
    const uint32_t uiA = WithField(kDefaultA, OV_MS_ALPHA_FUNC_SHIFT, 3, 6);   // GreaterEqual
    // Applied before the recorder exists, so the record is filled and what follows shows
    // differences alone.
    Apply(pMaterial, uiA, kDefaultB);
    {
        OvGLRecorder recorder;
        // The reference is stored in 8 bits: 51 / 255 = 0.2, the value checked below.
        Apply(pMaterial, uiA, WithField(kDefaultB, OV_MS1_ALPHA_REF_SHIFT, 8, 51));
        ASSERT_EQ(recorder.Calls().size(), 1u);
        const OvGLCall& call = recorder.Calls()[0];
        EXPECT_EQ(call.m_Name, "glAlphaFunc");
        EXPECT_EQ(call.m_Ints[0], GL_GEQUAL);
        EXPECT_NEAR(call.m_Floats[0], 0.2f, 1e-6f);
    }
    // Each row has a mode different from the row before, so each one has to produce calls. From
    // mode 1 to mode 3 the equation stays GL_FUNC_ADD and is still sent, because the factors and
    // the equation go out together when the mode changes.
    const struct
    {
        uint32_t m_uiMode;
        GLenum m_eSource, m_eDestination, m_eEquation;
    } aModes[] = {
        {1, GL_ONE, GL_ZERO, GL_FUNC_ADD},
        {3, GL_SRC_ALPHA, GL_ONE, GL_FUNC_ADD},
        {5, GL_ONE, GL_ONE, GL_FUNC_REVERSE_SUBTRACT},
        {7, GL_DST_COLOR, GL_ZERO, GL_FUNC_ADD},
        {9, GL_ZERO, GL_SRC_COLOR, GL_FUNC_ADD},
        {2, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD},
    };
    // Keeps the reference 51 that is already applied. Going back to kDefaultB would change it and
    // add a glAlphaFunc to the two calls expected per row.
    uint32_t uiB = WithField(kDefaultB, OV_MS1_ALPHA_REF_SHIFT, 8, 51);
    for (const auto& mode : aModes)
    {
        SCOPED_TRACE(mode.m_uiMode);
        OvGLRecorder recorder;
        Apply(pMaterial, WithField(uiA, OV_MS_BLEND_FUNC_SHIFT, 5, mode.m_uiMode), uiB);
        EXPECT_TRUE(recorder.Named("glEnable").empty());   // AlphaBlend is 0
        const std::vector<OvGLCall> funcs = recorder.Named("glBlendFuncSeparate");
        ASSERT_EQ(funcs.size(), 1u);
        // The alpha factors are GL_ONE and GL_ONE in every mode listed; the mode picks just the
        // colour factors.
        EXPECT_EQ(funcs[0].m_Ints, (std::vector<int64_t>{mode.m_eSource, mode.m_eDestination, GL_ONE, GL_ONE}));
        const std::vector<OvGLCall> equations = recorder.Named("glBlendEquationSeparate");
        ASSERT_EQ(equations.size(), 1u);
        EXPECT_EQ(equations[0].m_Ints, (std::vector<int64_t>{mode.m_eEquation, mode.m_eEquation}));
        EXPECT_EQ(recorder.Calls().size(), 2u);
    }
    // With AlphaBlend on, a blend change switches blending on again.
    const uint32_t uiBlending = WithField(uiA | OV_MS_ALPHA_BLEND, OV_MS_BLEND_FUNC_SHIFT, 5, 2);
    // Blending is switched on before the recorder starts, so the glEnable found below comes from
    // the change of mode 2 to mode 4.
    Apply(pMaterial, uiBlending, uiB);
    OvGLRecorder recorder;
    Apply(pMaterial, WithField(uiBlending, OV_MS_BLEND_FUNC_SHIFT, 5, 4), uiB);
    ASSERT_EQ(recorder.Named("glEnable").size(), 1u);
    EXPECT_EQ(recorder.Named("glEnable")[0].m_Ints[0], GL_BLEND);
}

TEST_F(MaterialStateTest, ConstantsGoToTheirRegistersOncePerMaterialChange)
{
    OV_REQUIRE_GL();
    OvDefMaterialNode* pMaterial = Material();
    OvMaterialConstantBlock& rBlock = pMaterial->m_ConstantBlock;
    const float afVs[4] = {1, 2, 3, 4};
    std::memcpy(rBlock.m_VsEffectAttribute, afVs, sizeof(afVs));
    // The first components differ from vector to vector, so a value that lands in another vector's
    // register is noticed.
    rBlock.m_PsEffectAttribute[0] = 5;
    rBlock.m_LightAttribute[0] = 6;
    rBlock.m_Constants[0] = 7;
    rBlock.m_Parallax[0] = 8;
    rBlock.m_VertexRanges.m_aRanges[0] = {0, 1};
    // A range may cover more than one register: the light attribute and the constants land side by
    // side in vertex registers 76 and 77. Both vectors also go to the fragment program, at
    // registers 26 and 31.
    rBlock.m_VertexRanges.m_aRanges[1] = {2, 2};
    rBlock.m_VertexRanges.m_uiCount = 2;
    rBlock.m_FragmentRanges.m_aRanges[0] = {2, 1};
    rBlock.m_FragmentRanges.m_aRanges[1] = {1, 1};
    rBlock.m_FragmentRanges.m_aRanges[2] = {3, 2};
    rBlock.m_FragmentRanges.m_uiCount = 3;
    // Emptied so that the counts below come from this application alone: two vertex and three
    // fragment ranges, as many as the block lists.
    VertexProgramDirtyRanges.m_uiCount = 0;
    FragmentProgramDirtyRanges.m_uiCount = 0;
    Apply(pMaterial, kDefaultA, kDefaultB);
    EXPECT_EQ(VertexProgramParameters[44][0], 1.0f);
    EXPECT_EQ(VertexProgramParameters[76][0], 6.0f);
    EXPECT_EQ(VertexProgramParameters[77][0], 7.0f);
    EXPECT_EQ(FragmentProgramParameters[26][0], 6.0f);
    EXPECT_EQ(FragmentProgramParameters[28][0], 5.0f);
    EXPECT_EQ(FragmentProgramParameters[31][0], 7.0f);
    EXPECT_EQ(FragmentProgramParameters[32][0], 8.0f);
    EXPECT_EQ(VertexProgramDirtyRanges.m_uiCount, 2u);
    EXPECT_EQ(FragmentProgramDirtyRanges.m_uiCount, 3u);

    // The same material again: nothing staged, nothing flushed beyond the first.
    FlushVertexProgramParameters(&VertexProgramDirtyRanges, true);
    FlushFragmentProgramParameters(&FragmentProgramDirtyRanges, true);
    // The flush emptied both lists, so anything found after the next application would have been
    // staged by it.
    OvGLRecorder recorder;
    Apply(pMaterial, kDefaultA, kDefaultB);
    EXPECT_EQ(VertexProgramDirtyRanges.m_uiCount, 0u);
    EXPECT_EQ(FragmentProgramDirtyRanges.m_uiCount, 0u);
    EXPECT_TRUE(recorder.Calls().empty());
}

TEST_F(MaterialStateTest, LightingModelFourSetsTheLightAttributeFromTheEffectVector)
{
    OvDefMaterialNode* pMaterial = Material();
    pMaterial->SetStateBits(OV_MS_LIGHTING_SHIFT, 5, 4);
    // The w of 9 is a marker: it must be replaced when the effect vector gives a usable product
    // and kept when it does not.
    pMaterial->m_LightingVector = OvVector4(1.0f, 2.0f, 3.0f, 9.0f);
    const float afEffect[4] = {0.0f, 2.0f, 2.0f, 0.0f};
    std::memcpy(pMaterial->m_ConstantBlock.m_PsEffectAttribute, afEffect, sizeof(afEffect));
    OV_REQUIRE_GL();
    // Passes the material's own word rather than kDefaultA, so the lighting field set above
    // reaches the call.
    Apply(pMaterial, pMaterial->m_BasicState_m_uiState, kDefaultB);
    const float* pfLight = pMaterial->m_ConstantBlock.m_LightAttribute;
    EXPECT_EQ(pfLight[0], 1.0f);
    EXPECT_EQ(pfLight[1], 2.0f);
    EXPECT_EQ(pfLight[2], 3.0f);
    EXPECT_NEAR(pfLight[3], 0.019904457f, 1e-8f);
    // A zero product keeps the vector's own w.
    OvDefMaterialNode* pOther = Material();
    // A fresh material is needed, because applying the same one again would not stage its
    // constants a second time.
    pOther->SetStateBits(OV_MS_LIGHTING_SHIFT, 5, 4);
    pOther->m_LightingVector = OvVector4(0.0f, 0.0f, 1.0f, 9.0f);
    Apply(pOther, pOther->m_BasicState_m_uiState, kDefaultB);
    EXPECT_EQ(pOther->m_ConstantBlock.m_LightAttribute[3], 9.0f);

    // The vector turns with the drawn bank's world matrix of the instance whose
    // record the entity draw made current.
    auto* pInstance = Hold(new OvSgEntityNode);
    pInstance->AddRef();
    OvMatrix44 turn;
    const float afTurn[4][4] = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    std::memcpy(turn.m, afTurn, sizeof(afTurn));
    // The two banks hold different matrices, the turn here and identity in the other. Reading the
    // wrong bank would leave the vector at (1, 0, 0) and fail the checks below.
    pInstance->GetWorldMatrix(OtherFrameBufferIndex.load()) = turn;
    pInstance->GetWorldMatrix(FrameBufferIndex.load()) = OvMatrix44::Identity;
    OvEntityConstantSet record;
    record.m_pOwner = pInstance;
    OvSetCurrentInstanceRecord(&record);
    OvDefMaterialNode* pTurned = Material();
    pTurned->SetStateBits(OV_MS_LIGHTING_SHIFT, 5, 4);
    pTurned->m_LightingVector = OvVector4(1.0f, 0.0f, 0.0f, 9.0f);
    Apply(pTurned, pTurned->m_BasicState_m_uiState, kDefaultB);
    // The record is a local variable, so the global pointer to it has to be cleared before the
    // test returns.
    OvSetCurrentInstanceRecord(nullptr);
    const OvVector3 expected = RotateVector(OvVector3(1.0f, 0.0f, 0.0f), turn);
    // If the turn left x at 1, the comparison could not tell a rotated vector from an untouched
    // one.
    ASSERT_NE(expected.x, 1.0f);
    EXPECT_EQ(pTurned->m_ConstantBlock.m_LightAttribute[0], expected.x);
    EXPECT_EQ(pTurned->m_ConstantBlock.m_LightAttribute[1], expected.y);
}

TEST_F(MaterialStateTest, TexturesBindWithTheirGainsAndUnusedUnitsGetNullWhite)
{
    OV_REQUIRE_GL();
    ASSERT_NE(m_pMaterials, nullptr);
    OvDefTextureNode* pNullWhite = m_pManager->GetNullWhite();
    OvDefMaterialNode* pSix = Material();
    OvDefTextureNode* apTextures[6];
    for (uint32_t i = 0; i < 6; ++i)
    {
        pSix->AddStage();
        apTextures[i] = Texture(("Stage" + std::to_string(i)).c_str());
        pSix->SetStageTexture(i, apTextures[i]);
        // All gains start at 1, so the two changed below stand out in the registers.
        pSix->m_afLayeredTextureAlpha[i] = 1.0f;
    }
    pSix->m_afLayeredTextureAlpha[1] = 0.25f;
    pSix->m_afLayeredTextureAlpha[5] = 0.75f;
    // Set after the stages are built, so the check after the bind compares with a known word.
    pSix->m_BasicState_m_uiState = kDefaultA;
    EXPECT_EQ(BindMaterialTextures(m_pMaterials, pSix), 1);
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(m_pManager->m_apUnitDefinition[i], apTextures[i]) << i;
    EXPECT_EQ(FragmentProgramParameters[27][1], 0.25f);
    // The gains are spread over several registers: the one for stage 1 is component 1 of register
    // 27, while those for stages 4 and 5 are the last components of registers 4 and 6.
    EXPECT_EQ(FragmentProgramParameters[4][3], 1.0f);
    EXPECT_EQ(FragmentProgramParameters[6][3], 0.75f);
    EXPECT_EQ(pSix->m_BasicState_m_uiState, kDefaultA);   // every gain was 1

    OvDefMaterialNode* pThree = Material();
    OvDefTextureNode* pHalf = Texture("Half");
    // This gain belongs to the texture, not to the stage. It reaches the same kind of register,
    // but being below 1 it also turns on alpha blending and alpha testing in the material's state,
    // which the stage gains of 0.25 and 0.75 above did not do.
    pHalf->alphaGain = 0.5f;
    for (uint32_t i = 0; i < 3; ++i)
        pThree->AddStage();
    // Stages 1 and 2 stay without a texture, and units 3 to 5 still hold textures of the six-stage
    // material. Both groups must end up with null white.
    pThree->SetStageTexture(0, pHalf);
    pThree->m_BasicState_m_uiState = kDefaultA;
    EXPECT_EQ(BindMaterialTextures(m_pMaterials, pThree), 1);
    EXPECT_EQ(m_pManager->m_apUnitDefinition[0], pHalf);
    for (uint32_t u = 1; u < 6; ++u)
        EXPECT_EQ(m_pManager->m_apUnitDefinition[u], pNullWhite) << u;   // missing stage textures and units 3-5
    EXPECT_EQ(FragmentProgramParameters[27][0], 0.5f);
    EXPECT_EQ(pThree->m_BasicState_m_uiState & (OV_MS_ALPHA_BLEND | OV_MS_ALPHA_TEST),
              OV_MS_ALPHA_BLEND | OV_MS_ALPHA_TEST);
    // The stored count is the new material's, so the next bind knows how many units this one used.
    EXPECT_EQ(m_pMaterials->m_uiPreviousStageCount, 3u);
    EXPECT_EQ(OvGetGLMaterialState().m_pTexturedMaterial, pThree);
}

// The fallback program samples unit 0 whatever the stages: after a stage reset
// (nothing bound, which samples black) a material without stages puts white there.
TEST_F(MaterialStateTest, AMaterialWithoutStagesPutsNullWhiteOnUnitZero)
{
    OV_REQUIRE_GL();
    ASSERT_NE(m_pMaterials, nullptr);
    OvDefTextureNode* pNullWhite = m_pManager->GetNullWhite();
    ASSERT_NE(pNullWhite, nullptr);
    m_pManager->ResetTextureStages();
    // With a previous count of 0 there are no leftover units to refill, so white on unit 0 can
    // come only from the handling of a material without stages.
    m_pMaterials->m_uiPreviousStageCount = 0;
    OvDefMaterialNode* pPlain = Material();
    pPlain->m_BasicState_m_uiState = kDefaultA;
    EXPECT_EQ(BindMaterialTextures(m_pMaterials, pPlain), 1);
    EXPECT_EQ(m_pManager->m_apUnitDefinition[0], pNullWhite);
    // The binding query answers for the active unit, so unit 0 is selected first.
    OvGL().ActiveTexture(GL_TEXTURE0);
    GLint iBound = 0;
    OvGL().GetIntegerv(GL_TEXTURE_BINDING_2D, &iBound);
    ASSERT_NE(pNullWhite->GetResource(), nullptr);
    // Without this, two names of 0 would compare equal and the last check would pass with nothing
    // bound.
    EXPECT_NE(iBound, 0);
    EXPECT_EQ(GLuint(iBound), pNullWhite->GetResource()->GetName(0));
}

TEST_F(MaterialStateTest, SamplingTheCurrentTargetRefusesAndTexturesOffKeepsOnlyMarkedFormats)
{
    OV_REQUIRE_GL();
    ASSERT_NE(m_pMaterials, nullptr);
    OvDefMaterialNode* pMaterial = Material();
    pMaterial->AddStage();
    pMaterial->AddStage();
    // The render target flag gives a node that can be cast to a render target further down; with
    // the switch on, it does not save the texture from being replaced.
    OvDefTextureNode* pPlain = Texture("Plain", 1 | OV_TF_RENDER_TARGET);
    OvDefTextureNode* pCube = Texture("Marked", 1 | OV_TF_FORCE_FILTER);
    pMaterial->SetStageTexture(0, pPlain);
    pMaterial->SetStageTexture(1, pCube);
    SetTexturesOff(true);
    EXPECT_EQ(BindMaterialTextures(m_pMaterials, pMaterial), 1);
    EXPECT_EQ(m_pManager->m_apUnitDefinition[0], m_pManager->GetNullWhite());
    EXPECT_EQ(m_pManager->m_apUnitDefinition[1], pCube);
    // Switched back before the refusal check, which needs pPlain itself as the stage texture and
    // not its null white replacement.
    SetTexturesOff(false);

    OvShadowStateFake shadow(OvShadowMapState{true, true, pCube});
    EXPECT_EQ(BindMaterialTextures(m_pMaterials, pMaterial), 1);
    EXPECT_NE(m_pManager->m_apUnitDefinition[OV_SHADOW_MAP_UNIT], pCube);   // no current window: no shadow map

    // A failed cast would set no target at all, and the refusal expected on the next line would
    // then not happen.
    OvWindowManager::SetCurrentColourTarget(dynamic_cast<OvDefRenderTargetTextureNode*>(pPlain));
    EXPECT_EQ(BindMaterialTextures(m_pMaterials, pMaterial), 0);
    // The current target is global, so it is cleared before the texture goes away.
    OvWindowManager::SetCurrentColourTarget(nullptr);
}

TEST_F(MaterialStateTest, TexturesOffPutsNullWhiteOnEveryUnitButTheKeptFormats)
{
    OV_REQUIRE_GL();
    ASSERT_NE(m_pMaterials, nullptr);
    struct Case
    {
        const char* m_pcName;
        uint32_t m_uiFlag;
        bool m_bKept;
    };
    // One flag per texture shows which formats survive the switch: three keep their texture, while
    // the plain, compressed and render target ones give way to null white.
    const Case aCases[] = {
        {"Plain", 0, false},
        {"Flag200", 0x200, true},
        {"ForceFilter", OV_TF_FORCE_FILTER, true},
        {"CubeFlag", OV_TF_CUBE_MAP, true},
        {"Compressed", OV_TF_COMPRESSED, false},
        {"RenderTargetFlag", OV_TF_RENDER_TARGET, false},
    };
    OvDefMaterialNode* pMaterial = Material();
    std::vector<OvDefTextureNode*> textures;
    for (uint32_t i = 0; i < std::size(aCases); ++i)
    {
        pMaterial->AddStage();
        OvDefTextureNode* pTexture = Texture(aCases[i].m_pcName);
        // The flag is written through the resource on the next step, so a missing one has to stop
        // the test here.
        ASSERT_NE(pTexture->GetResource(), nullptr);
        // Only the flag word matters to the switch; the texture itself stays a plain 2D one.
        pTexture->GetResource()->m_uiFormat |= aCases[i].m_uiFlag;
        pMaterial->SetStageTexture(i, pTexture);
        textures.push_back(pTexture);
    }
    OvDefTextureNode* pNullWhite = m_pManager->GetNullWhite();
    SetTexturesOff(true);
    EXPECT_EQ(BindMaterialTextures(m_pMaterials, pMaterial), 1);
    // Null white and kept textures alternate over the units, so the decision has to be made per
    // stage and not once for the material.
    for (uint32_t i = 0; i < std::size(aCases); ++i)
        EXPECT_EQ(m_pManager->m_apUnitDefinition[i], aCases[i].m_bKept ? textures[i] : pNullWhite)
            << aCases[i].m_pcName;

    // Switched back on, every unit gets its own texture again.
    SetTexturesOff(false);
    EXPECT_EQ(BindMaterialTextures(m_pMaterials, pMaterial), 1);
    for (uint32_t i = 0; i < std::size(aCases); ++i)
        EXPECT_EQ(m_pManager->m_apUnitDefinition[i], textures[i]) << aCases[i].m_pcName;
    // Takes the added flags off again, so that the clean-up sees the format word each texture was
    // created with.
    for (uint32_t i = 0; i < std::size(aCases); ++i)
        textures[i]->GetResource()->m_uiFormat &= ~aCases[i].m_uiFlag;
}

TEST_F(MaterialStateTest, DepthTestAndColourMaskHelpers)
{
    OV_REQUIRE_GL();
    // Starts the record from a known word, so a change to any bit besides the depth bit shows in
    // the last check.
    OvGetGLMaterialState().m_uiStateA = kDefaultA;
    OvGLRecorder recorder;
    SetDepthTestEnable(0);
    EXPECT_EQ(OvGetGLMaterialState().m_uiStateA & OV_MS_DEPTH, 0u);
    SetDepthTestEnable(1);
    EXPECT_EQ(OvGetGLMaterialState().m_uiStateA & OV_MS_DEPTH, OV_MS_DEPTH);
    // The mask has one bit per channel from red upwards: 0x5 has bits 0 and 2 set, which gives red
    // and blue on, green and alpha off.
    SetGLColourMask(0x5);
    ASSERT_EQ(recorder.Calls().size(), 3u);
    EXPECT_EQ(recorder.Calls()[0].m_Name, "glDisable");
    EXPECT_EQ(recorder.Calls()[1].m_Name, "glEnable");
    EXPECT_EQ(recorder.Calls()[2].m_Ints, (std::vector<int64_t>{1, 0, 1, 0}));
    // Turning depth off and on again returns to the starting word, and the colour mask leaves this
    // word alone.
    EXPECT_EQ(OvGetGLMaterialState().m_uiStateA, kDefaultA);
}

TEST_F(MaterialStateTest, ReleasingShadersMakesTheRecordMaterialsAndOverridesForgetThem)
{
    OvShaderManager& rShaders = OvGetShaderManager();
    // The definition tables have to exist before a shader can be asked for by key.
    rShaders.BuildShaderDefinitionTables();
    OvShaderKey key;
    key.m_auiWords[0] = 0x106;
    OvShader* pShader = rShaders.FindOrCreateShader(nullptr, key, nullptr);
    ASSERT_NE(pShader, nullptr);
    OvDefMaterialNode* pMaterial = Material();
    OvMaterialOverride override(pMaterial);
    override.m_pShader = pShader;
    // The shader is planted by hand in the three places that can remember one: the state record,
    // an override and a material known to the material manager.
    OvGetGLMaterialState().m_pBoundShader = pShader;
    OvDefMaterialNode* pListed = m_pMaterials ? m_pMaterials->GetDefaultMaterial() : nullptr;
    if (pListed)
        pListed->m_pCachedShader = pShader;
    // From here on pShader may point to a released shader, so the checks look at the holders and
    // do not read through it.
    rShaders.Clear();
    EXPECT_EQ(OvGetGLMaterialState().m_pBoundShader, nullptr);
    EXPECT_EQ(override.m_pShader, nullptr);
    if (pListed)
    {
        EXPECT_EQ(pListed->m_pCachedShader, nullptr);
    }
    // Builds the tables again after the clear, so that later tests find them in place.
    rShaders.BuildShaderDefinitionTables();
}

TEST_F(MaterialStateTest, TheShadowMapGoesToUnitSevenOutsideTheShadowPassAndDrawsArmTheWindow)
{
    OV_REQUIRE_GL();
    ASSERT_NE(m_pMaterials, nullptr);
    auto* pWindow = new OvSgWindowNode;
    pWindow->AddRef();
    m_Windows.m_pCurrentWindow = pWindow;
    OvDefTextureNode* pShadowMap = Texture("ShadowMap");
    OvShadowStateFake shadow(OvShadowMapState{true, true, pShadowMap});
    OvDefMaterialNode* pMaterial = Material();
    pMaterial->AddStage();
    // With this flag the window counts as the one that draws the shadow map, and the map must not
    // be sampled while it is drawn.
    pWindow->m_uiFlags = OV_WINDOW_FLAGS_DEFAULT | OV_WINDOW_SHADOW_MAP;
    EXPECT_EQ(BindMaterialTextures(m_pMaterials, pMaterial), 1);
    EXPECT_NE(m_pManager->m_apUnitDefinition[OV_SHADOW_MAP_UNIT], pShadowMap);
    // The same material and shadow state with the flag gone: the window's flags alone decide
    // whether the map is bound.
    pWindow->m_uiFlags = OV_WINDOW_FLAGS_DEFAULT;
    EXPECT_EQ(BindMaterialTextures(m_pMaterials, pMaterial), 1);
    EXPECT_EQ(m_pManager->m_apUnitDefinition[OV_SHADOW_MAP_UNIT], pShadowMap);

    // A drawn material with Bloom set arms the window's bloom effect.
    Apply(pMaterial, kDefaultA, kDefaultB | OV_MS1_BLOOM);
    EXPECT_EQ(pWindow->m_uiFlags & OV_WINDOW_BLOOM_ARMED, OV_WINDOW_BLOOM_ARMED);
    // Bloom arms its own effect and leaves the accumulation effect unarmed.
    EXPECT_EQ(pWindow->m_uiFlags & OV_WINDOW_ACCUMULATE_ARMED, 0u);
    // A window's own render target is refused as a stage texture.
    pWindow->SetRenderTarget(pShadowMap);
    // The same texture is now both the window's target and a stage texture, so the bind has to
    // return 0.
    pMaterial->SetStageTexture(0, pShadowMap);
    EXPECT_EQ(BindMaterialTextures(m_pMaterials, pMaterial), 0);
    // The target and the current window pointer are dropped before the release, so that nothing
    // refers to the window once it is gone.
    pWindow->SetRenderTarget(nullptr);
    m_Windows.m_pCurrentWindow = nullptr;
    OvNodeBase::Release(pWindow);
}
