/*
 * Checks how a mesh shape walks its bounding-box tree and which arrays are refused at load.
 * OvCollTestMesh collects vertices, triangles and nodes; Finish must succeed before m_pMesh goes
 * to an OvCollShapeMesh, whose ProcessTriangles then reports to a RecordingCallBack. The tests
 * compare the recorded indices with what the tree should yield. A small hand-made tree serves the
 * order, ownership and load tests, while random and very deep trees set the walk against brute
 * force and depth. The OvCollTestMesh has to live as long as the shape made over it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <random>
#include <vector>

#include "OvCollMeshTestData.h"
#include "physics/OvCollisionObject.h"
#include "core/OvMatrix44.h"
#include "physics/OvCollShapeMesh.h"
#include "physics/OvCollisionCache.h"
#include "physics/OvTriangleCallBack.h"

namespace
{
// Keeps the own indices in the order the walk reports them and leaves repeats in, so a test can
// check both the visiting order and that no triangle comes twice.
class RecordingCallBack : public OvTriangleCallBack
{
public:
    void ProcessTriangle(OvCollMeshTriangle* pTriangle) override { m_Seen.push_back(pTriangle->m_uiOwnIndex); }
    std::vector<uint32_t> m_Seen;
};

// Puts one box in both pairs. A shape without an owner is queried through the second pair and one
// with an owner through the first, so the result serves either.
OvCollisionBounds Box(const OvVector3& lo, const OvVector3& hi)
{
    OvCollisionBounds b;
    b.GrowFirst(lo);
    b.GrowFirst(hi);
    b.CopyFirstToSecond();
    return b;
}

// A hand-made tree: root -> (inner 1 -> leaves 3 (tri 0), 4 (tri 1)), leaf 2 (tri 2).
// Triangles lie along x at 0, 2 and 4.
void BuildSmallTree(OvCollTestMesh& m)
{
    for (int i = 0; i < 3; ++i)
    {
        const float x = 2.0f * float(i);
        // Each triangle fills x to x + 1, which leaves gaps at x 1 to 2 and 3 to 4 for queries
        // that must miss.
        m.AddTriangle(OvVector3(x, 0, 0), OvVector3(x + 1, 0, 0), OvVector3(x, 1, 0));
    }
    // The arguments are centre, half extents, child A, child B and triangle, with -1 for none.
    // Node 0 is the root and spans x 2.5 - 2.5 = 0 to 5. The half depth of 0.1 gives the flat
    // triangles' boxes some thickness.
    m.AddNode(OvVector3(2.5f, 0.5f, 0), OvVector3(2.5f, 0.5f, 0.1f), 1, 2, -1);  // 0
    m.AddNode(OvVector3(1.5f, 0.5f, 0), OvVector3(1.5f, 0.5f, 0.1f), 3, 4, -1);  // 1
    m.AddNode(OvVector3(4.5f, 0.5f, 0), OvVector3(0.5f, 0.5f, 0.1f), -1, -1, 2); // 2
    m.AddNode(OvVector3(0.5f, 0.5f, 0), OvVector3(0.5f, 0.5f, 0.1f), -1, -1, 0); // 3
    m.AddNode(OvVector3(2.5f, 0.5f, 0), OvVector3(0.5f, 0.5f, 0.1f), -1, -1, 1); // 4
}
}  // namespace

TEST(OvCollShapeMeshTest, WalkVisitsChildAFirstAndTouchingBoxes)
{
    OvCollTestMesh m;
    BuildSmallTree(m);
    ASSERT_TRUE(m.Finish());
    OvCollShapeMesh shape(m.m_pMesh.get());
    // The root box is node 0's centre and half extents, handed on unchanged.
    EXPECT_EQ(shape.GetRootCentre().x, 2.5f);
    EXPECT_EQ(shape.GetRootHalfExtents().z, 0.1f);

    RecordingCallBack all;
    shape.ProcessTriangles(Box(OvVector3(-10, -10, -10), OvVector3(10, 10, 10)), &all, 0xFFFFFFFFu);
    // The list is compared unsorted because the order matters: node 1 is the root's child A, so
    // its leaves (triangles 0 and 1) come before leaf 2.
    EXPECT_EQ(all.m_Seen, (std::vector<uint32_t>{0, 1, 2}));

    // A box that only touches leaf 2's box at x = 4 still reaches it (and leaf 4's,
    // which ends at x = 3, is left out).
    RecordingCallBack touching;
    shape.ProcessTriangles(Box(OvVector3(3.5f, 0, 0), OvVector3(4.0f, 1, 0)), &touching, 0xFFFFFFFFu);
    EXPECT_EQ(touching.m_Seen, (std::vector<uint32_t>{2}));
    RecordingCallBack none;
    // x 3.25 to 3.75 lies in the gap between leaf 4 and leaf 2. It overlaps the root's box, so the
    // walk starts but reaches no leaf.
    shape.ProcessTriangles(Box(OvVector3(3.25f, 0, 0), OvVector3(3.75f, 1, 0)), &none, 0xFFFFFFFFu);
    EXPECT_TRUE(none.m_Seen.empty());
}

TEST(OvCollShapeMeshTest, WithoutOwnerTheSecondPairIsUsedAndWithOwnerTheFirstPairIsMappedBack)
{
    OvCollTestMesh m;
    BuildSmallTree(m);
    ASSERT_TRUE(m.Finish());
    auto* pShape = new OvCollShapeMesh(m.m_pMesh.get());

    OvCollisionBounds q = Box(OvVector3(-0.2f, 0.2f, -0.1f), OvVector3(0.2f, 0.4f, 0.1f));  // near triangle 0
    // The two pairs disagree on purpose: reading the first would give triangle 0, reading the
    // second gives triangle 2.
    q.vMin2 = OvVector3(4.2f, 0.2f, -0.1f);                                                 // near triangle 2
    q.vMax2 = OvVector3(4.4f, 0.4f, 0.1f);
    RecordingCallBack second;
    pShape->ProcessTriangles(q, &second, 0xFFFFFFFFu);
    EXPECT_EQ(second.m_Seen, (std::vector<uint32_t>{2}));

    // Owned: rotated, scaled by 2 and moved. Triangle 1's centre (2.5, 0.5, 0)
    // lands at p in the world; a small world box around p finds it.
    OvCollisionCache::Install();
    // The mesh data m is declared earlier and so is destroyed after the owner, which holds a shape
    // made over it.
    OvCollisionObject owner;
    OvMatrix44 w;
    w.SetRotationEulerDegrees(OvVector3(20, 70, -35));
    // With a scale of 2 the transpose is no longer the inverse but 2 * 2 = 4 times it. Mapping
    // back with the bare transpose would put x 2.5 at 10, outside the root box, and find nothing.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            w.m[r][c] *= 2.0f;
    w.SetRow(3, OvVector3(100, -50, 25));
    owner.SetShape(pShape);
    owner.SetTransform(w, true);
    // In mesh space the point is inside leaf 4's box, x 2 to 3 and y 0 to 1. The half side 0.05
    // shrinks to 0.025 there and, however it is turned, reaches at most 0.025 * sqrt(3), about
    // 0.043, along an axis, so no other leaf is touched.
    const OvVector3 p = TransformPoint(OvVector3(2.5f, 0.3f, 0), w);
    OvCollisionBounds world = Box(p - OvVector3(0.05f, 0.05f, 0.05f), p + OvVector3(0.05f, 0.05f, 0.05f));
    world.vMin2 = OvVector3(-1e5f, -1e5f, -1e5f);  // the second pair must not be read
    world.vMax2 = OvVector3(1e5f, 1e5f, 1e5f);
    RecordingCallBack owned;
    pShape->ProcessTriangles(world, &owned, 0xFFFFFFFFu);
    EXPECT_EQ(owned.m_Seen, (std::vector<uint32_t>{1}));
}

TEST(OvCollShapeMeshTest, WalkMatchesBruteForceOnRandomTrees)
{
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> pos(-20.0f, 20.0f);
    std::uniform_real_distribution<float> size(0.1f, 3.0f);
    for (int iRound = 0; iRound < 20; ++iRound)
    {
        OvCollTestMesh m;
        // From 1 to 60 triangles. With 1 the tree is a lone leaf that is also the root.
        const int iCount = 1 + int(rng() % 60);
        std::vector<int32_t> level;
        for (int i = 0; i < iCount; ++i)
        {
            const OvVector3 a(pos(rng), pos(rng), pos(rng));
            // Corner a is the lowest on each axis, and b and c move away from it by at least 0.1,
            // so no triangle's box is flat.
            const OvVector3 b = a + OvVector3(size(rng), 0, size(rng));
            const OvVector3 c = a + OvVector3(0, size(rng), size(rng));
            m.AddTriangle(a, b, c);
        }
        // Leaves with the triangles' boxes, then pairs merged level by level.
        std::vector<OvCollisionBounds> boxes;
        for (int i = 0; i < iCount; ++i)
        {
            OvCollisionBounds bb;
            for (int k = 0; k < 3; ++k)
            {
                const OvCollMeshVertex& v = m.m_Vertices[m.m_Triangles[i].m_auiVertex[k]];
                bb.GrowFirst(OvVector3(v.x, v.y, v.z));
            }
            boxes.push_back(bb);
        }
        // Node 0 must be the root: build bottom-up into a temporary list, then reverse.
        struct Tmp
        {
            // Links are positions in tmp until the nodes are written out. A leaf has a and b at -1
            // and names its triangle; an inner node has tri at -1.
            OvCollisionBounds box;
            int32_t a, b, tri;
        };
        std::vector<Tmp> tmp;
        for (int i = 0; i < iCount; ++i)
        {
            tmp.push_back({boxes[i], -1, -1, i});
            level.push_back(int32_t(tmp.size() - 1));
        }
        // Neighbours are paired and an odd one out moves up unmerged. Five leaves 0 to 4 give 5 =
        // (0, 1) and 6 = (2, 3), then 7 = (5, 6), then 8 = (7, 4), so the root is the last entry.
        while (level.size() > 1)
        {
            std::vector<int32_t> next;
            for (size_t i = 0; i + 1 < level.size(); i += 2)
            {
                Tmp t{tmp[level[i]].box, level[i], level[i + 1], -1};
                t.box.GrowFirst(tmp[level[i + 1]].box.vMin);
                t.box.GrowFirst(tmp[level[i + 1]].box.vMax);
                tmp.push_back(t);
                next.push_back(int32_t(tmp.size() - 1));
            }
            if (level.size() % 2)
                next.push_back(level.back());
            level = next;
        }
        const int32_t iLast = int32_t(tmp.size() - 1);
        // Entry i becomes node iLast - i, and links turn the same way: with iLast 8 the root's
        // children 7 and 4 become nodes 1 and 4. The index is signed so that the loop can end
        // below 0.
        for (int32_t i = iLast; i >= 0; --i)
        {
            const Tmp& t = tmp[i];
            const OvVector3 c = (t.box.vMin + t.box.vMax) * 0.5f;
            const OvVector3 h = (t.box.vMax - t.box.vMin) * 0.5f;
            m.AddNode(c, h, t.a < 0 ? -1 : iLast - t.a, t.b < 0 ? -1 : iLast - t.b, t.tri);
        }
        ASSERT_TRUE(m.Finish());
        OvCollShapeMesh shape(m.m_pMesh.get());
        for (int iQuery = 0; iQuery < 30; ++iQuery)
        {
            const OvVector3 lo(pos(rng), pos(rng), pos(rng));
            const OvVector3 hi = lo + OvVector3(size(rng) * 3, size(rng) * 3, size(rng) * 3);
            RecordingCallBack seen;
            shape.ProcessTriangles(Box(lo, hi), &seen, 0xFFFFFFFFu);
            std::vector<uint32_t> expected;
            for (int i = 0; i < iCount; ++i)
            {
                const OvCollisionBounds& bb = boxes[i];
                // The comparisons include equality, to match the walk's rule that touching boxes
                // count.
                if (bb.vMin.x <= hi.x && bb.vMax.x >= lo.x && bb.vMin.y <= hi.y && bb.vMax.y >= lo.y &&
                    bb.vMin.z <= hi.z && bb.vMax.z >= lo.z)
                    expected.push_back(uint32_t(i));
            }
            // The walk reports in tree order while expected is in index order. Sorting keeps
            // duplicates, so a triangle reported twice still fails.
            std::sort(seen.m_Seen.begin(), seen.m_Seen.end());
            EXPECT_EQ(seen.m_Seen, expected) << "round " << iRound << " query " << iQuery;
        }
    }
}

TEST(OvCollShapeMeshTest, DeepOneSidedTreeIsWalkedWholeAndEmptyMeshNeverCalls)
{
    // A chain 300 inner nodes deep, each with a leaf as child B: the old fixed
    // 128-entry stack would be the limit for wider trees; the walk must report all.
    OvCollTestMesh m;
    const int iDepth = 300;
    for (int i = 0; i < iDepth; ++i)
        m.AddTriangle(OvVector3(0, 0, 0), OvVector3(1, 0, 0), OvVector3(0, 1, 0));
    for (int i = 0; i < iDepth; ++i)
    {
        // Inner node 2i: child A the next inner node (2i + 2), child B its leaf (2i + 1).
        const int32_t iNextInner = i + 1 < iDepth ? 2 * i + 2 : -1;
        // The last inner node, 598, has child A at -1 and a leaf as child B, so a node with one
        // child must load and be walked. The boxes are alike, so none is ruled out.
        m.AddNode(OvVector3(0.5f, 0.5f, 0), OvVector3(1, 1, 1), iNextInner, 2 * i + 1, -1);
        m.AddNode(OvVector3(0.5f, 0.5f, 0), OvVector3(1, 1, 1), -1, -1, i);
    }
    ASSERT_TRUE(m.Finish());
    OvCollShapeMesh shape(m.m_pMesh.get());
    RecordingCallBack seen;
    shape.ProcessTriangles(Box(OvVector3(0, 0, 0), OvVector3(1, 1, 1)), &seen, 0xFFFFFFFFu);
    EXPECT_EQ(seen.m_Seen.size(), size_t(iDepth));
    // Child A's subtree first: the deepest leaf is reported first.
    EXPECT_EQ(seen.m_Seen.front(), uint32_t(iDepth - 1));

    // A mesh with no triangles and no nodes is valid. The walk then has no root and must return
    // without a call, however large the query.
    OvCollTestMesh empty;
    ASSERT_TRUE(empty.Finish());
    OvCollShapeMesh emptyShape(empty.m_pMesh.get());
    RecordingCallBack never;
    emptyShape.ProcessTriangles(Box(OvVector3(-1e6f, -1e6f, -1e6f), OvVector3(1e6f, 1e6f, 1e6f)), &never, ~0u);
    EXPECT_TRUE(never.m_Seen.empty());
}

TEST(OvCollShapeMeshTest, LoadChecksRefuseBrokenArrays)
{
    struct Case
    {
        const char* pcWhat;
        std::function<void(OvCollTestMesh&)> break_;
        const char* pcMessage;
    };
    // The small tree has nodes 0 to 4 and triangles 0 to 2, so child 5 and triangle 3 are the
    // first indices past the end. Of the negative links only -1 means none, so -7 is refused. A
    // link back to the root and a node with two parents get the same message.
    const Case aCases[] = {
        {"vertex index", [](OvCollTestMesh& m) { m.m_Triangles[1].m_auiVertex[2] = 99; }, "names vertex 99"},
        {"own index", [](OvCollTestMesh& m) { m.m_Triangles[2].m_uiOwnIndex = 0; }, "own index"},
        {"child index", [](OvCollTestMesh& m) { m.m_Nodes[1].m_iChildB = 5; }, "child 5"},
        {"negative child", [](OvCollTestMesh& m) { m.m_Nodes[1].m_iChildB = -7; }, "child -7"},
        {"leaf triangle", [](OvCollTestMesh& m) { m.m_Nodes[3].m_iTriangle = 3; }, "triangle 3"},
        {"cycle", [](OvCollTestMesh& m) { m.m_Nodes[1].m_iChildB = 0; }, "reached twice"},
        {"shared child", [](OvCollTestMesh& m) { m.m_Nodes[0].m_iChildB = 3; }, "reached twice"},
    };
    for (const Case& c : aCases)
    {
        OvCollTestMesh m;
        BuildSmallTree(m);
        c.break_(m);
        std::string message;
        EXPECT_FALSE(OvCollObject_Mesh::CheckArrays(m.m_Vertices.data(), uint32_t(m.m_Vertices.size()),
                                                    m.m_Triangles.data(), uint32_t(m.m_Triangles.size()),
                                                    m.m_Nodes.data(), uint32_t(m.m_Nodes.size()), message, nullptr))
            << c.pcWhat;
        // Matching the text shows that the intended check refused the data and not some other one.
        EXPECT_NE(message.find(c.pcMessage), std::string::npos) << c.pcWhat << ": " << message;
        EXPECT_FALSE(m.Finish()) << c.pcWhat;
    }
}

TEST(OvCollShapeMeshTest, TriangleAccessorsReadThroughTheOwnerMesh)
{
    OvCollTestMesh m;
    m.AddTriangle(OvVector3(1, 2, 3), OvVector3(4, 2, 3), OvVector3(1, 5, 9));
    m.AddNode(OvVector3(), OvVector3(9, 9, 9), -1, -1, 0);
    ASSERT_TRUE(m.Finish());
    const OvCollMeshTriangle* t = m.m_pMesh->GetTriangle(0);
    EXPECT_EQ(t->m_pOwner, m.m_pMesh.get());
    // The normal is returned in place and must be the triangle's first member, since both
    // addresses are equal.
    EXPECT_EQ(static_cast<const void*>(t->GetNormal()), static_cast<const void*>(t));
    // The edges (3, 0, 0) and (0, 3, 6) have the cross product (0, -18, 9) of length 20.1246,
    // which gives y -0.8944 and z 0.4472.
    EXPECT_NEAR(t->GetNormal()->y, -0.8944272f, 1e-6f);
    EXPECT_NEAR(t->GetNormal()->z, 0.4472136f, 1e-6f);
    EXPECT_EQ(static_cast<const void*>(t->GetVertex0()), static_cast<const void*>(&m.m_Vertices[0]));
    const OvVector3 e1 = t->GetEdge1();
    const OvVector3 e2 = t->GetEdge2();
    EXPECT_TRUE(e1.x == 3 && e1.y == 0 && e1.z == 0 && e1.w == 0);
    EXPECT_TRUE(e2.x == 0 && e2.y == 3 && e2.z == 6 && e2.w == 0);
    OvVector3 centroid;
    // GetCentroid writes x, y and z and leaves w alone; the 42 must survive.
    centroid.w = 42.0f;
    t->GetCentroid(centroid);
    EXPECT_FLOAT_EQ(centroid.x, 6 * 0.33333334f);
    EXPECT_FLOAT_EQ(centroid.z, 15 * 0.33333334f);
    EXPECT_EQ(centroid.w, 42.0f);
    OvCollisionBounds b;
    t->GetBounds(b);
    EXPECT_TRUE(b.vMin.x == 1 && b.vMin.y == 2 && b.vMin.z == 3 && b.vMax.x == 4 && b.vMax.y == 5 && b.vMax.z == 9);
    EXPECT_TRUE(b.vMin2.x == 1 && b.vMax2.z == 9 && b.vMin.w == 0 && b.vMax2.w == 0);
}
