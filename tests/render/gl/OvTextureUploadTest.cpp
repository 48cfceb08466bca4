// The OpenGL texture resource: levels left out by the texture-size level, cube
// faces, flip-book frames, S3TC images with their true level sizes, the data-size
// check, and deletion; checked by reading the OpenGL textures back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OvTextureTestFixture.h"
#include "render/gl/OvDefRenderTargetTextureNode.h"
#include "tools/pack/OvPackTextureHeaders.h"

using TextureUploadTest = TextureTest;

namespace
{
// Format id 5 stores its texels in R, G, B, A byte order.
constexpr uint32_t kRGBA = 5;

// Gives one texel's bytes in the order kRGBA stores them. The result serves both as the fill of a
// packed level and as the repeating pattern IsSolid compares with; alpha is opaque unless given.
std::vector<uint8_t> Texel(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
    return {r, g, b, a};
}

// Each texel of the level has the colour.
::testing::AssertionResult IsSolid(const std::vector<uint8_t>& texels, const std::vector<uint8_t>& colour)
{
    // An empty read-back has to fail here, because the loop below would run zero times and report
    // success.
    if (texels.empty())
        return ::testing::AssertionFailure() << "no texels";
    for (size_t i = 0; i < texels.size(); ++i)
    {
        // The modulo repeats the colour over the whole level: with a four-byte colour, byte 6 is
        // the blue of the second texel and is compared with colour[2]. The match is exact, with no
        // tolerance.
        if (texels[i] != colour[i % colour.size()])
            return ::testing::AssertionFailure() << "byte " << i << " is " << int(texels[i]) << ", not "
                                                 << int(colour[i % colour.size()]);
    }
    return ::testing::AssertionSuccess();
}

// Gives each level its own colour, so a level uploaded to the wrong place shows up when it is read
// back: level 2 is (20, 180, 2, 255) and level 8 is (80, 120, 8, 255). Green reaches 0 at level
// 20, so the colours suit short mip chains like the ones here.
std::vector<std::vector<uint8_t>> LevelColours(uint32_t uiLevels)
{
    std::vector<std::vector<uint8_t>> colours;
    for (uint32_t i = 0; i < uiLevels; ++i)
        colours.push_back(Texel(uint8_t(10 * i), uint8_t(200 - 10 * i), uint8_t(i), 255));
    return colours;
}
}  // namespace

TEST(TextureSizeSkip, TheSettingLeavesOutTopLevelsButNeverTheLast)
{
    // This is a plain TEST without the fixture, so it has to put the global setting back itself.
    // The loop uses EXPECT, which does not leave the function, so the restore at the end is
    // reached after a mismatch too.
    const int32_t iSaved = OvTextureSizeLevel();
    struct Case
    {
        int32_t iSetting;
        uint32_t uiLevels;
        uint32_t uiSkip;
    };
    // The expected values follow one rule: clamp the setting to 0..3, skip 3 minus that many
    // levels, but at most levels - 1. Setting 0 with nine levels skips 3, with three levels only
    // 2. An image of one level or none skips 0, and -4 and 7 act like 0 and 3.
    for (const Case& c : {Case{0, 9, 3}, Case{0, 3, 2}, Case{1, 9, 2}, Case{2, 9, 1}, Case{3, 9, 0}, Case{1, 1, 0},
                          Case{0, 0, 0}, Case{-4, 9, 3}, Case{7, 9, 0}})
    {
        OvTextureSizeLevel() = c.iSetting;
        EXPECT_EQ(OvTextureSizeSkip(c.uiLevels), c.uiSkip) << c.iSetting << " " << c.uiLevels;
    }
    OvTextureSizeLevel() = iSaved;
}

TEST_F(TextureUploadTest, TextureSizeOneMovesDataLevelsTwoToEightIntoOpenGLLevelsZeroToSix)
{
    OV_REQUIRE_GL();
    // Setting 1 skips two levels, so the 256 x 256 image starts at its 64 x 64 level. The
    // fixture's TearDown restores the setting.
    OvTextureSizeLevel() = 1;
    const auto colours = LevelColours(9);
    const std::vector<uint8_t> pixels = OvPackSolidLevels(256, 256, 9, colours);
    OvDefTextureNode* pDef = Make("Levels", 256, 256, kRGBA, 9, pixels.data(), 0, uint32_t(pixels.size()));
    OvResTexture::CreateGLTexture(pDef->GetResource());
    const uint32_t uiName = pDef->GetResource()->GetName(0);
    ASSERT_NE(uiName, 0u);
    // OpenGL level n holds data level n + 2: level 0 is 64 wide with colours[2], and level 6 is 64
    // >> 6 = 1 wide with colours[8].
    for (int32_t iLevel = 0; iLevel <= 6; ++iLevel)
    {
        EXPECT_EQ(OvGLTestContext::TextureLevelParameter(uiName, iLevel, GL_TEXTURE_WIDTH), 64 >> iLevel) << iLevel;
        EXPECT_TRUE(IsSolid(OvGLTestContext::ReadTexture(uiName, iLevel), colours[size_t(iLevel) + 2])) << iLevel;
    }
    // A width of 0 means the level was not defined, so nothing was uploaded past the 1 x 1 level.
    EXPECT_EQ(OvGLTestContext::TextureLevelParameter(uiName, 7, GL_TEXTURE_WIDTH), 0);
    // The parameter query reads whichever texture is bound, so the texture is bound for it and
    // unbound afterwards. The maximum level must be the last one uploaded, since OpenGL's default
    // of 1000 says nothing about how many levels were left out.
    OvGL().BindTexture(GL_TEXTURE_2D, uiName);
    GLint iMaxLevel = -1;
    OvGL().GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &iMaxLevel);
    OvGL().BindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(iMaxLevel, 6);
}

TEST_F(TextureUploadTest, TextureSizeZeroOnAThreeLevelImageLeavesOutOnlyTwo)
{
    OV_REQUIRE_GL();
    // Setting 0 would skip three levels, but only three exist, so the skip stops at two and the 4
    // x 4 level remains.
    OvTextureSizeLevel() = 0;
    const auto colours = LevelColours(3);
    const std::vector<uint8_t> pixels = OvPackSolidLevels(16, 16, 3, colours);
    OvDefTextureNode* pDef = Make("Three", 16, 16, kRGBA, 3, pixels.data(), 0, uint32_t(pixels.size()));
    // The recorder starts just before the creation so that the uploads counted are those of this
    // texture. m_Ints is indexed by the position of the argument in the OpenGL call: 1 is the
    // level and 3 the width.
    OvGLRecorder recorder;
    OvResTexture::CreateGLTexture(pDef->GetResource());
    const auto uploads = recorder.Named("glTexImage2D");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].m_Ints[1], 0);   // OpenGL level 0
    EXPECT_EQ(uploads[0].m_Ints[3], 4);   // 16 >> 2
    EXPECT_TRUE(IsSolid(OvGLTestContext::ReadTexture(pDef->GetResource()->GetName(0), 0), colours[2]));
}

TEST_F(TextureUploadTest, CubeFacesComeFromTheirSixthOfTheDataInPlusXPlusYPlusZMinusXOrder)
{
    OV_REQUIRE_GL();
    OvTextureSizeLevel() = 3;
    std::vector<uint8_t> pixels;
    std::vector<std::vector<uint8_t>> faces;
    // Each face is one 8 x 8 level of 256 bytes, and the six are appended without gaps, so face k
    // starts at byte 256 * k. Red is 40 * k, up to 200, which tells the faces apart.
    for (uint8_t k = 0; k < 6; ++k)
    {
        faces.push_back(Texel(uint8_t(40 * k), uint8_t(k), 7, 255));
        const std::vector<uint8_t> face = OvPackSolidLevels(8, 8, 1, {faces.back()});
        pixels.insert(pixels.end(), face.begin(), face.end());
    }
    OvDefTextureNode* pCube =
        Make("Cube", 8, 8, kRGBA | 0x8000 | 0x4000000, 1, pixels.data(), 0, uint32_t(pixels.size()));
    OvResTexture::CreateGLTexture(pCube->GetResource());
    const uint32_t uiName = pCube->GetResource()->GetName(0);
    ASSERT_NE(uiName, 0u);
    // The data order differs from the order of OpenGL's face constants, which run +X, -X, +Y, -Y,
    // +Z, -Z. The face therefore has to be looked up in a table and cannot be computed as the
    // first constant plus k.
    const GLenum aeFaces[6] = {GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_POSITIVE_Y,
                               GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
                               GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z};
    for (int k = 0; k < 6; ++k)
        EXPECT_TRUE(IsSolid(OvGLTestContext::ReadTexture(uiName, 0, GL_RGBA, GL_UNSIGNED_BYTE, aeFaces[k],
                                                         GL_TEXTURE_CUBE_MAP),
                            faces[size_t(k)]))
            << "face " << k;

    // Without 0x4000000 a cube map gets no texture and binds name 0.
    OvDefTextureNode* pNoCube = Make("NoCube", 8, 8, kRGBA | 0x8000, 1, pixels.data(), 0, uint32_t(pixels.size()));
    OvResTexture::CreateGLTexture(pNoCube->GetResource());
    EXPECT_EQ(pNoCube->GetResource()->GetName(0), 0u);
}

TEST_F(TextureUploadTest, SeparateFramesGetOneTextureEachHoldingTheirOwnPixelsAndTilesShareOne)
{
    OV_REQUIRE_GL();
    OvTextureSizeLevel() = 3;
    std::vector<uint8_t> pixels;
    std::vector<std::vector<uint8_t>> frames;
    // Four 4 x 4 frames of 64 bytes lie one after another; frame 2 is (120, 9, 253, 255), so a
    // texture filled from the wrong offset fails its colour check.
    for (uint8_t k = 0; k < 4; ++k)
    {
        frames.push_back(Texel(uint8_t(60 * k), 9, uint8_t(255 - k), 255));
        const std::vector<uint8_t> frame = OvPackSolidLevels(4, 4, 1, {frames.back()});
        pixels.insert(pixels.end(), frame.begin(), frame.end());
    }
    OvDefTextureNode* pSeparate =
        Make("Separate", 4, 4, kRGBA, 1, pixels.data(), OvPackLevelsAndFrames(1, 4, true), uint32_t(pixels.size()));
    // The last frame is an index counted from 0, so four frames end at 3.
    pSeparate->MakeAnimation().m_uiLastFrame = 3;
    OvResTexture* pResource = pSeparate->GetResource();
    OvResTexture::CreateGLTexture(pResource);
    ASSERT_EQ(pResource->GetRuntimeData()->m_Names.size(), 4u);
    for (uint32_t k = 0; k < 4; ++k)
    {
        ASSERT_NE(pResource->GetName(k), 0u);
        EXPECT_TRUE(IsSolid(OvGLTestContext::ReadTexture(pResource->GetName(k), 0), frames[k])) << "frame " << k;
    }
    // Binding picks the current frame's texture.
    pSeparate->GetRuntime().m_fFrame = 2.7f;
    {
        // Frame 2.7 must select texture 2: the fraction is cut off, not rounded up to 3. The last
        // recorded bind is the one compared, because it decides what the unit ends up with.
        OvGLRecorder recorder;
        OvResTexture::BindToUnit(pSeparate, 1);
        const auto binds = recorder.Named("glBindTexture");
        ASSERT_FALSE(binds.empty());
        EXPECT_EQ(binds.back().m_Ints, (std::vector<int64_t>{GL_TEXTURE_2D, int64_t(pResource->GetName(2))}));
    }

    // The same frame count with the separate flag false: the frames share one image, so a single
    // texture name is expected instead of four.
    const std::vector<uint8_t> tiles = OvPackSolidLevels(8, 8, 1, {Texel(1, 2, 3)});
    OvDefTextureNode* pTiled =
        Make("Tiled", 8, 8, kRGBA, 1, tiles.data(), OvPackLevelsAndFrames(1, 4, false), uint32_t(tiles.size()));
    pTiled->MakeAnimation().m_uiLastFrame = 3;
    OvResTexture::CreateGLTexture(pTiled->GetResource());
    EXPECT_EQ(pTiled->GetResource()->GetRuntimeData()->m_Names.size(), 1u);
}

TEST_F(TextureUploadTest, CompressedImagesDecodeToTheirColoursAndAlphas)
{
    OV_REQUIRE_GL();
    OvTextureSizeLevel() = 3;
    struct Case
    {
        const char* pcName;
        std::vector<uint8_t> block;
        uint32_t uiFormat;
        bool bAlpha;
        std::vector<uint8_t> expected;
    };
    // The block colours are 5-6-5 values with one channel at full: 0xF800 is red, 0x07E0 green and
    // 0x001F blue. DXT1 and DXT3 use the same format value here and differ by the alpha flag
    // packed with the levels; DXT5 adds 0x200000. DXT3 stores four bits of alpha, so 8 becomes 8 *
    // 17 = 136, while DXT5 gives its 77 back unchanged.
    const std::vector<Case> cases = {
        {"DXT1", OvPackDxt1Block(0xF800), 1 | 0x400, false, Texel(255, 0, 0, 255)},
        {"DXT3", OvPackDxt3Block(0x07E0, 8), 1 | 0x400, true, Texel(0, 255, 0, 136)},
        {"DXT5", OvPackDxt5Block(0x001F, 77), 1 | 0x400 | 0x200000, true, Texel(0, 0, 255, 77)},
    };
    for (const Case& c : cases)
    {
        // Two levels, 8 x 8 and 4 x 4, take four blocks and one block. Both use the same block, so
        // both must decode to the same colour.
        const std::vector<uint8_t> pixels = OvPackCompressedLevels(8, 8, {c.block, c.block});
        OvDefTextureNode* pDef = Make(c.pcName, 8, 8, c.uiFormat, 2, pixels.data(),
                                      OvPackLevelsAndFrames(2, 0, false, 0, c.bAlpha), uint32_t(pixels.size()));
        OvResTexture::CreateGLTexture(pDef->GetResource());
        const uint32_t uiName = pDef->GetResource()->GetName(0);
        ASSERT_NE(uiName, 0u) << c.pcName;
        EXPECT_TRUE(IsSolid(OvGLTestContext::ReadTexture(uiName, 0), c.expected)) << c.pcName;
        EXPECT_TRUE(IsSolid(OvGLTestContext::ReadTexture(uiName, 1), c.expected)) << c.pcName;
    }
}

TEST_F(TextureUploadTest, CompressedLevelsBelowFourTexelsGoToOpenGLWithTheirTrueSize)
{
    OV_REQUIRE_GL();
    OvTextureSizeLevel() = 3;
    const std::vector<uint8_t> pixels =
        OvPackCompressedLevels(16, 16,
                               {OvPackDxt1Block(0xF800), OvPackDxt1Block(0xF800), OvPackDxt1Block(0xF800),
                                OvPackDxt1Block(0xF800), OvPackDxt1Block(0x07E0)});
    // DXT1 takes 8 bytes for each 4 x 4 block: 16 blocks, then 4, then 1. The 2 x 2 and 1 x 1
    // levels still occupy a whole block each. The last level alone is green, which lets the draw
    // below tell it from the red ones.
    ASSERT_EQ(pixels.size(), 128u + 32u + 8u + 8u + 8u);
    OvDefTextureNode* pDef =
        Make("Small", 16, 16, 1 | 0x400, 5, pixels.data(), OvPackLevelsAndFrames(5, 0, false, 0), uint32_t(pixels.size()));
    OvGLRecorder recorder;
    OvResTexture::CreateGLTexture(pDef->GetResource());
    const auto uploads = recorder.Named("glCompressedTexImage2DARB");
    ASSERT_EQ(uploads.size(), 5u);
    // Width and height must go on halving to 2 and 1 although the byte count stays at 8. Sending 4
    // for the small levels would break the mip chain and leave the texture incomplete for
    // mipmapped sampling. Arguments 3, 4 and 6 are width, height and image size.
    const int64_t aiSizes[5] = {16, 8, 4, 2, 1};
    const int64_t aiBytes[5] = {128, 32, 8, 8, 8};
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(uploads[i].m_Ints[1], int64_t(i));
        EXPECT_EQ(uploads[i].m_Ints[3], aiSizes[i]) << i;
        EXPECT_EQ(uploads[i].m_Ints[4], aiSizes[i]) << i;
        EXPECT_EQ(uploads[i].m_Ints[6], aiBytes[i]) << i;
    }
    EXPECT_EQ(OvGL().GetError(), GLenum(GL_NO_ERROR));

    // A minified draw samples the smallest level: the mip chain is complete.
    InitGLState();
    // A target of one pixel forces the strongest minification: 16 texels across one pixel is
    // log2(16) = 4, the 1 x 1 level.
    OvDefRenderTargetTextureNode* pTarget = dynamic_cast<OvDefRenderTargetTextureNode*>(
        Hold(m_pManager->CreateTexture("OnePixel", 1, 1, 1 | 0x2000, 1, nullptr, nullptr)));
    ASSERT_NE(pTarget, nullptr);
    pTarget->BeginRender(0);
    const float afIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    StageVertexProgramParameters(1, 4, afIdentity);
    FlushVertexProgramParameters(&VertexProgramDirtyRanges, true);
    OvGLEntryPoints& gl = OvGL();
    // With culling and depth testing off, neither the quad's winding nor an old depth value can
    // keep it from covering the pixel.
    gl.Disable(GL_CULL_FACE);
    gl.Disable(GL_DEPTH_TEST);
    BindTextureUnit(0, pDef->GetResource()->GetName(0));
    gl.Begin(GL_QUADS);
    gl.Color4f(1, 1, 1, 1);
    gl.TexCoord2f(0, 0);
    gl.Vertex4f(-1, -1, 0, 1);
    gl.TexCoord2f(1, 0);
    gl.Vertex4f(1, -1, 0, 1);
    gl.TexCoord2f(1, 1);
    gl.Vertex4f(1, 1, 0, 1);
    gl.TexCoord2f(0, 1);
    gl.Vertex4f(-1, 1, 0, 1);
    gl.End();
    uint8_t aucPixel[4] = {};
    gl.ReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, aucPixel);
    // Green proves that level 4 was sampled. Red would mean a larger level, and the zeros the
    // array starts with would mean that nothing was read.
    EXPECT_EQ(std::vector<uint8_t>(aucPixel, aucPixel + 4), Texel(0, 255, 0, 255));
    // Unit 0 and the framebuffer binding are put back so that later tests do not draw with this
    // texture or into this target.
    BindTextureUnit(0, 0);
    gl.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

// The sizes sit on or just below the limit. Four RGBA levels need 256 + 64 + 16 + 4 = 340 bytes,
// so 339 fails. Frames and faces multiply the need: four frames take 1024 and six faces 1536. Two
// DXT1 levels take 32 + 8 = 40. For the float formats, 64 texels need 512 bytes at 8 each or 1024
// at 16.
TEST_F(TextureUploadTest, DataShorterThanTheLevelsNeedGivesNoTextureAndAMessageNamingIt)
{
    OV_REQUIRE_GL();
    OvTextureSizeLevel() = 3;
    struct Case
    {
        const char* pcName;
        uint32_t uiFormat;
        uint32_t uiLevels;
        uint32_t uiLevelsAndFrames;
        uint32_t uiDataSize;
        bool bCreated;
    };
    // 8 x 8 RGBA: 256 bytes for one level, 336 for four; DXT1 8 x 8 with 2 levels: 40.
    const std::vector<Case> cases = {
        {"Exact", kRGBA, 4, 0, 340, true},
        {"ShortLevels", kRGBA, 4, 0, 339, false},
        {"ShortFrames", kRGBA, 1, OvPackLevelsAndFrames(1, 4, true), 4 * 256 - 4, false},
        {"ShortCube", kRGBA | 0x8000 | 0x4000000, 1, 0, 6 * 256 - 1, false},
        {"ShortBlocks", 1 | 0x400, 2, 0, 39, false},
        // Float rows are checked by what OpenGL reads: 8, 8 and 16 bytes a texel.
        {"Float10", 10, 1, 0, 512, true},
        {"ShortFloat10", 10, 1, 0, 511, false},
        {"ShortFloat16", 16, 1, 0, 256, false},
        {"Float17", 17, 1, 0, 1024, true},
        {"ShortFloat17", 17, 1, 0, 1023, false},
    };
    // The buffer is larger than the 1536 bytes of the biggest case, so the stated data size alone
    // decides the outcome, and a read past that size would still stay inside the buffer.
    std::vector<uint8_t> pixels(4096, 0x55);
    for (const Case& c : cases)
    {
        OvDefTextureNode* pDef = Make(c.pcName, 8, 8, c.uiFormat, c.uiLevels, pixels.data(), c.uiLevelsAndFrames,
                                      c.uiDataSize);
        // Output is captured around the creation alone, so a name found in it comes from that
        // call. The name must appear exactly when no texture was made.
        testing::internal::CaptureStdout();
        OvResTexture::CreateGLTexture(pDef->GetResource());
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(pDef->GetResource()->GetName(0) != 0, c.bCreated) << c.pcName;
        EXPECT_EQ(out.find(c.pcName) != std::string::npos, !c.bCreated) << c.pcName << ": " << out;
        if (!c.bCreated)
        {
            // A texture that could not be made must still bind, with name 0, so that the unit does
            // not keep the texture of an earlier draw.
            OvGLRecorder recorder;
            OvResTexture::BindToUnit(pDef, 0);
            const auto binds = recorder.Named("glBindTexture");
            ASSERT_FALSE(binds.empty());
            EXPECT_EQ(binds.back().m_Ints[1], 0) << c.pcName;
        }
    }
}

TEST_F(TextureUploadTest, DeletingTheRuntimeDataDeletesEveryFrameTextureOnce)
{
    OV_REQUIRE_GL();
    // Three frames of 4 x 4 x 4 = 64 bytes. With a single level nothing can be left out, so the
    // size level does not matter here.
    std::vector<uint8_t> pixels(3 * 64, 1);
    OvDefTextureNode* pDef =
        Make("Frames", 4, 4, kRGBA, 1, pixels.data(), OvPackLevelsAndFrames(1, 3, true), uint32_t(pixels.size()));
    OvResTexture* pResource = pDef->GetResource();
    OvResTexture::CreateGLTexture(pResource);
    OvGLRecorder recorder;
    pResource->DeleteRuntimeData();
    // One delete call is expected for each frame's name. The second DeleteRuntimeData finds no
    // run-time data and must add no call, so the count stays at 3.
    EXPECT_EQ(recorder.Named("glDeleteTextures").size(), 3u);
    EXPECT_EQ(pResource->GetRuntimeData(), nullptr);
    pResource->DeleteRuntimeData();
    EXPECT_EQ(recorder.Named("glDeleteTextures").size(), 3u);
}

TEST_F(TextureUploadTest, ASeparateFramesImageWithoutFramesStillLosesItsOneTexture)
{
    OV_REQUIRE_GL();
    std::vector<uint8_t> pixels(64, 1);
    // The separate flag is set with a frame count of 0, yet one texture is created. Deletion must
    // therefore go by the names that exist: a loop over the frame count would run zero times and
    // leak this one.
    OvDefTextureNode* pDef =
        Make("NoFrames", 4, 4, kRGBA, 1, pixels.data(), OvPackLevelsAndFrames(1, 0, true), uint32_t(pixels.size()));
    OvResTexture* pResource = pDef->GetResource();
    OvResTexture::CreateGLTexture(pResource);
    const uint32_t uiName = pResource->GetName(0);
    ASSERT_NE(uiName, 0u);
    OvGLRecorder recorder;
    pResource->DeleteRuntimeData();
    const auto deletes = recorder.Named("glDeleteTextures");
    ASSERT_EQ(deletes.size(), 1u);
    // Index 0 is the count passed to glDeleteTextures and index 1 the name. It is compared with
    // the name saved beforehand, as the resource's run-time data has been deleted by now.
    EXPECT_EQ(deletes[0].m_Ints[1], int64_t(uiName));
}
