// The HUD on screen: the HUD package the demo writes, loaded by the real HUD
// manager, drawn by the layout view through the prim batcher into the 64 x 64
// picture window (layout pixel (x, y) lands at window pixel (x / 20, y / 11.25),
// rows counted from the top). The blue prompt's colour shows under it, in the
// lower half where the layout puts it, once type 1 is shown, and the background
// again once a requester hides the HUD.
#include <gtest/gtest.h>

#include "OvHudPictureFixture.h"

namespace
{
class HudPictureTest : public HudPictureFixture
{
protected:
    void SetUp() override { SetUpHudPicture(false); }
    // Game frames: the UI tick, the HUD's update, the window drawn.
    void Frames(int iCount)
    {
        for (int i = 0; i < iCount; ++i)
            UiFrame([this] { m_pHud->Update(); });
    }
    Rgb UnderThePrompt() { return AtPromptRow(false); }
    // The prompt's middle, or the same place mirrored top to bottom.
    Rgb AtPromptRow(bool bMirrored)
    {
        const float* r = OV_HUD_PROMPT_RECT;
        const int iRow = int((r[1] + r[3] / 2) / 11.25f);
        return ReadBackBufferTarget().AtFromTop(int((r[0] + r[2] / 2) / 20.0f),
                                                bMirrored ? kPictureSize - 1 - iRow : iRow);
    }

    int m_iRequester = 0;
};
}  // namespace

TEST_F(HudPictureTest, TheBluePromptShowsItsColourAndACoveringScreenHidesIt)
{
    Frames(3);
    ASSERT_EQ(m_pHud->m_Hud.m_bSceneShown, 1);
    const Rgb background = UnderThePrompt();
    const Rgb blue{int((OV_HUD_BLUE_COLOUR >> 16) & 0xFF), int((OV_HUD_BLUE_COLOUR >> 8) & 0xFF),
                   int(OV_HUD_BLUE_COLOUR & 0xFF)};
    ASSERT_FALSE(NearRgb(background, blue)) << background;

    m_pHud->SetInteractType(1);
    m_pHud->ShowInteractIcon(true);
    Frames(20);
    EXPECT_TRUE(NearRgb(UnderThePrompt(), blue)) << UnderThePrompt() << " not " << blue;
    EXPECT_TRUE(NearRgb(AtPromptRow(true), background)) << "the prompt is upside down: " << AtPromptRow(true);

    m_pHud->ShowHud(&m_iRequester, false);
    Frames(3);
    EXPECT_TRUE(NearRgb(UnderThePrompt(), background)) << UnderThePrompt() << " not " << background;
}
