// A full-screen fade end to end: the fade event's own material (blended, no
// depth, back faces culled) and its screen quad through the prim batcher, drawn
// while the window renders a red triangle in front of the default camera. The
// quad lies on the virtual screen over the whole window, whatever the camera
// and the prim manager's transform: a green fade reaches every corner and the
// triangle alike.
#include <gtest/gtest.h>

#include "logic/OvTimeLineEvent_FullScreenFade.h"
#include "render/debug/OvDebugPictureTestFixture.h"

class FadePictureTest : public DebugPictureTest
{
protected:
    void TearDown() override
    {
        if (m_pFade)
        {
            m_pFade->DeleteRuntimeData();
            OvNodeBase::Release(m_pFade);
            m_pFade = nullptr;
        }
        DebugPictureTest::TearDown();
    }

    // A green fade at the middle of its run drawn after a red triangle; the
    // picture after three frames.
    Frame Draw()
    {
        m_pFade = new OvSgTimeLineEvent_FullScreenFade;
        m_pFade->AddRef();
        m_pFade->SetName("Dusk");
        m_pFade->CreateRuntimeData();
        m_pFade->FadeColour = OvfRGBA(0.0f, 1.0f, 0.0f, 1.0f);
        m_pFade->m_uiBlendMode = 0;
        m_pFade->m_uiIsActive = 1;
        m_pFade->m_fDuration = 10.0f;
        m_pFade->LocalTime = 5.0f;
        m_pFade->Update();
        EXPECT_NEAR(m_pFade->m_afOutput[3], 1.0f, 1e-3f) << "the fade's level at the middle of its run";
        m_pNode->m_Submit = [this] {
            SubmitRedTriangle();
            // A transform that would throw anything drawn through it out of view.
            m_pPrims->SetTransform(ScaleAndMove(0.03f, 500.0f, 500.0f, -20.0f));
            m_pFade->Render();
            m_pPrims->ResetTransform();
        };
        RunFrames(3);
        return ReadBackBufferTarget();
    }

    OvSgTimeLineEvent_FullScreenFade* m_pFade = nullptr;
};

TEST_F(FadePictureTest, AFadeReachesEveryCornerAndWhatTheCameraSees)
{
    const Frame frame = Draw();
    DumpFrame(frame, "fade");
    const Rgb corner = frame.At(1, 1);
    EXPECT_GT(corner.g, kPictureClearGrey.g + 50) << "the fade's green over the clear colour " << corner;
    for (const auto& probe : {std::pair<int, int>{62, 62}, {1, 62}, {62, 1}})
        EXPECT_TRUE(NearRgb(frame.At(probe.first, probe.second), corner))
            << probe.first << ", " << probe.second << ": " << frame.At(probe.first, probe.second);
    const Rgb triangle = frame.At(32, 36);
    EXPECT_GT(triangle.r, 200) << triangle;
    EXPECT_GT(triangle.g, 200) << "the fade over the triangle " << triangle;
}
