// Transform nodes and the camera: facing it, the debug text, levels of detail
// chosen by the squared distance to it, the default bounding box and view tests.
#include "core/OvSgTransformNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OvTransformTestDoubles.h"

namespace
{
// A node without a bounding box.
class NoBoxNode : public OvSgTransformNode
{
    OV_DECLARE_NODE_CLASS(NoBoxNode)

public:
    // Returns 0 without touching the box, which is how a node says it has none. IsInView is
    // expected to answer 1 for such a node, even with a camera and planes at hand.
    int GetBoundingBox(OvBoundingBox& box) override { return 0; }
};
OV_RTTI NoBoxNode::s_Rtti(OV_CLASS_KIND_NODE, "TransformViewTestNoBox", &OvSgTransformNode::s_Rtti,
                          OvMakeClassId("OTNB"), 0, 656, nullptr, &OvNewObject<NoBoxNode>);

// Adds camera and level-of-detail helpers to the transform fixture. Nodes built through Make,
// MakeCamera or MakeLevel are held by the base fixture and taken apart in its TearDown, so a test
// need not release them.
class OvTransformViewTest : public OvTransformTestBase
{
protected:
    OvTestCamera* MakeCamera(const OvMatrix44& world)
    {
        OvTestCamera* pCamera = Make<OvTestCamera>("Camera");
        pCamera->Place(world);
        // The application keeps a bare pointer here. TearDown sets it to null before it releases
        // the held nodes, so the camera is not left dangling.
        m_App.m_pCamera = pCamera;
        return pCamera;
    }
    // A level of detail with its squared-distance range, hidden until chosen.
    template <class T = OvSgTransformNode>
    T* MakeLevel(const char* pcName, float fNear, float fFar)
    {
        T* pLevel = Make<T>(pcName);
        pLevel->m_uiTransformFlags |= OV_TF_LOD_LEVEL;
        pLevel->m_fLodNear = fNear;
        pLevel->m_fLodFar = fFar;
        // Starting hidden matters: a render bit found set later can only come from UpdateLod
        // choosing this level.
        pLevel->m_uiBaseFlags &= ~Bnf_ActiveRender;
        return pLevel;
    }
    // Walks the level list, which is chained through the nodes themselves: the owner's GetFirstLod
    // gives the head and each level's own GetFirstLod gives the next. The cap of 16 turns a list
    // that loops back on itself into a wrong count instead of an endless loop.
    static std::vector<OvSgTransformNode*> Levels(const OvSgTransformNode* pOwner)
    {
        std::vector<OvSgTransformNode*> levels;
        for (OvSgTransformNode* pLevel = pOwner->GetFirstLod(); pLevel && levels.size() < 16;
             pLevel = pLevel->GetFirstLod())
            levels.push_back(pLevel);
        return levels;
    }
    static bool Renders(const OvNodeBase* pNode) { return (pNode->m_uiBaseFlags & Bnf_ActiveRender) != 0; }
};

// --- Facing the camera --------------------------------------------------------------------

TEST_F(OvTransformViewTest, RenderWithoutFaceCameraSwitchesItselfOff)
{
    OvSgTransformNode* pNode = Make("Node");
    // Cleared first, so the check after Render shows that a node which does not face the camera
    // leaves the changed bit alone.
    pNode->m_uiExtFlags &= ~Bnf_WorldChanged;
    const OvMatrix44 before = pNode->WorldMatrix();
    pNode->Render();
    EXPECT_NE(pNode->m_uiExtFlags & Bnf_DisableRender, 0u);
    EXPECT_EQ(pNode->m_uiExtFlags & Bnf_WorldChanged, 0u);
    ExpectNear(pNode->WorldMatrix(), before, 0.0f);
}

TEST_F(OvTransformViewTest, FacingNodeLooksAtTheCameraKeepingItsScale)
{
    // The camera stands at (3, 4, 10) and the node at (1, 1, 1), so the direction between them is
    // (2, 3, 9), of length about 9.695. The camera also has a turn of its own, which the row 1
    // check below depends on.
    const OvTestCamera* pCamera = MakeCamera(Euler(0, 20, 0, OvVector3(3, 4, 10)));
    OvSgTransformNode* pNode = Make("Node");
    OvSgTransformNode* pChild = Make("Child", pNode);
    OvMatrix44 local = Euler(10, 0, 0, OvVector3(1, 1, 1));
    // Three different factors, one for each axis row, so a facing step that swapped or evened out
    // the scales would show up in the row lengths.
    const float afScale[3] = {2, 3, 4};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            local.m[r][c] *= afScale[r];
    pNode->m_LocalToWorld = local;
    pNode->UpdateWorldMatrix();
    // With row vectors, a child at local (0, 1, 0) lands on the parent's position plus the
    // parent's row 1, scale included. That makes the child's position a direct probe of the turned
    // matrix.
    pChild->m_LocalToWorld = Translation(0, 1, 0);
    pChild->UpdateWorldMatrix();
    pNode->FaceCameraOverride = 1;
    pNode->ChildrenFaceCameraOverride = 1;
    // Cleared so that finding the bit set after Render proves the turn itself marked the node as
    // changed.
    pNode->m_uiExtFlags &= ~Bnf_WorldChanged;

    pNode->Render();
    const OvMatrix44& world = pNode->WorldMatrix();
    const OvVector3 toCamera = pCamera->GetWorldPosition() - OvVector3(1, 1, 1);
    // Row 2 is the axis aimed at the camera and must keep its scale of 4: (2, 3, 9) * 4 / 9.695 is
    // about (0.825, 1.238, 3.713).
    ExpectNear(world.GetRow(2), toCamera * (4.0f / toCamera.Length()));
    // Aiming row 2 alone would leave the node free to roll about that axis. The roll is fixed by
    // keeping row 1 at right angles to the camera's row 0.
    EXPECT_NEAR(world.GetRow(1).Dot(pCamera->WorldMatrix().GetRow(0)), 0.0f, 1e-4f);
    for (int r = 0; r < 3; ++r)
        EXPECT_NEAR(world.GetRow(r).Length(), afScale[r], 1e-4f);
    EXPECT_NEAR(world.GetRow(0).Dot(world.GetRow(1)), 0.0f, 1e-4f);
    EXPECT_NEAR(world.GetRow(0).Dot(world.GetRow(2)), 0.0f, 1e-4f);
    ExpectNear(world.GetTranslation(), OvVector3(1, 1, 1), 0.0f);
    EXPECT_NE(pNode->m_uiExtFlags & Bnf_WorldChanged, 0u);
    EXPECT_EQ(pNode->m_uiExtFlags & Bnf_DisableRender, 0u);
    // The child follows the turned matrix at once.
    ExpectNear(pChild->GetWorldPosition(), OvVector3(1, 1, 1) + world.GetRow(1));

    pNode->ChildrenFaceCameraOverride = 0;
    const OvVector3 childBefore = pChild->GetWorldPosition();
    pNode->WorldMatrix() = local;
    pNode->Render();
    ExpectNear(pChild->GetWorldPosition(), childBefore, 0.0f);
}

TEST_F(OvTransformViewTest, FacingNodeBoundToAChannelTakesTheRenderChannelTurn)
{
    MakeCamera(Translation(0, 0, 10));
    OvTestAnimator* pAnimator = Make<OvTestAnimator>("Animator");
    pAnimator->SetDefinition(MakeDef<OvDefNode>("AnimatorDef"));
    // One matrix sets the channel count to 1, so index 0 is valid and index 1, used at the end, is
    // just past the last channel.
    pAnimator->SetChannels({OvMatrix44::Identity});
    const OvMatrix44 turn = Euler(0, 0, 90);
    // Filled only for the buffer that OtherFrameBufferIndex selects. The other one stays empty and
    // the double answers null for it, so reading the wrong buffer would lose the turn.
    pAnimator->m_RenderMatrices[OtherFrameBufferIndex.load()] = {turn};

    OvSgTransformNode* apNodes[2] = {Make("Plain", pAnimator), Make("Bound", pAnimator)};
    apNodes[1]->m_iAnimatorControlChannelIndex = 0;
    // The same scale on the three axes keeps each row at length 2 however the channel turn mixes
    // the rows.
    OvMatrix44 uniform;
    for (int r = 0; r < 3; ++r)
        uniform.m[r][r] = 2.0f;
    for (OvSgTransformNode* pNode : apNodes)
    {
        pNode->WorldMatrix() = uniform;
        pNode->FaceCameraOverride = 1;
        pNode->Render();
    }
    // The turn is the left factor, so it acts in the node's own space before the facing. A quarter
    // turn about z exchanges rows 0 and 1, up to sign, and leaves row 2 aimed at the camera.
    const OvMatrix44 expected = turn * apNodes[0]->WorldMatrix();
    for (int r = 0; r < 3; ++r)
        ExpectNear(apNodes[1]->WorldMatrix().GetRow(r), expected.GetRow(r));

    // A channel the animator does not have turns nothing.
    apNodes[1]->m_iAnimatorControlChannelIndex = 1;
    // The previous Render left a turned matrix behind; starting again from the same input makes
    // the result comparable with the plain node's.
    apNodes[1]->WorldMatrix() = uniform;
    apNodes[1]->Render();
    ExpectNear(apNodes[1]->WorldMatrix(), apNodes[0]->WorldMatrix());
}

TEST_F(OvTransformViewTest, DebugRenderSendsTheShortNameAndPosition)
{
    struct Case
    {
        const char* pcName;
        const char* pcShown;
    };
    // The shown name begins after the last '|', '/' or '\', while a colon does not cut it:
    // "Level|Props/Crate:3" gives "Crate:3". The null entry skips SetName below and expects the
    // NoName text.
    const Case cases[] = {{"Level|Props/Crate:3", "Crate:3"}, {"Crate", "Crate"}, {"a\\b", "b"}, {nullptr, "NoName"}};
    for (const Case& c : cases)
    {
        // The application outlives the cases, so without this the count of one text would fail
        // from the second case on.
        m_App.m_Texts.clear();
        OvSgTransformNode* pNode = Make("");
        if (c.pcName)
            pNode->SetName(c.pcName);
        pNode->WorldMatrix() = Translation(1.5f, -2.0f, 3.25f);
        pNode->DebugRender();
        ASSERT_EQ(m_App.m_Texts.size(), 1u);
        const auto& text = m_App.m_Texts[0];
        EXPECT_EQ(text.m_Text, std::string("(OvSgTransformNode:") + c.pcShown + "), \n1.5000, -2.0000, 3.2500");
        EXPECT_EQ(text.m_uiColour, 0x40C0C0FFu);
        EXPECT_EQ(text.m_fScale, 1.0f);
        ExpectNear(text.m_Position, OvVector3(1.5f, -2.0f, 3.25f), 0.0f);
    }
}

// --- Levels of detail --------------------------------------------------------------------------

TEST_F(OvTransformViewTest, LevelListIsSortedByFarDistanceWhateverTheOrderOfAdding)
{
    struct Case
    {
        std::vector<float> adds;
        bool bFirst;  // AddChildFirst instead of AddChild
    };
    // Both adding orders are run through both adding calls. The list must come out as 400, 100
    // each time, so neither the child order nor the call used may decide it.
    const Case cases[] = {{{100, 400}, false}, {{400, 100}, false}, {{100, 400}, true}, {{400, 100}, true}};
    for (const Case& c : cases)
    {
        OvSgTransformNode* pOwner = Make("Owner");
        std::vector<OvSgTransformNode*> made;
        for (float fFar : c.adds)
        {
            made.push_back(MakeLevel("Level", -1.0f, fFar));
            c.bFirst ? pOwner->AddChildFirst(made.back()) : pOwner->AddChild(made.back());
        }
        // A tie on the far distance: the newcomer goes behind the level of 100 that is already
        // listed, giving 400, 100, Second100.
        OvSgTransformNode* pSecond100 = MakeLevel("Second100", -1.0f, 100.0f);
        pOwner->AddChild(pSecond100);
        // This child lacks OV_TF_LOD_LEVEL, so it joins the children but not the level list, and
        // the count below stays at 3.
        Make("NotALevel", pOwner);

        const std::vector<OvSgTransformNode*> levels = Levels(pOwner);
        ASSERT_EQ(levels.size(), 3u);
        EXPECT_EQ(levels[0]->m_fLodFar, 400.0f);
        EXPECT_EQ(levels[1]->m_fLodFar, 100.0f);
        EXPECT_NE(levels[1], pSecond100);
        EXPECT_EQ(levels[2], pSecond100);
    }
}

TEST_F(OvTransformViewTest, LevelAddedAgainStaysOnceInTheList)
{
    OvSgTransformNode* pOwner = Make("Owner");
    OvSgTransformNode* pLevel = MakeLevel("Level", -1.0f, 100.0f);
    pOwner->AddChild(pLevel);
    // Leaving the tree does not by itself take a level off its owner's list, so the two calls
    // below can meet a level that is still linked. Linking it twice would chain it to itself.
    pLevel->RemoveFromTree(0, 0);
    pOwner->AddChild(pLevel);
    pOwner->InsertLodNode(pLevel);
    EXPECT_EQ(Levels(pOwner).size(), 1u);
}

TEST_F(OvTransformViewTest, UpdateLodShowsTheFirstLevelInRange)
{
    OvTestCamera* pCamera = MakeCamera(OvMatrix44::Identity);
    OvSgTransformNode* pOwner = Make("Owner");
    // The ranges hold squared distances: Near reaches 10 units and Far runs from 10 to 20. A near
    // value of -1 lies below every square, so a camera right at the node still falls in the range.
    OvSgTransformNode* pNear = MakeLevel("Near", -1.0f, 100.0f);
    OvSgTransformNode* pFar = MakeLevel("Far", 100.0f, 400.0f);
    pOwner->AddChild(pNear);
    pOwner->AddChild(pFar);

    struct Step
    {
        float fDistance;
        OvSgTransformNode* pCurrent;
        bool bNear, bFar;
    };
    // The squares are 25, 225, 900 and 25. At 900 neither range fits: Far remains the current
    // level but stops rendering. The last step checks that a level can be chosen again after that
    // gap.
    const Step steps[] = {{5, pNear, true, false}, {15, pFar, false, true}, {30, pFar, false, false}, {5, pNear, true, false}};
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.fDistance);
        pCamera->Place(Translation(0, 0, step.fDistance));
        pOwner->UpdateLod();
        EXPECT_EQ(pOwner->GetCurrentLod(), step.pCurrent);
        EXPECT_EQ(Renders(pNear), step.bNear);
        EXPECT_EQ(Renders(pFar), step.bFar);
    }

    // Without a camera there is nothing to measure from.
    m_App.m_pCamera = nullptr;
    // The last step left Near showing, and an update without a camera must keep that choice
    // instead of hiding it.
    pOwner->UpdateLod();
    EXPECT_TRUE(Renders(pNear));
}

TEST_F(OvTransformViewTest, CurrentLevelThatLeftTheListIsNotTouched)
{
    // The squared distance is 25, which is outside First's range of 1000 to 4000, so the choice
    // falls on the second level.
    MakeCamera(Translation(0, 0, 5));
    OvSgTransformNode* pOwner = Make("Owner");
    OvSgTransformNode* pFirst = MakeLevel("First", 1000.0f, 4000.0f);
    pOwner->AddChild(pFirst);
    // Held by nothing but the tree and the level list.
    OvSgTransformNode* pGone = new OvSgTransformNode;
    pGone->m_uiTransformFlags |= OV_TF_LOD_LEVEL;
    pGone->m_fLodFar = 100.0f;
    pOwner->AddChild(pGone);
    pOwner->UpdateLod();
    // The rest of the test only means something if this level really was the current one before it
    // goes away.
    ASSERT_EQ(pOwner->GetCurrentLod(), pGone);

    // Leaving the tree drops the first level's link to it; then it leaves too and goes.
    pFirst->RemoveFromTree(0, 0);
    pGone->RemoveFromTree(0, 0);
    // Runs the deferred work so the node is gone before the next update. UpdateLod must then go by
    // what the list holds and not write to the level it chose earlier.
    m_App.FlushDeferred();
    pOwner->UpdateLod();
    // First is what remains: the test still holds it, and the owner still links it although it has
    // left the tree.
    EXPECT_EQ(Levels(pOwner).size(), 1u);
}

TEST_F(OvTransformViewTest, UpdateLodCopiesAChangedWorldMatrixOncePerFrame)
{
    MakeCamera(OvMatrix44::Identity);
    OvSgTransformNode* pOwner = Make("Owner");
    // Made as an entity because that double counts UpdateSectionBounds calls. The far value of 1e6
    // keeps the level in range for the small moves below.
    OvSgTransformNode* pLevel = MakeLevel<OvTestEntity>("Level", -1.0f, 1e6f);
    pOwner->AddChild(pLevel);
    auto* pLevelEntity = static_cast<OvTestEntity*>(pLevel);

    m_App.m_uiFrameCount = 0x30000007u;  // the stamp keeps 28 bits
    pOwner->WorldMatrix() = Translation(5, 0, 0);
    pOwner->UpdateLod();
    // The stamp sits one bit up in the link flags, hence the shift. 0x30000007 cut to its low 28
    // bits is 7.
    EXPECT_EQ((pLevel->m_uiLinkFlags & OV_SG_FRAME_STAMP_MASK) >> 1, 7u);
    ExpectNear(pLevel->GetWorldMatrix(0), Translation(5, 0, 0), 0.0f);
    ExpectNear(pLevel->GetWorldMatrix(1), Translation(5, 0, 0), 0.0f);
    EXPECT_NE(pLevel->m_uiExtFlags & Bnf_WorldChanged, 0u);
    EXPECT_EQ(pLevelEntity->m_iSectionBoundsCalls, 1);

    // Same frame, new matrix: the level already carries stamp 7, so it keeps x = 5 until the frame
    // counter moves.
    pOwner->WorldMatrix() = Translation(6, 0, 0);
    pOwner->UpdateLod();
    ExpectNear(pLevel->WorldMatrix(), Translation(5, 0, 0), 0.0f);

    m_App.m_uiFrameCount = 8;
    pOwner->UpdateLod();
    ExpectNear(pLevel->WorldMatrix(), Translation(6, 0, 0), 0.0f);

    m_App.m_uiFrameCount = 9;
    // With the changed bit off, a new frame copies nothing even though the owner's matrix differs.
    // The stamp still advances to 9, so it records the visit and not the copy.
    pOwner->m_uiExtFlags &= ~Bnf_WorldChanged;
    pOwner->WorldMatrix() = Translation(7, 0, 0);
    pOwner->UpdateLod();
    ExpectNear(pLevel->WorldMatrix(), Translation(6, 0, 0), 0.0f);
    EXPECT_EQ((pLevel->m_uiLinkFlags & OV_SG_FRAME_STAMP_MASK) >> 1, 9u);
}

TEST_F(OvTransformViewTest, EntityMeasuresEachLevelAndPassesBoxesAndRenderWords)
{
    MakeCamera(OvMatrix44::Identity);
    OvTestEntity* pAbove = Make<OvTestEntity>("Above");
    pAbove->m_Words = {{1, 2, 3, 4}, 5};
    pAbove->m_Boxes.push_back(OvBoundingBox());
    // A plain node between the two entities: boxes going up and render words coming down have to
    // pass it to reach the other side.
    OvSgNode* pPlain = Make<OvSgNode>("Plain", pAbove);
    OvTestEntity* pOwner = Make<OvTestEntity>("Owner", pPlain);
    // Measured from the owner (at the camera) the close level would win; measured
    // from each level's own box the distant one does.
    OvTestEntity* pDistant = MakeLevel<OvTestEntity>("Distant", 500.0f, 1000.0f);
    // The box is centred on x = 30, and 30 squared is 900, inside Distant's range of 500 to 1000.
    // The owner's own distance of 0 would be outside it.
    const OvBoundingBox distantBox(OvVector3(29, -1, -1), OvVector3(31, 1, 1));
    pDistant->m_Boxes.push_back(distantBox);
    // Without section boxes this level falls back to the unit cube at the origin, so it is in
    // range too. Distant still wins because its larger far distance puts it first in the list.
    OvTestEntity* pClose = MakeLevel<OvTestEntity>("Close", -1.0f, 100.0f);
    pOwner->AddChild(pDistant);
    pOwner->AddChild(pClose);
    m_App.m_uiFrameCount = 1;  // levels start with the stamp of frame 0

    pOwner->UpdateLod();
    EXPECT_EQ(pOwner->GetCurrentLod(), pDistant);
    EXPECT_TRUE(Renders(pDistant));
    EXPECT_FALSE(Renders(pClose));
    EXPECT_GE(pDistant->m_iSectionBoundsCalls, 1);
    // The owner began without a box, so this one was added by the update. Boxes travel up from the
    // chosen level, through the owner to the entity above.
    ASSERT_EQ(pOwner->m_Boxes.size(), 1u);
    ExpectNear(pOwner->m_Boxes[0].vMin2, distantBox.vMin2, 0.0f);
    ExpectNear(pAbove->m_Boxes[0].vMax, distantBox.vMax, 0.0f);
    // Render words travel the other way: the values set on the topmost entity arrive at the chosen
    // level.
    EXPECT_EQ(pDistant->m_Words.m_auiParams[3], 4u);
    EXPECT_EQ(pDistant->m_Words.m_uiExtra, 5u);
}

// --- Bounds and view tests ------------------------------------------------------------------------

TEST_F(OvTransformViewTest, DefaultBoxIsTheUnitCubeAroundTheWorldPosition)
{
    OvSgTransformNode* pNode = Make("Node");
    // The 45 degree turn must have no effect: the box stays axis-aligned, reaching 0.5 to each
    // side of (1, 2, 3). Both pairs of corners have to be filled.
    pNode->WorldMatrix() = Euler(0, 45, 0, OvVector3(1, 2, 3));
    OvBoundingBox box;
    EXPECT_EQ(pNode->GetBoundingBox(box), 1);
    for (const OvVector3* pMin : {&box.vMin, &box.vMin2})
        ExpectNear(*pMin, OvVector3(0.5f, 1.5f, 2.5f), 0.0f);
    for (const OvVector3* pMax : {&box.vMax, &box.vMax2})
        ExpectNear(*pMax, OvVector3(1.5f, 2.5f, 3.5f), 0.0f);
}

TEST_F(OvTransformViewTest, IsInViewClassifiesTheBoxAgainstTheCameraPlanes)
{
    OvTestCamera* pCamera = MakeCamera(OvMatrix44::Identity);
    pCamera->m_Planes.AddPlane(1, 0, 0, 0);  // x >= 0 is inside
    struct Case
    {
        const char* pcName;
        float fX;
        bool bBox, bCamera, bPlanes;
        int iAnswer;
    };
    // Answers: 0 is outside, 1 no box, 2 crossing or not decidable, 3 fully inside. The unit cube
    // spans 4.5 to 5.5 at x = 5, and -0.5 to 0.5 at x = 0, where it straddles the plane. The
    // undecidable cases sit at -5, where consulting the plane would give 0, so a 2 shows it was
    // not used.
    const Case cases[] = {
        {"inside", 5, true, true, true, 3},      {"behind the plane", -5, true, true, true, 0},
        {"across the plane", 0, true, true, true, 2}, {"camera without planes", -5, true, true, false, 2},
        {"no camera", -5, true, false, true, 2}, {"no box", -5, false, true, true, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcName);
        OvSgTransformNode* pNode = c.bBox ? Make("Node") : Make<NoBoxNode>("NoBox");
        pNode->WorldMatrix() = Translation(c.fX, 0, 0);
        pCamera->m_bHasPlanes = c.bPlanes;
        // IsInView takes the camera as an argument while IsInCurrentView asks the application, so
        // both must be given the same one for the answers to agree.
        m_App.m_pCamera = c.bCamera ? pCamera : nullptr;
        EXPECT_EQ(pNode->IsInView(c.bCamera ? pCamera : nullptr), c.iAnswer);
        EXPECT_EQ(pNode->IsInCurrentView(), c.iAnswer);
    }
}
}  // namespace
