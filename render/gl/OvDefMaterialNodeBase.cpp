/*
 * Keeps a material's state words, shader key, constants and counted stage textures consistent
 * while they are set, copied, reset and prepared for a draw. Changes to stages or to the whole
 * material raise changed bits in m_uiKeyModifiers, and SetStageTexture also derives modifier and
 * alpha bits from the texture's resource. Each stage holds one reference on its texture, so
 * textures must be released before the stage array is freed or emptied. All live materials are
 * chained in one global list, which lets ForgetAllShaders reach every cached shader pointer.
 */
#include "render/gl/OvDefMaterialNodeBase.h"

#include <cstdio>
#include <cstring>

#include "core/OvAttributeChunk.h"
#include "render/gl/OvDefTextureNode.h"
#include "render/gl/OvResTexture.h"
#include "render/gl/OvWindowManagerBase.h"
#include "runtime/OvClockManager.h"

namespace
{
// Key-modifier bits that follow flags of a stage texture's format word.
struct FlagRow
{
    uint32_t m_uiModifier;
    uint32_t m_uiFormat;
};
// SetStageTexture walks these rows twice: once for the texture that leaves a stage and once for
// the one that enters.
constexpr FlagRow s_aFlagRows[] = {
    {OV_KM_FORCE_FILTER, 0x4000u},
    {OV_KM_NO_ALPHA, 0x80000u},
    {OV_KM_FLAG_1000000, 0x1000000u},
    {OV_KM_CUBE_MAP, 0x8000u},
};

// Flags that say where a node lives rather than what it holds: a copy keeps its own.
constexpr uint32_t s_uiOwnBaseFlags = 0x2u | 0x10u;   // FromFile, pool item
// CopyTo masks these bits out of the source and keeps the target's.
constexpr uint32_t s_uiOwnExtFlags = 0x40u | 0x800u | 0x02000000u | 0x20000000u | 0x40000000u;

// A longer name is cut at 1023 characters, which can cost the suffix.
constexpr size_t OV_DUPLICATE_NAME_SIZE = 1024;
}  // namespace

namespace
{
// Every material alive, so that released shaders can be forgotten by all of them.
OvDefMaterialNodeBase* g_pLiveMaterials = nullptr;
}  // namespace

OvDefMaterialNodeBase::OvDefMaterialNodeBase()
{
    m_Key.m_auiWords[0] = OV_MATERIAL_DEFAULT_SHADER_CODE;
    // Inserts at the head. The old head needs its back link before the global pointer moves on,
    // because the destructor takes a node without a predecessor for the head.
    m_pNextLive = g_pLiveMaterials;
    if (g_pLiveMaterials)
        g_pLiveMaterials->m_pPrevLive = this;
    g_pLiveMaterials = this;
}

// Only drops the pointers and releases nothing; without this a material would go on holding the
// address of a shader that is gone.
void OvDefMaterialNodeBase::ForgetAllShaders()
{
    for (OvDefMaterialNodeBase* p = g_pLiveMaterials; p; p = p->m_pNextLive)
        p->m_pCachedShader = nullptr;
}

OvDefMaterialNodeBase::~OvDefMaterialNodeBase()
{
    if (m_pPrevLive)
        m_pPrevLive->m_pNextLive = m_pNextLive;
    else
        g_pLiveMaterials = m_pNextLive;
    if (m_pNextLive)
        m_pNextLive->m_pPrevLive = m_pPrevLive;
    ReleaseStageTextures();
    m_Stages.Free();
    m_FragmentUserData.clear();
    m_VertexUserData.clear();
}

void OvDefMaterialNodeBase::ReleaseStageTextures()
{
    for (uint32_t i = 0; i < m_Stages.GetCount(); ++i)
    {
        OvDefTextureNode* pTexture = m_Stages[i].m_pTexture;
        // Cleared before the release, so the stage never points at a texture that the release may
        // destroy. The entry itself stays.
        m_Stages[i].m_pTexture = nullptr;
        OvNodeBase::Release(pTexture);
    }
}

void OvDefMaterialNodeBase::DeleteRuntimeData()
{
    OvDefNode::DeleteRuntimeData();
    for (uint32_t i = 0; i < m_Stages.GetCount(); ++i)
        m_Stages[i].SetOperation(0);
    ReleaseStageTextures();
    m_Stages.Free();
}

// Only leaves a mark in the base flags; no state changes here and the result is always 1.
int OvDefMaterialNodeBase::Reset(OvMessage*)
{
    m_uiBaseFlags |= OV_MATERIAL_RESET_PENDING;
    return 1;
}

// An index past the end and a stage without a texture both give null, so a caller cannot tell them
// apart.
OvDefTextureNode* OvDefMaterialNodeBase::GetStageTexture(uint32_t uiStage) const
{
    return uiStage < m_Stages.GetCount() ? m_Stages[uiStage].m_pTexture : nullptr;
}

// Returns the new index, 0 to 7, or -1 when eight stages exist already.
int32_t OvDefMaterialNodeBase::AddStage()
{
    if (m_Stages.GetCount() >= OV_MATERIAL_MAX_STAGES)
    {
        std::fprintf(stderr, "AddStage: a material holds at most %u stages (%s)\n", OV_MATERIAL_MAX_STAGES,
                     GetNameOrDefault());
        return -1;
    }
    return int32_t(m_Stages.Append());
}

void OvDefMaterialNodeBase::SetStageTexture(uint32_t uiStage, OvDefTextureNode* pTexture)
{
    m_uiKeyModifiers |= OV_KM_CHANGED_B;
    // Only stage 0 is created on demand; any other stage must have been added before, or the call
    // ends below with just the changed bit set.
    if (uiStage == 0 && m_Stages.GetCount() == 0)
        AddStage();
    if (uiStage >= m_Stages.GetCount())
        return;
    OvMaterialStage& rStage = m_Stages[uiStage];
    OvDefTextureNode* pOld = rStage.m_pTexture;
    if (pOld)
    {
        if (const OvResTexture* pResource = pOld->GetResource())
        {
            // The old texture's contribution is toggled out, not recomputed from the other stages.
            for (const FlagRow& row : s_aFlagRows)
                if (pResource->m_uiFormat & row.m_uiFormat)
                    m_uiKeyModifiers ^= row.m_uiModifier;
        }
    }
    if (!pTexture)
    {
        // The entry stays in the array, so later stages keep their indices, and operation 0 lets
        // the next texture pick a default again.
        rStage.SetOperation(0);
    }
    else
    {
        const OvResTexture* pResource = pTexture->GetResource();
        if (pResource)
        {
            for (const FlagRow& row : s_aFlagRows)
                if (pResource->m_uiFormat & row.m_uiFormat)
                    m_uiKeyModifiers |= row.m_uiModifier;
            // The modifiers belong to the whole material, so a no-alpha bit left by another stage
            // also blocks this step.
            if (!(m_uiKeyModifiers & OV_KM_NO_ALPHA))
            {
                const bool bAlpha = (pResource->m_uiLevelsAndFrames & ((1u << 17) | (1u << 18))) != 0;
                if (bAlpha)
                    m_BasicState_m_uiState |= OV_MS_ALPHA_BLEND;
                // Also applies when blending was switched on earlier and not by this texture.
                if (m_BasicState_m_uiState & OV_MS_ALPHA_BLEND)
                    m_BasicState_m_uiState |= OV_MS_ALPHA_TEST;
            }
        }
        // An operation already chosen survives a change of texture.
        if (rStage.GetOperation() == 0)
        {
            // A texture without a resource gets the default operation.
            uint32_t uiOp = 1;
            const uint32_t uiFormat = pResource ? pResource->m_uiFormat : 0u;
            if (uiFormat & 0x1000000u)
                uiOp = 10;
            // Tested last, so it wins: a format with both 0x1000000 and 0x40000000 gets 16, not
            // 10.
            if (uiFormat & 0x40000000u)
                uiOp = 16;
            rStage.SetOperation(uiOp);
        }
    }
    // Setting the same texture again leaves its count alone. Otherwise the new reference is taken
    // and stored before the old one is given up.
    if (pTexture != pOld)
    {
        if (pTexture)
            pTexture->AddRef();
        rStage.m_pTexture = pTexture;
        OvNodeBase::Release(pOld);
    }
}

void OvDefMaterialNodeBase::CopyTo(OvDefMaterialNodeBase* d)
{
    // Copying onto itself would release the stage textures before they are read.
    if (!d || d == this)
        return;
    // For example, source flags 0x16 and target flags 0x10 give 0x04 | 0x10 = 0x14.
    d->m_uiBaseFlags = (m_uiBaseFlags & ~s_uiOwnBaseFlags) | (d->m_uiBaseFlags & s_uiOwnBaseFlags);
    d->m_uiExtFlags = (m_uiExtFlags & ~s_uiOwnExtFlags) | (d->m_uiExtFlags & s_uiOwnExtFlags);

    char acName[OV_DUPLICATE_NAME_SIZE];
    std::snprintf(acName, sizeof(acName), "%s_duplicate", GetNameOrDefault());
    d->SetName(acName);
    d->SetTag(GetTagOrDefault());

    d->m_Key = m_Key;
    d->m_BasicState_m_uiState = m_BasicState_m_uiState;
    d->m_BasicState_m_uiState1 = m_BasicState_m_uiState1;
    d->ColourMul = ColourMul;
    d->ColourAdd = ColourAdd;
    d->m_fChunkValue = m_fChunkValue;
    d->m_LightingVector = m_LightingVector;
    d->m_uiParticleWord = m_uiParticleWord;
    d->m_uiChunkWord = m_uiChunkWord;
    d->m_uiKeyModifiers = m_uiKeyModifiers;
    d->m_fParallaxScale = m_fParallaxScale;
    d->m_fParallaxStepMul = m_fParallaxStepMul;
    // Takes the whole block, including the specular values, effect vectors and the target ratio in
    // constant 3.
    std::memcpy(&d->m_ConstantBlock, &m_ConstantBlock, sizeof(m_ConstantBlock));

    d->ReleaseStageTextures();
    d->m_Stages.Free();
    const uint32_t uiCount = m_Stages.GetCount();
    if (uiCount)
        d->m_Stages.Reserve(uiCount);
    for (uint32_t k = 0; k < uiCount; ++k)
    {
        const uint32_t i = d->m_Stages.Append();
        OvMaterialStage& rDest = d->m_Stages[i];
        const OvMaterialStage& source = m_Stages[k];
        rDest.m_uiFlags = source.m_uiFlags;
        // The target needs a reference of its own, since its ReleaseStageTextures gives one back
        // for each stage.
        OvSetCountedLink(rDest.m_pTexture, source.m_pTexture);
        rDest.m_uiWord3 = source.m_uiWord3;
    }

    d->m_VertexUserData = m_VertexUserData;
    d->m_FragmentUserData = m_FragmentUserData;
    // Must follow the plain assignment of the modifiers above, which would overwrite these bits.
    d->m_uiKeyModifiers |= OV_KM_CHANGED_A;
    d->m_uiKeyModifiers |= OV_KM_CHANGED_B;
}

void OvDefMaterialNodeBase::ResetMaterial()
{
    // Clears word 0 too, whereas the constructor starts it at OV_MATERIAL_DEFAULT_SHADER_CODE.
    for (int i = 0; i < 7; ++i)
        m_Key.m_auiWords[i] = 0;
    m_uiKeyModifiers |= OV_KM_CHANGED_A | OV_KM_CHANGED_B;
    ColourMul = OvfRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    ColourAdd = OvfRGBA(0.0f, 0.0f, 0.0f, 0.0f);
    m_BasicState_m_uiState = OV_MATERIAL_DEFAULT_STATE;
    m_BasicState_m_uiState1 = OV_MATERIAL_DEFAULT_STATE1;
    // Has to run while the count is still set, because it walks the stages by that count.
    ReleaseStageTextures();
    m_Stages.SetCountZero();
}

int OvDefMaterialNodeBase::PrepareForRender(void*)
{
    if (OvClockManager* pClock = OvClockManager::Get())
    {
        const int32_t iFrame = int32_t(pClock->m_uiFrameCount);
        // Limits the transparency read to once per frame value; testing for inequality also copes
        // with a counter that wraps.
        if (m_iFrameStamp != iFrame)
        {
            m_iFrameStamp = iFrame;
            // A chunk shorter than one float is ignored and the alpha stays as it was.
            if (m_pTransparencyChunk && m_pTransparencyChunk->GetData() && m_pTransparencyChunk->m_uiDataSize >= 4)
            {
                float fValue;
                std::memcpy(&fValue, m_pTransparencyChunk->GetData(), sizeof(fValue));
                // The chunk holds transparency, the inverse of alpha: 0.25 gives 0.75.
                ColourMul.a = 1.0f - fValue;
            }
        }
    }
    // Runs on every call, as the target can change within a frame. Both sizes become floats before
    // the division, so 1280 by 720 gives about 1.78 and not 1.
    if (OvWindowManagerBase* pWindows = OvWindowManagerBase::Get())
    {
        // A target without height (none set yet) leaves the last ratio in place.
        if (pWindows->m_uiCurrentTargetHeight != 0)
            m_ConstantBlock.m_Constants[3] =
                float(pWindows->m_uiCurrentTargetWidth) / float(pWindows->m_uiCurrentTargetHeight);
    }
    return 1;
}
