/*
 * Turns a material into OpenGL state while skipping calls whose effect the caches say is already
 * in place. ApplyMaterialStateWords binds the shader pair, applies the differences between two
 * packed state words and the cached ones, and stages the material's constants when the material
 * changes; BindMaterialTextures fills the texture units and stages the alpha gains. Both share the
 * cache from OvGetGLMaterialState and the texture manager's record of each unit. Code that changes
 * the same OpenGL state elsewhere has to update or reset these records, or later calls are wrongly
 * skipped.
 */
#include "render/gl/OvGLMaterialState.h"

#include <cstddef>
#include <cstring>

#include "core/OvFrameBufferIndex.h"
#include "core/OvMatrix44.h"
#include "core/OvVector3.h"
#include "render/OvEntityManager.h"
#include "render/OvRenderState.h"
#include "render/OvSgEntityNode.h"
#include "render/OvWindowDisplayLists.h"
#include "render/gl/OvDefMaterialNodeBase.h"
#include "render/gl/OvDefRenderTargetTextureNode.h"
#include "render/gl/OvDefTextureNode.h"
#include "render/gl/OvDeviceState.h"
#include "render/gl/OvGLEntryPoints.h"
#include "render/gl/OvMaterialManager.h"
#include "render/gl/OvMaterialOverride.h"
#include "render/gl/OvResTexture.h"
#include "render/gl/OvResTextureRecord.h"
#include "render/gl/OvSgWindowNodeBase.h"
#include "render/gl/OvShader.h"
#include "render/gl/OvTextureManager.h"
#include "render/gl/OvShadowTargetServices.h"
#include "render/gl/OvCurrentMaterial.h"
#include "render/gl/OvWindowManager.h"
#include "render/gl/OvWindowManagerBase.h"

// Indexed by constant vector, giving the first register of a run that starts there. The -1 marks a
// vector with no vertex register; a run starting at it is skipped.
const int32_t VertexConstantRegister[5] = {44, 44, 76, 102, -1};
const uint32_t FragmentConstantRegister[5] = {28, 28, 26, 31, 32};
// BindMaterialTextures reads this from stage 4 on, so the first four zeros are not used there:
// stages 0 to 3 share one register, while stages 4 to 7 each use the fourth component of the
// register named here.
const uint32_t StageAlphaGainRegister[8] = {0, 0, 0, 0, 4, 6, 8, 10};


// The five constant vectors are read as one array indexed by constant.
static_assert(offsetof(OvMaterialConstantBlock, m_PsEffectAttribute) == 16);
static_assert(offsetof(OvMaterialConstantBlock, m_Parallax) == 64);

namespace
{
// Bits of the entity manager's default render state that the overlay switches:
// 0 draws every material as wireframe, 1 leaves textures out, 2 culls no faces.
constexpr uint32_t kRenderDebugWireframe = 0x1u;
constexpr uint32_t kRenderDebugTexturesOff = 0x2u;
constexpr uint32_t kRenderDebugCullOff = 0x4u;
// The 0 in front means that no face is culled, and switches culling off.
const GLenum s_aeCullFace[3] = {0, GL_BACK, GL_FRONT};
// Eight rows cover each value of the 3-bit field, so CompareFunc needs no range check.
const GLenum s_aeCompare[8] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
const GLenum s_aePolygonMode[3] = {GL_POINT, GL_LINE, GL_FILL};

struct BlendMode
{
    GLenum m_eSource;
    GLenum m_eDestination;
    GLenum m_eEquation;
    uint32_t m_uiFlags;   // not read
};
// The row number is the blend field of state word A. GL_FUNC_REVERSE_SUBTRACT takes the weighted
// source away from the weighted destination, so those rows darken.
const BlendMode s_aBlendModes[10] = {
    {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, 0},
    {GL_ONE, GL_ZERO, GL_FUNC_ADD, 0},
    {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, 0},
    {GL_SRC_ALPHA, GL_ONE, GL_FUNC_ADD, 0},
    {GL_ONE, GL_ONE, GL_FUNC_ADD, 0},
    {GL_ONE, GL_ONE, GL_FUNC_REVERSE_SUBTRACT, 0},
    {GL_SRC_ALPHA, GL_ONE, GL_FUNC_REVERSE_SUBTRACT, 0},
    {GL_DST_COLOR, GL_ZERO, GL_FUNC_ADD, 0},
    {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, 1},
    {GL_ZERO, GL_SRC_COLOR, GL_FUNC_ADD, 0},
};

// Field(0x34, 2, 3) shifts to 0xD and keeps the low three bits, giving 5. The width has to stay
// below 32, since a shift by 32 is undefined.
uint32_t Field(uint32_t uiWord, uint32_t uiShift, uint32_t uiWidth)
{
    return (uiWord >> uiShift) & ((1u << uiWidth) - 1u);
}

void Switch(GLenum eCap, bool bOn)
{
    if (bOn)
        OvGL().Enable(eCap);
    else
        OvGL().Disable(eCap);
}

float AlphaRef(uint32_t uiB)
{
    // The factor is 1/255, so a stored 128 becomes about 0.502.
    return float(Field(uiB, OV_MS1_ALPHA_REF_SHIFT, 8)) * 0.003921569f;
}

GLenum CompareFunc(uint32_t uiA, uint32_t uiShift)
{
    return s_aeCompare[Field(uiA, uiShift, 3)];
}

OvSgWindowNodeBase* CurrentWindow()
{
    const OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
    return pWindows ? pWindows->GetCurrentWindowNode() : nullptr;
}

// Vector 4 begins 16 floats, or 64 bytes, after the first, which is the offset asserted for
// m_Parallax.
const float* ConstantVector(const OvDefMaterialNodeBase* pMaterial, uint32_t uiIndex)
{
    return pMaterial->m_ConstantBlock.m_VsEffectAttribute + 4 * uiIndex;
}

// The texture bind reads the stage settings of the material whose constants went last.
void PublishCurrentMaterial(const OvDefMaterialNodeBase* pMaterial)
{
    OvCurrentMaterial& rCurrent = OvGetCurrentMaterial();
    // For null only this flag changes and the other fields keep the former material's values, so a
    // reader has to look at the flag first.
    rCurrent.m_bPresent = pMaterial != nullptr;
    if (!pMaterial)
        return;
    rCurrent.m_uiFlags = pMaterial->m_uiKeyModifiers;
    rCurrent.m_uiStageCount = pMaterial->GetStageCount() < 8 ? pMaterial->GetStageCount() : 8;
    // The kind is held in bits 8 to 11 of the stage flags: 0x0300 gives 3.
    for (uint32_t i = 0; i < rCurrent.m_uiStageCount; ++i)
        rCurrent.m_auiStageUvKind[i] = (pMaterial->m_Stages[i].m_uiFlags >> 8) & 0xFu;
}

// Takes the place of the manager's previous stage count when BindMaterialTextures is called
// without a manager.
uint32_t g_uiPreviousStagesWithoutManager = 0;
}  // namespace

GLMaterialStateCache& OvGetGLMaterialState()
{
    static GLMaterialStateCache s_State;
    return s_State;
}

// A null shader leaves the earlier pair bound. Shaders are compared by address, so
// OvForgetBoundShaderPair has to run when programs change behind an address or another shader may
// reuse it.
void BindShaderPair(OvShader* pShader)
{
    GLMaterialStateCache& rState = OvGetGLMaterialState();
    if (!pShader || pShader == rState.m_pBoundShader)
        return;
    OvGL().BindProgramARB(GL_VERTEX_PROGRAM_ARB, pShader->m_uiVertexProgram);
    OvGL().BindProgramARB(GL_FRAGMENT_PROGRAM_ARB, pShader->m_uiFragmentProgram);
    rState.m_pBoundShader = pShader;
}

void ApplyStateWordChanges(uint32_t uiA, uint32_t uiB, bool bArmWindow)
{
    GLMaterialStateCache& rState = OvGetGLMaterialState();
    OvGLEntryPoints& gl = OvGL();
    // XOR leaves the bits that differ from the cache: 5 against 6 gives 3. The force mask adds
    // bits to both words, so that state is sent even where the words agree.
    const uint32_t dA = (uiA ^ rState.m_uiStateA) | rState.m_uiForceMask;
    const uint32_t dB = (uiB ^ rState.m_uiStateB) | rState.m_uiForceMask;
    // The mask serves one call only; left set, it would repeat those OpenGL calls for each
    // material.
    rState.m_uiForceMask = 0;
    bool bAlphaFuncSet = false;
    if (dA)
    {
        const bool bBlend = (uiA & OV_MS_ALPHA_BLEND) != 0;
        if (dA & OV_MS_CULL_MASK)
        {
            const uint32_t uiCull = uiA & OV_MS_CULL_MASK;
            // Only 1 and 2 name a face; 0 and values past the table switch culling off.
            const GLenum eFace = uiCull < 3 ? s_aeCullFace[uiCull] : 0;
            if (eFace)
            {
                gl.CullFace(eFace);
                gl.Enable(GL_CULL_FACE);
            }
            else
            {
                gl.Disable(GL_CULL_FACE);
            }
        }
        if (dA & OV_MS_ALPHA_BLEND)
            Switch(GL_BLEND, bBlend);
        if (dA & OV_MS_ALPHA_TEST)
            Switch(GL_ALPHA_TEST, (uiA & OV_MS_ALPHA_TEST) != 0);
        if (dA & OV_MS_DEPTH_WRITE)
            gl.DepthMask((uiA & OV_MS_DEPTH_WRITE) ? GL_TRUE : GL_FALSE);
        if (dA & OV_MS_DEPTH)
            Switch(GL_DEPTH_TEST, (uiA & OV_MS_DEPTH) != 0);
        if (dA & (0x7u << OV_MS_ALPHA_FUNC_SHIFT))
        {
            gl.AlphaFunc(CompareFunc(uiA, OV_MS_ALPHA_FUNC_SHIFT), AlphaRef(uiB));
            bAlphaFuncSet = true;
        }
        if (dA & (0x7u << OV_MS_DEPTH_FUNC_SHIFT))
            gl.DepthFunc(CompareFunc(uiA, OV_MS_DEPTH_FUNC_SHIFT));
        if (dA & (0x1Fu << OV_MS_BLEND_FUNC_SHIFT))
        {
            // Values past the table draw as the first row rather than reading past it.
            const uint32_t uiMode = Field(uiA, OV_MS_BLEND_FUNC_SHIFT, 5);
            const BlendMode& rMode = s_aBlendModes[uiMode < 10 ? uiMode : 0];
            // Blending was switched on just above when AlphaBlend changed too.
            if (bBlend && !(dA & OV_MS_ALPHA_BLEND))
                gl.Enable(GL_BLEND);
            // The alpha channel uses the factors one and one in each mode, so only the colour
            // factors come from the table.
            gl.BlendFuncSeparate(rMode.m_eSource, rMode.m_eDestination, GL_ONE, GL_ONE);
            gl.BlendEquationSeparate(rMode.m_eEquation, rMode.m_eEquation);
        }
        if (dA & (0x3u << OV_MS_FILL_SHIFT))
        {
            const uint32_t uiFill = Field(uiA, OV_MS_FILL_SHIFT, 2);
            // The 2-bit field can hold 3, one past the table, and that value draws filled.
            gl.PolygonMode(GL_FRONT_AND_BACK, uiFill < 3 ? s_aePolygonMode[uiFill] : GL_FILL);
        }
    }
    if (dB)
    {
        if (bArmWindow)
        {
            if (OvSgWindowNodeBase* pWindow = CurrentWindow())
            {
                uint32_t uiArm = 0;
                if (uiB & OV_MS1_BLOOM)
                    uiArm |= OV_WINDOW_BLOOM_ARMED;
                if (uiB & OV_MS1_ACCUMULATE)
                    uiArm |= OV_WINDOW_ACCUMULATE_ARMED;
                // Only flags found in the word are passed on; a material with neither leaves the
                // window untouched.
                if (uiArm)
                    pWindow->SetFlags(uiArm, uiArm);
            }
        }
        // Bits 2 to 5 are red, green, blue and alpha, sent together since one call sets all four.
        if (dB & (0xFu << 2))
            gl.ColorMask((uiB >> 2) & 1u, (uiB >> 3) & 1u, (uiB >> 4) & 1u, (uiB >> 5) & 1u);
        // One call carries both the function and the reference.
        if ((dB & (0xFFu << OV_MS1_ALPHA_REF_SHIFT)) && !bAlphaFuncSet)
            gl.AlphaFunc(CompareFunc(uiA, OV_MS_ALPHA_FUNC_SHIFT), AlphaRef(uiB));
    }
    rState.m_uiStateA = uiA;
    rState.m_uiStateB = uiB;
}

// Works at two levels: the state words are compared on each call, but the constants are staged
// only when the material differs from the last one. Constants edited on the current material
// therefore go out after another material or ResetCurrentMaterialState came between. A null
// material still gets its shader and state applied.
int ApplyMaterialStateWords(OvMaterialManager*, OvDefMaterialNodeBase* pMaterial, OvShader* pShader,
                            const uint32_t auiWords[2])
{
    GLMaterialStateCache& rState = OvGetGLMaterialState();
    BindShaderPair(pShader);
    // Both flushes come after the pair is bound and before the early return, so they also run when
    // the material is unchanged.
    FlushVertexProgramParameters(&VertexProgramDirtyRanges, true);
    FlushFragmentProgramParameters(&FragmentProgramDirtyRanges, true);
    uint32_t uiA = auiWords[0];
    // The overrides edit a local copy of word A, so the caller's words stay intact. The cache then
    // holds the overridden word, and the next call after the overlay is switched off sees a
    // difference and restores the real state. Fill value 1 is GL_LINE.
    if (const OvRenderStateBlock* pDebug = OvGetDefaultRenderState())
    {
        if (pDebug->m_uiFlags & kRenderDebugWireframe)
            uiA = (uiA & ~(0x3u << OV_MS_FILL_SHIFT)) | (1u << OV_MS_FILL_SHIFT);
        if (pDebug->m_uiFlags & kRenderDebugCullOff)
            uiA &= ~OV_MS_CULL_MASK;
    }
    ApplyStateWordChanges(uiA, auiWords[1], true);
    if (!pMaterial || pMaterial == rState.m_pCurrentMaterial)
        return 1;
    rState.m_pCurrentMaterial = pMaterial;
    PublishCurrentMaterial(pMaterial);

    OvMaterialConstantBlock& rBlock = pMaterial->m_ConstantBlock;
    // Lighting mode 4 rebuilds the light vector before the loops below stage the block. It starts
    // from m_LightingVector each time, so the rotation does not build up over repeated calls. With
    // attribute values 2 and 4 the fourth component becomes 0.07961783 / 8, about 0.00995; a zero
    // product would divide by zero, so the material's own w is used.
    if (Field(pMaterial->m_BasicState_m_uiState, OV_MS_LIGHTING_SHIFT, 5) == 4)
    {
        OvVector3 v(pMaterial->m_LightingVector.x, pMaterial->m_LightingVector.y, pMaterial->m_LightingVector.z);
        const OvEntityConstantSet* pRecord = OvGetCurrentInstanceRecord();
        // Without a current record or an owner the vector stays unrotated.
        if (pRecord && pRecord->m_pOwner)
            v = RotateVector(v, pRecord->m_pOwner->GetWorldMatrix(OtherFrameBufferIndex.load()));
        const float fProduct = rBlock.m_PsEffectAttribute[1] * rBlock.m_PsEffectAttribute[2];
        rBlock.m_LightAttribute[0] = v.x;
        rBlock.m_LightAttribute[1] = v.y;
        rBlock.m_LightAttribute[2] = v.z;
        rBlock.m_LightAttribute[3] = fProduct != 0.0f ? 0.07961783f / fProduct : pMaterial->m_LightingVector.w;
    }
    const OvMaterialConstantRanges& rVertex = rBlock.m_VertexRanges;
    for (uint32_t r = 0; r < rVertex.m_uiCount && r < 256; ++r)
    {
        const uint32_t uiFirst = rVertex.m_aRanges[r].m_uiFirst;
        const uint32_t uiCount = rVertex.m_aRanges[r].m_uiCount;
        // A run has to lie within the five vectors and is skipped whole otherwise, not shortened:
        // first 3 with count 2 ends at 5 and passes, while count 3 is dropped.
        if (uiFirst >= 5 || uiCount == 0 || uiFirst + uiCount > 5 || VertexConstantRegister[uiFirst] < 0)
            continue;
        StageVertexProgramParameters(uint32_t(VertexConstantRegister[uiFirst]), uiCount,
                                     ConstantVector(pMaterial, uiFirst));
    }
    const OvMaterialConstantRanges& rFragment = rBlock.m_FragmentRanges;
    for (uint32_t r = 0; r < rFragment.m_uiCount && r < 256; ++r)
    {
        const uint32_t uiFirst = rFragment.m_aRanges[r].m_uiFirst;
        const uint32_t uiCount = rFragment.m_aRanges[r].m_uiCount;
        // The fragment side also checks the end of the run against the register count, so staging
        // does not run past the register array.
        if (uiFirst >= 5 || uiCount == 0 || uiFirst + uiCount > 5 ||
            FragmentConstantRegister[uiFirst] + uiCount > OV_FRAGMENT_PROGRAM_REGISTERS)
            continue;
        StageFragmentProgramParameters(FragmentConstantRegister[uiFirst], uiCount, ConstantVector(pMaterial, uiFirst));
    }
    return 1;
}

// Answers 0 when a stage's texture is also the target being drawn into, because OpenGL leaves
// sampling such a texture undefined. Stages before it may be bound by then, and the previous stage
// count is not updated. Otherwise it answers 1.
int BindMaterialTextures(OvMaterialManager* pManager, OvDefMaterialNodeBase* pMaterial)
{
    GLMaterialStateCache& rState = OvGetGLMaterialState();
    rState.m_pTexturedMaterial = pMaterial;
    OvSgWindowNodeBase* pWindow = CurrentWindow();
    OvTextureManager* pTextures = OvTextureManager::Get();
    OvDefTextureNode* pNullWhite = pTextures ? pTextures->GetNullWhite() : nullptr;
    uint32_t uiStages = pMaterial ? pMaterial->GetStageCount() : 0;
    if (uiStages > OV_TEXTURE_UNITS)
        uiStages = OV_TEXTURE_UNITS;
    float* pfGain = rState.m_afAlphaGain;
    const bool bTexturesOff = OvRenderDebugTexturesOff();
    if (uiStages)
    {
        for (uint32_t i = 0; i < uiStages; ++i)
        {
            OvDefTextureNode* pTexture = pMaterial->GetStageTexture(i);
            if (bTexturesOff)
            {
                const OvResTexture* pResource = pTexture ? pTexture->GetResource() : nullptr;
                // With textures switched off, one whose resource has any of these format bits is
                // still bound; the others give way to white.
                if (!pResource || !(pResource->m_uiFormat & (0x200u | 0x4000u | 0x8000u)))
                    pTexture = pNullWhite;
            }
            else if (!pTexture)
            {
                pTexture = pNullWhite;
            }
            if (pTexture && ((pWindow && pWindow->GetRenderTarget() == pTexture) ||
                             static_cast<OvDefTextureNode*>(OvWindowManager::GetCurrentColourTarget()) == pTexture))
                return 0;
            // The unit record spares a repeated bind, so whatever binds a unit elsewhere has to
            // keep that record right.
            if (pTexture && pTextures && pTextures->m_apUnitDefinition[i] != pTexture)
            {
                pTexture->Bind(i);
                pTextures->m_apUnitDefinition[i] = pTexture;
            }
            const float fTextureGain = pTexture ? pTexture->alphaGain : 1.0f;
            // The two gains multiply: a texture gain of 0.5 on a layer alpha of 0.5 gives 0.25.
            pfGain[i] = fTextureGain * pMaterial->m_afLayeredTextureAlpha[i];
            // This changes the material itself, and nothing here takes the bits back when the gain
            // returns to 1.
            if (fTextureGain != 1.0f)
                pMaterial->m_BasicState_m_uiState |= OV_MS_ALPHA_BLEND | OV_MS_ALPHA_TEST;
        }
        // Four floats fill one register. The array lives in the cache, so with fewer than four
        // stages the remaining components keep their earlier values.
        if (std::memcmp(pfGain, FragmentProgramParameters[OV_FRAGMENT_ALPHA_GAIN_REGISTER], 4 * sizeof(float)) != 0)
            StageFragmentProgramParameters(OV_FRAGMENT_ALPHA_GAIN_REGISTER, 1, pfGain);
        for (uint32_t s = 4; s < uiStages; ++s)
        {
            const uint32_t uiRegister = StageAlphaGainRegister[s];
            if (pfGain[s] != FragmentProgramParameters[uiRegister][3])
            {
                // Only the fourth component is written, leaving the other three of that register
                // as they are.
                FragmentProgramParameters[uiRegister][3] = pfGain[s];
                MarkFragmentProgramParametersDirty(uiRegister, 1);
            }
        }
    }
    // A reference, so the assignment further down updates whichever counter was chosen.
    uint32_t& ruiPrevious = pManager ? pManager->m_uiPreviousStageCount : g_uiPreviousStagesWithoutManager;
    // The fallback program samples unit 0 whatever the stages, so a material
    // without stages needs white there: left as it was, unit 0 holds whatever an
    // earlier draw or a stage reset left (texture 0 samples black), and the
    // vertex colours would draw black or textured.
    if (uiStages == 0 && pTextures && pNullWhite && pTextures->m_apUnitDefinition[0] != pNullWhite)
    {
        pNullWhite->Bind(0);
        pTextures->m_apUnitDefinition[0] = pNullWhite;
    }
    if (pTextures)
    {
        // Clears units the previous material used and this one does not: going from five stages to
        // two puts white on units 2, 3 and 4. A unit with neither a definition nor a resource
        // recorded is passed over.
        for (uint32_t u = uiStages; u < ruiPrevious && u < OV_TEXTURE_UNITS; ++u)
        {
            if (pTextures->m_apUnitDefinition[u] || pTextures->m_apUnitResource[u])
            {
                if (pNullWhite)
                    pNullWhite->Bind(u);
                pTextures->m_apUnitDefinition[u] = pNullWhite;
                pTextures->m_apUnitResource[u] = pNullWhite ? pNullWhite->GetResource() : nullptr;
            }
        }
    }
    ruiPrevious = uiStages;
    // The map goes with the window being drawn, which is no longer the current
    // window once the frame's jobs run.
    const OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
    const OvSgWindowNodeBase* pDrawing = pWindows ? pWindows->GetDrawingWindowNode() : nullptr;
    const OvShadowMapState rShadow = OvGetShadowMapState();
    // A window that renders the shadow map itself is left out, so it does not sample the map it
    // draws. The bind comes last so that the stage and clearing loops cannot displace it.
    if (pDrawing && !(pDrawing->GetFlags() & OV_WINDOW_SHADOW_MAP) && rShadow.m_bEnabled && rShadow.m_bActive &&
        rShadow.m_pShadowMap)
    {
        rShadow.m_pShadowMap->Bind(OV_SHADOW_MAP_UNIT);
        if (pTextures)
            pTextures->m_apUnitDefinition[OV_SHADOW_MAP_UNIT] = rShadow.m_pShadowMap;
    }
    return 1;
}

void SetDepthTestEnable(int iOn)
{
    GLMaterialStateCache& rState = OvGetGLMaterialState();
    // The cached bit is changed along with OpenGL, so the next comparison of state words starts
    // from the real depth setting.
    rState.m_uiStateA = (rState.m_uiStateA & ~OV_MS_DEPTH) | ((uint32_t(iOn) & 1u) ? OV_MS_DEPTH : 0u);
    Switch(GL_DEPTH_TEST, iOn == 1);
}

// Here red starts at bit 0, unlike in state word B where it is bit 2: 0x7 writes colour but not
// alpha. The cached word is not touched.
void SetGLColourMask(uint32_t uiMask)
{
    OvGL().ColorMask(uiMask & 1u, (uiMask >> 1) & 1u, (uiMask >> 2) & 1u, (uiMask >> 3) & 1u);
}

// Makes the next material count as new, so its constants are staged again even if it is the same
// one. The cached state words and shader pair stay valid.
void ResetCurrentMaterialState()
{
    GLMaterialStateCache& rState = OvGetGLMaterialState();
    rState.m_pCurrentMaterial = nullptr;
    rState.m_pTexturedMaterial = nullptr;
    PublishCurrentMaterial(nullptr);
}

void OvForgetBoundShaderPair()
{
    OvGetGLMaterialState().m_pBoundShader = nullptr;
}

// Drops the shader pointers held by the cache, the materials and the overrides together, since one
// left behind could refer to a shader that is gone.
void OvForgetHeldShaders()
{
    OvForgetBoundShaderPair();
    // Listed, pooled and free-standing materials alike.
    OvDefMaterialNodeBase::ForgetAllShaders();
    OvMaterialOverride::ForgetAllShaders();
}

namespace
{
// A borrowed pointer that ApplyMaterialStateWords follows to the owner, so the record has to stay
// alive until another record or null is set.
const OvEntityConstantSet* g_pCurrentInstanceRecord = nullptr;
}

void OvSetCurrentInstanceRecord(const OvEntityConstantSet* pRecord)
{
    g_pCurrentInstanceRecord = pRecord;
}

const OvEntityConstantSet* OvGetCurrentInstanceRecord()
{
    return g_pCurrentInstanceRecord;
}

// Answers false when there is no default render state.
bool OvRenderDebugTexturesOff()
{
    const OvRenderStateBlock* pState = OvGetDefaultRenderState();
    return pState && (pState->m_uiFlags & kRenderDebugTexturesOff) != 0;
}
