// The first picture, end to end: a level image from the level-image builder is
// loaded through the real loader, its entities are placed in a scene of a window
// made in code, the real window layer opens a 64 x 64 window on the platform
// layer, and after a few frames (they are drawn one frame late) the back-buffer
// target and the window are read back: once with the test's cache programs for
// the keys the picture draws with, once with an empty shader cache.
//
// The level (tools/pack/OvPackLevelImage.cpp), seen by the default camera at the
// origin looking down +z with 60 degree fields of view on a square window:
//   "Front" clay texture (200, 100, 50) x cyan, z 5, x -2.5..-1.5, y -1..1
//   "Back"  clay x white, z 10, x -9..1, y -4..4: behind Front, drawn after it
//   "Glass" DXT1 lemon (255, 255, 0) x cyan at alpha 128, z 8, x -0.8..2.4,
//           y -0.8..0.8: translucent, half over Back and half over the clear
//   "Tint"  clay x (255, 128, 255), z 10, x 4..8, y -8..-4: alone in a corner
// A point (x, y, z) lands at normalised (-x, y) / (z tan 30) with OpenGL's y up
// (the camera's look-at turns x; up is up, as WorldToScreen has it); the copy to
// the window puts the texture's bottom row at the bottom of the window, so the
// target and the window agree pixel for pixel.
//
// Setting OV_TEST_PICTURE_DIR to a folder writes the frames read back as PNG
// files there, for looking at; they are not compared.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "OvPictureTestFixture.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvShader.h"
#include "tools/pack/OvPackLevelImage.h"

class FirstPictureTest : public OvPictureTest
{
protected:
    void LoadLevel()
    {
        OvLevelImageBuilder level = OvPackFirstPictureLevel("FirstPicture_");
        OvPictureTest::LoadLevel(level, "FirstPicture");
    }
};

// The expected pixels (x, y with OpenGL's y up, the same in the target and on
// the window). The camera's x axis points along the world's -x, so the level's
// +x side lands on the left, and its -y side at the bottom: Back covers x
// 26.5-64, y 9.8-54.2; Front x 48.6-59.7, y 20.9-43.1; Glass x 15.4-37.5, y
// 26.5-37.5; Tint x 0-9.8, y 0-9.8.
struct Probe
{
    const char* m_pcWhat;
    int32_t m_iX, m_iY;
    Rgb m_Expected;
};
const Probe kProbes[] = {
    // Texture times vertex colour: clay (200, 100, 50) x white, x cyan, x (255, 128, 255).
    {"Back: clay x white", 40, 15, {200, 100, 50}},
    {"Front: clay x cyan, and it hides Back", 54, 31, {0, 100, 50}},
    {"Tint: clay x (255, 128, 255)", 4, 3, {200, 50, 50}},
    // Lemon (DXT1) x cyan = green at alpha 128 over clay and over the grey.
    {"Glass over Back", 32, 31, {100, 178, 25}},
    {"Glass over the clear colour", 20, 31, {81, 209, 81}},
    {"clear colour, upper left", 10, 59, {162, 162, 162}},
    {"clear colour, lower middle", 32, 3, {162, 162, 162}},
    {"clear colour, right edge", 63, 59, {162, 162, 162}},
};

void ExpectPicture(const Frame& frame, const char* pcWhere)
{
    ASSERT_FALSE(frame.Empty()) << pcWhere << " was not read";
    for (const Probe& p : kProbes)
    {
        const Rgb got = frame.At(p.m_iX, p.m_iY);
        EXPECT_TRUE(NearRgb(got, p.m_Expected)) << pcWhere << ", " << p.m_pcWhat << " at (" << p.m_iX << ", " << p.m_iY << "): got "
                            << got << ", expected " << p.m_Expected;
    }
}

// The test key set: the one key both level materials draw with on this window
// (opaque and translucent differ only in the render state), and the blit
// material's key for the copy to the window.
const uint32_t kBlitKey[8] = {0x108u, 0, 0, 0, 0, 0, 0, 0};

std::string KeyText(const OvShaderKey& key)
{
    std::string text;
    for (uint32_t w : key.m_auiWords)
    {
        char ac[16];
        std::snprintf(ac, sizeof(ac), "%x ", w);
        text += ac;
    }
    return text;
}

TEST_F(FirstPictureTest, TheCacheProgramsDrawTheLevelIntoTheBackBufferTargetAndOntoTheWindow)
{
    ASSERT_EQ(KeyText(m_pBlits->GetBlitMaterial()->m_Key), KeyText(MakePictureKey(kBlitKey)));
    WriteCachePrograms({MakePictureKey(kPictureEntityKey), MakePictureKey(kBlitKey)});
    LoadLevel();
    Frame window;
    OvWindowManager::SetBeforeEndRenderHook(&ReadWindowFrame, &window);
    // Frames are drawn one frame late.
    RunFrames(3);
    const Frame target = ReadBackBufferTarget();
    DumpFrame(target, "first_picture_target");
    DumpFrame(window, "first_picture_window");

    // Every program came from the cache: the key set is what the picture draws with.
    std::set<std::string> keys;
    for (OvShader* pShader : HeldShaders())
    {
        keys.insert(KeyText(pShader->m_Key));
        EXPECT_FALSE(pShader->OwnsPrograms()) << "not in the cache: " << KeyText(pShader->m_Key);
    }
    EXPECT_EQ(keys, (std::set<std::string>{KeyText(MakePictureKey(kPictureEntityKey)), KeyText(MakePictureKey(kBlitKey))}));

    ExpectPicture(target, "back-buffer target");
    // The copy puts the target's bottom row at the bottom of the window.
    ExpectPicture(window, "window");
}

TEST_F(FirstPictureTest, WithAnEmptyShaderCacheTheFallbackPairStillDrawsTheBackBufferTarget)
{
    LoadLevel();
    RunFrames(3);
    const Frame target = ReadBackBufferTarget();
    DumpFrame(target, "first_picture_fallback_target");
    const std::vector<OvShader*> shaders = HeldShaders();
    EXPECT_FALSE(shaders.empty());
    for (OvShader* pShader : shaders)
        EXPECT_TRUE(pShader->OwnsPrograms()) << "a cache program without a cache: " << KeyText(pShader->m_Key);
    // The window is not checked: the fallback pair is no 2D program, so the final
    // copy does not map the screen.
    ExpectPicture(target, "back-buffer target");
}
