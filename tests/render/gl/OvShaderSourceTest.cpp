// The source builder's entry: definition lookup, the prelude, the length limit
// and the constant-usage scan.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/OvString.h"
#include "render/gl/OvShader.h"
#include "render/gl/OvShaderDefinitionTable.h"
#include "render/gl/OvShaderManager.h"
#include "render/gl/OvShaderSource.h"

namespace
{
// Stands in for a real definition: it uses the template itself as the program body and counts its
// calls, so a test can tell whether a lookup got as far as building.
class CountingDefinition : public OvShaderDefinitionBase
{
public:
    CountingDefinition() : OvShaderDefinitionBase("CountingDefinition") {}
    void Build(const char* pcTemplate, OvShader* pShader) override
    {
        ++m_iBuilds;
        HLSLBuilder::ShaderBody() = pcTemplate;
        // The scan is not handed any text, so the body has to be in place before this call for the
        // shader's mask to match it.
        ScanShaderConstantUsage(this, pShader);
    }
    int m_iBuilds = 0;
};

// GenerateShaderSource finds its definitions through the process-wide manager, so these tests edit
// that manager's level 2 table in place. The fixture copies both lists beforehand and writes them
// back afterwards, which keeps one test's entries from reaching the next.
class ShaderSourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The manager outlives a single test, so Init is called only when no level 2 table exists
        // yet.
        if (!OvGetShaderManager().GetEffectiveTable(2))
        {
            ASSERT_EQ(OvGetShaderManager().Init(), 1);
        }
        m_pTable = OvGetShaderManager().GetEffectiveTable(2);
        ASSERT_NE(m_pTable, nullptr);
        // These are copies of the entries, not references. Without them the table would keep
        // pointers to definitions and strings that lived on a finished test's stack.
        m_SavedCore = m_pTable->m_Core;
        m_SavedCustom = m_pTable->m_Custom;
    }
    void TearDown() override
    {
        m_pTable->m_Core = m_SavedCore;
        m_pTable->m_Custom = m_SavedCustom;
    }
    // Points entry uiIndex of the list at a definition and a template of the test's.
    void Use(uint32_t uiList, uint32_t uiIndex, OvShaderDefinitionBase* pDefinition, const char* pcTemplate)
    {
        // The index is not checked, so it must lie inside the list; list 1 is the custom one. The
        // entry keeps bare pointers, so the definition and the template must stay alive for as
        // long as the test generates from them.
        ShaderDefinitionEntry& rEntry = m_pTable->GetList(uiList)[uiIndex];
        rEntry.m_pDefinition = pDefinition;
        rEntry.m_pcTemplate = pcTemplate;
    }
    ShaderDefinitionTable* m_pTable = nullptr;
    std::vector<ShaderDefinitionEntry> m_SavedCore;
    std::vector<ShaderDefinitionEntry> m_SavedCustom;
};
}  // namespace

TEST_F(ShaderSourceTest, IndexZeroAndIndicesPastTheListGiveNull)
{
    OvShader shader;
    // Level 3 is set on purpose, as a value the entry has to overwrite.
    ShaderModelLevel = 3.0f;   // the entry always builds at level 2
    EXPECT_EQ(GenerateShaderSource(0, 0, 0, &shader), nullptr);
    EXPECT_EQ(GenerateShaderSource(0, 1, 0, &shader), nullptr);
    // Both calls so far returned null, yet the level has changed: it is set even when the index is
    // then refused.
    EXPECT_EQ(ShaderModelLevel, 2.0f);
    // The lists hold 25 custom and 13 core entries at this level, so 25 and 13 are the first
    // indices past their ends.
    EXPECT_EQ(GenerateShaderSource(25, 1, 0, &shader), nullptr);
    EXPECT_EQ(GenerateShaderSource(13, 0, 0, &shader), nullptr);

    // Every custom index 1-24 reaches its definition at level 2.
    CountingDefinition counting;
    for (uint32_t i = 1; i < m_pTable->m_Custom.size(); ++i)
        Use(1, i, &counting, "t");
    ASSERT_EQ(m_pTable->m_Custom.size(), 25u);
    for (uint32_t i = 1; i <= 24; ++i)
        EXPECT_NE(GenerateShaderSource(i, 1, 0, &shader), nullptr) << i;
    // Each successful call builds once; nothing is answered from an earlier result.
    EXPECT_EQ(counting.m_iBuilds, 24);
}

TEST_F(ShaderSourceTest, DefaultDefinitionGivesPreludeAndTemplateUnchanged)
{
    // Custom index 3 is a fixed program built by the copying definition.
    ASSERT_EQ(m_pTable->m_Custom[3].m_pDefinition, &HLSLBuilder::OvShader_Default);
    // The body names two known constants, m_Ps_LightAmbient for bit 2 and m_Time for bit 9, which
    // gives the mask 0x204.
    const char acTemplate[] = "float4 PS_main() : COLOR { return m_Ps_LightAmbient * m_Time; }\n";
    m_pTable->m_Custom[3].m_pcTemplate = acTemplate;
    OvShader shader;
    // Starting with every bit set shows that the scan replaces the mask; if it merged its bits
    // into the old value, the result would stay 0xFFFFFFFF.
    shader.m_uiConstantMask = 0xFFFFFFFFu;
    // The third argument leaves no trace in the result: the text is exactly the prelude followed
    // by the template.
    const char* pcText = GenerateShaderSource(3, 1, 99, &shader);
    ASSERT_NE(pcText, nullptr);
    EXPECT_EQ(std::string(pcText), std::string(HLSLBuilder::ShaderHeaderPrelude) + acTemplate);
    // Only the body counts: the prelude names many more constants.
    EXPECT_EQ(shader.m_uiConstantMask, (1u << 2) | (1u << 9));
}

TEST_F(ShaderSourceTest, TextsAboveTheLimitGiveNullAndLeaveTheOutput)
{
    CountingDefinition counting;
    const size_t uiPrelude = std::string(HLSLBuilder::ShaderHeaderPrelude).size();
    // The limit of 0x3FFFF characters covers prelude and body together, so the longest accepted
    // body is the limit less the prelude. The second string is one character longer and must be
    // refused.
    const std::string atLimit(0x3FFFF - uiPrelude, 'a');
    const std::string overLimit(0x3FFFF - uiPrelude + 1, 'b');
    Use(1, 3, &counting, atLimit.c_str());
    Use(1, 4, &counting, overLimit.c_str());
    OvShader shader;
    // The pointer is kept across the next call on purpose, to see whether a refused build touches
    // the text handed out before it.
    const char* pcText = GenerateShaderSource(3, 1, 0, &shader);
    ASSERT_NE(pcText, nullptr);
    EXPECT_EQ(std::string(pcText).size(), 0x3FFFFu);
    EXPECT_EQ(GenerateShaderSource(4, 1, 0, &shader), nullptr);
    EXPECT_EQ(std::string(pcText).size(), 0x3FFFFu);   // the previous text is intact
    // The two bodies use different letters, so an 'a' right after the prelude proves that no part
    // of the refused text was written there, even cut to the same length.
    EXPECT_EQ(pcText[uiPrelude], 'a');
}

// The scan sets a bit when a constant's name occurs anywhere in the body, whatever its case. The
// names with m_Ps_ do not contain their plain counterparts, so m_Ps_Constants sets bit 3 and not
// bit 13, the bit of m_Constants.
TEST(OvShaderConstantScanTest, MaskBitsByCaseInsensitiveSubstring)
{
    // Because substrings count, one word can set two bits: m_LocalToViewI gives bit 12 and also
    // bit 11, the bit that m_ViewInverse sets. A name cut short, such as m_Tim, sets none.
    const std::pair<const char*, uint32_t> cases[] = {
        {"", 0},
        {"float4 x = m_ps_lightambient;", 1u << 2},
        {"float4 x = m_Ps_LightAmbient;", 1u << 2},
        {"float4 x = m_LightAmbient;", 1u << 7},
        {"M_PS_EFFECTATTR", 1u << 1},   // "m_EffectAttr" is not inside "m_Ps_EffectAttr"
        {"m_EffectAttr.y", 1u << 8},
        {"float4x4 m_ViewInverse;", 1u << 11},
        {"m_LocalToViewI", (1u << 11) | (1u << 12)},
        {"m_Ps_Constants.z + m_Constants.x", (1u << 3) | (1u << 13)},
        {"m_Ps_LightAttribute", 1u << 4},
        {"m_Ps_ParralaxScaleBias.x", 1u << 5},
        {"m_WorldEyePosition m_WorldMatrix m_Time", (1u << 6) | (1u << 10) | (1u << 9)},
        {"m_Tim", 0},
    };
    for (const auto& [pcBody, uiMask] : cases)
        EXPECT_EQ(ShaderConstantUsageOf(pcBody), uiMask) << pcBody;
    // A null body counts as an empty one.
    EXPECT_EQ(ShaderConstantUsageOf(nullptr), 0u);
}

TEST(OvShaderPreludeTest, EveryConstantWithItsBindingInTableOrder)
{
    // (name, binding) of the vertex block, then of the pixel block.
    std::vector<std::pair<std::string, std::string>> vs = {
        {"m_ViewportData", "env0"}, {"m_LocalToClipWVP", "env1"}, {"m_WorldMatrix", "env5"},
        {"m_WorldEyePosition", "env9"}};
    // Each light takes two neighbouring registers, the colour first: light 0 has env10 and env11,
    // light 7 has env24 and env25, and the spot light entries go on from env26.
    for (int i = 0; i < 8; ++i)
    {
        vs.push_back({"m_LightColour" + std::to_string(i), "env" + std::to_string(10 + 2 * i)});
        vs.push_back({"m_LightPosOrDirWithRangeInW" + std::to_string(i), "env" + std::to_string(11 + 2 * i)});
    }
    // Several names may share a register. The matrix m_LightToClipWVP0 and m_LightData0 both start
    // at env30, and m_LightData3 is the fourth register of the same group, env33. The list must
    // follow the order in the prelude, since the check below tests positions too.
    vs.insert(vs.end(), {{"m_SpotLightDir0", "env26"}, {"m_SpotLightControl0", "env27"},
                         {"m_SpotLightDir1", "env28"}, {"m_SpotLightControl1", "env29"},
                         {"m_LightToClipWVP0", "env30"}, {"m_LightData0", "env30"}, {"m_LightData3", "env33"},
                         {"m_LightToClipWVP1", "env34"}, {"m_LightData4", "env34"}, {"m_LightData7", "env37"},
                         {"m_LightToClipWVP2", "env38"}, {"m_LightData8", "env38"}, {"m_LightData11", "env41"},
                         {"m_FogConstants", "env42"}, {"m_ProjectionVector", "env43"}, {"m_EffectAttr", "env44"},
                         {"m_WorldToClip", "env45"}, {"m_Spare2", "env49"}, {"m_DeformerWeightsPos0", "env50"},
                         {"m_DeformerWeightsPos1", "env51"}, {"m_ViewRowX", "env52"}, {"m_ViewRowY", "env53"},
                         {"m_ViewRowZ", "env54"}});
    // Each texture unit has a U row and a V row: unit 0 takes env55 and env56, unit 7 takes env69
    // and env70, and m_Time follows at env71.
    for (int i = 0; i < 8; ++i)
    {
        vs.push_back({"m_TextureMtxU" + std::to_string(i), "env" + std::to_string(55 + 2 * i)});
        vs.push_back({"m_TextureMtxV" + std::to_string(i), "env" + std::to_string(56 + 2 * i)});
    }
    // From cSunDirection on, the bindings are c registers instead of env ones. The array sizes fit
    // the gaps: cSHData[9] starts at c5 and fills nine registers, so m_LocalToView comes next at
    // c14.
    vs.insert(vs.end(), {{"m_Time", "env71"}, {"m_Projector", "env72"}, {"m_Projector0", "env72"},
                         {"m_Projector3", "env75"}, {"m_LightAttribute", "env76"}, {"m_DOFConstants", "env77"},
                         {"m_DOFConstantsExt", "env78"}, {"cSunDirection", "c0"}, {"cPreCalcs", "c1"},
                         {"cBetaRayleigh", "c2"}, {"cBetaMie", "c3"}, {"cMieParams", "c4"}, {"cSHData[9]", "c5"},
                         {"m_LocalToView", "c14"}, {"m_Constants", "c18"}, {"m_BoneStart[ 38 ]", "c19"}});
    std::vector<std::pair<std::string, std::string>> ps;
    // The loop stops at 6 because m_Ps_User7 breaks the pattern: it is bound to env6, the register
    // of m_Ps_User6.
    for (int i = 0; i < 7; ++i)
        ps.push_back({"m_Ps_User" + std::to_string(i), "env" + std::to_string(i)});
    ps.insert(ps.end(), {{"m_Ps_User7", "env6"}, {"m_Ps_LightData0", "env0"}, {"m_Ps_WorldEyePos", "env1"},
                         {"m_Ps_FogColour", "env2"}, {"m_Ps_LightAmbient", "env3"}, {"m_Ps_HDRMax", "env3"}});
    // The pixel block has seven lights against eight in the vertex block, from env4 and env5 up to
    // env16 and env17.
    for (int i = 0; i < 7; ++i)
    {
        ps.push_back({"m_Ps_LightColour" + std::to_string(i), "env" + std::to_string(4 + 2 * i)});
        ps.push_back({"m_Ps_LightPosOrDirWithRangeInW" + std::to_string(i), "env" + std::to_string(5 + 2 * i)});
    }
    // The gains 4 to 7 are bound to env4, env6, env8 and env10, the registers of the first four
    // light colours.
    for (int i = 0; i < 4; ++i)
        ps.push_back({"m_Ps_AlphaGain" + std::to_string(4 + i), "env" + std::to_string(4 + 2 * i)});
    ps.insert(ps.end(), {{"m_PS_SHData[7]", "env12"}, {"m_Ps_SpotLightDir0", "env20"},
                         {"m_Ps_SpotLightDir1", "env21"}, {"m_Ps_SpotLightControl", "env22"},
                         {"m_Ps_ShadowMapData0", "env24"}, {"m_Ps_ShadowMapNearPlane", "env24"},
                         {"m_Ps_ShadowMapFarPlane", "env24"}, {"m_Ps_ShadowMapLBC", "env24"},
                         {"m_Ps_Effect_Parameters", "env25"}, {"m_Ps_NegativeAmount", "env25"},
                         {"m_Ps_RimMultiplier", "env25"}, {"m_Ps_LightAttribute", "env26"},
                         {"m_Ps_AlphaGainStage0to3", "env27"}, {"m_Ps_AlphaGain0", "env27"},
                         {"m_Ps_AlphaGain3", "env27"}, {"m_Ps_EffectAttr", "env28"},
                         {"m_Ps_ColourMul_ToFix", "env29"}, {"m_Ps_ColourAdd_ToFix", "env30"},
                         {"m_Ps_Constants", "env31"}, {"m_Ps_One", "env31"}, {"m_Ps_Aspect", "env31"}});

    const std::string prelude = HLSLBuilder::ShaderHeaderPrelude;
    // The first occurrence of each guard is taken as the constant block; a second NO_PS guard
    // follows further down for the utilities.
    const size_t uiVsBlock = prelude.find("#ifndef NO_VS");
    const size_t uiPsBlock = prelude.find("#ifndef NO_PS");
    ASSERT_NE(uiVsBlock, std::string::npos);
    ASSERT_NE(uiPsBlock, std::string::npos);
    EXPECT_LT(prelude.find("VertexShaderConstants"), uiVsBlock);
    // The first #endif after the guard is taken as its end, which holds as long as the block
    // contains no conditional of its own.
    const size_t uiVsEnd = prelude.find("#endif", uiVsBlock);
    const size_t uiPsEnd = prelude.find("#endif", uiPsBlock);
    ASSERT_LT(uiVsEnd, uiPsBlock);

    // A constant's line names it (as a whole word) and its binding register.
    auto check = [&](const std::vector<std::pair<std::string, std::string>>& list, size_t uiFrom, size_t uiTo) {
        size_t uiLast = uiFrom;
        for (const auto& [name, binding] : list)
        {
            // Each name is searched from the start of the block, not from the last hit. A constant
            // in the wrong place is then reported as out of order instead of as missing.
            size_t uiAt = uiFrom;
            bool bFound = false;
            // The blanks on both sides make it a whole-word match: m_Projector does not stop at
            // m_Projector0. For arrays the brackets belong to the name. A hit past the end of the
            // block ends the search.
            while ((uiAt = prelude.find(" " + name + " ", uiAt)) != std::string::npos && uiAt < uiTo)
            {
                const size_t uiEol = prelude.find('\n', uiAt);
                const std::string line = prelude.substr(uiAt, uiEol - uiAt);
                // A binding is written either in parentheses or in a trailing comment closed by a
                // full stop. The closing character matters: without it env3 would also match
                // env30.
                if (line.find("(" + binding + ")") != std::string::npos ||
                    line.find("// " + binding + ".") != std::string::npos)
                {
                    bFound = true;
                    break;
                }
                // The name stood on a line without the expected binding, so the search moves on
                // one character to a later use of the name.
                ++uiAt;
            }
            EXPECT_TRUE(bFound) << name << " " << binding;
            if (bFound)
            {
                // The position moves on only for names that were found, so one missing constant
                // does not cause order failures for those after it.
                EXPECT_GE(uiAt, uiLast) << name << " out of table order";
                uiLast = uiAt;
            }
        }
    };
    check(vs, uiVsBlock, uiVsEnd);
    check(ps, uiPsBlock, uiPsEnd);

    // The utilities follow the constant blocks.
    size_t uiLast = uiPsEnd;
    // Every search starts at the previous hit, so the list order is checked along with the
    // presence of each text.
    for (const char* pcName : {"#define MulRowMajor(a, b) mul(b, a)", "compute_tangent_frame_O3", "UnitRandom",
                               "SamplePCF(", "SamplePCF_SR(", "g_Sampler_ShadowMap0 : register(s7)",
                               "Util functions"})
    {
        const size_t uiAt = prelude.find(pcName, uiLast);
        EXPECT_NE(uiAt, std::string::npos) << pcName;
        if (uiAt != std::string::npos)
            uiLast = uiAt;
    }
    // The tangent frame function is pixel-program only.
    const size_t uiTangent = prelude.find("compute_tangent_frame_O3");
    // Searching from the end of the pixel constant block finds the second NO_PS guard. If that
    // guard were absent, find would return npos, the largest value, and the comparison would fail.
    EXPECT_GT(uiTangent, prelude.find("#ifndef NO_PS", uiPsEnd));
}

TEST_F(ShaderSourceTest, ShaderObjectGetsPreludeAndItsUberBody)
{
    // Core index 1 (the uber template), one "over" stage, one directional light.
    OvShader shader;
    // Word 0 is 2, so the list bit is 0 and the index is 1.
    const uint32_t auiKey[8] = {1u << 1, 0x02, 0, 0, 0, 0x1, 0, 0x10};
    std::copy(std::begin(auiKey), std::end(auiKey), shader.m_Key.m_auiWords);
    const char* pcText = shader.GenerateSource();
    ASSERT_NE(pcText, nullptr);
    const std::string text = pcText;
    const std::string prelude = HLSLBuilder::ShaderHeaderPrelude;
    // This has to hold before the body is cut off below, since substr counts on the prelude's
    // exact length.
    ASSERT_EQ(text.compare(0, prelude.size(), prelude), 0);
    const std::string body = text.substr(prelude.size());
    EXPECT_NE(body.find("VS_OUTPUT VS_main(VS_INPUT In)"), std::string::npos);
    EXPECT_NE(body.find("LightColour = m_LightColour0;"), std::string::npos);
    // A marker left in the body is accepted only directly behind "//", where the token
    // substitution copies it unchanged. One found elsewhere means a token was not replaced.
    for (size_t at = body.find(char(0xAC)); at != std::string::npos; at = body.find(char(0xAC), at + 1))
        EXPECT_EQ(body.compare(at - 2, 2, "//"), 0);   // only commented-out tokens keep their marker
    // The mask must equal a scan of the body alone. The next check for bit 10 makes sure the two
    // sides do not agree merely because both are 0.
    EXPECT_EQ(shader.m_uiConstantMask, ShaderConstantUsageOf(body.c_str()));
    EXPECT_NE(shader.m_uiConstantMask & (1u << 10), 0u);   // m_WorldMatrix
    // Generating the source must leave the key as it was, here checked on word 1.
    EXPECT_EQ(shader.m_Key.m_auiWords[1], 0x02u);
}
