#include "ui/UiPrimSink.h"

#include <cmath>
#include <utility>

#include "core/OvMatrix44.h"
#include "world/OvSgCameraNode.h"
#include "render/OvSgEntityNode.h"
#include "render/debug/OvPrimManager.h"
#include "render/gl/OvDefMaterialHeaderRecord.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvDefTextureNode.h"
#include "render/gl/OvMaterialManager.h"
#include "render/gl/OvTextureManager.h"

namespace
{
inline constexpr uint32_t kCompareGreater = 4;

// The general inverse of m (Gauss-Jordan with partial pivoting); false when m is
// singular.
bool Invert(const OvMatrix44& m, OvMatrix44& rOut)
{
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            a[r][c] = m.m[r][c];
            a[r][c + 4] = r == c ? 1.0 : 0.0;
        }
    for (int c = 0; c < 4; ++c)
    {
        int iPivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[iPivot][c]))
                iPivot = r;
        if (std::fabs(a[iPivot][c]) < 1e-12)
            return false;
        for (int k = 0; k < 8; ++k)
            std::swap(a[c][k], a[iPivot][k]);
        const double fScale = 1.0 / a[c][c];
        for (int k = 0; k < 8; ++k)
            a[c][k] *= fScale;
        for (int r = 0; r < 4; ++r)
            if (r != c && a[r][c] != 0.0)
            {
                const double f = a[r][c];
                for (int k = 0; k < 8; ++k)
                    a[r][k] -= f * a[c][k];
            }
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            rOut.m[r][c] = float(a[r][c + 4]);
    return true;
}

// The UI winds its front faces clockwise on a y-down screen; through the screen
// transform below the batcher sees them as back faces, so culling the back means
// culling the front here (and the reverse). Without this, text is never drawn.
uint32_t FlipCullFace(uint32_t uiState)
{
    const uint32_t uiCull = uiState & OV_MS_CULL_MASK;
    const uint32_t uiFlipped = uiCull == 1 ? 2 : uiCull == 2 ? 1 : uiCull;
    return (uiState & ~OV_MS_CULL_MASK) | uiFlipped;
}

// The prim batcher draws every section through the current camera's view and
// projection, so a UI batch takes the transform that undoes them and maps the
// 1000-unit space (origin top left, y down) onto the whole window.
OvMatrix44 UiScreenTransform()
{
    OvMatrix44 screen;
    screen.m[0][0] = 1.0f / 500.0f;
    screen.m[1][1] = -1.0f / 500.0f;
    screen.m[3][0] = -1.0f;
    screen.m[3][1] = 1.0f;
    OvSgCameraNode* pCamera = OvEntityCurrentCamera();
    OvMatrix44 inverse;
    if (!pCamera || !Invert(pCamera->m_ViewProjection, inverse))
        return screen;
    return screen * inverse;
}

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
        pInstance->m_BasicState_m_uiState = FlipCullFace(material.m_uiState);
        pInstance->m_BasicState_m_uiState1 = material.m_uiState1;
        // The program key of the prim manager's 2D material (the screen mapping is
        // the batch's transform, below).
        if (OvDefMaterialNode* p2D = pManager->GetTex2DMaterial())
        {
            pInstance->m_Key.m_auiWords[0] = p2D->m_Key.m_auiWords[0];
            OvNodeBase::Release(p2D);
        }
        // An untextured quad samples "Null White": with no stage the program would
        // read whatever texture the last draw left bound.
        auto* pTexture = dynamic_cast<OvDefTextureNode*>(material.m_pTexture);
        if (!pTexture)
            if (OvTextureManager* pTextures = OvTextureManager::Get())
                pTexture = pTextures->GetNullWhite();
        if (pTexture)
            if (pInstance->GetStageCount() != 0 || pInstance->AddStage() >= 0)
                pInstance->SetStageTexture(0, pTexture);
        // The batch takes the screen transform of this frame's camera; the prim
        // manager's own transform is left as it was for its other users.
        const OvMatrix44 saved = *pManager->GetTransform();
        pManager->SetTransform(UiScreenTransform());
        OvPrimHandle handle;
        const bool bAdded = pManager->AddPrims(pInstance, OV_PRIM_TRIANGLE_LIST, uiIndices, uiVertices, &handle, uiBucket);
        if (!bAdded)
        {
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
