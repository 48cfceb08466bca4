// Key decoding into the source builder's description, and the fragments the
// emitters append to.
#include <gtest/gtest.h>

#include "OvShaderTextTestFixture.h"

#include <string>
#include <vector>

#include "core/OvTestApplication.h"
#include "render/gl/OvMaterialManager.h"
#include "render/gl/OvShader.h"
#include "render/gl/OvShaderBuildDesc.h"
#include "render/gl/OvShaderFrag.h"

using namespace HLSLBuilder;

namespace
{
// Each case sets both map switches itself; the base puts them back afterwards.
class ShaderBuildDescTest : public ShaderTextTest
{
};

// One key with the switches in force and the description expected from it. The stream count stands
// apart from the list because the two can differ: the particle row expects a count of 1 with an
// empty list.
struct DecodeCase
{
    const char* pcWhat;
    uint32_t auiKey[8];
    uint32_t uiNormalMaps;
    uint32_t uiGlossMaps;
    uint32_t uiStages;
    uint32_t uiStreams;
    std::vector<uint8_t> list;
    uint32_t uiFlagsMask;     // description word 0 bits compared
    uint32_t uiFlags;
};

constexpr uint32_t PIX = 1u << 9;   // key word 0: per-pixel lighting
// The word 0 bits that the rows pin down. A bit in this mask but not in a row's uiFlags must be
// clear, so each row also checks what has to stay off.
constexpr uint32_t W0_BITS = OV_DESC_NORMAL_MAP | OV_DESC_PARALLAX | OV_DESC_CUBE_MASK | OV_DESC_VERTEX_SH |
                             OV_DESC_PIXEL_SH | OV_DESC_MODULATE_FIRST | OV_DESC_PER_PIXEL | OV_DESC_GLOSS_MAP |
                             OV_DESC_LIGHT_MAP | OV_DESC_OCCLUSION_MAP | OV_DESC_PARTICLE_MASK | OV_DESC_FOG |
                             OV_DESC_DEPTH_OF_FIELD | (7u << 16);
// Expected in each row, even for an all-zero key, because Init sets it whatever the key holds.
constexpr uint32_t M14 = OV_DESC_MODULATE_FIRST;
}  // namespace

TEST_F(ShaderBuildDescTest, DecodeKeyTable)
{
    // Words 1 and 2 hold a byte per stage, word 4 a stream number of four bits per stage, and word
    // 6 two bits per stage for cube maps. In the first-use row word 4 is 0x002130, so stages 0 to
    // 5 use streams 0, 3, 1, 2, 0, 0 and the list becomes 0, 3, 1, 2. In the row with 0x011 and
    // 0x30, stages 0 and 1 share stream 1, while stage 2 samples a cube map and adds no stream,
    // which leaves 1 alone in the list.
    const DecodeCase cases[] = {
        {"no stages", {0, 0, 0, 0, 0, 0, 0, 0}, 1, 1, 0, 0, {}, W0_BITS, M14},
        {"no stages, particle shader", {3u << 13, 0, 0, 0, 0, 0, 0, 0}, 1, 1, 0, 1, {}, W0_BITS,
         M14 | (3u << OV_DESC_PARTICLE_SHIFT)},
        {"two stages on one stream, one cube stage", {0, 0x080201, 0, 0, 0x011, 0, 0x30, 0}, 1, 1, 3, 1, {1},
         W0_BITS, M14 | (1u << OV_DESC_CUBE_SHIFT)},
        {"streams in first-use order", {0, 0x01010101, 0x0101, 0, 0x002130, 0, 0, 0}, 1, 1, 6, 4, {0, 3, 1, 2},
         W0_BITS, M14},
        {"normal maps off: no normal mapping, no parallax", {PIX | (1u << 7), 0x0D01, 0, 0, 0, 0, 0, 0x20}, 0, 1, 2,
         1, {0}, W0_BITS, M14 | OV_DESC_PER_PIXEL},
        {"tangent-frame count 1: no normal mapping", {PIX | (1u << 7), 0x0D01, 0, 0, 0, 0, 0, 0x10}, 1, 1, 2, 1, {0},
         W0_BITS, M14 | OV_DESC_PER_PIXEL},
        {"normal map with parallax", {PIX | (1u << 7), 0x0F01, 0, 0, 0, 0, 0, 0x20}, 1, 1, 2, 1, {0}, W0_BITS,
         M14 | OV_DESC_PER_PIXEL | OV_DESC_NORMAL_MAP | OV_DESC_PARALLAX},
        {"cube, normal map, per pixel: cube mode 2", {PIX, 0x0D0401, 0, 0, 0, 0, 0x30, 0x20}, 1, 1, 3, 1, {0},
         W0_BITS, M14 | OV_DESC_PER_PIXEL | OV_DESC_NORMAL_MAP | (2u << OV_DESC_CUBE_SHIFT)},
        {"cube, normal map, per vertex: cube mode 1", {0, 0x0D0401, 0, 0, 0, 0, 0x30, 0x20}, 1, 1, 3, 1, {0},
         W0_BITS, M14 | OV_DESC_NORMAL_MAP | (1u << OV_DESC_CUBE_SHIFT)},
        {"spherical harmonics per pixel", {PIX, 0, 0, 0, 0, 1u << 16, 0, 0}, 1, 1, 0, 0, {}, W0_BITS,
         M14 | OV_DESC_PER_PIXEL | OV_DESC_PIXEL_SH},
        {"spherical harmonics per vertex", {0, 0, 0, 0, 0, 1u << 16, 0, 0}, 1, 1, 0, 0, {}, W0_BITS,
         M14 | OV_DESC_VERTEX_SH},
        {"gloss, light and occlusion maps", {0, 0x100C0A, 0, 0, 0, 0, 0, 0}, 1, 1, 3, 1, {0}, W0_BITS,
         M14 | OV_DESC_GLOSS_MAP | OV_DESC_LIGHT_MAP | OV_DESC_OCCLUSION_MAP},
        {"gloss maps off", {0, 0x0C01, 0, 0, 0, 0, 0, 0}, 1, 0, 2, 1, {0}, W0_BITS, M14},
        {"fog and depth of field copied", {1u << 11, 0, 0, 0, 0, 1u << 17, 0, 0}, 1, 1, 0, 0, {}, W0_BITS,
         M14 | OV_DESC_FOG | OV_DESC_DEPTH_OF_FIELD},
        {"eight stages", {0, 0x01010101, 0x01010101, 0, 0x76543210, 0, 0, 0}, 1, 1, 8, 8,
         {0, 1, 2, 3, 4, 5, 6, 7}, W0_BITS, M14},
    };
    for (const DecodeCase& tc : cases)
    {
        // Both switches must be set before Init, which reads them while decoding.
        m_pMaterials->m_uiEnableNormalMaps = tc.uiNormalMaps;
        m_pMaterials->m_uiEnableGlossMaps = tc.uiGlossMaps;
        OvShader shader;
        std::copy(std::begin(tc.auiKey), std::end(tc.auiKey), shader.m_Key.m_auiWords);
        ShaderBuildDesc desc;
        desc.Init(&shader);
        EXPECT_EQ(desc.m_pShader, &shader) << tc.pcWhat;
        EXPECT_EQ(desc.StageCount(), tc.uiStages) << tc.pcWhat;
        EXPECT_EQ(desc.UVStreamCount(), tc.uiStreams) << tc.pcWhat;
        EXPECT_EQ(desc.m_UVStreams, tc.list) << tc.pcWhat;
        EXPECT_EQ(desc.m_uiFlags & tc.uiFlagsMask, tc.uiFlags) << tc.pcWhat;
        // Never both spherical-harmonics bits; bit 14 always.
        EXPECT_FALSE(desc.Has(OV_DESC_VERTEX_SH) && desc.Has(OV_DESC_PIXEL_SH)) << tc.pcWhat;
        EXPECT_TRUE(desc.Has(OV_DESC_MODULATE_FIRST)) << tc.pcWhat;
    }
}

TEST_F(ShaderBuildDescTest, Word1CarriesScatterCubeStageAndPassMode)
{
    OvShader shader;
    shader.m_Key.m_auiWords[0] = 1u << 12;
    shader.m_Key.m_auiWords[1] = 0x0401;
    shader.m_Key.m_auiWords[6] = 0x3;   // stage 0 samples a cube map
    ShaderBuildDesc desc;
    desc.Init(&shader);
    EXPECT_EQ(desc.m_uiFlags1, OV_DESC1_ATMOS_SCATTER | OV_DESC1_CUBE_STAGE | 1u);

    // 5 is 101 in binary, so its low two bits leave 1, while the extra value 77 is stored whole.
    // The one stream counted comes from stage 1, as stage 0 samples a cube map.
    desc.InitWithPassMode(&shader, 5, 77);   // mode masked to 2 bits
    EXPECT_EQ(desc.m_uiFlags1 >> OV_DESC1_PASS_MODE_SHIFT & 3u, 1u);
    EXPECT_EQ(desc.m_uiExtra, 77u);
    EXPECT_EQ(desc.UVStreamCount(), 1u);
}

TEST_F(ShaderBuildDescTest, SwitchesAreReadAtDecodeTime)
{
    OvShader shader;
    shader.m_Key.m_auiWords[1] = 0x0D01;
    shader.m_Key.m_auiWords[7] = 0x20;
    // One description and one key serve both decodings, so only the switch can cause the change,
    // and the second Init must clear the bit that the first one set.
    ShaderBuildDesc desc;
    m_pMaterials->m_uiEnableNormalMaps = 1;
    desc.Init(&shader);
    EXPECT_TRUE(desc.Has(OV_DESC_NORMAL_MAP));
    // The input shift goes with the normal map bit: 1 with it, 0 without.
    EXPECT_EQ(UVInputShift(desc), 1u);
    m_pMaterials->m_uiEnableNormalMaps = 0;
    desc.Init(&shader);
    EXPECT_FALSE(desc.Has(OV_DESC_NORMAL_MAP));
    EXPECT_EQ(UVInputShift(desc), 0u);
}

TEST(OvShaderFragTest, EmptyFragmentIsOneBlankAndTextIsNeverCut)
{
    // The template size is no upper limit: text may grow past 1,024 characters without losing a
    // part.
    SizedShaderFrag<1024u> frag;
    EXPECT_STREQ(frag.GetText(), " ");
    const std::string piece(300, 'o');
    for (int i = 0; i < 10; ++i)
        frag.Append(piece.c_str());   // 3,000 characters into a 1,024 fragment
    // The opening blank stays when text is added: 1 + 10 * 300 = 3,001 characters.
    EXPECT_EQ(std::string(frag.GetText()).size(), 3001u);
    AppendFormat(frag, "tex%d=%s;", 7, std::string(5000, 'x').c_str());
    // The string brings 5,000 characters, and "tex7=" with the closing ";" the other 6.
    EXPECT_EQ(std::string(frag.GetText()).size(), 3001u + 5000u + 6u);
    // Appending null must be survived; Reset then brings back the single blank, however much text
    // was there.
    frag.Append(nullptr);
    frag.Reset();
    EXPECT_STREQ(frag.GetText(), " ");
}
