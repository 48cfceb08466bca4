// End to end under Xvfb: the imported particle system of the loader's
// end-to-end image (written by the packer) loads through the real loader, its
// material takes a red texture made here, and the system is instantiated in the
// picture's scene in front of the camera and triggered. Sixty frames of a fake
// clock later its shape holds living particles, and the pixels around the
// emitter's place on the screen are the red of their quads.
#include <gtest/gtest.h>

#include <vector>

#include "OvMdlParticleTestSupport.h"
#include "render/debug/OvDebugPictureTestFixture.h"

namespace
{
class MdlParticlePictureTest : public PrimPictureTest
{
protected:
    void TearDown() override
    {
        OvNodeBase::Release(m_pRed);
        PrimPictureTest::TearDown();
    }
    OvNodeBase* m_pRed = nullptr;
};

// The definition of that name in the imported-particle manager, without a reference.
template <class T>
T* Definition(const char* pcName)
{
    OvDefNode* pFound = OvMdlParticleManager::Get()->FindDefNodeByName(pcName);
    OvNodeBase::Release(pFound);
    return dynamic_cast<T*>(pFound);
}
}  // namespace

TEST_F(MdlParticlePictureTest, ALoadedSystemEmitsAndDrawsRedQuadsAroundItsEmitter)
{
    OvImageWriter writer;
    mdltest::WriteFxSystem(writer);
    std::string message;
    ASSERT_NE(OvTestLoadImageFile(writer, m_Folder, "MdlFx", m_Roots, &message), nullptr) << message;
    auto* pSystemDef = Definition<OvDefMdlParticleSystemNode>("FxSystem");
    auto* pShapeDef = Definition<OvDefMdlParticleNode>("FxShape");
    ASSERT_NE(pSystemDef, nullptr);
    ASSERT_NE(pShapeDef, nullptr);
    auto* pMaterial = dynamic_cast<OvDefMaterialNode*>(pShapeDef->GetMaterial());
    ASSERT_NE(pMaterial, nullptr);
    EXPECT_EQ(pShapeDef->m_iRenderList, 31);

    // ARGB words, stored blue first.
    std::vector<uint8_t> texels;
    for (int i = 0; i < 16; ++i)
        texels.insert(texels.end(), {0, 0, 255, 255});
    OvTextureManager* pTextures = OvTextureManager::Get();
    ASSERT_NE(pTextures, nullptr);
    auto* pRed = pTextures->CreateTexture("MdlRed", 4, 4, 1, 1, texels.data(), nullptr);
    m_pRed = pRed;
    ASSERT_NE(pRed, nullptr);
    pMaterial->SetStageTexture(0, pRed);

    // Ten units in front of the default camera.
    OvSgNode* pNode = pSystemDef->CreateInstance(0, "FxSystem", m_pScene, 1);
    auto* pSystem = dynamic_cast<OvSgMdlParticleSystemNode*>(pNode);
    ASSERT_NE(pSystem, nullptr);
    m_Instances.push_back(pSystem);
    pSystem->GetLocalMatrixForWrite()->m[3][2] = 10.0f;
    pSystem->UpdateWorldMatricesTree(0);
    ASSERT_EQ(pSystem->GetParticleCount(), 1u);
    OvSgMdlParticleNode* pShape = pSystem->GetParticle(0);
    ASSERT_NE(pShape->m_pSourceEmitter, nullptr);
    EXPECT_EQ(pSystem->Trigger(nullptr), 1);

    for (int i = 0; i < 60; ++i)
    {
        m_pClock->m_fFrameTime = 1.0f / 60.0f;
        RunFrames(1);
    }
    EXPECT_GT(pShape->GetLiveCount(), 0u);
    const Frame frame = ReadBackBufferTarget();
    DumpFrame(frame, "mdlparticles");
    ASSERT_FALSE(frame.Empty());

    const OvVector3 place = pShape->m_pSourceEmitter->GetWorldPosition();
    EXPECT_NEAR(place.z, 10.0f, 1e-4f);
    const OvVector3 s = m_pCameras->GetDefaultCamera()->WorldToScreen(place);
    const int32_t iX = int32_t(s.x * kPictureSize / 1000.0f);
    const int32_t iY = int32_t(kPictureSize - s.y * kPictureSize / 1000.0f);
    int iRed = 0, iSeen = 0;
    for (int32_t y = iY - 2; y <= iY + 2; ++y)
        for (int32_t x = iX - 2; x <= iX + 2; ++x)
        {
            if (x < 0 || y < 0 || x >= kPictureSize || y >= kPictureSize)
                continue;
            ++iSeen;
            const Rgb c = frame.At(x, y);
            iRed += (c.r > 150 && c.g < 80 && c.b < 80) ? 1 : 0;
        }
    EXPECT_GT(iSeen, 0) << "the emitter is on the screen at " << iX << ", " << iY;
    EXPECT_GT(iRed, iSeen / 2) << frame.At(iX, iY);
    EXPECT_FALSE(NearRgb(frame.At(2, 2), Rgb{255, 0, 0})) << "only around the emitter";
}
