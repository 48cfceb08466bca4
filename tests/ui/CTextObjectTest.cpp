// Text objects: string lookup and generators, and glyph layout and batching
// against a recording prim sink.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "runtime/OvTestTextureCreate.h"
#include "UiSceneTestSupport.h"
#include "render/gl/OvDefMaterialNodeBase.h"
#include "runtime/OvTextureCreateInterface.h"
#include "tools/pack/OvUiPackageDescription.h"
#include "ui/CTextObject.h"
#include "ui/CustomTextureManager.h"

using namespace uitest;

namespace
{
// Each image is 8 x 12 texels but the pen moves on by 10, so neighbouring glyphs have a gap of 2.
// With bImage false a glyph only moves the pen.
OvUiGlyphDesc Glyph(uint16_t usCode, const char* pcPage, uint16_t usX = 0, bool bImage = true)
{
    OvUiGlyphDesc g;
    g.m_usCode = usCode;
    g.m_uiPage = StringIdHash(pcPage);
    g.m_usX = usX;
    g.m_usWidth = 8;
    g.m_usHeight = 12;
    g.m_sAdvance = 10;
    g.m_bImage = bImage;
    return g;
}

// Hands out m_Text and counts how often it is asked, so that a test can see when the text object
// fetches its string.
class Generator : public CStringGenerator
{
public:
    void Generate(char* pcBuffer) override
    {
        ++m_iCalls;
        // No buffer size is passed in, so m_Text has to be short enough for the caller's buffer,
        // with its terminator.
        std::strcpy(pcBuffer, m_Text.c_str());
    }
    std::string m_Text;
    int m_iCalls = 0;
};

// Font 1 scaled to one pixel a unit on a 1280 x 720 scene: a, b, c on page
// "One", d on "Two", x on a page no table has, a space without image; the pair
// (a, b) kerned by -2; lines 16 apart. The text object 1 stands at (320, 360).
class CTextObjectTest : public UiSceneTest
{
protected:
    // Builds and activates a scene holding just this text object, and has to run before a test
    // uses m_pText. The rotation and x scale go into the key frame of track T, not into the font.
    void Build(const OvUiObject& text, float fRotation = 0.0f, float fScaleX = 1.0f)
    {
        RegisterCustomTextureHandler();
        GetUiLayoutView().m_bPrimTransformSet = 0;
        OvUiPackageWriter writer;
        OvUiPtexDesc ptex;
        ptex.m_Images.push_back(OvUiMakeDds(64, 64, OvUiDdsFormat::Argb32, 0xFFFFFFFF));
        ptex.m_Images.push_back(OvUiMakeDds(64, 64, OvUiDdsFormat::Argb32, 0xFFFFFFFF));
        OvUiTextureReference one, two;
        one.m_Name = "One";
        two.m_Name = "Two";
        two.m_uiImage = 1;
        ptex.m_References = {one, two};
        OvUiAddPtex(writer.m_Base, ptex);
        OvUiFontDesc font;
        font.m_uiId = 1;
        font.m_iLineHeight = 16;
        font.m_fScaleX = 1.0f / 1280.0f;
        font.m_fScaleY = 1.0f / 720.0f;
        font.m_Glyphs = {Glyph('a', "One", 0), Glyph('b', "One", 8), Glyph('c', "One", 16), Glyph('d', "Two"),
                         Glyph('x', "Gone"), Glyph(' ', "One", 0, false)};
        // With the advance of 10, b's pen position after a is 10 - 2 = 8 units along.
        font.m_Pairs = {{'a', 'b', -2}};
        OvUiAddFont(writer.m_Base, {font});
        OvUiAddText(writer.m_Base, {{1, "abc"}, {2, "ab\nc"}, {3, "abd"}, {4, "a c"}, {5, "axb"}, {6, "cc"}});
        OvUiKey at = Key(0);
        at.m_fX = 0.25f;
        at.m_fY = 0.5f;
        at.m_fRotation = fRotation;
        at.m_fScaleX = fScaleX;
        OvUiAddKeyFrames(writer.m_Base, {Track("T", {at})});
        OvUiAddObjects(writer.m_Base, {text});
        OvUiAddScenes(writer.m_Base, {Scene(1, {1})});
        m_pPackage = Load(writer);
        ASSERT_TRUE(m_Scenes.ActivateScene(1, true, 0));
        m_pText = static_cast<CTextObject*>(Find(1));
        ASSERT_NE(m_pText, nullptr);
    }
    static OvUiObject Text(uint32_t uiString, uint16_t usAlign = 0)
    {
        // The id has to be 1, since Build lists that as the scene's only root and looks it up
        // afterwards.
        OvUiObject o = Object(1, "TEXT", "T", 5);
        o.m_uiFont = 1;
        o.m_uiString = uiString;
        o.m_usAlign = usAlign;
        return o;
    }
    // Left and top of glyph g of batch b in layout pixels.
    float Left(size_t b, size_t g) const
    {
        // Glyphs have four vertices each, the first at the top left. The factor 1.28 turns the
        // 1000-unit space into 1280 pixels, and the subtraction removes the small fixed shift that
        // text vertices carry, about 0.195 pixels across and 0.694 down in Top. Quads are shifted
        // by half a pixel the other way instead.
        return m_Sink.m_Batches[b].m_Vertices[4 * g].m_fX * 1.28f - 0.25f * 0.78125f;
    }
    float Top(size_t b, size_t g) const
    {
        return m_Sink.m_Batches[b].m_Vertices[4 * g].m_fY * 0.72f - 0.5f * 1.3888888f;
    }
    // Sizes are in vertices, so 12 means three glyphs in one batch.
    std::vector<size_t> BatchSizes() const
    {
        std::vector<size_t> sizes;
        for (const auto& batch : m_Sink.m_Batches)
            sizes.push_back(batch.m_Vertices.size());
        return sizes;
    }

    OvTestTextureCreate m_Textures;
    UiPackage* m_pPackage = nullptr;
    CTextObject* m_pText = nullptr;
};

TEST_F(CTextObjectTest, GlyphsOfOnePageShareABatch)
{
    Build(Text(1));
    ASSERT_TRUE(m_pText->Draw());
    ASSERT_EQ(BatchSizes(), (std::vector<size_t>{12}));
    const RecordingPrimSink::Batch& batch = m_Sink.m_Batches[0];
    // Unlike the textured quads, glyph corners run top left, top right, bottom left, bottom right,
    // so the shared diagonal is 1 to 2.
    EXPECT_EQ(batch.m_Indices,
              (std::vector<uint16_t>{0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7, 8, 9, 10, 10, 9, 11}));
    EXPECT_EQ(batch.m_uiBucket, 10u);
    EXPECT_EQ(batch.m_Material.m_uiState & OV_MS_CULL_MASK, 1u);   // back faces culled
    EXPECT_EQ((batch.m_Material.m_uiState >> OV_MS_BLEND_FUNC_SHIFT) & 0x1Fu, 2u);
    EXPECT_NE(batch.m_Material.m_pTexture, nullptr);
    EXPECT_EQ(m_Sink.m_Calls.front(), "identity");
    // a at the pen, b advanced and kerned, c advanced.
    EXPECT_NEAR(Left(0, 0), 320.0f, 1e-2f);
    // 320 + 10 - 2 = 328 for b, then another full advance of 10 puts c at 338.
    EXPECT_NEAR(Left(0, 1), 328.0f, 1e-2f);
    EXPECT_NEAR(Left(0, 2), 338.0f, 1e-2f);
    EXPECT_NEAR(Top(0, 0), 360.0f, 1e-2f);
    // Half-texel UVs: b's image starts 8 texels in.
    EXPECT_FLOAT_EQ(batch.m_Vertices[4].m_fU, -0.5f / 64.0f + 8.0f / 64.0f);
    // Both edges move back by half a texel, which shifts the image rather than shrinking it: b
    // covers texels 8 to 16 and gets u from 7.5 / 64 to 15.5 / 64.
    EXPECT_FLOAT_EQ(batch.m_Vertices[5].m_fU, -0.5f / 64.0f + 16.0f / 64.0f);
    EXPECT_FLOAT_EQ(batch.m_Vertices[6].m_fV, -0.5f / 64.0f + 12.0f / 64.0f);
    EXPECT_EQ(batch.m_Vertices[0].m_uiColour, 0xFFFFFFFFu);
}

TEST_F(CTextObjectTest, PagesSpacesAndMissingPagesShapeTheBatches)
{
    Build(Text(3));
    m_pText->Draw();
    EXPECT_EQ(BatchSizes(), (std::vector<size_t>{8, 4}));   // a, b on one page, d on another
    EXPECT_NE(m_Sink.m_Batches[0].m_Material.m_pTexture, m_Sink.m_Batches[1].m_Material.m_pTexture);

    // The sink gathers batches over successive draws, so it is emptied before each new string.
    m_Sink.Clear();
    ASSERT_TRUE(m_pText->SetTextId(4));
    m_pText->Draw();
    ASSERT_EQ(BatchSizes(), (std::vector<size_t>{8}));   // the space only advances
    // a and the space advance by 10 each, which puts c at 340. The space does not split the batch
    // either.
    EXPECT_NEAR(Left(0, 1), 340.0f, 1e-2f);

    m_Sink.Clear();
    ASSERT_TRUE(m_pText->SetTextId(5));
    m_pText->Draw();
    // b is not drawn, although its own page exists: layout stops at x instead of skipping it.
    EXPECT_EQ(BatchSizes(), (std::vector<size_t>{4}));   // the text ends at x's missing page
}

TEST_F(CTextObjectTest, KerningIsNotScaledByTheKeyFrameScale)
{
    Build(Text(1), 0.0f, 2.0f);
    m_pText->Draw();
    ASSERT_EQ(BatchSizes(), (std::vector<size_t>{12}));
    // The advance doubles to 20 but the kerning stays at -2, giving 338; scaled kerning would give
    // 336.
    EXPECT_NEAR(Left(0, 1), 320.0f + 20.0f - 2.0f, 1e-2f);
    const UiPrimVertex* v = m_Sink.m_Batches[0].m_Vertices.data();
    EXPECT_NEAR((v[1].m_fX - v[0].m_fX) * 1.28f, 16.0f, 1e-2f);   // width x sx
}

TEST_F(CTextObjectTest, CentredLinesCentreOnTheirOwnWidths)
{
    Build(Text(2, 1));
    m_pText->Draw();
    // Both lines use the same page, yet each line gets a batch of its own.
    ASSERT_EQ(BatchSizes(), (std::vector<size_t>{8, 4}));
    // A line's width is the sum of its advances and kerning, 10 - 2 + 10 = 18, and half of it goes
    // to the left of the pen. The last glyph counts with its advance of 10, not its image width of
    // 8.
    EXPECT_NEAR(Left(0, 0), 320.0f - 9.0f, 1e-2f);    // "ab" is 18 wide
    EXPECT_NEAR(Left(1, 0), 320.0f - 5.0f, 1e-2f);    // "c" is 10 wide
    EXPECT_NEAR(Top(1, 0) - Top(0, 0), 16.0f, 1e-2f);

}

TEST_F(CTextObjectTest, FitScalesOnlyTextWiderThanTheFitWidth)
{
    // A fit width of 1/128 is 10 pixels, half of what "cc" needs, so the glyphs shrink from 8 to
    // 4. At 1/64 the text is exactly as wide as the limit and must stay unscaled.
    for (const auto& [fFit, fWidth] : {std::pair{1.0f / 64.0f, 8.0f}, std::pair{1.0f / 128.0f, 4.0f}})
    {
        OvUiObject text = Text(6);
        text.m_bFit = true;
        text.m_fFitWidth = fFit;   // "cc" is 20 wide: 1/64 of 1280 fits it exactly
        Build(text);
        m_Sink.Clear();
        m_pText->Draw();
        ASSERT_EQ(BatchSizes(), (std::vector<size_t>{8}));
        const UiPrimVertex* v = m_Sink.m_Batches[0].m_Vertices.data();
        EXPECT_NEAR((v[1].m_fX - v[0].m_fX) * 1.28f, fWidth, 1e-3f) << fFit;
        // Each pass builds a package of its own, so the previous one is dropped before the next
        // Build.
        TearDown();
        m_Packages.clear();
    }
}

TEST_F(CTextObjectTest, TextStandingOnItsSideIsNotDrawn)
{
    // At 89 degrees the cosine is still about 0.017, far above the limit, so the text is drawn
    // however narrow it looks.
    for (const auto& [fDegrees, bDrawn] : {std::pair{90.0f, false}, std::pair{89.0f, true}})
    {
        Build(Text(1), float(double(fDegrees) * M_PI / 180.0));
        m_Sink.Clear();
        if (!bDrawn)   // cos of the stored 90 degrees is below the limit
        {
            // A float cannot hold a quarter turn exactly, so the cosine comes out near -4.4e-8
            // rather than zero. The check makes sure the stored angle really falls under the limit
            // before the empty sink is put down to it.
            ASSERT_LT(std::fabs(std::cos(m_pText->m_State.m_fRotation)), 1.1920929e-7f);
        }
        m_pText->Draw();
        EXPECT_EQ(m_Sink.m_Batches.empty(), !bDrawn) << fDegrees;
        TearDown();
        m_Packages.clear();
    }
}

TEST_F(CTextObjectTest, StringIdsAndGenerators)
{
    Build(Text(1));
    const char* pcOld = m_pText->m_pcString;
    // An unknown string id is refused and the object keeps the very string it had, down to the
    // pointer.
    EXPECT_FALSE(m_pText->SetTextId(99));
    EXPECT_EQ(m_pText->m_pcString, pcOld);
    EXPECT_FALSE(m_Scenes.SetObjectTextId(2, 1));   // no such object
    EXPECT_STREQ(m_Scenes.GetSceneString(1, 2), "ab\nc");
    EXPECT_EQ(m_Scenes.GetSceneString(7, 2), nullptr);
    // 10 - 2 + 10 + 10 for "abc", kerning included.
    EXPECT_EQ(m_Scenes.MeasureTextObject(1), 28);

    Generator generator;
    generator.m_Text = "cc\nabc";
    ASSERT_TRUE(m_Scenes.SetTextObjectGenerator(1, &generator));
    EXPECT_EQ(m_Scenes.MeasureTextObject(1), 20);   // the first line
    m_pText->Draw();
    m_pText->Draw();
    // One measurement and two draws make three calls, so each draw asks for the text afresh.
    EXPECT_EQ(generator.m_iCalls, 3);
    // The sink was not emptied between the draws, so the two lines, "cc" with 8 vertices and "abc"
    // with 12, appear twice.
    EXPECT_EQ(BatchSizes(), (std::vector<size_t>{8, 12, 8, 12}));
    // A string id detaches the generator.
    ASSERT_TRUE(m_Scenes.SetObjectTextIdFromScene(1, 6, 1));
    EXPECT_EQ(m_pText->m_pGenerator, nullptr);
    // String 6 exists, but there is no scene 9 to take it from.
    EXPECT_FALSE(m_Scenes.SetObjectTextIdFromScene(1, 6, 9));
}
}  // namespace

namespace
{
using DescribedTextTest = UiSceneTest;

TEST_F(DescribedTextTest, FontsStringsAndTextObjectsComeFromTheDescription)
{
    // In this raw string the object's name has two backslashes, and the parser reads the pair as
    // one: the ordinary literal "MENU\\TITLE" used for the lookup below has a single backslash and
    // must give the same id. The page needs no texture, since the text is measured but not drawn.
    const char* pcText = R"(track name="Still"
key frame=0
font id=3 lineheight=16
glyph code=65 page="Page" width=8 height=12 advance=10
glyph code=66 page="Page" width=8 height=12 advance=12
kerning first=65 second=66 adjust=-3
string name="TITLE" text="AB"
object name="MENU\\TITLE" kind=TEXT track="Still" font=3 string="TITLE" align=1
scene name="MENU" roots="MENU\\TITLE"
)";
    OvUiPackageWriter writer;
    std::string error;
    ASSERT_TRUE(OvParseUiPackageDescription(pcText, writer, error)) << error;
    Load(writer);
    ASSERT_TRUE(m_Scenes.ActivateScene(OvUiId("MENU"), true, 0));
    // A advances by 10 and B by 12, with -3 of kerning between them: 19.
    EXPECT_EQ(m_Scenes.MeasureTextObject(OvUiId("MENU\\TITLE")), 19);
    EXPECT_STREQ(m_Scenes.GetSceneString(OvUiId("MENU"), OvUiId("TITLE")), "AB");

    OvUiPackageWriter broken;
    // A glyph line that stands alone, with no font before it, makes the parse fail.
    EXPECT_FALSE(OvParseUiPackageDescription("glyph code=65\n", broken, error));
}
}  // namespace
