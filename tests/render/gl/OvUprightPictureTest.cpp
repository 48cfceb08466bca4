// The world drawn upright: what the camera's WorldToScreen says about a point
// (virtual 1000 x 1000 screen, y down) is where the 3D draw puts it on the
// window, through the back-buffer target and the copy to the window, with the
// cache programs and with the built-in fallback pair; and the faces culled are
// the ones the materials name.
//
// The level, seen by the default camera at the origin looking down +z with 60
// degree fields of view on a 64 x 64 window: quads facing the camera, white
// texture times vertex colour, each its own colour, and markers at the middle,
// near the corners and off the axis at another depth.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "OvPictureTestFixture.h"

namespace
{
const Rgb kClearGrey{162, 162, 162};

struct Placed
{
    const char* m_pcName;
    float m_afCentre[3];
    float m_fHalf;   // half the side of the square
    Rgb m_Colour;
};

// Above, below and to the world's +x side of the camera's axis, and the markers.
const Placed kUp{"Up", {0.0f, 3.0f, 10.0f}, 0.8f, {230, 40, 40}};
const Placed kDown{"Down", {0.0f, -3.0f, 10.0f}, 0.8f, {40, 40, 230}};
const Placed kSide{"Side", {3.0f, 0.0f, 10.0f}, 0.8f, {40, 230, 40}};
const Placed kMarkers[] = {
    {"Centre", {0.0f, 0.0f, 10.0f}, 0.4f, {250, 250, 40}},
    {"UpperLeft", {4.8f, 4.8f, 10.0f}, 0.4f, {250, 40, 250}},
    {"UpperRight", {-4.8f, 4.8f, 10.0f}, 0.4f, {40, 250, 250}},
    {"LowerLeft", {4.8f, -4.8f, 10.0f}, 0.4f, {250, 140, 0}},
    {"LowerRight", {-4.8f, -4.8f, 10.0f}, 0.4f, {0, 140, 250}},
    {"OffAxisNear", {-1.5f, 2.0f, 6.0f}, 0.3f, {140, 0, 250}},
};

OvRGBA Colour(const Rgb& c)
{
    return OvRGBA(uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), 255);
}

// A square in the plane z = 0 of its entity; bClockwise runs its corners
// clockwise as the camera sees them (the world's +x lands on the left).
OvLevelMesh Square(const std::string& name, const Placed& p, int32_t iMaterial, bool bClockwise = true)
{
    const float h = p.m_fHalf;
    const float afClockwise[4][3] = {{h, h, 0.0f}, {-h, h, 0.0f}, {-h, -h, 0.0f}, {h, -h, 0.0f}};
    const float afAnti[4][3] = {{-h, h, 0.0f}, {h, h, 0.0f}, {h, -h, 0.0f}, {-h, -h, 0.0f}};
    OvLevelMesh mesh = OvLevelMesh::Quad(name, bClockwise ? afClockwise : afAnti, Colour(p.m_Colour), iMaterial);
    std::copy(std::begin(p.m_afCentre), std::end(p.m_afCentre), mesh.m_afPosition);
    return mesh;
}

// The pixels of a colour: their bounding box (OpenGL's y up); empty when none.
struct Box
{
    int32_t m_iMinX = kPictureSize, m_iMinY = kPictureSize, m_iMaxX = -1, m_iMaxY = -1;
    bool Empty() const { return m_iMaxX < 0; }
};
Box PixelsOf(const Frame& frame, const Rgb& colour)
{
    Box box;
    for (int32_t y = 0; y < kPictureSize; ++y)
        for (int32_t x = 0; x < kPictureSize; ++x)
            if (NearRgb(frame.At(x, y), colour))
            {
                box.m_iMinX = std::min(box.m_iMinX, x);
                box.m_iMaxX = std::max(box.m_iMaxX, x);
                box.m_iMinY = std::min(box.m_iMinY, y);
                box.m_iMaxY = std::max(box.m_iMaxY, y);
            }
    return box;
}

const char* const kTexture = "Upright_Tex_White";

class UprightPictureTest : public OvPictureTest
{
protected:
    // The camera's WorldToScreen of a point, as a window position in pixels
    // (OpenGL's y up; the virtual screen's y runs down).
    void WindowPoint(const float (&afPoint)[3], float* pfX, float* pfY)
    {
        const OvVector3 s =
            m_pCameras->GetDefaultCamera()->WorldToScreen(OvVector3(afPoint[0], afPoint[1], afPoint[2]));
        *pfX = s.x * kPictureSize / OV_VIRTUAL_SCREEN_SIZE;
        *pfY = kPictureSize - s.y * kPictureSize / OV_VIRTUAL_SCREEN_SIZE;
    }

    // Draws the level, with the cache's entity programs (or the fallback pair)
    // and the cache's 2D pair for the copy, and reads the target and the window.
    void Draw(OvLevelImageBuilder& rLevel, bool bCachePrograms, Frame& rTarget, Frame& rWindow)
    {
        std::vector<OvShaderKey> keys = {m_pBlits->GetBlitMaterial()->m_Key};
        if (bCachePrograms)
            keys.push_back(MakePictureKey(kPictureEntityKey));
        WriteCachePrograms(keys);
        LoadLevel(rLevel, "Upright");
        OvWindowManager::SetBeforeEndRenderHook(&ReadWindowFrame, &rWindow);
        // Frames are drawn one frame late.
        RunFrames(3);
        rTarget = ReadBackBufferTarget();
        for (OvShader* pShader : HeldShaders())
        {
            const bool bBlit = pShader->m_Key == m_pBlits->GetBlitMaterial()->m_Key;
            EXPECT_TRUE(bBlit || pShader->OwnsPrograms() != bCachePrograms) << "entity programs from the wrong place";
        }
    }
};

class UprightProgramsTest : public UprightPictureTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(UprightProgramsTest, UpIsUpAndEveryPointLandsWhereWorldToScreenPutsIt)
{
    OvLevelImageBuilder level;
    level.m_Textures = {{kTexture, 4, 4, false, OvRGBA(255, 255, 255, 255)}};
    level.m_Materials = {{"Upright_Mat", 0, false, true}};
    for (const Placed* p : {&kUp, &kDown, &kSide})
        level.m_Meshes.push_back(Square(std::string("Upright_") + p->m_pcName, *p, 0));
    for (const Placed& p : kMarkers)
        level.m_Meshes.push_back(Square(std::string("Upright_") + p.m_pcName, p, 0));
    Frame target, window;
    Draw(level, GetParam(), target, window);
    DumpFrame(target, GetParam() ? "upright_cache_target" : "upright_fallback_target");
    DumpFrame(window, GetParam() ? "upright_cache_window" : "upright_fallback_window");

    for (const auto& [pcWhere, pFrame] : {std::pair{"back-buffer target", &target}, std::pair{"window", &window}})
    {
        const Frame& frame = *pFrame;
        ASSERT_FALSE(frame.Empty()) << pcWhere << " was not read";
        SCOPED_TRACE(pcWhere);
        // The quad above the camera's axis in the upper half, the one below in the lower.
        const Box up = PixelsOf(frame, kUp.m_Colour);
        const Box down = PixelsOf(frame, kDown.m_Colour);
        ASSERT_FALSE(up.Empty());
        ASSERT_FALSE(down.Empty());
        EXPECT_GE(up.m_iMinY, kPictureSize / 2) << "the world's up is at the window's top";
        EXPECT_LT(down.m_iMaxY, kPictureSize / 2);
        // The +x quad on the side WorldToScreen says.
        float fX = 0.0f, fY = 0.0f;
        WindowPoint(kSide.m_afCentre, &fX, &fY);
        const Box side = PixelsOf(frame, kSide.m_Colour);
        ASSERT_FALSE(side.Empty());
        EXPECT_EQ(side.m_iMaxX < kPictureSize / 2, fX < kPictureSize / 2.0f);
        EXPECT_EQ(side.m_iMinX >= kPictureSize / 2, fX > kPictureSize / 2.0f);

        // Each point mapped to window pixels lies within 2 pixels of its quad's pixels.
        std::vector<const Placed*> all = {&kUp, &kDown, &kSide};
        for (const Placed& p : kMarkers)
            all.push_back(&p);
        for (const Placed* p : all)
        {
            WindowPoint(p->m_afCentre, &fX, &fY);
            const Box box = PixelsOf(frame, p->m_Colour);
            ASSERT_FALSE(box.Empty()) << p->m_pcName << " was not drawn";
            EXPECT_GE(fX, box.m_iMinX - 2.0f) << p->m_pcName;
            EXPECT_LE(fX, box.m_iMaxX + 1 + 2.0f) << p->m_pcName;
            EXPECT_GE(fY, box.m_iMinY - 2.0f) << p->m_pcName;
            EXPECT_LE(fY, box.m_iMaxY + 1 + 2.0f) << p->m_pcName;
        }
        EXPECT_TRUE(NearRgb(frame.At(20, 20), kClearGrey)) << "got " << frame.At(20, 20);
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, UprightProgramsTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "CachePrograms" : "FallbackPair");
                         });

// Clockwise as the camera sees it is the front: one-sided materials cull the
// other side, mirrored ones this side, two-sided ones neither.
TEST_F(UprightPictureTest, CullingKeepsTheFacesTheMaterialsName)
{
    OvLevelImageBuilder level;
    level.m_Textures = {{kTexture, 4, 4, false, OvRGBA(255, 255, 255, 255)}};
    OvLevelMaterial culled{"Upright_Mat_OneSided", 0, false, false};
    OvLevelMaterial mirrored{"Upright_Mat_Mirrored", 0, false, false};
    mirrored.m_bMirrored = true;
    level.m_Materials = {culled, mirrored, {"Upright_Mat_TwoSided", 0, false, true}};
    struct Case
    {
        const char* m_pcName;
        int32_t m_iMaterial;
        bool m_bClockwise;
        bool m_bDrawn;
    };
    const Case aCases[] = {
        {"OneSidedFront", 0, true, true},   {"OneSidedBack", 0, false, false}, {"MirroredFront", 1, true, false},
        {"MirroredBack", 1, false, true},   {"TwoSidedFront", 2, true, true},  {"TwoSidedBack", 2, false, true},
    };
    // Two rows of three, each quad its own colour.
    std::vector<Placed> placed;
    for (size_t i = 0; i < std::size(aCases); ++i)
    {
        const float fX = 3.0f - 3.0f * float(i % 3);
        const float fY = i < 3 ? 2.0f : -2.0f;
        placed.push_back(Placed{aCases[i].m_pcName, {fX, fY, 10.0f}, 1.0f, {40 + 40 * int(i), 200, 255 - 40 * int(i)}});
        level.m_Meshes.push_back(Square(std::string("Upright_") + aCases[i].m_pcName, placed.back(),
                                        aCases[i].m_iMaterial, aCases[i].m_bClockwise));
    }
    Frame target, window;
    Draw(level, true, target, window);
    DumpFrame(target, "upright_culling_target");
    ASSERT_FALSE(target.Empty());
    for (size_t i = 0; i < std::size(aCases); ++i)
    {
        float fX = 0.0f, fY = 0.0f;
        WindowPoint(placed[i].m_afCentre, &fX, &fY);
        const Rgb got = target.At(int32_t(fX), int32_t(fY));
        EXPECT_TRUE(NearRgb(got, aCases[i].m_bDrawn ? placed[i].m_Colour : kClearGrey))
            << aCases[i].m_pcName << ": got " << got;
    }
}
}  // namespace
