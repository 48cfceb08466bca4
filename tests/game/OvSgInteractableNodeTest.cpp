// The interactable nodes: the frame and the field-of-view, distance and
// pointer tests, the attribute rules, the shrink into a target with its
// callback, and the definitions' written form.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "OvInteractableTestFixture.h"
#include "core/OvAttribute.h"
#include "core/OvMemoryFile.h"
#include "core/OvXmlDocument.h"
#include "platform/CocoaGamePlatform.h"
#include "platform/CocoaGameTestSupport.h"
#include "platform/OvInputManager.h"
#include "platform/OvMouse.h"
#include "render/OvSgEntityNode.h"
#include "render/debug/OvRecordingDebugManager.h"
#include "render/gl/OvWindowManagerBase.h"
#include "world/OvSgCameraNode.h"

namespace
{
using InteractableNodeTest = InteractableFixture;

// The node's attributes through the XML text, as level data is read.
template <class T>
void WriteAndRead(T& rFrom, T& rTo)
{
    // rFrom fills an attribute tree, the tree becomes XML text, and rTo is filled from a fresh
    // parse of that text, so only what survives the written form reaches it. The ASSERT lines
    // return from this helper alone; the calling test goes on after a failure.
    OvAttribute tree;
    tree.SetName("Node");
    rFrom.WriteAttributes(&tree, 0);
    OvMemoryFile file;
    ASSERT_EQ(OvAttribute::WriteXml(&tree, &file), 1);
    OvMemoryFile readBack(file.Text());
    OvXmlDocument document;
    ASSERT_EQ(document.Load(&readBack), 1);
    rTo.ReadAttributes(&document.GetRoot());
}
}  // namespace

// The reach is measured in the horizontal plane and the height is judged separately. The actor at
// (0.6, 1, 0.8) is sqrt(0.36 + 0.64) = 1 away and passes a reach of 1, while the one at y 3.01 has
// no horizontal distance at all and fails on height alone, 2.01 above the entity.
TEST_F(InteractableNodeTest, ReachAndHeightLimitsAreInclusive)
{
    OvSgEntityNode* pEntity = MakeEntity("crate", Translation(0, 1, 0));
    OvSgInteractableNode* pObject = MakeInteractable("crate_use", pEntity);
    struct Case
    {
        float fDistance;
        OvVector3 actor;
        bool bWithin;
    };
    const Case cases[] = {
        {-1.0f, OvVector3(2.5f, 1, 0), true},    // default reach 2.5, inclusive
        {-1.0f, OvVector3(2.6f, 1, 0), false},
        {0.0f, OvVector3(0, 1, 2.5f), true},     // 0 also means 2.5
        {1.0f, OvVector3(1.1f, 1, 0), false},
        {1.0f, OvVector3(0.6f, 1, 0.8f), true},  // exactly 1 horizontally
        {-1.0f, OvVector3(0, -1, 0), true},      // exactly "Height" below
        {-1.0f, OvVector3(0, 3.01f, 0), false},
    };
    OvSgTransformNode* pActor = MakeMarker("actor", OvMatrix44());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.fDistance << " at " << c.actor.x << "," << c.actor.y << "," << c.actor.z);
        // Distance is written straight into the field with no refresh, so the query has to read it
        // at call time. An actor 1.1 away would still pass a reach of 1 if the default of 2.5 were
        // used.
        pObject->Distance = c.fDistance;
        Place(pActor, Translation(c.actor.x, c.actor.y, c.actor.z));
        EXPECT_EQ(pObject->IsWithinDistance(pActor), c.bWithin);
    }
}

// FOV is the full opening in degrees, with half of it on either side of the facing axis, and
// FOV_angle turns that axis away from +Z. At FOV 90 the half angle is 45: the actor at (0.8, 0,
// 0.6) stands atan2(0.8, 0.6), about 53 degrees, off the axis and is refused.
TEST_F(InteractableNodeTest, FieldOfViewAngleAndWrap)
{
    OvSgEntityNode* pEntity = MakeEntity("door", OvMatrix44());
    OvSgInteractableNode* pObject = MakeInteractable("door_use", pEntity);
    OvSgTransformNode* pActor = MakeMarker("actor", OvMatrix44());
    struct Case
    {
        float fFov;
        float fAngle;
        OvVector3 actor;
        bool bWithin;
    };
    const float s = std::sqrt(0.5f);
    const Case cases[] = {
        {360.0f, 0.0f, OvVector3(0, 0, -1), true},    // every direction
        {0.0f, 0.0f, OvVector3(0, 0, 2), true},       // exactly on the facing axis
        {0.0f, 0.0f, OvVector3(0.01f, 0, 2), false},
        {90.0f, 0.0f, OvVector3(s, 0, s), true},      // half angle 45 is inclusive
        {90.0f, 0.0f, OvVector3(0.8f, 0, 0.6f), false},
        {10.0f, 90.0f, OvVector3(2, 0, 0), true},     // the facing axis turned to +X
        {10.0f, 90.0f, OvVector3(0, 0, 2), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "FOV " << c.fFov << " angle " << c.fAngle);
        pObject->FOV = c.fFov;
        pObject->FOV_angle = c.fAngle;
        pObject->UpdateInteractFrame();
        Place(pActor, Translation(c.actor.x, c.actor.y, c.actor.z));
        EXPECT_EQ(pObject->IsWithinFieldOfView(pActor), c.bWithin);
    }
    EXPECT_FALSE(pObject->IsWithinFieldOfView(nullptr));

    // Each pair is a value put into FOV and the value expected after wrapping. 720 comes down one
    // turn to 360 and stays there, since 360 is itself allowed, while -360 comes up one turn to 0.
    // Infinity and NaN cannot be brought into range by whole turns and become the full circle.
    const std::pair<float, float> wraps[] = {{720.0f, 360.0f}, {361.0f, 1.0f}, {-30.0f, 330.0f}, {-360.0f, 0.0f},
                                             {90.0f, 90.0f},   {INFINITY, 360.0f}, {NAN, 360.0f}, {1e30f, 360.0f}};
    for (const auto& [fIn, fOut] : wraps)
    {
        pObject->FOV = fIn;
        pObject->OnAttributesChanged(0);
        const float fResult = pObject->FOV;
        EXPECT_GE(fResult, 0.0f) << fIn;
        EXPECT_LE(fResult, 360.0f) << fIn;
        // For 1e30 only the range is checked. Neighbouring floats of that size are far more than
        // 360 apart, so taking off one turn does not change the value and an exact remainder would
        // mean nothing.
        if (fIn != 1e30f)
        {
            EXPECT_FLOAT_EQ(fResult, fOut) << fIn;
        }
    }
}

// The box centre in the world is (10, 1, 0), straight above the entity. Translation is added in
// the entity's own space before the world matrix is applied, so its 2 units along local Z come out
// along world X, and the focus lands 2 to one side of x 10 at height 1.
TEST_F(InteractableNodeTest, FocusPointIsTheBoxCentreInEntitySpacePlusTranslationThroughPlainNodes)
{
    OvMatrix44 world = RotationY(90.0f, OvVector3(10, 0, 0));
    OvSgEntityNode* pEntity = MakeEntity("statue", world);
    // A world box centred one metre above the entity.
    pEntity->m_Boxes.assign(1, OvBoundingBox(OvVector3(9.5f, 0.5f, -0.5f), OvVector3(10.5f, 1.5f, 0.5f)));
    OvSgNode* pFolder = MakeNode<OvSgNode>("folder", pEntity);
    OvSgInteractableNode* pObject = MakeInteractable("statue_use", pFolder);
    EXPECT_EQ(pObject->GetEntity(), pEntity);
    pObject->Translation = OvVector3(0, 0, 2);   // along the entity's turned local +Z
    pObject->UpdateInteractFrame();
    OvVector3 focus;
    ASSERT_TRUE(pObject->GetWorldFocusPoint(&focus, 0));
    // The expected offset is computed with the same matrix, so the test does not depend on which
    // way a positive angle turns. The check on the size of offset.x makes sure the 2 units really
    // moved onto X; otherwise the lines below could pass without testing the rotation.
    const OvVector3 offset = RotateVector(OvVector3(0, 0, 2), world);
    ASSERT_NEAR(std::fabs(offset.x), 2.0f, 1e-4f);
    EXPECT_NEAR(focus.x, 10.0f + offset.x, 1e-4f);
    EXPECT_NEAR(focus.y, 1.0f, 1e-4f);
    EXPECT_NEAR(focus.z, 0.0f, 1e-4f);

    // Without an entity above it there is no frame; a zero-scale entity gives none either.
    OvSgInteractableNode* pLoose = MakeInteractable("loose", m_pRoot);
    EXPECT_EQ(pLoose->GetEntity(), nullptr);
    EXPECT_FALSE(pLoose->GetWorldFocusPoint(&focus, 0));
    OvMatrix44 flat;
    flat.m[1][1] = 0.0f;
    OvSgEntityNode* pFlat = MakeEntity("flat", flat);
    OvSgInteractableNode* pOnFlat = MakeInteractable("on_flat", pFlat);
    OvSgTransformNode* pActor = MakeMarker("actor", OvMatrix44());
    EXPECT_FALSE(pOnFlat->IsWithinDistance(pActor));
    EXPECT_FALSE(pOnFlat->IsWithinFieldOfView(pActor));
    EXPECT_FALSE(pOnFlat->IsUnderPointer());
}

// The test projects the entity's eight box corners itself and takes their smallest and largest x
// and y as the rectangle. The pointer is then put exactly on the left, right and fMaxY edges,
// where it must be refused, so the comparison there has to be strict.
TEST_F(InteractableNodeTest, PointerMustLieStrictlyInsideTheProjectedBox)
{
    MakeActiveCamera(OvMatrix44());
    OvSgEntityNode* pEntity = MakeEntity("lever", Translation(0, 0, 10));
    OvSgInteractableNode* pObject = MakeInteractable("lever_use", pEntity);
    OvVector3 corners[8];
    OvBoundingBox box;
    pEntity->GetBoundingBox(box);
    GetBoxCorners(box, corners);
    float fMinX = INFINITY, fMaxX = -INFINITY, fMinY = INFINITY, fMaxY = -INFINITY;
    for (const OvVector3& corner : corners)
    {
        const OvVector3 screen = m_pCamera->WorldToScreen(corner);
        fMinX = std::min(fMinX, screen.x);
        fMaxX = std::max(fMaxX, screen.x);
        fMinY = std::min(fMinY, screen.y);
        fMaxY = std::max(fMaxY, screen.y);
    }
    const float fMidY = 0.5f * (fMinY + fMaxY);
    const struct
    {
        float fX, fY;
        bool bUnder;
    } cases[] = {{500.0f, 500.0f, true}, {fMinX, fMidY, false}, {fMaxX, fMidY, false}, {500.0f, fMaxY, false},
                 {fMaxX + 1.0f, fMidY, false}};
    for (const auto& c : cases)
    {
        m_Screens.m_fX = c.fX;
        m_Screens.m_fY = c.fY;
        EXPECT_EQ(pObject->IsUnderPointer(), c.bUnder) << c.fX << "," << c.fY;
    }
}

// The whole path in the game: an SDL motion event over a 1280 x 720 window, the
// platform layer's record, the input manager's mouse scaled by the opened window
// manager to its virtual screen, and the interactables' own pointer.
TEST_F(InteractableNodeTest, TheMouseAtTheWindowsMiddlePicksWhatIsDrawnThere)
{
    // SDL reads this variable when its video part starts, so it is set before CocoaGame_InitVideo.
    // The dummy driver needs no display.
    cocoagame_test::ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
    CocoaGame_SetLogging(nullptr);
    ASSERT_EQ(CocoaGame_Init(), 1);
    CocoaGameVideoConfig config;
    config.disposition = COCOAGAME_VIDEO_WINDOW;
    config.mode = CocoaGameVideoMode{1280, 720, 32};
    config.title = "test";
    ASSERT_EQ(CocoaGame_InitVideo(&config), 1);
    cocoagame_test::Drain();
    OvInputManager* pInput = OvInputManager::Get();
    ASSERT_NE(pInput, nullptr);
    ASSERT_EQ(pInput->Open(), 1);
    OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
    ASSERT_NE(pWindows, nullptr);
    // The window layer's own opening (the OpenGL class adds the context, which the
    // dummy video driver has none of) hands the mouse the virtual screen.
    ASSERT_EQ(pWindows->OvWindowManagerBase::Open(), 1);

    MakeActiveCamera(OvMatrix44());
    OvSgEntityNode* pEntity = MakeEntity("lever", Translation(0, 0, 10));
    OvSgInteractableNode* pObject = MakeInteractable("lever_use", pEntity);
    // Null takes the fixture's m_Screens out of use, so from here on the position comes from the
    // real mouse path.
    m_pManager->SetScreens(nullptr);
    auto* pMouse = dynamic_cast<OvMouse*>(pInput->m_apMice[0]);
    ASSERT_NE(pMouse, nullptr);
    // What the frame's event pump does with the platform layer's records.
    const auto Pump = [pMouse] {
        SDL_PumpEvents();
        OvPlatformEvent event;
        while (CocoaGamePlatform::Get().GetNextEvent(&event))
            pMouse->HandlePlatformEvent(&event);
    };

    // Window pixels are scaled to a virtual screen of 1000 by 1000: 640 / 1280 * 1000 = 500 and
    // 360 / 720 * 1000 = 500, the middle, where the lever straight ahead of the camera is
    // projected.
    cocoagame_test::Push(cocoagame_test::Motion(640, 360, 3, 2, cocoagame_test::GameWindowId()));
    Pump();
    float fX = 0.0f;
    float fY = 0.0f;
    ASSERT_TRUE(m_pManager->Screens().GetPointerPosition(&fX, &fY));
    EXPECT_NEAR(fX, 500.0f, 1.0f);
    EXPECT_NEAR(fY, 500.0f, 1.0f);
    EXPECT_TRUE(pObject->IsUnderPointer());
    // Near the window's left edge the pointer is off the object.
    cocoagame_test::Push(cocoagame_test::Motion(20, 360, 3, 2, cocoagame_test::GameWindowId()));
    Pump();
    EXPECT_FALSE(pObject->IsUnderPointer());

    // The window manager stays open for the tests after; only the mouse's scale is put back.
    OvMouse::SetVirtualScreenSize(0.0f, 0.0f);
    pInput->Close();
    CocoaGame_Shutdown();
    CocoaGame_SetCursorVisible(1);
}

TEST_F(InteractableNodeTest, ObjectsFarRightOrBehindTheCameraAreNotUnderThePointer)
{
    MakeActiveCamera(OvMatrix44());
    // Projects wholly right of x = 1000: a rectangle started at (1000, 0) would take in the pointer.
    OvSgEntityNode* pRight = MakeEntity("right", Translation(-40, 0, 10));
    OvSgInteractableNode* pObject = MakeInteractable("right_use", pRight);
    // The side of the box nearest the middle of the screen is at x -39.5. It is projected at both
    // depths of the box and the smaller result kept, because perspective puts the two ends at
    // different screen positions.
    float fLeftEdge = INFINITY;
    for (const float fZ : {9.5f, 10.5f})
        fLeftEdge = std::min(fLeftEdge, m_pCamera->WorldToScreen(OvVector3(-39.5f, 0, fZ)).x);
    ASSERT_GT(fLeftEdge, 1001.0f);
    m_Screens.m_fX = 0.5f * (1000.0f + fLeftEdge);   // right of 1000, left of the object
    m_Screens.m_fY = 500.0f;
    EXPECT_FALSE(pObject->IsUnderPointer());
    // Every corner behind the camera.
    OvSgEntityNode* pBehind = MakeEntity("behind", Translation(0, 0, -10));
    OvSgInteractableNode* pBack = MakeInteractable("behind_use", pBehind);
    // The pointer goes back to the middle because that is where a point straight behind the camera
    // would also project if the sign of its depth were ignored.
    m_Screens.m_fX = 500.0f;
    EXPECT_FALSE(pBack->IsUnderPointer());
}

// Of the three saved values only 5 is converted on reading, to -1, which selects the built-in
// reach of 2.5. A saved 4 comes back as 4, and 0 stays 0 even though the distance test treats it
// as 2.5 too.
TEST_F(InteractableNodeTest, DistanceFiveInDataReadsAsTheDefaultReach)
{
    for (const float fSaved : {5.0f, 4.0f, 0.0f})
    {
        OvSgInteractableNode from;
        from.m_uiExtFlags |= Bnf_Static;
        from.Distance = fSaved;
        // The text travels along as proof that the reading took place; a Distance of -1 alone
        // could also be a value that was never touched.
        from.m_InteractMessage.m_Text = "Pull";
        OvSgInteractableNode to;
        to.m_uiExtFlags |= Bnf_Static;
        WriteAndRead(from, to);
        EXPECT_EQ(to.Distance, fSaved == 5.0f ? -1.0f : fSaved);
        EXPECT_STREQ(to.m_InteractMessage.m_Text.GetCString(), "Pull");
    }
}

// The shrink lasts half a second. Update scales the entity by r = 1 + sin(-t * pi / 2), with t the
// share of the time used, and moves it towards the target by 1 - r of the way. When the time is up
// the entity is hidden, its saved matrix is put back and the callback fires once.
TEST_F(InteractableNodeTest, ScaleDownOffShrinksIntoTheTargetThenHidesRestoresAndCallsBack)
{
    OvSgEntityNode* pEntity = MakeEntity("gem", Translation(4, 0, 0));
    OvSgInteractableNode* pObject = MakeInteractable("gem_pick", pEntity);
    OvSgTransformNode* pTarget = MakeMarker("hand", Translation(0, 2, 0));
    OvSgLuaScriptNode* pScript = MakeScript("gem_script", RecordingScript("gem").c_str());
    const int32_t iScriptRefs = pScript->GetRefCount();
    pObject->SetCallback(pScript, "Done");
    EXPECT_EQ(pScript->GetRefCount(), iScriptRefs + 1) << "the callback node is counted";
    pObject->ScaleDownOff(pTarget);
    ASSERT_TRUE(pObject->IsShrinking());

    // 0.25 of 0.5 s gives t = 0.5, so r = 1 - sin(45 degrees), about 0.293. The position has then
    // covered 0.707 of the way: x falls from 4 to about 1.17 and y rises from 0 to about 1.41.
    SetFrameTime(0.25f);
    pObject->Update();
    const float r = 1.0f + std::sin(0.5f * -1.5707964f);
    const OvMatrix44& rLocal = *pEntity->GetLocalMatrix();
    EXPECT_NEAR(rLocal.m[0][0], r, 1e-5f);
    EXPECT_NEAR(rLocal.m[1][1], r, 1e-5f);
    EXPECT_NEAR(rLocal.m[3][0], 4.0f + (0.0f - 4.0f) * (1.0f - r), 1e-4f);
    EXPECT_NEAR(rLocal.m[3][1], 2.0f * (1.0f - r), 1e-4f);

    // A paused clock holds it.
    SetPaused(true);
    SetFrameTime(0.0f);
    pObject->Update();
    EXPECT_NEAR(pEntity->GetLocalMatrix()->m[0][0], r, 1e-5f);
    SetPaused(false);

    // 0.25 + 0.3 = 0.55 s runs past the end, so this step must finish the shrink instead of
    // following the curve beyond it.
    SetFrameTime(0.3f);
    pObject->Update();
    EXPECT_FALSE(pObject->IsShrinking());
    EXPECT_EQ(pEntity->m_uiBaseFlags & Bnf_ActiveRender, 0u) << "hidden";
    ExpectMatrixNear(*pEntity->GetLocalMatrix(), Translation(4, 0, 0));
    EXPECT_EQ(g_PropRecords, (std::vector<std::string>{"gem:Done"}));
    EXPECT_EQ(pScript->GetRefCount(), iScriptRefs) << "released once fired";
    pObject->Update();
    EXPECT_EQ(g_PropRecords.size(), 1u) << "fires once";
}

// Reset ends the shrink and drops the callback but leaves the entity's matrix as it found it, so
// the partial scale stays. After 0.1 s that scale is 1 - sin(18 degrees), about 0.691.
TEST_F(InteractableNodeTest, ResetStopsAShrinkPartlyDoneAndNothingFires)
{
    OvSgEntityNode* pEntity = MakeEntity("gem", Translation(4, 0, 0));
    OvSgInteractableNode* pObject = MakeInteractable("gem_pick", pEntity);
    OvSgTransformNode* pTarget = MakeMarker("hand", Translation(0, 0, 0));
    OvSgLuaScriptNode* pScript = MakeScript("gem_script", RecordingScript("gem").c_str());
    pObject->SetCallback(pScript, "Done");
    pObject->ScaleDownOff(pTarget);
    SetFrameTime(0.1f);
    pObject->Update();
    const float fPartial = pEntity->GetLocalMatrix()->m[0][0];
    // A second call restarts from the present, already shrunk matrix.
    pObject->ScaleDownOff(pTarget);
    // The second call replaces the saved matrix with the partly shrunk one and sets the time back
    // to the full half second, so a shrink that ran to its end from here would restore a scale of
    // about 0.691, not 1.
    EXPECT_EQ(pObject->m_ScaleDownSavedMatrix.m[0][0], fPartial);
    EXPECT_EQ(pObject->m_fScaleDownTime, 0.5f);
    pObject->Reset(nullptr);
    EXPECT_FALSE(pObject->IsShrinking());
    EXPECT_EQ(pObject->m_CallbackScript.Get(), nullptr);
    SetFrameTime(1.0f);
    pObject->Update();
    EXPECT_EQ(pEntity->GetLocalMatrix()->m[0][0], fPartial);
    EXPECT_TRUE(g_PropRecords.empty());
    // Without an entity the call does nothing.
    OvSgInteractableNode* pLoose = MakeInteractable("loose", m_pRoot);
    pLoose->ScaleDownOff(pTarget);
    EXPECT_FALSE(pLoose->IsShrinking());
}

// FireCallback is called directly, so no shrink is involved. The attempt leaves a line in the log,
// nothing is recorded, and the function name is kept afterwards.
TEST_F(InteractableNodeTest, ACallbackFunctionTheScriptLacksIsReportedByTheScript)
{
    OvSgInteractableNode* pObject = MakeInteractable("gem_pick", MakeEntity("gem"));
    OvSgLuaScriptNode* pScript = MakeScript("gem_script", RecordingScript("gem").c_str());
    ClearLines();
    pObject->SetCallback(pScript, "Missing");
    pObject->FireCallback();
    EXPECT_FALSE(Lines().empty());
    EXPECT_TRUE(g_PropRecords.empty());
    EXPECT_STREQ(pObject->m_CallbackFunction.GetCString(), "Missing") << "the name stays";
}

// ResolveIds finds a message's handler from its category and message names. Assigning a name
// changes only the string, so the handler stays as it was until ResolveIds runs again.
TEST_F(InteractableNodeTest, DefinitionsKeepTheirMessagesByNameAndResolveThem)
{
    OvDefInteractableNode from;
    from.m_uiExtFlags |= Bnf_Static;
    from.Interact_Type = OV_INTERACT_CLIMB;
    from.HighlightColour = OvfRGBA(1.0f, 0.5f, 0.25f, 1.0f);
    from.m_UseMessage.m_uiDestination = OV_EVENT_DEST_INSTANCE;
    ASSERT_NE(from.m_InteractMessage.m_pHandler, nullptr) << "\"LUA\" resolves at construction";
    OvDefInteractableNode to;
    to.m_uiExtFlags |= Bnf_Static;
    // A different category is put in first, so finding "LUA" after the read shows that the written
    // name replaced it and not that a default was left alone.
    to.m_InteractMessage.m_CategoryName = "STRING";
    WriteAndRead(from, to);
    EXPECT_EQ(to.Interact_Type, uint32_t(OV_INTERACT_CLIMB));
    EXPECT_EQ(to.HighlightColour, from.HighlightColour);
    EXPECT_EQ(to.m_UseMessage.m_uiDestination, uint32_t(OV_EVENT_DEST_INSTANCE));
    EXPECT_STREQ(to.m_InteractMessage.m_CategoryName.GetCString(), "LUA");
    EXPECT_STREQ(to.m_InteractMessage.m_MessageName.GetCString(), "FUNCTION");
    EXPECT_EQ(to.m_InteractMessage.m_pHandler, from.m_InteractMessage.m_pHandler);
    EXPECT_EQ(to.m_InteractMessage.m_uiCategoryIndex, from.m_InteractMessage.m_uiCategoryIndex);
    EXPECT_EQ(to.m_InteractMessage.m_uiMessageIndex, from.m_InteractMessage.m_uiMessageIndex);

    // An unknown category leaves the handler null.
    OvDefInteractableNode unknown;
    unknown.m_uiExtFlags |= Bnf_Static;
    unknown.m_InteractMessage.m_CategoryName = "NO_SUCH";
    // Construction has already resolved the default category, so the handler is cleared by hand; a
    // null afterwards then means the lookup set nothing.
    unknown.m_InteractMessage.m_pHandler = nullptr;
    unknown.m_InteractMessage.ResolveIds();
    EXPECT_EQ(unknown.m_InteractMessage.m_pHandler, nullptr);

    // The interactables' own category.
    OvDefInteractableNode system;
    system.m_uiExtFlags |= Bnf_Static;
    system.m_InteractMessage.m_CategoryName = "STRING";
    system.m_InteractMessage.m_MessageName = "INVALID";
    system.m_InteractMessage.ResolveIds();
    EXPECT_EQ(system.m_InteractMessage.m_pHandler, &m_pManager->m_MessageHandler);
    EXPECT_EQ(m_pManager->m_MessageHandler.GetMessageCount(), 1);
}

TEST_F(InteractableNodeTest, DebugShapesOfANode)
{
    OvRecordingDebugManager debug;
    OvSgInteractableNode* pObject = MakeInteractable("crate_use", MakeEntity("crate", Translation(1, 0, 0)));
    pObject->FOV = 90.0f;
    // The distance test takes 0 as 2.5, but the drawing uses the raw value, hence the radius of 0
    // expected below.
    pObject->Distance = 0.0f;
    pObject->DebugRender();
    std::vector<std::string> names;
    for (const auto& call : debug.m_Calls)
        names.push_back(call.m_Name);
    ASSERT_GE(debug.m_Calls.size(), 3u);
    EXPECT_EQ(names[0], "DrawSolidArc");
    EXPECT_EQ(debug.m_Calls[0].m_Values[1], 0.0f) << "radius 0 for \"Distance\" 0";
    EXPECT_EQ(debug.m_Calls[0].m_Values[5], 10.0f) << "segments";
    EXPECT_EQ(names[1], "DrawLine");
    EXPECT_EQ(debug.m_Calls[1].m_Points[0].y, -2.0f);
    EXPECT_EQ(debug.m_Calls[1].m_Points[1].y, 2.0f);
    debug.m_Calls.clear();
    MakeInteractable("loose", m_pRoot)->DebugRender();
    EXPECT_TRUE(debug.m_Calls.empty());
}

TEST_F(InteractableNodeTest, ClassRecordsAttributesAndTheScriptFunctions)
{
    struct Row
    {
        OV_RTTI* pRecord;
        OvClassId cClassId;
        const char* pcIcon;
        std::vector<std::string> attributes;
    };
    const Row rows[] = {
        {&OvAdventureGame_InteractablesManager::s_Rtti, OvMakeClassId("OITM"), "Icons/Halcyx.bmp", {}},
        {&OvDefInteractableNode::s_Rtti,
         OvMakeClassId("OIAD"),
         "Icons/OvAi.bmp",
         {"Interact HUD", "Interact_Type", "Interact Message", "InteractMessageDestination", "InteractMessage",
          "InteractMessageParam", "InteractRecipient", "InteractMessageId", "InteractMessageParams", "Use Message",
          "UseMessageDestination", "UseMessage", "UseMessageParam", "UseRecipient", "UseMessageId",
          "UseMessageParams", "Game_Highlight", "HighlightColour", "SFX", "OnlyGlowTopEntity"}},
        {&OvSgInteractableNode::s_Rtti,
         OvMakeClassId("OIAS"),
         "Icons/OvAi.bmp",
         {"Interact Field Of View", "FOV", "FOV_angle", "Interact distance", "Distance", "Height", "Focus Offset",
          "Translation", "Interact Message", "InteractMessageNumber", "InteractMessageText", "InteractRecipient",
          "Use Message", "UseMessageNumber", "UseMessageText", "UseRecipient", "Test use", "Test interact", "SFX",
          "OnlyGlowTopEntity", "GlowShapeOverride", "LookAtOffset"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.pRecord->GetName());
        EXPECT_EQ(row.pRecord->GetClassId(), row.cClassId);
        EXPECT_STREQ(row.pRecord->m_pcIcon, row.pcIcon);
        std::vector<std::string> names;
        // The direct children of the root are gathered in their stored order, so the comparison
        // fails on a renamed, missing, extra or moved attribute.
        for (int32_t i = 0; i < row.pRecord->m_RootAttribute.GetChildCount(); ++i)
            names.push_back(row.pRecord->m_RootAttribute.GetChild(i)->m_Name.GetCString());
        EXPECT_EQ(names, row.attributes);
    }
    EXPECT_STREQ(OvAdventureGame_InteractablesManager::s_Rtti.m_pcCategory, "AdventureGame");
    const OvAttribute* pType = OvDefInteractableNode::s_Rtti.m_RootAttribute.FindChild("Interact_Type");
    ASSERT_NE(pType, nullptr);
    EXPECT_EQ(pType->m_EnumNames.GetCount(), 10);
    EXPECT_STREQ(pType->m_EnumNames[7].GetCString(), "USE");
    const OvAttribute* pTest = OvSgInteractableNode::s_Rtti.m_RootAttribute.FindChild("Test interact");
    ASSERT_NE(pTest, nullptr);
    EXPECT_EQ(pTest->m_Action.GetPackedLow(), 3u);

    // Instances made by a definition are this manager's.
    OvSgInteractableNode* pObject = MakeInteractable("crate_use", MakeEntity("crate"));
    EXPECT_EQ(OvManagerBase::GetManagerOf(pObject), m_pManager);
    EXPECT_EQ(pObject->GetInteractType(), uint32_t(OV_INTERACT_USE));

    // The runtime data lists the channel once.
    m_pManager->CreateRuntimeData();
    uint32_t uiListed = 0;
    for (uint32_t i = 0; i < m_pManager->m_MessageHandlers.GetCount(); ++i)
        uiListed += m_pManager->m_MessageHandlers.Get(i) == &m_pManager->m_MessageHandler ? 1 : 0;
    EXPECT_EQ(uiListed, 1u);

    // The scripts' functions reach the manager while it is open.
    OvSgLuaScriptNode* pScript =
        MakeScript("modes", "global function On() StartHighlight() Start2dMode() end\n"
                            "global function Off() StopHighlight() Stop2dMode() end\n");
    ASSERT_EQ(m_pManager->Open(), 1);
    pScript->CallScriptFunction("On", 1);
    EXPECT_TRUE(m_pManager->IsHighlighting());
    EXPECT_TRUE(m_pManager->Is2dMode());
    // Off puts both modes back before the manager closes, so a highlight seen after the last call
    // could only have been started by that call.
    pScript->CallScriptFunction("Off", 1);
    EXPECT_FALSE(m_pManager->IsHighlighting());
    EXPECT_FALSE(m_pManager->Is2dMode());
    m_pManager->Close();
    pScript->CallScriptFunction("On", 1);
    EXPECT_FALSE(m_pManager->IsHighlighting()) << "closed";
}
