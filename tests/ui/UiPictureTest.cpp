// The UI end to end: a package written with the UI package writer is drawn by the
// layout view through the default prim sink and the real prim batcher into a
// 64 x 64 window, and the back-buffer target is read back. The layout (1280 x
// 720, UI scale 1) covers the whole window: layout pixel (x, y) lands at window
// pixel (x / 20, y / 11.25).
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "UiSceneTestSupport.h"
#include "render/debug/OvDebugPictureTestFixture.h"

using namespace uitest;

namespace
{
class UiPictureTest : public PrimPictureTest
{
protected:
    void SetUp() override
    {
        PrimPictureTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        RegisterDefaultChunkHandlers();
        GetUiLayoutView().StartWithTargetSize(1280, 720);
        GetUiLayoutView().m_bPrimTransformSet = 0;
    }
    void TearDown() override
    {
        if (m_pNode)
            m_pNode->m_Submit = nullptr;
        for (UiPackage*& p : m_Packages)
        {
            OvSpinLockGuard guard(ChunkHandlerLock);
            FreeUiPackage(p);
        }
        PrimPictureTest::TearDown();
    }
    UiPackage* Load(const OvUiPackageWriter& writer)
    {
        const std::string path = m_Folder / ("P" + std::to_string(m_Packages.size()));
        Write(writer, path);
        UiPackage* pPackage = OpenUiPackage(path, nullptr);
        OvSpinLockGuard guard(ChunkHandlerLock);
        EXPECT_TRUE(LinkUiPackage(pPackage));
        m_Packages.push_back(pPackage);
        return pPackage;
    }
    // Each frame the window renders draws the objects, in order.
    void DrawEachFrame(std::vector<uint32_t> ids)
    {
        m_pNode->m_Submit = [ids] {
            GetUiLayoutView().m_bPrimTransformSet = 0;
            for (uint32_t id : ids)
                if (CObjectEntry* p = ObjectManager::Get().Find(id))
                    p->Draw();
        };
    }
    TempFolder m_Folder{"UiPictureTest"};
    std::vector<UiPackage*> m_Packages;
};

OvUiTrack Box(const char* pcName, float fX, float fY, float fW, float fH, std::array<uint8_t, 4> colour)
{
    OvUiKey key = Key(0);
    key.m_fX = fX / 1280.0f;
    key.m_fY = fY / 720.0f;
    std::memcpy(key.m_aucColour, colour.data(), 4);
    OvUiTrack track = Track(pcName, {key});
    track.m_fWidth = fW / 1280.0f;
    track.m_fHeight = fH / 720.0f;
    return track;
}

OvUiObject Quad(uint32_t uiId, const char* pcTrack, uint32_t uiBlend = 0)
{
    OvUiObject o = Object(uiId, "TXTR", pcTrack, 50);
    o.m_uiBlend = uiBlend;
    return o;
}

TEST_F(UiPictureTest, AnOpaqueBackgroundAndABoxLandWhereTheLayoutPutsThem)
{
    OvUiPackageWriter writer;
    OvUiAddKeyFrames(writer.m_Base, {Box("Back", 0, 0, 1280, 720, {200, 0, 0, 255}),
                                     Box("Top", 640, 360, 320, 180, {0, 200, 0, 255})});
    OvUiAddObjects(writer.m_Base, {Quad(1, "Back"), Quad(2, "Top")});
    OvUiAddScenes(writer.m_Base, {Scene(1, {1, 2})});
    Load(writer);
    ASSERT_TRUE(SceneManager::Get().ActivateScene(1, true, 0));
    DrawEachFrame({1, 2});
    RunFrames(3);
    const Frame frame = ReadBackBufferTarget();
    EXPECT_TRUE(NearRgb(frame.At(4, 4), Rgb{200, 0, 0})) << frame.At(4, 4);
    // The box covers window pixels 32..47 both ways: y runs down, as in the layout.
    for (const auto& [x, y] : {std::pair{33, 33}, {46, 46}, {40, 40}})
        EXPECT_TRUE(NearRgb(frame.At(x, y), Rgb{0, 200, 0})) << x << ", " << y << ": " << frame.At(x, y);
    for (const auto& [x, y] : {std::pair{30, 40}, {49, 40}, {40, 30}, {40, 49}, {60, 60}})
        EXPECT_TRUE(NearRgb(frame.At(x, y), Rgb{200, 0, 0})) << x << ", " << y << ": " << frame.At(x, y);
}
}  // namespace
