#pragma once
// HLSLBuilder::ShaderBuildDesc: what the source builder derives from a shader key
// before it writes text: stage count, distinct UV streams in stage order, per-pixel
// lighting, normal, gloss, cube-environment, spherical-harmonics, fog,
// depth-of-field and particle switches. Every emitter reads this and the key
// words it holds, never the material.
//
// The material manager's m_uiEnableNormalMaps and m_uiEnableGlossMaps are read
// when the key is decoded, so toggling them changes the text of the same key.
//
// Ownership: a stack object of one build; it keeps a copy of the key words and a
// pointer to the shader it was made for (not owned). Thread: main thread.
// Errors: none.
#include <cstdint>
#include <vector>

class OvShader;

namespace HLSLBuilder
{
// Description word 0.
inline constexpr uint32_t OV_DESC_STAGE_COUNT_MASK = 0xFu;
inline constexpr uint32_t OV_DESC_PARALLAX = 1u << 8;
inline constexpr uint32_t OV_DESC_CUBE_SHIFT = 9;
inline constexpr uint32_t OV_DESC_CUBE_MASK = 3u << 9;
inline constexpr uint32_t OV_DESC_NORMAL_MAP = 1u << 11;
inline constexpr uint32_t OV_DESC_LIGHT_MAP = 1u << 12;
inline constexpr uint32_t OV_DESC_OCCLUSION_MAP = 1u << 13;
inline constexpr uint32_t OV_DESC_MODULATE_FIRST = 1u << 14;
inline constexpr uint32_t OV_DESC_PER_PIXEL = 1u << 15;
inline constexpr uint32_t OV_DESC_VERTEX_SH = 1u << 19;
inline constexpr uint32_t OV_DESC_PARTICLE_SHIFT = 20;
inline constexpr uint32_t OV_DESC_PARTICLE_MASK = 0xFu << 20;
inline constexpr uint32_t OV_DESC_DEPTH_OF_FIELD = 1u << 24;
inline constexpr uint32_t OV_DESC_FOG = 1u << 25;
inline constexpr uint32_t OV_DESC_PIXEL_SH = 1u << 26;
inline constexpr uint32_t OV_DESC_GLOSS_MAP = 1u << 27;
// Description word 1.
inline constexpr uint32_t OV_DESC1_UV_COUNT_MASK = 0xFu;
inline constexpr uint32_t OV_DESC1_ATMOS_SCATTER = 1u << 4;
inline constexpr uint32_t OV_DESC1_PASS_MODE_SHIFT = 24;
inline constexpr uint32_t OV_DESC1_CUBE_STAGE = 1u << 26;

class ShaderBuildDesc
{
public:
    ShaderBuildDesc() = default;

    // Zeroed, the shader's key copied, then decoded.
    void Init(OvShader* pShader);
    // As Init, but word 1 starts with the pass mode (mode & 3) in bits 24-25 and
    // the extra word is kept.
    void InitWithPassMode(OvShader* pShader, uint32_t uiMode, uint32_t uiExtra);
    // Init from bare key words (no shader).
    void InitFromKey(const uint32_t auiKey[8]);
    // Fills the fields from the key words and the material manager's switches.
    void DecodeKey();

    // --- Reads used by the emitters ---------------------------------------------------------
    uint32_t Key(uint32_t uiWord) const { return m_auiKey[uiWord]; }
    uint32_t StageCount() const { return m_uiFlags & OV_DESC_STAGE_COUNT_MASK; }
    uint32_t UVStreamCount() const { return m_uiFlags1 & OV_DESC1_UV_COUNT_MASK; }
    uint32_t StageOp(uint32_t i) const;            // low 7 bits of the stage byte
    uint32_t StageUVKind(uint32_t i) const { return (m_auiKey[3] >> (4 * i)) & 0xFu; }
    uint32_t StageUVStream(uint32_t i) const { return (m_auiKey[4] >> (4 * i)) & 0xFu; }
    bool IsCubeStage(uint32_t i) const { return ((m_auiKey[6] >> (2 * i)) & 3u) == 3u; }
    uint32_t CubeMode() const { return (m_uiFlags >> OV_DESC_CUBE_SHIFT) & 3u; }
    bool Has(uint32_t uiBit) const { return (m_uiFlags & uiBit) != 0; }
    bool PerPixel() const { return (m_auiKey[0] & (1u << 9)) != 0; }
    // Key word 0 bit 24 set and bit 8 clear.
    bool SpecularSelector() const { return (m_auiKey[0] & (1u << 24)) && !(m_auiKey[0] & (1u << 8)); }
    uint32_t ParticleKind() const { return (m_uiFlags & OV_DESC_PARTICLE_MASK) >> OV_DESC_PARTICLE_SHIFT; }

    // --- Fields -----------------------------------------------------------------------------
    uint32_t m_uiFlags = 0;                // word 0
    uint32_t m_uiFlags1 = 0;               // word 1
    std::vector<uint8_t> m_UVStreams;      // distinct UV stream indices in first-use order
    OvShader* m_pShader = nullptr;         // not owned
    uint32_t m_uiExtra = 0;                // InitWithPassMode's extra word, not interpreted
    uint32_t m_auiKey[8] = {};             // the shader's key words at Init
};

// The material manager's switches, read at the moment of the call (on without a manager).
bool NormalMapsEnabled();
bool GlossMapsEnabled();
// 1 when normal maps are on and key word 7 bits 4-7 exceed 1 (the vertex UV inputs move up by one).
uint32_t UVInputShift(const ShaderBuildDesc& desc);
// The window manager's graphics quality (0-3) at the moment of the call; the
// highest level without a window manager.
uint32_t ShaderGraphicsQuality();
}  // namespace HLSLBuilder
