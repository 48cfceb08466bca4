#include "ui/UiPrimSink.h"

#include "core/OvMatrix44.h"
#include "render/debug/OvPrimManager.h"
#include "render/gl/OvDefMaterialHeaderRecord.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvDefTextureNode.h"
#include "render/gl/OvMaterialManager.h"
#include "render/gl/OvTextureManager.h"

namespace
{
inline constexpr uint32_t kCompareGreater = 4;

class PrimManagerSink : public UiPrimSink
{
public:
    void SetIdentityTransform() override
    {
        if (OvPrimManager* pManager = OvPrimManager::Get())
            pManager->SetTransform(OvMatrix44::Identity);
    }
    void CloseOpenBatches() override
    {
        if (OvPrimManager* pManager = OvPrimManager::Get())
            pManager->CloseOpenBatches();
    }
    void DrawBatch(const UiPrimMaterial& material, uint32_t uiBucket, const UiPrimVertex* pVertices,
                   uint32_t uiVertices, const uint16_t* pIndices, uint32_t uiIndices, const CObjectEntry*) override
    {
        OvPrimManager* pManager = OvPrimManager::Get();
        OvMaterialManager* pMaterials = OvMaterialManager::Get();
        OvDefMaterialNode* pInstance = pMaterials ? pMaterials->TakePooledMaterial() : nullptr;
        if (!pManager || !pInstance)
            return;
        // The UI winds its fronts clockwise on the y-down screen, as the virtual
        // screen's draw takes them. The pooled material keeps its own program key:
        // a level material's key (the 3D default shader) would give UI quads the
        // level's programs, lighting included.
        pInstance->m_BasicState_m_uiState = material.m_uiState;
        pInstance->m_BasicState_m_uiState1 = material.m_uiState1;
        // An untextured quad samples "Null White": with no stage the program would
        // read whatever texture the last draw left bound.
        auto* pTexture = dynamic_cast<OvDefTextureNode*>(material.m_pTexture);
        if (!pTexture)
            if (OvTextureManager* pTextures = OvTextureManager::Get())
                pTexture = pTextures->GetNullWhite();
        if (pTexture)
            if (pInstance->GetStageCount() != 0 || pInstance->AddStage() >= 0)
                pInstance->SetStageTexture(0, pTexture);
        // The batch is drawn on the prim manager's virtual screen (1000 units,
        // origin top left, y down) with no transform; the prim manager's own
        // transform and mapping are left as they were for its other users.
        const OvMatrix44 saved = *pManager->GetTransform();
        const bool bWasScreen = pManager->IsScreenSpace();
        pManager->SetTransform(OvMatrix44::Identity);
        pManager->SetScreenSpace(true);
        OvPrimHandle handle;
        const bool bAdded = pManager->AddPrims(pInstance, OV_PRIM_TRIANGLE_LIST, uiIndices, uiVertices, &handle, uiBucket);
        if (!bAdded)
        {
            pManager->SetScreenSpace(bWasScreen);
            pManager->SetTransform(saved);
            return;
        }
        OvVector3* pPositions = handle.GetPositions();
        uint32_t* puiColours = handle.GetColours();
        float* pfUvs = handle.GetUvs(0);
        for (uint32_t i = 0; i < uiVertices; ++i)
        {
            pPositions[i] = OvVector3(pVertices[i].m_fX, pVertices[i].m_fY, pVertices[i].m_fZ);
            puiColours[i] = pVertices[i].m_uiColour;
            if (pfUvs)
            {
                pfUvs[2 * i] = pVertices[i].m_fU;
                pfUvs[2 * i + 1] = pVertices[i].m_fV;
            }
        }
        uint16_t* puiOut = handle.GetIndices();
        for (uint32_t i = 0; i < uiIndices; ++i)
            puiOut[i] = uint16_t(handle.m_uiFirstVertex + pIndices[i]);
        pManager->CommitPrims(handle, uiVertices, uiIndices / 3, int32_t(uiIndices));
        pManager->SetScreenSpace(bWasScreen);
        pManager->SetTransform(saved);
    }
};

PrimManagerSink g_PrimManagerSink;
UiPrimSink* g_pSink = nullptr;
}  // namespace

UiPrimMaterial MakeUiMaterial(uint32_t uiBlendMode, bool bCullBack, OvNodeBase* pTexture)
{
    uint32_t a = OV_MATERIAL_DEFAULT_STATE;
    a &= ~(OV_MS_CULL_MASK | OV_MS_DEPTH | OV_MS_DEPTH_WRITE);
    a |= (bCullBack ? 1u : 0u) | OV_MS_ALPHA_BLEND | OV_MS_ALPHA_TEST;
    a = (a & ~(0x7u << OV_MS_ALPHA_FUNC_SHIFT)) | (kCompareGreater << OV_MS_ALPHA_FUNC_SHIFT);
    a = (a & ~(0x1Fu << OV_MS_BLEND_FUNC_SHIFT)) | (UI_BLEND_SELECTORS[uiBlendMode < 3 ? uiBlendMode : 0]
                                                    << OV_MS_BLEND_FUNC_SHIFT);
    uint32_t b = OV_MATERIAL_DEFAULT_STATE1;
    b = (b & ~(0xFFu << OV_MS1_ALPHA_REF_SHIFT)) | (1u << OV_MS1_ALPHA_REF_SHIFT);
    return UiPrimMaterial{a, b, pTexture};
}

uint32_t UiBucketOfPriority(uint32_t uiPriority)
{
    if (uiPriority <= 9)
        return 10;
    return uiPriority < 100 ? 9 : 7;
}

UiPrimSink& GetUiPrimSink()
{
    return g_pSink ? *g_pSink : g_PrimManagerSink;
}

void SetUiPrimSink(UiPrimSink* pSink)
{
    g_pSink = pSink;
}
