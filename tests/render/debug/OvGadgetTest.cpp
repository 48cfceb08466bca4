// The gadget manager and its gadgets: the grid's line mesh and instance, the
// cube's box mesh, the manager's start-up definitions, and the pad controller's
// re-attaching, tinting and movement with one area built in code and a fake pad.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "core/OvTestApplication.h"
#include "platform/OvInputDevice.h"
#include "platform/OvInputManager.h"
#include "render/OvAreaTestFixture.h"
#include "render/OvResEntity.h"
#include "render/debug/OvGadgetManager.h"
#include "render/debug/OvGadgetNodes.h"
#include "render/debug/OvPrimManager.h"
#include "world/OvSgSceneNode.h"

namespace
{
// Positions here take 16 bytes, four floats, of which the fourth is dropped: vertex 2 starts at
// byte 32. The copy avoids reading floats through a byte pointer.
OvVector3 VertexOf(const OvResEntity& r, uint32_t n)
{
    float af[4];
    std::memcpy(af, r.m_aStreams[OV_STREAMS_POSITION][0].data() + 16 * n, 16);
    return OvVector3(af[0], af[1], af[2]);
}

uint16_t IndexOf(const OvResEntity& r, uint32_t n)
{
    uint16_t ui = 0;
    std::memcpy(&ui, r.m_aStreams[OV_STREAMS_INDEX][0].data() + 2 * n, 2);
    return ui;
}

uint32_t ColourOf(const OvResEntity& r, uint32_t n)
{
    uint32_t ui = 0;
    std::memcpy(&ui, r.m_aStreams[OV_STREAMS_COLOUR][0].data() + 4 * n, 4);
    return ui;
}

// Height has the tighter tolerance because the grid lies only 0.001 above zero.
void ExpectPoint(const OvVector3& p, float fX, float fY, float fZ, const char* pcWhat)
{
    EXPECT_NEAR(p.x, fX, 1e-4f) << pcWhat;
    EXPECT_NEAR(p.y, fY, 1e-6f) << pcWhat;
    EXPECT_NEAR(p.z, fZ, 1e-4f) << pcWhat;
}

class GadgetTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }
    OvTestApplication m_App;
};
}  // namespace

// --- Grid, cube and manager ----------------------------------------------------------------------

TEST_F(GadgetTest, TheGridHolds308LinesInSixFamiliesOnTheGround)
{
    // The test holds its own reference, given back by the Release at the end, after both instances
    // are gone.
    auto* pGrid = new OvDefGridNode;
    pGrid->AddRef();
    ASSERT_EQ(pGrid->BuildMesh(), 1);
    auto* pResource = dynamic_cast<OvResEntity*>(pGrid->GetResource());
    ASSERT_NE(pResource, nullptr);
    // 308 lines of two vertices need 616; the buffers hold 620, while the packet below spans just
    // the 616 in use.
    EXPECT_EQ(pResource->GetVertexCount(), 620u) << "four vertices stay spare";
    EXPECT_EQ(pResource->GetIndexCount(), 620u);
    ASSERT_EQ(pResource->GetSectionCount(), 1u);
    const OvEntityPacket* pPacket = pResource->GetSection(0)->m_pFirstPacket;
    ASSERT_NE(pPacket, nullptr);
    EXPECT_EQ(pPacket->m_uiPrimitiveKind, OV_PRIM_LINE_LIST);
    EXPECT_EQ(pPacket->m_uiVertexSpan, 616u);
    EXPECT_EQ(pPacket->m_uiPrimitiveCount, 308u);
    EXPECT_EQ(pPacket->m_pNext, nullptr);
    // Each index equals its position, so line k uses vertices 2k and 2k + 1 and the checks below
    // can address vertices directly.
    for (uint32_t n = 0; n < 616; ++n)
        ASSERT_EQ(IndexOf(*pResource, n), n);

    // Markers (80 + 80 lines), fine (61 + 61) and coarse (13 + 13) lines.
    ExpectPoint(VertexOf(*pResource, 0), -0.001f, 0.001f, 0.0f, "first marker line");
    // The families follow one another without gaps: markers from vertex 0 and 160, fine lines from
    // 320 and 442, coarse lines from 564 and 590, ending at 616. Changing the number of lines in
    // one family moves the start of all later ones.
    ExpectPoint(VertexOf(*pResource, 1), -0.001f, 0.001f, 30.0f, "first marker line");
    EXPECT_EQ(ColourOf(*pResource, 0), 0xFF0000FFu);
    // Vertex 159 ends the 80th line. With steps of 0.000025 that line lies at -0.001 + 79 *
    // 0.000025 = 0.000975, one step short of +0.001.
    ExpectPoint(VertexOf(*pResource, 159), 0.000975f, 0.001f, 30.0f, "last z marker line");
    EXPECT_EQ(ColourOf(*pResource, 160), 0xFFFF0000u);
    ExpectPoint(VertexOf(*pResource, 320), -30.0f, 0.001f, -30.0f, "first fine line");
    ExpectPoint(VertexOf(*pResource, 321), -30.0f, 0.001f, 30.0f, "first fine line");
    // Vertex 440 is 320 + 2 * 60, the start of the 61st line: from -30 in steps of 1 it lies at
    // +30, so both borders have a line.
    ExpectPoint(VertexOf(*pResource, 440), 30.0f, 0.001f, -30.0f, "last fine line");
    ExpectPoint(VertexOf(*pResource, 441), 30.0f, 0.001f, 30.0f, "last fine line");
    EXPECT_EQ(ColourOf(*pResource, 320), 0x80808080u);
    for (uint32_t k = 0; k < 13; ++k)
    {
        // Thirteen lines ten units apart run from -60 at k = 0 to +60 at k = 12.
        const float fAt = -60.0f + 10.0f * float(k);
        ExpectPoint(VertexOf(*pResource, 564 + 2 * k), fAt, 0.001f, -60.0f, "coarse line along z");
        // The added 1 picks the end vertex of the line, so one family is checked at its starts and
        // the other at its ends.
        ExpectPoint(VertexOf(*pResource, 590 + 2 * k + 1), 60.0f, 0.001f, fAt, "coarse line along x");
    }
    EXPECT_EQ(ColourOf(*pResource, 615), 0x80C0C0C0u);

    const OvEntityBox& box = pResource->m_Bounds;
    // The coarse lines set the extent. Minimum and maximum share the height 0.001, so the box is
    // flat.
    ExpectPoint(box.m_LocalMin, -60.0f, 0.001f, -60.0f, "box minimum");
    ExpectPoint(box.m_LocalMax, 60.0f, 0.001f, 60.0f, "box maximum");
    ExpectPoint(box.m_WorldMax, 60.0f, 0.001f, 60.0f, "second box maximum");
    ExpectPoint(pResource->GetSection(0)->m_LocalMin, -60.0f, 0.001f, -60.0f, "section minimum");

    EXPECT_NE(pGrid->m_uiExtFlags & OV_GADGET_EXT_FLAG, 0u);
    EXPECT_NE(pResource->m_uiExtFlags & OV_GADGET_EXT_FLAG, 0u);
    EXPECT_NE(pResource->m_uiResourceWord & OV_GADGET_GRID_RESOURCE_FLAG, 0u);

    OvSgNode* pInstance = pGrid->CreateInstance(0, nullptr, nullptr, 0);
    auto* pGadget = dynamic_cast<OvSgGadNode*>(pInstance);
    ASSERT_NE(pGadget, nullptr);
    EXPECT_NE(pGadget->m_uiExtFlags & OV_GADGET_EXT_FLAG, 0u);
    EXPECT_EQ(pGadget->m_uiRenderFlags & (1u << 9), 0u) << "the inverse of the code-built bit 22";
    // The assignment replaces the whole word, so bit 22 is now clear and the second instance must
    // show bit 9 set. With only bits 3 and 14 given, bits 7, 9 and 14 are expected in the copy,
    // and bits 8 and 10 must stay clear.
    pGrid->m_uiRenderFlags = (1u << 3) | (1u << 14);
    OvSgNode* pSecond = pGrid->CreateInstance(0, nullptr, nullptr, 0);
    const uint32_t uiCopied = static_cast<OvSgGadNode*>(pSecond)->m_uiRenderFlags;
    EXPECT_EQ(uiCopied & ((1u << 7) | (1u << 9) | (1u << 14)), (1u << 7) | (1u << 9) | (1u << 14));
    EXPECT_EQ(uiCopied & ((1u << 8) | (1u << 10)), 0u);
    // An instance is taken out of the tree before the test drops its reference.
    pSecond->RemoveFromTree(1, 0);
    OvNodeBase::Release(pSecond);
    ASSERT_FALSE(pGadget->m_Boxes.empty());
    // The instance's box has the 60 of the mesh bounds, so it was filled from the definition's
    // mesh.
    EXPECT_EQ(pGadget->m_Boxes[0].vMax.x, 60.0f);
    pInstance->RemoveFromTree(1, 0);
    OvNodeBase::Release(pInstance);
    OvNodeBase::Release(pGrid);
}

TEST_F(GadgetTest, ACubeHasItsCornersAndUnitNormalsAndAZeroCubeBuildsNothing)
{
    auto* pCube = new OvDefCube;
    pCube->AddRef();
    EXPECT_EQ(pCube->Dimensions.x, 1.0f);
    // The dimensions have to be set before the runtime data is created, because the mesh is built
    // from them at that point.
    pCube->Dimensions = OvVector3(2.0f, 4.0f, 6.0f);
    ASSERT_EQ(pCube->CreateRuntimeData(), 1);
    auto* pResource = dynamic_cast<OvResEntity*>(pCube->GetResource());
    ASSERT_NE(pResource, nullptr);
    EXPECT_EQ(pResource->GetVertexCount(), 8u);
    EXPECT_EQ(pResource->GetIndexCount(), 36u);
    // The cube is centred on its origin, so corners lie at half the dimensions: 2, 4, 6 gives 1,
    // 2, 3 with the signs of the corner. Vertex 6 is the corner diagonally opposite.
    ExpectPoint(VertexOf(*pResource, 0), 1.0f, -2.0f, 3.0f, "vertex 0");
    ExpectPoint(VertexOf(*pResource, 6), -1.0f, 2.0f, -3.0f, "vertex 6");
    for (uint32_t n = 0; n < 8; ++n)
    {
        float af[4];
        std::memcpy(af, pResource->m_aStreams[OV_STREAMS_NORMAL][0].data() + 16 * n, 16);
        // The eight corners are shared by all faces, so each has one normal for the faces meeting
        // there; only its length is checked, from the first three of four floats.
        EXPECT_NEAR(std::sqrt(af[0] * af[0] + af[1] * af[1] + af[2] * af[2]), 1.0f, 1e-5f) << n;
        EXPECT_EQ(ColourOf(*pResource, n), 0xFFFFFFFFu);
    }
    const OvEntityPacket* pPacket = pResource->GetSection(0)->m_pFirstPacket;
    EXPECT_EQ(pPacket->m_uiPrimitiveKind, OV_PRIM_TRIANGLE_LIST);
    // Six faces of two triangles make 12 triangles, which is where the 36 indices come from.
    EXPECT_EQ(pPacket->m_uiPrimitiveCount, 12u);
    EXPECT_EQ(IndexOf(*pResource, 1), 4u);
    EXPECT_EQ(IndexOf(*pResource, 35), 3u);
    EXPECT_EQ(pCube->m_uiExtFlags & OV_GADGET_EXT_FLAG, 0u) << "only the grid carries the flag";

    auto* pEmpty = new OvDefCube;
    pEmpty->AddRef();
    pEmpty->Dimensions = OvVector3(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(pEmpty->CreateRuntimeData(), 0);
    EXPECT_EQ(pEmpty->GetResource(), nullptr);
    // A definition without a mesh still makes an instance; it only gets an empty box.
    OvSgNode* pInstance = pEmpty->CreateInstance(0, nullptr, nullptr, 0);
    auto* pGadget = dynamic_cast<OvSgGadNode*>(pInstance);
    ASSERT_NE(pGadget, nullptr);
    ASSERT_FALSE(pGadget->m_Boxes.empty());
    // Squared lengths cannot be negative, so a sum of zero proves that both corners lie at the
    // origin.
    EXPECT_EQ(pGadget->m_Boxes[0].vMin.LengthSquared() + pGadget->m_Boxes[0].vMax.LengthSquared(), 0.0f);
    pInstance->RemoveFromTree(1, 0);
    OvNodeBase::Release(pInstance);
    OvNodeBase::Release(pEmpty);
    OvNodeBase::Release(pCube);
}

TEST_F(GadgetTest, TheManagerListsADisabledGridAndAnEnabledController)
{
    OvGadgetManager manager;
    manager.m_uiExtFlags |= Bnf_Static;
    OvNodeBase* pSaved = OvGadgetManager::s_pInstance;
    // The manager lives on the stack, so the saved instance must be put back before the test
    // returns, or the slot would point at a dead object.
    OvGadgetManager::s_pInstance = &manager;
    EXPECT_STREQ(manager.GetName(), "OvGadgetManager");
    EXPECT_EQ(OvGadgetManager::s_Rtti.m_iClassFlagA, 0) << "the record word its declaration clears";
    EXPECT_STREQ(OvGadgetManager::s_Rtti.m_pcCategory, "Utils");
    ASSERT_EQ(manager.CreateRuntimeData(), 1);
    OvDefNode* pGrid = manager.FindDefNodeByName("GadTools_Grid");
    OvDefNode* pController = manager.FindDefNodeByName("GadTools_Controller");
    ASSERT_NE(dynamic_cast<OvDefGridNode*>(pGrid), nullptr);
    ASSERT_NE(dynamic_cast<OvDefControllerNode*>(pController), nullptr);
    EXPECT_EQ(pGrid->m_uiBaseFlags & Bnf_Enabled, 0u);
    EXPECT_NE(pController->m_uiBaseFlags & Bnf_Enabled, 0u);
    // The grid's mesh is built at start-up although the grid itself is disabled.
    EXPECT_NE(manager.GetGridDefinition()->GetResource(), nullptr);
    // These releases give back the references that came with the two lookups by name.
    OvNodeBase::Release(pGrid);
    OvNodeBase::Release(pController);

    OvSgNode* pControllerNode = manager.GetControllerDefinition()->CreateInstance(0, nullptr, nullptr, 0);
    EXPECT_NE(dynamic_cast<OvSgControllerNode*>(pControllerNode), nullptr);
    pControllerNode->RemoveFromTree(1, 0);
    OvNodeBase::Release(pControllerNode);
    manager.RemoveSgNode(pControllerNode);

    manager.DeleteRuntimeData();
    EXPECT_EQ(manager.GetGridDefinition(), nullptr);
    EXPECT_EQ(manager.GetControllerDefinition(), nullptr);
    // The deferred work is flushed while the manager is still in scope and installed.
    m_App.FlushDeferred();
    OvGadgetManager::s_pInstance = pSaved;
}

// --- Controller --------------------------------------------------------------------------------------

namespace
{
// A pad whose held buttons the test sets.
class FakePad : public OvInputDevice
{
public:
    // Mapping and polling do nothing, so the held buttons stay exactly as the test set them.
    void InitMappings() override {}
    void Update() override {}
    // One shared bit is enough: with buttons 0x03 held, a query for mask 0x02 answers 1.
    int IsHeld(uint32_t uiMask) override { return (m_uiButtons & uiMask) ? 1 : 0; }
    uint32_t m_uiButtons = 0;
};
}  // namespace

// Builds a small world with one room, and in it a render node that carries the controller. The
// controller acts on its parent, not on itself, so the tests place, move and inspect m_pNode and
// merely call Update on the controller.
class ControllerTest : public OvAreaTest
{
protected:
    void SetUp() override
    {
        OvAreaTest::SetUp();
        m_pSavedInput = OvInputManager::s_pInstance;
        m_pInput = std::make_unique<OvInputManager>();
        m_pInput->m_uiExtFlags |= Bnf_Static;
        OvInputManager::s_pInstance = m_pInput.get();
        m_Pad.m_uiActive = 1;
        m_pInput->m_apGamepads[0] = &m_Pad;
        m_pInput->m_uiGamepadCount = 1;
        m_App.m_fFrameTime = 0.5f;   // with the default speed 4, a step of 2

        m_pScene = Keep(new OvSgSceneNode);
        m_pScene->AddRef();
        m_pScene->SetName("OvDefaultScene");
        m_pScenes->m_pDefaultScene = m_pScene;
        // This second reference stands for the default-scene pointer; TearDown gives it back with
        // its Release.
        m_pScene->AddRef();
        m_pWorld = Keep(new OvSgNode);
        m_pWorld->AddRef();

        // The room spans x 5 to 15, y -1 to 10 and z -5 to 5, so (10, 0, 0) lies inside while (0,
        // 0, 0) and (-50, 0, 0) miss it on x alone.
        m_pArea = MakeArea("Room", MakeAreaDefinition("Room", 0), m_pWorld, OvVector3(5, -1, -5), OvVector3(15, 10, 5));
        m_pArea->m_uiBaseFlags |= Bnf_Enabled;

        m_pNode = Keep(new OvSgRenderNode);
        m_pNode->AddRef();
        // The node starts under neither the area nor the default scene, so either re-attachment
        // shows as a change of parent.
        m_pWorld->AddChild(m_pNode);
        m_pController = Keep(new OvSgControllerNode);
        m_pController->AddRef();
        m_pNode->AddChild(m_pController);
    }
    void TearDown() override
    {
        // The pad is a member of the fixture, so it is taken out of the manager's slot before the
        // manager goes.
        m_pInput->m_apGamepads[0] = nullptr;
        m_pInput->m_uiGamepadCount = 0;
        OvInputManager::s_pInstance = m_pSavedInput;
        m_pScenes->m_pDefaultScene = nullptr;
        OvNodeBase::Release(m_pScene);
        // The scene can still be used after the Release above, because the first reference from
        // SetUp remains.
        m_pScene->RemoveFromTree(1, 0);
        OvAreaTest::TearDown();
        // The input manager goes last, after the base has torn down its part.
        m_pInput.reset();
    }

    // Places the node (world and local matrix) at the point.
    void PlaceAt(float fX, float fY, float fZ)
    {
        // Starting from a fresh matrix also drops the rotation and scale left by an earlier move.
        OvMatrix44 m;
        m.m[3][0] = fX;
        m.m[3][1] = fY;
        m.m[3][2] = fZ;
        *m_pNode->GetLocalMatrixForWrite() = m;
        // The world matrices are written by hand in both buffers, since the tests call only the
        // controller's Update and no scene update that would derive them.
        m_pNode->GetWorldMatrix(0) = m;
        m_pNode->GetWorldMatrix(1) = m;
    }
    // Returns a copy, so the values stay put when the node is changed later.
    OvMatrix44 Local() { return *m_pNode->GetLocalMatrix(); }

    FakePad m_Pad;
    std::unique_ptr<OvInputManager> m_pInput;
    OvNodeBase* m_pSavedInput = nullptr;
    OvSgSceneNode* m_pScene = nullptr;
    OvSgNode* m_pWorld = nullptr;
    OvSgAreaNode* m_pArea = nullptr;
    OvSgRenderNode* m_pNode = nullptr;
    OvSgControllerNode* m_pController = nullptr;
};

TEST_F(ControllerTest, OutsideEveryAreaTheNodeGoesUnderTheDefaultSceneRedAndInsideUnderTheAreaWhite)
{
    PlaceAt(0, 0, 0);
    m_pController->Update();
    EXPECT_EQ(m_pNode->GetParent(), m_pScene);
    EXPECT_EQ(m_pScene->GetFirstChild(), m_pNode);
    // This refers to the node's live colour, so its checks have to come before the next Update
    // changes it.
    const OvVector4& red = m_pNode->m_State.m_Colours.ColourMul;
    EXPECT_EQ(red.x, 1.0f);
    EXPECT_EQ(red.y, 0.0f);
    EXPECT_EQ(red.z, 0.0f);
    EXPECT_EQ(red.w, 1.0f);

    PlaceAt(10, 0, 0);
    m_pController->Update();
    EXPECT_EQ(m_pNode->GetParent(), m_pArea);
    const OvVector4& white = m_pNode->m_State.m_Colours.ColourMul;
    EXPECT_EQ(white.y, 1.0f);
    EXPECT_EQ(white.z, 1.0f);
    EXPECT_EQ(m_pController->GetParent(), m_pNode) << "the controller goes with its node";

    // Without a default scene the node stays where it is, untinted.
    m_pScenes->m_pDefaultScene = nullptr;
    // The point is outside the room, which would normally bring the default scene and the red
    // tint. With no scene to move to, both the parent and the white colour must stay; a red tint
    // would show as 0 in y.
    PlaceAt(-50, 0, 0);
    m_pController->Update();
    EXPECT_EQ(m_pNode->GetParent(), m_pArea);
    EXPECT_EQ(m_pNode->m_State.m_Colours.ColourMul.y, 1.0f);
    m_pScenes->m_pDefaultScene = m_pScene;
}

TEST_F(ControllerTest, ThePadMovesTheNodeOverTheGroundAndTurnsItTowardsItsWay)
{
    struct Case
    {
        uint32_t uiButtons;
        float afStart[3];
        float afEnd[3];
        bool bTurned;
    };
    // Without a camera the side axis is X and the forward axis Z; a step is 2.
    const Case cases[] = {
        {0x01 | 0x02, {0, 0, 0}, {0, 0, 2}, true},     // up wins over down
        {0x02, {0, 0, 0}, {0, 0, -2}, true},
        {0x04 | 0x08, {0, 0, 0}, {2, 0, 0}, true},     // left wins over right
        {0x10 | 0x20, {0, 1, 0}, {0, 3, 0}, false},    // 0x20 wins: up only, no turn
        {0x10, {0, 1, 0}, {0, 0, 0}, false},           // stops on the ground
        {0x00, {0, 1, 0}, {0, 1, 0}, false},
    };
    for (const Case& c : cases)
    {
        // Every case starts from a fresh placement, so no turn or step carries over from the case
        // before.
        PlaceAt(c.afStart[0], c.afStart[1], c.afStart[2]);
        OvMatrix44* pLocal = m_pNode->GetLocalMatrixForWrite();
        // Has to follow PlaceAt, which overwrites the whole local matrix.
        pLocal->m[0][0] = 3.0f;   // a scale a turn would lose
        m_Pad.m_uiButtons = c.uiButtons;
        m_pController->Update();
        const OvMatrix44 m = Local();
        EXPECT_NEAR(m.m[3][0], c.afEnd[0], 1e-5f) << c.uiButtons;
        // For button 0x10 a full step from height 1 would end at -1; the expected 0 shows the stop
        // at the ground.
        EXPECT_NEAR(m.m[3][1], c.afEnd[1], 1e-5f) << c.uiButtons;
        EXPECT_NEAR(m.m[3][2], c.afEnd[2], 1e-5f) << c.uiButtons;
        if (c.bTurned)
        {
            // Dividing the travel by the step of 2 gives the unit direction, and row 2 must point
            // along it. Moving to (2, 0, 0) gives dx = 1 and dz = 0, so row 0 becomes (0, 0, -1)
            // and row 2 (1, 0, 0); moving to (0, 0, -2) gives a half turn about the vertical axis.
            const float dx = c.afEnd[0] / 2.0f, dz = c.afEnd[2] / 2.0f;
            EXPECT_NEAR(m.m[0][0], dz, 1e-5f) << c.uiButtons;
            EXPECT_NEAR(m.m[0][2], -dx, 1e-5f) << c.uiButtons;
            EXPECT_NEAR(m.m[2][0], dx, 1e-5f) << c.uiButtons;
            EXPECT_NEAR(m.m[2][2], dz, 1e-5f) << c.uiButtons;
            EXPECT_EQ(m.m[1][1], 1.0f) << c.uiButtons;
        }
        else
        {
            // The scale set before the update survives, which shows that vertical movement or no
            // movement leaves the rotation rows alone.
            EXPECT_EQ(m.m[0][0], 3.0f) << "not turned: " << c.uiButtons;
        }
    }
}

TEST_F(ControllerTest, AControllerWithoutARenderNodeParentDoesNothing)
{
    // The parent is a plain node, not a render node.
    auto* pPlain = Keep(new OvSgNode);
    pPlain->AddRef();
    m_pWorld->AddChild(pPlain);
    auto* pController = Keep(new OvSgControllerNode);
    pController->AddRef();
    pPlain->AddChild(pController);
    // With a direction held, a controller that accepted this parent would act on it, so the
    // unchanged parent below means something.
    m_Pad.m_uiButtons = 0x01;
    pController->Update();
    EXPECT_EQ(pPlain->GetParent(), m_pWorld);

    auto* pLonely = Keep(new OvSgControllerNode);
    pLonely->AddRef();
    pLonely->Update();   // no parent: nothing to do
}
