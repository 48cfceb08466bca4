// The keypad as it looks: every key carries its digit in front of it, and a
// key that has flashed rests in the same colour as one that has not, so the
// order shows only while it flashes, as it should.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "OvMiniPanelLightsTestFixture.h"
#include "ui/KeyFrame.h"

namespace
{
// Turns a zero-based key index into its element name, so 0 reads BTN01, and returns the red,
// green, blue and alpha the key is drawn with now. A key without a render state fails the test
// here and gives four zeros.
std::array<uint8_t, 4> ColourOf(int iKey)
{
    const std::string path = "MINIGAME_POSPANEL\\BTN0" + std::to_string(iKey + 1);
    const KeyFrame* pState = SceneManager::Get().EditObjectRenderState(StringIdHash(path.c_str()));
    EXPECT_NE(pState, nullptr) << path;
    if (!pState)
        return {};
    return {pState->m_ucRed, pState->m_ucGreen, pState->m_ucBlue, pState->m_ucAlpha};
}

std::string DigitPath(int iKey)
{
    return "MINIGAME_POSPANEL\\DIGIT0" + std::to_string(iKey + 1);
}
}  // namespace

using MiniPanelLooksTest = MiniPanelLightsTest;

TEST_F(MiniPanelLooksTest, EveryKeyShowsItsDigitCentredInFrontOfIt)
{
    const OvUiScreenDesc desc = OvMakePanelScreenDesc();
    // Returns a pointer into desc, so desc has to outlive it; null means no element has that path,
    // which the callers assert against.
    const auto find = [&](const std::string& path) -> const OvUiScreenElement* {
        for (const OvUiScreenElement& element : desc.m_Elements)
            if (element.m_Path == path)
                return &element;
        return nullptr;
    };
    StartAndPlay(Panel());
    for (int k = 0; k < 9; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ(TextOf(DigitPath(k).c_str()), std::to_string(k + 1));
        const OvUiScreenElement* pDigit = find(DigitPath(k));
        const OvUiScreenElement* pKey = find("MINIGAME_POSPANEL\\BTN0" + std::to_string(k + 1));
        ASSERT_NE(pDigit, nullptr);
        ASSERT_NE(pKey, nullptr);
        EXPECT_LT(pDigit->m_uiPriority, pKey->m_uiPriority) << "drawn in front of the key";
        // The text starts at the digit's x, so its middle is x plus half the width measured for
        // that digit in its font.
        const float fTextMiddle = pDigit->m_fX + OvUiScreenTextWidth(pDigit->m_uiFont, std::to_string(k + 1)) * 0.5f;
        EXPECT_NEAR(fTextMiddle, pKey->m_fX + pKey->m_fWidth * 0.5f, 3.0f);
        EXPECT_GT(pDigit->m_fY, pKey->m_fY);
        EXPECT_LT(pDigit->m_fY + float(OvUiScreenLineHeight(pDigit->m_uiFont)) * 0.75f, pKey->m_fY + pKey->m_fHeight);
    }
}

TEST_F(MiniPanelLooksTest, AFlashedKeyLightsUpAndThenRestsLikeTheKeysNotYetFlashed)
{
    // A sequence of one with a scripted draw of 0 flashes the first key, leaving the second as the
    // colour of rest.
    Panel().m_iSequenceLength = 1;
    ScriptedDraws() = {0};
    StartAndPlay(Panel());
    const std::array<uint8_t, 4> rest = ColourOf(1);
    EXPECT_EQ(ColourOf(0), rest) << "before any flash";
    bool bLit = false;
    ASSERT_TRUE(FramesUntil([&] {
        // The flag latches because the flash is over by the time the mode becomes 1; a look after
        // the loop would see the resting colour.
        bLit = bLit || ColourOf(0) != rest;
        return Panel().m_iMode == 1;
    }));
    EXPECT_TRUE(bLit) << "the flash showed";
    EXPECT_EQ(ColourOf(0), rest) << "the flashed key rests as the others";
    ClickLayout(510.0f, 264.0f);
    ASSERT_TRUE(FramesUntil([&] { return SceneManager::Get().IsObjectAnimationDone(StringIdHash("MINIGAME_POSPANEL\\BTN01")); }));
    EXPECT_EQ(ColourOf(0), rest) << "and so it does after a press";
}
