// The debug overlay's keys in the demo's act, pressed as the platform layer
// reports them and read by the overlay's update as the program runs it: F2 and
// Ctrl+F7 switch the entities' and the physics' debug views, whose drawing shows
// in the presented picture only while they are on; a quick Shift+t shows the
// tweaker, whose profile buttons, clicked with the real pointer, save the
// tweaked values into the profile's file and read them back.
#include "OvDemoEpisodeRunTest.h"

#include <cmath>
#include <filesystem>

#include "render/OvEntityManager.h"
#include "tools/overlay/OvROSManager.h"
#include "tools/overlay/OvRosTweeker.h"
#include "tools/overlay/OvRosWidgets.h"
#include "ui/UiWindowCapture.h"
#include "world/OvSgCameraNode.h"

namespace
{
constexpr int kWidth = 640, kHeight = 360;
// The platform's modifier mask bits and the key characters used here.
constexpr uint32_t kShiftMask = 0x01, kCtrlMask = 0x04;
constexpr uint32_t kF2 = 0xF705, kF7 = 0xF70A;

// The physics view's green: the bounds of the bodies that are awake.
int GreenPixels(const OvCapturedFrame& frame)
{
    int iCount = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            const UiPixel p = UiPixelAt(frame, x, y);
            iCount += (p.g >= 200 && p.r <= 80 && p.b <= 80) ? 1 : 0;
        }
    return iCount;
}
// The entities' debug boxes' magenta.
int MagentaPixels(const OvCapturedFrame& frame)
{
    int iCount = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            const UiPixel p = UiPixelAt(frame, x, y);
            iCount += (p.r >= 200 && p.b >= 200 && p.g <= 70) ? 1 : 0;
        }
    return iCount;
}

class OvDemoOverlayKeysRunTest : public OvDemoEpisodeRunTest
{
protected:
    std::unique_ptr<OvApp> MakeApp() override
    {
        return std::make_unique<UiSizedPictureApp<Starwake_OvApp>>(kWidth, kHeight);
    }
    // The act in debug mode with the keyboard and the mouse.
    OvROSManager* OpenActInDebugMode()
    {
        LoadDemoAct();
        if (HasFatalFailure())
            return nullptr;
        OvROSManager* pOverlay = OpenOverlayInDebugMode();
        if (!pOverlay || HasFatalFailure())
            return nullptr;
        OpenInput();
        if (HasFatalFailure())
            return nullptr;
        m_pOverlay = pOverlay;
        for (int i = 0; i < 20; ++i)
            OverlayFrame();
        return pOverlay;
    }
    // A frame as the program runs it: the devices read, the physics, then the
    // frame, whose update list runs the overlay's update (it reads its keys and
    // the pointer) before the draw.
    void OverlayFrame() { Frame(); }
    // The manager among the application's, named, as the game has it: the
    // overlay finds it by name, and its debug pass walks that list.
    void ListAsTheGameDoes(OvManagerBase* pManager)
    {
        for (OvManagerBase* p = m_pApp->GetFirstManager(); p; p = p->m_pNextManager)
            if (p == pManager)
            {
                NameAsListed(pManager);
                return;
            }
        ListLast(pManager);
    }
    OvCapturedFrame Capture(const char* pcName)
    {
        OvCapturedFrame frame = CaptureFrameOf([this] { OverlayFrame(); });
        UiDumpFrame(frame, pcName);
        return frame;
    }
    void Send(int32_t iKind, uint32_t uiCharacter, uint32_t uiModifiers)
    {
        OvPlatformEvent event;
        event.m_iKind = iKind;
        event.m_auiData[0] = uiModifiers;
        event.m_auiData[1] = uiCharacter;
        m_pApp->GetKeyboard()->HandlePlatformEvent(&event);
    }
    // A key tapped under the modifiers, all of it between two frames, as a
    // quick press of the combination arrives; then two frames, the second of
    // which reads the release.
    void Tap(uint32_t uiCharacter, uint32_t uiModifiers = 0)
    {
        Send(OV_PLATFORM_EVENT_MODIFIERS, 0, uiModifiers);
        Send(OV_PLATFORM_EVENT_KEY_DOWN, uiCharacter, uiModifiers);
        Send(OV_PLATFORM_EVENT_KEY_UP, uiCharacter, uiModifiers);
        Send(OV_PLATFORM_EVENT_MODIFIERS, 0, 0);
        OverlayFrame();
        OverlayFrame();
    }
    // The window pixel at which the overlay camera's perspective shows a point
    // of the overlay window's scene.
    std::pair<int32_t, int32_t> PixelOf(const OvVector3& point)
    {
        const OvSgCameraNode* pCamera = m_pOverlay->m_pCamera;
        const OvVector3 seen = TransformPoint(point, pCamera->m_View);
        const OvMatrix44& rProjection = pCamera->m_Projection;
        const float fX = seen.x * rProjection.m[0][0] / seen.z + rProjection.m[2][0];
        const float fY = seen.y * rProjection.m[1][1] / seen.z + rProjection.m[2][1];
        return {int32_t(std::lround((fX + 1.0f) * 0.5f * kWidth)), int32_t(std::lround((fY + 1.0f) * 0.5f * kHeight))};
    }
    // A left click of the real pointer on the middle of a tweaker line.
    void ClickLine(OvRosTweeker& rTweeker, const char* pcName)
    {
        OvRosWidgetAttribute* pLine = nullptr;
        for (uint32_t i = 0; i < rTweeker.GetChildCount() && !pLine; ++i)
        {
            auto* pAttributeLine = dynamic_cast<OvRosWidgetAttribute*>(rTweeker.GetChild(i));
            if (pAttributeLine && pAttributeLine->m_pAttribute &&
                std::string(pAttributeLine->m_pAttribute->m_Name.GetCString()) == pcName)
                pLine = pAttributeLine;
        }
        ASSERT_NE(pLine, nullptr) << pcName;
        const OvVector4 origin = rTweeker.GetPosition();
        const OvRosRect& rRect = pLine->m_Rect;
        const auto [iX, iY] = PixelOf(OvVector3(origin.x + rRect.x0 + rRect.width * 0.5f,
                                                origin.y + rRect.y0 - rRect.height * 0.5f, origin.z));
        SdlPointerToPixel(iX, iY);
        OverlayFrame();
        SdlLeftButton(true);
        OverlayFrame();
        SdlLeftButton(false);
        OverlayFrame();
        OverlayFrame();
    }
    void TearDown() override
    {
        if (m_pOverlay)
            CloseOverlay(m_pOverlay);
        m_pOverlay = nullptr;
        OvDemoEpisodeRunTest::TearDown();
    }
    OvROSManager* m_pOverlay = nullptr;
};
}  // namespace

// F2 switches the entities' view: magenta boxes round the room's entities,
// gone again with the second F2. Ctrl+F7 switches the physics view: the bodies'
// shapes and their bounds (green while awake) drawn over the room; plain F7
// (the navigation view) leaves the physics view off.
TEST_F(OvDemoOverlayKeysRunTest, F2AndCtrlF7DrawTheEntitiesAndPhysicsViewsOnlyWhileSwitchedOn)
{
    OvROSManager* pOverlay = OpenActInDebugMode();
    if (!pOverlay || HasFatalFailure())
        return;
    OvEntityManager* pEntities = OvEntityManager::Get();
    OvPhysicsManager* pPhysics = OvPhysicsManager::Get();
    ASSERT_NE(pEntities, nullptr);
    ASSERT_NE(pPhysics, nullptr);
    ASSERT_GT(pPhysics->GetBodies().GetCount() + pPhysics->GetStaticObjects().GetCount(), 0u);
    ListAsTheGameDoes(pEntities);
    ListAsTheGameDoes(pPhysics);

    const OvCapturedFrame off = Capture("OverlayKeys_off");
    const int iMagentaOff = MagentaPixels(off);
    const int iGreenOff = GreenPixels(off);

    Tap(kF2);
    EXPECT_TRUE(pEntities->m_uiBaseFlags & Bnf_ActiveDebugRender);
    const OvCapturedFrame entities = Capture("OverlayKeys_F2");
    EXPECT_GT(MagentaPixels(entities), iMagentaOff + 200) << "no entity boxes";
    Tap(kF2);
    const OvCapturedFrame entitiesOff = Capture("OverlayKeys_F2_off");
    EXPECT_LE(MagentaPixels(entitiesOff), iMagentaOff + 40) << "the entities' view stayed";

    Tap(kF7);
    EXPECT_FALSE(pPhysics->m_uiBaseFlags & Bnf_ActiveDebugRender) << "plain F7 is the navigation view";
    Tap(kF7);
    Tap(kF7, kCtrlMask);
    EXPECT_TRUE(pPhysics->m_uiBaseFlags & Bnf_ActiveDebugRender);
    // The bodies' bounds, green while they are awake (the player's among them).
    const OvCapturedFrame physics = Capture("OverlayKeys_CtrlF7");
    EXPECT_GT(GreenPixels(physics), iGreenOff + 150) << "no physics drawing";
    EXPECT_LE(MagentaPixels(physics), iMagentaOff + 40) << "the physics view is not the entities'";
    Tap(kF7, kCtrlMask);
    const OvCapturedFrame physicsOff = Capture("OverlayKeys_CtrlF7_off");
    EXPECT_LE(GreenPixels(physicsOff), iGreenOff + 40) << "the physics view stayed";
}

// A quick Shift+t shows the tweaker; the overlay's pointer stands under the
// real one; "Save_Profile_0" clicked writes the tweaked value into the profile's
// file, and after the value changed, "Reload_Profile_0" clicked puts it back.
TEST_F(OvDemoOverlayKeysRunTest, TheTweakersSaveWritesItsProfileThatAReloadReadsBack)
{
    OvROSManager* pOverlay = OpenActInDebugMode();
    if (!pOverlay || HasFatalFailure())
        return;
    OvRosTweeker* pTweeker = pOverlay->GetTweeker();
    ASSERT_NE(pTweeker, nullptr);
    ASSERT_NE(pOverlay->m_pWindow, nullptr);
    ASSERT_NE(pOverlay->m_pCamera, nullptr);
    // A tweaked value, as a developer hangs one under the tweaker's root.
    static float s_fTweaked = 0.0f;
    s_fTweaked = 2.5f;
    OvAttributeType type;
    InitAttributeType(type, ATTR_TYPE_F32, 0, 0x7FFFFFFF);
    pTweeker->GetRootAttribute()->AddAttribute("DemoTweak", type, &s_fTweaked, 1, -1, 0xFFFFFFFFu, nullptr);
    const std::filesystem::path profile = m_Folder / "TweakProfile";
    pTweeker->SetProfileName(profile.string().c_str(), 0);

    EXPECT_FALSE(pOverlay->m_pWindow->m_uiBaseFlags & Bnf_Enabled);
    Tap('t', kShiftMask);
    ASSERT_TRUE(pOverlay->m_pWindow->m_uiBaseFlags & Bnf_Enabled) << "Shift+t did not show the tweaker";

    // The overlay's pointer under the real one, in the middle and near a corner.
    for (const auto& [iX, iY] : {std::pair<int32_t, int32_t>{kWidth / 2, kHeight / 2}, {kWidth - 60, 40}})
    {
        SdlPointerToPixel(iX, iY);
        OverlayFrame();
        OverlayFrame();
        const auto [iAtX, iAtY] = PixelOf(OvVector3(OvRosPointer.x, OvRosPointer.y, OvRosPointer.z));
        EXPECT_NEAR(iAtX, iX, 2) << "pointer at " << iX << ", " << iY;
        EXPECT_NEAR(iAtY, iY, 2) << "pointer at " << iX << ", " << iY;
    }

    ClickLine(*pTweeker, "Save_Profile_0");
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(std::filesystem::exists(profile)) << "the save wrote no file";
    std::ifstream in(profile);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("<DemoTweak>2.5"), std::string::npos) << text;

    s_fTweaked = 7.0f;
    ClickLine(*pTweeker, "Reload_Profile_0");
    EXPECT_FLOAT_EQ(s_fTweaked, 2.5f) << "the reload did not read the value back";
}
