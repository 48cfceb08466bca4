// End to end under Xvfb: a camera-aligned texture follows the camera. A quad at
// the origin shows a 4 x 4 texture, red in its left two columns and green in
// its right two, through an entity program that runs the texture coordinates
// through the unit's texture-matrix registers. The camera looks at the quad
// from two yaws, 0 and 180 degrees round it, and the quad turns with the camera,
// so the camera sees the same quad the same way both times: a plain texture
// draws the same picture, while a camera-aligned one, whose matrix the drawing
// window's camera and the drawn instance give, shows the other half.
#include <gtest/gtest.h>

#include <string>

#include "OvPictureTestFixture.h"
#include "core/OvSgTransformNode.h"
#include "render/gl/OvDefTextureNode.h"
#include "render/gl/OvResTexture.h"
#include "render/gl/OvResTextureRecord.h"

namespace
{
// kPictureVertex3D with the texture coordinates through the two rows of unit
// 0's texture matrix (registers 55 and 56).
std::string TexMatrixVertexProgram()
{
    std::string text = kPictureVertex3D;
    const std::string plain = "MOV result.texcoord[0], vertex.texcoord[0];\n";
    const size_t uiAt = text.find(plain);
    if (uiAt == std::string::npos)
        return text;
    text.replace(uiAt, plain.size(),
                 "DP4 result.texcoord[0].x, program.env[55], vertex.texcoord[0];\n"
                 "DP4 result.texcoord[0].y, program.env[56], vertex.texcoord[0];\n"
                 "MOV result.texcoord[0].zw, vertex.texcoord[0];\n");
    return text;
}

const Rgb kRed{255, 0, 0};
const Rgb kGreen{0, 255, 0};

// A rotation of fYaw degrees about +y (0 or 180 here) with that translation, by rows.
OvMatrix44 Pose(float fYaw, float x, float y, float z)
{
    OvMatrix44 m;
    if (fYaw == 180.0f)
    {
        m.m[0][0] = -1.0f;
        m.m[2][2] = -1.0f;
    }
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}
}  // namespace

class CameraAlignedPictureTest : public OvPictureTest
{
protected:
    void Load()
    {
        std::string error;
        ASSERT_TRUE(WriteShaderCacheFiles("Data/ShaderCache", kPictureEntityKey, OvGetShaderCacheQualityLevel(), 0,
                                          TexMatrixVertexProgram().c_str(), kPictureFragment3D, &error))
            << error;
        ASSERT_TRUE(WriteShaderCacheFiles("Data/ShaderCache", m_pBlits->GetBlitMaterial()->m_Key.m_auiWords,
                                          OvGetShaderCacheQualityLevel(), 0, kTest2DVertexProgram,
                                          kTest2DFragmentProgram, &error))
            << error;
        LoadShaderCache();

        OvLevelImageBuilder level;
        level.m_Textures = {{"Ca_Tex", 4, 4, false, OvRGBA(255, 255, 255, 255)}};
        level.m_Materials = {{"Ca_Mat", 0, false, true}};
        const float h = 2.0f;
        const float afCorners[4][3] = {{h, h, 0.0f}, {-h, h, 0.0f}, {-h, -h, 0.0f}, {h, -h, 0.0f}};
        level.m_Meshes.push_back(OvLevelMesh::Quad("Ca_Quad", afCorners, OvRGBA(255, 255, 255, 255), 0));
        LoadLevel(level, "Ca");
        ASSERT_EQ(m_Instances.size(), 1u);
        OvTextureManager* pTextures = OvTextureManager::Get();
        ASSERT_NE(pTextures, nullptr);
        OvDefNode* pFound = pTextures->FindDefNodeByName("Ca_Tex");   // with a reference
        ASSERT_NE(pFound, nullptr);
        m_Held.push_back(pFound);
        m_pTexture = dynamic_cast<OvDefTextureNode*>(pFound);
        ASSERT_NE(m_pTexture, nullptr);
        ASSERT_NE(m_pTexture->GetResource(), nullptr);
        m_pTexture->MakeAnimation();
        // The first frames that draw the quad make its texture; then its pixels
        // become the two halves.
        Place(0.0f);
        RunFrames(2);
        ASSERT_NE(m_pTexture->GetResource()->GetName(0), 0u);
        uint8_t aucTexels[4 * 4 * 4];
        for (int i = 0; i < 16; ++i)
        {
            const Rgb& c = (i % 4) < 2 ? kRed : kGreen;
            aucTexels[i * 4 + 0] = uint8_t(c.r);
            aucTexels[i * 4 + 1] = uint8_t(c.g);
            aucTexels[i * 4 + 2] = uint8_t(c.b);
            aucTexels[i * 4 + 3] = 255;
        }
        OvGL().BindTexture(GL_TEXTURE_2D, m_pTexture->GetResource()->GetName(0));
        OvGL().PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        OvGL().TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, aucTexels);
        OvGL().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        OvGL().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        ForgetBoundTextures();
    }

    // The camera 5 units from the quad at that yaw round it, looking at it, and
    // the quad turned with the camera.
    void Place(float fYaw)
    {
        OvSgCameraNode* pCamera = m_pCameras->GetDefaultCamera();
        *pCamera->GetLocalMatrixForWrite() = Pose(fYaw, 0.0f, 0.0f, fYaw == 180.0f ? 5.0f : -5.0f);
        pCamera->UpdateWorldMatricesTree(0);
        auto* pQuad = dynamic_cast<OvSgTransformNode*>(m_Instances[0]);
        *pQuad->GetLocalMatrixForWrite() = Pose(fYaw, 0.0f, 0.0f, 0.0f);
        pQuad->UpdateWorldMatricesTree(0);
    }

    // The picture with the camera 5 units from the quad at that yaw round it,
    // looking at it, and the quad turned with the camera.
    Frame DrawAtYaw(float fYaw, bool bAligned)
    {
        if (bAligned)
            m_pTexture->m_uiSamplerFlags |= OV_SAMPLER_CAMERA_ALIGNED;
        else
            m_pTexture->m_uiSamplerFlags &= ~OV_SAMPLER_CAMERA_ALIGNED;
        Place(fYaw);
        RunFrames(3);
        const Frame frame = ReadBackBufferTarget();
        DumpFrame(frame, std::string(bAligned ? "aligned_" : "plain_") + std::to_string(int(fYaw)));
        return frame;
    }

    // The pixels (of the quad's middle third, which it covers at both yaws)
    // that differ by more than rounding.
    static int Differing(const Frame& a, const Frame& b)
    {
        int n = 0;
        for (int32_t y = kPictureSize / 3; y < 2 * kPictureSize / 3; ++y)
            for (int32_t x = kPictureSize / 3; x < 2 * kPictureSize / 3; ++x)
                n += NearRgb(a.At(x, y), b.At(x, y)) ? 0 : 1;
        return n;
    }

    OvDefTextureNode* m_pTexture = nullptr;
};

TEST_F(CameraAlignedPictureTest, ACameraAlignedTextureChangesWithTheCamerasYawAPlainOneDoesNot)
{
    Load();
    if (HasFatalFailure())
        return;
    const Frame plain0 = DrawAtYaw(0.0f, false);
    const Frame plain180 = DrawAtYaw(180.0f, false);
    const int32_t iMid = kPictureSize / 2;
    // The plain texture shows both halves, the same at both yaws.
    EXPECT_TRUE(NearRgb(plain0.At(iMid - 8, iMid), kRed) || NearRgb(plain0.At(iMid - 8, iMid), kGreen))
        << plain0.At(iMid - 8, iMid);
    EXPECT_FALSE(NearRgb(plain0.At(iMid - 8, iMid), plain0.At(iMid + 8, iMid))) << "both halves of the texture";
    EXPECT_EQ(Differing(plain0, plain180), 0);

    const Frame aligned0 = DrawAtYaw(0.0f, true);
    const Frame aligned180 = DrawAtYaw(180.0f, true);
    // Seen from -z the texture's coordinates run over its left half, from +z
    // over its right half.
    EXPECT_TRUE(NearRgb(aligned0.At(iMid, iMid), kRed)) << aligned0.At(iMid, iMid);
    EXPECT_TRUE(NearRgb(aligned180.At(iMid, iMid), kGreen)) << aligned180.At(iMid, iMid);
    EXPECT_GT(Differing(aligned0, aligned180), (kPictureSize / 3) * (kPictureSize / 3) / 2);
}
