/*
 * Turns a material header stored in an image into a live material node. During static
 * initialisation a reader is registered for the class; it checks the stored record and its stage
 * table against the block and hands them to ReadStoredFields. CreateDefNode later builds the node
 * from that copy: states and constants first, then stages and textures, then runtime data and
 * parallax steps. Stage textures are stored as chunk header indices, so the file manager's current
 * image must be the one the header came from, and its texture nodes must already exist.
 */
#include "render/gl/OvDefMaterialHeader.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"
#include "core/OvAttributeChunk.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvDefTextureNode.h"
#include "render/gl/OvMaterialManager.h"
#include "render/gl/OvPostProcessManagerBase.h"
#include "render/gl/OvResTexture.h"
#include "render/gl/OvTextureManager.h"
#include "render/gl/OvWindowManagerBase.h"
#include "runtime/OvDefFileNode.h"
#include "runtime/OvDefImage.h"
#include "runtime/OvFileManager.h"

OV_RTTI OvDefMaterialHeader::s_Rtti(OV_CLASS_KIND_HEADER, "OvDefMaterialHeader", &OvChunkHeaderBase::s_Rtti,
                                    OvMakeClassId("OVDH"), 0, OV_MATERIAL_HEADER_STORED_SIZE,
                                    &OvMaterialManager::s_pInstance, &OvNewObject<OvDefMaterialHeader>);

namespace
{
// Format flags that keep the first texture's alpha out of the material's alpha state.
constexpr uint32_t OV_NO_FIRST_STAGE_ALPHA = 0x2000u | 0x4000u | 0x80000u | 0x1000000u | 0x2000000u;
// A bit of the texture's m_uiLevelsAndFrames. On the first stage it leads to both alpha blending
// and alpha testing.
constexpr uint32_t OV_TLF_ALPHA_ANY = 1u << 18;

// The checks run whatever pObject is; the fields are stored only when it really is a material
// header.
bool ReadMaterialHeaderRecord(OvDummyBaseClass* pObject, const OvImageBlockView& block, uint32_t uiOffset,
                              OvImageCheck& rCheck)
{
    OvDefMaterialHeaderRecord record{};
    if (!block.ReadRecord(uiOffset, record))
        return rCheck.Fail("material header at %u runs past its block", uiOffset);
    uint32_t uiTarget = 0;
    bool bNull = true;
    const uint32_t uiCount = record.m_uiStageCount;
    // With no stages the table pointer is not looked at, so it may be null.
    if (uiCount != 0)
    {
        // The size is computed in 64 bits so that a huge count cannot wrap round and pass. If an
        // entry took 8 bytes, a count of 0x20000000 would come to 0 in 32 bits.
        if (!block.ResolveRange(uiOffset + uint32_t(offsetof(OvDefMaterialHeaderRecord, m_pStages)),
                                uint64_t(uiCount) * sizeof(OvMaterialStageRecord), &uiTarget, &bNull) ||
            bNull)
            return rCheck.Fail("material header at %u: its %u stage entries do not lie inside the block", uiOffset,
                               uiCount);
    }
    if (auto* pHeader = dynamic_cast<OvDefMaterialHeader*>(pObject))
    {
        // The whole table has to lie in the block, but only the first OV_MATERIAL_MAX_STAGES
        // entries are read. The full count stays in the record, which lets CreateDefNode report
        // the dropped ones.
        const uint32_t uiKept = std::min(uiCount, OV_MATERIAL_MAX_STAGES);
        OvMaterialStageRecord aEntries[OV_MATERIAL_MAX_STAGES] = {};
        for (uint32_t i = 0; i < uiKept; ++i)
            block.ReadRecord(uiTarget + i * uint32_t(sizeof(OvMaterialStageRecord)), aEntries[i]);
        pHeader->ReadStoredFields(record, aEntries, uiKept);
    }
    return true;
}

// The comma expression makes the registration run as part of initialising this constant, whose own
// value is just true.
const bool g_bMaterialHeaderRegistered =
    (OvRegisterImageRecordFunction(&OvDefMaterialHeader::s_Rtti, &ReadMaterialHeaderRecord), true);

// Tries the part at each position of the text. An empty text contains nothing, not even an empty
// part.
bool ContainsNoCase(const char* pcText, const char* pcPart)
{
    const size_t uiPart = std::strlen(pcPart);
    for (const char* pc = pcText; *pc; ++pc)
        if (strncasecmp(pc, pcPart, uiPart) == 0)
            return true;
    return false;
}
}  // namespace

OvDefMaterialHeader::OvDefMaterialHeader()
{
    m_cClassId = s_Rtti.GetClassId();
    m_cDefClassId = OvMakeClassId("OVDN");
    m_uiObjectSize = OV_MATERIAL_HEADER_STORED_SIZE;
    // These defaults last only until ReadStoredFields, which replaces the whole record.
    m_Record.m_uiState = OV_MATERIAL_DEFAULT_STATE;
    m_Record.m_uiState1 = OV_MATERIAL_DEFAULT_STATE1;
    m_Record.m_fReserved116 = 1.0f;
    m_Record.m_uiStageGrowStep = 1;
}

void OvDefMaterialHeader::ReadStoredFields(const OvDefMaterialHeaderRecord& record,
                                           const OvMaterialStageRecord* pEntries, uint32_t uiEntryCount)
{
    m_Record = record;
    // The stored pointer has a meaning only inside the image block, so it is cleared; the entries
    // live on in m_StageEntries.
    std::memset(&m_Record.m_pStages, 0, sizeof(m_Record.m_pStages));
    m_uiStoredStageCount = record.m_uiStageCount;
    m_StageEntries.assign(pEntries, pEntries + uiEntryCount);
}

// Gives the name of the baked lighting variant, or an empty string when there is none to look for.
// "Tex/Solbake_Wall.dds" becomes "Tex/Solbake_Wall_BakedNDotL.Tga"; a name without "Solbake_", or
// one that already has the suffix, gives the empty string. Case is ignored in both tests.
std::string OvDefMaterialHeader::BakedLightingName(const char* pcTextureName)
{
    std::string name = pcTextureName ? pcTextureName : "NoName";
    // The extension is cut only when its dot comes after the last folder separator.
    for (size_t i = name.size(); i-- > 0;)
    {
        // Stops at the folder, so in "a.b/Solbake_x" the dot of the folder name is left alone.
        if (name[i] == '/' || name[i] == '\\')
            break;
        if (name[i] == '.')
        {
            name.resize(i);
            break;
        }
    }
    if (!ContainsNoCase(name.c_str(), "Solbake_") || ContainsNoCase(name.c_str(), "_BakedNDotL"))
        return std::string();
    return name + "_BakedNDotL.Tga";
}

// Looks the index up among the current image's chunk headers and returns the node that header has
// created. No reference is added for the caller. A bad index, a header without a node or a node of
// another class is reported and gives null.
OvDefTextureNode* OvDefMaterialHeader::ResolveStageTexture(int32_t iIndex, const char* pcMaterial) const
{
    OvFileManager* pFiles = OvFileManager::Get();
    const OvDefFileNode* pImage = pFiles ? pFiles->m_pCurrentImage : nullptr;
    OvDefTextureNode* pTexture = nullptr;
    if (pImage && iIndex >= 0 && uint32_t(iIndex) < pImage->GetChunkHeaderCount())
    {
        if (const OvChunkHeaderBase* pHeader = pImage->GetChunkHeader(uint32_t(iIndex)))
            pTexture = dynamic_cast<OvDefTextureNode*>(pHeader->m_pDefNode);
    }
    if (!pTexture)
        std::fprintf(stderr, "OvDefMaterialHeader: stage texture %d names no texture of the image (%s)\n", iIndex,
                     pcMaterial);
    return pTexture;
}

OvDefNode* OvDefMaterialHeader::CreateDefNode()
{
    auto* pMaterial = new OvDefMaterialNode;
    CopyFlagsKeepingLifeState(pMaterial);
    pMaterial->SetName(m_pcName);
    pMaterial->SetTag(m_pcTag);
    if (OvMaterialManager* pManager = OvMaterialManager::Get())
        pManager->AppendDefNode(pMaterial);
    // Publishes the node through the header, the same way ResolveStageTexture finds texture nodes.
    m_pDefNode = pMaterial;
    pMaterial->SetChunkHeader(this);
    if (m_pAttributeChunks)
    {
        // The node gets the header's own chunk list, not a copy.
        pMaterial->m_pAttributeChunks = m_pAttributeChunks;
        BindAttributeChunks(m_pAttributeChunks, pMaterial, 1);
        if (OvApplicationInterface* pApp = OvGetApplication())
            pApp->RegisterDefNode(pMaterial);
    }
    const char* pcMaterial = pMaterial->GetNameOrDefault();

    const OvDefMaterialHeaderRecord& r = m_Record;
    pMaterial->m_uiParticleWord = r.m_uiParticleWord;
    pMaterial->m_uiChunkWord = r.m_uiChunkWord;
    pMaterial->m_Key.m_auiWords[0] = r.m_uiShaderCodeState;
    // The back-end maps only these stencil settings for loaded materials.
    pMaterial->m_BasicState_m_uiState = (r.m_uiState & ~(0x7u << OV_MS_STENCIL_FUNC_SHIFT)) |
                                        (2u << OV_MS_STENCIL_FUNC_SHIFT);
    // The three stencil operation bits become 0, whatever the image holds.
    pMaterial->m_BasicState_m_uiState1 = r.m_uiState1 & ~(0x7u << OV_MS1_STENCIL_OP_SHIFT);
    float* pfConstants = pMaterial->m_ConstantBlock.m_Constants;
    pfConstants[1] = float(r.m_uiSpecularPower);
    // The multiplier is stored as fixed point with 4096 as 1.0, so 2048 gives 0.5.
    pfConstants[0] = float(r.m_uiSpecularMul) / 4096.0f;
    pfConstants[2] = 1.0f;
    pfConstants[3] = 1.0f;
    pMaterial->ColourMul = OvfRGBA(r.m_afColourMul[0], r.m_afColourMul[1], r.m_afColourMul[2], r.m_afColourMul[3]);
    pMaterial->ColourAdd = OvfRGBA(r.m_afColourAdd[0], r.m_afColourAdd[1], r.m_afColourAdd[2], r.m_afColourAdd[3]);
    pMaterial->m_fChunkValue = r.m_fChunkValue;
    std::memcpy(pMaterial->m_ConstantBlock.m_VsEffectAttribute, r.m_afVsEffectAttribute, sizeof(float) * 4);
    std::memcpy(pMaterial->m_ConstantBlock.m_PsEffectAttribute, r.m_afPsEffectAttribute, sizeof(float) * 4);
    pMaterial->m_LightingVector =
        OvVector4(r.m_afLightingVector[0], r.m_afLightingVector[1], r.m_afLightingVector[2], r.m_afLightingVector[3]);

    OvMaterialStageArray& rStages = pMaterial->m_Stages;
    if (rStages.GetCapacity() < 16)
        rStages.Reserve(16);
    if (m_uiStoredStageCount > m_StageEntries.size())
        std::fprintf(stderr, "OvDefMaterialHeader: %u stage entries, only the first %u kept (%s)\n",
                     m_uiStoredStageCount, uint32_t(m_StageEntries.size()), pcMaterial);
    for (const OvMaterialStageRecord& entry : m_StageEntries)
    {
        if (pMaterial->AddStage() < 0)
            break;
        // The entry's flags go to the stage just appended. Stage l therefore matches
        // m_StageEntries[l], which the texture loop below relies on, even if AddStage stopped the
        // loop early.
        rStages[rStages.GetCount() - 1].m_uiFlags = entry.m_uiFlags;
    }

    uint32_t& ruiKey0 = pMaterial->m_Key.m_auiWords[0];
    ruiKey0 &= ~0x80u;
    // An index above 24 is replaced by 3: 24 stays, 25 becomes 3. The other key bits are kept.
    if (((ruiKey0 & OV_KEY_INDEX_MASK) >> OV_KEY_INDEX_SHIFT) > 24)
        ruiKey0 = (ruiKey0 & ~OV_KEY_INDEX_MASK) | (3u << OV_KEY_INDEX_SHIFT);

    OvTextureManager* pTextures = OvTextureManager::Get();
    OvDefTextureNode* pNullWhite = pTextures ? pTextures->GetNullWhite() : nullptr;
    OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
    // Without a window manager the quality counts as 3, which leaves the baked lighting textures
    // unused.
    const int32_t iQuality = pWindows ? pWindows->GetCurrentGraphicsQuality() : 3;
    for (uint32_t l = 0; l < rStages.GetCount(); ++l)
    {
        const int32_t h = m_StageEntries[l].m_iTexture;
        // -1 marks a stage that has no texture, so it is skipped without the message
        // ResolveStageTexture would print.
        if (h == -1)
            continue;
        OvDefTextureNode* t = ResolveStageTexture(h, pcMaterial);
        if (!t)
            continue;
        OvDefNode* pBaked = nullptr;
        // At quality 0 or 1 a baked variant takes the texture's place if one is found by name;
        // otherwise the stored texture stays.
        if (iQuality <= 1 && pTextures)
        {
            const std::string baked = BakedLightingName(t->GetName());
            pBaked = baked.empty() ? nullptr : pTextures->FindDefNodeByName(baked.c_str());
            if (auto* pBakedTexture = dynamic_cast<OvDefTextureNode*>(pBaked))
                t = pBakedTexture;
        }
        pMaterial->SetStageTexture(l, t);
        // Released only after the stage has been given the texture, because t may be this very
        // node.
        OvNodeBase::Release(pBaked);
        OvResTexture* pResource = t->GetResource();
        if (!pResource)
        {
            // A texture without a resource is replaced by the null white one, and the alpha and
            // screen copy steps, which read the resource, are skipped.
            pMaterial->SetStageTexture(l, pNullWhite);
            continue;
        }
        // Only the first stage's texture affects the material's alpha state, and only if its
        // format has none of the excluded flags.
        if (l == 0 && !(pResource->m_uiFormat & OV_NO_FIRST_STAGE_ALPHA))
        {
            uint32_t& ruiLevels = pResource->m_uiLevelsAndFrames;
            // This writes to the texture's resource, not to the material, so other users of the
            // texture see the flag too.
            if (ruiLevels & OV_TLF_ALPHA_ANY)
                ruiLevels |= OV_TLF_ALPHA;
            const bool bAlpha = (ruiLevels & (OV_TLF_ALPHA | OV_TLF_ALPHA_ANY)) != 0;
            if (bAlpha)
                pMaterial->m_BasicState_m_uiState |= OV_MS_ALPHA_BLEND;
            // Looks at the stored state, not at the blend bit that may just have been added. A
            // texture with only OV_TLF_ALPHA on a material stored without blending therefore gets
            // blending but no test, while a material stored with blending gets the test whatever
            // the texture holds.
            const bool bTest = (r.m_uiState & OV_MS_ALPHA_BLEND) ? true : (ruiLevels & OV_TLF_ALPHA_ANY) != 0;
            if (bTest)
                pMaterial->m_BasicState_m_uiState |= OV_MS_ALPHA_TEST;
        }
        // Comes after the alpha step, so the alpha state still follows the texture named by the
        // image and not the screen target that replaces it.
        if (pResource->m_uiFormat & OV_TF_SCREEN_COPY)
            pMaterial->SetStageTexture(l, OvGetPooledScreenTarget(OV_POOL_SCREEN_COPY_CATEGORY, 512, 0, 0));
    }
    // Makes sure the material has at least one stage before its runtime data is created.
    if (rStages.GetCount() == 0)
    {
        pMaterial->AddStage();
        pMaterial->SetStageTexture(0, pNullWhite);
    }
    pMaterial->CreateRuntimeData();

    pMaterial->m_fParallaxScale = r.m_fParallaxScale;
    pMaterial->m_fParallaxStepMul = r.m_fParallaxStepMul;
    float fStepX = 0.0f;
    float fStepY = 0.0f;
    for (uint32_t l = 0; l < rStages.GetCount(); ++l)
    {
        const uint32_t uiOp = rStages[l].GetOperation();
        // Only the first stage with operation 13 or 15 counts. The loop ends there even if that
        // stage has no texture resource, and the steps then stay 0.
        if (uiOp != 13 && uiOp != 15)
            continue;
        const OvDefTextureNode* pTexture = rStages[l].m_pTexture;
        const OvResTexture* pResource = pTexture ? pTexture->GetResource() : nullptr;
        if (pResource)
        {
            // A multiplier below 1 is raised to 1 for the step, so the step is never smaller than
            // one texel. With a multiplier of 2 and a 512 by 256 texture the steps are 2/512 =
            // 0.0039 and 2/256 = 0.0078.
            const float m = std::max(1.0f, pMaterial->m_fParallaxStepMul);
            // A texture without size gives no step rather than an infinite one.
            fStepX = pResource->m_uiWidth ? m / float(pResource->m_uiWidth) : 0.0f;
            fStepY = pResource->m_uiHeight ? m / float(pResource->m_uiHeight) : 0.0f;
        }
        break;
    }
    float* pfParallax = pMaterial->m_ConstantBlock.m_Parallax;
    pfParallax[0] = pMaterial->m_fParallaxScale;
    pfParallax[1] = fStepX;
    pfParallax[2] = fStepY;
    // The length of the step, about 0.0087 for the example above.
    pfParallax[3] = std::sqrt(fStepX * fStepX + fStepY * fStepY);

    // Remembers the first chunk named "transparencyR", ignoring case, unless the node already has
    // one. The pointer leads into the shared chunk list, so it is valid only as long as that list
    // is.
    if (!pMaterial->m_pTransparencyChunk)
    {
        for (OvAttributeChunk* pChunk = pMaterial->m_pAttributeChunks; pChunk; pChunk = pChunk->GetNext())
        {
            if (pChunk->GetName() && strcasecmp(pChunk->GetName(), "transparencyR") == 0)
            {
                pMaterial->m_pTransparencyChunk = pChunk;
                break;
            }
        }
    }
    return pMaterial;
}
