/*
 * Checks window nodes, their definition and the window manager by building small scenes and
 * comparing logs, counts and fields with exact values. Some tests drive whole frames with
 * RunFrames, others render one window directly with RenderAlone or call its methods without
 * drawing. A frame records into the bank that FrameBufferIndex names when it starts, and that bank
 * is executed during the following frame, so tests about execution need an extra frame before they
 * look. Reference counts are compared before and after a call to show who holds a node. File-scope
 * pointers carry windows into the render callbacks.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/OV_RTTI.h"
#include "render/OvSgCubeEnvNode.h"
#include "render/gl/OvDefWindowNode.h"
#include "render/gl/OvWindowTestFixture.h"

using frametest::Log;
using frametest::RecordingNode;
using frametest::RecordingWindow;

namespace
{
// Being both a node and a light lets it hang under a window as a child and still be found when the
// window collects its lights. Strength and flags stay public, so a test decides which stack the
// light lands on, or whether it is dropped.
class TestLight : public OvSgNode, public OvSceneLight
{
public:
    TestLight(float fStrength, uint32_t uiFlags) : m_fStrength(fStrength), m_uiFlags(uiFlags) {}
    int HasLightDefinition() const override { return 1; }
    float GetCurrentStrength() const override { return m_fStrength; }
    uint32_t GetDefinitionLightFlags() const override { return m_uiFlags; }
    float m_fStrength;
    uint32_t m_uiFlags;
};

OvWindowManagerBase* g_pManager = nullptr;
// The render callbacks are lambdas without captures, so a test passes them a window through this
// pointer. TearDown clears it so that no later test submits a window that is gone.
OvSgWindowNodeBase* g_pSubWindow = nullptr;

// Turns a class id into readable text by copying its four bytes in memory order. The fifth byte of
// the buffer stays zero and ends the string.
std::string ClassIdText(OvClassId cId)
{
    char ac[5] = {};
    std::memcpy(ac, &cId, 4);
    return ac;
}
}  // namespace

class WindowNodeTest : public FrameTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first because m_pManager is read right after it.
        FrameTest::SetUp();
        g_pManager = m_pManager.get();
    }
    // Undoes SetUp in reverse: parents leave the tree and the shared pointers are cleared while
    // the fixture's objects still exist, and the base teardown comes last.
    void TearDown() override
    {
        for (OvSgNode* pParent : m_Parents)
            pParent->RemoveFromTree(1, 0);
        m_Parents.clear();
        g_pSubWindow = nullptr;
        g_pManager = nullptr;
        FrameTest::TearDown();
    }

    // Renders the window as the frame driver does, outside a frame.
    void RenderAlone(OvSgWindowNodeBase* pWindow)
    {
        // The window and its camera must be current before Render runs, because nothing else
        // selects them outside a frame. The window therefore needs an active camera of its own,
        // set by the test or left from its creation.
        m_pManager->SetCurrentWindow(pWindow);
        m_pCameras->SetActiveCamera(pWindow->GetActiveCamera());
        pWindow->Render();
    }

    // Windows that were given children through AddChild. A test that adds children must list the
    // window here itself, or TearDown will not take it out of the tree.
    std::vector<OvSgNode*> m_Parents;
};

TEST_F(WindowNodeTest, ConstructionAndRuntimeDataGiveTheDocumentedDefaults)
{
    OvSgWindowNode* pWindow = Hold(new OvSgWindowNode);
    EXPECT_EQ(pWindow->m_uiFlags, 0x0040041Fu);
    EXPECT_EQ(pWindow->Exposure, 0.45f);
    EXPECT_EQ(pWindow->HD_Range, 1.0f);
    EXPECT_EQ(pWindow->m_uiAspectMode, 1u);
    // A negative distance or height means the effect is off: PushRenderContext pushes neither fog
    // nor scatter data while these stay at -1.
    EXPECT_EQ(pWindow->m_Fog.FogFar, -1.0f);
    EXPECT_EQ(pWindow->m_Scatter.RaylieghHeight, -1.0f);
    EXPECT_EQ(pWindow->GetActiveCamera(), nullptr);
    EXPECT_EQ(pWindow->GetMaxValue(), 1000000u);

    // The second half of the defaults appears only here: before this call the window has no
    // camera, and bits 12 and 13 of its flags are clear.
    ASSERT_EQ(pWindow->CreateRuntimeData(), 1);
    EXPECT_EQ(pWindow->m_PackedClearColour, OvRGBA(162, 162, 162, 0));
    // The float colour and the packed one must describe the same grey: 162 / 255 is about 0.635.
    EXPECT_FLOAT_EQ(pWindow->ClearColour.r, 162.0f / 255.0f);
    EXPECT_EQ(pWindow->ClearColour.a, 0.0f);
    EXPECT_EQ(pWindow->m_uiFlags & 0x3000u, 0x3000u);
    EXPECT_EQ(pWindow->GetActiveCamera(), m_pCameras->GetDefaultCamera());
    // The viewport is left, top, width and height in thousandths of the target, so this one covers
    // all of it.
    const float afExpected[4] = {0.0f, 0.0f, 1000.0f, 1000.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pWindow->GetViewport()[i], afExpected[i]);
}

TEST_F(WindowNodeTest, ClassRecordsAndDefinitionInstancesJoinTheRenderList)
{
    struct Row
    {
        const OV_RTTI* pRecord;
        const char* pcId;
        const OV_RTTI* pParent;
    };
    const Row aRows[] = {
        {&OvSgWindowNode::s_Rtti, "OWIN", &OvSgNode::s_Rtti},
        {&OvDefWindowNodeBase::s_Rtti, "OWDB", &OvDefNode::s_Rtti},
        {&OvDefWindowNode::s_Rtti, "OWDN", &OvDefWindowNodeBase::s_Rtti},
        {&OvWindowManagerBase::s_Rtti, "OWIB", &OvManagerBase::s_Rtti},
    };
    for (const Row& row : aRows)
    {
        EXPECT_EQ(ClassIdText(row.pRecord->GetClassId()), row.pcId);
        EXPECT_EQ(row.pRecord->GetParent(), row.pParent);
    }
    // The manager's base class has no factory in its record, so it cannot be created from the
    // record alone.
    EXPECT_EQ(OvWindowManagerBase::s_Rtti.GetFactory(), nullptr);

    OvDefWindowNode* pDefinition = Hold(new OvDefWindowNode);
    EXPECT_EQ(pDefinition->OnLoaded(), 1);
    // The list may already hold windows, so the count taken here doubles as the index of the next
    // entry.
    const uint32_t uiBefore = m_pManager->GetRenderListCount();
    OvSgNode* pInstance = pDefinition->CreateInstance(0, "Win", nullptr, 0);
    ASSERT_NE(pInstance, nullptr);
    // The returned instance goes straight into m_Held, without a call to Hold, which would add a
    // reference of its own.
    m_Held.push_back(pInstance);
    EXPECT_NE(dynamic_cast<OvSgWindowNode*>(pInstance), nullptr);
    EXPECT_EQ(m_pManager->GetRenderListCount(), uiBefore + 1);
    EXPECT_EQ(m_pManager->GetRenderListWindow(uiBefore), pInstance);
    pDefinition->DeleteRuntimeData();
}

// The render list holds a reference to a window made from a definition. Forgetting the instance
// must drop that reference once and close the gap in the list, while the window itself lives on
// through the test's own hold.
TEST_F(WindowNodeTest, AWindowAnImageMadeLeavesTheRenderListWithTheImage)
{
    OvDefWindowNode* pDefinition = Hold(new OvDefWindowNode);
    const uint32_t uiBefore = m_pManager->GetRenderListCount();
    OvSgNode* pFirst = pDefinition->CreateInstance(0, "First", nullptr, 0);
    OvSgNode* pSecond = pDefinition->CreateInstance(0, "Second", nullptr, 0);
    ASSERT_TRUE(pFirst && pSecond);
    m_Held.push_back(pFirst);
    m_Held.push_back(pSecond);
    // Taken while the window is still listed, so the count includes the list's reference.
    const int32_t iHeld = pFirst->GetRefCount();

    m_pManager->ForgetImageInstance(pFirst);
    EXPECT_EQ(m_pManager->GetRenderListCount(), uiBefore + 1);
    // The second window takes the freed place. With two entries, shifting down and moving the last
    // one look the same, so nothing may rely on which of them happens.
    EXPECT_EQ(m_pManager->GetRenderListWindow(uiBefore), pSecond);
    EXPECT_EQ(pFirst->GetRefCount(), iHeld - 1) << "the list's reference went";
    m_pManager->ForgetImageInstance(pFirst);  // not listed any more: nothing changes
    EXPECT_EQ(pFirst->GetRefCount(), iHeld - 1);

    // The entry is used again for the next window.
    m_pManager->AddWindowToRenderList(dynamic_cast<OvSgWindowNodeBase*>(pFirst));
    EXPECT_EQ(m_pManager->GetRenderListCount(), uiBefore + 2);
    EXPECT_EQ(m_pManager->GetRenderListWindow(uiBefore + 1), pFirst);
    pDefinition->DeleteRuntimeData();
}

// Content submitted without an explicit pass still needs one to live in. The window supplies a
// single pass with the clear bits off, and running three frames shows that passes do not pile up
// from frame to frame.
TEST_F(WindowNodeTest, AWindowNobodyBeganAPassOnGetsOneClearlessPassPerFrame)
{
    RecordingWindow* pWindow = AddWindow("A");
    RecordingNode* pSubmitter = MakeNode("n");
    pSubmitter->m_bSubmit = 1;
    pWindow->AddScene(pSubmitter);
    // Chosen to cover clamping and truncation together. Red 2.0 becomes 255, green -1.0 becomes 0,
    // blue 0.25 * 255 = 63.75 becomes 63 and alpha 0.5 * 255 = 127.5 becomes 127, which packs as
    // alpha, red, green, blue to 0x7FFF003F.
    pWindow->ClearColour = OvfRGBA(2.0f, -1.0f, 0.25f, 0.5f);
    for (int iFrame = 0; iFrame < 3; ++iFrame)
    {
        // Must be read before RunFrames, since the index has moved on to another bank by the time
        // the frame returns.
        const uint32_t uiBank = FrameBufferIndex.load();
        RunFrames(1);
        // The bank this frame wrote waits for its execution at the end of the next.
        const WindowRenderPassList& rList = pWindow->m_aPassLists[uiBank];
        ASSERT_EQ(rList.m_uiCount, 1u) << iFrame;
        EXPECT_NE(rList.m_pFirst->m_apHeads[RenderList_Default_Opaque], nullptr);
        // The low four bits select what the pass clears. They are zero, yet the colour and depth
        // values are filled in all the same.
        EXPECT_EQ(rList.m_pFirst->m_uiControl & 0xFu, 0u);
        EXPECT_EQ(rList.m_pFirst->m_uiClearColour, 0x7FFF003Fu);
        EXPECT_EQ(rList.m_pFirst->m_fClearDepth, 1.0f);
    }
}

TEST_F(WindowNodeTest, PackedClearColoursClampAtBothEnds)
{
    struct Case
    {
        OvfRGBA colour;
        uint32_t uiPacked;
    };
    // The packed order is alpha, red, green, blue from the top byte down. In the third row alpha
    // 1.01 and red 1.5 clamp to FF, green -0.5 clamps to 00 and blue 0.5 truncates to 7F, giving
    // 0xFFFF007F.
    const Case aCases[] = {
        {OvfRGBA(0.0f, 0.0f, 0.0f, 0.0f), 0x00000000u},
        {OvfRGBA(1.0f, 1.0f, 1.0f, 1.0f), 0xFFFFFFFFu},
        {OvfRGBA(1.5f, -0.5f, 0.5f, 1.01f), 0xFFFF007Fu},
        {OvfRGBA(0.5f, 0.0f, 1000.0f, -3.0f), 0x007F00FFu},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(OvSgWindowNodeBase::PackPassClearColour(c.colour), c.uiPacked) << std::hex << c.uiPacked;

    // The execution record takes the same colour: nothing wraps past 255.
    RecordingWindow* pWindow = AddWindow("A");
    // Without a clamp, 1.2 * 255 = 306 would wrap to 50 in a byte, and a bright red would turn
    // dark.
    pWindow->ClearColour = OvfRGBA(1.2f, -0.2f, 1.0f, 0.0f);
    const uint32_t uiBank = FrameBufferIndex.load();
    RunFrames(1);
    EXPECT_EQ(pWindow->m_aExecution[uiBank].m_ClearColour, OvRGBA(255, 0, 255, 0));
}

// One more execution after the content ends lets the window draw its empty state, so old content
// does not stay visible. After that the window costs nothing until content returns.
TEST_F(WindowNodeTest, AWindowWhoseContentStopsIsExecutedOnceMoreThenSkipped)
{
    RecordingWindow* pWindow = AddWindow("A");
    RecordingNode* pSubmitter = MakeNode("n");
    pSubmitter->m_bSubmit = 1;
    pWindow->AddScene(pSubmitter);
    RunFrames(1);
    EXPECT_NE(pWindow->m_uiFlags & OV_WINDOW_EXECUTED_LAST_FRAME, 0u);

    pSubmitter->m_bSubmit = 0;
    RunFrames(1);   // no content, but content the frame before: executed once more
    EXPECT_EQ(pWindow->m_uiFlags & OV_WINDOW_EXECUTED_LAST_FRAME, 0u);
    // This is the bank the next frame writes, the first one in which the window is skipped
    // outright.
    const uint32_t uiSkippedBank = FrameBufferIndex.load();
    RunFrames(3);
    // Execution runs a frame behind. Frame two executes the content of frame one, frame three
    // executes the extra turn, and the last two frames add nothing, which makes two in all.
    EXPECT_EQ(Filtered("execute A").size(), 2u);
    // A skipped window keeps no pass of that frame.
    EXPECT_EQ(pWindow->m_aPassLists[uiSkippedBank].m_uiCount, 0u);
    EXPECT_EQ(pWindow->m_pExecutingPass, nullptr);
}

// A window submitted during another window's render is queued, not drawn on the spot. It renders
// once the outer scene walk is over, and afterwards the outer window and camera are current again.
TEST_F(WindowNodeTest, SubWindowsRenderAfterTheSceneWalkWithTheirOwnCamera)
{
    RecordingWindow* pWindow = AddWindow("A", false);
    pWindow->AddScene(MakeNode("scene"));
    RecordingWindow* pSub = AddWindow("Sub", false);
    OvSgCameraNode* pSubCamera = MakeCamera("SubCamera");
    pSub->SetActiveCamera(pSubCamera);
    // The submitter joins the outer window only after this call, yet it is drawn under Sub as
    // well. The list is shared by pointer, not copied.
    pSub->SetSharedSceneList(pWindow->GetOwnSceneList());
    g_pSubWindow = pSub;
    RecordingNode* pSubmitter = MakeNode("submitter");
    pSubmitter->m_pOnUpdate = nullptr;
    pWindow->AddScene(pSubmitter);
    // The reflection-like node submits the sub-window while the scene is walked.
    pWindow->m_pOnRender = [](RecordingWindow* pSelf) {
        if (g_pSubWindow && pSelf != g_pSubWindow)
            pSelf->SubmitNode(g_pSubWindow);
    };

    OvSgCameraNode* pMain = MakeCamera("Main");
    pWindow->SetActiveCamera(pMain);
    RenderAlone(pWindow);
    // Sub is submitted while A renders, but its entries come after both of A's scene nodes.
    const std::vector<std::string> expected = {"render A",    "draw scene", "draw submitter",
                                               "render Sub",  "draw scene", "draw submitter"};
    EXPECT_EQ(Log(), expected);
    ASSERT_EQ(pSub->m_RenderedWith.size(), 1u);
    EXPECT_EQ(pSub->m_RenderedWith[0], pSubCamera);
    // Rendering the sub-window changes the current window and camera, so both have to be put back
    // for whatever the outer window does next.
    EXPECT_EQ(m_pManager->GetCurrentWindowNode(), pWindow);
    EXPECT_EQ(m_pCameras->m_pActiveCamera, pMain);
}

namespace
{
// Needed beside g_pSubWindow because the callback of the next test submits two windows.
OvSgWindowNodeBase* g_pShadowWindow = nullptr;
}  // namespace

// A shadow map may be reported as drawn only when the view that samples it has finished, not when
// the map's own window has. The test compares a shadow-map window with a plain sub-window, for
// which no report may appear.
TEST_F(WindowNodeTest, ShadowMapSubWindowsCountAsDrawnOnceTheViewThatDrewThemIsDone)
{
    RecordingWindow* pWindow = AddWindow("A");
    RecordingNode* pSubmitter = MakeNode("n");
    pSubmitter->m_bSubmit = 1;
    pWindow->AddScene(pSubmitter);
    RecordingWindow* pShadow = AddWindow("S", false);
    pShadow->SetFlags(OV_WINDOW_SHADOW_MAP, OV_WINDOW_SHADOW_MAP);
    pShadow->SetSharedSceneList(pWindow->GetOwnSceneList());
    RecordingWindow* pPlain = AddWindow("P", false);
    pPlain->SetSharedSceneList(pWindow->GetOwnSceneList());
    g_pShadowWindow = pShadow;
    g_pSubWindow = pPlain;
    pWindow->m_pOnRender = [](RecordingWindow* pSelf) {
        pSelf->SubmitNode(g_pShadowWindow);
        pSelf->SubmitNode(g_pSubWindow);
    };

    RunFrames(1);
    EXPECT_TRUE(Filtered("shadow window drawn").empty()) << "nothing is drawn before the frame's jobs run";
    // Drops what the recording frame logged, so the entries that follow belong to the frame that
    // executes it.
    Log().clear();
    RunFrames(1);
    // Receivers of A's view sample the map while A draws: the shadow-map
    // window counts as drawn only after A, once, and the plain one not at all.
    std::vector<std::string> order;
    // Nine characters keep "execute S" whole and cut the drawn message to "shadow wi", which is
    // why the expected list ends with that stub.
    for (const std::string& entry : Log())
        if (entry.compare(0, 8, "execute ") == 0 || entry == "shadow window drawn")
            order.push_back(entry.substr(0, 9));
    EXPECT_EQ(order, (std::vector<std::string>{"execute S", "execute P", "execute A", "shadow wi"}));

    // A view skipped for want of content reports its shadow-map windows at once.
    pSubmitter->m_bSubmit = 0;
    // Two frames are needed to settle: the first still grants A its extra execution, and the
    // second carries that execution out while recording A as skipped.
    RunFrames(2);
    Log().clear();
    RunFrames(1);
    EXPECT_TRUE(Filtered("execute A").empty());
    EXPECT_EQ(Filtered("shadow window drawn").size(), 1u);
    // TearDown resets only the other two pointers, so the test clears this one itself.
    g_pShadowWindow = nullptr;
}

// A shared list takes the place of the window's own and is not merged with it: the node named
// "own" stays in Aux but is not drawn.
TEST_F(WindowNodeTest, ASharedSceneListReplacesTheOwnList)
{
    RecordingWindow* pOwner = AddWindow("Owner", false);
    pOwner->AddScene(MakeNode("shared"));
    RecordingWindow* pAux = AddWindow("Aux", false);
    pAux->AddScene(MakeNode("own"));
    pAux->SetSharedSceneList(pOwner->GetOwnSceneList());
    RenderAlone(pAux);
    EXPECT_EQ(Filtered("draw"), (std::vector<std::string>{"draw shared"}));
}

// Removal fills the gap with the last root instead of shifting the rest, so the order of scenes is
// not kept. Code that holds an index into the list must look it up again after a removal.
TEST_F(WindowNodeTest, TheLoaderAddsScenesAndRemoveSceneMovesTheLastRootIntoThePlace)
{
    RecordingWindow* pWindow = AddWindow("A", false);
    RecordingNode* apRoots[3] = {MakeNode("first"), MakeNode("second"), MakeNode("third")};
    for (RecordingNode* pRoot : apRoots)
        pWindow->AddScene(pRoot);
    // Removing a root that the window does not have leaves the list unchanged.
    pWindow->RemoveScene(MakeNode("stranger"));
    EXPECT_EQ(pWindow->GetSceneList().m_uiCount, 3u);
    // The loader hands a window the scenes an image makes for it.
    auto* pLoaderView = dynamic_cast<OvSceneWindowInterface*>(static_cast<OvSgNode*>(pWindow));
    ASSERT_NE(pLoaderView, nullptr);
    RecordingNode* pLoaded = MakeNode("loaded");
    pLoaderView->AddScene(pLoaded);
    EXPECT_EQ(pWindow->GetSceneList().Get(3), pLoaded);
    pWindow->RemoveScene(pLoaded);
    // The list is first, second, third at this point. Third moves into slot 0 and second stays in
    // slot 1.
    pWindow->RemoveScene(apRoots[0]);
    ASSERT_EQ(pWindow->GetSceneList().m_uiCount, 2u);
    EXPECT_EQ(pWindow->GetSceneList().Get(0), apRoots[2]);
    EXPECT_EQ(pWindow->GetSceneList().Get(1), apRoots[1]);

    // A scene that leaves the tree leaves every window.
    m_pManager->RemoveSceneFromWindows(apRoots[2]);
    EXPECT_EQ(pWindow->GetSceneList().m_uiCount, 1u);
    pWindow->ClearScenes();
    EXPECT_EQ(pWindow->GetSceneList().m_uiCount, 0u);
}

// The camera's ratio is height over width. Update takes the target's ratio and divides it by the
// viewport's own height over width.
TEST_F(WindowNodeTest, UpdateGivesTheCameraTheTargetAspectOverTheViewportAspect)
{
    m_pManager->DefaultTargetWidth = 1280;
    m_pManager->DefaultTargetHeight = 720;
    RecordingWindow* pWindow = AddWindow("A", false);
    OvSgCameraNode* pCamera = MakeCamera("C");
    pWindow->SetActiveCamera(pCamera);
    m_pCameras->SetActiveCamera(pCamera);
    pWindow->Update();
    // 720 / 1280 = 0.5625, and the default 1000 by 1000 viewport divides it by 1.
    EXPECT_FLOAT_EQ(pCamera->m_fAspect, 0.5625f);

    pWindow->SetViewport(0.0f, 0.0f, 500.0f, 1000.0f);
    pWindow->Update();
    // The viewport is now twice as high as wide, so 0.5625 / (1000 / 500) = 0.28125.
    EXPECT_FLOAT_EQ(pCamera->m_fAspect, 0.28125f);

    pCamera->SetAspectRatio(3.0f);
    // Mode 0 leaves the ratio to the camera, so Update must not touch the 3.0 just set.
    pWindow->SetAspectMode(0);
    pWindow->Update();
    EXPECT_EQ(pCamera->m_fAspect, 3.0f);
}

TEST_F(WindowNodeTest, ScreenPointsBecomeNormalisedDeviceCoordinatesOfTheViewport)
{
    struct Case
    {
        float afViewport[4];
        float fX, fY;
        float fNdcX, fNdcY;
    };
    // Each axis maps as (point - start) / size * 2 - 1, with no flip of y. In the second row y
    // gives 250 / 1000 * 2 - 1 = -0.5; in the last row x gives (600 - 100) / 500 * 2 - 1 = 1.
    const Case aCases[] = {
        {{0.0f, 0.0f, 1000.0f, 1000.0f}, 0.0f, 1000.0f, -1.0f, 1.0f},
        {{0.0f, 0.0f, 1000.0f, 1000.0f}, 500.0f, 250.0f, 0.0f, -0.5f},
        {{100.0f, 200.0f, 500.0f, 250.0f}, 100.0f, 200.0f, -1.0f, -1.0f},
        {{100.0f, 200.0f, 500.0f, 250.0f}, 350.0f, 325.0f, 0.0f, 0.0f},
        {{100.0f, 200.0f, 500.0f, 250.0f}, 600.0f, 450.0f, 1.0f, 1.0f},
    };
    for (const Case& c : aCases)
    {
        // Starting values outside the range -1 to 1 make the test fail if an output is left
        // unwritten.
        float fX = 9.0f;
        float fY = 9.0f;
        OvSgWindowNodeBase::ViewportToNdc(c.afViewport, c.fX, c.fY, fX, fY);
        EXPECT_FLOAT_EQ(fX, c.fNdcX);
        EXPECT_FLOAT_EQ(fY, c.fNdcY);
    }

    // Through the camera: the viewport's centre lands where the camera puts the
    // screen's centre.
    RecordingWindow* pWindow = AddWindow("A", false);
    OvSgCameraNode* pCamera = MakeCamera("C");
    pCamera->UpdateWorldMatrix();
    pWindow->SetActiveCamera(pCamera);
    pWindow->SetViewport(100.0f, 200.0f, 500.0f, 250.0f);
    const OvVector3 viaWindow = pWindow->ScreenToWorld(350.0f, 325.0f, 0.5f);
    // The camera takes points on a screen of 1000 by 1000. The viewport's centre, 100 + 250 and
    // 200 + 125, must therefore match the camera's 500, 500.
    const OvVector3 direct = pCamera->ScreenToWorld(OvVector3(500.0f, 500.0f, 0.5f));
    EXPECT_FLOAT_EQ(viaWindow.x, direct.x);
    EXPECT_FLOAT_EQ(viaWindow.y, direct.y);
    EXPECT_FLOAT_EQ(viaWindow.z, direct.z);
}

// Pushing puts the window's fog, scatter data and child lights on top of what is already stacked,
// and popping must return to exactly that level. Push and pop therefore have to be paired, with
// the window alive in between.
TEST_F(WindowNodeTest, RenderContextPushesFogLightsAndRestoresTheStacksExactly)
{
    RecordingWindow* pWindow = AddWindow("A", false);
    m_Parents.push_back(pWindow);
    auto addLight = [&](float fStrength, uint32_t uiFlags) {
        auto* pLight = Hold(new TestLight(fStrength, uiFlags));
        pWindow->AddChild(pLight);
        return pLight;
    };
    // Bit 30 or bit 31 in the light's flags sends it to the global stack. A light with neither
    // goes to the local one.
    TestLight* pGlobal30 = addLight(1.0f, 1u << 30);
    TestLight* pGlobal31 = addLight(1.0f, 1u << 31);
    // Exactly 1/1024, the weakest strength that still counts. The next light lies just under it
    // and is dropped.
    TestLight* pLocal = addLight(0.0009765625f, 0);
    addLight(0.0009765f, 0);   // below 1/1024
    TestLight* pDisabled = addLight(1.0f, 0);
    pDisabled->m_uiBaseFlags &= ~Bnf_Enabled;

    OvLightStacks& rLights = OvGetLightStacks();
    // Starting from 3 and 2 instead of zero shows that a push adds above existing entries and that
    // a pop restores the old counts rather than clearing them.
    rLights.m_uiLocalCount = 3;
    rLights.m_uiGlobalCount = 2;
    rLights.m_FogStack.push_back(nullptr);

    pWindow->PushRenderContext();   // FogFar and RaylieghHeight -1: nothing pushed
    EXPECT_EQ(rLights.m_FogStack.size(), 1u);
    EXPECT_TRUE(rLights.m_ScatterStack.empty());
    // Of the five children only pLocal arrives here: two are global, one is too weak and one is
    // disabled.
    EXPECT_EQ(rLights.m_uiLocalCount, 4u);
    EXPECT_EQ(rLights.m_apLocal[3], pLocal);
    EXPECT_EQ(rLights.m_uiGlobalCount, 4u);
    EXPECT_EQ(rLights.m_apGlobal[2], pGlobal30);
    EXPECT_EQ(rLights.m_apGlobal[3], pGlobal31);
    pWindow->PopRenderContext();
    EXPECT_EQ(rLights.m_uiLocalCount, 3u);
    EXPECT_EQ(rLights.m_uiGlobalCount, 2u);
    EXPECT_EQ(rLights.m_FogStack.size(), 1u);

    pWindow->m_Fog.FogFar = 10.0f;
    pWindow->m_Scatter.RaylieghHeight = 5.0f;
    pWindow->PushRenderContext();
    ASSERT_EQ(rLights.m_FogStack.size(), 2u);
    // The stack holds the address of the window's own fog data, so a change to m_Fog between push
    // and pop is seen by whoever reads the stack.
    EXPECT_EQ(rLights.m_FogStack[1], &pWindow->m_Fog);
    ASSERT_EQ(rLights.m_ScatterStack.size(), 1u);
    EXPECT_EQ(rLights.m_ScatterStack[0], &pWindow->m_Scatter);
    pWindow->PopRenderContext();
    EXPECT_EQ(rLights.m_FogStack.size(), 1u);
    EXPECT_TRUE(rLights.m_ScatterStack.empty());
}

// Lights beyond the limit are left out without an error, and the pop still returns to the starting
// count. The 130 lights must outnumber OV_MAX_ACTIVE_LIGHTS, so raising the limit past that means
// raising the loop count too.
TEST_F(WindowNodeTest, AFullLightStackDropsFurtherLights)
{
    RecordingWindow* pWindow = AddWindow("A", false);
    m_Parents.push_back(pWindow);
    for (int i = 0; i < 130; ++i)
        pWindow->AddChild(Hold(new TestLight(1.0f, 0)));
    OvLightStacks& rLights = OvGetLightStacks();
    rLights.m_uiLocalCount = 0;
    pWindow->PushRenderContext();
    EXPECT_EQ(rLights.m_uiLocalCount, OV_MAX_ACTIVE_LIGHTS);
    pWindow->PopRenderContext();
    EXPECT_EQ(rLights.m_uiLocalCount, 0u);
}

TEST_F(WindowNodeTest, RenderMarksTheApplicationWhileAWindowDrawsIntoATarget)
{
    RecordingWindow* pWindow = AddWindow("A", false);
    // Cleared first, so that finding the bit set afterwards proves that rendering into a target
    // did it.
    m_pApp->m_uiAppFlags &= ~OV_APP_RENDER_BIT;
    pWindow->SetRenderTarget(MakeNode("target"));
    RenderAlone(pWindow);
    EXPECT_NE(m_pApp->m_uiAppFlags & OV_APP_RENDER_BIT, 0u);
    // A target that is no texture has no size.
    EXPECT_EQ(pWindow->GetTargetWidth(), 0u);

    // Without a target the window falls back to the manager's default width, and the next render
    // takes the application bit away again.
    pWindow->ReleaseRenderTarget();
    m_pManager->DefaultTargetWidth = 640;
    RenderAlone(pWindow);
    EXPECT_EQ(m_pApp->m_uiAppFlags & OV_APP_RENDER_BIT, 0u);
    EXPECT_EQ(pWindow->GetTargetWidth(), 640u);
}

// Walks through the calls an area node uses to set up a face window, and checks after them which
// references the window took. Cameras and the render target are counted, and DeleteRuntimeData
// must give those references back.
TEST_F(WindowNodeTest, AreaServicesSetTheFaceWindowFieldsOfRealWindowsAndCountWhatTheyHold)
{
    OvAreaWindowServices* pServices = OvGetAreaWindowServices();
    ASSERT_EQ(pServices, m_pManager->GetAreaWindowServices());

    OvWindowDisplayLists* pLists = pServices->CreateWindowNode();
    auto* pFace = dynamic_cast<OvSgWindowNode*>(pLists);
    ASSERT_NE(pFace, nullptr);
    EXPECT_EQ(pFace->GetRefCount(), 1);
    m_Held.push_back(pFace);   // CreateWindowNode's reference

    OvSgCameraNode* pCamera = MakeCamera("Face");
    OvSgCameraNode* pCurrent = MakeCamera("Current");
    // One starting count serves both cameras, since they were made in the same way.
    const int32_t iCameraCount = pCamera->GetRefCount();
    pServices->SetActiveCamera(pFace, pCamera);
    pServices->SetCurrentCamera(pFace, pCurrent);
    EXPECT_EQ(pFace->GetActiveCamera(), pCamera);
    EXPECT_EQ(pServices->GetCurrentCamera(pFace), pCurrent);
    EXPECT_EQ(pCamera->GetRefCount(), iCameraCount + 1);
    EXPECT_EQ(pCurrent->GetRefCount(), iCameraCount + 1);

    RecordingNode* pOwner = MakeNode("Owner");
    pServices->SetFaceIndex(pFace, 4);
    pServices->SetOwner(pFace, pOwner);
    pServices->SetLinkedWindow(pFace, pFace);
    EXPECT_EQ(pFace->m_iFaceIndex, 4);
    EXPECT_EQ(pFace->m_pOwner, pOwner);
    EXPECT_EQ(pFace->m_pLinkedWindow, static_cast<void*>(pFace));

    RecordingWindow* pDrawn = AddWindow("Drawn");
    pDrawn->ClearColour = OvfRGBA(0.25f, 0.5f, 0.75f, 1.0f);
    // Deliberately different from the float colour, so the test fails if the packed value is
    // recomputed from the floats instead of copied.
    pDrawn->m_PackedClearColour = OvRGBA(10, 20, 30, 40);
    pServices->CopyClearColour(pFace, pDrawn);
    EXPECT_EQ(pFace->ClearColour.r, 0.25f);
    EXPECT_EQ(pFace->ClearColour.a, 1.0f);
    EXPECT_EQ(std::memcmp(&pFace->m_PackedClearColour, &pDrawn->m_PackedClearColour, sizeof(OvRGBA)), 0);

    // The face walks the drawn window's own list until given its own back.
    EXPECT_EQ(pServices->GetOwnSceneList(pDrawn), pDrawn->GetOwnSceneList());
    pServices->SetSceneRootList(pFace, pServices->GetOwnSceneList(pDrawn));
    EXPECT_EQ(&pFace->GetSceneList(), pDrawn->GetOwnSceneList());
    pServices->SetSceneRootList(pFace, nullptr);
    EXPECT_EQ(&pFace->GetSceneList(), pFace->GetOwnSceneList());

    RecordingNode* pTarget = MakeNode("Target");
    pServices->SetRenderTarget(pFace, pTarget);
    EXPECT_EQ(pFace->GetRenderTarget(), pTarget);
    // One reference belongs to the test and one to the window.
    EXPECT_EQ(pTarget->GetRefCount(), 2);

    // DeleteRuntimeData lets go of what the services gave the window.
    pFace->DeleteRuntimeData();
    EXPECT_EQ(pFace->GetActiveCamera(), nullptr);
    EXPECT_EQ(pServices->GetCurrentCamera(pFace), nullptr);
    EXPECT_EQ(pCamera->GetRefCount(), iCameraCount);
    EXPECT_EQ(pCurrent->GetRefCount(), iCameraCount);
    EXPECT_EQ(pTarget->GetRefCount(), 1);
}

// The services accept a window of another class but act only on real window nodes. Setters then
// change nothing and getters return null, so callers must be ready for a null result.
TEST_F(WindowNodeTest, AreaServicesLeaveWindowsOfAnotherClassAlone)
{
    OvAreaWindowServices* pServices = m_pManager->GetAreaWindowServices();
    auto* pOther = Hold(new OvBuiltInAreaWindow);
    OvSgCameraNode* pCamera = MakeCamera("Face");
    pServices->SetCurrentCamera(pOther, pCamera);
    pServices->SetRenderTarget(pOther, pCamera);
    pServices->SetFaceIndex(pOther, 3);
    EXPECT_EQ(pServices->GetCurrentCamera(pOther), nullptr);
    EXPECT_EQ(pServices->GetOwnSceneList(pOther), nullptr);
    EXPECT_EQ(pOther->m_pCurrentCamera, nullptr);
    EXPECT_EQ(pOther->m_pRenderTarget, nullptr);
    EXPECT_EQ(pOther->m_iFaceIndex, -1);
}

// The face windows exist even though CreateRuntimeData returns 0 for want of a definition. A
// failed result therefore does not mean there is nothing to release.
TEST_F(WindowNodeTest, ACubeMapsFaceWindowsAreRealWindowsSetUpThroughTheWindowManager)
{
    auto* pCube = Hold(new OvSgCubeEnvNode);
    EXPECT_EQ(pCube->CreateRuntimeData(), 0) << "no definition, so no cube texture";
    for (uint32_t i = 0; i < OV_CUBE_FACE_COUNT; ++i)
    {
        auto* pFace = dynamic_cast<OvSgWindowNode*>(pCube->GetFaceWindow(i));
        ASSERT_NE(pFace, nullptr) << i;
        // The cube holds the only reference, so a face goes away with it unless someone else takes
        // one.
        EXPECT_EQ(pFace->GetRefCount(), 1);
        EXPECT_EQ(pFace->m_iFaceIndex, int32_t(i));
        EXPECT_EQ(pFace->m_pOwner, pCube);
        EXPECT_EQ(pFace->m_pLinkedWindow, nullptr);
        EXPECT_EQ(pFace->GetActiveCamera(), pCube->GetFaceCamera(i));
        EXPECT_EQ(pFace->GetCurrentCamera(), nullptr);
        EXPECT_EQ(pFace->m_uiFlags & (OV_WINDOW_REFLECTOR_RENDER | OV_WINDOW_CUBE_ENV_RENDER),
                  OV_WINDOW_REFLECTOR_RENDER | OV_WINDOW_CUBE_ENV_RENDER);
        // These three must be off: a face is drawn as a reflector and cube view, not as a normal
        // window, and does not clear its colour.
        const uint32_t uiCleared = OV_WINDOW_RENDER_TARGET_RENDER | OV_WINDOW_NORMAL_RENDER | OV_WINDOW_CLEAR_COLOUR;
        EXPECT_EQ(pFace->m_uiFlags & uiCleared, 0u);
        EXPECT_EQ(pFace->m_uiBaseFlags & 0x20100u, 0x20100u);
    }

    // Letting go of the faces first makes them forget their owner.
    auto* pFirst = Hold(dynamic_cast<OvSgWindowNode*>(pCube->GetFaceWindow(0)));
    pCube->DeleteRuntimeData();
    EXPECT_EQ(pCube->GetFaceWindow(0), nullptr);
    // A face that outlives its cube must not keep a pointer to it.
    EXPECT_EQ(pFirst->m_pOwner, nullptr);
    EXPECT_EQ(pFirst->GetRefCount(), 1);
}
