// The hack screen as a player sees it: glyph pictures whose quarter turns
// look different (an arrow to match), turned about their centres so they stay
// on their buttons, and lanes whose waiting glyphs hide in the stream's mouth.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tools/pack/OvUiBeaconHackPackages.h"

namespace
{
// The picture turned a quarter clockwise.
std::vector<uint32_t> QuarterTurn(const OvUiScreenPicture& picture)
{
    const uint32_t n = picture.m_uiWidth;
    std::vector<uint32_t> turned(picture.m_Texels.size());
    for (uint32_t y = 0; y < n; ++y)
        for (uint32_t x = 0; x < n; ++x)
            turned[size_t(x) * n + (n - 1 - y)] = picture.m_Texels[size_t(y) * n + x];
    return turned;
}

const OvUiScreenElement* Find(const OvUiScreenDesc& desc, const std::string& name)
{
    for (const OvUiScreenElement& element : desc.m_Elements)
        if (element.m_Path == "MINIGAME_VORKAN_HACK\\" + name)
            return &element;
    return nullptr;
}
}  // namespace

TEST(MiniHackLooksTest, EveryGlyphLooksDifferentInEachQuarterTurnAndFromEveryOtherGlyph)
{
    std::vector<std::vector<uint32_t>> seen;
    for (int i = 0; i < 11; ++i)
    {
        const OvUiScreenPicture picture = OvMakeHackGlyphPicture(i);
        ASSERT_EQ(picture.m_uiWidth, picture.m_uiHeight);
        ASSERT_EQ(picture.m_Texels.size(), size_t(picture.m_uiWidth) * picture.m_uiHeight);
        const uint32_t n = picture.m_uiWidth;
        // The arrow's shaft runs up from the centre: above it the arrow's colour, below it the disc's.
        const uint32_t uiAbove = picture.m_Texels[size_t(n / 4) * n + n / 2];
        EXPECT_EQ(uiAbove, picture.m_Texels[size_t(n / 2 - 2) * n + n / 2]) << i;
        EXPECT_NE(uiAbove, picture.m_Texels[size_t(3 * n / 4) * n + n / 2]) << i << ": the arrow points up";
        std::vector<std::vector<uint32_t>> turns = {picture.m_Texels};
        for (int k = 1; k < 4; ++k)
        {
            OvUiScreenPicture last = picture;
            last.m_Texels = turns.back();
            turns.push_back(QuarterTurn(last));
            for (int j = 0; j < k; ++j)
                EXPECT_NE(turns[k], turns[j]) << "glyph " << i << ": turn " << k << " looks like turn " << j;
        }
        for (const auto& other : seen)
            EXPECT_NE(other, picture.m_Texels) << "glyph " << i;
        seen.push_back(picture.m_Texels);
    }
}

TEST(MiniHackLooksTest, GlyphsTurnInPlaceAndWaitingGlyphsHideInTheStreamsMouth)
{
    const OvUiScreenDesc desc = OvMakeHackScreenDesc();
    EXPECT_EQ(desc.m_Pictures.size(), 11u);
    const OvUiScreenElement* pMouth = Find(desc, "LANE_MOUTH");
    ASSERT_NE(pMouth, nullptr);
    for (int i = 1; i <= 7; ++i)
    {
        const std::string number = (i < 10 ? "0" : "") + std::to_string(i);
        for (const std::string& name : {"BTNGLYPH" + number, "GLYPH" + number})
        {
            const OvUiScreenElement* pGlyph = Find(desc, name);
            ASSERT_NE(pGlyph, nullptr) << name;
            EXPECT_TRUE(pGlyph->m_bCentrePivot) << name << " turns about its centre";
        }
        // A lane's glyph waits at layout x 870 and arrives at 379 (the game moves it there).
        const OvUiScreenElement* pLane = Find(desc, "GLYPH" + number);
        EXPECT_LT(pMouth->m_uiPriority, pLane->m_uiPriority) << "the mouth draws in front";
        EXPECT_LE(pMouth->m_fX, 870.0f);
        EXPECT_GE(pMouth->m_fX + pMouth->m_fWidth, 870.0f + pLane->m_fWidth);
        EXPECT_LE(pMouth->m_fY, pLane->m_fY);
        EXPECT_GE(pMouth->m_fY + pMouth->m_fHeight, pLane->m_fY + pLane->m_fHeight);
        EXPECT_GT(pMouth->m_fX, 379.0f + pLane->m_fWidth) << "arrived glyphs show";
    }
    EXPECT_TRUE(Find(desc, "TARGETGLYPH")->m_bCentrePivot);
}

// At 1280 x 720 a player tells the glyphs apart: no two share a hue closely
// (their colours differ by at least 120 over the three channels), the lanes'
// glyphs are 28 pixels or more across and the buttons' 44 or more, and the
// field they cross is opaque.
TEST(MiniHackLooksTest, GlyphsAreLargeAndOfColoursFarApartOnAnOpaqueField)
{
    for (int i = 0; i < 11; ++i)
        for (int j = i + 1; j < 11; ++j)
        {
            int iDistance = 0;
            for (int iShift : {0, 8, 16})
                iDistance += std::abs(int((OV_HACK_GLYPH_COLOURS[i] >> iShift) & 0xFFu) -
                                      int((OV_HACK_GLYPH_COLOURS[j] >> iShift) & 0xFFu));
            EXPECT_GE(iDistance, 120) << "glyphs " << i << " and " << j;
        }
    const OvUiScreenDesc desc = OvMakeHackScreenDesc();
    for (int i = 1; i <= 7; ++i)
    {
        const std::string number = "0" + std::to_string(i);
        EXPECT_GE(Find(desc, "GLYPH" + number)->m_fWidth, 28.0f) << i;
        EXPECT_GE(Find(desc, "BTNGLYPH" + number)->m_fWidth, 44.0f) << i;
    }
    const OvUiScreenElement* pPanel = Find(desc, "PANEL");
    ASSERT_NE(pPanel, nullptr);
    EXPECT_EQ(pPanel->m_uiColour >> 24, 0xFFu) << "the room shows through the field";
}
