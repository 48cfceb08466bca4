#pragma once
// Shared set-up of the picture tests of the prim and debug-draw managers: the
// picture-test set-up of the OpenGL tests (a 64 x 64 window, a scene seen by the
// default camera at the origin looking down +z with 60 degree fields of view),
// the built-in materials, an opened prim manager (and for DebugPictureTest a
// debug-draw manager, with "Null White" on its 2D material as the overlay's font
// would stand there), and a node in the scene whose Render runs the test's
// submissions while the window renders.
#include <gtest/gtest.h>

#include <functional>

#include "render/debug/OvDebugManager.h"
#include "render/debug/OvPrimManager.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvDefTextureNode.h"
#include "render/gl/OvMaterialManager.h"
#include "render/gl/OvPictureTestFixture.h"
#include "render/gl/OvResTexture.h"

inline const Rgb kPictureClearGrey{162, 162, 162};

// A scene node whose Render runs the test's submissions.
class PrimDrawNode : public OvSgNode
{
public:
    void Render() override
    {
        if (m_Submit)
            m_Submit();
    }
    std::function<void()> m_Submit;
};

inline OvMatrix44 ScaleAndMove(float fScale, float fX, float fY, float fZ)
{
    OvMatrix44 m;
    m.m[0][0] = fScale;
    m.m[1][1] = fScale;
    m.m[2][2] = fScale;
    m.m[3][0] = fX;
    m.m[3][1] = fY;
    m.m[3][2] = fZ;
    return m;
}

// The built-in materials and an opened prim manager, around the picture set-up.
class OvPrimPictureBase : public OvPictureTest
{
protected:
    void SetUp() override
    {
        OvPictureTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The built-in materials, "Null White" under them.
        OvTextureManager* pTextures = OvTextureManager::Get();
        ASSERT_NE(pTextures, nullptr);
        if (!pTextures->GetNullWhite())
        {
            ASSERT_EQ(pTextures->CreateRuntimeData(), 1);
        }
        // Their OpenGL names belong to an earlier test's context: they are made
        // again in this one when first bound.
        for (OvDefTextureNode* pNull : {pTextures->GetNullWhite(), pTextures->GetNullBlack()})
        {
            OvResTexture* pResource = pNull ? pNull->GetResource() : nullptr;
            if (OvResTextureRuntimeData* pData = pResource ? pResource->GetRuntimeData() : nullptr)
            {
                pData->m_Names.clear();
                pData->m_bCreated = 0;
            }
        }
        m_pMaterials = OvMaterialManager::Get();
        ASSERT_NE(m_pMaterials, nullptr);
        ASSERT_EQ(m_pMaterials->Open(), 1);
        ASSERT_EQ(m_pMaterials->CreateRuntimeData(), 1);
        m_pSavedPrims = OvPrimManager::s_pInstance;
        m_pPrims = new OvPrimManager;
        m_pPrims->m_uiExtFlags |= Bnf_Static;
        OvPrimManager::s_pInstance = m_pPrims;
        ASSERT_EQ(m_pPrims->Open(), 1);
        ASSERT_EQ(m_pPrims->CreateRuntimeData(), 1);
        m_pMaterial = m_pMaterials->FindDefNodeByName("Ov_Material_Debug_3D");
        ASSERT_NE(m_pMaterial, nullptr);
        ASSERT_EQ(static_cast<OvNodeBase*>(m_pPrims->GetDebugMaterial()), m_pMaterial);
    }

    void TearDown() override
    {
        OvNodeBase::Release(m_pMaterial);   // the search's reference
        if (m_pPrims)
        {
            m_pApp->m_EndFrameList.Empty();
            m_pPrims->DeleteRuntimeData();
            m_pPrims->Close();
            delete m_pPrims;
            OvPrimManager::s_pInstance = m_pSavedPrims;
        }
        if (m_pMaterials)
        {
            m_pMaterials->DeleteMaterials();
            OvGetShaderManager().Clear();
        }
        OvPictureTest::TearDown();
    }

    OvMaterialManager* m_pMaterials = nullptr;
    OvPrimManager* m_pPrims = nullptr;
    OvNodeBase* m_pSavedPrims = nullptr;
    OvNodeBase* m_pMaterial = nullptr;
};

// A scene, a window and a node in the scene whose Render runs the test's submissions.
class PrimPictureTest : public OvPrimPictureBase
{
protected:
    void SetUp() override
    {
        OvPrimPictureBase::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        MakeSceneAndWindow("PrimPictureScene", "PrimPictureWindow");
        m_pNode = new PrimDrawNode;
        m_pNode->AddRef();
        m_pNode->SetName("PrimPictureNode");
        m_pNode->m_uiBaseFlags &= ~Bnf_ResetPending;
        m_pScene->AddChild(m_pNode);
    }

    void TearDown() override
    {
        if (m_pNode)
        {
            m_pNode->RemoveFromTree(1, 0);
            OvNodeBase::Release(m_pNode);
            m_pNode = nullptr;
        }
        OvPrimPictureBase::TearDown();
    }

    void SubmitGreenQuad()
    {
        m_pPrims->SetTransform(ScaleAndMove(0.03f, -15.0f, -15.0f, 20.0f));
        const uint32_t uiGreen = 0xFF00FF00u;
        m_pPrims->DrawWindowQuad(&uiGreen, m_pMaterial, OV_PRIM_LIST_OVERLAY);
        m_pPrims->ResetTransform();
    }

    void SubmitRedTriangle()
    {
        // Nearer than the middle of the depth range, where the window quad lies.
        m_pPrims->SetTransform(ScaleAndMove(0.15f, 0.0f, 0.0f, 1.5f));
        OvPrimHandle handle;
        ASSERT_TRUE(m_pPrims->AddPrims(m_pMaterial, OV_PRIM_TRIANGLE_LIST, 3, 3, &handle, OV_PRIM_LIST_OVERLAY));
        const OvVector3 aCorners[3] = {{-2.0f, -2.0f, 0.0f}, {2.0f, -2.0f, 0.0f}, {0.0f, 2.0f, 0.0f}};
        for (uint16_t i = 0; i < 3; ++i)
        {
            handle.GetPositions()[i] = aCorners[i];
            handle.GetColours()[i] = 0xFFFF0000u;
            handle.GetUvs(0)[2 * i] = 0.5f;
            handle.GetUvs(0)[2 * i + 1] = 0.5f;
            handle.GetIndices()[i] = uint16_t(handle.m_uiFirstVertex + i);
        }
        m_pPrims->CommitPrims(handle, 3, 1, -1);
        m_pPrims->ResetTransform();
    }

    PrimDrawNode* m_pNode = nullptr;
};

class DebugPictureTest : public PrimPictureTest
{
protected:
    void SetUp() override
    {
        PrimPictureTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_pSavedDebug = OvDebugManager::s_pInstance;
        m_pDraw = new OvDebugManager;
        m_pDraw->m_uiExtFlags |= Bnf_Static;
        OvDebugManager::s_pInstance = m_pDraw;
        ASSERT_EQ(m_pDraw->Open(), 1);
        ASSERT_EQ(m_pDraw->CreateRuntimeData(), 1);
        ASSERT_NE(m_pDraw->Get2DMaterial(), nullptr);
        m_pDraw->Get2DMaterial()->SetStageTexture(0, OvTextureManager::Get()->GetNullWhite());
    }
    void TearDown() override
    {
        if (m_pDraw)
        {
            m_pDraw->DeleteRuntimeData();
            delete m_pDraw;
            OvDebugManager::s_pInstance = m_pSavedDebug;
        }
        PrimPictureTest::TearDown();
    }

    OvDebugManager* m_pDraw = nullptr;
    OvNodeBase* m_pSavedDebug = nullptr;
};

