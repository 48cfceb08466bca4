#include "render/OvBlitManager.h"

#include "core/OV_RTTI.h"
#include "render/OvBlitManagerStandIns.h"
#include "runtime/OvTextureCreateInterface.h"

OV_RTTI OvBlitManagerBase::s_Rtti(OV_CLASS_KIND_NODE, "OvBlitManagerBase", &OvManagerBase::s_Rtti,
                                  OvMakeClassId("OBMB"), 0, 208, nullptr, nullptr);
OvNodeBase* OvBlitManager::s_pInstance = nullptr;
OV_RTTI OvBlitManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvBlitManager", &OvBlitManagerBase::s_Rtti,
                              OvMakeClassId("OBLM"), 0, 208, &OvBlitManager::s_pInstance,
                              &OvNewObject<OvBlitManager>);

namespace
{
// Blend function 1, "Over NoAlpha (Src)": the source replaces the destination.
constexpr uint32_t kBlendReplace = 1;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlitDefinitionIndex = 4;
constexpr uint32_t kDepthAlways = 7;
constexpr uint32_t kBlendOverSrcModDst = 2;

OvNodeBase* MakeBlitMaterial()
{
    OvNodeBase* pMaterial = OvCreateRuntimeMaterial();
    if (auto* pStages = dynamic_cast<OvMaterialStages*>(pMaterial))
    {
        // One stage without a texture: each blit binds its own.
        pStages->SetStageTexture(0, nullptr);
        uint32_t& ruiCode = pStages->ShaderCodeState();
        ruiCode = (ruiCode & ~OV_SHADER_DEFINITION_INDEX_MASK) |
                  (kBlitDefinitionIndex << OV_SHADER_DEFINITION_INDEX_SHIFT);
        uint32_t& ruiBasic = pStages->BasicState();
        ruiBasic = (ruiBasic & ~(OV_BASIC_DEPTH_FUNC_MASK | OV_BASIC_BLEND_FUNC_MASK)) | OV_BASIC_ALPHA_BLEND |
                   OV_BASIC_ALPHA_TEST | (kDepthAlways << OV_BASIC_DEPTH_FUNC_SHIFT) |
                   (kBlendOverSrcModDst << OV_BASIC_BLEND_FUNC_SHIFT);
    }
    return pMaterial;
}
}  // namespace

// --- OvBlitManagerBase -----------------------------------------------------------------------

OvBlitManagerBase::OvBlitManagerBase()
{
    SetName("OvBlitManager");
}

OvBlitManagerBase::~OvBlitManagerBase()
{
    for (OvNodeBase*& rpMaterial : m_apMaterials)
    {
        OvNodeBase* pOld = rpMaterial;
        rpMaterial = nullptr;
        OvNodeBase::Release(pOld);
    }
}

int OvBlitManagerBase::CreateRuntimeData()
{
    for (OvNodeBase*& rpMaterial : m_apMaterials)
    {
        OvNodeBase* pOld = rpMaterial;
        rpMaterial = MakeBlitMaterial();
        OvNodeBase::Release(pOld);
    }
    return 1;
}

void OvBlitManagerBase::DeleteRuntimeData()
{
    for (OvNodeBase* pMaterial : m_apMaterials)
    {
        if (auto* pStages = dynamic_cast<OvMaterialStages*>(pMaterial))
            pStages->ReleaseStages();
    }
    for (int i = 1; i >= 0; --i)
    {
        OvNodeBase* pOld = m_apMaterials[i];
        m_apMaterials[i] = nullptr;
        OvNodeBase::Release(pOld);
    }
    OvManagerBase::DeleteRuntimeData();
}

void OvBlitManagerBase::PingPongBlit(OvNodeBase* pA, OvNodeBase* pB, int32_t iPasses)
{
    if (!pA || !pB || iPasses <= 0)
        return;
    const OvBlitExtentStandIn& extent = OvGetBlitExtentStandIn();
    OvTextureCreateInterface* pTextures = OvGetTextureCreateInterface();
    auto texelOffset = [pTextures](OvNodeBase* pTexture) {
        return pTextures ? pTextures->GetTexelOffset(pTexture) : OvVector4();
    };
    for (int32_t i = 0; i < iPasses; ++i)
    {
        BlitTexture(pA, pB, kBlendReplace, kOpaqueWhite, texelOffset(pB), extent.m_fWidth, extent.m_fHeight, 0);
        BlitTexture(pB, pA, kBlendReplace, kOpaqueWhite, texelOffset(pA), extent.m_fWidth, extent.m_fHeight, 0);
    }
}

// --- OvBlitManager ----------------------------------------------------------------------------

OvBlitManager* OvBlitManager::Get()
{
    return dynamic_cast<OvBlitManager*>(s_pInstance);
}

OvBlitManager::OvBlitManager() = default;
OvBlitManager::~OvBlitManager() = default;

void OvBlitManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    s_Rtti.m_pcCategory = "Sfx";
    s_Rtti.m_iClassFlagB = 0;
}

void OvBlitManager::BlitTexture(OvNodeBase* pSource, OvNodeBase* pDestination, uint32_t uiBlend, uint32_t uiColour,
                                const OvVector4& texelOffset, float fWidth, float fHeight, int bClear)
{
    if (OvBlitBackEnd* pBackEnd = OvGetBlitBackEnd())
        pBackEnd->BlitTexture(pSource, pDestination, uiBlend, uiColour, texelOffset, fWidth, fHeight, bClear);
}
