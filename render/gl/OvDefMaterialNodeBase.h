#pragma once
// OvDefMaterialNodeBase: the platform-independent material definition. A material
// says how geometry is drawn: its texture stages, the two render-state words
// (cull, blend, depth, alpha and stencil tests, fill, write masks, post-process
// passes), the colours that scale and offset its result, the pass colours, the
// eight words of its shader key, its user shader constants and the five constant
// vectors the back-end uploads. Its stage operations keep the key-modifier word
// and the alpha state consistent with the textures it samples.
//
// Ownership: reference counted; the material manager lists it (pooled materials
// are owned by the manager's pool instead). It holds one counted reference on
// every stage texture; DeleteRuntimeData and the destructor drop them. The cached
// shader belongs to the shader manager. The transparency chunk lies in the
// material's attribute-chunk list (no ownership).
// Thread: main thread. Errors: AddStage refuses a ninth stage with a message;
// other misuse (a stage index that is not a stage) is ignored.
#include <cstdint>
#include <vector>

#include "core/OvDefNode.h"
#include "core/OvVector4.h"
#include "core/OvfRGBA.h"
#include "render/gl/OvMaterialStage.h"
#include "render/gl/OvMaterialUserData.h"
#include "render/gl/OvShaderKey.h"

class OvDefTextureNode;
class OvShader;
struct OvAttributeChunk;

// Render state word A (m_BasicState_m_uiState).
inline constexpr uint32_t OV_MS_CULL_MASK = 0x3u;
inline constexpr uint32_t OV_MS_PRELIT = 1u << 2;
inline constexpr uint32_t OV_MS_ALPHA_BLEND = 1u << 3;
inline constexpr uint32_t OV_MS_ALPHA_TEST = 1u << 4;
inline constexpr uint32_t OV_MS_DEPTH_WRITE = 1u << 5;
inline constexpr uint32_t OV_MS_DEPTH = 1u << 6;
inline constexpr uint32_t OV_MS_STENCIL = 1u << 7;
inline constexpr uint32_t OV_MS_ALPHA_FUNC_SHIFT = 8;
inline constexpr uint32_t OV_MS_DEPTH_FUNC_SHIFT = 11;
inline constexpr uint32_t OV_MS_STENCIL_FUNC_SHIFT = 14;
inline constexpr uint32_t OV_MS_BLEND_FUNC_SHIFT = 17;
inline constexpr uint32_t OV_MS_FILL_SHIFT = 22;
inline constexpr uint32_t OV_MS_LIGHTING_SHIFT = 25;
inline constexpr uint32_t OV_MS_FRESNEL_SHIFT = 30;
// Render state word B (m_BasicState_m_uiState1).
inline constexpr uint32_t OV_MS1_BLOOM = 1u << 0;
inline constexpr uint32_t OV_MS1_ACCUMULATE = 1u << 1;
inline constexpr uint32_t OV_MS1_ALPHA_REF_SHIFT = 6;
inline constexpr uint32_t OV_MS1_STENCIL_OP_SHIFT = 14;
inline constexpr uint32_t OV_MS1_GLOW = 1u << 17;
// Key modifier word.
inline constexpr uint32_t OV_KM_FORCE_FILTER = 1u << 1;     // a stage texture has format flag 0x4000
inline constexpr uint32_t OV_KM_NO_ALPHA = 1u << 2;         // ... 0x80000
inline constexpr uint32_t OV_KM_FLAG_1000000 = 1u << 3;     // ... 0x1000000
inline constexpr uint32_t OV_KM_CUBE_MAP = 1u << 4;         // ... 0x8000
inline constexpr uint32_t OV_KM_CHANGED_A = 1u << 5;
inline constexpr uint32_t OV_KM_CHANGED_B = 1u << 6;
inline constexpr uint32_t OV_KM_DEFAULT = 0x60u;
// Base flag of a material whose reset is pending; ext flag of changed parameters.
inline constexpr uint32_t OV_MATERIAL_RESET_PENDING = 0x40000000u;
inline constexpr uint32_t OV_MATERIAL_PARAMETERS_CHANGED = 0x80000000u;

// The program-constant ranges of a material, filled and used by the back-end.
struct OvMaterialConstantRanges
{
    struct Range
    {
        uint32_t m_uiFirst;
        uint32_t m_uiCount;
    };
    Range m_aRanges[256];
    uint32_t m_uiCount;
};

// The five constant vectors and the two range lists: the tail of a material that
// CopyTo copies byte for byte.
struct OvMaterialConstantBlock
{
    float m_VsEffectAttribute[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_PsEffectAttribute[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_LightAttribute[4] = {0.0f, 0.0f, 0.0f, 0.0f};   // written by the back-end
    // {m_fSpecularMul, m_fSpecularPower, 1.0, aspect ratio}
    float m_Constants[4] = {1.0f, 64.0f, 1.0f, 1.0f};
    // {parallax scale, step x, step y, step length}
    float m_Parallax[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    OvMaterialConstantRanges m_FragmentRanges{};
    OvMaterialConstantRanges m_VertexRanges{};
};

class OvDefMaterialNodeBase : public OvDefNode
{
public:
    OvDefMaterialNodeBase();
    ~OvDefMaterialNodeBase() override;

    // --- Node operations replaced here -------------------------------------------------
    // The definition's part, then every stage's operation cleared and texture
    // released, and the stage storage freed.
    void DeleteRuntimeData() override;
    int CreateRuntimeData() override { return 1; }
    // Sets the reset-pending base flag; answers 1.
    int Reset(OvMessage* pMessage) override;

    // --- Material operations --------------------------------------------------------------
    // No node reference in this system.
    virtual OvNodeBase* GetNodeReference() { return nullptr; }
    // The texture of a stage, without a reference; null for a stage that does not exist.
    virtual OvDefTextureNode* GetStageTexture(uint32_t uiStage) const;
    // Copies this material into the destination (null: nothing). See the .cpp.
    virtual void CopyTo(OvDefMaterialNodeBase* pDest);
    // The copy of this material's settings, stages and textures into a target
    // made for it (named "<this name>_duplicate" until the caller renames it).
    void DuplicateInto(OvDefMaterialNodeBase* pTarget) { CopyTo(pTarget); }
    // Sets a stage's texture and derives the key-modifier bits, the alpha state and
    // the stage's blend operation from it. Stage 0 of a material without stages is
    // appended first; any other index that is not a stage is ignored.
    virtual void SetStageTexture(uint32_t uiStage, OvDefTextureNode* pTexture);
    virtual void SetTexture(OvDefTextureNode* pTexture) { SetStageTexture(0, pTexture); }
    // Back to the pooled-material defaults (key words 0-6, colours, state words,
    // stages released; the storage stays).
    virtual void ResetMaterial();
    // Once per clock frame maps the transparency chunk onto ColourMul's alpha;
    // rewrites the aspect ratio at every call. The entry is not read. Answers 1.
    virtual int PrepareForRender(void* pRenderEntry);

    // Appends an empty stage; answers its index, or -1 (with a message) when the
    // material holds eight stages already.
    int32_t AddStage();
    uint32_t GetStageCount() const { return m_Stages.GetCount(); }
    // The pool's reset of a recycled or new item.
    void OnPoolReset() { ResetMaterial(); }

    // Render-state helpers.
    uint32_t GetStateBits(uint32_t uiShift, uint32_t uiWidth) const
    {
        return (m_BasicState_m_uiState >> uiShift) & ((1u << uiWidth) - 1u);
    }
    void SetStateBits(uint32_t uiShift, uint32_t uiWidth, uint32_t uiValue)
    {
        const uint32_t uiMask = ((1u << uiWidth) - 1u) << uiShift;
        m_BasicState_m_uiState = (m_BasicState_m_uiState & ~uiMask) | ((uiValue << uiShift) & uiMask);
    }

    // --- Fields, in the engine's order ----------------------------------------------------
    OvShader* m_pCachedShader = nullptr;            // the shader manager's; no reference
    OvShaderKey m_Key;                              // word 0 is "ShaderCodeState"
    uint32_t m_BasicState_m_uiState = OV_MATERIAL_DEFAULT_STATE;
    uint32_t m_BasicState_m_uiState1 = OV_MATERIAL_DEFAULT_STATE1;
    OvfRGBA ColourMul{1.0f, 1.0f, 1.0f, 1.0f};
    OvfRGBA ColourAdd{0.0f, 0.0f, 0.0f, 0.0f};
    float transparencyR = 0.0f;
    OvAttributeChunk* m_pTransparencyChunk = nullptr;   // the "transparencyR" chunk, or null
    OvfRGBA GlowColourMul{1.0f, 1.0f, 1.0f, 1.0f};
    OvfRGBA GlowColourAdd{0.0f, 0.0f, 0.0f, 0.0f};
    OvfRGBA BloomColourMul{1.0f, 1.0f, 1.0f, 1.0f};
    OvfRGBA BloomColourAdd{0.0f, 0.0f, 0.0f, 0.0f};
    OvfRGBA AccumulateColourMul{1.0f, 1.0f, 1.0f, 1.0f};
    OvfRGBA AccumulateColourAdd{0.0f, 0.0f, 0.0f, 0.0f};
    float m_afLayeredTextureAlpha[8] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    float m_fChunkValue = 1.0f;                     // from the chunk; not interpreted
    float m_fParallaxScale = 0.04f;
    float m_fParallaxStepMul = 0.02f;
    OvVector4 m_LightingVector;                     // a position for lighting mode 4
    int32_t m_iFrameStamp = -1;                     // clock frame of the last PrepareForRender
    std::vector<OvMaterialUserData> m_VertexUserData;
    std::vector<OvMaterialUserData> m_FragmentUserData;
    uint32_t m_uiParticleWord = OV_MATERIAL_DEFAULT_PARTICLE_WORD;   // bits 0-3 ParticleType
    uint32_t m_uiChunkWord = 0;                     // from the chunk; not interpreted
    uint32_t m_uiKeyModifiers = OV_KM_DEFAULT;
    OvMaterialStageArray m_Stages;
    OvMaterialConstantBlock m_ConstantBlock;

    // Every live material forgets its cached shader (the shader manager releases them).
    static void ForgetAllShaders();

private:
    void ReleaseStageTextures();
    OvDefMaterialNodeBase* m_pNextLive = nullptr;   // list of live materials; no ownership
    OvDefMaterialNodeBase* m_pPrevLive = nullptr;
};
