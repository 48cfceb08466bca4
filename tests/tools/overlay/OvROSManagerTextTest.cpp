// The overlay font and text: cell tables, the font texture and image, block
// alignment, screen text, world text and the glyph scale.
#include <gtest/gtest.h>

#include <string>

#include "render/OvDisplayList.h"
#include "render/gl/OvDefTextureNode.h"
#include "render/gl/OvResTexture.h"
#include "tests/tools/overlay/OvROSTestFixture.h"
#include "tools/overlay/OvROSFont.h"
#include "tools/overlay/OvROSGlyphTrimTable.h"
#include "world/OvCameraManager.h"
#include "world/OvSgCameraNode.h"

TEST_F(OvROSTest, LoadFontFillsTheCellTables)
{
    struct Case
    {
        uint32_t uiCode;
        float fU;
        float fV;
    };
    for (const Case& c : {Case{0x41, 0.0625f, 0.125f}, Case{0x20, 0.0f, 0.0f}, Case{0x1F, 0.0f, 0.0f},
                          Case{0x00, 0.0f, 0.0f}, Case{0xFF, 0.9375f, 0.8125f}})
    {
        SCOPED_TRACE(c.uiCode);
        EXPECT_FLOAT_EQ(m_pOverlay->m_afCellU[c.uiCode], c.fU);
        EXPECT_FLOAT_EQ(m_pOverlay->m_afCellV[c.uiCode], c.fV);
    }
    EXPECT_FLOAT_EQ(m_pOverlay->m_fCellWidth, 0.0625f);
    EXPECT_FLOAT_EQ(m_pOverlay->m_fCellHeight, 0.0625f);
}

TEST_F(OvROSTest, FontTextureIsNamedAndHoldsTheImageAsArgbWords)
{
    // The source image holds four bytes a texel in the order red, green, blue, alpha, while the
    // texture holds 32-bit words with alpha in the top byte and blue in the lowest. The loop
    // rebuilds each word by shifts, so the comparison doesn't depend on the byte order of the
    // machine.
    OvDefTextureNode* pTexture = m_pOverlay->m_pFontTexture;
    ASSERT_NE(pTexture, nullptr);
    EXPECT_STREQ(pTexture->GetName(), "OvT_Texture_OvROS_Font");
    EXPECT_EQ(pTexture->m_uiSamplerFlags & 0xFu, 0x5u);
    OvResTexture* pResource = pTexture->GetResource();
    ASSERT_NE(pResource, nullptr);
    EXPECT_EQ(pResource->m_uiWidth, 256u);
    EXPECT_EQ(pResource->m_uiHeight, 256u);
    ASSERT_NE(pResource->m_pData, nullptr);
    const auto* puiWords = reinterpret_cast<const uint32_t*>(pResource->m_pData);
    const uint8_t* pucImage = OvROSFontImage();
    for (uint32_t i = 0; i < 256 * 256; ++i)
    {
        const uint8_t* p = pucImage + 4 * i;
        const uint32_t uiExpected =
            (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[2]);
        // A fatal assertion ends the test at the first wrong texel; a non-fatal one could report
        // up to 65536 failures.
        ASSERT_EQ(puiWords[i], uiExpected) << i;
    }
    // A coloured graphic cell shows the exchange: the title bar is blue.
    const uint32_t uiTitle = (0x81 - 32) % 16 * 16 + 8 + ((0x81 - 32) / 16 * 16 + 8) * 256;
    // Code 0x81 is cell 97, column 1, row 6, and the added 8s pick the middle of the cell: texel
    // (24, 104), index 26648. The lowest byte of the word must be the image's third byte.
    EXPECT_EQ(puiWords[uiTitle] & 0xFFu, pucImage[4 * uiTitle + 2]);
    EXPECT_GT(puiWords[uiTitle] & 0xFFu, (puiWords[uiTitle] >> 16) & 0xFFu);

    // Loading again gives the same colours.
    std::vector<uint32_t> first(puiWords, puiWords + 256 * 256);
    // The words were copied to a vector first and the pointer is fetched anew below, so the
    // comparison holds even if loading replaces the texture and its data.
    m_pOverlay->LoadFont();
    ASSERT_NE(m_pOverlay->m_pFontTexture, nullptr);
    const auto* puiAgain = reinterpret_cast<const uint32_t*>(m_pOverlay->m_pFontTexture->GetResource()->m_pData);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), puiAgain));
}

TEST(OvROSFont, PrintableGlyphsHaveInkWithinTheirAdvanceAndOthersAreEmpty)
{
    const uint8_t* pucImage = OvROSFontImage();
    // Reads the alpha of texel (x, y) within a cell. Codes must be 32 or more, since the unsigned
    // subtraction would wrap round below that. 'A' is cell 33, so its texels start at (16, 32) in
    // the image.
    auto alphaAt = [pucImage](uint32_t uiCode, uint32_t x, uint32_t y) {
        const uint32_t uiCell = uiCode - 32;
        const uint32_t px = uiCell % 16 * 16 + x;
        const uint32_t py = uiCell / 16 * 16 + y;
        return pucImage[4 * (py * 256 + px) + 3];
    };
    for (uint32_t c = 0x21; c <= 0x7E; ++c)
    {
        uint32_t uiInk = 0;
        uint32_t uiRightmost = 0;
        for (uint32_t y = 0; y < 16; ++y)
            for (uint32_t x = 0; x < 16; ++x)
                if (alphaAt(c, x, y))
                {
                    ++uiInk;
                    // Adding 1 turns the column index into a width, which can be compared with the
                    // advance directly.
                    uiRightmost = std::max(uiRightmost, x + 1);
                }
        EXPECT_GT(uiInk, 0u) << c;
        // The trim table gives the columns cut from the right of a 16-wide cell. A trim of 7
        // leaves an advance of 9, so ink may reach column 8 at most; ink further right would run
        // into the next glyph.
        EXPECT_LE(uiRightmost, uint32_t(16 - OvROSGlyphTrimTable[c - 32])) << c;
    }
    for (uint32_t c : {0x20u, 0x7Fu, 0xB6u, 0xDFu, 0xF3u, 0xFFu})
        for (uint32_t y = 0; y < 16; ++y)
            for (uint32_t x = 0; x < 16; ++x)
                ASSERT_EQ(alphaAt(c, x, y), 0) << c;
    // The flat UV of the prim manager's fills lies inside the solid white cell.
    const uint32_t uiFlatX = uint32_t(OV_PRIM_FLAT_U * 256.0f);
    const uint32_t uiFlatY = uint32_t(OV_PRIM_FLAT_V * 256.0f);
    // Turns the texel position back into a character code: row times 16 plus column plus 32, the
    // reverse of the mapping in alphaAt.
    EXPECT_EQ((uiFlatY / 16) * 16 + uiFlatX / 16 + 32, OV_ROS_FONT_FLAT_CODE);
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x)
        {
            const uint8_t* p = pucImage + 4 * ((uiFlatY / 16 * 16 + y) * 256 + uiFlatX / 16 * 16 + x);
            // The AND of the four bytes is 255 only if every one of them is, so one comparison
            // covers colour and alpha. The whole cell is checked, not just the texel under the
            // flat UV.
            ASSERT_EQ(p[0] & p[1] & p[2] & p[3], 255) << x << ", " << y;
        }
    // The graphic cells the windows use have ink.
    for (uint32_t c : {0x80u, 0x81u, 0x82u, 0x83u, 0x90u, 0x91u, 0x93u, 0x94u, 0x95u, 0xA0u, 0xA9u, 0xAAu, 0xADu,
                       0xE0u, 0xF2u})
        EXPECT_NE(alphaAt(c, 15, 15) | alphaAt(c, 8, 8) | alphaAt(c, 0, 0) | alphaAt(c, 5, 5), 0) << c;
}

// The alignment value encodes both axes: value / 3 counts half widths to move left, value % 3 half
// heights to move up. For a block of 20 x 40, value 4 moves (100, 100) to (90, 80). The value 9 is
// out of range and must leave the point alone.
TEST_F(OvROSTest, AlignTextBlockMovesTheReferencePointToTheTopLeft)
{
    const float afExpected[10][2] = {{100, 100}, {100, 80}, {100, 60}, {90, 100}, {90, 80},
                                     {90, 60},   {80, 100}, {80, 80},  {80, 60},  {100, 100}};
    for (uint32_t a = 0; a < 10; ++a)
    {
        float afPoint[2] = {100.0f, 100.0f};
        m_pOverlay->AlignTextBlock(afPoint, a, 20.0f, 40.0f);
        EXPECT_FLOAT_EQ(afPoint[0], afExpected[a][0]) << a;
        EXPECT_FLOAT_EQ(afPoint[1], afExpected[a][1]) << a;
    }
}

TEST_F(OvROSTest, CentredTextOfTwoGlyphs)
{
    // All the positions below rest on a 16 x 16 glyph, so the test stops here if the fixture's
    // metrics differ.
    ASSERT_FLOAT_EQ(m_pOverlay->GetGlyphWidth(), 16.0f);
    ASSERT_FLOAT_EQ(m_pOverlay->GetGlyphHeight(), 16.0f);
    EXPECT_FLOAT_EQ(Text("AB", 100.0f, 100.0f, OV_ROS_ALIGN_CENTRE), 16.0f);
    const auto quads = Quads();
    ASSERT_EQ(quads.size(), 2u);
    // 'A' and 'B' advance 8 each, so the block is 16 wide and 16 high and starts at 100 - 8 on
    // both axes. The quads are still a full cell wide: the first ends at 108 while the second
    // begins at 100, and they overlap.
    EXPECT_FLOAT_EQ(quads[0].x0, 92.0f);
    EXPECT_FLOAT_EQ(quads[0].y0, 92.0f);
    EXPECT_FLOAT_EQ(quads[0].x1, 108.0f);
    EXPECT_FLOAT_EQ(quads[0].y1, 108.0f);
    EXPECT_FLOAT_EQ(quads[1].x0, 100.0f);
    // The texture coordinates lie 0.001 inside the cell's corner, not on it.
    EXPECT_FLOAT_EQ(quads[0].u, 0.0625f + 0.001f);
    EXPECT_FLOAT_EQ(quads[0].v, 0.125f + 0.001f);
    // One strip on the 2D material, drawn on the window's virtual screen.
    ASSERT_EQ(m_pRecorder->m_Strips.size(), 1u);
    EXPECT_EQ(m_pRecorder->m_Strips[0].m_pMaterial, m_pText);
    EXPECT_EQ(m_pRecorder->m_Strips[0].m_uiKind, OV_PRIM_TRIANGLE_STRIP);
    EXPECT_TRUE(m_pRecorder->m_Strips[0].m_bScreen);
    // The strip was recorded in screen space, but the mode must be off again afterwards, or later
    // primitives would be drawn in it too.
    EXPECT_FALSE(m_pPrims->IsScreenSpace());
}

// Each glyph has 4 vertices and 4 indices, and 2 more indices join it to the next: 4k + 2(k - 1) =
// 6k - 2. A strip has two triangles fewer than indices, hence 6k - 4. Two glyphs give 8 vertices,
// 10 indices and 8 triangles.
TEST_F(OvROSTest, StripCountsAndIndicesForKGlyphs)
{
    for (uint32_t k : {1u, 2u, 5u})
    {
        m_pRecorder->m_Strips.clear();
        Text(std::string(k, 'M').c_str(), 10.0f, 10.0f);
        ASSERT_EQ(m_pRecorder->m_Strips.size(), 1u);
        const OvRecordedStrip& rStrip = m_pRecorder->m_Strips[0];
        EXPECT_EQ(rStrip.m_uiVertices, 4 * k);
        EXPECT_EQ(rStrip.m_uiPrimitives, 6 * k - 4);
        EXPECT_EQ(rStrip.m_iIndices, int32_t(6 * k - 2));
        ASSERT_GE(rStrip.m_Indices.size(), 4u);
        EXPECT_EQ(rStrip.m_Indices[0], 0);
        EXPECT_EQ(rStrip.m_Indices[1], 1);
        EXPECT_EQ(rStrip.m_Indices[2], 3);
        EXPECT_EQ(rStrip.m_Indices[3], 2);
        // A single glyph has just four indices, so reading further would run off the end of the
        // list.
        if (k > 1)
        {
            // Repeating the last index of one glyph and the first of the next gives 0 1 3 2 2 4 4
            // 5 and so on. The triangles across the join have two equal corners and no area, so
            // the glyphs share a strip with nothing drawn between them.
            EXPECT_EQ(rStrip.m_Indices[4], 2);
            EXPECT_EQ(rStrip.m_Indices[5], 4);
            EXPECT_EQ(rStrip.m_Indices[6], 4);
        }
    }
}

TEST_F(OvROSTest, TwoLineBottomLeftTextIsRaisedTwoLinesAndDrawnCloser)
{
    Text("A\nB", 100.0f, 500.0f, OV_ROS_ALIGN_BOTTOM_LEFT);
    const auto quads = Quads();
    ASSERT_EQ(quads.size(), 2u);
    // Alignment counts two full lines of 16, but the pen steps down only 0.99 of a line. The lines
    // start at 468 and 483.84, so the block ends slightly above the reference point.
    EXPECT_FLOAT_EQ(quads[0].y0, 500.0f - 32.0f);
    EXPECT_FLOAT_EQ(quads[1].y0, 500.0f - 32.0f + 0.99f * 16.0f);
    EXPECT_FLOAT_EQ(quads[1].x0, 100.0f);
}

TEST_F(OvROSTest, MaximumCountsGlyphsAndSpacesNotNewlines)
{
    Text("a b c", 0.0f, 0.0f, 0, 3);
    auto quads = Quads();
    ASSERT_EQ(quads.size(), 2u);   // a, the space, b
    EXPECT_FLOAT_EQ(quads[1].x0, 7.0f + 8.0f);   // after a (7) and half a cell
    m_pRecorder->m_Strips.clear();
    // Newlines are free: a maximum of 2 reaches 'b' on the second line and stops before 'c'.
    Text("a\nb\nc", 0.0f, 0.0f, 0, 2);
    EXPECT_EQ(Quads().size(), 2u);
    m_pRecorder->m_Strips.clear();
    // A maximum of 0 means no glyphs at all; -1 is the value for no limit.
    Text("abc", 0.0f, 0.0f, 0, 0);
    EXPECT_TRUE(m_pRecorder->m_Strips.empty());
}

TEST_F(OvROSTest, AFirstLineWiderThanTheScreenEndsTheText)
{
    // 'M' advances 9: the 112th glyph passes 1000.
    std::string text(200, 'M');
    text += "\nshort";
    Text(text.c_str());
    const auto quads = Quads();
    // The 112th glyph starts at 111 x 9 = 999, still on the screen, and is drawn; the pen then
    // stands at 1008 and the text ends. The rest of the line and the second line are both dropped,
    // which the check of y0 below confirms.
    ASSERT_EQ(quads.size(), 112u);
    EXPECT_FLOAT_EQ(quads.back().x0, 111.0f * 9.0f);
    for (const Quad& q : quads)
        EXPECT_FLOAT_EQ(q.y0, 0.0f);
}

TEST_F(OvROSTest, StartsLeftOrAboveAreDrawnRightOrBelowAreNot)
{
    struct Case
    {
        float fX, fY;
        size_t uiQuads;
    };
    // The limit of 1000 is inclusive: a start at exactly 1000 is drawn, one at 1001 is not.
    // Negative starts are accepted, as part of the glyph or later glyphs may still be visible.
    for (const Case& c : {Case{-5.0f, 10.0f, 1}, Case{10.0f, -5.0f, 1}, Case{1001.0f, 10.0f, 0},
                          Case{10.0f, 1001.0f, 0}, Case{1000.0f, 1000.0f, 1}})
    {
        // The recorder keeps strips from earlier calls, so it is emptied to count this case alone.
        m_pRecorder->m_Strips.clear();
        Text("X", c.fX, c.fY);
        EXPECT_EQ(Quads().size(), c.uiQuads) << c.fX << ", " << c.fY;
    }
    // Right-aligned at the right edge starts left of it and is drawn.
    m_pRecorder->m_Strips.clear();
    Text("X", 1000.0f, 10.0f, OV_ROS_ALIGN_TOP_RIGHT);
    EXPECT_EQ(Quads().size(), 1u);
}

TEST_F(OvROSTest, EmptyOrBlankTextDrawsNothing)
{
    for (const char* pcText : {"", " ", "\n", " \n "})
        Text(pcText, 10.0f, 10.0f);
    // A null text must be accepted as well. The temporary array lives until the end of the full
    // expression, so its pointer is valid throughout the call.
    m_pOverlay->DrawDebugText(0xFFFFFFFFu, std::array<float, 4>{}.data(), 0, nullptr, -1);
    // Blank text must not even reserve room, so the glyphs have to be looked for before the
    // reservation is made.
    EXPECT_EQ(m_pRecorder->m_uiReservations, 0u);
    EXPECT_TRUE(m_pRecorder->m_Strips.empty());
}

TEST_F(OvROSTest, LongTextIsSplitOverReservations)
{
    // 600 glyphs over five lines of 120 'i's (each advances 4).
    std::string text;
    for (int i = 0; i < 5; ++i)
        text += std::string(120, 'i') + "\n";
    Text(text.c_str());
    // One reservation holds at most 500 glyphs. Joining indices exist only within a strip, so each
    // strip follows the 6k - 2 rule by itself: 2998 indices for the first, 598 for the second.
    ASSERT_EQ(m_pRecorder->m_Strips.size(), 2u);
    EXPECT_EQ(m_pRecorder->m_Strips[0].m_uiVertices, 4u * 500u);
    EXPECT_EQ(m_pRecorder->m_Strips[0].m_iIndices, 6 * 500 - 2);
    EXPECT_EQ(m_pRecorder->m_Strips[1].m_uiVertices, 4u * 100u);
    EXPECT_EQ(m_pRecorder->m_Strips[1].m_uiPrimitives, 6u * 100u - 4u);
    const auto quads = Quads();
    ASSERT_EQ(quads.size(), 600u);
    // The pen carries on over the split: glyph 500 is the 21st of the fifth line.
    EXPECT_FLOAT_EQ(quads[500].x0, 20.0f * 4.0f);
    EXPECT_FLOAT_EQ(quads[500].y0, 4.0f * 0.99f * 16.0f);
}

TEST_F(OvROSTest, GlyphScaleFollowsTheCurrentWindow)
{
    m_pScreenWindow->SetViewport(0.0f, 0.0f, 500.0f, 1000.0f);
    m_pOverlay->UpdateGlyphScale();
    // The virtual screen is 1000 units wide whatever the viewport. At 500 pixels a unit covers
    // half a pixel, so a glyph needs 32 units to stay 16 pixels wide.
    EXPECT_FLOAT_EQ(m_pOverlay->GetGlyphWidth(), 32.0f);
    EXPECT_FLOAT_EQ(m_pOverlay->GetGlyphHeight(), 16.0f);
    // A window or target of no size keeps the previous metrics.
    m_pScreenWindow->SetViewport(0.0f, 0.0f, 0.0f, 1000.0f);
    m_pOverlay->UpdateGlyphScale();
    EXPECT_FLOAT_EQ(m_pOverlay->GetGlyphWidth(), 32.0f);
    m_pScreenWindow->SetViewport(0.0f, 0.0f, 1000.0f, 1000.0f);
    m_pWindows->DefaultTargetHeight = 0;
    m_pOverlay->UpdateGlyphScale();
    // The viewport is 1000 wide again and would give 16, so a width of 32 shows that an unusable
    // target height holds back the width too.
    EXPECT_FLOAT_EQ(m_pOverlay->GetGlyphWidth(), 32.0f);
    m_pWindows->DefaultTargetHeight = 1000;
    // No current window: unchanged as well.
    m_pWindows->SetCurrentWindow(nullptr);
    m_pOverlay->UpdateGlyphScale();
    EXPECT_FLOAT_EQ(m_pOverlay->GetGlyphWidth(), 32.0f);
    m_pWindows->SetCurrentWindow(m_pScreenWindow);
}

TEST_F(OvROSTest, DrawGlyphDrawsOneQuadOfAnyCode)
{
    const float afAt[3] = {10.0f, 20.0f, 0.0f};
    // Code 5 falls back to the space's cell. Unlike the text functions, which skip blanks, this
    // one draws its quad even for an empty cell.
    m_pOverlay->DrawGlyph(0x05, afAt, 0xFF00FF00u);
    ASSERT_EQ(m_pRecorder->m_Strips.size(), 1u);
    EXPECT_EQ(m_pRecorder->m_Strips[0].m_uiVertices, 4u);
    EXPECT_EQ(m_pRecorder->m_Strips[0].m_uiPrimitives, 2u);
    const auto quads = Quads();
    EXPECT_FLOAT_EQ(quads[0].u, 0.001f);   // the empty cell of code 32
    EXPECT_FLOAT_EQ(quads[0].x1, 26.0f);
    EXPECT_EQ(m_pRecorder->m_Strips[0].m_Colours[3], 0xFF00FF00u);
}

// --- World text ------------------------------------------------------------------------------

class OvROSWorldTextTest : public OvROSTest
{
protected:
    void SetUp() override
    {
        OvROSTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // checked for before going on.
        if (HasFatalFailure())
            return;
        m_pCameras = OvCameraManager::Get();
        ASSERT_NE(m_pCameras, nullptr);
        m_pCamera = new OvSgCameraNode;
        // The fixture holds its own reference, so the camera outlives its time as the active one
        // and TearDown can release it.
        m_pCamera->AddRef();
        m_pCamera->NearZ = 5.0f;
        m_pCamera->FarZ = 105.0f;
        m_pCameras->SetActiveCamera(m_pCamera);
    }
    void TearDown() override
    {
        // The manager lets go of the camera before the fixture's reference is released. The
        // pointer is null if SetUp stopped early, as TearDown runs even then.
        if (m_pCameras)
            m_pCameras->SetActiveCamera(nullptr);
        OvNodeBase::Release(m_pCamera);
        OvROSTest::TearDown();
    }
    // Draws white text at (0, 0, fZ). Scale comes before count here but after it in DrawWorldText;
    // both are numbers that convert silently, so swapping them would still compile.
    void World(const char* pcText, float fZ, float fScale = 1.0f, int32_t iCount = -1, uint32_t uiAlign = 0)
    {
        const float afAt[3] = {0.0f, 0.0f, fZ};
        m_pOverlay->DrawWorldText(0xFFFFFFFFu, afAt, int32_t(uiAlign), pcText, iCount, fScale);
    }
    OvCameraManager* m_pCameras = nullptr;
    OvSgCameraNode* m_pCamera = nullptr;
};

TEST_F(OvROSWorldTextTest, NothingAtOrBehindTheNearDistance)
{
    // The near distance is 5 and counts as too close: a point exactly on it is rejected, one at
    // 5.5 is drawn.
    World("A", 5.0f);
    World("A", -10.0f);
    EXPECT_TRUE(m_pRecorder->m_Strips.empty());
    World("A", 5.5f);
    EXPECT_EQ(Quads().size(), 1u);
}

// Text of the room is drawn with the room: at the head of the list the game's
// screens draw in, so a mini-game's panel or the pause screen covers it; the
// overlay's own text stays on its list, over everything.
TEST_F(OvROSWorldTextTest, WorldTextGoesUnderTheScreensAndScreenTextOverThem)
{
    World("A", 10.0f);
    const float afAt[4] = {10.0f, 10.0f, 0.0f, 0.0f};
    m_pOverlay->DrawDebugText(0xFFFFFFFFu, afAt, 0, "B", -1);
    ASSERT_EQ(m_pRecorder->m_Strips.size(), 2u);
    EXPECT_EQ(m_pRecorder->m_Strips[0].m_uiList, uint32_t(RenderList_PostPostProc));
    EXPECT_TRUE(m_pRecorder->m_Strips[0].m_bUnderList);
    EXPECT_EQ(m_pRecorder->m_Strips[1].m_uiList, OV_PRIM_LIST_OVERLAY);
    EXPECT_FALSE(m_pRecorder->m_Strips[1].m_bUnderList);
    // Being under the list is a state of the recorder that outlasts a call, so world text has to
    // put it back or the screen text after it would go under the screens too.
    EXPECT_FALSE(m_pRecorder->IsUnderList()) << "left as it was";
}

TEST_F(OvROSWorldTextTest, ScaleWidensGlyphsLinesAndAdvances)
{
    World("A!\n B", 10.0f, 2.0f);
    const auto quads = Quads();
    // The space and the newline move the pen but give no quad, which leaves 'A', '!' and 'B'.
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_FLOAT_EQ(quads[0].x1 - quads[0].x0, 32.0f);
    EXPECT_FLOAT_EQ(quads[0].y1 - quads[0].y0, 32.0f);
    // 'A' advances 8 x 2; '!' is a glyph.
    EXPECT_FLOAT_EQ(quads[1].x0 - quads[0].x0, 16.0f);
    // The second line is 2 gh lower; its space advances gw.
    EXPECT_FLOAT_EQ(quads[2].y0 - quads[0].y0, 32.0f);
    EXPECT_FLOAT_EQ(quads[2].x0 - quads[0].x0, 16.0f);
    // Every glyph lies at the depth fraction of the point.
    const float fDepth = m_pCamera->WorldToScreen(OvVector3(0.0f, 0.0f, 10.0f)).z;
    // Only the one anchor point is projected, and the text is laid out flat from there, so all its
    // quads share a single depth.
    for (const Quad& q : quads)
        EXPECT_FLOAT_EQ(q.z, fDepth);
}

TEST_F(OvROSWorldTextTest, ExclamationMarkAdvancesThreeScaled)
{
    World("!!", 10.0f, 1.5f);
    const auto quads = Quads();
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_FLOAT_EQ(quads[1].x0 - quads[0].x0, 3.0f * 1.5f);
}

TEST_F(OvROSWorldTextTest, ALastLineWiderThanTheScreenDrawsNothing)
{
    std::string text = "ok\n" + std::string(120, 'M');   // 1080 units unscaled
    // Width is measured before scaling: 120 x 9 = 1080 is over 1000, though at a scale of 0.1 the
    // line would cover only 108 units. Only the last line decides, and the whole text is dropped
    // with it, even the short first line.
    World(text.c_str(), 10.0f, 0.1f);
    EXPECT_TRUE(m_pRecorder->m_Strips.empty());
    // The first line wide, the last short: drawn.
    text = std::string(120, 'M') + "\nok";
    World(text.c_str(), 10.0f, 0.1f);
    EXPECT_FALSE(m_pRecorder->m_Strips.empty());
}

TEST_F(OvROSWorldTextTest, TheByteCountBoundsTheText)
{
    // Not terminated within its count: only the counted bytes are read.
    const char acText[3] = {'A', 'B', 'C'};
    // The array has no terminator, so looking for one before applying the count would read past
    // its end.
    World(acText, 10.0f, 1.0f, 2);
    EXPECT_EQ(Quads().size(), 2u);
    m_pRecorder->m_Strips.clear();
    World("ABC", 10.0f, 1.0f, 0);
    EXPECT_TRUE(m_pRecorder->m_Strips.empty());
    // A negative count reads up to the terminator, while 0 above draws nothing.
    World("ABC", 10.0f, 1.0f, -1);
    EXPECT_EQ(Quads().size(), 3u);
}
