/*
 * Checks the image capture manager against a recording texture creator: the dummy device made at
 * start-up, the pace of captures, the debug drawing and the release of devices. CreateRuntimeData
 * makes the dummy and its texture, AddDevice lists further devices, Update triggers their captures
 * and DebugRender passes their textures to the installed drawer. Texture reference counts show
 * when a device has let go, both through DeleteRuntimeData and through the manager's destructor.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/OvTestTextureCreate.h"
#include "core/OvTestApplication.h"
#include "platform/OvImageCaptureManager.h"
#include "runtime/OvTextureCreateInterface.h"

namespace
{
// The face as the design draws it: '#' set, '.' clear, row 0 at the top.
const char* const kExpectedFace[16] = {
    "......####......",  // 0
    "....##....##....",  // 1
    "...#........#...",  // 2
    "..#..#....#..#..",  // 3
    "..#..#....#..#..",  // 4
    ".#............#.",  // 5
    ".#............#.",  // 6
    ".#..#......#..#.",  // 7
    ".#..#......#..#.",  // 8
    "..#..#....#..#..",  // 9
    "..#...####...#..",  // 10
    "...#........#...",  // 11
    "....##....##....",  // 12
    "......####......",  // 13
    "................",  // 14
    "................",  // 15
};

// A device that counts its captures and draws.
class CountingDevice : public OvImageCaptureDeviceBase
{
public:
    void Capture() override { ++m_iCaptures; }
    int QueryB() override { return 0; }
    int QueryC() override { return 0; }
    int QueryD() override { return 0; }
    int m_iCaptures = 0;
};

// The application gives the manager its frame time and m_Textures records each texture request, so
// both must exist before a test makes its manager.
class ImageCaptureManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { m_App.m_fFrameTime = 1.0f / 60.0f; }
    // One test installs a drawer that captures its own local variables by reference, so the drawer
    // must be gone before another test renders.
    void TearDown() override { OvSetTextured2DDrawer(nullptr); }

    OvTestApplication m_App;
    OvTestTextureCreate m_Textures;
};
}  // namespace

TEST_F(ImageCaptureManagerTest, StartUpMakesTheDummysSixteenBySixteenFaceTexture)
{
    OvImageCaptureManager manager;
    ASSERT_EQ(manager.CreateRuntimeData(), 1);
    // Fatal on failure, since all that follows reads entry 0.
    ASSERT_EQ(m_Textures.m_Requests.size(), 1u);
    const OvTestTextureCreate::Request& request = m_Textures.m_Requests[0];
    EXPECT_EQ(request.m_Name, "OvImageCaptureDeviceDummy");
    EXPECT_EQ(request.m_uiWidth, 16u);
    EXPECT_EQ(request.m_uiHeight, 16u);
    EXPECT_EQ(request.m_uiFormatWord, 1u);
    EXPECT_EQ(request.m_uiLevelCount, 0u);
    ASSERT_EQ(request.m_Pixels.size(), 16u * 16u * 4u);
    for (uint32_t uiRow = 0; uiRow < 16; ++uiRow)
    {
        for (uint32_t uiColumn = 0; uiColumn < 16; ++uiColumn)
        {
            // Four bytes a pixel, rows from the top: row 3, column 2 is pixel 3 * 16 + 2 = 50 and
            // starts at byte 200.
            const uint8_t* p = &request.m_Pixels[(uiRow * 16 + uiColumn) * 4];
            const bool bSet = kExpectedFace[uiRow][uiColumn] == '#';
            // The fourth byte is 255 in both cases, so only the first three tell a set pixel from
            // a clear one.
            const std::vector<uint8_t> expected = bSet ? std::vector<uint8_t>{127, 255, 127, 255}
                                                       : std::vector<uint8_t>{0, 0, 0, 255};
            EXPECT_EQ(std::vector<uint8_t>(p, p + 4), expected) << "row " << uiRow << " column " << uiColumn;
        }
    }

    // The dummy is the only device at this point and takes id 0.
    ASSERT_EQ(manager.GetDeviceCount(), 1u);
    OvImageCaptureDeviceBase* pDevice = manager.GetDevice(0);
    EXPECT_EQ(pDevice->m_iId, 0);
    EXPECT_EQ(pDevice->m_iWidth, 16);
    EXPECT_EQ(pDevice->m_iBitsPerPixel, 32);
    EXPECT_EQ(pDevice->GetTexture(), request.m_pTexture);
    EXPECT_EQ(request.m_pTexture->GetRefCount(), 2) << "the texture manager's and the device's";
    manager.DeleteRuntimeData();
    // The one reference left keeps the texture alive, which is what makes this read through the
    // raw pointer valid.
    EXPECT_EQ(request.m_pTexture->GetRefCount(), 1) << "the device let go";
}

TEST_F(ImageCaptureManagerTest, TheManagerOpensAtItsPriorityWithoutJoiningTheUpdateList)
{
    OvImageCaptureManager manager;
    EXPECT_EQ(manager.m_iPriority, -942);
    EXPECT_EQ(manager.Open(), 1);
    EXPECT_EQ(manager.ManagerOperationA(), 1);
    EXPECT_EQ(OvImageCaptureManager::s_Rtti.GetClassId(), OvMakeClassId("OCMM"));
    EXPECT_EQ(OvImageCaptureManagerBase::s_Rtti.GetClassId(), OvMakeClassId("OCMB"));
    EXPECT_EQ(OvImageCaptureManagerBase::s_Rtti.GetFactory(), nullptr);
    // These two starting values set the capture rhythm that the next test counts.
    EXPECT_FLOAT_EQ(manager.m_fCapturePeriod, 1.0f / 30.0f);
    EXPECT_FLOAT_EQ(manager.m_fCountdown, 0.0f);
}

TEST_F(ImageCaptureManagerTest, AtSixtyFramesASecondEverySecondUpdateCaptures)
{
    OvImageCaptureManager manager;
    // The manager destroys the devices it still lists when it goes, so this one is not deleted
    // here and may be read only while the manager lives.
    auto* pDevice = new CountingDevice;
    manager.AddDevice(pDevice);
    std::vector<int> captures;
    for (int i = 0; i < 8; ++i)
    {
        manager.Update();
        captures.push_back(pDevice->m_iCaptures);
    }
    // The countdown starts at 0, so the first update captures at once. The period of 1/30 s then
    // spans two frames of 1/60 s, which puts the captures on updates 1, 3, 5 and 7.
    EXPECT_EQ(captures, (std::vector<int>{1, 1, 2, 2, 3, 3, 4, 4}));
}

TEST_F(ImageCaptureManagerTest, DebugRenderDrawsEachTextureAndAfterDeletionNothingIsFound)
{
    std::vector<std::string> drawn;
    OvSetTextured2DDrawer([&](OvNodeBase* pTexture, float fX, float fY, float fWidth, float fHeight,
                              uint32_t uiColour) {
        EXPECT_EQ(fX, 0.0f);
        EXPECT_EQ(fY, 0.0f);
        EXPECT_EQ(fWidth, 200.0f);
        EXPECT_EQ(fHeight, 200.0f);
        EXPECT_EQ(uiColour, 0xFFFFFFFFu);
        // Only the name is kept, so the list can still be compared after the textures' devices are
        // gone.
        drawn.push_back(pTexture->GetName());
    });
    OvImageCaptureManager manager;
    manager.CreateRuntimeData();
    auto* pCounting = new CountingDevice;
    manager.AddDevice(pCounting);
    // Ids follow the order of adding: the dummy from CreateRuntimeData has 0, so this device gets
    // 1.
    EXPECT_EQ(pCounting->m_iId, 1);
    manager.DebugRender();
    EXPECT_EQ(drawn, std::vector<std::string>{"OvImageCaptureDeviceDummy"}) << "a device without texture draws nothing";

    manager.DeleteRuntimeData();
    EXPECT_EQ(manager.GetDeviceCount(), 0u);
    // Both calls must cope with an empty device list. pCounting is not read from here on, because
    // the manager no longer lists it.
    manager.Update();
    manager.DebugRender();
    // The single entry is the draw made before the deletion.
    EXPECT_EQ(drawn.size(), 1u);
}

TEST_F(ImageCaptureManagerTest, AManagerDestroyedWithItsDevicesStillListedDestroysThem)
{
    {
        // The inner scope ends the manager without a DeleteRuntimeData call, so its destructor
        // alone has to release the device. m_Textures belongs to the fixture and outlives it, so
        // the count can still be read afterwards.
        OvImageCaptureManager manager;
        manager.CreateRuntimeData();
        ASSERT_EQ(m_Textures.m_Requests.size(), 1u);
        EXPECT_EQ(m_Textures.m_Requests[0].m_pTexture->GetRefCount(), 2);
    }
    EXPECT_EQ(m_Textures.m_Requests[0].m_pTexture->GetRefCount(), 1) << "the device went with the manager";
}
