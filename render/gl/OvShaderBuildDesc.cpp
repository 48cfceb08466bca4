/*
 * Unpacks the eight key words into two flag words and a list of UV streams. The three Init
 * variants clear the old state, copy the key and end in DecodeKey, which does all the deriving.
 * That clearing matters, because DecodeKey only ever adds some of its flags, such as the light map
 * and gloss map bits. The normal and gloss map switches are read from the material manager during
 * decoding, so they influence the result alongside the key.
 */
#include "render/gl/OvShaderBuildDesc.h"

#include <algorithm>

#include "render/gl/OvMaterialManager.h"
#include "render/gl/OvShader.h"
#include "render/gl/OvWindowManagerBase.h"

namespace HLSLBuilder
{
bool NormalMapsEnabled()
{
    const OvMaterialManager* pManager = OvMaterialManager::Get();
    return !pManager || pManager->m_uiEnableNormalMaps != 0;
}

bool GlossMapsEnabled()
{
    const OvMaterialManager* pManager = OvMaterialManager::Get();
    return !pManager || pManager->m_uiEnableGlossMaps != 0;
}

uint32_t UVInputShift(const ShaderBuildDesc& desc)
{
    // With key word 7 at 0x20 the field is 2, giving a shift of 1; at 0x10 it is 1, giving 0.
    return (NormalMapsEnabled() && ((desc.Key(7) >> 4) & 0xFu) > 1) ? 1u : 0u;
}

uint32_t ShaderBuildDesc::StageOp(uint32_t i) const
{
    // Four stages share a word, one byte each: stage 5 is bits 8-15 of key word 2. The top bit of
    // the byte is dropped.
    const uint32_t uiWord = i < 4 ? m_auiKey[1] : m_auiKey[2];
    return (uiWord >> (8 * (i & 3))) & 0x7Fu;
}

void ShaderBuildDesc::Init(OvShader* pShader)
{
    m_uiFlags = 0;
    m_uiFlags1 = 0;
    m_UVStreams.clear();
    m_pShader = pShader;
    m_uiExtra = 0;
    std::fill(std::begin(m_auiKey), std::end(m_auiKey), 0u);
    // Without a shader the key stays all zero, which decodes to no stages and only
    // OV_DESC_MODULATE_FIRST set.
    if (pShader)
        std::copy(std::begin(pShader->m_Key.m_auiWords), std::end(pShader->m_Key.m_auiWords), m_auiKey);
    DecodeKey();
}

void ShaderBuildDesc::InitWithPassMode(OvShader* pShader, uint32_t uiMode, uint32_t uiExtra)
{
    m_uiFlags = 0;
    // Masked to two bits to stay clear of OV_DESC1_CUBE_STAGE at bit 26: mode 5 is stored as 1.
    // DecodeKey leaves bits 24-25 alone.
    m_uiFlags1 = (uiMode & 3u) << OV_DESC1_PASS_MODE_SHIFT;
    m_UVStreams.clear();
    m_pShader = pShader;
    m_uiExtra = uiExtra;
    std::fill(std::begin(m_auiKey), std::end(m_auiKey), 0u);
    if (pShader)
        std::copy(std::begin(pShader->m_Key.m_auiWords), std::end(pShader->m_Key.m_auiWords), m_auiKey);
    DecodeKey();
}

void ShaderBuildDesc::InitFromKey(const uint32_t auiKey[8])
{
    m_uiFlags = 0;
    m_uiFlags1 = 0;
    m_UVStreams.clear();
    m_pShader = nullptr;
    m_uiExtra = 0;
    std::copy(auiKey, auiKey + 8, m_auiKey);
    DecodeKey();
}

void ShaderBuildDesc::DecodeKey()
{
    const uint32_t uiKey0 = m_auiKey[0];
    const bool bNormalMaps = NormalMapsEnabled();
    const bool bGlossMaps = GlossMapsEnabled();

    uint32_t uiStages = 0;
    // Tests the whole byte, so 0x80 counts as a stage although StageOp gives 0 for it.
    for (uint32_t i = 0; i < 8; ++i)
        if ((((i < 4 ? m_auiKey[1] : m_auiKey[2]) >> (8 * (i & 3))) & 0xFFu) != 0)
            ++uiStages;
    m_uiFlags = (m_uiFlags & ~OV_DESC_STAGE_COUNT_MASK) | (uiStages & OV_DESC_STAGE_COUNT_MASK);

    const bool bPerPixel = (uiKey0 >> 9) & 1u;
    const uint32_t uiSH = (m_auiKey[5] >> 16) & 1u;
    m_uiFlags &= ~(OV_DESC_PER_PIXEL | OV_DESC_VERTEX_SH | OV_DESC_PIXEL_SH);
    if (bPerPixel)
        m_uiFlags |= OV_DESC_PER_PIXEL | (uiSH ? OV_DESC_PIXEL_SH : 0u);
    else
        m_uiFlags |= uiSH ? OV_DESC_VERTEX_SH : 0u;

    m_uiFlags1 &= ~OV_DESC1_UV_COUNT_MASK;
    m_UVStreams.clear();

    const uint32_t uiTangentFrames = (m_auiKey[7] >> 4) & 0xFu;
    // Visits the indices below the count, so the key has to fill its stages from 0 without gaps.
    for (uint32_t i = 0; i < StageCount(); ++i)
    {
        const uint32_t uiOp = StageOp(i);
        if (uiOp == 10)
            m_uiFlags |= OV_DESC_LIGHT_MAP;
        if (uiOp == 16)
            m_uiFlags |= OV_DESC_OCCLUSION_MAP;
        if (bNormalMaps && (uiOp == 13 || uiOp == 15) && uiTangentFrames > 1)
            m_uiFlags |= OV_DESC_NORMAL_MAP;
        if (bGlossMaps && uiOp == 12)
            m_uiFlags |= OV_DESC_GLOSS_MAP;
        // A cube stage adds no UV stream, hence the continue below.
        if (IsCubeStage(i))
        {
            m_uiFlags = (m_uiFlags & ~OV_DESC_CUBE_MASK) | (1u << OV_DESC_CUBE_SHIFT);
            m_uiFlags1 |= OV_DESC1_CUBE_STAGE;
            continue;
        }
        const uint8_t ucStream = uint8_t(StageUVStream(i));
        // Streams 0, 1, 0 leave the list as {0, 1} and the count at 2.
        if (std::find(m_UVStreams.begin(), m_UVStreams.end(), ucStream) != m_UVStreams.end())
            continue;
        m_UVStreams.push_back(ucStream);
        m_uiFlags1 = (m_uiFlags1 & ~OV_DESC1_UV_COUNT_MASK) | ((UVStreamCount() + 1) & OV_DESC1_UV_COUNT_MASK);
    }

    // A particle kind adds one to the UV count but nothing to m_UVStreams, so the count can then
    // exceed the list's size by one.
    const uint32_t uiParticle = (uiKey0 >> 13) & 0xFu;
    if (uiParticle)
        m_uiFlags1 = (m_uiFlags1 & ~OV_DESC1_UV_COUNT_MASK) | ((UVStreamCount() + 1) & OV_DESC1_UV_COUNT_MASK);

    // Bits 9-11 equal to 5 mean cube mode 1 together with a normal map. With per-pixel lighting as
    // well, the mode becomes 2. This must follow the stage loop, which sets both.
    if (((m_uiFlags >> 9) & 7u) == 5u && bPerPixel)
        m_uiFlags = (m_uiFlags & ~OV_DESC_CUBE_MASK) | (2u << OV_DESC_CUBE_SHIFT);

    m_uiFlags &= ~OV_DESC_PARALLAX;
    // Parallax needs the normal map flag, so this too depends on the finished loop.
    if (((uiKey0 >> 7) & 1u) && (m_uiFlags & OV_DESC_NORMAL_MAP))
        m_uiFlags |= OV_DESC_PARALLAX;
    m_uiFlags |= OV_DESC_MODULATE_FIRST;

    m_uiFlags1 &= ~0xF0u;
    if ((uiKey0 >> 12) & 1u)
        m_uiFlags1 |= OV_DESC1_ATMOS_SCATTER;

    m_uiFlags &= ~((7u << 16) | OV_DESC_PARTICLE_MASK | OV_DESC_DEPTH_OF_FIELD | OV_DESC_FOG);
    m_uiFlags |= uiParticle << OV_DESC_PARTICLE_SHIFT;
    if ((m_auiKey[5] >> 17) & 1u)
        m_uiFlags |= OV_DESC_DEPTH_OF_FIELD;
    if ((uiKey0 >> 11) & 1u)
        m_uiFlags |= OV_DESC_FOG;
}

uint32_t ShaderGraphicsQuality()
{
    const OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
    if (!pWindows)
        return 3;
    const int32_t iLevel = pWindows->GetCurrentGraphicsQuality();
    return iLevel < 0 ? 0u : iLevel > 3 ? 3u : uint32_t(iLevel);
}
}  // namespace HLSLBuilder
