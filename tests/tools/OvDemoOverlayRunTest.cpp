// The debug overlay over the demo act: F1's debug mode, the label and the
// grid the gadget manager hangs, the texture browser, the tweaker panel, the
// selection with the mouse and the debug camera.
#include "OvDemoEpisodeRunTest.h"

TEST_F(OvDemoEpisodeRunTest, F1SwitchesTheOverlayDebugModeAndTheTitleSuffix)
{
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    // The overlay as the game opens it: listed, cached, opened and initialised.
    OvROSManager* pOverlay = ListOverlay();
    ASSERT_NE(pOverlay, nullptr);
    ASSERT_EQ(m_pApp->GetCachedManager(OvCached_ROS), pOverlay);
    ASSERT_EQ(pOverlay->Open(), 1);
    ASSERT_EQ(pOverlay->CreateRuntimeData(), 1);
    OpenInput();
    if (HasFatalFailure())
        return;
    const std::string title = m_pApp->m_AppName.GetCString();
    Frame();
    EXPECT_EQ(pOverlay->IsDebugMode(), 0);

    // F1 as the platform layer reports it: pressed, then released.
    constexpr uint32_t kF1 = 0xF704;
    Key(true, kF1);
    Frame();
    EXPECT_EQ(pOverlay->IsDebugMode(), 0) << "the press alone switched it";
    Key(false, kF1);
    Frame();
    EXPECT_EQ(pOverlay->IsDebugMode(), 1);
    EXPECT_EQ(std::string(m_pApp->m_AppName.GetCString()), title + " (OvROS Debug Mode)");
    // Frames in debug mode draw the overlay's windows.
    for (int i = 0; i < 3; ++i)
        Frame();

    Key(true, kF1);
    Frame();
    Key(false, kF1);
    Frame();
    EXPECT_EQ(pOverlay->IsDebugMode(), 0);
    EXPECT_EQ(std::string(m_pApp->m_AppName.GetCString()), title);

    pOverlay->Close();
    pOverlay->DeleteRuntimeData();
}

// The label above the wheel: the act's project makes it through the gadget
// manager's label classes and hangs it in the default scene; the frames compose
// its text, and its point lies in front of the camera, on the picture.
TEST_F(OvDemoEpisodeRunTest, TheLabelAboveTheWheelIsLoadedIntoTheDefaultSceneAndComposed)
{
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    OvSgNode* pFound = OvGadgetManager::Get()->FindSgNodeByName(kDemoLabelName);
    auto* pLabel = dynamic_cast<OvSgLabel*>(pFound);
    OvNodeBase::Release(pFound);
    ASSERT_NE(pLabel, nullptr);
    ASSERT_NE(pLabel->GetParent(), nullptr);
    EXPECT_STREQ(pLabel->GetParent()->GetName(), "OvDefaultScene");
    auto* pDef = dynamic_cast<OvDefLabel*>(pLabel->GetDefinition());
    ASSERT_NE(pDef, nullptr);
    EXPECT_EQ(pDef->Alignment, 4u);
    EXPECT_EQ(pDef->Colour.x + pDef->Colour.y + pDef->Colour.z + pDef->Colour.w, 4.0f);
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(pLabel->GetDisplayText(), kDemoLabelText);
    const OvMatrix44& world = pLabel->GetWorldMatrix(0);
    EXPECT_NEAR(world.m[3][1], kDemoLabelPosition[1], 1e-4f);
    const OvVector3 s = m_pCameras->GetDefaultCamera()->WorldToScreen(
        OvVector3(kDemoLabelPosition[0], kDemoLabelPosition[1], kDemoLabelPosition[2]));
    EXPECT_TRUE(s.x > 0.0f && s.x < OV_VIRTUAL_SCREEN_SIZE && s.y > 0.0f && s.y < OV_VIRTUAL_SCREEN_SIZE)
        << s.x << ", " << s.y;
}

// The game's start step with the real gadget manager: its grid definition gives
// the first instance, hung disabled in the default scene; the controller
// definition stays listed and enabled.
TEST_F(OvDemoEpisodeRunTest, StartUpHangsTheDisabledGridInTheDefaultScene)
{
    OvGadgetManager* pGadgets = OvGadgetManager::Get();
    ASSERT_NE(pGadgets, nullptr);
    ASSERT_EQ(pGadgets->CreateRuntimeData(), 1);
    EXPECT_EQ(OvGadgetManager::s_Rtti.m_iClassFlagA, 0);
    ASSERT_EQ(Game().OnStart(), 1);

    OvSgNode* pGrid = pGadgets->FindSgNodeByName("GadTools_Grid:0");
    ASSERT_NE(dynamic_cast<OvSgGadNode*>(pGrid), nullptr);
    EXPECT_EQ(pGrid, Game().m_pGridInstance);
    ASSERT_NE(pGrid->GetParent(), nullptr);
    EXPECT_EQ(pGrid->GetParent(), m_pScenes->GetDefaultScene());
    EXPECT_STREQ(pGrid->GetParent()->GetName(), "OvDefaultScene");
    EXPECT_EQ(pGrid->m_uiBaseFlags & Bnf_Enabled, 0u);
    OvNodeBase::Release(pGrid);
    OvDefNode* pController = pGadgets->FindDefNodeByName("GadTools_Controller");
    ASSERT_NE(pController, nullptr);
    EXPECT_NE(pController->m_uiBaseFlags & Bnf_Enabled, 0u);
    OvNodeBase::Release(pController);
    Frame();

    Game().OnEndSession();
    pGadgets->DeleteRuntimeData();
    FlushDeferred();
}

// In debug mode the texture browser lists the level's textures. Shown over the
// whole screen, the presented frame holds the plaster's colour in the middle of
// its thumbnail's cell; with the plaster selected, in the middle of the picture,
// with its name, size and format on the status line.
TEST_F(OvDemoEpisodeRunTest, TheTextureBrowserShowsTheLevelsTexturesInDebugMode)
{
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    // The overlay draws through the prim and debug-draw managers, which the
    // game opens with the others.
    OvROSManager* pOverlay = OpenOverlayInDebugMode();
    if (!pOverlay || HasFatalFailure())
        return;
    // The act's first frames reset every instance, the overlay's windows among
    // them; the browser is shown after that.
    for (int i = 0; i < 3; ++i)
        Frame();

    // The level's textures are in the list the browser walks.
    OvTextureManager* pTextures = OvTextureManager::Get();
    ASSERT_NE(pTextures, nullptr);
    OvDefTextureNode* pPlaster = nullptr;
    int iLevelTextures = 0;
    for (OvDefNode* pNode = pTextures->GetFirstDefNode(); pNode; pNode = pNode->m_pNextDef)
    {
        const std::string name = pNode->GetNameOrDefault();
        for (const char* pcLevel : {"Demo_Tex_Plaster", "Demo_Tex_Sandstone", "Demo_Tex_Mirror"})
            if (name.find(pcLevel) != std::string::npos)
            {
                ++iLevelTextures;
                if (name.find("Plaster") != std::string::npos)
                    pPlaster = dynamic_cast<OvDefTextureNode*>(pNode);
            }
    }
    EXPECT_EQ(iLevelTextures, 3);
    ASSERT_NE(pPlaster, nullptr);
    // Where the browser's grid puts a texture's thumbnail (its top left, in the
    // browser's local units), laid out as the browser lays it out: the list in
    // order, cube maps and definitions without a texture left out, cells 98
    // across from (15, 33), the next row 93 down once a cell would pass the
    // screen's width. Textures earlier tests left in the list move the cell.
    auto CellOf = [pTextures](const OvDefNode* pWanted) -> std::optional<std::pair<float, float>> {
        float W = 0.0f, H = 0.0f;
        OvROSManager::GetScreenSize(W, H);
        float fX = 15.0f, fY = 33.0f;
        for (OvDefNode* pNode = pTextures->GetFirstDefNode(); pNode; pNode = pNode->m_pNextDef)
        {
            auto* pTexture = dynamic_cast<OvDefTextureNode*>(pNode);
            const OvResTexture* pResource = pTexture ? pTexture->GetResource() : nullptr;
            if (!pResource || (pResource->m_uiFormat & OV_TF_CUBE_MAP))
                continue;
            if (pNode == pWanted)
                return std::make_pair(fX, fY);
            fX += 98.0f;
            if (fX + 93.0f > W)
            {
                fY += 93.0f;
                fX = 15.0f;
            }
        }
        return std::nullopt;
    };

    OvRosSgWindowNode* pBrowser = pOverlay->m_pTextureWindow;
    ASSERT_NE(pBrowser, nullptr);
    // Four screens wide and high: clipped to this 64-pixel picture, over which
    // its 1000 local units then run, a glyph cell is 4 pixels and the title
    // bar leaves the grid's first row in sight.
    pBrowser->SetRect(0.0f, 0.0f, 4.0f * OV_VIRTUAL_SCREEN_SIZE, 4.0f * OV_VIRTUAL_SCREEN_SIZE);
    pBrowser->m_uiBaseFlags |= Bnf_ActiveRender | OV_ROS_FOCUSED;
    auto* pTextureBrowser = dynamic_cast<OvRosSgTextureWindowNode*>(pBrowser);
    ASSERT_NE(pTextureBrowser, nullptr);
    OvCapturedFrame frame;
    OvWindowManager::SetBeforeEndRenderHook(
        [](OvWindowManager*, void* pUser) { OvImageCaptureManagerBase::CaptureFrame(*static_cast<OvCapturedFrame*>(pUser)); },
        &frame);
    // The pixel under a point of the browser's local units (y down), as presented.
    auto At = [&frame](float fX, float fY) {
        const size_t x = size_t(fX * kPictureSize / OV_VIRTUAL_SCREEN_SIZE);
        const size_t y = size_t(kPictureSize - 1) - size_t(fY * kPictureSize / OV_VIRTUAL_SCREEN_SIZE);
        const uint8_t* p = &frame.m_Pixels[(y * kPictureSize + x) * 4];
        return Rgb{p[0], p[1], p[2]};
    };
    const OvRGBA plaster(236, 232, 220, 255);   // the plaster texture's texels
    auto IsPlaster = [&plaster](const Rgb& c) {
        return std::abs(c.r - plaster.r) <= 4 && std::abs(c.g - plaster.g) <= 4 && std::abs(c.b - plaster.b) <= 4;
    };

    // The grid of 88-unit thumbnails.
    for (int i = 0; i < 3; ++i)
        Frame();
    ASSERT_EQ(frame.m_uiWidth, uint32_t(kPictureSize));
    EXPECT_EQ(std::string(pTextureBrowser->m_StatusText.GetCString()), "All Textures");
    const auto cell = CellOf(pPlaster);
    ASSERT_TRUE(cell) << "the browser's grid leaves the plaster out";
    // The overlay's view axes stand at (940, 60), over the top of the first
    // row's last cell: the plaster is looked for along the cell's lower band.
    const auto [fCellX, fCellTop] = *cell;
    const float fCellY = fCellTop + 72.0f;
    ASSERT_TRUE(fCellX + 88.0f < float(OV_VIRTUAL_SCREEN_SIZE) && fCellY < float(OV_VIRTUAL_SCREEN_SIZE))
        << "the plaster's cell at (" << fCellX << ", " << fCellTop << ") lies off the picture";
    for (float fX = fCellX + 12.0f; fX < fCellX + 88.0f; fX += 16.0f)
        EXPECT_TRUE(IsPlaster(At(fX, fCellY))) << "cell at (" << fCellX << ", " << fCellTop << "), " << fX << ": "
                                               << At(fX, fCellY);

    // The plaster alone, over the middle of the picture.
    pOverlay->SelectTexture(pPlaster);
    for (int i = 0; i < 3; ++i)
        Frame();
    OvWindowManager::SetBeforeEndRenderHook(nullptr, nullptr);
    EXPECT_EQ(std::string(pTextureBrowser->m_StatusText.GetCString()).rfind("Demo_Tex_Plaster(4x4)", 0), 0u)
        << pTextureBrowser->m_StatusText.GetCString();
    for (float f : {300.0f, 500.0f, 700.0f})
        EXPECT_TRUE(IsPlaster(At(f, f))) << f << ": " << At(f, f);
    pBrowser->m_uiBaseFlags &= ~(Bnf_ActiveRender | OV_ROS_FOCUSED);
    CloseOverlay(pOverlay);
}

// The tweaker's panel in the overlay's own window: switched on (as Shift+t
// does) in debug mode and moved (as a drag would) over the middle of this
// square picture, its background covers the middle; switched off, it is gone
// again.
TEST_F(OvDemoEpisodeRunTest, TheTweakerPanelStandsInTheOverlayWindowWhenItIsSwitchedOn)
{
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    OvROSManager* pOverlay = OpenOverlayInDebugMode();
    if (!pOverlay || HasFatalFailure())
        return;
    OvRosTweeker* pTweeker = pOverlay->GetTweeker();
    ASSERT_NE(pTweeker, nullptr);
    ASSERT_NE(pOverlay->m_pWindow, nullptr);
    EXPECT_EQ(pTweeker->GetRootAttribute()->GetChildCount(), 14) << "the profile menu";
    pTweeker->SetPosition(0.0f, -300.0f, 0.0f);
    // The middle of the picture as presented.
    OvCapturedFrame frame;
    OvWindowManager::SetBeforeEndRenderHook(
        [](OvWindowManager*, void* pUser) { OvImageCaptureManagerBase::CaptureFrame(*static_cast<OvCapturedFrame*>(pUser)); },
        &frame);
    auto Middle = [this, &frame] {
        for (int i = 0; i < 3; ++i)
            Frame();
        const uint8_t* p = &frame.m_Pixels[(size_t(kPictureSize / 2) * kPictureSize + kPictureSize / 2) * 4];
        return Rgb{p[0], p[1], p[2]};
    };
    const Rgb off = Middle();
    pOverlay->m_pWindow->m_uiBaseFlags |= Bnf_Enabled;
    const Rgb on = Middle();
    auto Distance = [](const Rgb& a, const Rgb& b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); };
    EXPECT_GT(Distance(on, off), 15) << on << " over " << off;
    pOverlay->m_pWindow->m_uiBaseFlags &= ~Bnf_Enabled;
    const Rgb after = Middle();
    EXPECT_GT(Distance(after, on), 15) << after << " after " << on;
    CloseOverlay(pOverlay);
}

// In debug mode W picks the Move tool and a middle click on the red box of the
// stack makes it the application's selected node, through the platform's
// keyboard and mouse events.
TEST_F(OvDemoEpisodeRunTest, WAndAMiddleClickInDebugModeSelectTheRedBox)
{
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    OvROSManager* pOverlay = OpenOverlay();
    ASSERT_NE(pOverlay, nullptr);
    if (HasFailure())
        return;
    OpenInput();
    if (HasFatalFailure())
        return;
    auto* pMouse = dynamic_cast<OvMouse*>(m_pApp->GetMouse());
    ASSERT_NE(pMouse, nullptr);
    pOverlay->SetDebugMode(1);
    // The boxes drop onto the floor first.
    for (int i = 0; i < 90; ++i)
        Frame();

    const std::map<std::string, OvSgBodyNode*> boxes = Boxes();
    ASSERT_EQ(boxes.count("Demo_Box_Red"), 1u);
    OvSgTransformNode* pRed = boxes.at("Demo_Box_Red")->GetLinkedNode();
    ASSERT_NE(pRed, nullptr);
    auto* pCamera = dynamic_cast<OvSgCameraNode*>(m_pWindows->GetDefaultWindow()->GetActiveCamera());
    ASSERT_NE(pCamera, nullptr);
    // The box's node stands at its centre, where the gizmo is drawn.
    OvBoundingBox box;
    ASSERT_TRUE(pRed->GetBoundingBox(box));
    EXPECT_LT((pRed->GetWorldPosition() - (box.vMin + box.vMax) * 0.5f).Length(), 0.01f);
    // Its centre's projection through the camera's view and projection, as the
    // pick ray maps the screen (x right, y down, 1000 units across).
    const OvVector3 view = TransformPoint((box.vMin + box.vMax) * 0.5f, pCamera->m_View);
    const OvMatrix44& p = pCamera->m_Projection;
    const OvVector3 screen(500.0f * (view.x * p.m[0][0] / view.z + p.m[2][0] + 1.0f),
                           500.0f * (view.y * p.m[1][1] / view.z + p.m[2][1] + 1.0f), 0.0f);
    ASSERT_GT(screen.x, 0.0f);
    ASSERT_LT(screen.x, 1000.0f);

    // The pointer over the box, as the platform reports it (window pixels, y up).
    const CocoaGameVideoConfig* pConfig = CocoaGame_GetVideoConfig();
    OvPlatformEvent move;
    if (pConfig && pConfig->mode.width > 0 && pConfig->mode.height > 0)
    {
        move.m_iKind = OV_PLATFORM_EVENT_MOUSE_MOVE;
        move.m_auiData[1] = uint32_t(int32_t(screen.x / 1000.0f * float(pConfig->mode.width)));
        move.m_auiData[2] = uint32_t(int32_t(float(pConfig->mode.height) * (1.0f - screen.y / 1000.0f)));
        pMouse->HandlePlatformEvent(&move);
    }
    else
    {
        pMouse->m_fX = screen.x;
        pMouse->m_fY = screen.y;
    }
    // The run's frame updates the input once more inside the window frame, which
    // would eat a press made before it: this frame leaves that update to it.
    Key(true, 'w');
    OvPhysicsManager::Get()->PostUpdate();
    m_pWindows->RenderAllWindows();
    Key(false, 'w');
    Frame();
    auto* pEdit = dynamic_cast<OvRosMouseWindowNode*>(pOverlay->m_pEditWindow);
    ASSERT_NE(pEdit, nullptr);
    EXPECT_EQ(pEdit->m_eTool, OV_ROS_TOOL_MOVE);

    // Pressed where the pointer is, as the platform reports a press.
    OvPlatformEvent button = move;
    button.m_auiData[3] = 2;   // the middle button
    button.m_iKind = OV_PLATFORM_EVENT_MOUSE_DOWN;
    pMouse->HandlePlatformEvent(&button);
    Frame();
    Frame();
    button.m_iKind = OV_PLATFORM_EVENT_MOUSE_UP;
    pMouse->HandlePlatformEvent(&button);
    Frame();
    EXPECT_EQ(m_pApp->GetSelectedNode(), pRed)
        << (m_pApp->GetSelectedNode() ? m_pApp->GetSelectedNode()->GetName() : "none");
    EXPECT_EQ(pEdit->m_eEditState, OV_ROS_EDIT_READY);

    // A Move lifts the box 1 m: its body comes along, so the next physics steps
    // carry on from there rather than putting the box back on the floor.
    const OvVector3 rest = pRed->GetWorldPosition();
    pEdit->m_eDragAxis = 2;
    pEdit->ApplyMove(rest + OvVector3(0.0f, 1.0f, 0.0f));
    Frame();
    EXPECT_GT(pRed->GetWorldPosition().y, rest.y + 0.9f) << "physics put the dragged box back";

    pEdit->ClearSelection();
    CloseOverlay(pOverlay);
}

// After F1, "c" hands the demo's view to the debug camera and W flies it into
// the room: the read-back picture changes as the camera moves, and "p" pauses
// the clock with "Paused".
TEST_F(OvDemoEpisodeRunTest, InDebugModeCTakesTheViewToTheDebugCameraAndWFliesIt)
{
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    OvROSManager* pOverlay = OpenOverlay();
    ASSERT_NE(pOverlay, nullptr);
    if (HasFailure())
        return;
    OpenInput();
    if (HasFatalFailure())
        return;
    auto tap = [this](uint32_t uiCharacter) {
        Key(true, uiCharacter);
        Frame();
        Key(false, uiCharacter);
        Frame();
    };
    Frame();
    tap(0xF704);   // F1
    ASSERT_EQ(pOverlay->IsDebugMode(), 1);
    OvCameraManager* pCameras = OvCameraManager::Get();
    ASSERT_NE(pCameras, nullptr);
    OvSgCameraNode* pDebug = pCameras->GetDebugCamera();
    ASSERT_NE(pDebug, nullptr);

    tap('c');
    ASSERT_EQ(pCameras->IsDebugCameraOverride(), 1);
    EXPECT_STREQ(pOverlay->m_aMessages[0].m_Text.GetCString(), "Using Debug Camera");
    for (int i = 0; i < 3; ++i)
        Frame();
    const ::Frame before = ReadBackBufferTarget();
    const OvVector3 start = pDebug->GetLocalMatrix()->GetTranslation();
    auto* pPlayer = dynamic_cast<OvSgActorNode*>(InstanceOf(kDemoPlayerActorName));
    ASSERT_NE(pPlayer, nullptr);
    ASSERT_NE(pPlayer->GetTransformNode(), nullptr);
    auto PlayerAt = [pPlayer] { return pPlayer->GetTransformNode()->WorldMatrix().GetTranslation(); };
    const OvVector3 standing = PlayerAt();

    // Half a second of W at the default speed: 2 m along the camera's view;
    // the key is the camera's, so the player stands where it stood.
    Key(true, 'w');
    for (int i = 0; i < 30; ++i)
        Frame();
    Key(false, 'w');
    for (int i = 0; i < 3; ++i)
        Frame();
    const OvVector3 moved = pDebug->GetLocalMatrix()->GetTranslation();
    EXPECT_NEAR((moved - start).Length(), 2.0f, 0.2f);
    EXPECT_LT((PlayerAt() - standing).Length(), 0.01f) << "the player walked with the camera";
    const ::Frame after = ReadBackBufferTarget();
    int iChanged = 0;
    for (int y = 0; y < kPictureSize; ++y)
        for (int x = 0; x < kPictureSize; ++x)
            if (!NearRgb(before.At(x, y), after.At(x, y)))
                ++iChanged;
    EXPECT_GT(iChanged, kPictureSize * kPictureSize / 20) << "the picture shows the moved camera";

    tap('p');
    EXPECT_STREQ(pOverlay->m_aMessages[2].m_Text.GetCString(), "Paused");
    EXPECT_EQ(m_pClock->m_bPaused, 1);
    tap('p');
    EXPECT_STREQ(pOverlay->m_aMessages[2].m_Text.GetCString(), "Unpaused");

    tap('c');
    EXPECT_EQ(pCameras->IsDebugCameraOverride(), 0);
    // Back on the game's camera the keys walk the player again (backwards: the
    // examine box stands a metre ahead).
    Key(true, 's');
    for (int i = 0; i < 60; ++i)
        Frame();
    Key(false, 's');
    Frame();
    EXPECT_GT((PlayerAt() - standing).Length(), 0.2f) << "S no longer walks the player";
    CloseOverlay(pOverlay);
}
