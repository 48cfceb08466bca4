/*
 * Filters the finished frame by copying it to a pooled texture and drawing that texture back over
 * the whole window through the program chosen at construction. AppendConstants has to run once
 * first, because Update only fills constants that already exist. New vectors set through
 * SetFilterVectors are just stored, and reach the material at the next Update. Draw then applies
 * the material with whatever the constants hold.
 */
#include "render/post/OvScreenFilter.h"

#include "render/OvRenderBackEnd.h"
#include "render/gl/OvDefRenderTargetTextureNode.h"
#include "render/gl/OvGLBlitManager.h"
#include "render/gl/OvGLMaterialState.h"
#include "render/gl/OvWindowManager.h"

namespace
{
constexpr uint32_t kPoolCopy = 0;
constexpr uint32_t kAlphaMask = 8;
}  // namespace

OvSgScreenFilter::OvSgScreenFilter(uint32_t uiProgram, const OvVector4& multipliers, const OvVector4& additions)
    : m_Multipliers(multipliers), m_Additions(additions), m_uiProgram(uiProgram)
{
    m_Material.SetStageTexture(0, nullptr);
    OvSfxSetProgram(&m_Material, 0, OV_GENERAL_PROGRAM_2D);
    m_Material.m_BasicState_m_uiState |= OV_MS_ALPHA_BLEND | OV_MS_ALPHA_TEST;
    // The quad lies at mid depth: with the material base's depth test it would
    // filter only what lies behind that. The pass covers the whole frame.
    m_Material.m_BasicState_m_uiState &= ~(OV_MS_DEPTH_WRITE | OV_MS_DEPTH);
    OvSfxSetBlend(&m_Material, OV_BLEND_OVER);
}

// Only an empty constant list is filled, so a second call neither adds registers nor changes the
// values given first. The result is 1 either way.
int OvSgScreenFilter::AppendConstants(const OvVector4& first, const OvVector4& second)
{
    if (!m_Material.m_FragmentUserData.empty())
        return 1;
    const OvVector4 zero(0.0f, 0.0f, 0.0f, 0.0f);
    uint32_t uiRegister = 0;
    for (const OvVector4& value : {first, second})
    {
        OvMaterialUserData data(uiRegister++, zero, zero);
        data.SetUpdateValue(value);
        m_Material.m_FragmentUserData.push_back(data);
    }
    return 1;
}

void OvSgScreenFilter::Update()
{
    std::vector<OvMaterialUserData>& rConstants = m_Material.m_FragmentUserData;
    if (rConstants.size() > 0)
        rConstants[0].SetUpdateValue(m_Multipliers);
    if (rConstants.size() > 1)
        rConstants[1].SetUpdateValue(m_Additions);
}

void OvSgScreenFilter::Draw(void*)
{
    OvBlitManager* pBlits = OvBlitManager::Get();
    if (OvSfxIsSkipped(OvSfxDrawnWindow()) || !pBlits)
        return;
    OvRenderBackEnd* pBackEnd = OvGetRenderBackEnd();
    auto* pCopy = dynamic_cast<OvDefRenderTargetTextureNode*>(
        pBackEnd->GetScreenTarget(kPoolCopy, OvWindowManager::GetCurrentTargetWidth(),
                                  OvWindowManager::GetCurrentTargetHeight(), 0));
    // Nothing has been drawn or changed yet at this point, so without a copy target the frame
    // simply stays unfiltered.
    if (!pCopy)
        return;
    pBackEnd->CopyScreenToTexture(pCopy);
    // The pass blends and alpha-tests, so alpha left in the copied frame could thin out or drop
    // pixels; a full alpha channel rules that out.
    pBackEnd->FillTextureChannels(pCopy, kAlphaMask, 0xFFFFFFFFu);
    m_Material.SetTexture(pCopy);
    // GetMaterial lets other code alter the material, so state, blend and program are set again
    // for each draw.
    m_Material.m_BasicState_m_uiState |= OV_MS_ALPHA_BLEND | OV_MS_ALPHA_TEST;
    OvSfxSetBlend(&m_Material, OV_BLEND_OVER);
    OvSfxSetProgram(&m_Material, OV_SHADER_CUSTOM_LIST, m_uiProgram);
    m_Material.Apply();
    pBlits->DrawRect(OvRGBA(255, 255, 255, 255), OvVector3(0.0f, 0.0f, 0.0f), OvWindowManager::GetExtentWidth(),
                     OvWindowManager::GetExtentHeight());
    OvSfxSetProgram(&m_Material, 0, OV_GENERAL_PROGRAM_2D);
}

void OvSgScreenFilter::SetFilterVectors(const OvVector4& multipliers, const OvVector4& additions)
{
    m_Multipliers = multipliers;
    m_Additions = additions;
}

void OvSgScreenFilter::GetFilterVectors(OvVector4& rMultipliers, OvVector4& rAdditions) const
{
    rMultipliers = m_Multipliers;
    rAdditions = m_Additions;
}
