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
// A point (x, y, z) lands at normalised (-x, -y) / (z tan 30) (the camera's look-at
// turns x, its projection turns y down the screen as the virtual screen's is);
// the expected pixels follow from that, BeginExecute's viewport rule (virtual y
// down, OpenGL y up) and the copy to the window (the texture's bottom row at the
// bottom of the window), so the target and the window agree pixel for pixel.
//
// Setting OV_TEST_PICTURE_DIR to a folder writes the frames read back as PNG
// files there, for looking at; they are not compared.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "OvPictureTestFixture.h"
#include "OvTestWindowSupport.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvShader.h"
#include "tools/pack/OvPackLevelImage.h"
#include "tools/pack/OvPackShaderCache.h"
#include "tools/pack/OvPngWriter.h"

namespace
{
// The test's programs. Entities: the position through the world x view x
// projection rows the draw stages in registers 1-4, texture unit 0 times the
// vertex colour, then the material's colour multiply and add. 2D: the screen
// mapping of register 0, texture unit 0 times the vertex colour.
const char* const kVertex3D =
    "!!ARBvp1.0\n"
    "PARAM m[4] = { program.env[1..4] };\n"
    "TEMP p;\n"
    "MUL p, vertex.position.x, m[0];\n"
    "MAD p, vertex.position.y, m[1], p;\n"
    "MAD p, vertex.position.z, m[2], p;\n"
    "MAD result.position, vertex.position.w, m[3], p;\n"
    "MOV result.color, vertex.color;\n"
    "MOV result.texcoord[0], vertex.texcoord[0];\n"
    "END\n";
const char* const kFragment3D =
    "!!ARBfp1.0\n"
    "PARAM mul = program.env[29];\n"
    "PARAM add = program.env[30];\n"
    "TEMP c;\n"
    "TEX c, fragment.texcoord[0], texture[0], 2D;\n"
    "MUL c, fragment.color.primary, c;\n"
    "MAD result.color, c, mul, add;\n"
    "END\n";
// Every shader the manager holds, by key.
std::vector<OvShader*> HeldShaders()
{
    std::vector<OvShader*> shaders;
    for (uint32_t i = 0; i < OV_SHADER_BUCKETS; ++i)
        for (ShaderCacheNode* p = OvGetShaderManager().GetBucket(i).m_pInUse; p; p = p->m_pNext)
            if (p->m_pShader)
                shaders.push_back(p->m_pShader);
    return shaders;
}
}  // namespace

class FirstPictureTest : public OvPictureTest
{
protected:
    // The level loaded through the loader; its entities placed in a scene of the
    // picture's window.
    void LoadLevel()
    {
        OvLevelImageBuilder level = OvPackFirstPictureLevel("FirstPicture_");
        OvImageWriter writer;
        ASSERT_TRUE(level.Build(writer)) << level.GetError();
        std::string message;
        OvDefFileNode* pRoot = OvTestLoadImageFile(writer, m_Folder, "FirstPicture", m_Roots, &message);
        ASSERT_NE(pRoot, nullptr) << message;
        MakeSceneAndWindow("FirstPictureScene", "FirstPictureWindow");
        for (const OvLevelMesh& mesh : level.m_Meshes)
            PlaceMesh(mesh.m_Name, m_pScene);
    }

    // Cache programs for the keys the picture draws with: the 2D pair for the
    // blit material's key, the entity pair for every other.
    void WriteCachePrograms(const std::vector<OvShaderKey>& keys)
    {
        const OvShaderKey blit = m_pBlits->GetBlitMaterial()->m_Key;
        for (const OvShaderKey& key : keys)
        {
            const bool b2D = key == blit;
            std::string error;
            ASSERT_TRUE(WriteShaderCacheFiles("Data/ShaderCache", key.m_auiWords, OvGetShaderCacheQualityLevel(), 0,
                                              b2D ? kTest2DVertexProgram : kVertex3D,
                                              b2D ? kTest2DFragmentProgram : kFragment3D, &error))
                << error;
        }
        LoadShaderCache();
    }

    // With OV_TEST_PICTURE_DIR set, the frame goes there as a PNG.
    static void Dump(const Frame& frame, const std::string& name)
    {
        const char* pcFolder = std::getenv("OV_TEST_PICTURE_DIR");
        if (!pcFolder || !pcFolder[0] || frame.Empty())
            return;
        OvPngPicture picture;
        picture.m_uiWidth = kPictureSize;
        picture.m_uiHeight = kPictureSize;
        picture.m_uiChannels = 4;
        picture.m_bBottomUp = true;
        picture.m_pPixels = frame.m_Pixels.data();
        picture.m_uiSize = frame.m_Pixels.size();
        std::string error;
        EXPECT_TRUE(OvWritePng((std::filesystem::path(pcFolder) / (name + ".png")).string(), picture, &error))
            << error;
    }
};

// The expected pixels (x, y with OpenGL's y up, the same in the target and on
// the window). The camera's x axis points along the world's -x and its y axis
// down the screen, so the level's +x side lands on the left and its +y side at
// the bottom: Back covers x 26.5-64, y 9.8-54.2; Front x 48.6-59.7, y 20.9-43.1;
// Glass x 15.4-37.5, y 26.5-37.5; Tint x 0-9.8, y 54.2-64.
struct Probe
{
    const char* m_pcWhat;
    int32_t m_iX, m_iY;
    Rgb m_Expected;
};
const Probe kProbes[] = {
    // Texture times vertex colour: clay (200, 100, 50) x white, x cyan, x (255, 128, 255).
    {"Back: clay x white", 40, 48, {200, 100, 50}},
    {"Front: clay x cyan, and it hides Back", 54, 32, {0, 100, 50}},
    {"Tint: clay x (255, 128, 255)", 4, 60, {200, 50, 50}},
    // Lemon (DXT1) x cyan = green at alpha 128 over clay and over the grey.
    {"Glass over Back", 32, 32, {100, 178, 25}},
    {"Glass over the clear colour", 20, 32, {81, 209, 81}},
    {"clear colour, lower left", 10, 4, {162, 162, 162}},
    {"clear colour, upper middle", 32, 60, {162, 162, 162}},
    {"clear colour, right edge", 63, 4, {162, 162, 162}},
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
const uint32_t kEntityKey[8] = {0x5000106u, 1, 0, 0, 0, 0x100000u, 1, 0x1101u};
const uint32_t kBlitKey[8] = {0x108u, 0, 0, 0, 0, 0, 0, 0};

OvShaderKey MakeKey(const uint32_t (&auiWords)[8])
{
    OvShaderKey key;
    for (int i = 0; i < 8; ++i)
        key.m_auiWords[i] = auiWords[i];
    return key;
}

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
    ASSERT_EQ(KeyText(m_pBlits->GetBlitMaterial()->m_Key), KeyText(MakeKey(kBlitKey)));
    WriteCachePrograms({MakeKey(kEntityKey), MakeKey(kBlitKey)});
    LoadLevel();
    Frame window;
    OvWindowManager::SetBeforeEndRenderHook(&ReadWindowFrame, &window);
    // Frames are drawn one frame late.
    RunFrames(3);
    const Frame target = ReadBackBufferTarget();
    Dump(target, "first_picture_target");
    Dump(window, "first_picture_window");

    // Every program came from the cache: the key set is what the picture draws with.
    std::set<std::string> keys;
    for (OvShader* pShader : HeldShaders())
    {
        keys.insert(KeyText(pShader->m_Key));
        EXPECT_FALSE(pShader->OwnsPrograms()) << "not in the cache: " << KeyText(pShader->m_Key);
    }
    EXPECT_EQ(keys, (std::set<std::string>{KeyText(MakeKey(kEntityKey)), KeyText(MakeKey(kBlitKey))}));

    ExpectPicture(target, "back-buffer target");
    // The copy puts the target's bottom row at the bottom of the window.
    ExpectPicture(window, "window");
}

TEST_F(FirstPictureTest, WithAnEmptyShaderCacheTheFallbackPairStillDrawsTheBackBufferTarget)
{
    LoadLevel();
    RunFrames(3);
    const Frame target = ReadBackBufferTarget();
    Dump(target, "first_picture_fallback_target");
    const std::vector<OvShader*> shaders = HeldShaders();
    EXPECT_FALSE(shaders.empty());
    for (OvShader* pShader : shaders)
        EXPECT_TRUE(pShader->OwnsPrograms()) << "a cache program without a cache: " << KeyText(pShader->m_Key);
    // The window is not checked: the fallback pair is no 2D program, so the final
    // copy does not map the screen.
    ExpectPicture(target, "back-buffer target");
}
