// The AI and nav-mesh managers and the nav-mesh holes: attributes, the update list,
// the frame stamps that switch holes, resets, collection, counted blocks, moves,
// triggers, the debug circles and forgetting a mesh that goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "actor/OvAIManager.h"
#include "actor/OvDefNavMeshHoleNode.h"
#include "actor/OvNavImageFixture.h"
#include "actor/OvNavNeighbours.h"
#include "actor/OvResNavMesh.h"
#include "actor/OvSgNavMeshHoleNode.h"
#include "core/OvAttribute.h"
#include "core/OvFrameBufferIndex.h"
#include "runtime/OvApp.h"

TEST(OvNavManagers, TheAIManagerDoesNothingAndTheNavMeshManagerJoinsTheUpdateListOnce)
{
    OvApp app;
    OvAIManager ai;
    // The manager lives on the stack, so it is marked static before anything can count references
    // to it.
    ai.m_uiExtFlags |= Bnf_Static;
    EXPECT_EQ(ai.Open(), 1);
    EXPECT_EQ(app.m_UpdateList.GetCount(), 0u);

    OvNavMeshManager nav;
    nav.m_uiExtFlags |= Bnf_Static;
    EXPECT_STREQ(nav.GetName(), "OvNavmeshManager");
    // Taken before Open, so that the difference afterwards is just the reference held by the
    // update list.
    const int32_t iRefs = nav.GetRefCount();
    EXPECT_EQ(nav.Open(), 1);
    ASSERT_EQ(app.m_UpdateList.GetCount(), 1u);
    EXPECT_EQ(app.m_UpdateList.Get(0), &nav);
    EXPECT_EQ(nav.GetRefCount(), iRefs + 1);
    // The manager is declared after the app and is destroyed first, so the list must let go of it
    // here or be left with a dangling pointer.
    app.m_UpdateList.Empty();
    // The channel is listed with the manager.
    ASSERT_EQ(nav.m_MessageHandlers.GetCount(), 1u);
    EXPECT_EQ(nav.m_MessageHandlers.Get(0), static_cast<void*>(&nav.m_MessageHandler));
}

TEST(OvNavManagers, TheNavMeshManagerDeclaresItsFiveUnsavedAttributesInOrder)
{
    OvNavMeshManager nav;
    nav.m_uiExtFlags |= Bnf_Static;
    OvAttribute root;
    nav.DeclareAttributes(&root, nullptr);
    const char* apcNames[] = {"Default Handler Material", "CurrentTestMaterial", "DebugInfo", "ShowPvs", "ShowOpaque"};
    ASSERT_EQ(root.GetChildCount(), 5);
    // The index ties each name to its position, so reordering the declarations fails here even if
    // all five are present.
    for (int32_t i = 0; i < 5; ++i)
    {
        EXPECT_TRUE(root.GetChild(i)->IsNamed(apcNames[i])) << i;
        EXPECT_TRUE(root.GetChild(i)->HasFlag(ATTR_NOT_SAVED)) << i;
    }
    EXPECT_TRUE(root.GetChild(0)->IsGroupHeader());
    EXPECT_EQ(root.GetChild(1)->m_EnumNames.GetCount(), 26u);
    EXPECT_EQ(root.GetChild(2)->m_EnumNames.GetCount(), 9u);
}

namespace
{
// Keeps colour, segment count and axis of each call as one line of text, so a test can compare a
// whole drawing at once. The radius is overwritten by each call, leaving that of the last circle.
class RecordingCircles : public OvNavDebugDrawSink
{
public:
    void DrawCircle(const OvVector3& centre, float fRadius, uint32_t uiColour, uint32_t uiSegments,
                    uint32_t uiAxis) override
    {
        m_Calls.push_back(std::to_string(uiColour) + " " + std::to_string(uiSegments) + " " + std::to_string(uiAxis));
        m_fRadius = fRadius;
    }
    std::vector<std::string> m_Calls;
    float m_fRadius = 0.0f;
};
}  // namespace

class OvNavHoleTest : public OvNavImageFixture
{
protected:
    // The singleton's counter starts every test where a new level would.
    OvNavHoleTest() { OvNavMeshManager::Get()->m_uiFrameCounter = 0; }
    // Runs before the destructor of the base fixture, so the holes leave the tree and are released
    // while their parent and the loaded meshes still exist. The definitions go after the holes
    // made from them.
    ~OvNavHoleTest() override
    {
        for (OvSgNode* pHole : m_Holes)
        {
            pHole->RemoveFromTree(1, 0);
            OvNodeBase::Release(pHole);
        }
        for (OvDefNavMeshHoleNode* pDef : m_HoleDefs)
            OvNodeBase::Release(pDef);
    }
    OvResNavMesh* LoadGrid(const std::string& name, float fShiftX = 0.0f)
    {
        // A 10 by 10 grid has 2 * 10 * 10 = 200 triangles, enough for the polygon numbers up to
        // 150 that the tests use and for holes that lie well apart.
        OvPackNavMeshInput input = Input(name, 10);
        for (auto& t : input.m_Mesh.m_Triangles)
            for (auto& v : t.m_afVertex)
                v[0] += fShiftX;
        OvDefNavMeshNode* pDef = Load(input);
        return pDef ? dynamic_cast<OvResNavMesh*>(pDef->GetAssociatedNode()) : nullptr;
    }
    // The fixture keeps one reference to the definition and the one that comes with the instance,
    // and gives both back in its destructor. With bParented false the hole has no parent, and the
    // frame stamps then leave it alone.
    OvSgNavMeshHoleNode* Hole(float fRadius, const OvVector3& at, bool bParented = true)
    {
        auto* pDef = new OvDefNavMeshHoleNode;
        pDef->AddRef();
        pDef->Radius = fRadius;
        m_HoleDefs.push_back(pDef);
        auto* pHole = dynamic_cast<OvSgNavMeshHoleNode*>(pDef->CreateInstance(0, "Hole", bParented ? m_pParent : nullptr, 0));
        m_Holes.push_back(pHole);
        MoveTo(pHole, at);
        return pHole;
    }
    // Places the hole (its parent sits at the origin): manipulator, local and world matrix.
    static void MoveTo(OvSgNavMeshHoleNode* pHole, const OvVector3& at)
    {
        pHole->Translate = at;
        // Only the world matrix of the current frame buffer is written, the one in use when the
        // hole updates next.
        for (OvMatrix44* pMatrix : {&pHole->m_LocalToWorld, &pHole->GetWorldMatrix(FrameBufferIndex.load())})
        {
            pMatrix->m[3][0] = at.x;
            pMatrix->m[3][1] = at.y;
            pMatrix->m[3][2] = at.z;
        }
    }
    // The manager's update, then the scene update of the listed holes.
    void Frame(std::initializer_list<OvSgNavMeshHoleNode*> updated)
    {
        OvNavMeshManager::Get()->Update();
        for (OvSgNavMeshHoleNode* pHole : updated)
            pHole->Update();
    }
    // Polygons are listed by rising index, so the result compares directly with a literal list or
    // with the polygons a hole has collected.
    static std::vector<int32_t> Blocked(OvResNavMesh* pMesh)
    {
        std::vector<int32_t> out;
        for (uint32_t i = 0; i < pMesh->GetPolygonCount(); ++i)
            if (pMesh->IsPolygonBlocked(i))
                out.push_back(int32_t(i));
        return out;
    }

    std::vector<OvSgNode*> m_Holes;
    std::vector<OvDefNavMeshHoleNode*> m_HoleDefs;
};

TEST_F(OvNavHoleTest, RadiusZeroBlocksOnlyAPolygonCentredExactlyThere)
{
    OvResNavMesh* pMesh = LoadGrid("Grid");
    ASSERT_NE(pMesh, nullptr);
    // The distance to polygon 33 is exactly 0, which still counts as within radius 0. The second
    // hole misses its centre by 0.001 and blocks nothing.
    OvSgNavMeshHoleNode* pExact = Hole(0.0f, pMesh->GetPolygons()[33].m_vCentre);
    OvSgNavMeshHoleNode* pNear = Hole(0.0f, pMesh->GetPolygons()[77].m_vCentre + OvVector3(0.001f, 0, 0));
    Frame({pExact, pNear});
    EXPECT_EQ(Blocked(pMesh), (std::vector<int32_t>{33}));
    // A collection that finds no polygon still counts as applied; the hole just has no mesh.
    EXPECT_TRUE(pNear->IsApplied());
    EXPECT_EQ(pNear->GetMesh(), nullptr);
}

TEST_F(OvNavHoleTest, OverlappingHolesMovesAndTheFirstListedMeshOnly)
{
    // Both grids cover the same ground, so either could take the holes. The one loaded first comes
    // first in the manager's list and gets them all.
    OvResNavMesh* pFirst = LoadGrid("First");
    OvResNavMesh* pSecond = LoadGrid("Second");
    ASSERT_TRUE(pFirst && pSecond);
    const OvVector3 at = pFirst->GetPolygons()[110].m_vCentre;
    OvSgNavMeshHoleNode* pA = Hole(0.8f, at);
    OvSgNavMeshHoleNode* pB = Hole(0.8f, at);
    Frame({pA, pB});
    const std::vector<int32_t> blocked = Blocked(pFirst);
    EXPECT_GE(blocked.size(), 2u);
    // Both holes hold the same polygons, so each of these is blocked twice and has to be lifted
    // twice.
    EXPECT_EQ(pA->GetPolygons(), blocked);
    EXPECT_TRUE(Blocked(pSecond).empty());

    // One lifting is not enough; both are.
    pA->StopTrigger(nullptr);
    EXPECT_EQ(Blocked(pFirst), blocked);
    pB->StopTrigger(nullptr);
    EXPECT_TRUE(Blocked(pFirst).empty());
    // Both holes block again before the move, so the update below has to release the old polygons
    // as well as take the new ones.
    pA->Trigger(nullptr);
    pB->Trigger(nullptr);

    // A move by any amount re-collects and re-blocks in the same update.
    MoveTo(pA, pFirst->GetPolygons()[150].m_vCentre);
    // A shift of 0.0001 from the other hole puts the two at different places while they still
    // overlap around polygon 150.
    MoveTo(pB, pFirst->GetPolygons()[150].m_vCentre + OvVector3(0, 0, 1e-4f));
    Frame({pA, pB});
    EXPECT_EQ(std::count(pA->GetPolygons().begin(), pA->GetPolygons().end(), 150), 1);
    // Polygon 110 was counted by both holes, so it is free only if each of them gave up its old
    // block.
    EXPECT_FALSE(pFirst->IsPolygonBlocked(110));
    EXPECT_TRUE(pFirst->IsPolygonBlocked(150));
}

TEST_F(OvNavHoleTest, FrameStampsReleaseASkippedHoleAndBlockAgainAFrameAfterItReturns)
{
    OvResNavMesh* pMesh = LoadGrid("Grid");
    OvSgNavMeshHoleNode* pHole = Hole(0.5f, pMesh->GetPolygons()[90].m_vCentre);
    OvSgNavMeshHoleNode* pLoose = Hole(0.5f, pMesh->GetPolygons()[10].m_vCentre, false);
    Frame({pHole, pLoose});
    EXPECT_TRUE(pMesh->IsPolygonBlocked(90));
    EXPECT_TRUE(pMesh->IsPolygonBlocked(10));
    // The loose hole is left out from here on, so its polygon should stay blocked through all the
    // later frames.
    Frame({pHole});
    EXPECT_TRUE(pMesh->IsPolygonBlocked(90));
    Frame({});   // the hole was not updated last frame
    EXPECT_TRUE(pMesh->IsPolygonBlocked(90));
    // Counting the calls from 1, the hole was last updated in frame 2. Frame 3 still accepted that
    // stamp, but in frame 4 it is too old and the hole is switched off. The hole's own update in
    // frame 4 stamps it again without blocking.
    Frame({pHole});
    EXPECT_FALSE(pMesh->IsPolygonBlocked(90));
    EXPECT_FALSE(pHole->IsActive());
    const uint32_t uiCollections = pHole->GetCollectionCount();
    // Frame 5 finds the stamp of frame 4 and switches the hole on. It has not moved, so it blocks
    // the polygons it already knows, and the collection count stays the same.
    Frame({pHole});
    EXPECT_TRUE(pMesh->IsPolygonBlocked(90));
    EXPECT_EQ(pHole->GetCollectionCount(), uiCollections);
    // A hole without a parent is never switched.
    EXPECT_TRUE(pLoose->IsActive());
    EXPECT_TRUE(pMesh->IsPolygonBlocked(10));
}

TEST_F(OvNavHoleTest, StopAndTriggerReblockWithoutCollectingAndRadiusMulWaitsForAMove)
{
    OvResNavMesh* pMesh = LoadGrid("Grid");
    OvSgNavMeshHoleNode* pHole = Hole(0.5f, pMesh->GetPolygons()[44].m_vCentre);
    Frame({pHole});
    const std::vector<int32_t> blocked = Blocked(pMesh);
    // The count tells a cheap re-block from a new search: it must not change while the hole is
    // only stopped and triggered.
    const uint32_t uiCollections = pHole->GetCollectionCount();
    EXPECT_EQ(pHole->StopTrigger(nullptr), 1);
    EXPECT_TRUE(Blocked(pMesh).empty());
    EXPECT_EQ(pHole->m_uiBaseFlags & Bnf_TriggerMask, 0u);
    EXPECT_EQ(pHole->Trigger(nullptr), 1);
    EXPECT_EQ(Blocked(pMesh), blocked);
    EXPECT_EQ(pHole->GetCollectionCount(), uiCollections);
    EXPECT_EQ(pHole->m_uiBaseFlags & Bnf_TriggerMask, Bnf_TriggerMask);

    // The effective radius becomes 0.5 * 4 = 2, but a changed multiplier alone starts no
    // collection, so the blocked set stays as it was.
    pHole->RadiusMul = 4.0f;
    pHole->OnAttributesChanged(0);
    EXPECT_EQ(Blocked(pMesh), blocked);
    // A move of 0.01 is enough to make the hole collect again, now with radius 2, which takes in
    // more polygons.
    MoveTo(pHole, pMesh->GetPolygons()[44].m_vCentre + OvVector3(0.01f, 0, 0));
    pHole->OnAttributesChanged(0);
    EXPECT_GT(Blocked(pMesh).size(), blocked.size());
}

TEST_F(OvNavHoleTest, ResetFreesEveryPolygonAndHolesForgetWithoutUnblocking)
{
    OvResNavMesh* pMesh = LoadGrid("Grid");
    OvSgNavMeshHoleNode* pHole = Hole(1.0f, pMesh->GetPolygons()[100].m_vCentre);
    Frame({pHole});
    Frame({pHole});
    ASSERT_FALSE(Blocked(pMesh).empty());
    // The reset frees the polygons itself, so the holes must drop their lists without unblocking;
    // otherwise each block would be taken off twice.
    OvNavMeshManager::Get()->Reset(nullptr);
    EXPECT_EQ(OvNavMeshManager::Get()->GetFrameCounter(), 0u);
    EXPECT_TRUE(Blocked(pMesh).empty());
    EXPECT_EQ(pHole->GetMesh(), nullptr);
    EXPECT_TRUE(pHole->GetPolygons().empty());
    // Blocking changes the neighbour links and the search record keeps the saved ones, so equality
    // for all three edges shows that every link was put back.
    for (uint32_t i = 0; i < pMesh->GetPolygonCount(); ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(pMesh->GetPolygons()[i].m_aiNeighbour[k], pMesh->GetSearchRecord()->m_Blocks[i].m_aiSaved[k]);
    // The holes block again on their next update.
    Frame({pHole});
    EXPECT_FALSE(Blocked(pMesh).empty());
}

TEST_F(OvNavHoleTest, AHoleForgetsAMeshWhoseRuntimeDataGoes)
{
    OvResNavMesh* pMesh = LoadGrid("Grid");
    OvSgNavMeshHoleNode* pHole = Hole(1.0f, pMesh->GetPolygons()[100].m_vCentre);
    Frame({pHole});
    ASSERT_EQ(pHole->GetMesh(), pMesh);
    // Only the runtime data goes; the node itself stays referenced, so its pointer can still be
    // compared. The hole has to drop its polygon list now, as those polygons no longer exist.
    pMesh->DeleteRuntimeData();
    EXPECT_EQ(pHole->GetMesh(), nullptr);
    EXPECT_TRUE(pHole->GetPolygons().empty());
    EXPECT_FALSE(pHole->IsApplied());
    // Switching and updating it now touches no freed mesh.
    pHole->StopTrigger(nullptr);
    pHole->Trigger(nullptr);
    Frame({pHole});
    EXPECT_EQ(pHole->GetMesh(), nullptr);
}

TEST_F(OvNavHoleTest, DebugDrawingIsThreeWhiteCirclesOfThirtyTwoSegments)
{
    OvResNavMesh* pMesh = LoadGrid("Grid");
    OvSgNavMeshHoleNode* pHole = Hole(2.0f, pMesh->GetPolygons()[0].m_vCentre);
    pHole->RadiusMul = 1.5f;
    RecordingCircles circles;
    // The setter returns the previous sink, which is put back before the recorder on the stack
    // goes out of scope.
    OvNavDebugDrawSink* pOld = OvSetNavDebugDraw(&circles);
    pHole->DebugRender();
    OvSetNavDebugDraw(pOld);
    const std::string white = std::to_string(0xFFFFFFFFu);
    EXPECT_EQ(circles.m_Calls, (std::vector<std::string>{white + " 32 1", white + " 32 2", white + " 32 3"}));
    // Radius times multiplier: 2.0 * 1.5 = 3.0.
    EXPECT_EQ(circles.m_fRadius, 3.0f);
}
