// The prim manager end to end: the real window layer opens a 64 x 64 window, a
// test node in the scene submits through the prim manager while the window
// renders, and the back-buffer target is read back.
//
// The default camera stands at the origin looking down +z with 60 degree fields
// of view; a point (x, y, z) lands at pixel 32 + 32 (-x, -y) / (z tan 30).
//   The window quad: the virtual screen (0..W, 0..H) placed by a transform over
//   x, y -15..15 at z 20, beyond the frustum's edges, opaque green.
//   The triangle: (-2, -2), (2, -2), (0, 2) at z 10 (a transform), red; its
//   centre (0, -2/3, 10) lands at pixel (32, 35.7).
// Both are drawn on list 10 with "Ov_Material_Debug_3D", in submission order.
//
// The debug-draw manager's pictures: a DrawRect in 2D units placed by the same
// transform as the window quad, with "Null White" on the 2D material's stage as
// the overlay's font would stand there; and the box x, y -10..10, z 20..40 drawn
// by DrawDebugBox through the core line sink: its far face's top and bottom
// edges (y = -+10 at z 40) cross the middle column at pixel rows 32 -+ 13.9.
#include <gtest/gtest.h>

#include <functional>

#include "core/OvBoundingBox.h"
#include "render/debug/OvDebugManager.h"
#include "render/debug/OvPrimManager.h"
#include "render/gl/OvPictureTestFixture.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvMaterialManager.h"

namespace
{
const Rgb kGreen{0, 255, 0};
const Rgb kRed{255, 0, 0};
const Rgb kClearGrey{162, 162, 162};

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

OvMatrix44 ScaleAndMove(float fScale, float fX, float fY, float fZ)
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
}  // namespace

class PrimPictureTest : public OvPictureTest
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
            ASSERT_EQ(pTextures->CreateRuntimeData(), 1);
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
        }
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

    void SubmitGreenQuad()
    {
        m_pPrims->SetTransform(ScaleAndMove(0.03f, -15.0f, -15.0f, 20.0f));
        const uint32_t uiGreen = 0xFF00FF00u;
        m_pPrims->DrawWindowQuad(&uiGreen, m_pMaterial, OV_PRIM_LIST_OVERLAY);
        m_pPrims->ResetTransform();
    }

    void SubmitRedTriangle()
    {
        m_pPrims->SetTransform(ScaleAndMove(1.0f, 0.0f, 0.0f, 10.0f));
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

    OvMaterialManager* m_pMaterials = nullptr;
    OvPrimManager* m_pPrims = nullptr;
    OvNodeBase* m_pSavedPrims = nullptr;
    OvNodeBase* m_pMaterial = nullptr;
    PrimDrawNode* m_pNode = nullptr;
};

TEST_F(PrimPictureTest, WhatANodeSubmitsWhileTheWindowRendersReachesThePicture)
{
    m_pNode->m_Submit = [this] {
        SubmitGreenQuad();
        SubmitRedTriangle();
    };
    RunFrames(3);
    const Frame frame = ReadBackBufferTarget();
    EXPECT_TRUE(NearRgb(frame.At(32, 36), kRed)) << frame.At(32, 36);
    for (const auto& probe : {std::pair<int, int>{3, 3}, {60, 60}, {3, 60}, {60, 3}})
        EXPECT_TRUE(NearRgb(frame.At(probe.first, probe.second), kGreen)) << probe.first << ", " << probe.second
                                                                         << ": " << frame.At(probe.first, probe.second);
}

TEST_F(PrimPictureTest, WhatIsSubmittedBeforeTheWindowRendersIsNotDrawn)
{
    for (int i = 0; i < 3; ++i)
    {
        SubmitGreenQuad();
        RunFrames(1);
    }
    const Frame frame = ReadBackBufferTarget();
    EXPECT_TRUE(NearRgb(frame.At(32, 32), kClearGrey)) << frame.At(32, 32);
}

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

TEST_F(DebugPictureTest, ARectanglesFillShowsInside)
{
    m_pNode->m_Submit = [this] {
        m_pDraw->SetTransform(ScaleAndMove(0.03f, -15.0f, -15.0f, 20.0f));
        const float afCorner[2] = {100.0f, 100.0f};
        m_pDraw->DrawRect(afCorner, 800.0f, 800.0f, 0xFF0000FFu, 0xFFFFFFFFu);
        m_pDraw->ResetTransform();
    };
    RunFrames(3);
    const Frame frame = ReadBackBufferTarget();
    EXPECT_TRUE(NearRgb(frame.At(32, 32), Rgb{0, 0, 255})) << frame.At(32, 32);
}

TEST_F(DebugPictureTest, ADebugBoxReachesTheScreenThroughTheLineSink)
{
    m_pNode->m_Submit = [] {
        DrawDebugBox(OvBoundingBox(OvVector3(-10.0f, -10.0f, 20.0f), OvVector3(10.0f, 10.0f, 40.0f)), 0xFFFFFF00u,
                     1.0f);
    };
    RunFrames(3);
    const Frame frame = ReadBackBufferTarget();
    // The far face's top and bottom edges cross the middle column.
    const Rgb yellow{255, 255, 0};
    bool bTop = false;
    bool bBottom = false;
    for (int32_t iY = 16; iY <= 20; ++iY)
        bTop = bTop || NearRgb(frame.At(32, iY), yellow);
    for (int32_t iY = 44; iY <= 48; ++iY)
        bBottom = bBottom || NearRgb(frame.At(32, iY), yellow);
    EXPECT_TRUE(bTop);
    EXPECT_TRUE(bBottom);
    EXPECT_TRUE(NearRgb(frame.At(32, 32), kClearGrey)) << frame.At(32, 32);
}
