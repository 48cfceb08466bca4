// OvSgEntityNode: the section submit, which turns one visible section of an
// entity into the render entries of the window being built.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "render/OvDefEntityNode.h"
#include "render/OvEntityManager.h"
#include "render/OvEntityShadowServices.h"
#include "render/OvEntityStandIns.h"
#include "render/OvRenderFrameServices.h"
#include "render/OvResEntity.h"
#include "render/OvSectionSubmitServices.h"
#include "render/OvSgEntityNode.h"
#include "render/OvWindowDisplayLists.h"
#include "world/OvSgCameraNode.h"

namespace
{
// Camera and morph registers of the vertex program.
constexpr uint32_t REG_CAMERA_VIEW_PROJECTION = 45;   // 45..48
constexpr uint32_t REG_MORPH_WEIGHTS = 50;            // 50, or 50..51
constexpr uint32_t REG_CAMERA_WORLD_ROWS = 52;        // 52..54
// "RenderListOverride" 34 adds a glow copy and redirects nothing.
constexpr int32_t OVERRIDE_GLOW_COPY = 34;

// Section submit flags (16-bit word at offset 64).
constexpr uint32_t SUBMIT_BLOOM = 0x2u;               // bit 1
constexpr uint32_t SUBMIT_SORT_BIAS_BIT = 0x4u;       // bit 2, one step of bias
constexpr uint32_t SUBMIT_ACCUMULATE = 0x8u;          // bit 3
constexpr uint32_t SUBMIT_GLOW = 0x10u;               // bit 4
constexpr uint32_t SUBMIT_LAYER_SHIFT = 13;           // bits 13..15: sort layer
constexpr uint32_t SUBMIT_LAYER_MASK = 0x7u;
// Definition render flags: bits 9..12 sort layer, bit 7 projector receiver, bits 5 and 6
// projected shadows.
constexpr uint32_t DEF_LAYER_SHIFT = 9;
constexpr uint32_t DEF_LAYER_MASK = 0xFu;
constexpr uint32_t DEF_SHADOW_HOOK_BITS = 0x60u;
// Base flag of an entity that keeps one box per section for its sort distance.
constexpr uint32_t BNF_BOX_PER_SECTION = 0x08000000u;

// A morph channel qualifies when its weight's size exceeds this.
constexpr float MORPH_THRESHOLD = 0.0001f;

OvVector3 Centre(const OvBoundingBox& box)
{
    return (box.vMin2 + box.vMax2) * 0.5f;
}

// The morph scratch: (channel, |weight|) of every qualifying channel, reused by
// every call so that the submit allocates nothing once it has seen its largest
// channel count. Main thread only.
std::vector<std::pair<uint32_t, float>>& MorphScratch()
{
    static std::vector<std::pair<uint32_t, float>> s_Scratch;
    return s_Scratch;
}

// Chooses up to eight morph channels by weight and adds the weight block. The
// channels' order: larger weight first; among equal weights the later channel
// first (each is inserted ahead of the equal ones already listed).
void AddMorphChannels(OvDisplayListEntry& rEntry, OvResEntityBase& rResource, OvSgEntityNode& rEntity,
                      uint32_t uiBank)
{
    if (!(rResource.m_uiResourceFlags & OV_RES_ENTITY_MORPH))
        return;
    OvSgTransformNode* pAnimatorNode = rEntity.GetAnimator();
    if (!pAnimatorNode)
    {
        rEntity.FindAnimatorNode();
        pAnimatorNode = rEntity.GetAnimator();
    }
    const auto* pAnimator = dynamic_cast<const OvAnimatorMorphWeights*>(pAnimatorNode);
    if (!pAnimator)
        return;
    const int64_t iFirst = rResource.m_iFirstMorphChannel;
    const int64_t iAnimatorCount = pAnimator->GetMorphChannelCount();
    std::vector<std::pair<uint32_t, float>>& rScratch = MorphScratch();
    rScratch.clear();
    for (int64_t c = iFirst; c < iFirst + rResource.m_uiMorphChannelCount; ++c)
    {
        // The entry names a channel by one byte relative to the first; a channel
        // it cannot name, or one the animator lacks, takes no part.
        if (c < 0 || c >= iAnimatorCount || c - iFirst > 0xFF)
            continue;
        const float fWeight = std::fabs(pAnimator->GetChannelWeight(uiBank, uint32_t(c)));
        if (fWeight > MORPH_THRESHOLD)
            rScratch.emplace_back(uint32_t(c), fWeight);
    }
    if (rScratch.empty())
        return;
    const size_t uiChosen = std::min<size_t>(rScratch.size(), OV_ENTRY_MAX_MORPH_CHANNELS);
    std::partial_sort(rScratch.begin(), rScratch.begin() + std::ptrdiff_t(uiChosen), rScratch.end(),
                      [](const auto& a, const auto& b) {
                          return a.second > b.second || (a.second == b.second && a.first > b.first);
                      });
    // Slots past the chosen channels read 0.
    float afWeights[OV_ENTRY_MAX_MORPH_CHANNELS] = {};
    for (size_t i = 0; i < uiChosen; ++i)
    {
        const uint32_t c = rScratch[i].first;
        rEntry.m_aucIndices[i] = uint8_t(int64_t(c) - iFirst);
        afWeights[i] = pAnimator->GetChannelWeight(uiBank, c);
    }
    rEntry.m_uiFlags = (rEntry.m_uiFlags & ~OV_ENTRY_MORPH_COUNT_MASK) |
                       (uint32_t(uiChosen) << OV_ENTRY_MORPH_COUNT_SHIFT);
    const uint32_t uiRegisters = uiChosen > 4 ? 2u : 1u;
    rEntry.m_pfMorphWeights =
        OvPushFrameRegisters(rEntry.m_VertexConstants, REG_MORPH_WEIGHTS, uiRegisters, afWeights);
}

// A copy of the entry in frame memory of the update bank, or null when it does
// not fit.
OvDisplayListEntry* CopyEntry(const OvDisplayListEntry& rEntry)
{
    OvDisplayListEntry* pCopy = OvAllocateDisplayListEntry();
    if (pCopy)
    {
        *pCopy = rEntry;
        pCopy->m_pNext = nullptr;
    }
    return pCopy;
}

// Copies the entry into queue q; false when the copy does not fit (the submit
// then ends).
bool AppendCopy(OvWindowDisplayLists& rWindow, const OvDisplayListEntry& rEntry, uint32_t uiQueue)
{
    OvDisplayListEntry* pCopy = CopyEntry(rEntry);
    if (!pCopy)
        return false;
    rWindow.AppendEntry(uiQueue, pCopy);
    return true;
}

// The material the section is drawn with: its first packet's, or the base
// material of the instance's override for that packet's slot.
OvNodeBase* SectionMaterial(const OvEntitySection& rSection, const OvSgEntityNode& rEntity)
{
    const OvEntityPacket* pPacket = rSection.m_pFirstPacket;
    if (!pPacket)
        return nullptr;
    if (!rEntity.m_OverrideSets.empty())
    {
        const OvMaterialOverrideSet& rSet = rEntity.m_OverrideSets.front();
        if (pPacket->m_uiMaterialSlot < rSet.size())
            return rSet[pPacket->m_uiMaterialSlot].m_pMaterial;
    }
    return pPacket->m_pMaterial;
}
}  // namespace

void OvSgEntityNode::SubmitSection(OvEntitySection* pSection, OvResEntityBase* pResource, OvSgEntityNode* pEntity)
{
    OvRenderFrameServices* pServices = OvGetRenderFrameServices();
    OvWindowDisplayLists* pWindow = pServices ? pServices->GetCurrentWindow() : nullptr;
    if (!pSection || !pResource || !pEntity || !pWindow)
        return;
    const OvSectionSubmitServices& rSubmit = OvGetSectionSubmitServices();
    const uint32_t uiBank = pServices->GetUpdateBank() & 1u;
    const uint32_t uiWindowFlags = pWindow->GetFlags();
    const uint32_t uiSubmitFlags = pSection->m_uiSubmitFlags;
    OvDefEntityNode* pDef = pEntity->GetEntityDefinition();
    const uint32_t uiDefFlags = pDef ? pDef->m_uiRenderFlags : 0u;
    const OvBoundingBox* pSectionBox =
        pSection->m_uiBoxIndex < pEntity->m_Boxes.size() ? &pEntity->m_Boxes[pSection->m_uiBoxIndex] : nullptr;

    // 1. Gates.
    if ((uiWindowFlags & OV_WINDOW_SHADOW_MAP) && !(pSection->m_uiFlags & OV_SECTION_SHADOW_CASTER))
        return;
    const int32_t iLevelFilter = rSubmit.GetLevelFilter();
    if (iLevelFilter != -1 && iLevelFilter != int32_t(pSection->GetCullClass()))
        return;
    if ((uiWindowFlags & OV_WINDOW_SHADOW_MAP) && !(pResource->m_uiResourceFlags & OV_RES_ENTITY_ANIMATED) &&
        pSectionBox && OvShadowClipCutsCaster(Centre(*pSectionBox).y, OvEntityClockFrame()))
        return;

    // 2. The entry.
    OvDisplayListEntry* pEntry = OvAllocateDisplayListEntry();
    if (!pEntry)
        return;
    const OvRenderStateBlock* pDefault = OvGetDefaultRenderState();
    if (pDefault && (pDefault->m_uiFlags & OV_DEFAULT_STATE_ENTRY_BIT))
        pEntry->m_uiFlags |= OV_ENTRY_DEFAULT_STATE_BIT;
    if (OvEntityRenderPacket* pBlock = pEntity->m_pCurrentPacket)
    {
        pEntry->m_pRenderBlock = pBlock;
        pEntry->m_pBlockVertex = &pBlock->m_Constants;
        pEntry->m_pBlockFragment = &pBlock->m_FragmentConstants;
    }
    pEntry->m_pInstanceRecord = &pEntity->m_aConstantSets[uiBank];
    pEntry->m_pRecordVertex = &pEntity->m_aListB[uiBank];
    pEntry->m_pRecordFragment = &pEntity->m_aConstantSets[uiBank].m_ListA;
    pEntry->m_pConstantSets = pEntity->m_aListB;
    pEntry->m_pInstance = pEntity;
    pEntry->m_pMaterial = pEntity->m_pMaterialOverride;
    const OvRenderColours& colours = pEntity->m_State.m_Colours;
    std::memcpy(pEntry->m_afColourAdd, &colours.ColourAdd, sizeof(pEntry->m_afColourAdd));
    std::memcpy(pEntry->m_afColourMul, &colours.ColourMul, sizeof(pEntry->m_afColourMul));
    pEntry->m_pPacket = pSection;
    pEntry->m_pResource = pResource;

    // 3. Camera blocks: 52, 53 and 54 become one record when their data lies end to end.
    OvSgCameraNode* pCamera = OvEntityCurrentCamera();
    const OvMatrix44 viewProjection = pCamera ? pCamera->m_ViewProjection : OvMatrix44::Identity;
    const OvMatrix44 cameraWorld = pCamera ? pCamera->GetWorldMatrix(uiBank) : OvMatrix44::Identity;
    OvPushFrameRegisters(pEntry->m_VertexConstants, REG_CAMERA_VIEW_PROJECTION, 4, &viewProjection.m[0][0]);
    for (uint32_t uiRow = 0; uiRow < 3; ++uiRow)
        OvPushFrameRegisters(pEntry->m_VertexConstants, REG_CAMERA_WORLD_ROWS + uiRow, 1, cameraWorld.m[uiRow]);

    // 4. Morph channels.
    AddMorphChannels(*pEntry, *pResource, *pEntity, uiBank);

    // 5. Queue choice. Bloom and accumulate sections are never redirected.
    uint32_t q = pSection->GetQueue();
    const int32_t v = pEntity->RenderListOverride;
    if (v == OVERRIDE_GLOW_COPY)
    {
        // 34: a copy goes to the glow queue, the section keeps its own.
        if (!AppendCopy(*pWindow, *pEntry, RenderList_Glow))
            return;
    }
    else if (v >= 1 && v <= OV_RENDER_LIST_OVERRIDE_COUNT && q != RenderList_Bloom && q != RenderList_Accumulate)
    {
        q = uint32_t(v - 1);
    }

    // 6-8. Effect copies; they are taken before the sort key and carry key 0.
    if (rSubmit.GetBloomSwitch() != 0 &&
        ((uiSubmitFlags & SUBMIT_BLOOM) || q == RenderList_Bloom || colours.EnableBloom != 0))
    {
        if (!AppendCopy(*pWindow, *pEntry, RenderList_Bloom))
            return;
        if (q == RenderList_Bloom)
            q = RenderList_Default_Opaque;
    }
    if ((uiSubmitFlags & SUBMIT_ACCUMULATE) || colours.EnableAccumulate != 0)
    {
        if (!AppendCopy(*pWindow, *pEntry, RenderList_Accumulate))
            return;
    }
    if ((uiSubmitFlags & SUBMIT_GLOW) || colours.EnableGlow != 0)
    {
        if (!AppendCopy(*pWindow, *pEntry, RenderList_Glow))
            return;
    }

    // 9, 10. Screen refraction: only a copy, in the pre-post-process queue, whose
    // material samples the screen target on stage 1.
    OvNodeBase* pMaterial = SectionMaterial(*pSection, *pEntity);
    if ((rSubmit.GetShaderCodeState(pMaterial) & OV_SHADER_CODE_MASK) == OV_SHADER_CODE_SCREEN_REFRACTION)
    {
        OvDisplayListEntry* pCopy = CopyEntry(*pEntry);
        if (!pCopy)
            return;
        rSubmit.AttachScreenTarget(pMaterial);
        pWindow->AppendEntry(RenderList_PrePostProc, pCopy);
        return;
    }

    // 11. The entry itself.
    const bool bTranslucent = colours.ColourMul.w < 1.0f;
    const uint32_t Q = bTranslucent ? uint32_t(RenderList_PostAlpha) : q;
    const uint32_t uiSubmitLayer = (uiSubmitFlags >> SUBMIT_LAYER_SHIFT) & SUBMIT_LAYER_MASK;
    const uint32_t uiDefLayer = (uiDefFlags >> DEF_LAYER_SHIFT) & DEF_LAYER_MASK;
    const float fBias = float(uiSubmitLayer + uiDefLayer + ((uiSubmitFlags & SUBMIT_SORT_BIAS_BIT) ? 1u : 0u) +
                              (q == RenderList_Default_Layer ? 1u : 0u));
    // The section's queue field holds up to 255; a queue past the table sorts as unsorted.
    const uint8_t* pucModes = pServices->GetDisplayListSortModes();
    const uint8_t ucMode = (pucModes && Q < OV_DISPLAY_LIST_COUNT) ? pucModes[Q] : uint8_t(0);
    if (ucMode != 0)
    {
        if (!bTranslucent && (uiDefLayer != 0 || uiSubmitLayer != 0))
        {
            pEntry->m_fSortKey = fBias + pEntity->m_fSortBias;
        }
        else
        {
            const OvBoundingBox* pBox = nullptr;
            if (pEntity->m_uiBaseFlags & BNF_BOX_PER_SECTION)
                pBox = pSectionBox;
            else if (!pEntity->m_Boxes.empty())
                pBox = &pEntity->m_Boxes.front();
            const OvVector3 eye = cameraWorld.GetTranslation();
            const float d = pBox ? (Centre(*pBox) - eye).LengthSquared() : 0.0f;
            pEntry->m_fSortKey = (d + pEntity->m_fSortBias) * 8.0f - fBias;
        }
    }
    if (bTranslucent && (q == RenderList_Default_Opaque || q == RenderList_Default_Alpha ||
                         q == RenderList_Default_Layer))
    {
        // Depth first, so that the translucent surface hides what lies behind its own parts.
        OvDisplayListEntry* pCopy = CopyEntry(*pEntry);
        if (!pCopy)
            return;
        if (OvNodeBase* pClone = rSubmit.MakeDepthOnlyClone(pMaterial))
        {
            pCopy->m_pMaterial = pClone;
            pCopy->m_fSortKey = 7.0f + pEntry->m_fSortKey - fBias;
            pWindow->AppendEntry(RenderList_PostAlpha, pCopy);
        }
    }
    if (pEntity->m_uiRenderFlags & OV_RNF_WINDOW_SHARE)
        pWindow->AppendEntry(Q, pEntry);
    if (uiDefFlags & OV_DEF_PROJECTOR_RECEIVE)
        AddProjectorPasses(pEntry);
    const OvEntityShadowServices* pShadows = OvGetEntityShadowServices();
    if (pShadows && (pShadows->GetCasterRegistrationFlags() & OV_ENTITY_SHADOW_CASTER_REGISTRATION) &&
        (uiDefFlags & DEF_SHADOW_HOOK_BITS))
        rSubmit.ShadowEntityHook(pEntry);
}
