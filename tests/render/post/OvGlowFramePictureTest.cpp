// Bloom and glow end to end under Xvfb (64 x 36, the window manager's frame, so
// that the bloom's levels run 8 x 4 down to 1 x 1):
// a white square on black whose material has the "Bloom" bit, in a scene with a
// bloom filter and a bloom node, and the same square with the "Glow" bit, each
// gain a halo that matches a model of the passes on the CPU (bilinear copies
// between levels, the nine-tap blurs, the tinted additive composite), within
// 2/255; without the bloom node and with an empty glow list the frame is the
// square alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "OvSfxPictureFixture.h"
#include "core/OvSgTransformNode.h"
#include "render/OvDisplayListStandIns.h"
#include "render/gl/OvMaterialManager.h"
#include "render/post/OvSfxPasses.h"
#include "render/post/OvSgBloom.h"
#include "render/post/OvSgBloomFilter.h"
#include "render/post/OvSgGlow.h"
#include "tools/pack/OvPackSfxPrograms.h"

namespace
{
constexpr float kDepth = 10.0f;
constexpr float kHalf = 0.7f;
constexpr float kOffsetX = 1.5f;
constexpr float kOffsetY = 2.0f;
// A window wider than high: the bloom's smallest level is a single row.
constexpr int kWidth = kPictureSize;
constexpr int kHeight = 36;

float Quantise(float f)
{
    return std::round(std::fmin(std::fmax(f, 0.0f), 1.0f) * 255.0f) / 255.0f;
}

// An RGB picture in [0, 1], rows bottom up as the targets hold them.
struct Image
{
    int m_iWidth = 0;
    int m_iHeight = 0;
    std::vector<float> m_Values;   // r, g, b per texel

    Image(int iWidth, int iHeight) : m_iWidth(iWidth), m_iHeight(iHeight), m_Values(size_t(iWidth * iHeight * 3)) {}
    float& At(int x, int y, int c) { return m_Values[size_t((y * m_iWidth + x) * 3 + c)]; }
    float Texel(int x, int y, int c) const
    {
        x = std::min(std::max(x, 0), m_iWidth - 1);
        y = std::min(std::max(y, 0), m_iHeight - 1);
        return m_Values[size_t((y * m_iWidth + x) * 3 + c)];
    }
    // Linear filtering with clamped edges at texture coordinates (u, v).
    float Sample(float u, float v, int c) const
    {
        const float fx = u * float(m_iWidth) - 0.5f;
        const float fy = v * float(m_iHeight) - 0.5f;
        const int x0 = int(std::floor(fx));
        const int y0 = int(std::floor(fy));
        const float ax = fx - float(x0);
        const float ay = fy - float(y0);
        const float fBottom = Texel(x0, y0, c) * (1.0f - ax) + Texel(x0 + 1, y0, c) * ax;
        const float fTop = Texel(x0, y0 + 1, c) * (1.0f - ax) + Texel(x0 + 1, y0 + 1, c) * ax;
        return fBottom * (1.0f - ay) + fTop * ay;
    }
};

Image FromPixels(const Pixels& pixels)
{
    const int iWidth = pixels.m_iWidth;
    const int iHeight = iWidth > 0 ? int(pixels.m_Bytes.size() / 4 / size_t(iWidth)) : 0;
    Image image(iWidth, iHeight);
    for (int y = 0; y < iHeight; ++y)
        for (int x = 0; x < iWidth; ++x)
        {
            const Rgba p = pixels.At(x, y);
            image.At(x, y, 0) = float(p.r) / 255.0f;
            image.At(x, y, 1) = float(p.g) / 255.0f;
            image.At(x, y, 2) = float(p.b) / 255.0f;
        }
    return image;
}

// The whole of the source drawn over a target of another size.
Image Resample(const Image& source, int iWidth, int iHeight)
{
    Image out(iWidth, iHeight);
    for (int y = 0; y < iHeight; ++y)
        for (int x = 0; x < iWidth; ++x)
            for (int c = 0; c < 3; ++c)
                out.At(x, y, c) = Quantise(
                    source.Sample((float(x) + 0.5f) / float(iWidth), (float(y) + 0.5f) / float(iHeight), c));
    return out;
}

// Programs 15 and 16: nine taps one texel apart, clamped.
Image Blur(const Image& source, const float (&afWeights)[4], bool bHorizontal)
{
    Image out(source.m_iWidth, source.m_iHeight);
    for (int y = 0; y < source.m_iHeight; ++y)
        for (int x = 0; x < source.m_iWidth; ++x)
            for (int c = 0; c < 3; ++c)
            {
                float f = source.Texel(x, y, c) * OV_SFX_BLUR_CENTRE;
                for (int k = 1; k <= 4; ++k)
                {
                    const int dx = bHorizontal ? k : 0;
                    const int dy = bHorizontal ? 0 : k;
                    f += (source.Texel(x + dx, y + dy, c) + source.Texel(x - dx, y - dy, c)) * afWeights[k - 1];
                }
                out.At(x, y, c) = Quantise(f);
            }
    return out;
}

Image BlurBothWays(const Image& level)
{
    float afWeights[4];
    for (int i = 0; i < 4; ++i)
        afWeights[i] = 0.4f * OvSgBloom::GaussianWeight(0.25f * float(i + 1), 0.0f, 0.8f);
    return Blur(Blur(level, afWeights, true), afWeights, false);
}

// Program 20 over a frame: each level sampled at the frame's texel centres,
// times the tint, added and stored.
void AddLevel(Image& rFrame, const Image& level, float fTint)
{
    for (int y = 0; y < rFrame.m_iHeight; ++y)
        for (int x = 0; x < rFrame.m_iWidth; ++x)
            for (int c = 0; c < 3; ++c)
                rFrame.At(x, y, c) = Quantise(
                    rFrame.At(x, y, c) + fTint * level.Sample((float(x) + 0.5f) / float(rFrame.m_iWidth),
                                                              (float(y) + 0.5f) / float(rFrame.m_iHeight), c));
}

// The largest difference over all pixels and channels, in 1/255.
int MaxDifference(const Image& model, const Pixels& got, int* piX, int* piY)
{
    int iWorst = 0;
    for (int y = 0; y < model.m_iHeight; ++y)
        for (int x = 0; x < model.m_iWidth; ++x)
        {
            const Rgba p = got.At(x, y);
            const int aiGot[3] = {p.r, p.g, p.b};
            for (int c = 0; c < 3; ++c)
            {
                const int iDiff = std::abs(int(std::lround(model.Texel(x, y, c) * 255.0f)) - aiGot[c]);
                if (iDiff > iWorst)
                {
                    iWorst = iDiff;
                    *piX = x;
                    *piY = y;
                }
            }
        }
    return iWorst;
}

class OvWidePictureApp : public OvPictureApp
{
public:
    void LoadSettings() override
    {
        OvPictureApp::LoadSettings();
        m_iHeight = kHeight;
    }
};
}  // namespace

class OvGlowFramePictureTest : public OvSfxPictureFixture
{
protected:
    std::unique_ptr<OvApp> MakeApp() override { return std::make_unique<OvWidePictureApp>(); }
    // The middle of the square's white pixels in a picture (rows from the bottom).
    void FindSquare(const Pixels& picture)
    {
        int iCount = 0, iSumX = 0, iSumY = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (picture.At(x, y).r == 255)
                {
                    iSumX += x;
                    iSumY += y;
                    ++iCount;
                }
        ASSERT_GT(iCount, 4) << "no square";
        m_iSquareX = iSumX / iCount;
        m_iSquareY = iSumY / iCount;
        // Above and beside the middle, so that a copy upside down or mirrored shows.
        ASSERT_GT(m_iSquareY, kHeight / 2 + 2);
        ASSERT_LT(m_iSquareX, kWidth / 2 - 2);
        ASSERT_GE(m_iSquareX, 8 + 4) << "no room for the halo's pixel beside it";
    }
    int m_iSquareX = 0;
    int m_iSquareY = 0;
    void SetUp() override
    {
        OvSfxPictureFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        WriteGlowPrograms();
        ASSERT_FALSE(HasFatalFailure());
        // The executor draws the glow list with each entry's own material here.
        OvDisplayListEffectsStandIn& rFx = OvGetDisplayListEffectsStandIn();
        m_pSavedGlowAdd = rFx.m_pGlowAddMaterial;
        m_pSavedGlowSub = rFx.m_pGlowSubMaterial;
        rFx.m_pGlowAddMaterial = rFx.m_pGlowSubMaterial = nullptr;
        ASSERT_EQ(m_pSfx->CreateRuntimeData(), 1);
    }
    void TearDown() override
    {
        OvDisplayListEffectsStandIn& rFx = OvGetDisplayListEffectsStandIn();
        rFx.m_pGlowAddMaterial = m_pSavedGlowAdd;
        rFx.m_pGlowSubMaterial = m_pSavedGlowSub;
        OvSfxPictureFixture::TearDown();
    }
    // White squares at the middle of a black window, the first with a plain
    // material, the second with the bit asked for; each instance is drawn
    // while its ActiveRender flag is set.
    void LoadSquares(bool bBloom, bool bGlow)
    {
        OvLevelImageBuilder level;
        level.m_Textures = {{"Halo_Tex_White", 4, 4, false, OvRGBA(255, 255, 255, 255)}};
        OvLevelMaterial plain{"Halo_Plain", 0, false, true};
        OvLevelMaterial effect{"Halo_Effect", 0, false, true};
        effect.m_bBloom = bBloom;
        effect.m_bGlow = bGlow;
        level.m_Materials = {plain, effect};
        const float h = kHalf;
        const float afCorners[4][3] = {{h, h, 0.0f}, {-h, h, 0.0f}, {-h, -h, 0.0f}, {h, -h, 0.0f}};
        for (int i = 0; i < 2; ++i)
        {
            OvLevelMesh square = OvLevelMesh::Quad(i == 0 ? "Halo_Plain_Square" : "Halo_Effect_Square", afCorners,
                                                   OvRGBA(255, 255, 255, 255), i);
            // Above and beside the middle: a level drawn upside down or mirrored shows.
            square.m_afPosition[0] = kOffsetX;
            square.m_afPosition[1] = kOffsetY;
            square.m_afPosition[2] = kDepth;
            level.m_Meshes.push_back(square);
        }
        WriteCachePrograms({m_pBlits->GetBlitMaterial()->m_Key, MakePictureKey(kPictureEntityKey)});
        LoadLevel(level, "Halo");
        ASSERT_EQ(m_Instances.size(), 2u);
        m_pWindow->ClearColour = OvfRGBA(0.0f, 0.0f, 0.0f, 1.0f);
        ShowEffectSquare(false);
    }
    void ShowEffectSquare(bool bEffect)
    {
        m_Instances[0]->m_uiBaseFlags = bEffect ? (m_Instances[0]->m_uiBaseFlags & ~Bnf_ActiveRender)
                                                : (m_Instances[0]->m_uiBaseFlags | Bnf_ActiveRender);
        m_Instances[1]->m_uiBaseFlags = bEffect ? (m_Instances[1]->m_uiBaseFlags | Bnf_ActiveRender)
                                                : (m_Instances[1]->m_uiBaseFlags & ~Bnf_ActiveRender);
    }
    template <class T>
    T* AddEffect()
    {
        T* pNode = Hold(new T);
        pNode->m_uiBaseFlags &= ~Bnf_ResetPending;
        EXPECT_EQ(pNode->CreateRuntimeData(), 1);
        m_pScene->AddChild(pNode);
        m_Instances.push_back(pNode);
        return pNode;
    }
    Pixels Picture() { return ReadTarget(m_pBackBuffer); }

    OvNodeBase* m_pSavedGlowAdd = nullptr;
    OvNodeBase* m_pSavedGlowSub = nullptr;
};

TEST_F(OvGlowFramePictureTest, BloomOfTheSquareMatchesTheModelOfItsPasses)
{
    LoadSquares(true, false);
    ASSERT_FALSE(HasFatalFailure());
    AddEffect<OvSgBloomFilter>();
    OvSgBloom* pBloom = AddEffect<OvSgBloom>();
    RunFrames(3);
    const Pixels plain = Picture();
    ASSERT_EQ(plain.m_iWidth, kWidth);
    ASSERT_EQ(plain.m_Bytes.size(), size_t(kWidth) * kHeight * 4);
    FindSquare(plain);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(plain.At(m_iSquareX, m_iSquareY).r, 255) << "the square";
    EXPECT_EQ(plain.At(4, 4).r, 0) << "the black around it";
    EXPECT_EQ(plain.At(m_iSquareX - 8, m_iSquareY).r, 0) << "no bloom source, no halo";

    ShowEffectSquare(true);
    RunFrames(3);
    const Pixels bloomed = Picture();
    ASSERT_NE(m_pSfx->m_pBloomTexture, nullptr);
    const Image source = FromPixels(ReadTarget(m_pSfx->m_pBloomTexture));
    ASSERT_EQ(source.m_iHeight, kHeight);
    EXPECT_GT(source.Texel(m_iSquareX, m_iSquareY, 0), 0.99f) << "the square in the bloom texture";
    EXPECT_LT(source.Texel(4, 4, 0), 0.01f);
    EXPECT_LT(source.Texel(m_iSquareX, kHeight - 1 - m_iSquareY, 0), 0.01f) << "the filter's copy upside down";
    EXPECT_LT(source.Texel(kWidth - 1 - m_iSquareX, m_iSquareY, 0), 0.01f) << "the filter's copy mirrored";

    Image model = FromPixels(plain);
    Image level = source;
    for (uint32_t i = 0; i < 4; ++i)
    {
        const OvSfxBloomLevelSize size = OvSfxBloomLevel(kWidth, kHeight, i);
        level = BlurBothWays(Resample(level, int(size.m_uiWidth), int(std::max(size.m_uiHeight, 1u))));
        AddLevel(model, level, pBloom->FinalBloomColourM1.r);
    }
    int iX = 0, iY = 0;
    EXPECT_LE(MaxDifference(model, bloomed, &iX, &iY), 2) << "at " << iX << ", " << iY << ": " << bloomed.At(iX, iY);
    EXPECT_GT(bloomed.At(m_iSquareX - 8, m_iSquareY).r, plain.At(m_iSquareX - 8, m_iSquareY).r) << "a halo beside the square";
}

TEST_F(OvGlowFramePictureTest, GlowOfTheSquareMatchesTheModelOfItsPasses)
{
    LoadSquares(false, true);
    ASSERT_FALSE(HasFatalFailure());
    // An empty glow list: the default glow draws nothing, the square stands alone.
    ASSERT_NE(m_pSfx->m_pDefaultGlow, nullptr);
    RunFrames(3);
    const Pixels plain = Picture();
    FindSquare(plain);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(plain.At(m_iSquareX, m_iSquareY).r, 255);
    EXPECT_EQ(plain.At(m_iSquareX - 8, m_iSquareY).r, 0);

    ShowEffectSquare(true);
    RunFrames(3);
    const Pixels glowing = Picture();
    // The glow texture: the square, its half- and quarter-size blurs added, and
    // the square drawn again by the second pass. Each stage is checked against
    // the model of its pass over what the stage before left in the pool, so
    // that rounding does not pile up through the chain.
    int iX = 0, iY = 0;
    const Image square = FromPixels(plain);
    const Pixels halfPixels = ReadTarget(OvGetPooledScreenTarget(OV_SFX_LEVEL_CATEGORY, kWidth / 2, kHeight / 2, 0));
    const Pixels quarterPixels =
        ReadTarget(OvGetPooledScreenTarget(OV_SFX_LEVEL_CATEGORY, kWidth / 4, kHeight / 4, 0));
    const Image half = FromPixels(halfPixels);
    const Image quarter = FromPixels(quarterPixels);
    ASSERT_EQ(half.m_iHeight, kHeight / 2);
    ASSERT_EQ(quarter.m_iHeight, kHeight / 4);
    EXPECT_LE(MaxDifference(BlurBothWays(Resample(square, kWidth / 2, kHeight / 2)), halfPixels, &iX, &iY), 2)
        << "half level at " << iX << ", " << iY;
    EXPECT_LE(MaxDifference(BlurBothWays(Resample(half, kWidth / 4, kHeight / 4)), quarterPixels, &iX, &iY), 2)
        << "quarter level at " << iX << ", " << iY;
    Image glow = square;
    AddLevel(glow, half, 1.0f);
    AddLevel(glow, quarter, 1.0f);
    const Pixels glowPixels = ReadTarget(m_pSfx->m_pGlowTexture);
    EXPECT_LE(MaxDifference(glow, glowPixels, &iX, &iY), 2) << "glow texture at " << iX << ", " << iY;
    Image model = square;
    AddLevel(model, FromPixels(glowPixels), 1.0f);
    EXPECT_LE(MaxDifference(model, glowing, &iX, &iY), 2) << "at " << iX << ", " << iY << ": " << glowing.At(iX, iY);
    EXPECT_GT(glowing.At(m_iSquareX - 8, m_iSquareY).r, plain.At(m_iSquareX - 8, m_iSquareY).r) << "a halo beside the square";
}

// With the material manager's glow built-ins handed to the executor, the glow
// list is drawn with them, not with the entries' own materials: the glow-add
// built-in draws the square into the glow texture with the square material's
// glow colours, and the glow-sub built-in's second pass takes the square back
// out, where the square's own material drew it again. The materials read the
// glow pass from the window being drawn.
TEST_F(OvGlowFramePictureTest, TheGlowListDrawsWithTheGlowBuiltIns)
{
    OvMaterialManager* pMaterials = OvMaterialManager::Get();
    ASSERT_NE(pMaterials, nullptr);
    ASSERT_EQ(pMaterials->GetBuiltIn(OV_MATERIAL_GLOW_ADD), nullptr);
    LoadSquares(false, true);
    ASSERT_FALSE(HasFatalFailure());
    ShowEffectSquare(true);
    // Without them, the entries' own materials: both passes draw the square.
    RunFrames(3);
    FindSquare(Picture());
    ASSERT_FALSE(HasFatalFailure());
    const Pixels own = ReadTarget(m_pSfx->m_pGlowTexture);
    EXPECT_EQ(own.At(m_iSquareX, m_iSquareY).r, 255);
    EXPECT_GT(own.At(m_iSquareX + 6, m_iSquareY).r, 30) << "the halo";

    // The built-ins as the manager's runtime data makes them, handed over as
    // they are made; let go at the end.
    ASSERT_NE(OvTextureManager::Get()->GetNullWhite(), nullptr);
    ASSERT_EQ(pMaterials->CreateBuiltInMaterials(), 1);
    struct Releasing
    {
        OvMaterialManager* m_p;
        ~Releasing() { m_p->DeleteMaterials(); }
    } releasing{pMaterials};
    OvDefMaterialNode* pGlowAdd = pMaterials->GetBuiltIn(OV_MATERIAL_GLOW_ADD);
    const OvDisplayListEffectsStandIn& rFx = OvGetDisplayListEffectsStandIn();
    ASSERT_EQ(rFx.m_pGlowAddMaterial, pGlowAdd);
    ASSERT_EQ(rFx.m_pGlowSubMaterial, pMaterials->GetBuiltIn(OV_MATERIAL_GLOW_SUB));
    // The entity programs for the key the glow built-ins complete to on the square.
    uint32_t auiGlowKey[8];
    std::copy(std::begin(kPictureEntityKey), std::end(kPictureEntityKey), auiGlowKey);
    auiGlowKey[0] = (kPictureEntityKey[0] & ~0xFFFFu) | pGlowAdd->m_Key.m_auiWords[0];
    std::string error;
    ASSERT_TRUE(WriteShaderCacheFiles("Data/ShaderCache", auiGlowKey, OvGetShaderCacheQualityLevel(), 0,
                                      kPictureVertex3D, kPictureFragment3D, &error))
        << error;
    LoadShaderCache();
    // The draw sets the glow-add material's colours from the square's material.
    pGlowAdd->ColourMul = OvfRGBA(0.0f, 0.0f, 0.0f, 0.0f);
    RunFrames(3);
    const Pixels builtIn = ReadTarget(m_pSfx->m_pGlowTexture);
    EXPECT_LE(builtIn.At(m_iSquareX, m_iSquareY).r, 2) << "the glow-sub built-in's second pass";
    EXPECT_GT(builtIn.At(m_iSquareX + 6, m_iSquareY).r, 30) << "the glow-add built-in's square, blurred";
    EXPECT_EQ(pGlowAdd->ColourMul, OvfRGBA(1.0f, 1.0f, 1.0f, 1.0f)) << "the square material's glow colours";
}
