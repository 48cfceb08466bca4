/*
 * Finds the triangles of a mesh resource whose tree boxes touch a query box and hands them to a
 * callback. The constructor copies the root box, from which the world bounds are made without
 * going back to the resource. ProcessTriangles carries the query into the mesh's frame, then walks
 * the node tree with an explicit stack and drops a whole subtree when its box misses.
 * DebugDrawTreeLevel walks the same tree, tracking depth instead of testing overlap.
 */
#include "physics/OvCollShapeMesh.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/OvBoundingBox.h"
#include "physics/OvCollisionObject.h"
#include "core/OvMatrix44.h"
#include "core/OvRGBA.h"
#include "physics/OvCollObject_Mesh.h"
#include "physics/OvCollisionCache.h"
#include "physics/OvTriangleCallBack.h"

namespace
{
// The 3x3 inverse by cofactors over the determinant (so scale is undone, unlike a
// transpose) and t' = -(t x R^-1). A singular block gives the identity.
OvMatrix44 InverseByCofactors(const OvMatrix44& m)
{
    const float (*a)[4] = m.m;
    // The first row's cofactors serve twice: for the determinant and, once scaled, as the
    // inverse's first column.
    const float c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    const float c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    const float c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    const float fDet = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
    OvMatrix44 inv;
    if (fDet == 0.0f)
        return inv;
    const float f = 1.0f / fDet;
    inv.m[0][0] = c00 * f;
    inv.m[1][0] = c01 * f;
    inv.m[2][0] = c02 * f;
    inv.m[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * f;
    inv.m[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * f;
    inv.m[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * f;
    inv.m[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * f;
    inv.m[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * f;
    inv.m[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * f;
    const OvVector3 t = m.GetRow(3);
    OvVector3 tt;
    // Points are row vectors, p' = p R + t, so going back is p' R^-1 - t R^-1. With a scale of 2
    // and t.x = 4 the inverse has 0.5 and -2: x = 6 goes to 1, and 1 * 2 + 4 is 6 again.
    tt.x = -(t.x * inv.m[0][0] + t.y * inv.m[1][0] + t.z * inv.m[2][0]);
    tt.y = -(t.x * inv.m[0][1] + t.y * inv.m[1][1] + t.z * inv.m[2][1]);
    tt.z = -(t.x * inv.m[0][2] + t.y * inv.m[1][2] + t.z * inv.m[2][2]);
    inv.SetRow(3, tt);
    return inv;
}

// The walk's stack of node references: 128 entries in place, then the heap.
class NodeStack
{
public:
    void Push(int32_t iNode)
    {
        // The count is also the index of the next slot, so the array and the vector act as one
        // stack: entry 127 is the last in place and entry 128 the first on the heap.
        if (m_uiCount < kInPlace)
            m_aiInPlace[m_uiCount] = iNode;
        else
            m_Overflow.push_back(iNode);
        ++m_uiCount;
    }
    int32_t Pop()
    {
        // Decrementing first turns the count into the index of the top entry. The caller must test
        // Empty before, as the unsigned count would wrap at 0.
        --m_uiCount;
        if (m_uiCount < kInPlace)
            return m_aiInPlace[m_uiCount];
        const int32_t iNode = m_Overflow.back();
        m_Overflow.pop_back();
        return iNode;
    }
    bool Empty() const { return m_uiCount == 0; }

private:
    static constexpr uint32_t kInPlace = 128;
    // Left uninitialised, since Pop reads just the slots a Push has written.
    int32_t m_aiInPlace[kInPlace];
    uint32_t m_uiCount = 0;
    std::vector<int32_t> m_Overflow;
};

float Axis(const OvVector3& v, int j)
{
    return j == 0 ? v.x : (j == 1 ? v.y : v.z);
}
}  // namespace

OvCollShapeMesh::OvCollShapeMesh(OvCollObject_Mesh* pMesh) : m_pMesh(pMesh)
{
    m_fMargin = 0.0f;
    if (pMesh && pMesh->GetTriangleCount() > 0 && pMesh->GetNodeCount() > 0)
    {
        const OvCollMeshNode* pRoot = pMesh->GetNode(0);
        m_vRootCentre = OvVector3(pRoot->m_afCentre[0], pRoot->m_afCentre[1], pRoot->m_afCentre[2]);
        m_vRootHalfExtents = OvVector3(pRoot->m_afHalfExtents[0], pRoot->m_afHalfExtents[1], pRoot->m_afHalfExtents[2]);
    }
    else
    {
        // With nothing to walk the shape still has finite bounds, and ProcessTriangles returns
        // early for such a resource.
        m_vRootHalfExtents = OvVector3(1000000.0f, 1000000.0f, 1000000.0f);
    }
}

OvCollShapeMesh::~OvCollShapeMesh()
{
    m_pMesh = nullptr;
}

void OvCollShapeMesh::ComputeBounds(const OvMatrix44& world, OvCollisionBounds& rBounds) const
{
    // The margin widens the box along the mesh's own axes, before the rotation.
    const OvVector3 s = m_vRootHalfExtents + OvVector3(m_fMargin, m_fMargin, m_fMargin);
    rBounds.SetCentreExtent(TransformPoint(m_vRootCentre, world), OvAbsRotateExtents(s, world));
}

void OvCollShapeMesh::GetLocalInertia(float fMass, OvVector3& rOut) const
{
    rOut = OvVector3();
}

void OvCollShapeMesh::DebugDraw(const OvMatrix44& world, const uint32_t* puiColour) const
{
    if (m_pMesh)
        m_pMesh->DrawDebug(world, puiColour ? *puiColour : 0xFFFFFFFFu, 1);
}

void OvCollShapeMesh::ProcessTriangles(const OvCollisionBounds& query, OvTriangleCallBack* pCallback,
                                       uint32_t uiSurfaceMask) const
{
    if (!m_pMesh || m_pMesh->GetTriangleCount() == 0 || m_pMesh->GetNodeCount() == 0 || !pCallback)
        return;

    OvVector3 lo, hi;
    if (const OvCollisionObject* pOwner = m_pOwner)
    {
        // The world matrix may carry scale, which a transposed rotation would not undo.
        const OvMatrix44 inv = InverseByCofactors(pOwner->GetWorldMatrix());
        float afLo[3], afHi[3];
        for (int j = 0; j < 3; ++j)
        {
            // Each mesh axis starts at the translation and adds the smaller and the larger product
            // of each query axis. That gives the box around the turned query without transforming
            // eight corners. A coefficient of -1 and a query range of 2 to 5 give products -2 and
            // -5, so the range becomes -5 to -2.
            float fLo = inv.m[3][j];
            float fHi = inv.m[3][j];
            for (int i = 0; i < 3; ++i)
            {
                const float fA = inv.m[i][j] * Axis(query.vMin, i);
                const float fB = inv.m[i][j] * Axis(query.vMax, i);
                fLo += std::min(fA, fB);
                fHi += std::max(fA, fB);
            }
            afLo[j] = std::min(fLo, fHi);
            afHi[j] = std::max(fLo, fHi);
        }
        lo = OvVector3(afLo[0], afLo[1], afLo[2]);
        hi = OvVector3(afHi[0], afHi[1], afHi[2]);
    }
    else
    {
        lo = query.vMin2;
        hi = query.vMax2;
    }
    // Centre and half size match the form the nodes are stored in, so the overlap test needs one
    // comparison per axis.
    const OvVector3 C = (lo + hi) * 0.5f;
    const OvVector3 H = (hi - lo) * 0.5f;

    // The stack lives on the call's frame for the usual tree and grows onto the
    // heap only for a deep or one-sided one; the load checks guarantee every node
    // is reached once, so it never holds more than the node count.
    NodeStack stack;
    stack.Push(0);
    while (!stack.Empty())
    {
        const OvCollMeshNode* pNode = m_pMesh->GetNode(uint32_t(stack.Pop()));
        // Boxes are apart on an axis when their centres are further away than the sum of the half
        // sizes. Touching boxes count as overlapping: a node at 0 with half size 1 and a query at
        // 3 with half size 2 compare 3 > 3 and the node is kept. Skipping an inner node drops all
        // below it, so a parent's box must enclose its children's.
        if (std::fabs(pNode->m_afCentre[0] - C.x) > pNode->m_afHalfExtents[0] + H.x ||
            std::fabs(pNode->m_afCentre[1] - C.y) > pNode->m_afHalfExtents[1] + H.y ||
            std::fabs(pNode->m_afCentre[2] - C.z) > pNode->m_afHalfExtents[2] + H.z)
            continue;
        // A triangle index of -1 marks an inner node, and a child index of -1 an absent child. B
        // is pushed before A so that A's subtree is walked first.
        if (pNode->m_iTriangle == -1)
        {
            if (pNode->m_iChildB != -1)
                stack.Push(pNode->m_iChildB);
            if (pNode->m_iChildA != -1)
                stack.Push(pNode->m_iChildA);
            continue;
        }
        const uint32_t uiTriangle = uint32_t(pNode->m_iTriangle);
        // One shared bit is enough to report a triangle, and one whose flags are all zero is never
        // reported. Only the boxes were compared, so the triangle itself may still miss the query.
        if ((m_pMesh->GetSurfaceFlags(uiTriangle) & uiSurfaceMask) != 0)
            pCallback->ProcessTriangle(m_pMesh->GetTriangle(uiTriangle));
    }
}

void OvCollShapeMesh::DebugDrawTreeLevel(uint32_t uiDepth) const
{
    if (!m_pMesh || m_pMesh->GetTriangleCount() == 0 || m_pMesh->GetNodeCount() == 0)
        return;
    const uint32_t uiColour = OvRGBA(255, 0, 0, 255).GetWord();
    // Each entry pairs a node with its depth, because nodes of different depths wait on the stack
    // together.
    std::vector<std::pair<int32_t, uint32_t>> stack;
    stack.emplace_back(0, 0);
    while (!stack.empty())
    {
        const auto [iNode, uiNodeDepth] = stack.back();
        stack.pop_back();
        const OvCollMeshNode* pNode = m_pMesh->GetNode(uint32_t(iNode));
        if (uiNodeDepth == uiDepth)
        {
            DrawDebugCentreExtentBox(OvVector3(pNode->m_afCentre[0], pNode->m_afCentre[1], pNode->m_afCentre[2]),
                                     OvVector3(pNode->m_afHalfExtents[0], pNode->m_afHalfExtents[1],
                                               pNode->m_afHalfExtents[2]),
                                     uiColour, 1.0f);
            // Nodes below the wanted depth are not visited.
            continue;
        }
        // A leaf above the wanted depth ends its branch with nothing drawn.
        if (pNode->m_iTriangle != -1)
            continue;
        if (pNode->m_iChildB != -1)
            stack.emplace_back(pNode->m_iChildB, uiNodeDepth + 1);
        if (pNode->m_iChildA != -1)
            stack.emplace_back(pNode->m_iChildA, uiNodeDepth + 1);
    }
}
