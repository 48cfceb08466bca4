#pragma once
// Set-up of the overlay's information window tests: the overlay test set-up
// with an overlay manager that records every DrawDebugText call and a
// debug-draw manager that records its 2D bars, lines, outlines and textured
// quads (and still draws them, so the prim streams can be read too), and a
// texture list made in code in place of the texture manager's own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/gl/OvDefTextureNode.h"
#include "render/gl/OvResTexture.h"
#include "render/gl/OvTextureManager.h"
#include "tests/tools/overlay/OvROSTestFixture.h"

struct OvRecordedText
{
    uint32_t m_uiColour;
    float m_fX;
    float m_fY;
    std::string m_Text;
    int32_t m_iMax;
};

class OvRecordingOverlay : public OvROSManager
{
public:
    float DrawDebugText(uint32_t uiColour, const float afPosition[4], int32_t iAlignment, const char* pcText,
                        int32_t iMaxChars) override
    {
        m_Texts.push_back({uiColour, afPosition[0], afPosition[1], pcText ? pcText : "", iMaxChars});
        return OvROSManager::DrawDebugText(uiColour, afPosition, iAlignment, pcText, iMaxChars);
    }
    std::vector<OvRecordedText> m_Texts;
};

// One 2D shape: x0, y0, then width and height (bars, quads) or x1, y1 (lines, outlines).
struct OvRecordedShape
{
    float m_afAt[4];
    uint32_t m_uiColour0;
    uint32_t m_uiColour1;
    float m_afUv[4] = {};
    OvDefMaterialNode* m_pMaterial = nullptr;
    OvDefTextureNode* m_pTexture = nullptr;
    uint32_t m_uiState = 0;
};

class OvRecordingDraw : public OvDebugManager
{
public:
    void DrawGradientRect2D(const float* pfPoint, float fWidth, float fHeight, uint32_t uiLeft,
                            uint32_t uiRight) override
    {
        m_Bars.push_back({{pfPoint[0], pfPoint[1], fWidth, fHeight}, uiLeft, uiRight});
        OvDebugManager::DrawGradientRect2D(pfPoint, fWidth, fHeight, uiLeft, uiRight);
    }
    void DrawLine2D(uint32_t uiColour, float fX0, float fY0, float fX1, float fY1) override
    {
        m_Lines.push_back({{fX0, fY0, fX1, fY1}, uiColour, uiColour});
        OvDebugManager::DrawLine2D(uiColour, fX0, fY0, fX1, fY1);
    }
    void DrawRectOutline2D(uint32_t uiColour, float fX0, float fY0, float fX1, float fY1) override
    {
        m_Outlines.push_back({{fX0, fY0, fX1, fY1}, uiColour, uiColour});
        OvDebugManager::DrawRectOutline2D(uiColour, fX0, fY0, fX1, fY1);
    }
    void DrawTexturedQuadUV(OvDefMaterialNode** ppMaterial, const float* pfRect, float fUa, float fVa, float fUb,
                            float fVb, uint32_t uiColour) override
    {
        OvRecordedShape shape{{pfRect[0], pfRect[1], pfRect[2], pfRect[3]}, uiColour, uiColour, {fUa, fVa, fUb, fVb}};
        shape.m_pMaterial = ppMaterial ? *ppMaterial : nullptr;
        if (shape.m_pMaterial)
        {
            shape.m_pTexture = shape.m_pMaterial->GetStageTexture(0);
            shape.m_uiState = shape.m_pMaterial->m_BasicState_m_uiState;
        }
        m_Quads.push_back(shape);
        OvDebugManager::DrawTexturedQuadUV(ppMaterial, pfRect, fUa, fVa, fUb, fVb, uiColour);
    }
    void Forget()
    {
        m_Bars.clear();
        m_Lines.clear();
        m_Outlines.clear();
        m_Quads.clear();
    }
    std::vector<OvRecordedShape> m_Bars;
    std::vector<OvRecordedShape> m_Lines;
    std::vector<OvRecordedShape> m_Outlines;
    std::vector<OvRecordedShape> m_Quads;
};

class OvRosWindowsTest : public OvROSTest
{
protected:
    void SetUp() override
    {
        OvROSTest::SetUp();
        if (HasFatalFailure())
            return;
        // The recording overlay in place of the plain one.
        m_pOverlay->DeleteRuntimeData();
        delete m_pOverlay;
        m_pTexts = new OvRecordingOverlay;
        InstallOverlay(m_pTexts);

        m_pSavedDebug = OvDebugManager::s_pInstance;
        m_pShapes = new OvRecordingDraw;
        m_pDraw = m_pShapes;
        m_pDraw->m_uiExtFlags |= Bnf_Static;
        OvDebugManager::s_pInstance = m_pDraw;
        ASSERT_EQ(m_pDraw->CreateRuntimeData(), 1);

        m_pTextures = OvTextureManager::Get();
        ASSERT_NE(m_pTextures, nullptr);
        m_pSavedTextures = m_pTextures->m_pDefNodes;
        m_pTextures->m_pDefNodes = nullptr;
    }

    void TearDown() override
    {
        if (m_pTextures)
        {
            for (OvDefTextureNode* pTexture : m_MadeTextures)
            {
                pTexture->m_pNextDef = nullptr;
                OvNodeBase::Release(pTexture);
            }
            m_pTextures->m_pDefNodes = m_pSavedTextures;
        }
        OvROSTest::TearDown();
    }

    // A texture definition at the end of the list made in code; with a resource
    // of that size and format unless bResource is false.
    OvDefTextureNode* MakeTexture(const char* pcName, uint16_t uiWidth, uint16_t uiHeight, uint32_t uiFormat,
                                  bool bResource = true)
    {
        auto* pTexture = new OvDefTextureNode;
        pTexture->AddRef();
        pTexture->SetName(pcName);
        if (bResource)
        {
            auto* pResource = new OvResTexture;
            pResource->m_uiWidth = uiWidth;
            pResource->m_uiHeight = uiHeight;
            pResource->m_uiFormat = uiFormat;
            pTexture->SetAssociatedNode(pResource);
        }
        if (m_MadeTextures.empty())
            m_pTextures->m_pDefNodes = pTexture;
        else
            m_MadeTextures.back()->m_pNextDef = pTexture;
        m_MadeTextures.push_back(pTexture);
        return pTexture;
    }

    // The recorded texts whose text is exactly this.
    std::vector<OvRecordedText> TextsOf(const std::string& rText) const
    {
        std::vector<OvRecordedText> found;
        for (const OvRecordedText& rCall : m_pTexts->m_Texts)
            if (rCall.m_Text == rText)
                found.push_back(rCall);
        return found;
    }
    // The recorded bars starting at this y.
    std::vector<OvRecordedShape> BarsAt(float fY) const
    {
        std::vector<OvRecordedShape> found;
        for (const OvRecordedShape& rBar : m_pShapes->m_Bars)
            if (rBar.m_afAt[1] == fY)
                found.push_back(rBar);
        return found;
    }
    void Forget()
    {
        m_pTexts->m_Texts.clear();
        m_pShapes->Forget();
        m_pRecorder->m_Strips.clear();
    }

    OvRecordingOverlay* m_pTexts = nullptr;
    OvRecordingDraw* m_pShapes = nullptr;
    OvTextureManager* m_pTextures = nullptr;
    OvDefNode* m_pSavedTextures = nullptr;
    std::vector<OvDefTextureNode*> m_MadeTextures;
};
