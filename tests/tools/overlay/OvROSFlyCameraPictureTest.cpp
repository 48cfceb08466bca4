// The fly camera end to end: the real window layer, prim, debug-draw and overlay
// managers draw a 64 x 64 picture of a red square 20 units in front of the
// default camera; in debug mode, key presses of a fake keyboard in the input
// manager switch the debug camera on with "c" and fly it forward with W, and the
// read-back picture shows the square grown. Return with a spline selected then
// adds a way point at the debug camera.
#include <gtest/gtest.h>

#include "logic/OvSplineNode.h"
#include "platform/OvInputManager.h"
#include "platform/OvKeyboard.h"
#include "platform/OvMouse.h"
#include "render/debug/OvPrimManager.h"
#include "tests/tools/overlay/OvROSPictureTestFixture.h"
#include "tools/overlay/OvROSManager.h"
#include "tools/overlay/OvRosMouseWindowNode.h"
#include "world/OvCameraManager.h"
#include "world/OvSgCameraNode.h"

namespace
{
constexpr uint32_t kKeyC = 0x06;
constexpr uint32_t kKeyW = 0x1A;
constexpr uint32_t kReturn = 0x28;

int32_t CountRed(const Frame& rFrame)
{
    int32_t iCount = 0;
    for (int32_t y = 0; y < kPictureSize; ++y)
        for (int32_t x = 0; x < kPictureSize; ++x)
            if (NearRgb(rFrame.AtFromTop(x, y), Rgb{255, 0, 0}))
                ++iCount;
    return iCount;
}
}  // namespace

class OvROSFlyCameraPictureTest : public OvROSPictureTest
{
protected:
    void SetUp() override
    {
        OvROSPictureTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        UseFakeInput();
        if (HasFatalFailure())
            return;

        // A red square of side 4 facing the default camera, 20 units ahead.
        m_pNode->m_Submit = [this]() {
            OvMatrix44 at;
            at.SetTranslation(OvVector3(0.0f, 0.0f, 20.0f));
            m_pPrims->SetTransform(at);
            OvPrimHandle handle;
            if (!m_pPrims->AddPrims(m_pMaterial, OV_PRIM_TRIANGLE_STRIP, 4, 4, &handle, 3))
                return;
            const OvVector3 aCorners[4] = {{-2, -2, 0}, {2, -2, 0}, {-2, 2, 0}, {2, 2, 0}};
            for (uint16_t i = 0; i < 4; ++i)
            {
                handle.GetPositions()[i] = aCorners[i];
                handle.GetColours()[i] = 0xFFFF0000u;
                handle.GetUvs(0)[2 * i] = 0.5f;
                handle.GetUvs(0)[2 * i + 1] = 0.5f;
                handle.GetIndices()[i] = uint16_t(handle.m_uiFirstVertex + i);
            }
            m_pPrims->CommitPrims(handle, 4, 2, -1);
            m_pPrims->ResetTransform();
        };
        // The main window's camera, which "c" names when it switches back.
        m_pWindows->GetDefaultWindow()->SetActiveCamera(m_pCameras->GetDefaultCamera());
        // The debug camera starts where the default camera stands.
        OvSgCameraNode* pDebug = m_pCameras->GetDebugCamera();
        ASSERT_NE(pDebug, nullptr);
        *pDebug->GetLocalMatrixForWrite() = OvMatrix44::Identity;
        pDebug->SetVertFov(60.0f);
        pDebug->SetHorizFov(60.0f);
        pDebug->SetNearZ(1.0f);
        pDebug->SetFarZ(100.0f);
        pDebug->UpdateWorldMatrix();
        m_pOverlay->CameraMoveSpeed = 100.0f;
        if (auto* pEdit = dynamic_cast<OvRosMouseWindowNode*>(m_pOverlay->m_pEditWindow))
            pEdit->m_bShowStats = 0;
        m_pOverlay->SetDebugMode(1);
        // The camera flies by the frame's game time: each step is 0.02 s of it,
        // however long a loaded machine takes to draw the frame.
        m_pClock->SetTimeSource(&ReadStepTime, &m_iMicroseconds);
        m_pClock->RestartTimer();
    }

    void TearDown() override
    {
        if (m_pCameras)
            m_pCameras->SetDebugCameraOverride(0);
        if (m_pApp)
            m_pApp->m_pSelectedNode = nullptr;
        if (m_pClock)
            m_pClock->SetTimeSource(nullptr, nullptr);
        OvROSPictureTest::TearDown();
    }

    // One frame: these keys held (and pressed), that one gone up.
    void Step(std::initializer_list<uint32_t> held, uint32_t uiReleased = 0)
    {
        for (uint32_t i = 0; i < 256; ++i)
        {
            bool bNow = false;
            for (uint32_t k : held)
                bNow = bNow || k == i;
            m_Keyboard.m_auiPressed[i] = bNow && !m_Keyboard.m_auiCurrent[i] ? 1 : 0;
            m_Keyboard.m_auiCurrent[i] = bNow ? 1 : 0;
            m_Keyboard.m_auiReleased[i] = i == uiReleased && uiReleased ? 1 : 0;
        }
        m_iMicroseconds += 20000;
        RunFrames(1);   // its update runs the overlay's
    }

    static OvTimeval ReadStepTime(void* pUser)
    {
        const int64_t iMicroseconds = *static_cast<const int64_t*>(pUser);
        OvTimeval t;
        t.m_iSeconds = int32_t(iMicroseconds / 1000000);
        t.m_iMicroseconds = int32_t(iMicroseconds % 1000000);
        return t;
    }

    int64_t m_iMicroseconds = 100000000;   // the test's clock
};

TEST_F(OvROSFlyCameraPictureTest, CSwitchesToTheDebugCameraAndWFliesItTowardsTheSquare)
{
    Step({});
    Step({});
    const int32_t iBefore = CountRed(ReadBackBufferTarget());
    ASSERT_GT(iBefore, 4);

    Step({kKeyC});
    Step({}, kKeyC);
    ASSERT_EQ(m_pCameras->IsDebugCameraOverride(), 1);
    EXPECT_STREQ(m_pOverlay->m_aMessages[0].m_Text.GetCString(), "Using Debug Camera");
    // The same view until it moves.
    Step({});
    Step({});
    EXPECT_NEAR(CountRed(ReadBackBufferTarget()), iBefore, iBefore / 10 + 2);

    // Five frames of W at 100 units a second (0.02 s a frame): 10 units
    // nearer, half the distance: twice the side, four times the area.
    for (int i = 0; i < 5; ++i)
        Step({kKeyW});
    Step({});
    Step({});
    const float fFlown = m_pCameras->GetDebugCamera()->GetLocalMatrix()->m[3][2];
    ASSERT_NEAR(fFlown, 10.0f, 0.5f);
    const Frame moved = ReadBackBufferTarget();
    const float fGrowth = (20.0f / (20.0f - fFlown)) * (20.0f / (20.0f - fFlown));
    EXPECT_GT(CountRed(moved), int32_t(0.75f * fGrowth * float(iBefore)));
    // The message stands at the top right of the picture (x 800 of 1000, y 32),
    // its glyphs' pixels near white (their edges blend with the scene).
    bool bText = false;
    for (int32_t y = 2; y < 18 && !bText; ++y)
        for (int32_t x = 51; x < kPictureSize && !bText; ++x)
        {
            const Rgb c = moved.AtFromTop(x, y);
            bText = c.r > 200 && c.g > 200 && c.b > 200;
        }
    EXPECT_TRUE(bText) << "\"Using Debug Camera\" drawn as message 0";

    // With a spline selected, Return adds a way point where the debug camera stands.
    auto* pDef = new OvDefSplineNode;
    pDef->AddRef();
    pDef->SetName("path");
    auto* pSpline = static_cast<OvSgSplineNode*>(pDef->CreateInstance(0, "path", m_pScene, 0));
    ASSERT_NE(pSpline, nullptr);
    m_pApp->SetSelectedNode(pSpline);
    Step({kReturn});
    Step({});
    std::vector<OvSgTransformNode*> ways;
    for (OvSgNode* p = pSpline->GetFirstChild(); p; p = p->GetNextSibling())
        if (auto* pWay = dynamic_cast<OvSgSplineElementNode*>(p))
            ways.push_back(pWay);
    ASSERT_EQ(ways.size(), 1u);
    ways[0]->UpdateWorldMatrix();
    EXPECT_NEAR(ways[0]->Translate.z, fFlown, 1e-3f);
    m_pApp->SetSelectedNode(nullptr);
    pSpline->RemoveFromTree(1, 0);
    OvNodeBase::Release(pSpline);
    OvNodeBase::Release(pDef);
}
